#include "foundation/Settings.h"

#include "foundation/Format.h"
#include "foundation/Unicode.h"

#include <SimpleIni.h>

#include <algorithm>
#include <fstream>
#include <utility>

namespace partiscope {
namespace {

constexpr std::size_t MaxValueCharacters = 1023;

std::filesystem::path SettingsFile;

bool IsQuoted(std::string_view value) {
    return value.size() >= 2 && value.front() == '"' && value.back() == '"';
}

/// The file is cut to the new length only afterwards, so the room that it has is never given up on the way.
bool Overwrite(const std::filesystem::path& file, const std::string& text) {
    std::ofstream stream(file, std::ios::binary | std::ios::in);
    stream << text;
    stream.close();
    return !stream.fail();
}

/// In place, so that the file keeps its owner, its mode and its links. A failed write is undone.
void ReplaceContent(const std::filesystem::path& file, const std::string& text) {
    std::error_code error;
    if (!std::filesystem::exists(file, error))
        std::ofstream(file, std::ios::app).close();
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    std::string old(error ? 0 : size, '\0');
    if (error || !std::ifstream(file, std::ios::binary).read(old.data(), std::ssize(old)))
        return;
    const bool written = Overwrite(file, text);
    if (!written)
        Overwrite(file, old);
    std::filesystem::resize_file(file, written ? text.size() : old.size(), error);
}

} // namespace

struct IniFile::Content {
    CSimpleIniA Ini{true};
    bool Unreadable = false;
};

IniFile::IniFile(const std::filesystem::path& file) : file_(file), content_(std::make_unique<Content>()) {
    content_->Ini.SetSpaces(false);
    std::error_code ignored;
    if (std::filesystem::is_regular_file(file, ignored))
        content_->Unreadable = content_->Ini.LoadFile(file.c_str()) < 0;
}

IniFile::~IniFile() = default;

std::string IniFile::Read(const std::string& section, const std::string& key, const std::string& fallback) const {
    const char* stored = content_->Ini.GetValue(section.c_str(), key.c_str());
    if (stored == nullptr)
        return fallback;
    const std::string_view value = stored;
    return std::string(
        FirstCharacters(IsQuoted(value) ? value.substr(1, value.size() - 2) : value, MaxValueCharacters));
}

void IniFile::Write(const std::string& section, const std::string& key, const std::string& value) {
    if (content_->Unreadable)
        return;
    // A line break would start a key of its own, and blanks at the ends survive only between quotes.
    std::string line = value;
    std::ranges::replace_if(
        line, [](char c) { return c == '\n' || c == '\r'; }, ' ');
    if (Trimmed(line) != line || IsQuoted(line))
        line = '"' + line + '"';
    const char* stored = content_->Ini.GetValue(section.c_str(), key.c_str());
    if (stored != nullptr && stored == line)
        return;
    content_->Ini.SetValue(section.c_str(), key.c_str(), line.c_str());
    if (std::string text; content_->Ini.Save(text, false) >= 0)
        ReplaceContent(file_, text);
}

void SetSettingsFolder(const std::filesystem::path& folder) {
    SettingsFile = folder / "twk.ini";
}

const std::filesystem::path& SettingsFileName() {
    return SettingsFile;
}

std::string ReadIniString(const std::string& section, const std::string& key, const std::string& fallback) {
    return IniFile(SettingsFile).Read(section, key, fallback);
}

void WriteIniString(const std::string& section, const std::string& key, const std::string& value) {
    IniFile(SettingsFile).Write(section, key, value);
}

int ReadIniInteger(const std::string& section, const std::string& key, int fallback) {
    const auto number = ParseInteger(ReadIniString(section, key));
    return number && std::in_range<int>(*number) ? static_cast<int>(*number) : fallback;
}

void WriteIniInteger(const std::string& section, const std::string& key, int value) {
    WriteIniString(section, key, std::to_string(value));
}

bool ReadIniFlag(const std::string& section, const std::string& key, bool fallback) {
    return ReadIniInteger(section, key, fallback ? 1 : 0) != 0;
}

void WriteIniFlag(const std::string& section, const std::string& key, bool value) {
    WriteIniInteger(section, key, value ? 1 : 0);
}

std::vector<std::string> ReadIniList(const std::string& section, int count) {
    const IniFile file(SettingsFile);
    std::vector<std::string> items;
    for (int key = 0; key < count; ++key) {
        if (std::string item = file.Read(section, std::to_string(key)); !item.empty())
            items.push_back(std::move(item));
    }
    return items;
}

void WriteIniList(const std::string& section, int count, const std::vector<std::string>& items) {
    IniFile file(SettingsFile);
    for (std::size_t key = 0; std::cmp_less(key, count); ++key)
        file.Write(section, std::to_string(key), key < items.size() ? items[key] : "");
}

} // namespace partiscope
