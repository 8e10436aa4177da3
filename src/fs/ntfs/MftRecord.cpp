/*
 * Restores the words at the sector ends of raw MFT records and answers questions about attributes,
 * names and owners from the patched bytes. A record is patched once, as it is built, and the
 * queries then read it in place. Find walks the chain of attributes for the name queries, while
 * AttributesBreakOff walks the same chain with stricter tests, to say where it goes wrong.
 */
#include "fs/ntfs/MftRecord.h"

#include "foundation/Unicode.h"

#include <algorithm>
#include <set>

namespace partiscope {
namespace {

constexpr std::uint32_t EndMarker = 0xFFFFFFFF;
constexpr std::size_t CommonHeader = 16;

} // namespace

bool ApplyFixups(MutableBytes block) {
    // The stride is the same whatever the sector size.
    constexpr std::size_t Stride = 512;
    const ByteView view(block);
    const std::size_t array = view.U16(4);
    const std::size_t entries = view.U16(6);
    const std::uint16_t check = view.U16(array);

    bool whole = true;
    std::size_t i = 1;
    for (; i < entries && i * Stride <= block.size() && view.Has(array + 2 * i, 2); ++i) {
        // Entry i belongs to the last two bytes of stride i: in a 1024-byte block, entries 1 and 2
        // go to 510 and 1022. The check word is compared before it is overwritten, so the fixups
        // can be applied only once.
        const std::size_t at = i * Stride - 2;
        whole &= view.U16(at) == check;
        block[at] = view.U8(array + 2 * i);
        block[at + 1] = view.U8(array + 2 * i + 1);
    }
    // The array must also cover the block exactly. For 1024 bytes, 3 entries end the loop at i =
    // 3, and 1536 > 1024 holds; 2 entries end it at i = 2, and 1024 > 1024 fails.
    return whole && i >= entries && i * Stride > block.size();
}

bool AttributeKey::Matches(std::uint32_t type, ByteView utf16Name) const {
    if (type != Type || utf16Name.Size() != 2 * Name.size())
        return false;
    for (std::size_t i = 0; i < Name.size(); ++i) {
        if (utf16Name.U16(2 * i) != Name[i])
            return false;
    }
    return true;
}

bool Attribute::Is(const AttributeKey& key) const {
    return bytes_.U8(0x09) == key.Name.size() &&
           key.Matches(bytes_.U32(0), bytes_.Sub(bytes_.U16(0x0A), 2 * key.Name.size()));
}

// `bytes_` is declared before `torn_`, so the bytes are in place when they are patched. A block
// without the signature stays as it was and does not count as torn.
MftRecord::MftRecord(Bytes bytes) : bytes_(std::move(bytes)), torn_(IsFileRecord() && !ApplyFixups(bytes_)) {}

bool MftRecord::Extends(std::int64_t number, const MftRecord& base) const {
    const std::uint64_t owner = View().U64(0x20);
    // A base record has 0 as its owner. Without the test for it, that would read as record 0 with
    // any sequence number, and base records would pass as extensions of record 0.
    return Holds(0) && owner != 0 && RefToRecordNumber(owner) == number && base.HasSequence(RefToSequence(owner));
}

std::optional<std::uint32_t> MftRecord::OwnNumber() const {
    constexpr std::size_t NumberField = 0x2C;
    // The update sequence array follows the header, so where it begins tells how long the header is.
    if (View().U16(4) < NumberField + 4)
        return std::nullopt;
    return View().U32(NumberField);
}

std::optional<std::string> MftRecord::NameIn(std::int64_t folder, std::string_view name) const {
    constexpr std::uint8_t DosSpace = 2;
    std::optional<std::string> other;
    bool otherIsAlias = false;
    std::string own;
    for (const Attribute& attribute : Find({atFileName})) {
        const ByteView value = attribute.IsResident() ? attribute.Value() : ByteView();
        if (RefToRecordNumber(value.U64(0)) != folder)
            continue;
        AssignFromUtf16(own, value.Sub(0x42, std::size_t{2} * value.U8(0x40)));
        if (own == name)
            return own;
        // A short alias is no name that the folder lists, so the file's long name goes before it.
        const bool alias = value.U8(0x41) == DosSpace;
        // If PROGRA~1 comes first, Program Files replaces it; in the other order the long name
        // stays.
        if (!other || (otherIsAlias && !alias)) {
            other = own;
            otherIsAlias = alias;
        }
    }
    return other;
}

bool MftRecord::HasName() const {
    return std::ranges::any_of(Find({atFileName}), [](const Attribute& attribute) {
        return attribute.IsResident() && attribute.HoldsItsValue() && attribute.Value().Size() >= 0x42;
    });
}

std::vector<Attribute> MftRecord::Find(const AttributeKey& key) const {
    std::vector<Attribute> found;
    for (ByteView rest = View().From(View().U16(0x14)); rest.U32(0) != EndMarker; rest = rest.From(rest.U32(4))) {
        const ByteView bytes = rest.Sub(0, rest.U32(4));
        // This also ends the walk at a length of 0, which would leave `rest` in place for ever.
        if (bytes.Size() < CommonHeader)
            break;
        if (const Attribute attribute(bytes); attribute.Is(key))
            found.push_back(attribute);
    }
    return found;
}

std::optional<std::size_t> MftRecord::AttributesBreakOff() const {
    // Every type that a volume can have is a multiple of 16, from the standard information to the logged stream.
    constexpr auto known = [](std::uint32_t type) { return type % 0x10 == 0 && type >= 0x10 && type <= 0x100; };
    const ByteView used = View().Clipped(0, View().U32(0x18));
    for (std::size_t at = View().U16(0x14);;) {
        const ByteView rest = used.From(at);
        if (rest.Has(0, 4) && rest.U32(0) == EndMarker)
            return std::nullopt;
        const std::uint32_t length = rest.U32(4);
        // Unlike Find, this stops at a type such as 0x84, which is 0x80 with one bit turned.
        if (length < CommonHeader || !rest.Has(0, length) || !known(rest.U32(0)))
            return at;
        at += length;
    }
}

std::vector<std::uint64_t> RecordsInAttributeList(ByteView list, const AttributeKey& key) {
    constexpr std::size_t EntryHeader = 0x1A;
    std::vector<std::uint64_t> records;
    std::set<std::int64_t> seen;
    for (; list.U16(4) >= EntryHeader && list.Has(0, list.U16(4)); list = list.From(list.U16(4))) {
        const ByteView entry = list.Sub(0, list.U16(4));
        const std::uint64_t reference = entry.U64(0x10);
        // Several extents of one attribute may lie in the same record. The key is tested first, so
        // that an entry for another attribute does not mark its record as seen.
        if (key.Matches(entry.U32(0), entry.Sub(entry.U8(7), std::size_t{2} * entry.U8(6))) &&
            seen.insert(RefToRecordNumber(reference)).second)
            records.push_back(reference);
    }
    return records;
}

} // namespace partiscope
