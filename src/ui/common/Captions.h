#pragma once

#include <QWidget>

#include <string>

namespace partiscope {

/// Gives the n-th control the language file's caption n and hint 500 + n. A control may be null.
void ApplyFormTexts(const std::string& section, std::initializer_list<QWidget*> controls);

/// Gives the items of a menu or toolbar the language file's captions, by position. Separators count.
void ApplyMenuTexts(const std::string& section, const QWidget& rootItem);

} // namespace partiscope
