/*
 * Plans which clusters hold a file's bytes, as runs of adjacent clusters, and then reads those
 * runs as one stream. The planners look only at the table, so a run does not say that its sectors
 * can be read. ReadFile repeats ReadRun, which moves a place made of the present run and the
 * clusters done in it. A failure is final: once `failed_` is set, later reads return 0.
 */
#include "fs/fat/FatFile.h"

namespace partiscope {
namespace {

/// Takes `cluster` into the runs, joining it to the last run where it follows on.
void Append(ClusterRuns& runs, std::uint32_t cluster) {
    if (!runs.empty() && runs.back().First + runs.back().Count == cluster)
        ++runs.back().Count;
    else
        runs.push_back({cluster, 1});
}

} // namespace

ClusterRuns ChainRuns(const FatTable& fat, std::uint32_t first, std::uint32_t count, const FatLinks* other,
                      const std::function<bool(std::uint32_t)>& taken) {
    ClusterRuns runs;
    const std::uint32_t length = fat.ChainLength(first, count, true, other);
    for (std::uint32_t i = 0, cluster = first; i < length; ++i, cluster = fat.Successor(cluster, true, other)) {
        if (taken && taken(cluster))
            break;
        Append(runs, cluster);
    }
    return runs;
}

// `taken` is called without a check, so unlike in ChainRuns it must hold a function.
ClusterRuns ConsecutiveRuns(const FatTable& fat, std::uint32_t first, std::uint32_t count,
                            const std::function<bool(std::uint32_t)>& taken) {
    std::uint32_t length = 0;
    while (length < count && fat.IsDataCluster(first + length) && !taken(first + length))
        ++length;
    return length == 0 ? ClusterRuns() : ClusterRuns{{first, length}};
}

ClusterRuns FreeRuns(const FatTable& fat, std::uint32_t first, std::uint32_t count) {
    ClusterRuns runs;
    // Going on from `cluster` + 1 keeps the same cluster from being found again. With 5, 6 and 8
    // free, three clusters from 5 on give the runs {5, 2} and {8, 1}.
    for (std::uint32_t taken = 0, cluster = fat.NextFreeCluster(first); taken < count && cluster != FatTable::NoEntry;
         ++taken, cluster = fat.NextFreeCluster(cluster + 1))
        Append(runs, cluster);
    return runs;
}

std::uint32_t ClustersIn(const ClusterRuns& runs) {
    std::uint32_t count = 0;
    for (const ClusterRun& run : runs)
        count += run.Count;
    return count;
}

TFatFile::TFatFile(const FatClusters& clusters, ClusterRuns runs, std::uint64_t size, Findings& found)
    : area_(clusters), found_(found), runs_(std::move(runs)), size_(size) {}

std::size_t TFatFile::ReadFile(MutableBytes buffer) {
    const std::uint64_t rest = size_ - position_;
    // Only the file's end may cut a cluster short, since ReadRun counts a cluster it has begun as
    // done. With 4096-byte clusters, a file of 10000 bytes and a buffer of 8192 give reads of 8192
    // and 1808.
    buffer = buffer.first(rest <= buffer.size() ? rest : buffer.size() - buffer.size() % area_.ClusterBytes());
    std::size_t done = 0;
    while (done < buffer.size() && !failed_)
        done += ReadRun(buffer.subspan(done));
    position_ += done;
    return done;
}

std::size_t TFatFile::ReadRun(MutableBytes buffer) {
    // Bytes are still wanted, but no cluster is left. Without the flag, ReadFile would ask again
    // for ever.
    if (run_ == runs_.size()) {
        failed_ = true;
        return 0;
    }
    const ClusterRun& run = runs_[run_];
    const std::uint32_t first = run.First + doneInRun_;
    const std::uint64_t fit = UnitsFor(buffer.size(), area_.ClusterBytes());
    const auto count = static_cast<std::uint32_t>(std::min<std::uint64_t>(run.Count - doneInRun_, fit));
    const std::size_t bytes = std::min(buffer.size(), std::size_t{count} * area_.ClusterBytes());
    if (const auto error = area_.Disk.ReadBytes(buffer.first(bytes), area_.OffsetOf(first), found_)) {
        failed_ = true;
        area_.ReportDamage(first, error, found_);
        return 0;
    }
    doneInRun_ += count;
    if (doneInRun_ == run.Count) {
        ++run_;
        doneInRun_ = 0;
    }
    return bytes;
}

} // namespace partiscope
