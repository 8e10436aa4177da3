#pragma once

#include <filesystem>
#include <string>

namespace partiscope {

/// The language file in use and what its section "fileinfo" says.
struct Language {
    /// Empty when the settings name none.
    std::filesystem::path LanguageFile;
    std::string LngName;
    std::string LngAuthor;
    std::string LngEmail;
    std::string LngDate;
    int LngID = 0x409;
};

const Language& CurrentLanguage();

/// Starts from the built-in texts and replaces those that the settings' language file has. A relative name is looked
/// for beside the settings file.
void LoadLanguageFromSettings();

/// Turns the first `\t`, written as two characters, into a tab.
std::string ExpandTab(std::string text);

} // namespace partiscope
