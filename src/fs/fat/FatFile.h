#pragma once

#include "fs/FileSystem.h"
#include "fs/fat/FatClusters.h"

#include <functional>

namespace partiscope {

/// Clusters in a row.
struct ClusterRun {
    std::uint32_t First = 0;
    std::uint32_t Count = 0;
};
using ClusterRuns = std::vector<ClusterRun>;

/// The clusters that a file of `count` clusters is read from, in the order of its bytes; fewer when there are no more.
/// A live file follows its chain, a free entry leading on to the next cluster, and the links of `other` where it has
/// them. It stops before the first cluster that `taken` says is another's.
ClusterRuns ChainRuns(const FatTable& fat, std::uint32_t first, std::uint32_t count, const FatLinks* other = nullptr,
                      const std::function<bool(std::uint32_t)>& taken = {});
/// Consecutive clusters, up to the first that `taken` says belongs to another file.
ClusterRuns ConsecutiveRuns(const FatTable& fat, std::uint32_t first, std::uint32_t count,
                            const std::function<bool(std::uint32_t)>& taken);
/// Consecutive clusters, skipping those in use.
ClusterRuns FreeRuns(const FatTable& fat, std::uint32_t first, std::uint32_t count);
std::uint32_t ClustersIn(const ClusterRuns& runs);

/// The clusters of a file or folder, read in order with one request for each run.
class TFatFile final : public FileReader {
public:
    /// Whoever planned `runs` has told `found` when they fall short of `size`. What the reading finds goes there too.
    TFatFile(const FatClusters& clusters, ClusterRuns runs, std::uint64_t size, Findings& found);

    /// Reads whole clusters, but never past the file's last byte; a buffer smaller than both takes nothing.
    std::size_t ReadFile(MutableBytes buffer) override;
    bool IsEof() const override { return position_ >= size_; }
    std::uint64_t GetFileSize() const override { return size_; }
    std::size_t GetReadBlockSize() const override { return std::max<std::size_t>(MinBlockSize, area_.ClusterBytes()); }

private:
    /// Reads as many clusters of the present run as fit.
    std::size_t ReadRun(MutableBytes buffer);

    FatClusters area_;
    Findings& found_;
    ClusterRuns runs_;
    std::size_t run_ = 0;
    /// Clusters of the present run that have been read.
    std::uint32_t doneInRun_ = 0;
    std::uint64_t size_;
    std::uint64_t position_ = 0;
    bool failed_ = false;
};

} // namespace partiscope
