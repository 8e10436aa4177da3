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

/// A torn record, or one whose attributes break off, may hold anything where its sectors do not belong together.
void ReportBrokenRecord(const MftRecord& record, std::int64_t number, Findings& found) {
    if (record.IsTorn())
        ReportDamage(ErrorCode::Fixup, number, found);
    else if (const auto at = record.AttributesBreakOff())
        found.Add(Findings::Damage, rmNTFS, ErrorCode::NotFileRecord, {},
                  FormatText(LngText(Msg::AttributesBreakOff), number, *at));
}

MutableBytes UpTo(MutableBytes buffer, std::uint64_t limit) {
    return buffer.first(std::min<std::uint64_t>(buffer.size(), limit));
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
    // The boot sector's count of clusters comes from the disk; the partition bounds it.
    volumeClusters_ = std::min(boot.U64(0x28) / std::max<std::uint64_t>(sectorsPerCluster, 1),
                               Disk().RangeBytes() / GetClusterSize());
    heldClusters_ = std::min(volumeClusters_, UnitsFor(Disk().ReadableBytes(), GetClusterSize()));
    mftRecordSize_ = BlockSizeOr(PowerOrCount(boot.U8(0x40), clusterBytes), 1024);
    indexBlockSize_ = BlockSizeOr(PowerOrCount(boot.U8(0x44), clusterBytes), 4096);
    return true;
}

bool TNTFS::LoadMft(std::uint64_t firstCluster) {
    mftStream_ = {};
    Bytes bytes(mftRecordSize_);
    Findings& found = MountFindings();
    if (firstCluster > Disk().ReadableBytes() / GetClusterSize() ||
        Disk().ReadBytes(bytes, firstCluster * GetClusterSize(), found))
        return false;
    MftRecord record(std::move(bytes));
    ReportBrokenRecord(record, MftRecordNumber, found);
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

/// Only the part for the volume's clusters is kept. A bit that cannot be read says nothing of its cluster.
void TNTFS::LoadBitmap() {
    Findings& found = MountFindings();
    const auto file = ReadFileRecord({BitmapRecordNumber}, found);
    const TAttrStream bitmap = file ? BuildStream(*file, {atData}, found) : TAttrStream();
    if (!bitmap.Exists() || bitmap.DataSize() == 0) {
        bitmapLost_ = LngText(Msg::BitmapUnreadable);
        found.Add(Findings::Damage, rmNTFS, ErrorCode::Bitmap, {}, bitmapLost_);
        return;
    }
    LogLine(FormatText("BitmapSize: %d", bitmap.DataSize()));

    bitmap_.resize(std::min(bitmap.DataSize(), UnitsFor(heldClusters_, 8)));
    MarkUnstoredBits(bitmap);
    constexpr std::size_t PartBytes = 0x10000;
    for (std::size_t offset = 0; offset < bitmap_.size(); offset += PartBytes)
        ReadBitmapPart(bitmap, offset, UpTo(std::span(bitmap_).subspan(offset), PartBytes));
    if (8 * std::uint64_t{bitmap_.size()} < heldClusters_)
        unknownClusters_.emplace_back(8 * std::uint64_t{bitmap_.size()}, heldClusters_);

    std::ranges::sort(unknownClusters_);
    std::vector<ClusterRange> merged;
    for (const ClusterRange& range : unknownClusters_) {
        if (!merged.empty() && range.first <= merged.back().second)
            merged.back().second = std::max(merged.back().second, range.second);
        else
            merged.push_back(range);
    }
    unknownClusters_ = std::move(merged);
}

/// Zeros that the bitmap's stream gives of itself, for a hole, a missing extent or clusters past the end, are no bits
/// that were written.
void TNTFS::MarkUnstoredBits(const TAttrStream& bitmap) {
    const std::uint64_t volumeEnd = volumeClusters_ * GetClusterSize();
    const std::uint64_t initialized = std::min<std::uint64_t>(bitmap.InitializedSize(), bitmap_.size());
    const auto unknown = [&](std::uint64_t from, std::uint64_t to) {
        to = std::min<std::uint64_t>(to, bitmap_.size());
        if (from < to)
            unknownClusters_.emplace_back(8 * from, 8 * to);
    };
    std::uint64_t covered = 0;
    for (const TRunRecord& run : bitmap.Runs()) {
        unknown(covered, run.StartOffset);
        if (!run.VolumeOffset)
            unknown(run.StartOffset, run.EndOffset);
        else if (*run.VolumeOffset + (run.EndOffset - run.StartOffset) > volumeEnd)
            unknown(run.StartOffset + (volumeEnd - std::min(volumeEnd, *run.VolumeOffset)), run.EndOffset);
        covered = run.EndOffset;
    }
    unknown(std::min(covered, initialized), bitmap_.size());
}

void TNTFS::ReadBitmapPart(const TAttrStream& bitmap, std::size_t offset, MutableBytes part) {
    Findings read = Findings::Held();
    if (ReadStream(Disk(), bitmap, offset, part, read).Count == part.size() && !read.Saw(Findings::Unread)) {
        read.PassTo(MountFindings());
        return;
    }
    // Which sectors failed is found by reading them one at a time.
    const std::size_t sectorBytes = Disk().SectorSize();
    for (std::size_t done = 0; done < part.size(); done += sectorBytes) {
        const MutableBytes sector = UpTo(part.subspan(done), sectorBytes);
        Findings one = Findings::Held();
        if (ReadStream(Disk(), bitmap, offset + done, sector, one).Count < sector.size() || one.Saw(Findings::Unread))
            unknownClusters_.emplace_back(8 * std::uint64_t{offset + done},
                                          8 * std::uint64_t{offset + done + sector.size()});
        one.PassTo(MountFindings());
    }
}

void TNTFS::CheckRuns(TAttrStream& stream, std::int64_t record, Findings& found) const {
    // Only a sparse or compressed stream leaves clusters out. One bit turned in a run's header makes a hole of it, and
    // the zeros that stand for it are none of the file's.
    if (const auto hole = stream.IsSparse() || stream.IsCompressed() ? std::nullopt : stream.FirstHole())
        found.Add(Findings::Unread, rmNTFS, ErrorCode::ClusterList, {},
                  FormatText(LngText(Msg::HoleNotSparse), *hole, record));
    if (const auto gap = stream.FirstGap())
        found.Add(Findings::Unread, rmNTFS, ErrorCode::ClusterList, {},
                  FormatText(LngText(Msg::NoClustersFrom), *gap, record));
    CheckClustersInUse(stream, record, found);
    stream.SetVolumeEnd(volumeClusters_ * GetClusterSize());
}

/// A run with one bit turned still adds up, and leads to another file's clusters, to free ones or past the volume.
/// A bitmap that lags behind the records has free clusters that are in use, so they are read all the same, and what
/// lies past the volume is zeros.
void TNTFS::CheckClustersInUse(const TAttrStream& stream, std::int64_t record, Findings& found) const {
    const std::uint64_t clusterBytes = GetClusterSize();
    Tally free;
    Tally unknown;
    std::optional<std::uint64_t> pastEnd;
    bool stored = false;
    for (const TRunRecord& run : stream.Runs()) {
        if (!run.VolumeOffset)
            continue;
        stored = true;
        const std::uint64_t first = *run.VolumeOffset / clusterBytes;
        const std::uint64_t end = first + (run.EndOffset - run.StartOffset) / clusterBytes;
        if (end > volumeClusters_ && !pastEnd)
            pastEnd = std::max(first, volumeClusters_);
        if (!bitmap_.empty())
            CountUnsound(first, std::min(end, heldClusters_), free, unknown);
    }
    if (pastEnd)
        found.Add(Findings::Unread, rmNTFS, ErrorCode::ClusterList, {},
                  FormatText(LngText(Msg::PastVolumeEnd), *pastEnd, record));
    if (free.Count > 0)
        found.Add(Findings::Damage, rmNTFS, ErrorCode::ClusterList, {},
                  FormatText(LngText(Msg::BitmapHasFree), free.Count, free.First, record));
    if (unknown.Count > 0)
        found.Add(Findings::Damage, rmNTFS, ErrorCode::Bitmap, {},
                  FormatText(LngText(Msg::BitmapUnknown), unknown.Count, unknown.First, record));
    if (stored && !bitmapLost_.empty())
        found.Add(Findings::Damage, rmNTFS, ErrorCode::Bitmap, {},
                  FormatText(LngText(Msg::NotHeldAgainstBitmap), bitmapLost_, record));
}

void TNTFS::CountUnsound(std::uint64_t cluster, std::uint64_t end, Tally& free, Tally& unknown) const {
    auto range = std::ranges::upper_bound(unknownClusters_, cluster, {}, &ClusterRange::second);
    while (cluster < end) {
        const std::uint64_t known = range != unknownClusters_.end() ? std::clamp(range->first, cluster, end) : end;
        for (; cluster < known; ++cluster) {
            // Whole bytes at a time where they can be.
            if (cluster % 8 == 0 && known - cluster >= 8 && bitmap_[cluster / 8] == 0xFF)
                cluster += 7;
            else if ((bitmap_[cluster / 8] >> cluster % 8 & 1) == 0)
                free.Add(cluster, 1);
        }
        if (cluster < end) {
            const std::uint64_t unknownEnd = std::min(end, range->second);
            unknown.Add(cluster, unknownEnd - cluster);
            cluster = unknownEnd;
            ++range;
        }
    }
}

std::optional<MftRecord> TNTFS::ReadRecord(std::int64_t number, Findings& found) {
    auto record = ReadSlot(number, found);
    if (record && InOtherSlot(*record, number)) {
        ReportOtherSlot(*record, number, found);
        return std::nullopt;
    }
    return record;
}

std::optional<MftRecord> TNTFS::ReadSlot(std::int64_t number, Findings& found) {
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
    ReportBrokenRecord(record, number, found);
    return record;
}

bool TNTFS::InOtherSlot(const MftRecord& record, std::int64_t number) {
    // A sector that went astray, or two records that changed places, make a sound record in the wrong slot.
    const auto own = record.OwnNumber();
    return own && *own != static_cast<std::uint32_t>(number);
}

void TNTFS::ReportOtherSlot(const MftRecord& record, std::int64_t number, Findings& found) {
    found.Add(Findings::Damage, rmNTFS, ErrorCode::RecordAbsent, {},
              FormatText(LngText(Msg::RecordHoldsAnother), number, record.OwnNumber().value_or(0)));
}

std::optional<TNTFS::FileRecord> TNTFS::ReadFileRecord(const EntryRef& ref, Findings& found) {
    auto record = ReadSlot(ref.FileId, found);
    if (!record)
        return std::nullopt;
    const bool otherSlot = InOtherSlot(*record, ref.FileId);
    const std::int64_t folder = RefToRecordNumber(ref.Folder);
    // A record written to the wrong slot carries another file's names, so one that says it is another but has the
    // key's sequence number and the key's exact name in this folder is the key's, with a bit turned in its number. Only
    // the base record's own names count here: a further record names the file that it belongs to by number.
    if (otherSlot && (!ref.Sequence || !record->Holds(*ref.Sequence) || ref.Folder == NoDirId ||
                      folder == MftRecordNumber || record->NameIn(folder, ref.Name) != ref.Name)) {
        ReportOtherSlot(*record, ref.FileId, found);
        return std::nullopt;
    }
    // After a crash, and on a mounted volume, an index can be older than the records that it names.
    if (ref.Sequence && !record->Holds(*ref.Sequence)) {
        ReportDamage(ErrorCode::RecordAbsent, ref.FileId, found);
        return std::nullopt;
    }
    if (otherSlot)
        found.Add(
            Findings::Damage, rmNTFS, ErrorCode::RecordAbsent, {},
            FormatText(LngText(Msg::NumberTurned), ref.FileId, record->OwnNumber().value_or(0), ref.Name, folder));
    FileRecord file = WithAttributeList(ref.FileId, std::move(*record), found);
    file.Name = ref.Name;
    if (ref.Folder == NoDirId || folder == MftRecordNumber)
        return file;
    // A reference with one bit turned leads to a sound record of another folder's file. A record of this folder that is
    // newer or older than its index, as after a rename that only one of them kept, is still the file's.
    std::optional<std::string> name = NameIn(file, folder, ref.Name, found);
    // A base record whose names are all out of reach, as where its attribute list is damaged or older than it, or
    // where a bit is turned in the header of its only name, shows nothing of another file, and what it holds is wanted.
    if (!name && file.Base.IsBase() && !ShowsName(file)) {
        found.Add(Findings::Damage, rmNTFS, ErrorCode::RecordAbsent, {},
                  FormatText(LngText(Msg::NamesUnseen), ref.FileId, ref.Name, folder));
        name = ref.Name;
    }
    if (!name) {
        found.Add(Findings::Damage, rmNTFS, ErrorCode::RecordAbsent, {},
                  FormatText(LngText(Msg::RecordNotInFolder), ref.FileId, ref.Name, folder));
        return std::nullopt;
    }
    if (*name != ref.Name)
        found.Add(Findings::Damage, rmNTFS, ErrorCode::RecordAbsent, {},
                  FormatText(LngText(Msg::RecordNamedOtherwise), ref.FileId, *name, folder, ref.Name));
    file.Name = *name;
    return file;
}

/// Names can lie in further records, which are read only when the base record lacks the name. One of them that is
/// damaged, which has been reported, leaves the question open, and what the file still has is wanted.
std::optional<std::string> TNTFS::NameIn(const FileRecord& file, std::int64_t folder, std::string_view name,
                                         Findings& found) {
    std::optional<std::string> own = file.Base.NameIn(folder, name);
    for (const std::uint64_t reference : RecordsInAttributeList(file.AttributeList, {atFileName})) {
        if (own == name)
            break;
        if (RefToRecordNumber(reference) == file.Number)
            continue;
        const auto extension = ReadExtension(file, reference, found);
        if (!extension)
            return std::string(name);
        if (auto other = extension->NameIn(folder, name); other && (!own || other == name))
            own = std::move(other);
    }
    return own;
}

bool TNTFS::ShowsName(const FileRecord& file) {
    // A sound list names the base record, as it is now, for the attribute that every file has. Without that, the
    // names that lie in further records are out of reach, whatever the base record holds.
    const bool listed = file.Base.Find({atAttributeList}).empty() ||
                        std::ranges::any_of(RecordsInAttributeList(file.AttributeList, {atStandardInformation}),
                                            [&](std::uint64_t reference) {
                                                return RefToRecordNumber(reference) == file.Number &&
                                                       file.Base.Holds(RefToSequence(reference));
                                            });
    if (!listed)
        return false;
    if (file.Base.HasName())
        return true;
    // What the further records say of themselves has been found once already.
    Findings held = Findings::Held();
    return std::ranges::any_of(RecordsInAttributeList(file.AttributeList, {atFileName}), [&](std::uint64_t reference) {
        const auto extension = ReadExtension(file, reference, held);
        return extension && extension->HasName();
    });
}

std::optional<MftRecord> TNTFS::ReadExtension(const FileRecord& file, std::uint64_t reference, Findings& found,
                                              const Continuation& continues) {
    const std::int64_t number = RefToRecordNumber(reference);
    auto extension = number != file.Number ? ReadRecord(number, found) : std::nullopt;
    if (!extension || (extension->Extends(file.Number, file.Base) && extension->Holds(RefToSequence(reference))))
        return extension;
    // A damaged list can name a record of another file, whose data must not pass for this one's. One bit turned in a
    // sequence number leaves a record that names the file as its base and fits in with its other extents.
    if (extension->Extends(file.Number, file.Base) && continues && continues(*extension)) {
        found.Add(Findings::Damage, rmNTFS, ErrorCode::None, {},
                  FormatText(LngText(Msg::ExtensionSequence), number, extension->Sequence(), RefToSequence(reference),
                             file.Number));
        return extension;
    }
    ReportDamage(ErrorCode::RecordAbsent, number, found);
    return std::nullopt;
}

TNTFS::FileRecord TNTFS::WithAttributeList(std::int64_t number, MftRecord base, Findings& found) {
    TAttrStream list;
    for (const Attribute& extent : base.Find({atAttributeList}))
        list.DecodeAttribute(extent, GetClusterSize(), number, found);
    CheckRuns(list, number, found);
    Bytes entries = ReadWhole(list, MaxAttributeListBytes, found);
    if (entries.size() != list.DataSize())
        ReportDamage(ErrorCode::Read, number, found);
    return {number, std::move(base), std::move(entries)};
}

void TNTFS::CollectAttributes(const FileRecord& file, const AttributeKey& key, TAttrStream& stream, Findings& found) {
    const auto collectFrom = [&](const MftRecord& record, std::int64_t number) {
        for (const Attribute& extent : record.Find(key))
            stream.DecodeAttribute(extent, GetClusterSize(), number, found);
    };
    collectFrom(file.Base, file.Number);
    // Extents are listed in the order of their VCNs, so each record's go on where those gathered so far end.
    const Continuation continues = [&](const MftRecord& record) {
        const std::uint64_t end = stream.Runs().empty() ? 0 : stream.Runs().back().EndOffset;
        return std::ranges::any_of(
            record.Find(key), [&](const Attribute& extent) { return extent.FirstVcn() * GetClusterSize() == end; });
    };
    for (const std::uint64_t reference : RecordsInAttributeList(file.AttributeList, key)) {
        if (const auto extension = ReadExtension(file, reference, found, continues))
            collectFrom(*extension, RefToRecordNumber(reference));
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
    // Its gaps are zeros that stand for bytes kept elsewhere.
    if (stored == 0 || deduplicated || (attributes & (Offline | RecallOnOpen | RecallOnDataAccess)) != 0)
        found.Add(Findings::Unread, rmNTFS, ErrorCode::ExtractData, {},
                  FormatText(LngText(Msg::ContentElsewhere), file.Number));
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

/// An index key holds a copy of what the record says, which a key that shows damage cannot be trusted with. The sizes
/// in a record's own names are not kept up to date, so the size is that of the data that the file's opening reads.
TFsFindData TNTFS::ListingOf(const FileRecord& file, Findings& found) {
    TFsFindData rec{.FileName = file.Name, .FileId = file.Number, .Sequence = file.Base.Sequence()};
    if (const std::vector<Attribute> information = file.Base.Find({atStandardInformation}); !information.empty()) {
        const ByteView value = information.front().Value();
        rec.CreationTime = value.U64(0x00);
        rec.LastWriteTime = value.U64(0x08);
        rec.LastAccessTime = value.U64(0x18);
        rec.Attributes = value.U32(0x20) & ~(faDirectory | faDeleted);
    }
    if (file.Base.IsDirectory())
        rec.Attributes |= faDirectory;
    else
        rec.Size = BuildStream(file, {atData}, found).DataSize();
    return rec;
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
    // What a key's record says of it is no finding of the folder's, which the key's damage has named, and the file's
    // opening finds it again.
    KeyVoucher vouch = [this](const EntryRef& key) -> std::optional<TFsFindData> {
        Findings held = Findings::Held();
        const auto file = ReadFileRecord(key, held);
        return file ? std::optional(ListingOf(*file, held)) : std::nullopt;
    };
    return std::make_unique<TNtfsDirHandle>(Disk(), std::move(index), std::move(vouch), found);
}

} // namespace partiscope
