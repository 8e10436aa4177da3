#include "ui/jobs/FolderWalk.h"

#include "ui/jobs/VolumePath.h"

namespace partiscope {

FolderWalk::FolderWalk(TNerovate& volumes, int partition) : volumes_(volumes), partition_(partition) {
    // The root is above everything, so an entry that names it always points backwards.
    if (const FileSystem* volume = volumes.FindVolume(partition))
        seenLive_.insert(volume->RootDirId());
}

bool FolderWalk::Begin(std::string_view path, TFsFindData& own) {
    FileSystem* volume = volumes_.FindVolume(partition_);
    const std::int64_t id = volume != nullptr ? volume->ResolvePath(path) : NoDirId;
    TFsDirHandle folder = volumes_.FindFirstByRef(partition_, own, id);
    if (!folder)
        return false;
    seenLive_.insert(id);
    levels_.push_back({std::move(folder), path_.size(), false});
    path_ = WithBackslash(path);
    return true;
}

bool FolderWalk::Enter(const TFsFindData& folder) {
    const bool deleted = folder.IsDeleted() || (!Done() && levels_.back().Deleted);
    const auto fail = [&](const char* reason) {
        if (!deleted)
            ReportError(rmNone, ErrorCode::None, {}, rlError, reason + path_ + std::string(folder.BareName()));
        return false;
    };
    if (seenLive_.contains(folder.FileId) || !(deleted ? seenDeleted_ : seenLive_).insert(folder.FileId).second)
        return fail("Folder is cross-linked: ");

    TFsFindData own;
    TFsDirHandle handle = volumes_.FindFirstByRef(partition_, own, folder.FileId);
    if (!handle || !handle->FoundFolder())
        return fail("Can't read folder: ");
    levels_.push_back({std::move(handle), path_.size(), deleted});
    path_.append(folder.BareName()).append("\\");
    return true;
}

bool FolderWalk::Next(TFsFindData& entry) {
    while (levels_.back().Folder->FindNext(entry)) {
        if (!entry.IsDots())
            return true;
    }
    path_.resize(levels_.back().ParentPathLength);
    levels_.pop_back();
    return false;
}

} // namespace partiscope
