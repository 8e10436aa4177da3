#pragma once

#include "disk/SectorReader.h"
#include "foundation/Format.h"
#include "foundation/Report.h"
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
    /// As many as a file of this size takes.
    std::uint32_t ClustersFor(std::uint64_t size) const {
        return static_cast<std::uint32_t>(std::min<std::uint64_t>(UnitsFor(size, ClusterBytes()), FatTable::NoEntry));
    }

    void ReportDamage(std::uint32_t cluster, std::error_code error, Findings& found) const {
        const std::uint64_t sector = Fat.IsDataCluster(cluster) ? OffsetOf(cluster) / Disk.SectorSize() : 0;
        found.Add(Findings::Unread, rmFAT, ErrorCode::Read, error,
                  FormatText("Cluster: %d; Sector:  %d", cluster, sector));
    }
};

} // namespace partiscope
