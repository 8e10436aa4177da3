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

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

bool SameName(std::string_view a, std::string_view b) {
    return AsciiUpper(std::string(a)) == AsciiUpper(std::string(b));
}

/// That of the file's first line, so that an added line matches the others.
std::string LineEnd(std::string_view text) {
    const std::size_t at = text.find_first_of("\r\n");
    if (at == std::string_view::npos || text[at] == '\n')
        return "\n";
    return text.substr(at).starts_with("\r\n") ? "\r\n" : "\r";
}

/// A line as the parser takes it. A line without "=", a comment and a heading without its bracket are nothing.
struct IniLine {
    enum class Kind { Nothing, Heading, Key };

    Kind Is = Kind::Nothing;
    /// Of the section or the key.
    std::string_view Name;
    /// Where the value lies in the text; an empty one lies at the line's end.
    std::size_t ValueAt = 0;
    std::size_t ValueSize = 0;
    /// Behind the line's end.
    std::size_t Next = 0;
};

IniLine ReadIniLine(std::string_view text, std::size_t begin) {
    const std::size_t end = std::min(text.find_first_of("\r\n", begin), text.size());
    IniLine read{.Next = text.substr(end).starts_with("\r\n") ? end + 2 : std::min(end + 1, text.size())};
    const std::string_view line = TrimBlanks(text.substr(begin, end - begin));
    const std::size_t close = line.find(']');
    const std::size_t equals = line.find('=');
    if (line.starts_with('[')) {
        if (close != std::string_view::npos)
            read = {.Is = IniLine::Kind::Heading, .Name = TrimBlanks(line.substr(1, close - 1)), .Next = read.Next};
    } else if (!line.starts_with(';') && !line.starts_with('#') && equals != 0 && equals != std::string_view::npos) {
        const std::string_view value = TrimBlanks(line.substr(equals + 1));
        read = {.Is = IniLine::Kind::Key,
                .Name = TrimBlanks(line.substr(0, equals)),
                .ValueAt = value.empty() ? end : static_cast<std::size_t>(value.data() - text.data()),
                .ValueSize = value.size(),
                .Next = read.Next};
    }
    return read;
}

/// `text` with `key` set to `value`, and every other byte as it was. A section may come more than once, and of a
/// repeated key the last counts.
std::string SetValueInText(std::string text, std::string_view section, std::string_view key, std::string_view value) {
    std::optional<IniLine> found;
    // Behind the last line of the section that holds a key, or else behind its heading.
    std::optional<std::size_t> insertAt;
    bool inSection = false;
    for (std::size_t at = std::string_view(text).starts_with("\xEF\xBB\xBF") ? 3 : 0; at < text.size();) {
        const IniLine line = ReadIniLine(text, at);
        if (line.Is == IniLine::Kind::Heading)
            inSection = SameName(line.Name, section);
        if (inSection && line.Is != IniLine::Kind::Nothing)
            insertAt = line.Next;
        if (inSection && line.Is == IniLine::Kind::Key && SameName(line.Name, key))
            found = line;
        at = line.Next;
    }

    const std::string eol = LineEnd(text);
    const std::string entry = std::string(key).append("=").append(value);
    const bool endsInLineEnd = text.empty() || text.back() == '\n' || text.back() == '\r';
    if (found)
        text.replace(found->ValueAt, found->ValueSize, value);
    else if (!insertAt)
        text.append(endsInLineEnd ? "" : eol).append("[").append(section).append("]" + eol + entry + eol);
    else if (*insertAt < text.size() || endsInLineEnd)
        text.insert(*insertAt, entry + eol);
    else
        text.append(eol + entry);
    return text;
}

} // namespace

struct IniFile::Content {
    CSimpleIniA Ini{true};
    /// The file as it was read, which a write changes only where it must.
    std::string Text;
    bool Unreadable = false;
};

IniFile::IniFile(const std::filesystem::path& file) : file_(file), content_(std::make_unique<Content>()) {
    std::error_code ignored;
    if (!std::filesystem::is_regular_file(file, ignored))
        return;
    std::ifstream stream(file, std::ios::binary);
    content_->Text.assign(std::istreambuf_iterator<char>(stream), {});
    content_->Unreadable =
        stream.bad() || !stream.is_open() || content_->Ini.LoadData(content_->Text.data(), content_->Text.size()) < 0;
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
    std::string text = SetValueInText(content_->Text, section, key, line);
    // Whatever the edit missed of the parser's ways, it must not make a file that reads otherwise.
    CSimpleIniA check(true);
    const char* reread =
        check.LoadData(text.data(), text.size()) < 0 ? nullptr : check.GetValue(section.c_str(), key.c_str());
    if (reread == nullptr || reread != line)
        return;
    ReplaceContent(file_, text);
    content_->Text = std::move(text);
    content_->Ini.Reset();
    content_->Ini.LoadData(content_->Text.data(), content_->Text.size());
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
