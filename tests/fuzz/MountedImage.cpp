/*
 * Mounts a fuzz input as the only disk of a machine and puts the volume manager, the folder walk
 * and the file readers to work on it. OpenPath serves the input through a SparseSource, which
 * fills the gaps between records with zeros. ReadVolumes opens the volumes, WalkVolume lists their
 * folders and ReadFile reads a little of each file. The budgets for opens, lookups and bytes are
 * shared by all volumes of one MountedImage. ReadEnough, thrown deep inside a read, ends the run
 * in ReadVolumes.
 */
#include "MountedImage.h"

#include "SparseImage.h"
#include "Target.h"
#include "ui/jobs/FolderWalk.h"

#include <cstring>
#include <map>

namespace partiscope {
namespace {

constexpr int MaxBlocksPerFile = 3;

// Keeps views into the input and no copies, so the input must outlive the source.
class SparseSource final : public host::Source {
public:
    // Widened before the multiplication, since a 32-bit product would wrap at 4 GiB. With 512-byte
    // sectors, a limit of 64 MiB is reached at 131072 sectors.
    SparseSource(ByteView input, std::uint64_t maxBytes)
        : size_(std::min(std::uint64_t{input.U32(0)} * StandardSector, maxBytes)) {
        // An incomplete record at the end is ignored. When two records name the same sector, the
        // later one wins.
        for (std::size_t at = NumberBytes; input.Has(at, RecordBytes); at += RecordBytes) {
            const std::uint64_t start = std::uint64_t{input.U32(at) & ~BadSectorFlag} * StandardSector;
            const bool bad = (input.U32(at) & BadSectorFlag) != 0;
            sectors_[start] = bad ? ByteView() : input.Sub(at + NumberBytes, StandardSector);
        }
    }

    host::Result<std::size_t> ReadAt(std::uint64_t offset, MutableBytes buffer) override {
        if (offset >= size_ || buffer.empty())
            return std::size_t{0};
        // The check above keeps this subtraction from wrapping; a read across the end is cut
        // short, not refused.
        buffer = buffer.first(std::min<std::uint64_t>(buffer.size(), size_ - offset));
        bytesRead_ += buffer.size();
        // Counted over the life of this source. A disk cut off at SmallDiskBytes never gets here,
        // however often it is read.
        if (size_ > SmallDiskBytes && bytesRead_ > SmallDiskBytes)
            throw ReadEnough();

        // Sectors without a record are never visited below, so their zeros have to be in place
        // first.
        std::memset(buffer.data(), 0, buffer.size());
        const auto end = sectors_.lower_bound(offset + buffer.size());
        // Starts at the sector that holds `offset`. With 512-byte sectors, 100 bytes at 700 begin
        // with the sector at 512, of which bytes 188 to 287 are copied to the front of the buffer.
        for (auto sector = sectors_.lower_bound(offset - offset % StandardSector); sector != end; ++sector) {
            const auto& [start, content] = *sector;
            // One bad sector fails the whole read, even if only a byte of it was wanted; the
            // buffer may be partly filled by then.
            if (content.Empty())
                return std::errc::io_error;
            const std::uint64_t from = std::max(start, offset);
            const MutableBytes rest = buffer.subspan(from - offset);
            std::ranges::copy(content.Clipped(from - start, rest.size()).Span(), rest.begin());
        }
        return buffer.size();
    }

    std::uint64_t Size() const override { return size_; }

private:
    std::uint64_t size_;
    std::uint64_t bytesRead_ = 0;
    /// By byte offset; empty for a bad sector.
    std::map<std::uint64_t, ByteView> sectors_;
};

} // namespace

// Every path leads to the same image, and each opening starts its own count of bytes read.
host::OpenedSource MountedImage::OneImage::OpenPath(const std::filesystem::path& /*path*/) {
    return std::make_unique<SparseSource>(input_, maxBytes_);
}

MountedImage::MountedImage(ByteView input, std::uint64_t maxBytes) : disks_(input, maxBytes) {
    // Set before the image is added, so that reports made while mounting are dropped too.
    SetReportHandler([](const std::string& /*line*/, TReportLevel /*level*/) {});
    volumes_.Table().AddImage("image");
}

void MountedImage::ReadVolumes(TFsKind kind, std::initializer_list<TFatReadMode> modes) {
    // A looping partition table names one volume dozens of times, which shows nothing new.
    constexpr int MaxVolumes = 2;
    for (int index = 0; index < std::min(volumes_.Table().Count(), MaxVolumes); ++index) {
        try {
            // The type in the partition table is compared first, so a volume of another kind is
            // not even opened.
            if (FileSystemKindOfType(volumes_.Table().Find(index)->Type) == kind &&
                volumes_.OpenVolume(index, false) != nullptr)
                WalkVolume(index, modes);
        } catch (const ReadEnough&) {
            return;
        }
    }
}

// Only for a volume that has just been opened, as the result of FindVolume is used unchecked.
void MountedImage::WalkVolume(int partition, std::initializer_list<TFatReadMode> modes) {
    FileSystem& volume = *volumes_.FindVolume(partition);
    Findings found;
    JobChecks checks(volumes_, found, {});
    FolderWalk walk(volumes_, partition, found, checks);
    walk.Check();
    checks.TakeInRoot(partition);
    TFsFindData entry;
    if (!walk.Begin(FolderPath(), entry))
        return;
    while (!walk.Done()) {
        // No entry this time does not mean the end; only Done() ends the walk.
        if (!walk.Next(entry))
            continue;
        if (!entry.IsFolder()) {
            for (const TFatReadMode mode : modes)
                ReadFile(volume, entry, mode, walk.Checked());
        } else if (walk.Enter(entry) && lookupsLeft_-- > 0) {
            // The folder is entered before the budget is looked at, so the walk goes on after the
            // lookups are used up.
            volume.ResolvePath(walk.Path());
        }
    }
}

void MountedImage::ReadFile(FileSystem& volume, const TFsFindData& entry, TFatReadMode mode, const VolumeCheck* check) {
    // Each mode counts as an open, failed ones too: a file read in three modes takes three of the
    // 300.
    if (opensLeft_-- <= 0)
        return;
    Findings found;
    const TFsFileHandle file = volume.OpenFile(mode, entry.Ref(), entry.Size, found, check);
    if (!file)
        return;

    // Kept from input to input: clearing a new one would take longer than all the rest.
    static Bytes block;
    if (block.size() != file->GetReadBlockSize())
        block = Bytes(file->GetReadBlockSize());

    std::uint64_t total = 0;
    // The byte budget is checked before a block is read, so the last block may overrun it.
    for (int blocks = 0; blocks < MaxBlocksPerFile && bytesLeft_ > 0 && !file->IsEof(); ++blocks) {
        // A hole is read as zeros by some jobs and skipped by others.
        if (blocks > 0 && file->SkipHole() && file->IsEof())
            break;
        const std::size_t count = file->ReadFile(block);
        total += count;
        bytesLeft_ -= static_cast<std::int64_t>(count);
        // Bytes passed over by SkipHole are not in `total`, so it may stay below the file's size
        // but must not exceed it.
        Require(count <= block.size() && total <= file->GetFileSize(), "a file gives no more than it has");
        // Reading nothing before the end needs an explanation in `found`. Mere doubt will do for a
        // deleted entry or a mode other than frmChain; an existing file read by its chain must
        // count as spoilt.
        Require(count > 0 || found.Spoilt() || ((entry.IsDeleted() || mode != frmChain) && found.Saw(Findings::Doubt)),
                "a file that ends early is reported");
        if (count == 0)
            break;
    }
}

} // namespace partiscope
