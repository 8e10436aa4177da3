/*
 * Reads byte ranges of one partition through the source of its disk or image. `Open` must succeed
 * first; it fixes the range and the disk's sector size, while `SetGeometry` may later change the
 * volume's units. `ReadBytes` tries the whole read once, hands a failure to `Retry`, and lets
 * `ReportSourceEnd` fill what lies past the source's end. Success therefore does not mean that all
 * bytes were read: the caller has to look at the findings.
 */
#include "disk/SectorReader.h"

#include "foundation/Format.h"
#include "foundation/Report.h"

namespace partiscope {

std::error_code TDskIO::Open(Drives& drives, const TPartitionEntry& entry) {
    auto source = drives.OpenSource(entry.DiskID, entry.FileName);
    if (!source)
        return source.Error();
    // Kept for retries, so `drives` must outlive this reader.
    drives_ = &drives;
    source_ = std::move(*source);
    start_ = entry.StartByte();
    length_ = entry.ByteCount();
    // The lower bound also keeps a size of 0 from becoming a divisor later.
    sectorSize_ = IsPhysicalDisk(entry.DiskID) ? std::max(entry.BytesPerSector, StandardSector) : StandardSector;
    diskSectorSize_ = sectorSize_;
    return {};
}

void TDskIO::SetGeometry(std::uint32_t bytesPerSector, std::uint32_t sectorsPerCluster) {
    sectorSize_ = bytesPerSector;
    clusterSize_ = bytesPerSector * sectorsPerCluster;
}

std::uint64_t TDskIO::ReadableBytes() const {
    const std::uint64_t size = source_ ? source_->Size() : 0;
    // The inner minimum stops the subtraction from wrapping when the range begins past the
    // source's end. With start 1000 and length 500, a source of 1200 bytes gives 200 and one of
    // 800 gives 0.
    return std::min(length_, size - std::min(size, start_));
}

bool TDskIO::InRange(MutableBytes buffer, std::uint64_t offset) const {
    // Subtracts instead of adding, since offset + size could wrap and pass for a small number.
    return offset <= length_ && buffer.size() <= length_ - offset;
}

std::error_code TDskIO::ReadOnce(MutableBytes buffer, std::uint64_t offset) {
    if (buffer.empty())
        return {};
    // Before `Open` there are 0 readable bytes, so this test also keeps the null source from being
    // used.
    return InRange(buffer, offset) && offset < ReadableBytes() ? ReadRaw(*source_, start_ + offset, buffer)
                                                               : SectorNotFound();
}

std::error_code TDskIO::ReadBytes(MutableBytes buffer, std::uint64_t offset, Findings& found) {
    if (!InRange(buffer, offset))
        return buffer.empty() ? std::error_code() : SectorNotFound();
    // Nothing past the source's end is there to be tried.
    const std::size_t had = std::min<std::uint64_t>(buffer.size(), ReadableBytes() - std::min(ReadableBytes(), offset));
    // For a read that begins past the end `had` is 0, and the empty read succeeds without touching
    // the source.
    if (const auto error = ReadOnce(buffer.first(had), offset))
        Retry(buffer.first(had), offset, error, found);
    if (had < buffer.size())
        ReportSourceEnd(buffer, offset, had, found);
    return {};
}

void TDskIO::Retry(MutableBytes buffer, std::uint64_t offset, std::error_code firstError, Findings& found) {
    // Counted from the start of the disk, as are the sector numbers in the messages, not from that
    // of the partition.
    const std::uint64_t first = start_ + offset;
    ReportError(rmIO, ErrorCode::Read, firstError, rlDebug,
                FormatText("Disk read error sector: %d  count %d  sectorsize %d", first / diskSectorSize_,
                           UnitsFor(first % diskSectorSize_ + buffer.size(), diskSectorSize_), diskSectorSize_));
    LogDebug(
        FormatText("Try to read with buffer size %d bytes. StartSector:%d", diskSectorSize_, first / diskSectorSize_));
    // Read afterwards as the number of bytes dealt with; a smaller number than asked for means
    // that the source ended early.
    std::size_t count = 0;
    RetryBySector(
        *drives_, *source_, first, buffer, diskSectorSize_,
        [&](std::uint64_t sector, std::error_code error) {
            found.Add(Findings::Unread, rmIO, ErrorCode::Read, error, FormatText("Sector: %d", sector));
        },
        count);
    // The range was checked against the source's size, which a file may still lose.
    if (count < buffer.size())
        ReportSourceEnd(buffer, offset, count, found);
}

void TDskIO::ReportSourceEnd(MutableBytes buffer, std::uint64_t offset, std::size_t had, Findings& found) const {
    std::ranges::fill(buffer.subspan(had), 0);
    const std::uint64_t first = (start_ + offset) / diskSectorSize_;
    const std::uint64_t end = UnitsFor(start_ + offset + buffer.size(), diskSectorSize_);
    // A read may also begin past the end.
    const std::uint64_t ends = (start_ + std::min<std::uint64_t>(offset + had, ReadableBytes())) / diskSectorSize_;
    // With sectors of 512 bytes and 1024 bytes in the source, a read of 4096 bytes at 2048 covers
    // sectors 4 to 11, and the source ends at 2. The maximum makes that 8 of 8 missing; without
    // it, it would be 10.
    found.Add(Findings::Unread, rmIO, ErrorCode::Read, {},
              FormatText(LngText(Msg::SourceEndsAt), ends, end - std::max(first, ends), end - first));
}

} // namespace partiscope
