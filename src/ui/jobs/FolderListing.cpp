#include "ui/jobs/FolderListing.h"

namespace partiscope {

ListingFilter::ListingFilter(ListingRules rules, TFsKind volumeKind)
    : rules_(std::move(rules)), masks_(rules_.FilterFilesWithFilemask), ntfs_(volumeKind == fkNtfs) {}

bool ListingFilter::HidesAsSystemFile(const TFsFindData& entry) const {
    constexpr std::int64_t LastSystemRecord = 22;
    return ntfs_ && !rules_.ShowNTFSSystemFiles && entry.FileId >= 0 && entry.FileId <= LastSystemRecord;
}

bool ListingFilter::Shows(const TFsFindData& entry) const {
    if (HidesAsSystemFile(entry) || (ntfs_ && !rules_.show_lost_found && entry.FileId == NoDirId))
        return false;
    if (entry.IsFolder())
        return true;
    return (entry.IsDeleted() ? rules_.ShowDeleted : rules_.ShowExisting) &&
           (rules_.FilterFilesWithFilemask.empty() || masks_.Matches(entry.FileName));
}

TDirListEx ListFolder(FolderEntries& folder, const ListingFilter& filter) {
    TDirListEx list;
    for (TFsFindData entry; folder.Next(entry);) {
        if (filter.Shows(entry))
            list.Add(entry);
    }
    return list;
}

} // namespace partiscope
