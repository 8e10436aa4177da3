#include "fs/ImageWriter.h"

#include "foundation/ByteView.h"
#include "foundation/Format.h"
#include "foundation/Report.h"

#include <limits>

namespace partiscope {
namespace {

/// A copy as asked for, counted from the start of the source's disk or image file.
struct Region {
    /// All three in 512-byte sectors. The user counts from `Origin`, the start of the disk or partition.
    std::uint64_t Origin = 0;
    std::uint64_t First = 0;
    std::uint64_t Sectors = 0;
    /// What the source's size holds of them. It ends in the middle of a sector where an image file does.
    std::uint64_t Bytes = 0;
    /// What makes the copy whole: all of its sectors, or all of the source when everything up to its end was asked for.
    std::uint64_t Wanted = 0;
};

void ReportFailure(std::string_view text, std::error_code error = {}) {
    ReportError(rmNone, ErrorCode::CreateImage, error, rlError, text);
}

/// Larger blocks for larger copies, so that the progress display moves in either.
std::uint64_t SectorsPerBlock(std::uint64_t sectors) {
    if (sectors < 4000)
        return 1;
    if (sectors < 40000)
        return 64;
    return sectors < 400000 ? 1024 : 8192;
}

std::optional<Region> ChooseRegion(const TPartitionTable& table, const TPartitionEntry& entry,
                                   const ImageRequest& request) {
    // A volume image is copied whole: its boot sector's count may be damaged, and need not reach the file's end.
    const bool wholeSource = request.IsDisk || entry.Kind == ekRemovableVolume || entry.Kind == ekVolumeImage;
    const std::uint64_t origin = wholeSource ? 0 : entry.StartByte();
    // A copy to the end ends with the partition. A region counted in sectors may go on beyond it, as far as the disk or
    // image file does.
    auto size = static_cast<std::int64_t>(entry.ByteCount());
    bool sizeKnown = size > 0;
    if (wholeSource || request.SectorCount != AllSectors) {
        const std::int64_t disk = table.GetDiskSize(entry.DiskID);
        sizeKnown = disk > 0;
        size = std::max<std::int64_t>(disk - static_cast<std::int64_t>(origin), 0);
    }
    if (!sizeKnown && request.SectorCount == AllSectors) {
        ReportFailure({});
        ReportError(rmNone, ErrorCode::None, {}, rlWarning, LngText(Msg::UnknownDiskSize));
        return std::nullopt;
    }

    // Without a size the user's word is taken, as far as byte offsets can count.
    const auto end = static_cast<std::uint64_t>(sizeKnown ? size : std::int64_t{1} << 62);
    const std::uint64_t endSector = (end + StandardSector - 1) / StandardSector;
    if (request.StartSector < 0 || static_cast<std::uint64_t>(request.StartSector) >= endSector ||
        request.SectorCount == 0 || request.SectorCount < AllSectors) {
        ReportFailure(FormatText("Begin from sector: %d  Sectors count: %d", request.StartSector, request.SectorCount));
        return std::nullopt;
    }
    const auto start = static_cast<std::uint64_t>(request.StartSector);
    const std::uint64_t rest = end - start * StandardSector;
    const std::uint64_t sectors =
        request.SectorCount == AllSectors ? endSector - start : static_cast<std::uint64_t>(request.SectorCount);
    const std::uint64_t wanted = request.SectorCount == AllSectors ? rest
                                 : sectors > rest / StandardSector ? std::numeric_limits<std::uint64_t>::max()
                                                                   : sectors * StandardSector;
    return Region{origin / StandardSector, origin / StandardSector + start, sectors, std::min(rest, wanted), wanted};
}

bool PrepareFolder(host::Files& files, const std::filesystem::path& folder, std::uint64_t bytes,
                   const std::string& sourceName) {
    if (const auto error = files.CreateFolders(folder)) {
        ReportError(rmNone, ErrorCode::None, {}, rlWarning, CannotCreateFolderText(folder.string(), error));
        return false;
    }
    const std::uint64_t free = files.FreeBytes(folder).ValueOr(0);
    if (bytes > free)
        ReportError(rmNone, ErrorCode::NoSpace, {}, rlError,
                    FormatText(LngText(Msg::FreeUpSpace), FormatSize(static_cast<std::int64_t>(bytes - free)),
                               folder.string(), sourceName));
    return bytes <= free;
}

/// No `std::exception`, since `Guarded` is not to report it.
struct Stopped {};

class SectorCopy {
public:
    /// `sectorSize` is the disk's own, in which a bad stretch is read again.
    SectorCopy(Drives& drives, host::Source& source, Region region, std::uint32_t sectorSize,
               const std::string& fileName, const TProgressCallback& progress)
        : drives_(drives), source_(source), region_(region), sectorSize_(sectorSize), fileName_(fileName),
          progress_(progress) {}

    bool WriteTo(host::OutputFile& image) {
        // Whole sectors of the disk, so that a bad one fails one read and not one for each of its parts.
        const std::uint64_t blockBytes =
            UnitsFor(SectorsPerBlock((region_.Bytes + StandardSector - 1) / StandardSector) * StandardSector,
                     sectorSize_) *
            sectorSize_;
        Bytes memory;
        const MutableBytes buffer = PageAligned(memory, blockBytes);
        std::error_code error;
        while (!Finished() && !error && !stopped_) {
            const auto block = buffer.first(std::min(blockBytes, region_.Bytes - done_));
            const std::size_t count = ReadBlock(block);
            error = image.Write(block.first(count));
            done_ += count;
            if (!Finished() && !error)
                GoOn();
        }
        if (const auto closeError = image.Close(); !error)
            error = closeError;
        if (error)
            ReportFailure(fileName_, error);
        else if (stopped_)
            ReportError(rmNone, ErrorCode::None, {}, rlWarning, LngText(Msg::ImageAborted));
        else if (done_ < region_.Wanted)
            ReportShortfall();
        return !error && !stopped_ && intact_ && done_ == region_.Wanted;
    }

private:
    bool Finished() const { return done_ == region_.Bytes || sourceEnded_; }

    bool GoOn() {
        // In sectors, which cannot overflow when multiplied by 100.
        const std::uint64_t percent =
            done_ / StandardSector * 100 / std::max<std::uint64_t>(1, region_.Bytes / StandardSector);
        stopped_ = stopped_ || !progress_(static_cast<int>(percent), fileName_);
        return !stopped_;
    }

    std::uint64_t Offset() const { return region_.First * StandardSector + done_; }

    /// Fills the block as far as the source reaches, unless the user stops the slow reading of a damaged one, which
    /// ends the copy. Returns the bytes filled.
    std::size_t ReadBlock(MutableBytes block) {
        if (const auto count = source_.ReadAt(Offset(), block)) {
            sourceEnded_ = *count < block.size();
            return *count;
        }
        LogDebug(
            FormatText("Try to read with buffer size %d bytes. StartSector:%d", sectorSize_, Offset() / sectorSize_));
        const RetryHook pausing(drives_, [this] {
            if (!GoOn())
                throw Stopped();
        });
        std::size_t count = 0;
        try {
            RetryBySector(
                drives_, source_, Offset(), block, sectorSize_,
                [this](std::uint64_t sector, std::error_code error) {
                    intact_ = false;
                    ReportError(rmNone, ErrorCode::Read, error, rlError, FormatText("Sector: %d", sector));
                },
                count);
        } catch (const Stopped&) {
            return count;
        }
        sourceEnded_ = count < block.size();
        return count;
    }

    /// Zeros in place of the missing end would pass for data in every later use of the image. The sector is counted
    /// as the user counted the region.
    void ReportShortfall() const {
        const std::uint64_t whole = done_ / StandardSector;
        ReportFailure(FormatText(LngText(Msg::SourceEndsAt), region_.First - region_.Origin + whole,
                                 region_.Sectors - whole, region_.Sectors));
    }

    Drives& drives_;
    host::Source& source_;
    Region region_;
    std::uint32_t sectorSize_;
    const std::string& fileName_;
    const TProgressCallback& progress_;
    /// In bytes.
    std::uint64_t done_ = 0;
    bool intact_ = true;
    bool sourceEnded_ = false;
    bool stopped_ = false;
};

} // namespace

bool WriteImage(Drives& drives, host::Files& files, const TPartitionTable& table, const ImageRequest& request,
                const TProgressCallback& progress) {
    const std::string& fileName = request.FileName;
    const TPartitionEntry* entry = request.IsDisk ? table.FirstOfDisk(request.Index) : table.Find(request.Index);
    if (entry == nullptr) {
        ReportFailure(fileName);
        return false;
    }
    const auto region = ChooseRegion(table, *entry, request);
    if (!region || fileName.size() < 3)
        return false;

    std::string sourceName = table.GetDiskName(entry->DiskID);
    if (!request.IsDisk)
        sourceName += '\\' + table.GetPartitionName(request.Index, false);
    const auto isForbidden = [&] {
        return table.IsSource(fileName) || files.KindOf(fileName) == host::PathKind::Other;
    };
    const std::filesystem::path folder = std::filesystem::absolute(fileName).parent_path();
    if (!isForbidden() && !PrepareFolder(files, folder, region->Bytes, sourceName))
        return false;
    // Asked again, because a path through the new folders can lead back to a source.
    if (isForbidden()) {
        ReportFailure(fileName, std::make_error_code(std::errc::operation_not_permitted));
        return false;
    }

    const auto source = drives.OpenSource(entry->DiskID, entry->FileName);
    if (!source) {
        ReportFailure(fileName, source.Error());
        return false;
    }
    const auto image = files.ReplaceFile(fileName);
    if (!image) {
        ReportError(rmNone, ErrorCode::None, image.Error(), rlError, fileName);
        return false;
    }

    bool complete = false;
    // The disk's own, which an entry of a disk whose table cannot be read does not know.
    std::uint32_t sectorSize = StandardSector;
    if (IsPhysicalDisk(entry->DiskID)) {
        if (const auto params = drives.GetDriveParams(entry->DiskID))
            sectorSize = std::max(params->BytesPerSector, StandardSector);
    }
    if (!Guarded("", [&] {
            complete = SectorCopy(drives, **source, *region, sectorSize, fileName, progress).WriteTo(**image);
        }))
        ReportFailure(fileName);
    progress(ProgressEnd, "");
    return complete;
}

} // namespace partiscope
