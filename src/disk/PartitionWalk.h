#pragma once

#include "disk/PartitionEntry.h"

namespace partiscope {

/// Reads the MBR and its chains of extended boot records, and reports what is wrong with them.
/// Each partition is a copy of `pattern`, which gives the disk id and the sector size, with the fields of its slot.
tPartArray WalkPartitions(host::Source& disk, const TPartitionEntry& pattern);

/// An image file does not say what sectors its partition table counts in; where its slots lead does.
std::uint32_t GuessSectorSize(host::Source& image);

} // namespace partiscope
