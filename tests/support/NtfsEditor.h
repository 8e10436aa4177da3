#pragma once

#include "fs/ntfs/MftRecord.h"
#include "support/Volumes.h"

namespace partiscope {

/// Finds the structures of an NTFS fixture with 4 KB clusters in order to damage them. All places are offsets, and a
/// file is named by its record's number.
class NtfsEditor {
public:
    static constexpr std::size_t Cluster = 4 * KiB;

    explicit NtfsEditor(Bytes volume = {}) : Data(std::move(volume)) {}

    std::size_t RecordOf(std::int64_t file) const {
        std::size_t at = 0;
        do
            at = OffsetOf(Data, "FILE0", at + 1);
        while (View().U32(at + 0x2C) != file);
        return at;
    }
    /// The first attribute of this type or a higher one, or else the end marker.
    std::size_t AttributeOf(std::int64_t file, std::uint32_t type) const {
        const std::size_t record = RecordOf(file);
        std::size_t at = record + View().U16(record + 0x14);
        while (View().U32(at) < type)
            at += View().U16(at + 4);
        return at;
    }
    std::size_t RunsOf(std::size_t attribute) const { return attribute + View().U16(attribute + 0x20); }
    std::size_t ContentOf(std::size_t attribute) const {
        if (View().U8(attribute + 8) == 0)
            return attribute + View().U16(attribute + 0x14);
        const ByteView runs = View().From(RunsOf(attribute));
        return runs.Unsigned(1 + (runs.U8(0) & 0x0F), runs.U8(0) >> 4) * Cluster;
    }

    /// Appends a resident attribute. It must not reach the end of the record's first sector.
    void AddAttribute(std::int64_t file, std::uint32_t type, std::string_view name = {}, std::string_view value = {}) {
        const std::size_t at = AttributeOf(file, 0xFFFFFFFF);
        const std::size_t valueAt = 0x18 + UnitsFor(2 * name.size(), 8) * 8;
        const std::size_t length = valueAt + UnitsFor(value.size(), 8) * 8;
        PokeText(Data, at, std::string(length, '\0'));
        Poke(Data, at, 8, type | length << 32);
        Poke(Data, at + 9, 3, name.size() | 0x1800);
        for (std::size_t i = 0; i < name.size(); ++i)
            Poke(Data, at + 0x18 + 2 * i, 2, name[i]);
        Poke(Data, at + 0x10, 4, value.size());
        Poke(Data, at + 0x14, 2, valueAt);
        PokeText(Data, at + valueAt, value);
        EndAttributes(file, at + length);
    }
    /// Appends a copy of one of the record's attributes, and returns its place. It must not reach the end of the
    /// record's first sector.
    std::size_t CopyAttribute(std::int64_t file, std::size_t attribute) {
        const std::size_t at = AttributeOf(file, 0xFFFFFFFF);
        const std::string bytes(View().Sub(attribute, View().U32(attribute + 4)).Text());
        PokeText(Data, at, bytes);
        EndAttributes(file, at + bytes.size());
        return at;
    }
    /// For a file of one short run.
    void MakeOneHole(std::int64_t file) {
        const std::size_t data = AttributeOf(file, atData);
        Poke(Data, data + 0x0C, 2, 0x8000);
        Poke(Data, RunsOf(data), 3, 0x01 | (View().U64(data + 0x18) + 1) << 8);
    }

    ByteView View() const { return Data; }

    /// Puts the end marker there, and counts the bytes up to it as used.
    void EndAttributes(std::int64_t file, std::size_t at) {
        Poke(Data, at, 4, 0xFFFFFFFF);
        // The four bytes after the marker are used too.
        const std::size_t record = RecordOf(file);
        Poke(Data, record + 0x18, 4, at + 8 - record);
    }

    Bytes Data;
};

} // namespace partiscope
