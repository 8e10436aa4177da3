#pragma once

#include "foundation/Texts.h"

#include <QString>

#include <string>
#include <string_view>

namespace partiscope {

inline QString ToQt(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

inline QString ToQt(Msg index) {
    return ToQt(LngText(index));
}

/// For menus and buttons, which would take an ampersand for a shortcut mark and a tab for a key's name.
inline QString PlainCaption(std::string_view text) {
    return ToQt(text).replace('&', "&&").replace('\t', ' ');
}

/// Tool tips have no plain-text mode; they guess.
inline QString PlainToolTip(const QString& text) {
    return text.isEmpty() ? text : "<p style='white-space:pre-wrap'>" + text.toHtmlEscaped() + "</p>";
}

} // namespace partiscope
