#pragma once

#include "foundation/Masks.h"
#include "ui/jobs/DirList.h"
#include "ui/jobs/FolderEntries.h"

namespace partiscope {

/// The settings that decide which entries of a folder are listed.
struct ListingRules {
    bool ShowDeleted = true;
    bool ShowExisting = true;
    bool ShowNTFSSystemFiles = true;
    bool show_lost_found = false;
    /// Empty for no filter.
    std::string FilterFilesWithFilemask;
};

class ListingFilter {
public:
    ListingFilter(ListingRules rules, TFsKind volumeKind);

    /// Folders are listed whether deleted or not, and whatever the masks say.
    bool Shows(const TFsFindData& entry) const;
    bool HidesAsSystemFile(const TFsFindData& entry) const;

private:
    ListingRules rules_;
    MaskList masks_;
    bool ntfs_;
};

/// Reads a folder to its end.
TDirListEx ListFolder(FolderEntries& folder, const ListingFilter& filter);

} // namespace partiscope
