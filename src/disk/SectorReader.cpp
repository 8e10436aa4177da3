#include "disk/SectorReader.h"

#include "foundation/Format.h"
#include "foundation/Report.h"

namespace partiscope {

std::error_code TDskIO::Open(Drives& drives, const TPartitionEntry& entry) {
    auto source = drives.OpenSource(entry.DiskID, entry.FileName);
    if (!source)
        return source.Error();
    drives_ = &drives;
    source_ = std::move(*source);
    start_ = entry.StartByte();
    length_ = entry.ByteCount();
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
    return std::min(length_, size - std::min(size, start_));
}

bool TDskIO::InRange(MutableBytes buffer, std::uint64_t offset) const {
    return offset < ReadableBytes() && buffer.size() <= length_ - offset;
}

std::error_code TDskIO::ReadOnce(MutableBytes buffer, std::uint64_t offset) {
    if (buffer.empty())
        return {};
    return InRange(buffer, offset) ? ReadRaw(*source_, start_ + offset, buffer) : SectorNotFound();
}

std::error_code TDskIO::ReadBytes(MutableBytes buffer, std::uint64_t offset, Findings& found) {
    const auto error = ReadOnce(buffer, offset);
    if (!error || !InRange(buffer, offset))
        return error;
    Retry(buffer, offset, error, found);
    return {};
}

void TDskIO::Retry(MutableBytes buffer, std::uint64_t offset, std::error_code firstError, Findings& found) {
    const std::uint64_t first = start_ + offset;
    ReportError(rmIO, ErrorCode::Read, firstError, rlDebug,
                FormatText("Disk read error sector: %d  count %d  sectorsize %d", first / diskSectorSize_,
                           UnitsFor(first % diskSectorSize_ + buffer.size(), diskSectorSize_), diskSectorSize_));
    LogDebug(
        FormatText("Try to read with buffer size %d bytes. StartSector:%d", diskSectorSize_, first / diskSectorSize_));
    std::size_t count = 0;
    RetryBySector(
        *drives_, *source_, first, buffer, diskSectorSize_,
        [&](std::uint64_t sector, std::error_code error) {
            found.Add(Findings::Unread, rmIO, ErrorCode::Read, error, FormatText("Sector: %d", sector));
        },
        count);
    // The range was checked against the source's size, which a file may still lose.
    if (count < buffer.size()) {
        std::ranges::fill(buffer.subspan(count), 0);
        found.Add(Findings::Unread, rmIO, ErrorCode::Read, SectorNotFound(),
                  FormatText("Sector: %d", (first + count) / diskSectorSize_));
    }
}

} // namespace partiscope
