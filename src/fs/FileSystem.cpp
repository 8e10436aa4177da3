/*
 * Opens a volume and finds folders by path, leaving the on-disk format to the derived readers.
 * Paths are resolved one name at a time from the root, by listing each folder through `FindFirst`.
 * The error of opening is kept from construction until `CheckOpen` reports it.
 */
#include "fs/FileSystem.h"

#include "foundation/Unicode.h"

namespace partiscope {

// `disk_` is declared before `openError_` and so exists when `Open` is called on it.
FileSystem::FileSystem(Drives& drives, const TPartitionEntry& entry, TReportModule module, ErrorCode notFound)
    : openError_(disk_.Open(drives, entry)), module_(module), notFound_(notFound) {}

bool FileSystem::CheckOpen() const {
    if (openError_)
        ReportError(module_, ErrorCode::OpenDisk, openError_, rlError);
    return !openError_;
}

host::Result<Bytes> FileSystem::ReadFirstSector() {
    Bytes sector(StandardSector);
    if (const auto error = disk_.ReadOnce(sector, 0))
        return error;
    return sector;
}

TFsDirHandle FileSystem::FindFirst(const FolderPath& path, TFsFindData& rec, Findings& found,
                                   const VolumeCheck* check) {
    return FindFirstByRef(rec, path.IsRoot() ? EntryRef{RootDirId()} : path.Ref(), found, check);
}

std::unique_ptr<VolumeCheck> FileSystem::CheckVolume(Findings& found, const CheckProgress& progress) {
    mountFound_.PassTo(found);
    return RunCheck(progress);
}

std::optional<FolderPath> FileSystem::ResolvePath(std::string_view path) {
    std::optional<FolderPath> folder = FolderPath();
    for (std::string_view rest = path.substr(path.starts_with('\\') ? 1 : 0); folder && !rest.empty();) {
        // Searching from index 1 keeps the name from being empty, so each round shortens `rest`.
        const std::string_view name = rest.substr(0, rest.find('\\', 1));
        folder = FindInDirectory(name, *folder);
        rest.remove_prefix(std::min(name.size() + 1, rest.size()));
    }
    if (!folder)
        ReportError(module_, notFound_, {}, rlError, path);
    return folder;
}

std::optional<FolderPath> FileSystem::FindInDirectory(std::string_view name, const FolderPath& parent) {
    // A deleted folder can have the name of a live one, and NTFS allows names that differ in case alone.
    const auto rank = [&](const TFsFindData& entry) {
        // A live exact match ranks 4, a live one in other case 3, deleted ones 2 and 1.
        return 1 + (entry.IsDeleted() ? 0 : 2) + (entry.FileName == name ? 1 : 0);
    };
    constexpr int Perfect = 4;

    std::optional<FolderPath> found;
    int best = 0;
    TFsFindData entry;
    Findings reading;
    // Declared after `reading`, so it is destroyed before the findings it was given.
    const TFsDirHandle folder = FindFirst(parent, entry, reading);
    while (folder && best < Perfect && folder->FindNext(entry)) {
        // `SameText` folds both names, so the cheaper tests come first; among equals the first
        // found stays.
        if (entry.IsFolder() && rank(entry) > best && SameText(entry.FileName, name)) {
            best = rank(entry);
            found = parent.Below(entry.FileName, entry.Ref());
        }
    }
    return found;
}

} // namespace partiscope
