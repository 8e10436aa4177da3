#pragma once

#include "fs/VolumeManager.h"

namespace partiscope {

/// A folder being read. The readers' findings know only clusters and records, so this names the folder in an error of
/// its own when it cannot be opened or turns out not to be whole.
class FolderEntries {
public:
    /// What the reading finds also goes to `job`. `check` is the job's, if any.
    FolderEntries(TNerovate& volumes, int partition, FolderPath path, Findings& job,
                  const VolumeCheck* check = nullptr);

    bool IsOpen() const { return reader_ != nullptr; }
    bool IsDeleted() const { return reader_ && reader_->IsDeleted(); }
    /// The folder's own record, which is named "..".
    const TFsFindData& Own() const { return own_; }
    /// Whether anything read so far shows it not to be whole.
    bool Spoilt() const { return !IsOpen() || found_->Spoilt(); }

    /// The next entry other than "." and "..", with its `Folder` set.
    bool Next(TFsFindData& entry);

private:
    void NameIfSpoilt();

    FolderPath path_;
    TFsFindData own_;
    /// Where the reader's handle keeps telling what it finds, so it stays put when this moves.
    std::unique_ptr<Findings> found_;
    TFsDirHandle reader_;
    bool named_ = false;
};

} // namespace partiscope
