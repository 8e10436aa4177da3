#include "foundation/Language.h"

#include "foundation/Format.h"
#include "foundation/Settings.h"
#include "foundation/Texts.h"

namespace partiscope {
namespace {

Language Current;

void LoadLanguageFile(const std::filesystem::path& fileName) {
    const IniFile file(fileName);
    Current.LngName = file.Read("fileinfo", "lng");
    Current.LngAuthor = file.Read("fileinfo", "author");
    Current.LngEmail = file.Read("fileinfo", "email");
    Current.LngDate = file.Read("fileinfo", "date");
    Current.LngID = static_cast<int>(ParseInteger(file.Read("fileinfo", "languageID")).value_or(Current.LngID));
    TranslateTexts([&](int number) { return file.Read("msg", std::to_string(number)); },
                   [&](int number) { return file.Read("errcode", std::to_string(number)); });
}

void SetLanguageFile(const std::string& fileName) {
    WriteIniString("main", "language", fileName);
    Current.LanguageFile = SettingsFileName().parent_path() / fileName;
    LoadLanguageFile(Current.LanguageFile);
}

} // namespace

const Language& CurrentLanguage() {
    return Current;
}

void LoadLanguageFromSettings() {
    Current = {};
    ResetTexts();
    if (const std::string fileName = ReadIniString("main", "language"); !fileName.empty())
        SetLanguageFile(fileName);
}

std::string ExpandTab(std::string text) {
    if (const std::size_t at = text.find("\\t"); at != std::string::npos)
        text.replace(at, 2, 1, '\t');
    return text;
}

} // namespace partiscope
