#pragma once

#include "fs/FolderVisits.h"
#include "ui/jobs/FolderEntries.h"

#include <map>

namespace partiscope {

/// What the status bar says while a job has the volume looked at as a whole.
std::string CheckingText(std::size_t folders);

/// The looks at whole volumes that one job has had, one for each partition that it opens on. They end with the job.
class JobChecks {
public:
    /// What the checks find goes to `job`, and `progress` is told how far each has come.
    JobChecks(TNerovate& volumes, Findings& job, CheckProgress progress);

    /// Has the volume looked at as a whole the first time it is asked for. Null when the volume is not open.
    const VolumeCheck* Of(int partition);
    /// Says that the job takes in all of the root, once for each partition.
    void TakeInRoot(int partition);

private:
    struct Check {
        std::unique_ptr<VolumeCheck> Made;
        bool WholeRoot = false;
    };

    TNerovate& volumes_;
    Findings& job_;
    CheckProgress progress_;
    std::map<int, Check> checks_;
};

/// Walks folders depth first without recursion, by the volume's one rule of which folders to enter, and names in a
/// report each entry that is passed over for that reason.
class FolderWalk {
public:
    /// What the reading finds goes to `job`, and a finding of the walk itself too.
    FolderWalk(TNerovate& volumes, int partition, Findings& job, JobChecks& checks);

    /// Has the volume looked at as a whole, as it must be before anything is opened.
    void Check();
    /// Null before `Check`.
    const VolumeCheck* Checked() const { return check_; }
    /// Starts in a folder, whose own record goes to `own`.
    bool Begin(const FolderPath& folder, TFsFindData& own);
    /// Goes into a folder, usually the entry that `Next` has just given. False, after a report, when it is not listed.
    bool Enter(const TFsFindData& folder);
    /// The next entry of the present folder. At the folder's end it goes back to the one above, and returns false.
    bool Next(TFsFindData& entry);

    bool Done() const { return levels_.empty(); }
    /// The present folder, with a backslash at both ends.
    const std::string& Path() const { return path_; }

private:
    struct Level {
        FolderEntries Entries;
        std::int64_t DirId;
        std::size_t ParentPathLength;
        bool ThroughDeleted;
    };

    bool Push(const FolderPath& folder, std::int64_t dirId, bool throughDeleted);

    TNerovate& volumes_;
    int partition_;
    Findings& job_;
    JobChecks& checks_;
    const VolumeCheck* check_ = nullptr;
    std::int64_t root_;
    FolderVisits visits_;
    std::vector<Level> levels_;
    std::string path_;
};

} // namespace partiscope
