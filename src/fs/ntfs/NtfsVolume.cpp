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
    volumeClusters_ = boot.U64(0x28) / std::max<std::uint64_t>(sectorsPerCluster, 1);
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
    // Another file's record here would pass its data off as the MFT.
    if (record.IsFileRecord() && record.OwnNumber().value_or(MftRecordNumber) == MftRecordNumber)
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

/// Only the part for the volume's clusters is kept. Without it, runs are not held against the bitmap.
void TNTFS::LoadBitmap() {
    Findings found;
    const auto file = ReadFileRecord({BitmapRecordNumber}, found);
    const TAttrStream bitmap = file ? BuildStream(*file, {atData}, found) : TAttrStream();
    if (!bitmap.Exists()) {
        LogLine("Error while retriving BitmapSize", ErrorCode::Bitmap);
        return;
    }
    const std::string sizeText = FormatText("BitmapSize: %d", bitmap.DataSize());
    LogLine(sizeText);

    // The boot sector's count of clusters comes from the disk; the clusters that can be read bound it.
    const std::uint64_t clusters = std::min(volumeClusters_, Disk().ReadableBytes() / GetClusterSize());
    bitmap_.resize(std::min(bitmap.DataSize(), UnitsFor(clusters, 8)));
    if (ReadStream(Disk(), bitmap, 0, bitmap_, found).Count < bitmap_.size()) {
        bitmap_.clear();
        ReportError(rmNTFS, ErrorCode::Bitmap, {}, rlWarning, sizeText);
    }
}

void TNTFS::CheckRuns(TAttrStream& stream, std::int64_t record, Findings& found) const {
    // Only a sparse or compressed stream leaves clusters out. One bit turned in a run's header makes a hole of it.
    if (const auto hole = stream.IsSparse() || stream.IsCompressed() ? std::nullopt : stream.FirstHole())
        found.Add(Findings::Damage, rmNTFS, ErrorCode::ClusterList, {},
                  FormatText("A hole at byte %d of a stream that is not sparse. File: %d", *hole, record));
    CheckClustersInUse(stream, record, found);
}

/// A run with one bit turned still adds up, and leads to another file's clusters or to free ones. Those are read as a
/// hole, so that nothing of them passes for this file's bytes.
void TNTFS::CheckClustersInUse(TAttrStream& stream, std::int64_t record, Findings& found) const {
    if (bitmap_.empty())
        return;
    const std::uint64_t clusterBytes = GetClusterSize();
    const std::uint64_t known = std::min<std::uint64_t>(volumeClusters_, 8 * std::uint64_t{bitmap_.size()});
    const auto inUse = [&](const TRunRecord& run) {
        const std::uint64_t first = *run.VolumeOffset / clusterBytes;
        const std::uint64_t end = first + (run.EndOffset - run.StartOffset) / clusterBytes;
        if (end > known)
            return false;
        for (std::uint64_t cluster = first; cluster < end; ++cluster) {
            // Whole bytes at a time where they can be.
            if (cluster % 8 == 0 && end - cluster >= 8) {
                if (bitmap_[cluster / 8] != 0xFF)
                    return false;
                cluster += 7;
            } else if ((bitmap_[cluster / 8] >> cluster % 8 & 1) == 0) {
                return false;
            }
        }
        return true;
    };
    if (const std::optional<TRunRecord> first = stream.MakeHoles(inUse))
        found.Add(Findings::Damage, rmNTFS, ErrorCode::ClusterList, {},
                  FormatText("Clusters from %d on are free or past the volume. File: %d",
                             *first->VolumeOffset / clusterBytes, record));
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
    // A sector that went astray, or two records that changed places, make a sound record in the wrong slot.
    if (const auto own = record.OwnNumber(); own && *own != static_cast<std::uint32_t>(number)) {
        found.Add(Findings::Damage, rmNTFS, ErrorCode::RecordAbsent, {},
                  FormatText("Record %d holds record %d", number, *own));
        return std::nullopt;
    }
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
    FileRecord file = WithAttributeList(ref.FileId, std::move(*record), found);
    // A reference with one bit turned leads to a sound record of another file.
    if (const std::int64_t folder = RefToRecordNumber(ref.Folder);
        ref.Folder != NoDirId && folder != MftRecordNumber && !HasName(file, folder, ref.Name, found)) {
        found.Add(Findings::Damage, rmNTFS, ErrorCode::RecordAbsent, {},
                  FormatText("Record %d has no name %s in folder %d", ref.FileId, ref.Name, folder));
        return std::nullopt;
    }
    return file;
}

/// Names can lie in further records, which are read only when the base record lacks the name. One of them that is
/// damaged, which has been reported, leaves the question open, and what the file still has is wanted.
bool TNTFS::HasName(const FileRecord& file, std::int64_t folder, std::string_view name, Findings& found) {
    if (file.Base.HasName(folder, name))
        return true;
    for (const std::uint64_t reference : RecordsInAttributeList(file.AttributeList, {atFileName})) {
        if (RefToRecordNumber(reference) == file.Number)
            continue;
        const auto extension = ReadExtension(file, reference, found);
        if (!extension || extension->HasName(folder, name))
            return true;
    }
    return false;
}

std::optional<MftRecord> TNTFS::ReadExtension(const FileRecord& file, std::uint64_t reference, Findings& found) {
    const std::int64_t number = RefToRecordNumber(reference);
    auto extension = number != file.Number ? ReadRecord(number, found) : std::nullopt;
    // A damaged list can name a record of another file, whose data must not pass for this one's.
    if (extension && (!extension->Extends(file.Number, file.Base) || !extension->Holds(RefToSequence(reference)))) {
        ReportDamage(ErrorCode::RecordAbsent, number, found);
        return std::nullopt;
    }
    return extension;
}

TNTFS::FileRecord TNTFS::WithAttributeList(std::int64_t number, MftRecord base, Findings& found) {
    TAttrStream list;
    for (const Attribute& extent : base.Find({atAttributeList}))
        list.DecodeAttribute(extent, GetClusterSize(), found);
    CheckRuns(list, number, found);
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
    for (const std::uint64_t reference : RecordsInAttributeList(file.AttributeList, key)) {
        if (const auto extension = ReadExtension(file, reference, found))
            collectFrom(*extension);
    }
}

TAttrStream TNTFS::BuildStream(const FileRecord& file, const AttributeKey& key, Findings& found) {
    TAttrStream stream;
    CollectAttributes(file, key, stream, found);
    CheckRuns(stream, file.Number, found);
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

TFsFileHandle TNTFS::OpenFile(TFatReadMode /*mode*/, const EntryRef& ref, std::uint64_t /*size*/, Findings& found,
                              const VolumeCheck* /*check*/) {
    const auto file = ReadFileRecord(ref, found);
    if (!file)
        return nullptr;
    TAttrStream data = BuildStream(*file, {atData}, found);
    if (!data.Exists() || !CheckContentIsHere(*file, data, found))
        return nullptr;
    return std::make_unique<TNtfsFile>(Disk(), std::move(data), ref.FileId, found);
}

TFsDirHandle TNTFS::FindFirstByRef(TFsFindData& rec, const EntryRef& ref, Findings& found,
                                   const VolumeCheck* /*check*/) {
    const auto folder = ReadFileRecord(ref, found);
    if (!folder || !folder->Base.IsDirectory())
        return nullptr;
    const TAttrStream root = BuildStream(*folder, {atIndexRoot, NameIndex}, found);
    if (root.ResidentValue() == nullptr || ByteView(*root.ResidentValue()).U32(0) != atFileName)
        return nullptr;

    FolderIndex index{.RecordNumber = ref.FileId, .Sequence = folder->Base.Sequence(), .Root = *root.ResidentValue()};
    index.BlockSize = BlockSizeOr(ByteView(index.Root).U32(8), indexBlockSize_);
    if (const bool large = (ByteView(index.Root).U8(0x1C) & 1) != 0; large) {
        index.Allocation = BuildStream(*folder, {atIndexAllocation, NameIndex}, found);
        index.Bitmap = ReadWhole(BuildStream(*folder, {atBitmap, NameIndex}, found), MaxIndexBitmapBytes, found);
    }
    rec = OwnRecord();
    return std::make_unique<TNtfsDirHandle>(Disk(), std::move(index), found);
}

} // namespace partiscope
