#pragma once

#include "ui/jobs/FolderEntries.h"

#include <unordered_map>

namespace partiscope {

/// Walks folders depth first without recursion. Whatever a damaged volume links together, each folder is listed only a
/// few times, and an entry that is passed over for that reason is named in a report.
class FolderWalk {
public:
    FolderWalk(TNerovate& volumes, int partition);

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
    struct Visits {
        bool Live = false;
        int ThroughDeleted = 0;
        bool FolderIsDeleted = false;
        /// The walk is in this folder, or below it.
        bool Inside = false;

        bool Allow(bool throughDeleted) const;
    };
    struct Level {
        FolderEntries Entries;
        Visits* Folder;
        std::size_t ParentPathLength;
        bool ThroughDeleted;
    };

    bool Push(const FolderPath& folder, Visits& visits, bool throughDeleted);

    TNerovate& volumes_;
    int partition_;
    std::vector<Level> levels_;
    std::string path_;
    /// By directory id.
    std::unordered_map<std::int64_t, Visits> visits_;
    Visits* root_;
};

} // namespace partiscope
