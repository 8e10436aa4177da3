/*
 * Runs the program's modal message boxes and the checks that report through them. The four public
 * box functions go through one helper, so text from outside is shown the same way in each.
 */
#include "ui/common/Messages.h"

#include "foundation/Format.h"
#include "foundation/Report.h"
#include "ui/common/QtText.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>

namespace partiscope {
namespace {

int Show(QWidget* parent, QMessageBox::Icon icon, const char* caption, std::string_view text,
         QMessageBox::StandardButtons buttons) {
    QMessageBox box(icon, caption, {}, buttons, parent);
    // The format must be set before the text. By default Qt guesses, and a name such as "<b>x"
    // could be drawn as markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(ToQt(text).remove('\r'));
    return box.exec();
}

} // namespace

void ShowError(QWidget* parent, std::string_view text) {
    Show(parent, QMessageBox::Critical, "Error", text, QMessageBox::Ok);
}

void ShowWarning(QWidget* parent, std::string_view text) {
    Show(parent, QMessageBox::Warning, "Warning", text, QMessageBox::Ok);
}

bool ConfirmWarning(QWidget* parent, std::string_view text) {
    // Closing the box or pressing Escape counts as Cancel, so only a press of OK gives true.
    return Show(parent, QMessageBox::Warning, "Warning", text, QMessageBox::Ok | QMessageBox::Cancel) ==
           QMessageBox::Ok;
}

bool Confirm(QWidget* parent, std::string_view question) {
    return Show(parent, QMessageBox::Question, "Confirm", question, QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
}

std::optional<std::int64_t> ReadNumberField(QLineEdit& field, std::int64_t limit) {
    const std::string text = field.text().toStdString();
    // The limit is inclusive on both sides: with 100, the numbers 100 and -100 pass and 101 is
    // refused.
    if (const auto number = ParseInteger(text); number && *number <= limit && *number >= -limit)
        return number;
    const std::string message = FormatText("'%s' is not a valid integer value", text);
    ReportException(message);
    ShowWarning(field.window(), message);
    field.setFocus();
    field.selectAll();
    return std::nullopt;
}

BusyCursor::BusyCursor() {
    // Qt keeps override cursors on a stack, so nested objects work as long as each push has its
    // pop.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

BusyCursor::~BusyCursor() {
    QGuiApplication::restoreOverrideCursor();
}

} // namespace partiscope
