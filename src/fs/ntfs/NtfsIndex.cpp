#include "fs/ntfs/NtfsIndex.h"

#include "foundation/Format.h"
#include "foundation/Unicode.h"
#include "fs/ntfs/NtfsFile.h"

namespace partiscope {
namespace {

constexpr std::size_t RootNodeHeader = 0x10;
constexpr std::size_t BlockNodeHeader = 0x18;
constexpr std::size_t BatchBytes = 0x10000;

/// A view of one index entry; its key is the file's $FILE_NAME value.
struct TDirItem {
    ByteView Fields;

    bool IsLast() const { return (Fields.U8(0x0C) & 2) != 0; }
    bool HoldsItsName() const { return Fields.Has(0x52, NameBytes()); }
    /// The short alias of a file that is listed under its long name.
    bool IsDosName() const { return Fields.U8(0x51) == 2; }
    std::size_t NameBytes() const { return std::size_t{2} * Fields.U8(0x50); }
    std::uint64_t FileRef() const { return Fields.U64(0); }
    std::uint64_t ParentRef() const { return Fields.U64(0x10); }

    void Fill(TFsFindData& rec) const {
        constexpr std::uint32_t HasNameIndex = 0x10000000;
        const std::uint32_t stored = Fields.U32(0x48);
        rec = {.FileName = std::move(rec.FileName),
               .Size = Fields.U64(0x40),
               .CreationTime = Fields.U64(0x18),
               .LastAccessTime = Fields.U64(0x30),
               .LastWriteTime = Fields.U64(0x20),
               .FileId = RefToRecordNumber(FileRef()),
               .ParentId = static_cast<std::int64_t>(ParentRef()),
               .Attributes = (stored & ~(HasNameIndex | faDeleted)) | ((stored & HasNameIndex) != 0 ? faDirectory : 0)};
        AssignFromUtf16(rec.FileName, Fields.Sub(0x52, NameBytes()));
    }
};

} // namespace

TNtfsDirHandle::TNtfsDirHandle(TDskIO& disk, FolderIndex index)
    : disk_(disk), index_(std::move(index)),
      blockCount_(std::min(index_.Allocation.DataSize(), disk.ReadableBytes()) / index_.BlockSize) {
    if (!index_.Bitmap.empty())
        blockCount_ = std::min<std::uint64_t>(blockCount_, 8 * index_.Bitmap.size());
    BeginNode(ByteView(index_.Root).From(RootNodeHeader));
}

bool TNtfsDirHandle::FindNext(TFsFindData& rec) {
    while (!entries_.Empty() || NextNode()) {
        const TDirItem item{entries_.Sub(0, entries_.U16(8))};
        if (item.IsLast()) {
            entries_ = {};
        } else if (!item.HoldsItsName()) {
            entries_ = {};
            ReportDamage(ErrorCode::NotNameIndex);
        } else {
            entries_ = entries_.From(item.Fields.Size());
            if (!item.IsDosName()) {
                item.Fill(rec);
                return true;
            }
        }
    }
    return false;
}

void TNtfsDirHandle::BeginNode(ByteView nodeHeader) {
    entries_ = nodeHeader.Clipped(0, nodeHeader.U32(4)).From(nodeHeader.U32(0));
    // Even an empty node has its closing entry.
    if (entries_.Empty())
        ReportDamage(ErrorCode::NotNameIndex);
}

bool TNtfsDirHandle::NextNode() {
    while (entries_.Empty()) {
        if (blocks_.empty() && !ReadBlocks())
            return false;
        const MutableBytes block = blocks_.first(index_.BlockSize);
        blocks_ = blocks_.subspan(index_.BlockSize);

        const bool blank = ByteView(block).U64(0) == 0;
        if (ByteView(block).Sub(0, 4).Text() != "INDX" && !(blank && index_.Bitmap.empty()))
            ReportDamage(ErrorCode::BlockSignature);
        if (!blank) {
            ApplyFixups(block);
            BeginNode(ByteView(block).From(BlockNodeHeader));
        }
    }
    return true;
}

/// A free block still holds the names that it held last, and they are those of deleted files.
bool TNtfsDirHandle::IsInUse(std::uint64_t block) const {
    return index_.Bitmap.empty() || (ByteView(index_.Bitmap).U8(block / 8) >> block % 8 & 1) != 0;
}

/// Reads the next blocks in use that lie in a row. What cannot be read is reported and passed over.
bool TNtfsDirHandle::ReadBlocks() {
    const std::size_t blockSize = index_.BlockSize;
    while (blocks_.empty() && nextBlock_ < blockCount_) {
        const std::uint64_t first = nextBlock_;
        std::size_t bytes = 0;
        for (; bytes < BatchBytes && nextBlock_ < blockCount_ && IsInUse(nextBlock_); ++nextBlock_)
            bytes += blockSize;
        if (bytes == 0) {
            ++nextBlock_;
            continue;
        }
        // A damaged index can claim terabytes that are not stored, and their zeros hold no names.
        if (const TRunRecord* run = index_.Allocation.RunAt(first * blockSize);
            run != nullptr && (!run->VolumeOffset || first * blockSize >= index_.Allocation.InitializedSize())) {
            if (!index_.Bitmap.empty())
                ReportDamage(ErrorCode::BlockSignature);
            nextBlock_ = UnitsFor(run->EndOffset, blockSize);
            continue;
        }
        buffer_.resize(bytes);
        const StreamRead read = ReadStream(disk_, index_.Allocation, first * blockSize, buffer_);
        blocks_ = std::span(buffer_).first(read.Count - read.Count % blockSize);
        if (read.Count < bytes) {
            ReportDamage(ErrorCode::Read, read.Error);
            const TRunRecord* failed = index_.Allocation.RunAt(first * blockSize + read.Count);
            nextBlock_ = failed != nullptr ? UnitsFor(failed->EndOffset, blockSize) : blockCount_;
        }
    }
    return !blocks_.empty();
}

void TNtfsDirHandle::ReportDamage(ErrorCode code, std::error_code error) const {
    ReportError(rmNTFS, code, error, rlError, FormatText("File: %d", index_.RecordNumber));
}

} // namespace partiscope
