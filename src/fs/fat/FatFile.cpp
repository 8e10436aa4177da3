#include "fs/fat/FatFile.h"

namespace partiscope {

TFatFile::TFatFile(const FatClusters& clusters, TFatReadMode mode, std::uint32_t firstCluster, std::uint64_t size)
    : area_(clusters), mode_(mode), nextCluster_(firstCluster), clustersLeft_(clusters.ClustersFor(size)), size_(size) {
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
    area_.ReportDamage(cluster, error);
    return 0;
}

} // namespace partiscope
