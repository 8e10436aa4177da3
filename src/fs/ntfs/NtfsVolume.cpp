#include "fs/ntfs/NtfsVolume.h"

#include "disk/BootSector.h"
#include "foundation/Format.h"
#include "fs/ntfs/NtfsFile.h"
#include "fs/ntfs/NtfsIndex.h"

#include <bit>

namespace partiscope {
namespace {

constexpr std::int64_t MftRecordNumber = 0;
constexpr std::int64_t BitmapRecordNumber = 6;

constexpr std::uint64_t MaxClusterBytes = std::uint64_t{2} << 20;
constexpr std::uint64_t MaxAttributeListBytes = std::uint64_t{1} << 20;
constexpr std::uint64_t MaxIndexBitmapBytes = std::uint64_t{1} << 20;
constexpr std::uint64_t MaxReparseBytes = std::uint64_t{16} << 10;

constexpr std::string_view NameIndex = "$I30";

void LogLine(std::string_view text, ErrorCode code = ErrorCode::None) {
    ReportError(rmNTFS, code, {}, rlDebug, text);
}

void ReportDamage(ErrorCode code, std::int64_t record, Findings& found) {
    found.Add(Findings::Damage, rmNTFS, code, {}, FormatText("File: %d", record));
}

/// The boot sector gives small sizes as a count, and large ones as a negative power of two.
std::uint64_t PowerOrCount(std::uint8_t field, std::uint64_t unit) {
    if (field <= 0x80)
        return field * unit;
    return 0x100 - field < 32 ? std::uint64_t{1} << (0x100 - field) : 0;
}

std::uint32_t BlockSizeOr(std::uint64_t size, std::uint32_t usual) {
    return std::has_single_bit(size) && size >= 512 && size <= 0x10000 ? static_cast<std::uint32_t>(size) : usual;
}

} // namespace

TNTFS::TNTFS(Drives& drives, const TPartitionEntry& entry)
    : FileSystem(drives, entry, rmNTFS, ErrorCode::NotFoundNtfs) {}

bool TNTFS::Mount() {
    if (!CheckOpen())
        return false;
    const auto boot = ReadFirstSector();
    if (!boot) {
        ReportError(rmNTFS, ErrorCode::BootRecord, boot.Error(), rlError);
        return false;
    }
    if (!HasNtfsName(*boot) || !ReadGeometry(*boot)) {
        ReportError(rmNTFS, ErrorCode::NotNtfs, {}, rlError);
        return false;
    }
    if (LoadMft(ByteView(*boot).U64(0x30)))
        return true;
    ReportError(rmNTFS, ErrorCode::MftDamaged, {}, rlWarning);
    // $MFTMirr keeps a copy of the first records.
    if (LoadMft(ByteView(*boot).U64(0x38)))
        return true;
    ReportError(rmNTFS, ErrorCode::MftDamaged, {}, rlError);
    return false;
}

bool TNTFS::ReadGeometry(ByteView boot) {
    const std::uint32_t sectorBytes = boot.U16(0x0B);
    const std::uint64_t sectorsPerCluster = PowerOrCount(boot.U8(0x0D), 1);
    const std::uint64_t clusterBytes = sectorBytes * sectorsPerCluster;
    if (sectorBytes < 256 || !std::has_single_bit(clusterBytes) || clusterBytes > MaxClusterBytes)
        return false;
    Disk().SetGeometry(sectorBytes, static_cast<std::uint32_t>(sectorsPerCluster));
    mftRecordSize_ = BlockSizeOr(PowerOrCount(boot.U8(0x40), clusterBytes), 1024);
    indexBlockSize_ = BlockSizeOr(PowerOrCount(boot.U8(0x44), clusterBytes), 4096);
    return true;
}

bool TNTFS::LoadMft(std::uint64_t firstCluster) {
    mftStream_ = {};
    Bytes bytes(mftRecordSize_);
    Findings found;
    if (firstCluster > Disk().ReadableBytes() / GetClusterSize() ||
        Disk().ReadBytes(bytes, firstCluster * GetClusterSize(), found))
        return false;
    MftRecord record(std::move(bytes));
    if (record.IsTorn())
        ReportError(rmNTFS, ErrorCode::Fixup, {}, rlWarning, FormatText("File: %d", MftRecordNumber));
    if (record.IsFileRecord())
        CollectAttributes(WithAttributeList(MftRecordNumber, std::move(record), found), {atData}, mftStream_, found);
    return mftStream_.Exists() && mftStream_.RunAt(0) != nullptr;
}

void TNTFS::Analyze() {
    LogLine("Try to load Bitmap");
    LoadBitmap();
    LogLine("Succes load Bitmap");
    LogLine("Begin scan MFT");
    LogLine("End scan MFT");
}

/// Nothing consults the bitmap, so it is read only to tell whether it can be, and not kept.
void TNTFS::LoadBitmap() {
    Findings found;
    const TFsFileHandle bitmap = OpenFile(frmChain, {BitmapRecordNumber}, 0, found);
    if (!bitmap) {
        LogLine("Error while retriving BitmapSize", ErrorCode::Bitmap);
        return;
    }
    const std::string sizeText = FormatText("BitmapSize: %d", bitmap->GetFileSize());
    LogLine(sizeText);

    Bytes block(std::min<std::uint64_t>(bitmap->GetFileSize(), bitmap->GetReadBlockSize()));
    // Twice the volume's need, since a cut-off image has fewer clusters than its bitmap describes.
    std::uint64_t wanted = std::min(bitmap->GetFileSize(), Disk().ReadableBytes() / GetClusterSize() / 4);
    for (std::size_t count = 0; wanted > 0; wanted -= std::min<std::uint64_t>(wanted, count)) {
        count = bitmap->ReadFile(block);
        if (count == 0) {
            ReportError(rmNTFS, ErrorCode::Bitmap, {}, rlWarning, sizeText);
            return;
        }
    }
}

std::optional<MftRecord> TNTFS::ReadRecord(std::int64_t number, Findings& found) {
    const std::uint64_t offset = std::uint64_t{static_cast<std::uint32_t>(number)} * mftRecordSize_;
    Bytes bytes(mftRecordSize_);
    // The sizes in the MFT's own record can lag behind its growth, and a record shows by itself whether it is one.
    if (const StreamRead read = ReadRuns(Disk(), mftStream_, offset, bytes, found); read.Count < bytes.size()) {
        found.Add(read.Error ? Findings::Unread : Findings::Damage, rmNTFS,
                  read.Error ? ErrorCode::Read : ErrorCode::RecordAbsent, read.Error,
                  FormatText("No file for Inode %d", number));
        return std::nullopt;
    }
    MftRecord record(std::move(bytes));
    if (!record.IsFileRecord()) {
        found.Add(Findings::Damage, rmNTFS, ErrorCode::NotFileRecord, {},
                  FormatText("Invalid file with Inode %d", number));
        return std::nullopt;
    }
    if (record.IsTorn())
        ReportDamage(ErrorCode::Fixup, number, found);
    return record;
}

std::optional<TNTFS::FileRecord> TNTFS::ReadFileRecord(const EntryRef& ref, Findings& found) {
    auto record = ReadRecord(ref.FileId, found);
    if (!record)
        return std::nullopt;
    // After a crash, and on a mounted volume, an index can be older than the records that it names.
    if (ref.Sequence && !record->Holds(*ref.Sequence)) {
        ReportDamage(ErrorCode::RecordAbsent, ref.FileId, found);
        return std::nullopt;
    }
    return WithAttributeList(ref.FileId, std::move(*record), found);
}

TNTFS::FileRecord TNTFS::WithAttributeList(std::int64_t number, MftRecord base, Findings& found) {
    TAttrStream list;
    for (const Attribute& extent : base.Find({atAttributeList}))
        list.DecodeAttribute(extent, GetClusterSize(), found);
    Bytes entries = ReadWhole(list, MaxAttributeListBytes, found);
    if (entries.size() != list.DataSize())
        ReportDamage(ErrorCode::Read, number, found);
    return {number, std::move(base), std::move(entries)};
}

void TNTFS::CollectAttributes(const FileRecord& file, const AttributeKey& key, TAttrStream& stream, Findings& found) {
    const auto collectFrom = [&](const MftRecord& record) {
        for (const Attribute& extent : record.Find(key))
            stream.DecodeAttribute(extent, GetClusterSize(), found);
    };
    collectFrom(file.Base);
    for (const std::int64_t number : RecordsInAttributeList(file.AttributeList, key)) {
        const auto extension = number != file.Number ? ReadRecord(number, found) : std::nullopt;
        // A damaged list can name a record of another file, whose data must not pass for this one's.
        if (extension && extension->Extends(file.Number, file.Base))
            collectFrom(*extension);
        else if (extension)
            ReportDamage(ErrorCode::RecordAbsent, number, found);
    }
}

TAttrStream TNTFS::BuildStream(const FileRecord& file, const AttributeKey& key, Findings& found) {
    TAttrStream stream;
    CollectAttributes(file, key, stream, found);
    return stream;
}

Bytes TNTFS::ReadWhole(const TAttrStream& stream, std::uint64_t limit, Findings& found) {
    Bytes bytes(stream.DataSize() <= limit ? stream.DataSize() : 0);
    return ReadStream(Disk(), stream, 0, bytes, found).Count == bytes.size() ? bytes : Bytes();
}

/// Newer systems can keep a file's content in another stream, in a shared store or in the cloud. What they leave in its
/// place is a hole, which would be saved as zeros. False when nothing of the content is here.
bool TNTFS::CheckContentIsHere(const FileRecord& file, const TAttrStream& data, Findings& found) {
    if (data.IsSparse() && BuildStream(file, {atData, "WofCompressedData"}, found).Exists()) {
        ReportDamage(ErrorCode::Compressed, file.Number, found);
        return false;
    }
    const std::uint64_t stored = data.StoredBytes(0, data.InitializedSize()).value_or(data.DataSize());
    const TAttrStream reparse = BuildStream(file, {atReparsePoint}, found);
    if (stored == data.DataSize() || !reparse.Exists())
        return true;

    // A file that is only partly here says so by its attributes, or by the kind of its reparse point. A downloaded
    // cloud file may have holes of its own.
    constexpr std::uint32_t Offline = 0x1000;
    constexpr std::uint32_t RecallOnOpen = 0x40000;
    constexpr std::uint32_t RecallOnDataAccess = 0x400000;
    constexpr std::uint32_t DeduplicatedTag = 0x80000013;
    const std::vector<Attribute> information = file.Base.Find({atStandardInformation});
    const std::uint32_t attributes = information.empty() ? 0 : information.front().Value().U32(0x20);
    const bool deduplicated = ByteView(ReadWhole(reparse, MaxReparseBytes, found)).U32(0) == DeduplicatedTag;
    if (stored == 0 || deduplicated || (attributes & (Offline | RecallOnOpen | RecallOnDataAccess)) != 0)
        found.Add(Findings::Damage, rmNTFS, ErrorCode::ExtractData, {},
                  FormatText("The content is kept outside this volume. File: %d", file.Number));
    return stored != 0;
}

TFsFileHandle TNTFS::OpenFile(TFatReadMode /*mode*/, const EntryRef& ref, std::uint64_t /*size*/, Findings& found) {
    const auto file = ReadFileRecord(ref, found);
    if (!file)
        return nullptr;
    TAttrStream data = BuildStream(*file, {atData}, found);
    if (!data.Exists() || !CheckContentIsHere(*file, data, found))
        return nullptr;
    return std::make_unique<TNtfsFile>(Disk(), std::move(data), ref.FileId, found);
}

TFsDirHandle TNTFS::FindFirstByRef(TFsFindData& rec, const EntryRef& ref, Findings& found) {
    const auto folder = ReadFileRecord(ref, found);
    if (!folder || !folder->Base.IsDirectory())
        return nullptr;
    const TAttrStream root = BuildStream(*folder, {atIndexRoot, NameIndex}, found);
    if (root.ResidentValue() == nullptr || ByteView(*root.ResidentValue()).U32(0) != atFileName)
        return nullptr;

    FolderIndex index{.RecordNumber = ref.FileId, .Root = *root.ResidentValue()};
    index.BlockSize = BlockSizeOr(ByteView(index.Root).U32(8), indexBlockSize_);
    if (const bool large = (ByteView(index.Root).U8(0x1C) & 1) != 0; large) {
        index.Allocation = BuildStream(*folder, {atIndexAllocation, NameIndex}, found);
        index.Bitmap = ReadWhole(BuildStream(*folder, {atBitmap, NameIndex}, found), MaxIndexBitmapBytes, found);
    }
    rec = OwnRecord();
    return std::make_unique<TNtfsDirHandle>(Disk(), std::move(index), found);
}

} // namespace partiscope
