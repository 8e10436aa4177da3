/*
 * Declares file access for Linux together with the one piece of state it keeps, a temporary
 * folder.
 */
#pragma once

#include "host/Files.h"

namespace partiscope::host {

class LinuxFiles : public Files {
public:
    LinuxFiles();
    // Not copyable, because the destructor deletes the temporary folder and a second owner would
    // find it gone.
    LinuxFiles(const LinuxFiles&) = delete;
    LinuxFiles& operator=(const LinuxFiles&) = delete;
    ~LinuxFiles() override;

    PathKind KindOf(const std::filesystem::path& path) override;
    Result<std::uint64_t> FreeBytes(const std::filesystem::path& folder) override;
    std::error_code CreateFolders(const std::filesystem::path& folder) override;
    Result<std::unique_ptr<FolderCursor>> OpenFolder(const std::filesystem::path& folder) override;
    CreatedFile ReplaceFile(const std::filesystem::path& path) override;
    std::error_code DeleteTree(const std::filesystem::path& path) override;
    Result<std::filesystem::path> GetTempFolder() override;

private:
    // Empty until `GetTempFolder` first succeeds, in which case the destructor has nothing to
    // delete.
    std::filesystem::path tempFolder_;
};

} // namespace partiscope::host
