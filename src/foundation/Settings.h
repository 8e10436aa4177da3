#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace partiscope {

/// An INI file as it was when this was made. A missing file has no keys. Section and key names ignore case.
class IniFile {
public:
    explicit IniFile(const std::filesystem::path& file);
    ~IniFile();

    /// At most 1023 characters.
    std::string Read(const std::string& section, const std::string& key, const std::string& fallback = {}) const;
    /// Changes the file at once, and of it only that value, or adds the key. A failure changes nothing and goes
    /// unnoticed.
    void Write(const std::string& section, const std::string& key, const std::string& value);

private:
    struct Content;

    std::filesystem::path file_;
    std::unique_ptr<Content> content_;
};

/// The settings are in "twk.ini" in this folder. Nothing is cached: each routine below goes to the file.
void SetSettingsFolder(const std::filesystem::path& folder);
const std::filesystem::path& SettingsFileName();

std::string ReadIniString(const std::string& section, const std::string& key, const std::string& fallback = {});
void WriteIniString(const std::string& section, const std::string& key, const std::string& value);
/// A value that is no 32-bit integer counts as missing.
int ReadIniInteger(const std::string& section, const std::string& key, int fallback);
void WriteIniInteger(const std::string& section, const std::string& key, int value);
bool ReadIniFlag(const std::string& section, const std::string& key, bool fallback);
void WriteIniFlag(const std::string& section, const std::string& key, bool value);

/// The non-empty values of the keys "0" up to `count` - 1.
std::vector<std::string> ReadIniList(const std::string& section, int count);
/// Writes `count` keys, empty ones where the list is shorter.
void WriteIniList(const std::string& section, int count, const std::vector<std::string>& items);

} // namespace partiscope
