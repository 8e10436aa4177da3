#include "fs/fat/FatFile.h"

#include "foundation/Format.h"

namespace partiscope {

TFatFile::TFatFile(const FatClusters& clusters, TFatReadMode mode, std::uint32_t firstCluster, std::uint64_t size)
    : area_(clusters), mode_(mode), nextCluster_(firstCluster),
      clustersLeft_(static_cast<std::uint32_t>(
          std::min<std::uint64_t>(UnitsFor(size, clusters.ClusterBytes()), FatTable::NoEntry))),
      size_(size) {
    if (mode == frmChain)
        clustersLeft_ = area_.Fat.ChainLength(firstCluster, clustersLeft_, true);
    else if (mode == frmFreeClusters)
        nextCluster_ = area_.Fat.NextFreeCluster(firstCluster);
}

void TFatFile::Advance() {
    --clustersLeft_;
    switch (mode_) {
    case frmChain: nextCluster_ = area_.Fat.Successor(nextCluster_, true); break;
    case frmContiguous: ++nextCluster_; break;
    case frmFreeClusters: nextCluster_ = area_.Fat.NextFreeCluster(nextCluster_ + 1); break;
    }
}

std::size_t TFatFile::ReadFile(MutableBytes buffer) {
    const std::uint64_t rest = size_ - position_;
    buffer = buffer.first(rest <= buffer.size() ? rest : buffer.size() - buffer.size() % area_.ClusterBytes());
    std::size_t done = 0;
    while (done < buffer.size() && !failed_)
        done += ReadRun(buffer.subspan(done));
    position_ += done;
    return done;
}

std::size_t TFatFile::ReadRun(MutableBytes buffer) {
    const std::uint32_t first = nextCluster_;
    if (!HasCluster())
        return Fail(first, {});

    std::uint32_t count = 0;
    const auto bytes = [&] { return std::min(buffer.size(), std::size_t{count} * area_.ClusterBytes()); };
    for (; HasCluster() && nextCluster_ == first + count && bytes() < buffer.size(); ++count)
        Advance();
    if (const auto error = area_.Disk.ReadBytes(buffer.first(bytes()), area_.OffsetOf(first)))
        return Fail(first, error);
    return bytes();
}

std::size_t TFatFile::Fail(std::uint32_t cluster, std::error_code error) {
    failed_ = true;
    const std::uint64_t sector =
        area_.Fat.IsDataCluster(cluster) ? area_.OffsetOf(cluster) / area_.Disk.SectorSize() : 0;
    ReportError(rmFAT, ErrorCode::Read, error, rlError, FormatText("Cluster: %d; Sector:  %d", cluster, sector));
    return 0;
}

} // namespace partiscope
