#include "fs/FolderVisits.h"

namespace partiscope {
namespace {

/// Renaming leaves a deleted entry behind, so each level of renamed folders doubles the ways to those below it.
constexpr int MaxListingsOfDeletedFolder = 16;

} // namespace

FolderVisits::FolderVisits(std::int64_t root) {
    visits_[root].Live = true;
}

bool FolderVisits::MayEnter(std::int64_t dirId, bool throughDeleted) const {
    const auto found = visits_.find(dirId);
    if (found == visits_.end())
        return true;
    const Visits& visits = found->second;
    if (visits.Live || !throughDeleted)
        return !visits.Live;
    return !visits.Inside && visits.ThroughDeleted < (visits.FolderIsDeleted ? MaxListingsOfDeletedFolder : 1);
}

void FolderVisits::Enter(std::int64_t dirId, bool throughDeleted, bool folderIsDeleted) {
    Visits& visits = visits_[dirId];
    visits.Live |= !throughDeleted;
    visits.ThroughDeleted += throughDeleted ? 1 : 0;
    visits.FolderIsDeleted = folderIsDeleted;
    visits.Inside = true;
}

void FolderVisits::Leave(std::int64_t dirId) {
    visits_[dirId].Inside = false;
}

} // namespace partiscope
