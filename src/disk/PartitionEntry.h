#pragma once

#include "host/Disks.h"

#include <cstdint>
#include <string>
#include <vector>

namespace partiscope {

enum TEntryKind : std::uint8_t {
    ekPartition,
    ekRemovableDiskPartition,
    ekDiskImagePartition,
    /// A whole floppy or other medium taken as one volume.
    ekRemovableVolume,
    ekUnopenedDrive,
    ekNoPartitions,
    /// An image of one volume, or a volume of a dynamic disk opened by its letter.
    ekVolumeImage,
    /// Stays in the list, so that the indexes behind it hold, but is shown nowhere.
    ekUnmountedImage,
};

struct ChsAddress {
    std::uint32_t Cylinder = 0;
    std::uint8_t Head = 0;
    std::uint8_t Sector = 0;
};

constexpr int VolumeIDBase = 257;
constexpr int DiskImageIDBase = 65535;

/// The index that names no entry.
constexpr int NoPartition = -1;

struct TPartitionEntry {
    TEntryKind Kind = ekPartition;
    int DiskID = 0;
    /// A capital letter, or 0.
    char Letter = 0;
    /// Both in sectors of `BytesPerSector`.
    std::uint64_t StartSector = 0;
    std::uint64_t SectorCount = 0;
    std::uint32_t HiddenSectors = 0;
    /// From 1, among the entries of one disk.
    int PartNumber = 0;
    std::uint8_t Type = 0;
    bool Active = false;
    /// It lies in an extended partition.
    bool Logical = false;
    /// The image file or device path; empty on a physical disk.
    std::string FileName;
    std::string VolumeLabel;
    std::uint32_t BytesPerSector = 0;
    ChsAddress StartCHS;
    ChsAddress EndCHS;

    /// With `Serial`, what a rescan recognises the volume by: disk numbers and letters can change.
    std::optional<host::Place> Start;
    /// Empty where no FAT or NTFS volume was found.
    std::optional<std::uint32_t> Serial;
    /// The user mounted it, so no scan would find it again.
    bool MountedByUser = false;

    std::uint64_t StartByte() const { return StartSector * BytesPerSector; }
    std::uint64_t ByteCount() const { return SectorCount * BytesPerSector; }
    bool IsImage() const { return Kind == ekDiskImagePartition || Kind == ekVolumeImage; }
};

using tPartArray = std::vector<TPartitionEntry>;

} // namespace partiscope
