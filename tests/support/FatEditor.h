#pragma once

#include "disk/BootSector.h"
#include "fs/fat/FatTable.h"
#include "support/Volumes.h"

namespace partiscope {

/// Changes a FAT volume in ways that no tool would. Entries are found by the 11 characters of their short
/// name, and are then named by their offset.
class FatEditor {
public:
    explicit FatEditor(const FatImage& image) : Data(image.Data()), boot_(Data) {}

    std::size_t EntryOf(std::string_view shortName) const { return OffsetOf(Data, shortName); }
    std::uint32_t ClusterOf(std::string_view shortName) const {
        const std::size_t entry = EntryOf(shortName);
        return ByteView(Data).U16(entry + 0x1A) |
               (boot_.FatType() == fkFat32 ? std::uint32_t{ByteView(Data).U16(entry + 0x14)} << 16 : 0);
    }
    std::size_t OffsetOfCluster(std::uint32_t cluster) const {
        return (boot_.FirstDataSector() + std::size_t{cluster - 2} * boot_.SectorsPerCluster) * boot_.BytesPerSector;
    }

    void SetCluster(std::size_t entry, std::uint32_t cluster) {
        Poke(Data, entry + 0x14, 2, cluster >> 16);
        Poke(Data, entry + 0x1A, 2, cluster);
    }
    /// In every copy of the table, unless `copy` names one.
    void SetLink(std::uint32_t cluster, std::uint32_t value, std::optional<std::uint32_t> copy = {}) {
        for (std::uint32_t n = 0; n < boot_.FatCount; ++n) {
            if (!copy || *copy == n)
                SetLinkAt((boot_.ReservedSectors + n * std::size_t{boot_.SectorsPerFat}) * boot_.BytesPerSector,
                          cluster, value);
        }
    }
    void PutEntry(std::size_t entry, std::string_view shortName, std::uint8_t attributes, std::uint32_t cluster) {
        PokeText(Data, entry, shortName);
        Poke(Data, entry + 0x0B, 1, attributes);
        SetCluster(entry, cluster);
    }
    /// Replaces a long name of at most 13 ASCII characters.
    void SetLongName(std::size_t entry, std::string_view name) {
        SetLongName(entry, std::u16string(name.begin(), name.end()));
    }
    /// Replaces a long name of one piece, at most 13 characters.
    void SetLongName(std::size_t entry, std::u16string_view name) {
        std::size_t next = 0;
        for (const std::size_t at : {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30})
            Poke(Data, entry - 32 + at, 2, next < name.size() ? name[next++] : 0);
    }
    /// A piece of a long name of at most 13 ASCII characters, numbered as the only one.
    void PutPiece(std::size_t entry, std::string_view name) {
        Poke(Data, entry, 1, 0x41);
        Poke(Data, entry + 0x0B, 1, 0x0F);
        SetLongName(entry + 32, name);
    }
    /// The first copy of the table.
    FatTable Table() const {
        const auto begin = Data.begin() + std::ptrdiff_t{boot_.ReservedSectors} * boot_.BytesPerSector;
        return {Bytes(begin, begin + std::ptrdiff_t{boot_.SectorsPerFat} * boot_.BytesPerSector), boot_.FatType(),
                boot_.CountOfClusters()};
    }

    Bytes Data;

private:
    void SetLinkAt(std::size_t table, std::uint32_t cluster, std::uint32_t value) {
        if (boot_.FatType() == fkFat12) {
            // Two entries share three bytes.
            const std::size_t at = table + cluster * 3 / 2;
            const std::uint32_t word = ByteView(Data).U16(at);
            Poke(Data, at, 2, cluster % 2 == 0 ? (word & 0xF000) | (value & 0xFFF) : (word & 0xF) | (value << 4));
            return;
        }
        const std::size_t width = boot_.FatType() == fkFat32 ? 4 : 2;
        Poke(Data, table + cluster * width, width, value);
    }

    FatParameters boot_;
};

} // namespace partiscope
