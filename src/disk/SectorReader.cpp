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

std::error_code TDskIO::ReadBytes(MutableBytes buffer, std::uint64_t offset) {
    if (buffer.empty())
        return {};
    if (offset >= ReadableBytes() || buffer.size() > length_ - offset)
        return SectorNotFound();
    const auto error = ReadRaw(*source_, start_ + offset, buffer);
    if (!error || !RetryBadSectors)
        return error;
    Retry(buffer, offset, error);
    return {};
}

void TDskIO::Retry(MutableBytes buffer, std::uint64_t offset, std::error_code firstError) {
    const auto absoluteSector = [&] { return (start_ + offset) / sectorSize_; };
    ReportError(rmIO, ErrorCode::Read, firstError, rlDebug,
                FormatText("Disk read error sector: %d  count %d  sectorsize %d", absoluteSector(),
                           UnitsFor(offset % sectorSize_ + buffer.size(), sectorSize_), sectorSize_));
    LogDebug(FormatText("Try to read with buffer size 512 bytes. StartSector:%d", absoluteSector()));

    while (!buffer.empty()) {
        if (const auto pause = drives_->BeforeRetry)
            pause();
        const MutableBytes sector = buffer.first(std::min(buffer.size(), sectorSize_ - offset % sectorSize_));
        if (const auto error = ReadRaw(*source_, start_ + offset, sector)) {
            std::ranges::fill(sector, 0);
            ReportError(rmIO, ErrorCode::Read, error, rlError, FormatText("Sector: %d", absoluteSector()));
        }
        buffer = buffer.subspan(sector.size());
        offset += sector.size();
    }
}

} // namespace partiscope
