#pragma once

#include "disk/SectorReader.h"
#include "fs/fat/FatTable.h"

namespace partiscope {

/// The data area of a mounted FAT volume. It owns nothing.
struct FatClusters {
    TDskIO& Disk;
    const FatTable& Fat;
    /// The byte offset of cluster 2.
    std::uint64_t DataStart;

    std::uint32_t ClusterBytes() const { return Disk.ClusterSize(); }
    /// `cluster` is a data cluster.
    std::uint64_t OffsetOf(std::uint32_t cluster) const {
        return DataStart + std::uint64_t{cluster - 2} * ClusterBytes();
    }
};

} // namespace partiscope
