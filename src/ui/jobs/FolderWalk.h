#pragma once

#include "fs/VolumeManager.h"

#include <unordered_set>

namespace partiscope {

/// Walks folders depth first without recursion. Whatever a damaged volume links together, no folder is listed more
/// than twice: once through a deleted entry, and once through a live one.
class FolderWalk {
public:
    FolderWalk(TNerovate& volumes, int partition);

    /// Starts in the folder of a volume path, whose own record goes to `own`.
    bool Begin(std::string_view path, TFsFindData& own);
    /// Goes into a folder, usually the entry that `Next` has just given. False when there is nothing to list; that is
    /// reported unless the entry is deleted, when it is only to be expected.
    bool Enter(const TFsFindData& folder);
    /// The next entry of the present folder other than "." and "..". At the folder's end it goes back to the one
    /// above, and returns false.
    bool Next(TFsFindData& entry);

    bool Done() const { return levels_.empty(); }
    /// The present folder, with a backslash at both ends.
    const std::string& Path() const { return path_; }

private:
    struct Level {
        TFsDirHandle Folder;
        std::size_t ParentPathLength;
        bool Deleted;
    };

    TNerovate& volumes_;
    int partition_;
    std::vector<Level> levels_;
    std::string path_ = "\\";
    std::unordered_set<std::int64_t> seenLive_;
    std::unordered_set<std::int64_t> seenDeleted_;
};

} // namespace partiscope
