#pragma once

#include <QWidget>

#include <optional>
#include <string_view>

// Modal message boxes. Their texts can hold names from a volume, and are never taken for markup.

class QLineEdit;

namespace partiscope {

void ShowError(QWidget* parent, std::string_view text);
void ShowWarning(QWidget* parent, std::string_view text);
/// With OK and Cancel.
bool ConfirmWarning(QWidget* parent, std::string_view text);
/// With Yes and No.
bool Confirm(QWidget* parent, std::string_view question);

/// The whole number in a field. Any other text, or a number beyond `limit` either way, gets its message and report.
std::optional<std::int64_t> ReadNumberField(QLineEdit& field, std::int64_t limit);

/// Shows the hourglass while it lives.
class BusyCursor {
public:
    BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
    ~BusyCursor();
};

} // namespace partiscope
