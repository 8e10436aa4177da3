#pragma once

#include "fs/FileSystem.h"
#include "fs/fat/FatClusters.h"

namespace partiscope {

/// The clusters of a file or folder, read in order with one request for each consecutive run.
class TFatFile final : public FileReader {
public:
    TFatFile(const FatClusters& clusters, TFatReadMode mode, std::uint32_t firstCluster, std::uint64_t size);

    /// Reads whole clusters, but never past the file's last byte; a buffer smaller than both takes nothing.
    std::size_t ReadFile(MutableBytes buffer) override;
    bool IsEof() const override { return position_ >= size_; }
    std::uint64_t GetFileSize() const override { return size_; }
    std::size_t GetReadBlockSize() const override { return std::max<std::size_t>(MinBlockSize, area_.ClusterBytes()); }

private:
    bool HasCluster() const { return clustersLeft_ > 0 && area_.Fat.IsDataCluster(nextCluster_); }
    void Advance();
    /// Reads as many clusters as lie in a row and fit.
    std::size_t ReadRun(MutableBytes buffer);
    std::size_t Fail(std::uint32_t cluster, std::error_code error);

    FatClusters area_;
    TFatReadMode mode_;
    std::uint32_t nextCluster_;
    /// Fewer than the size calls for when the chain ends early or loops.
    std::uint32_t clustersLeft_;
    std::uint64_t size_;
    std::uint64_t position_ = 0;
    bool failed_ = false;
};

} // namespace partiscope
