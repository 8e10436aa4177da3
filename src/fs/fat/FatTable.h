#pragma once

#include "disk/PartitionTypes.h"
#include "foundation/ByteView.h"

#include <functional>
#include <optional>
#include <unordered_map>

namespace partiscope {

/// The links of another copy of the table where they differ from those of the copy in memory, by cluster. The copies
/// are mirrors, so there are few; whoever gathers them bounds their count.
using FatLinks = std::unordered_map<std::uint32_t, std::uint32_t>;

/// One copy of the file allocation table, in memory.
class FatTable {
public:
    /// What an entry outside the table reads as.
    static constexpr std::uint32_t NoEntry = 0xFFFFFFFF;

    FatTable() = default;
    FatTable(Bytes bytes, TFsKind fatType, std::uint32_t countOfClusters);

    std::uint32_t GetFatEntry(std::uint32_t cluster) const;
    /// The entry as `other` has it, where it has it; this copy's elsewhere.
    std::uint32_t Link(std::uint32_t cluster, const FatLinks* other) const {
        if (other != nullptr) {
            if (const auto found = other->find(cluster); found != other->end())
                return found->second;
        }
        return GetFatEntry(cluster);
    }
    std::uint32_t GetFatEntryCount() const;
    bool IsClusterFree(std::uint32_t cluster) const { return GetFatEntry(cluster) == 0; }
    /// Neither free nor marked bad.
    bool IsInUse(std::uint32_t cluster) const;
    bool IsEndOfChain(std::uint32_t value) const {
        return value > (entryBits_ == 32 ? 0x0FFFFFF7 : (1U << entryBits_) - 9);
    }
    /// False for the reserved numbers, the bad-cluster mark and the ends of chains.
    bool IsDataCluster(std::uint32_t cluster) const { return cluster >= 2 && cluster <= lastCluster_; }
    std::uint32_t LastCluster() const { return lastCluster_; }

    /// The cluster after `cluster`. With `overFree`, a free entry links to the next cluster, which is all that is left
    /// to go by once a file is deleted. Links that `other` has are taken from it.
    std::uint32_t Successor(std::uint32_t cluster, bool overFree, const FatLinks* other = nullptr) const;
    /// How many clusters, up to `limit`, the chain has before it leaves the data area or runs into itself.
    std::uint32_t ChainLength(std::uint32_t first, std::uint32_t limit, bool overFree = false,
                              const FatLinks* other = nullptr) const;
    /// `NoEntry` when there is none from `cluster` on.
    std::uint32_t NextFreeCluster(std::uint32_t cluster) const;

    /// Calls `differs` with each cluster whose entry is not the same in `other`, a piece of another copy of the table
    /// that begins `offset` bytes into it, and the entry as the piece has it: `NoEntry` where the piece holds only a
    /// part of it.
    void Compare(ByteView other, std::uint64_t offset,
                 const std::function<void(std::uint32_t cluster, std::uint32_t theirs)>& differs) const;

    /// The percentage of the `clusters` + 1 entries from `first` on that are not free.
    std::int8_t ComputeDamage(std::uint32_t first, std::uint32_t clusters) const;

private:
    /// The entry of `cluster` in `bytes`, which lie `offset` bytes into a copy of the table.
    std::uint32_t EntryIn(ByteView bytes, std::uint64_t offset, std::uint32_t cluster) const;
    std::uint64_t UsedBelow(std::uint64_t cluster) const;

    Bytes bytes_;
    unsigned entryBits_ = 32;
    std::uint32_t lastCluster_ = 0;
    /// Running counts of used entries, so that a folder of junk with huge sizes is still listed at once.
    std::vector<std::uint32_t> usedBelowBlock_;
};

} // namespace partiscope
