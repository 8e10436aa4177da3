#pragma once

#include "fs/VolumeManager.h"
#include "ui/dialogs/Dialog.h"

namespace partiscope {

/// The properties of a partition and of the disk that it lies on.
class TfmDriveProperties : public Dialog {
public:
    enum class Pages { DiskOnly, Simple, Advanced };

    TfmDriveProperties(QWidget* owner, Drives& drives, host::Files& files, const TPartitionTable& table, int index,
                       Pages pages);
};

/// The properties of a file or folder.
class TfmProperties : public Dialog {
public:
    TfmProperties(QWidget* owner, const TNerovate& volumes, int partition, const TFsFindData& entry, const QIcon& icon);
};

} // namespace partiscope
