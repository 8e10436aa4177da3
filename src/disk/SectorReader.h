#pragma once

#include "disk/Drives.h"
#include "disk/PartitionEntry.h"
#include "foundation/ByteView.h"
#include "foundation/Report.h"

namespace partiscope {

/// Reads one partition or volume. Positions count from its start, and nothing outside it can be read.
class TDskIO {
public:
    [[nodiscard]] std::error_code Open(Drives& drives, const TPartitionEntry& entry);

    /// Changes the unit of sector numbers; the range stays where it is.
    void SetGeometry(std::uint32_t bytesPerSector, std::uint32_t sectorsPerCluster);
    std::uint32_t SectorSize() const { return sectorSize_; }
    /// 0 before `SetGeometry`.
    std::uint32_t ClusterSize() const { return clusterSize_; }
    /// How much of the range the source really has. Sizes that a volume claims are checked against this.
    std::uint64_t ReadableBytes() const;
    /// How far the range goes, whatever the source has of it.
    std::uint64_t RangeBytes() const { return length_; }

    /// Fills the buffer from a byte offset. A failed read is repeated sector by sector, in the disk's own sectors,
    /// and each that stays bad becomes zeros and a finding. What the range has past the source's end, as where an
    /// image was cut short, is zeros too, and a finding says where the source ends. Only a read that leaves the range
    /// fails, without a finding.
    [[nodiscard]] std::error_code ReadBytes(MutableBytes buffer, std::uint64_t offset, Findings& found);
    [[nodiscard]] std::error_code ReadSectors(MutableBytes buffer, std::uint64_t firstSector, Findings& found) {
        return ReadBytes(buffer, firstSector * sectorSize_, found);
    }
    /// Without the retry, for a probe whose zeros would be taken for data.
    [[nodiscard]] std::error_code ReadOnce(MutableBytes buffer, std::uint64_t offset);

private:
    bool InRange(MutableBytes buffer, std::uint64_t offset) const;
    void Retry(MutableBytes buffer, std::uint64_t offset, std::error_code firstError, Findings& found);
    /// Zeros stand for the part of the buffer from `had` bytes on.
    void ReportSourceEnd(MutableBytes buffer, std::uint64_t offset, std::size_t had, Findings& found) const;

    Drives* drives_ = nullptr;
    std::unique_ptr<host::Source> source_;
    /// In bytes, because a volume's sectors need not be those of its disk.
    std::uint64_t start_ = 0;
    std::uint64_t length_ = 0;
    std::uint32_t sectorSize_ = StandardSector;
    /// The unit of what the disk itself can read, in which it is retried and its sectors are numbered.
    std::uint32_t diskSectorSize_ = StandardSector;
    std::uint32_t clusterSize_ = 0;
};

} // namespace partiscope
