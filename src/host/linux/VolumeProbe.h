#pragma once

#include "host/Disks.h"

namespace partiscope::host {

struct LabelledVolume : DriveVolume {
    /// Also empty when it cannot be read.
    std::string Label;
};

/// The FAT and NTFS volumes of a disk in partition order, whether or not the kernel knows the partitions: those that
/// are `known` from its MBR, and those that libblkid finds in another kind of table, or without one.
std::vector<LabelledVolume> FindVolumes(const std::filesystem::path& disk, const std::vector<DriveVolume>& known);

} // namespace partiscope::host
