#include "ui/jobs/FolderWalk.h"

#include "foundation/Format.h"

namespace partiscope {
namespace {

std::int64_t RootOf(const TNerovate& volumes, int partition) {
    const FileSystem* volume = volumes.FindVolume(partition);
    return volume != nullptr ? volume->RootDirId() : NoDirId;
}

} // namespace

std::string CheckingText(std::size_t folders) {
    return FormatText(LngText(Msg::CheckingVolume), folders);
}

JobChecks::JobChecks(TNerovate& volumes, Findings& job, CheckProgress progress)
    : volumes_(volumes), job_(job), progress_(std::move(progress)) {}

const VolumeCheck* JobChecks::Of(int partition) {
    auto found = checks_.find(partition);
    if (found == checks_.end())
        found = checks_.emplace(partition, Check{volumes_.CheckVolume(partition, job_, progress_)}).first;
    return found->second.Made.get();
}

void JobChecks::TakeInRoot(int partition) {
    const VolumeCheck* check = Of(partition);
    if (check != nullptr && !std::exchange(checks_[partition].WholeRoot, true))
        volumes_.JudgeWholeRoot(partition, *check, job_);
}

FolderWalk::FolderWalk(TNerovate& volumes, int partition, Findings& job, JobChecks& checks)
    : volumes_(volumes), partition_(partition), job_(job), checks_(checks), root_(RootOf(volumes, partition)),
      visits_(root_) {}

void FolderWalk::Check() {
    check_ = checks_.Of(partition_);
}

bool FolderWalk::Begin(const FolderPath& folder, TFsFindData& own) {
    if (!Push(folder, folder.IsRoot() ? root_ : folder.Ref().FileId, false))
        return false;
    own = levels_.back().Entries.Own();
    return true;
}

bool FolderWalk::Enter(const TFsFindData& folder) {
    const bool throughDeleted = folder.IsDeleted() || (!Done() && levels_.back().ThroughDeleted);
    // An entry that leads back to the root is no other name of a folder, but damage, which the reader names as it
    // fails to open it.
    const FileSystem* volume = volumes_.FindVolume(partition_);
    const bool toRoot = volume != nullptr && volume->LeadsToRoot(folder.Ref());
    if (toRoot || visits_.MayEnter(folder.FileId, throughDeleted))
        return Push(folder.AsFolder(), folder.FileId, throughDeleted);
    job_.Add(throughDeleted ? Findings::Doubt : Findings::Damage,
             FormatText(LngText(throughDeleted ? Msg::SkippedOtherNameOfFolder : Msg::FolderCrossLinked),
                        folder.PathText()));
    return false;
}

bool FolderWalk::Push(const FolderPath& folder, std::int64_t dirId, bool throughDeleted) {
    FolderEntries entries(volumes_, partition_, folder, job_, check_);
    // A stale entry must not use up the visit of the folder that has its record now.
    if (!entries.IsOpen())
        return false;
    visits_.Enter(dirId, throughDeleted, entries.IsDeleted());
    const std::size_t parentPathLength = path_.size();
    path_ += Done() ? folder.Text() : folder.Name() + '\\';
    levels_.push_back({std::move(entries), dirId, parentPathLength, throughDeleted});
    return true;
}

bool FolderWalk::Next(TFsFindData& entry) {
    Level& level = levels_.back();
    if (level.Entries.Next(entry))
        return true;
    visits_.Leave(level.DirId);
    path_.resize(level.ParentPathLength);
    levels_.pop_back();
    return false;
}

} // namespace partiscope
