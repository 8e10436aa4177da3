/*
 * Decodes table entries of 12, 16 and 32 bits, and builds on them the following of chains, the
 * search for free clusters, the comparison with another copy and the counts of used entries.
 * EntryIn decodes both the table in memory and pieces of another copy. What lies outside the bytes
 * reads as `NoEntry`, which is neither 0 nor a data cluster, so it ends a chain and counts as
 * used. UsedBelow relies on running counts that the constructor takes once.
 */
#include "fs/fat/FatTable.h"

#include <algorithm>
#include <cmath>

namespace partiscope {
namespace {

constexpr std::uint32_t Fat32ValueMask = 0x0FFFFFFF;
constexpr std::uint32_t Fat32BadCluster = 0x0FFFFFF7;
constexpr std::uint32_t EntriesPerBlock = 256;

unsigned EntryBits(TFsKind fatType) {
    if (fatType == fkFat32)
        return 32;
    return fatType == fkFat16 ? 16 : 12;
}

} // namespace

// Cluster numbers start at 2, so 100 clusters end at number 101. The cap keeps the last number
// below the FAT32 bad-cluster mark and the sum from overflowing.
FatTable::FatTable(Bytes bytes, TFsKind fatType, std::uint32_t countOfClusters)
    : bytes_(std::move(bytes)), entryBits_(EntryBits(fatType)),
      lastCluster_(std::min(countOfClusters, Fat32BadCluster - 2) + 1) {
    std::uint32_t used = 0;
    // Runs to `count` itself, since UsedBelow may ask for the block that starts there: with 512
    // entries it needs the counts at 0, 256 and 512.
    for (std::uint32_t cluster = 0, count = GetFatEntryCount(); cluster <= count; ++cluster) {
        if (cluster % EntriesPerBlock == 0)
            usedBelowBlock_.push_back(used);
        used += IsClusterFree(cluster) ? 0 : 1;
    }
}

std::uint32_t FatTable::GetFatEntryCount() const {
    return static_cast<std::uint32_t>(bytes_.size() * 8 / entryBits_);
}

std::uint32_t FatTable::GetFatEntry(std::uint32_t cluster) const {
    return EntryIn(bytes_, 0, cluster);
}

std::uint32_t FatTable::EntryIn(ByteView bytes, std::uint64_t offset, std::uint32_t cluster) const {
    const std::uint64_t byte = std::uint64_t{cluster} * entryBits_ / 8;
    if (byte < offset)
        return NoEntry;
    const std::uint64_t at = byte - offset;
    if (entryBits_ == 32)
        return bytes.Has(at, 4) ? bytes.U32(at) & Fat32ValueMask : NoEntry;
    if (!bytes.Has(at, 2))
        return NoEntry;
    const std::uint32_t word = bytes.U16(at);
    if (entryBits_ == 16)
        return word;
    // Two 12-bit entries share three bytes. Cluster 2 starts at byte 3 and takes the low 12 bits
    // of the word there; cluster 3 starts in the middle of byte 4 and takes the high 12.
    return cluster % 2 == 0 ? word & 0xFFF : word >> 4;
}

bool FatTable::IsInUse(std::uint32_t cluster) const {
    const std::uint32_t entry = GetFatEntry(cluster);
    const std::uint32_t badMark = entryBits_ == 32 ? Fat32BadCluster : (1U << entryBits_) - 9;
    return entry != 0 && entry != badMark;
}

// The result may lie outside the data area, so callers test it with IsDataCluster before they use
// it.
std::uint32_t FatTable::Successor(std::uint32_t cluster, bool overFree, const FatLinks* other) const {
    const std::uint32_t entry = Link(cluster, other);
    return entry == 0 && overFree ? cluster + 1 : entry;
}

std::uint32_t FatTable::ChainLength(std::uint32_t first, std::uint32_t limit, bool overFree,
                                    const FatLinks* other) const {
    const auto next = [&](std::uint32_t cluster) { return Successor(cluster, overFree, other); };
    // A chain longer than the volume has looped.
    limit = std::min(limit, lastCluster_);

    std::uint32_t length = 0;
    std::uint32_t last = first;
    bool wentBack = false;
    for (std::uint32_t cluster = first; length < limit; cluster = next(cluster), ++length) {
        if (!IsDataCluster(cluster))
            return length;
        // A chain cannot loop without once stepping to the same or a lower number, so one that
        // only climbs needs no further look.
        wentBack |= length > 0 && cluster <= last;
        last = cluster;
    }
    if (!wentBack)
        return length;

    // If any cluster came twice, the last one lies on the loop. Go round once to measure it...
    std::uint32_t period = 1;
    // `ahead` takes a step for each one round the loop, and so ends `period` steps from `first`.
    std::uint32_t ahead = next(first);
    for (std::uint32_t cluster = next(last); cluster != last; cluster = next(cluster), ahead = next(ahead), ++period) {
        // A loop of more than `length` clusters cannot have closed within the walk, so nothing was
        // counted twice.
        if (period >= length || !IsDataCluster(cluster))
            return length;
    }
    // ...then two walkers that far apart meet where the chain enters it.
    std::uint32_t distinct = period;
    for (std::uint32_t behind = first; behind != ahead; behind = next(behind), ahead = next(ahead))
        ++distinct;
    // For 2, 3, 4, 5 and back to 3, the loop has 3 clusters and 1 lies before it, which makes 4. A
    // lower `limit` still holds.
    return std::min(distinct, length);
}

std::uint32_t FatTable::NextFreeCluster(std::uint32_t cluster) const {
    // A damaged boot sector can claim millions of clusters more than the table has.
    for (const std::uint32_t count = GetFatEntryCount(); cluster < count && IsDataCluster(cluster); ++cluster) {
        if (IsClusterFree(cluster))
            return cluster;
    }
    return NoEntry;
}

void FatTable::Compare(ByteView other, std::uint64_t offset,
                       const std::function<void(std::uint32_t cluster, std::uint32_t theirs)>& differs) const {
    constexpr std::size_t Stride = 64;
    const ByteView own = ByteView(bytes_).Clipped(offset, other.Size());
    for (std::size_t from = 0; from < own.Size(); from += Stride) {
        const ByteView mine = own.Clipped(from, Stride);
        const ByteView theirs = other.Clipped(from, Stride);
        // Mirrors mostly agree, so equal stretches are passed over whole.
        if (std::ranges::equal(mine.Span(), theirs.Span()))
            continue;
        for (std::size_t at = 0; at < mine.Size(); ++at) {
            if (mine.U8(at) == theirs.U8(at))
                continue;
            // A FAT12 entry takes a byte and a half, so a byte can belong to two.
            const std::uint64_t bit = (offset + from + at) * 8;
            // Byte 4 of a FAT12 table holds bits 32 to 39, so clusters 2 and 3 are both named. An
            // entry that differs in several bytes is named once for each.
            for (std::uint64_t cluster = bit / entryBits_; cluster <= (bit + 7) / entryBits_; ++cluster)
                differs(static_cast<std::uint32_t>(cluster),
                        EntryIn(other, offset, static_cast<std::uint32_t>(cluster)));
        }
    }
}

std::uint64_t FatTable::UsedBelow(std::uint64_t cluster) const {
    const auto inTable = static_cast<std::uint32_t>(std::min<std::uint64_t>(cluster, GetFatEntryCount()));
    // Numbers past the table count as used. With 1000 entries, 1010 takes the count at 768, adds
    // 10, and the loop looks at 768 to 999.
    std::uint64_t used = usedBelowBlock_[inTable / EntriesPerBlock] + (cluster - inTable);
    for (std::uint32_t i = inTable - inTable % EntriesPerBlock; i < inTable; ++i)
        used += IsClusterFree(i) ? 0 : 1;
    return used;
}

std::int8_t FatTable::ComputeDamage(std::uint32_t first, std::uint32_t clusters) const {
    // The sum is made in 64 bits, so it cannot wrap to a division by 0. For 3 clusters with one of
    // the 4 entries used, the result is 25.
    const std::uint64_t count = std::uint64_t{clusters} + 1;
    const std::uint64_t used = UsedBelow(first + count) - UsedBelow(first);
    return static_cast<std::int8_t>(std::nearbyint(100.0 * static_cast<double>(used) / static_cast<double>(count)));
}

} // namespace partiscope
