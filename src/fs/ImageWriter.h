#pragma once

#include "disk/PartitionTable.h"
#include "fs/Progress.h"
#include "host/Files.h"

namespace partiscope {

/// The sector count that means "up to the end".
constexpr std::int64_t AllSectors = -1;

struct ImageRequest {
    /// A disk id with `IsDisk`, else a partition index.
    int Index = 0;
    bool IsDisk = false;
    std::string FileName;
    /// In 512-byte sectors, from the start of the disk or partition.
    std::int64_t StartSector = 0;
    std::int64_t SectorCount = AllSectors;
};

/// Copies sectors into an image file, with zeros for those that cannot be read. The image ends where the source does.
/// True only when every sector asked for was there and was read and written; a shortfall, a failure or a stop has been
/// reported, and leaves what was written so far.
bool WriteImage(Drives& drives, host::Files& files, const TPartitionTable& table, const ImageRequest& request,
                const TProgressCallback& progress);

} // namespace partiscope
