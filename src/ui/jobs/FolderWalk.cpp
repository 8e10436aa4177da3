#include "ui/jobs/FolderWalk.h"

namespace partiscope {
namespace {

/// Renaming leaves a deleted entry behind, so each level of renamed folders doubles the ways to those below it.
constexpr int MaxListingsOfDeletedFolder = 16;

} // namespace

/// Any of the entries of a deleted folder may be the one with its real name. A live folder has one, and that counts.
bool FolderWalk::Visits::Allow(bool throughDeleted) const {
    if (Live || !throughDeleted)
        return !Live;
    return !Inside && ThroughDeleted < (FolderIsDeleted ? MaxListingsOfDeletedFolder : 1);
}

FolderWalk::FolderWalk(TNerovate& volumes, int partition) : volumes_(volumes), partition_(partition) {
    volumes.CheckVolume(partition, false);
    const FileSystem* volume = volumes.FindVolume(partition);
    root_ = &visits_[volume != nullptr ? volume->RootDirId() : NoDirId];
    // The root is above everything, so an entry that names it always points backwards.
    root_->Live = true;
}

bool FolderWalk::Begin(const FolderPath& folder, TFsFindData& own) {
    if (folder.IsRoot())
        volumes_.CheckVolume(partition_, true);
    if (!Push(folder, folder.IsRoot() ? *root_ : visits_[folder.Ref().FileId], false))
        return false;
    own = levels_.back().Entries.Own();
    return true;
}

bool FolderWalk::Enter(const TFsFindData& folder) {
    const bool throughDeleted = folder.IsDeleted() || (!Done() && levels_.back().ThroughDeleted);
    Visits& visits = visits_[folder.FileId];
    if (visits.Allow(throughDeleted))
        return Push(folder.AsFolder(), visits, throughDeleted);
    ReportError(rmNone, ErrorCode::None, {}, throughDeleted ? rlWarning : rlError,
                (throughDeleted ? "Skipped as another name of a folder: " : "Folder is cross-linked: ") +
                    folder.PathText());
    return false;
}

bool FolderWalk::Push(const FolderPath& folder, Visits& visits, bool throughDeleted) {
    FolderEntries entries(volumes_, partition_, folder);
    // A stale entry must not use up the visit of the folder that has its record now.
    if (!entries.IsOpen())
        return false;
    visits.Live |= !throughDeleted;
    visits.ThroughDeleted += throughDeleted ? 1 : 0;
    visits.FolderIsDeleted = entries.IsDeleted();
    visits.Inside = true;

    const std::size_t parentPathLength = path_.size();
    path_ += Done() ? folder.Text() : folder.Name() + '\\';
    levels_.push_back({std::move(entries), &visits, parentPathLength, throughDeleted});
    return true;
}

bool FolderWalk::Next(TFsFindData& entry) {
    Level& level = levels_.back();
    if (level.Entries.Next(entry))
        return true;
    level.Folder->Inside = false;
    path_.resize(level.ParentPathLength);
    levels_.pop_back();
    return false;
}

} // namespace partiscope
