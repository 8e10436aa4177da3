#pragma once

#include "foundation/ByteView.h"

#include <optional>
#include <string_view>

namespace partiscope {

constexpr std::uint32_t atStandardInformation = 0x10;
constexpr std::uint32_t atAttributeList = 0x20;
constexpr std::uint32_t atFileName = 0x30;
constexpr std::uint32_t atData = 0x80;
constexpr std::uint32_t atIndexRoot = 0x90;
constexpr std::uint32_t atIndexAllocation = 0xA0;
constexpr std::uint32_t atBitmap = 0xB0;
constexpr std::uint32_t atReparsePoint = 0xC0;

/// Drops the sequence number of a file reference.
constexpr std::int64_t RefToRecordNumber(std::uint64_t reference) {
    return static_cast<std::uint32_t>(reference);
}

constexpr std::uint16_t RefToSequence(std::uint64_t reference) {
    return static_cast<std::uint16_t>(reference >> 48);
}

/// Puts back the words that the update sequence displaced in an MFT record or index block. False for a torn one, whose
/// sectors were not all written at one time; it is fixed all the same.
[[nodiscard]] bool ApplyFixups(MutableBytes block);

/// Which attribute of a file is meant. The name is ASCII, and empty for the unnamed one.
struct AttributeKey {
    std::uint32_t Type;
    std::string_view Name = {};

    bool Matches(std::uint32_t type, ByteView utf16Name) const;
};

/// A view of one attribute inside a record.
class Attribute {
public:
    explicit Attribute(ByteView bytes) : bytes_(bytes) {}

    bool Is(const AttributeKey& key) const;
    bool IsResident() const { return bytes_.U8(0x08) == 0; }
    std::uint16_t Flags() const { return bytes_.U16(0x0C); }

    /// Resident attributes only.
    bool HoldsItsValue() const { return bytes_.Has(0, 0x18) && bytes_.Has(bytes_.U16(0x14), bytes_.U32(0x10)); }
    ByteView Value() const { return bytes_.Sub(bytes_.U16(0x14), bytes_.U32(0x10)); }

    /// Non-resident attributes only. The sizes count only in the extent that begins at VCN 0.
    bool HoldsItsHeader() const { return bytes_.Has(0, 0x40); }
    std::uint64_t FirstVcn() const { return IsResident() ? 0 : bytes_.U64(0x10); }
    std::uint64_t LastVcn() const { return bytes_.U64(0x18); }
    ByteView MappingPairs() const { return bytes_.From(bytes_.U16(0x20)); }
    std::uint8_t CompressionUnit() const { return bytes_.U8(0x22); }
    std::uint64_t AllocatedSize() const { return bytes_.U64(0x28); }
    std::uint64_t DataSize() const { return bytes_.U64(0x30); }
    std::uint64_t InitializedSize() const { return bytes_.U64(0x38); }

private:
    ByteView bytes_;
};

/// An MFT record with its fixups applied.
class MftRecord {
public:
    explicit MftRecord(Bytes bytes);

    bool IsFileRecord() const { return View().Sub(0, 4).Text() == "FILE"; }
    bool IsDirectory() const { return (View().U16(0x16) & 2) != 0; }
    bool IsTorn() const { return torn_; }
    /// Goes up each time the record is given to another file.
    std::uint16_t Sequence() const { return View().U16(0x10); }
    /// Whether the record is in use, and by the file that a reference with this sequence number meant.
    bool Holds(std::uint16_t sequence) const { return (View().U16(0x16) & 1) != 0 && HasSequence(sequence); }
    /// Whether it is in use as a further record of the file whose base record is given.
    bool Extends(std::int64_t number, const MftRecord& base) const;
    /// The number that the record gives itself. Volumes older than NTFS 3.1 have no room for it in the header.
    std::optional<std::uint32_t> OwnNumber() const;
    /// `name` when it is one of this record's names in the folder of that record number, or else another of its names
    /// there, a short alias only where it has no other; empty when it has none there.
    std::optional<std::string> NameIn(std::int64_t folder, std::string_view name) const;
    /// Whether it holds a name in any folder that can be read.
    bool HasName() const;
    /// Whether it names no base record: a further record is never where a file begins.
    bool IsBase() const { return View().U64(0x20) == 0; }

    /// Those before the end marker, or before the first that does not fit. They point into this record, and are had
    /// also where the attributes break off before them.
    std::vector<Attribute> Find(const AttributeKey& key) const;
    /// Where the attributes break off before their end marker, within the bytes that the record uses: at one that does
    /// not fit, or at a type that no volume has, as where a sector of the record holds something else or a length has
    /// a bit turned. Empty when they end as they should.
    std::optional<std::size_t> AttributesBreakOff() const;

private:
    ByteView View() const { return bytes_; }
    /// A reference without a sequence number means any.
    bool HasSequence(std::uint16_t sequence) const { return sequence == 0 || sequence == View().U16(0x10); }

    Bytes bytes_;
    bool torn_;
};

/// The references of the records that an attribute list names for an attribute, each record once, in the list's order.
std::vector<std::uint64_t> RecordsInAttributeList(ByteView list, const AttributeKey& key);

} // namespace partiscope
