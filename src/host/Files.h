#pragma once

#include "host/Result.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

namespace partiscope::host {

/// A file being written. Its content counts as stored only once `Close` has succeeded.
class OutputFile {
public:
    virtual ~OutputFile() = default;
    [[nodiscard]] virtual std::error_code Write(std::span<const std::uint8_t> bytes) = 0;
    [[nodiscard]] virtual std::error_code Close() = 0;
};
using CreatedFile = Result<std::unique_ptr<OutputFile>>;

/// A position in the host's folder tree that moves a level at a time. It never follows a link, and no limit on the
/// length of a path applies to it. Names are single path components.
class FolderCursor {
public:
    virtual ~FolderCursor() = default;

    /// Fails with `file_exists` when anything at all has that name.
    virtual CreatedFile CreateFile(const std::string& name) = 0;
    /// Moves into a subfolder, creating it if need be. Fails with `file_exists` when something else has that name.
    [[nodiscard]] virtual std::error_code Enter(const std::string& name) = 0;
    /// Undoes the last `Enter`. After a failure the position is no longer the expected one.
    [[nodiscard]] virtual std::error_code Leave() = 0;

    /// Tells the present folder from the others that this cursor visits.
    virtual std::uint64_t Id() const = 0;
    virtual Result<std::uint64_t> FreeBytes() const = 0;
    /// In bytes.
    virtual std::size_t NameLimit() const = 0;
};

enum class PathKind { Missing, File, Folder, Other };

/// The host's own file system, where copies, images and logs go.
class Files {
public:
    virtual ~Files() = default;

    /// Follows links.
    virtual PathKind KindOf(const std::filesystem::path& path) = 0;
    virtual Result<std::uint64_t> FreeBytes(const std::filesystem::path& folder) = 0;

    [[nodiscard]] virtual std::error_code CreateFolders(const std::filesystem::path& folder) = 0;
    virtual Result<std::unique_ptr<FolderCursor>> OpenFolder(const std::filesystem::path& folder) = 0;
    /// Creates a regular file or empties an existing one. Refuses a device.
    virtual CreatedFile ReplaceFile(const std::filesystem::path& path) = 0;
    /// Removes a link, never what it points to.
    virtual std::error_code DeleteTree(const std::filesystem::path& path) = 0;

    /// A folder that only this user can enter. It goes, with its content, when this object does.
    virtual Result<std::filesystem::path> GetTempFolder() = 0;
};

} // namespace partiscope::host
