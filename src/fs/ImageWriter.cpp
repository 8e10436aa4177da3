#include "fs/ImageWriter.h"

#include "disk/PartitionTypes.h"
#include "foundation/ByteView.h"
#include "foundation/Format.h"
#include "foundation/Report.h"

#include <utility>

namespace partiscope {
namespace {

/// Sectors counted from the start of the source's disk or image file.
struct Region {
    std::uint64_t First = 0;
    std::uint64_t Count = 0;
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

/// NTFS does not count the copy of its boot sector that follows it. A partition's size does.
std::int64_t BytesOfVolume(const TPartitionTable& table, const TPartitionEntry& entry) {
    const auto size = static_cast<std::int64_t>(entry.ByteCount());
    const bool backupFollows = entry.Kind == ekVolumeImage && IsNTFSType(entry.Type) && size > 0 &&
                               table.GetDiskSize(entry.DiskID) >= size + entry.BytesPerSector;
    return size + (backupFollows ? entry.BytesPerSector : 0);
}

std::optional<Region> ChooseRegion(const TPartitionTable& table, const TPartitionEntry& entry,
                                   const ImageRequest& request) {
    const bool wholeMedium = request.IsDisk || entry.Kind == ekRemovableVolume;
    const std::int64_t size = wholeMedium ? table.GetDiskSize(entry.DiskID) : BytesOfVolume(table, entry);
    const std::int64_t sectors = size / StandardSector;
    const bool sizeKnown = sectors > 0;
    if (!sizeKnown && request.SectorCount == AllSectors) {
        ReportFailure({});
        ReportError(rmNone, ErrorCode::None, {}, rlWarning, LngText(Msg::UnknownDiskSize));
        return std::nullopt;
    }

    // Without a size the user's word is taken, as far as byte offsets can count.
    const std::int64_t end = sizeKnown ? sectors : std::int64_t{1} << 53;
    if (request.StartSector < 0 || request.StartSector >= end || request.SectorCount == 0 ||
        request.SectorCount < AllSectors) {
        ReportFailure(FormatText("Begin from sector: %d  Sectors count: %d", request.StartSector, request.SectorCount));
        return std::nullopt;
    }
    const std::int64_t rest = end - request.StartSector;
    const std::uint64_t base = wholeMedium ? 0 : entry.StartByte() / StandardSector;
    return Region{
        base + static_cast<std::uint64_t>(request.StartSector),
        static_cast<std::uint64_t>(request.SectorCount == AllSectors ? rest : std::min(rest, request.SectorCount))};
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

class SectorCopy {
public:
    SectorCopy(host::Source& source, Region region, const std::string& fileName, const TProgressCallback& progress)
        : source_(source), region_(region), fileName_(fileName), progress_(progress) {}

    bool WriteTo(host::OutputFile& image) {
        const std::uint64_t blockSectors = SectorsPerBlock(region_.Count);
        Bytes memory;
        const MutableBytes buffer = PageAligned(memory, blockSectors * StandardSector);
        std::error_code error;
        while (done_ < region_.Count && !error && !stopped_) {
            const auto block = buffer.first(std::min(blockSectors, region_.Count - done_) * StandardSector);
            const std::size_t count = ReadBlock(block);
            error = image.Write(block.first(count));
            done_ += count / StandardSector;
            if (done_ < region_.Count && !error)
                GoOn();
        }
        if (const auto closeError = image.Close(); !error)
            error = closeError;
        if (error)
            ReportFailure(fileName_, error);
        else if (stopped_)
            ReportError(rmNone, ErrorCode::None, {}, rlWarning, LngText(Msg::ImageAborted));
        return !error && !stopped_ && intact_;
    }

private:
    bool GoOn() {
        stopped_ = stopped_ || !progress_(static_cast<int>(done_ * 100 / region_.Count), fileName_);
        return !stopped_;
    }

    /// Fills the block, unless the user stops the slow reading of a damaged one. Returns the bytes filled.
    std::size_t ReadBlock(MutableBytes block) {
        const std::uint64_t first = region_.First + done_;
        if (const auto count = source_.ReadAt(first * StandardSector, block)) {
            // One report for a source that ends early, however much of it is missing.
            if (*count < block.size() && !std::exchange(sourceEnded_, true))
                ReportLost(first + *count / StandardSector, SectorNotFound());
            std::ranges::fill(block.subspan(*count), 0);
            return block.size();
        }
        LogDebug(FormatText("Try to read with buffer size 512 bytes. StartSector:%d", first));
        std::size_t at = 0;
        for (; at < block.size() && GoOn(); at += StandardSector) {
            const MutableBytes sector = block.subspan(at, StandardSector);
            if (const auto error = ReadRaw(source_, first * StandardSector + at, sector)) {
                std::ranges::fill(sector, 0);
                ReportLost(first + at / StandardSector, error);
            }
        }
        return at;
    }

    void ReportLost(std::uint64_t sector, std::error_code error) {
        intact_ = false;
        ReportError(rmNone, ErrorCode::Read, error, rlError, FormatText("Sector: %d", sector));
    }

    host::Source& source_;
    Region region_;
    const std::string& fileName_;
    const TProgressCallback& progress_;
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
    if (!isForbidden() && !PrepareFolder(files, folder, region->Count * StandardSector, sourceName))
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
    if (!Guarded("", [&] { complete = SectorCopy(**source, *region, fileName, progress).WriteTo(**image); }))
        ReportFailure(fileName);
    progress(ProgressEnd, "");
    return complete;
}

} // namespace partiscope
