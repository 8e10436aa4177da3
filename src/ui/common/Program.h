#pragma once

#include <QString>

class QWidget;

namespace partiscope {

inline QString GetProgramTitle() {
    return "Partiscope 1.01";
}

/// An argument with this in it names a drive, as `-DRIVE_C:\` does.
constexpr std::string_view AutoPlayMark = "-DRIVE_";
inline bool IsAutoPlayArgument(std::string_view argument) {
    return argument.find(AutoPlayMark) != std::string_view::npos;
}

/// The face of the window and its dialogs.
QString GetUIFontName();

/// Opens the page that ships with the program, for help and for the maker's address alike.
void OpenHelpPage(QWidget* parent);

} // namespace partiscope
