#pragma once

#include "disk/Drives.h"
#include "disk/PartitionTypes.h"
#include "foundation/ByteView.h"
#include "foundation/Texts.h"

#include <optional>

namespace partiscope {

/// The parameter block of a FAT boot sector as it stands, unchecked.
struct FatParameters {
    explicit FatParameters(ByteView boot);

    /// Why no volume of at most this size can be laid out so; null when one can.
    std::optional<Msg> LayoutFault(std::uint64_t readableBytes) const;

    /// These need sizes of sector and cluster that are not 0.
    std::uint32_t RootDirSectors() const;
    std::uint64_t FirstDataSector() const;
    std::uint32_t CountOfClusters() const;
    TFsKind FatType() const;

    std::uint32_t BytesPerSector;
    std::uint32_t SectorsPerCluster;
    std::uint32_t ReservedSectors;
    std::uint32_t FatCount;
    std::uint32_t RootEntries;
    std::uint32_t TotalSectors;
    std::uint32_t SectorsPerFat;
    std::uint32_t RootCluster;
    /// It has neither a root area nor a 16-bit FAT size, as only FAT32 can.
    bool Fat32Layout;
    /// The copies of the FAT are kept alike, unless FAT32's flags say that only one is in use.
    bool MirroredFats;
    /// The copy in use where only one is.
    std::uint32_t ActiveFat;
};

bool HasNtfsName(ByteView boot);

struct DetectedVolume {
    TFsKind Kind = fkUnknown;
    std::uint64_t TotalSectors = 0;
    std::uint32_t BytesPerSector = 0;
};

DetectedVolume DetectBootSectorFS(ByteView boot);

/// Whether a partition of this size that begins so holds a FAT or NTFS volume, of whatever sector size.
bool BeginsVolume(ByteView boot, std::uint64_t partitionBytes);
std::uint32_t VolumeSerial(ByteView boot);

/// The 512 bytes at a byte offset.
host::Result<Bytes> ReadBootSector(host::Source& source, std::uint64_t offset);

} // namespace partiscope
