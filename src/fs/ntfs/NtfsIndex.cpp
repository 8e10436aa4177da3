#include "fs/ntfs/NtfsIndex.h"

#include "foundation/Format.h"
#include "foundation/Unicode.h"
#include "fs/ntfs/NtfsFile.h"

#include <bit>
#include <cstring>

namespace partiscope {
namespace {

constexpr std::size_t RootNodeHeader = 0x10;
constexpr std::size_t BlockNodeHeader = 0x18;
constexpr std::size_t BatchBytes = 0x10000;
/// Blocks in the wrong place are held back up to this; the rest are taken as they come, though they may repeat others.
constexpr std::size_t MaxMisplacedBytes = 0x100000;

/// A view of one index entry; its key is the file's $FILE_NAME value.
struct TDirItem {
    ByteView Fields;

    bool HasSubnode() const { return (Fields.U8(0x0C) & 1) != 0; }
    std::uint64_t SubnodeVcn() const { return Fields.U64(Fields.Size() - 8); }
    bool IsLast() const { return (Fields.U8(0x0C) & 2) != 0; }
    bool HoldsItsName() const { return Fields.Has(0x52, NameBytes()); }
    ByteView Name() const { return Fields.Sub(0x52, NameBytes()); }
    bool InDosSpace() const { return Fields.U8(0x51) == 2; }
    /// The short alias of a file that is listed under its long name. One bit turned in a name's space can make any
    /// name seem one, but an alias has at most eight characters, a dot and three more, and no small letters.
    bool IsDosName() const {
        if (!InDosSpace())
            return false;
        std::size_t dot = NameBytes();
        for (std::size_t at = 0; at < NameBytes(); at += 2) {
            const std::uint16_t unit = Fields.U16(0x52 + at);
            if ((unit >= 'a' && unit <= 'z') || (unit == '.' && dot != NameBytes()))
                return false;
            dot = unit == '.' ? at : dot;
        }
        return dot <= 2 * 8 && NameBytes() - dot <= 2 * 4;
    }
    std::size_t NameBytes() const { return std::size_t{2} * Fields.U8(0x50); }
    std::uint64_t FileRef() const { return Fields.U64(0); }

    /// `folder` is the reference of the folder that lists the entry.
    void Fill(TFsFindData& rec, std::uint64_t folder) const {
        constexpr std::uint32_t HasNameIndex = 0x10000000;
        const std::uint32_t stored = Fields.U32(0x48);
        rec = {.FileName = std::move(rec.FileName),
               .Size = Fields.U64(0x40),
               .CreationTime = Fields.U64(0x18),
               .LastAccessTime = Fields.U64(0x30),
               .LastWriteTime = Fields.U64(0x20),
               .FileId = RefToRecordNumber(FileRef()),
               .ParentId = static_cast<std::int64_t>(folder),
               .Sequence = RefToSequence(FileRef()),
               .Attributes = (stored & ~(HasNameIndex | faDeleted)) | ((stored & HasNameIndex) != 0 ? faDirectory : 0)};
        AssignFromUtf16(rec.FileName, Name());
    }
};

/// Whether a name sorts after another in an index. Names are in the order of their capital forms, which for a
/// character beyond ASCII only the volume's own table knows, so there the answer is no.
bool ComesAfter(std::span<const std::uint8_t> name, std::span<const std::uint8_t> before) {
    constexpr unsigned Ascii = 0x80;
    const auto capital = [](unsigned unit) { return unit >= 'a' && unit <= 'z' ? unit - ('a' - 'A') : unit; };
    const std::size_t common = std::min(name.size(), before.size()) & ~std::size_t{1};
    // Names that share a beginning share its capitals. Neighbours in an index often share most of theirs, so that is
    // passed over a word at a time.
    std::size_t i = 0;
    for (std::uint64_t a = 0, b = 0; i + sizeof a <= common; i += sizeof a) {
        std::memcpy(&a, &name[i], sizeof a);
        std::memcpy(&b, &before[i], sizeof b);
        if (a != b) {
            i += static_cast<std::size_t>(std::countr_zero(a ^ b)) / 8;
            break;
        }
    }
    for (i &= ~std::size_t{1}; i < common; i += 2) {
        const unsigned a = name[i] | unsigned{name[i + 1]} << 8;
        const unsigned b = before[i] | unsigned{before[i + 1]} << 8;
        if (a == b)
            continue;
        if (a >= Ascii || b >= Ascii)
            return false;
        if (capital(a) != capital(b))
            return capital(a) > capital(b);
    }
    return name.size() > before.size();
}

/// A file's record number and its name, as one number. Every listing keeps one for each sound key, so it is quick to
/// make. Only names of one record in one folder can be taken for each other, and only where the 32 bits of their hash
/// agree too.
std::uint64_t ListedName(const TFsFindData& file) {
    constexpr std::uint64_t Spread = 0x9E3779B97F4A7C15;
    const std::string_view name = file.FileName;
    std::uint64_t hash = name.size();
    std::uint64_t word = 0;
    const auto mix = [&](std::size_t at) {
        std::memcpy(&word, name.data() + at, sizeof word);
        hash = (hash ^ word) * Spread;
    };
    // The last word may take in bytes of the one before it.
    for (std::size_t at = 0; at + sizeof word < name.size(); at += sizeof word)
        mix(at);
    if (name.size() >= sizeof word) {
        mix(name.size() - sizeof word);
    } else {
        for (const char c : name)
            hash = (hash ^ static_cast<std::uint8_t>(c)) * Spread;
    }
    return std::uint64_t{static_cast<std::uint32_t>(file.FileId)} << 32 | hash >> 32;
}

} // namespace

TNtfsDirHandle::TNtfsDirHandle(TDskIO& disk, FolderIndex index, KeyVoucher vouch, Findings& found)
    : disk_(disk), found_(found), index_(std::move(index)), vouch_(std::move(vouch)),
      blockCount_(std::min(index_.Allocation.DataSize(), disk.ReadableBytes()) / index_.BlockSize) {
    // A key takes 0x58 bytes and more.
    listed_.reserve(std::min<std::uint64_t>(blockCount_ * index_.BlockSize, 1 << 26) / 0x58);
    BeginNode(ByteView(index_.Root).From(RootNodeHeader), true);
}

bool TNtfsDirHandle::FindNext(TFsFindData& rec) {
    while (nextEntry_ < node_.size() || NextNode()) {
        const NodeEntry& entry = node_[nextEntry_++];
        const TDirItem item{entry.Fields};
        if (item.HasSubnode())
            FollowPointer(item.SubnodeVcn());
        if (entry.Listed && !entry.Vouched) {
            item.Fill(rec, FolderReference());
            listed_.push_back(ListedName(rec));
            return true;
        }
    }
    return NextVouched(rec);
}

/// A key that shows damage can lead to a file that a sound key gives too: the bytes of a sector that was not written
/// with the rest of its block read as a key of a file listed elsewhere, which its record then names. So a record is
/// given once for each of its names in the folder, and a sound key is listed as it is.
bool TNtfsDirHandle::NextVouched(TFsFindData& rec) {
    if (nextVouched_ == 0 && !vouched_.empty()) {
        std::set<std::int64_t> files;
        for (const TFsFindData& file : vouched_)
            files.insert(file.FileId);
        for (const std::uint64_t name : listed_) {
            if (files.contains(static_cast<std::int64_t>(name >> 32)))
                given_.insert(name);
        }
    }
    while (nextVouched_ < vouched_.size()) {
        TFsFindData& file = vouched_[nextVouched_++];
        if (given_.insert(ListedName(file)).second) {
            rec = std::move(file);
            return true;
        }
    }
    return false;
}

std::uint64_t TNtfsDirHandle::FolderReference() const {
    return static_cast<std::uint64_t>(index_.RecordNumber) | std::uint64_t{index_.Sequence} << 48;
}

void TNtfsDirHandle::BeginNode(ByteView nodeHeader, bool placed) {
    node_.clear();
    nextEntry_ = 0;
    SplitNode(nodeHeader.Clipped(0, nodeHeader.U32(4)).From(nodeHeader.U32(0)));
    KeepKeysInOrder();
    // A block in the wrong place may be the folder's own all the same, as when two of its blocks changed places.
    if (!placed) {
        for (NodeEntry& entry : node_)
            entry.Listed = false;
    }
    VouchForKeys();
    if (std::ranges::any_of(node_, &NodeEntry::Key) && std::ranges::none_of(node_, &NodeEntry::Listed)) {
        // Another folder's block, written in the wrong place, is a sound block in every other way.
        node_.clear();
        return;
    }
    for (NodeEntry& entry : node_)
        entry.Listed = entry.Listed && !TDirItem{entry.Fields}.IsDosName();
}

/// This looks at every entry of every node, so it reads the fields in place. The keys of this folder are marked to be
/// listed, even the short aliases, which take their place in the order and are left out later.
void TNtfsDirHandle::SplitNode(ByteView entries) {
    const auto field = [](std::span<const std::uint8_t> bytes, std::size_t at, std::size_t width) {
        std::uint64_t value = 0;
        for (std::size_t i = width; i-- > 0;)
            value = value << 8 | bytes[at + i];
        return value;
    };
    constexpr std::size_t EntryHeader = 0x10;
    constexpr std::size_t NameAt = 0x52;
    std::span<const std::uint8_t> rest = entries.Span();
    std::optional<std::int64_t> foreign;
    bool early = false;
    bool unnamed = false;
    bool aliasOfLongName = false;
    while (true) {
        const std::size_t length = rest.size() >= EntryHeader ? field(rest, 8, 2) : 0;
        // Every node, even an empty one, ends with its closing entry, and past an entry of no length nothing can be
        // told apart.
        if (length < EntryHeader || length > rest.size()) {
            ReportDamage(ErrorCode::NotNameIndex);
            break;
        }
        const std::span<const std::uint8_t> fields = rest.first(length);
        const bool last = (rest[0x0C] & 2) != 0;
        const bool named = length >= NameAt && NameAt + std::size_t{2} * rest[0x50] <= length;
        rest = rest.subspan(length);
        // One bit turned in a key's flags would end the node there. The closing entry has no key.
        if (last && (!named || rest.empty())) {
            node_.push_back({ByteView(fields), false, false});
            early |= !rest.empty();
            break;
        }
        early |= last;
        if (!named) {
            unnamed = true;
            node_.push_back({ByteView(fields), false, false});
            continue;
        }
        const std::uint64_t parent = field(fields, 0x10, 8);
        const bool own = IsThisFolder(parent);
        if (!own && !foreign)
            foreign = RefToRecordNumber(parent);
        const bool falseAlias = fields[0x51] == 2 && !TDirItem{ByteView(fields)}.IsDosName();
        aliasOfLongName |= falseAlias;
        node_.push_back({ByteView(fields), true, own && !falseAlias});
    }
    if (early)
        ReportDamage(ErrorCode::NotNameIndex, {}, LngText(Msg::IndexNodeEndsEarly));
    if (unnamed)
        ReportDamage(ErrorCode::NotNameIndex, {}, LngText(Msg::IndexEntryNoName));
    if (foreign)
        ReportDamage(ErrorCode::NotNameIndex, {}, FormatText(LngText(Msg::IndexNameOfFolder), *foreign));
    if (aliasOfLongName)
        ReportDamage(ErrorCode::NotNameIndex, {}, LngText(Msg::IndexLongAlias));
}

bool TNtfsDirHandle::IsThisFolder(std::uint64_t reference) const {
    const std::uint16_t sequence = RefToSequence(reference);
    return RefToRecordNumber(reference) == index_.RecordNumber &&
           (sequence == 0 || index_.Sequence == 0 || sequence == index_.Sequence);
}

/// Only keys that show damage get here, so the records are read for few of them.
void TNtfsDirHandle::VouchForKeys() {
    for (NodeEntry& entry : node_) {
        const TDirItem item{entry.Fields};
        // A short alias is not listed anyway.
        if (!entry.Key || entry.Listed || item.IsDosName())
            continue;
        EntryRef key{.FileId = RefToRecordNumber(item.FileRef()),
                     .Sequence = RefToSequence(item.FileRef()),
                     .Folder = index_.RecordNumber};
        AssignFromUtf16(key.Name, item.Name());
        if (auto file = vouch_(key)) {
            entry.Listed = true;
            entry.Vouched = true;
            file->ParentId = static_cast<std::int64_t>(FolderReference());
            vouched_.push_back(std::move(*file));
        }
    }
}

void TNtfsDirHandle::KeepKeysInOrder() {
    std::vector<std::size_t> keys;
    for (std::size_t i = 0; i < node_.size(); ++i) {
        if (node_[i].Key && node_[i].Listed)
            keys.push_back(i);
    }
    const auto name = [&](std::size_t key) { return TDirItem{node_[keys[key]].Fields}.Name().Span(); };
    std::size_t key = 1;
    while (key < keys.size() && !ComesAfter(name(key - 1), name(key)))
        ++key;
    if (key >= keys.size())
        return;
    ReportDamage(ErrorCode::NotNameIndex, {}, LngText(Msg::IndexOutOfOrder));

    // The longest run of keys in order, so that one turned bit costs one key. A key is held against the few before it
    // alone, which bounds the work for the largest blocks of a hostile volume.
    constexpr std::size_t Reach = 64;
    std::vector<std::size_t> length(keys.size(), 1);
    std::vector<std::size_t> previous(keys.size(), keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        for (std::size_t j = i > Reach ? i - Reach : 0; j < i; ++j) {
            if (length[j] + 1 > length[i] && !ComesAfter(name(j), name(i))) {
                length[i] = length[j] + 1;
                previous[i] = j;
            }
        }
    }
    std::vector<bool> kept(keys.size(), false);
    for (std::size_t i = static_cast<std::size_t>(std::ranges::max_element(length) - length.begin()); i < keys.size();
         i = previous[i])
        kept[i] = true;
    for (std::size_t i = 0; i < keys.size(); ++i)
        node_[keys[i]].Listed = kept[i];
}

std::uint32_t TNtfsDirHandle::VcnUnit() const {
    // Where a cluster holds several blocks, VCNs count in 512 bytes instead.
    return disk_.ClusterSize() <= index_.BlockSize ? disk_.ClusterSize() : StandardSector;
}

/// A block written to the wrong place, or in place of another, says where it belongs.
bool TNtfsDirHandle::IsInItsPlace(ByteView block, std::uint64_t number) const {
    const std::uint64_t vcn = number * (index_.BlockSize / VcnUnit());
    if (block.U64(0x10) == vcn)
        return true;
    ReportDamage(ErrorCode::BlockSignature, {}, FormatText(LngText(Msg::IndexBlockElsewhere), vcn, block.U64(0x10)));
    return false;
}

bool TNtfsDirHandle::NextNode() {
    while (nextEntry_ >= node_.size()) {
        if (blocks_.empty() && !ReadMarkedBlocks() && !ReadUnmarkedBlock()) {
            if (misplaced_.empty())
                return false;
            BeginMisplacedNode();
            continue;
        }
        const MutableBytes block = blocks_.first(index_.BlockSize);
        blocks_ = blocks_.subspan(index_.BlockSize);
        const std::uint64_t number = blockAt_++;

        if (ByteView(block).Sub(0, 4).Text() != "INDX")
            ReportDamage(ErrorCode::BlockSignature);
        if (const bool blank = ByteView(block).U64(0) == 0; blank)
            continue;
        if (!ApplyFixups(block))
            ReportDamage(ErrorCode::Fixup);
        if (IsInItsPlace(block, number)) {
            BeginNode(ByteView(block).From(BlockNodeHeader), true);
        } else if (misplacedBytes_ + block.size() <= MaxMisplacedBytes) {
            misplaced_.emplace_back(block.begin(), block.end());
            misplacedBytes_ += block.size();
        } else {
            BeginNode(ByteView(block).From(BlockNodeHeader), false);
        }
    }
    return true;
}

/// A block that was written in place of another as well as in its own place gives its keys once, where it belongs, and
/// one written over a part of another leaves the other's keys behind its own. Its keys are listed last, each as its
/// record vouches for it, so that those that a block in its place gave already are not listed again.
void TNtfsDirHandle::BeginMisplacedNode() {
    late_ = std::move(misplaced_.back());
    misplaced_.pop_back();
    BeginNode(ByteView(late_).From(BlockNodeHeader), false);
}

bool TNtfsDirHandle::IsMarked(std::uint64_t block) const {
    return (ByteView(index_.Bitmap).U8(block / 8) >> block % 8 & 1) != 0;
}

void TNtfsDirHandle::FollowPointer(std::uint64_t vcn) {
    const std::uint64_t block = vcn / (index_.BlockSize / VcnUnit());
    if (block >= blockCount_)
        ReportDamage(ErrorCode::Read);
    else if (!IsMarked(block) && unmarked_.insert(block).second)
        unmarkedLeft_.push_back(block);
}

/// Reads the next marked blocks that lie in a row.
bool TNtfsDirHandle::ReadMarkedBlocks() {
    const std::uint64_t end = std::min<std::uint64_t>(blockCount_, 8 * index_.Bitmap.size());
    while (blocks_.empty() && nextBlock_ < end) {
        std::uint64_t count = 0;
        while (count * index_.BlockSize < BatchBytes && nextBlock_ + count < end && IsMarked(nextBlock_ + count))
            ++count;
        nextBlock_ = count > 0 ? ReadBlocks(nextBlock_, count) : nextBlock_ + 1;
    }
    return !blocks_.empty();
}

bool TNtfsDirHandle::ReadUnmarkedBlock() {
    for (; blocks_.empty() && !unmarkedLeft_.empty(); unmarkedLeft_.pop_back())
        ReadBlocks(unmarkedLeft_.back(), 1);
    return !blocks_.empty();
}

/// What cannot be read is reported and passed over. Returns the block to go on with.
std::uint64_t TNtfsDirHandle::ReadBlocks(std::uint64_t first, std::uint64_t count) {
    const std::size_t blockSize = index_.BlockSize;
    const TAttrStream& allocation = index_.Allocation;
    const std::uint64_t offset = first * blockSize;
    // A damaged index can claim terabytes that are not stored, and their zeros hold no names.
    if (const TRunRecord* run = allocation.RunAt(offset);
        run != nullptr && (!run->VolumeOffset || offset >= allocation.InitializedSize())) {
        ReportDamage(ErrorCode::BlockSignature);
        return UnitsFor(run->EndOffset, blockSize);
    }
    const MutableBytes buffer = PageAligned(buffer_, count * blockSize);
    const StreamRead read = ReadStream(disk_, allocation, offset, buffer, found_);
    blocks_ = buffer.first(read.Count - read.Count % blockSize);
    blockAt_ = first;
    if (read.Count == buffer.size())
        return first + count;
    ReportDamage(ErrorCode::Read, read.Error);
    const TRunRecord* failed = allocation.RunAt(offset + read.Count);
    return failed != nullptr ? UnitsFor(failed->EndOffset, blockSize) : blockCount_;
}

void TNtfsDirHandle::ReportDamage(ErrorCode code, std::error_code error, std::string_view text) const {
    found_.Add(error ? Findings::Unread : Findings::Damage, rmNTFS, code, error,
               std::string(text).append(text.empty() ? "" : " ").append(FormatText("File: %d", index_.RecordNumber)));
}

} // namespace partiscope
