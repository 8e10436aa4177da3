#pragma once

#include "foundation/ByteView.h"

#include <filesystem>
#include <map>
#include <string>

// Everything here throws when it fails, which fails the test.

namespace partiscope {

/// A new folder that goes, with its content, when this does.
class TempFolder {
public:
    TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder();

    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

std::string ReadText(const std::filesystem::path& file);
Bytes ReadBytes(const std::filesystem::path& file);
/// Both create the folders on the way, and return `file`.
std::filesystem::path WriteText(const std::filesystem::path& file, std::string_view text);
std::filesystem::path WriteBytes(const std::filesystem::path& file, const Bytes& bytes);
/// Changes part of a file, which grows by a hole if need be.
void WriteAt(const std::filesystem::path& file, std::uint64_t offset, std::string_view text);

/// Contents by relative path, with "/" between the names.
using FileTree = std::map<std::string, std::string>;
/// The regular files below a folder. Links are left out.
FileTree ReadTree(const std::filesystem::path& folder);

struct ProgramRun {
    /// -1 when the program did not exit.
    int Status = -1;
    std::string Output;
    std::string Errors;
};
/// Runs a program, with UTF-8 names and in UTC, and tells how it ended, whatever its status.
ProgramRun RunProgram(const std::vector<std::string>& words);
/// The same for a program that must succeed. Returns its standard output.
std::string RunTool(const std::vector<std::string>& words);

} // namespace partiscope
