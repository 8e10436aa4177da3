#pragma once

#include "fs/VolumeManager.h"

namespace partiscope {

/// A folder being read. The readers' reports know only clusters and records, so this names the folder in an error of
/// its own when it cannot be opened or turns out not to be whole.
class FolderEntries {
public:
    FolderEntries(TNerovate& volumes, int partition, FolderPath path);

    bool IsOpen() const { return reader_ != nullptr; }
    bool IsDeleted() const { return reader_ && reader_->IsDeleted(); }
    /// The folder's own record, which is named "..".
    const TFsFindData& Own() const { return own_; }

    /// The next entry other than "." and "..", with its `Folder` set.
    bool Next(TFsFindData& entry);

private:
    void NameIfSpoilt(const ErrorWatch& damage);

    FolderPath path_;
    TFsFindData own_;
    TFsDirHandle reader_;
    bool named_ = false;
};

} // namespace partiscope
