#pragma once

#include <cstdint>
#include <unordered_map>

namespace partiscope {

/// The one rule by which a walk of a volume's folders goes into a folder, whatever a damaged volume links together. A
/// live folder is entered unless it was entered already, as every ancestor was, whichever entry leads to it. A folder
/// reached through a deleted entry, any of which may be the one with its real name, is entered a few times at most,
/// never while the walk is inside it, and not at all once a live entry has led to it. Folders are known by their
/// directory id.
class FolderVisits {
public:
    /// The walk begins in `root`, which an entry can only lead back to.
    explicit FolderVisits(std::int64_t root);

    bool MayEnter(std::int64_t dirId, bool throughDeleted) const;
    /// `folderIsDeleted` is what the folder's listing showed of itself.
    void Enter(std::int64_t dirId, bool throughDeleted, bool folderIsDeleted);
    void Leave(std::int64_t dirId);

private:
    struct Visits {
        bool Live = false;
        int ThroughDeleted = 0;
        bool FolderIsDeleted = false;
        /// The walk is in this folder, or below it.
        bool Inside = false;
    };

    std::unordered_map<std::int64_t, Visits> visits_;
};

} // namespace partiscope
