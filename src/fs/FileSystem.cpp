#include "fs/FileSystem.h"

#include "foundation/Unicode.h"

namespace partiscope {

FileSystem::FileSystem(Drives& drives, const TPartitionEntry& entry, TReportModule module, ErrorCode notFound)
    : openError_(disk_.Open(drives, entry)), module_(module), notFound_(notFound) {}

bool FileSystem::CheckOpen() const {
    if (openError_)
        ReportError(module_, ErrorCode::OpenDisk, openError_, rlError);
    return !openError_;
}

host::Result<Bytes> FileSystem::ReadFirstSector() {
    Bytes sector(StandardSector);
    disk_.RetryBadSectors = false;
    const auto error = disk_.ReadSectors(sector, 0);
    disk_.RetryBadSectors = true;
    if (error)
        return error;
    return sector;
}

std::int64_t FileSystem::ResolvePath(std::string_view path) {
    if (path == "\\")
        return RootDirId();
    std::string_view rest = path;
    rest.remove_suffix(rest.ends_with('\\') ? 1 : 0);
    rest.remove_prefix(rest.starts_with('\\') ? 1 : 0);

    for (std::int64_t id = RootDirId();;) {
        const std::size_t separator = rest.find('\\', 1);
        id = FindInDirectory(rest.substr(0, separator), id);
        if (id == NoDirId)
            ReportError(module_, notFound_, {}, rlError, path);
        if (id == NoDirId || separator == std::string_view::npos)
            return id;
        rest.remove_prefix(separator + 1);
    }
}

std::int64_t FileSystem::FindInDirectory(std::string_view name, std::int64_t dirId) {
    // A deleted folder can have the name of a live one, and NTFS allows names that differ in case alone.
    const auto rank = [&](const TFsFindData& entry) {
        return 1 + (entry.IsDeleted() ? 0 : 2) + (entry.FileName == name ? 1 : 0);
    };
    constexpr int Perfect = 4;

    std::int64_t found = NoDirId;
    int best = 0;
    TFsFindData entry;
    const TFsDirHandle folder = FindFirstByRef(entry, dirId);
    while (folder && best < Perfect && folder->FindNext(entry)) {
        if (entry.IsFolder() && rank(entry) > best && SameText(entry.FileName, name)) {
            best = rank(entry);
            found = entry.FileId;
        }
    }
    return found;
}

} // namespace partiscope
