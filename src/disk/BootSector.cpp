/*
 * Reads the fields of a volume's first sector and derives from them the file system's kind, its
 * size and its serial number. ReadBootSector fetches the bytes; the other functions work only on
 * bytes already in memory. FatParameters copies the fields unchecked, so its calculations come
 * after a test of the sizes they divide by.
 */
#include "disk/BootSector.h"

#include <bit>

namespace partiscope {

// The 16-bit counts win where they are set, and 0 there means that the 32-bit field holds the
// number. The last three members build on earlier ones, so the order of declaration in the class
// matters.
FatParameters::FatParameters(ByteView boot)
    : BytesPerSector(boot.U16(0x0B)), SectorsPerCluster(boot.U8(0x0D)), ReservedSectors(boot.U16(0x0E)),
      FatCount(boot.U8(0x10)), RootEntries(boot.U16(0x11)),
      TotalSectors(boot.U16(0x13) != 0 ? boot.U16(0x13) : boot.U32(0x20)),
      SectorsPerFat(boot.U16(0x16) != 0 ? boot.U16(0x16) : boot.U32(0x24)), RootCluster(boot.U32(0x2C)),
      Fat32Layout(boot.U16(0x16) == 0 && RootEntries == 0),
      MirroredFats(FatCount > 1 && !(Fat32Layout && (boot.U16(0x28) & 0x80) != 0)),
      ActiveFat(MirroredFats || !Fat32Layout ? 0 : boot.U16(0x28) & 0x0F) {}

std::optional<Msg> FatParameters::LayoutFault(std::uint64_t readableBytes) const {
    // A folder's first sector has two entries at least.
    if (BytesPerSector < 64 || !std::has_single_bit(BytesPerSector))
        return Msg::SectorSizeNotValid;
    if (SectorsPerCluster == 0 || FatCount == 0 || SectorsPerFat == 0 || TotalSectors == 0)
        return Msg::BootZeroSize;
    // FirstDataSector divides by the sector size, so this test has to follow the first one. Only
    // the areas ahead of the data must fit into `readableBytes`.
    if (FirstDataSector() >= TotalSectors || FirstDataSector() * BytesPerSector > readableBytes)
        return Msg::FatLargerThanVolume;
    return std::nullopt;
}

std::uint32_t FatParameters::RootDirSectors() const {
    return static_cast<std::uint32_t>(UnitsFor(std::uint64_t{RootEntries} * 32, BytesPerSector));
}

// With 1 reserved sector, 2 FATs of 9 sectors and 224 root entries in sectors of 512 bytes, this
// gives 1 + 18 + 14 = 33.
std::uint64_t FatParameters::FirstDataSector() const {
    return ReservedSectors + std::uint64_t{FatCount} * SectorsPerFat + RootDirSectors();
}

std::uint32_t FatParameters::CountOfClusters() const {
    return static_cast<std::uint32_t>(TotalSectors - FirstDataSector()) / SectorsPerCluster;
}

// A floppy of 2880 sectors whose data begins at 33, with one sector to a cluster, has 2847
// clusters and so is FAT12.
TFsKind FatParameters::FatType() const {
    // Formatters make FAT32 volumes with fewer clusters than the rule allows, when told to.
    if (Fat32Layout || CountOfClusters() >= 65525)
        return fkFat32;
    return CountOfClusters() < 4085 ? fkFat12 : fkFat16;
}

bool HasNtfsName(ByteView boot) {
    return boot.Sub(3, 8).Text() == "NTFS    ";
}

DetectedVolume DetectBootSectorFS(ByteView boot) {
    if (HasNtfsName(boot)) {
        // The limit keeps the size in bytes within 63 bits whatever the sector size says.
        constexpr std::uint64_t MaxSectors = std::uint64_t{1} << 46;
        return {fkNtfs, std::min(boot.U64(0x28), MaxSectors), boot.U16(0x0B)};
    }
    // Boot code in a partition sector can put anything into these fields, so they must look right.
    const FatParameters fat(boot);
    // A cluster size of 0 has no single bit either, which keeps FatType from dividing by 0.
    if ((fat.BytesPerSector != 512 && fat.BytesPerSector != 1024) || !std::has_single_bit(fat.SectorsPerCluster))
        return {};
    return {fat.FatType(), fat.TotalSectors, fat.BytesPerSector};
}

bool BeginsVolume(ByteView boot, std::uint64_t partitionBytes) {
    return HasNtfsName(boot) ? partitionBytes > 0 : !FatParameters(boot).LayoutFault(partitionBytes);
}

// It checks nothing itself, so ask only once the sector is known to begin a volume.
std::uint32_t VolumeSerial(ByteView boot) {
    if (HasNtfsName(boot))
        return boot.U32(0x48);
    return boot.U32(FatParameters(boot).Fat32Layout ? 0x43 : 0x27);
}

host::Result<Bytes> ReadBootSector(host::Source& source, std::uint64_t offset) {
    Bytes sector(StandardSector);
    if (const auto error = ReadRaw(source, offset, sector))
        return error;
    return sector;
}

} // namespace partiscope
