#pragma once

#include "support/HostFiles.h"

#include <chrono>

// Volumes and disks for tests, as bytes. Paths on a volume have "/" between the names and none in front.

namespace partiscope {

constexpr std::size_t KiB = 1024;
constexpr std::size_t MiB = 1024 * KiB;
constexpr std::size_t GiB = 1024 * MiB;

/// Contents in which no two clusters are alike. NTFS can compress the first, but not the second.
/// tests/volumes/make-fixtures has the same two.
std::string Prose(std::size_t size);
std::string Noise(std::size_t size, std::uint32_t seed = 1);

/// Writes a little-endian field.
void Poke(Bytes& bytes, std::size_t offset, std::size_t width, std::uint64_t value);
void PokeText(Bytes& bytes, std::size_t offset, std::string_view text);
/// Throws when the text is not there.
std::size_t OffsetOf(const Bytes& bytes, std::string_view text, std::size_t from = 0);

struct FatFormat {
    int Bits = 12;
    /// 0 for about the least that has this many bits with clusters of one sector.
    std::size_t Size = 0;
    std::uint32_t SectorsPerCluster = 1;
    std::uint32_t SectorSize = 512;
    std::uint32_t Serial = 0x12345678;
    /// A label is also an entry of the root folder.
    std::string Label;
};

/// A volume that mkfs.fat formats and mtools fill.
class FatImage {
public:
    explicit FatImage(const FatFormat& format = {});

    /// Both create the folders on the way. Entries lie in the order in which they are added.
    FatImage& Add(const std::string& path, std::string_view content,
                  std::chrono::sys_seconds modified = std::chrono::sys_days(std::chrono::year(2004) / 3 / 15));
    FatImage& AddFolder(const std::string& path);
    /// Many files at once, in no particular order.
    FatImage& AddTree(const FileTree& files);
    FatImage& Delete(const std::string& path);
    FatImage& DeleteFolder(const std::string& path);

    const std::filesystem::path& File() const { return file_; }
    Bytes Data() const { return ReadBytes(file_); }

private:
    TempFolder folder_;
    std::filesystem::path file_ = folder_ / "volume.img";
    std::vector<std::string> folders_;
};

/// Unpacks tests/volumes/NAME.img.xz; make-fixtures there tells what each holds.
Bytes LoadFixture(const std::string& name);

struct PartitionPlan {
    std::uint8_t Type = 0;
    Bytes Volume;
    bool Active = false;
};

/// The sectors that `MakeDisk` leaves before each volume, with the partition sector as their first.
constexpr std::uint32_t PartitionGap = 8;

/// An MBR disk. The logical partitions, if any, lie in an extended one behind the others.
Bytes MakeDisk(const std::vector<PartitionPlan>& primary, const std::vector<PartitionPlan>& logical = {},
               std::uint32_t sectorSize = 512);

} // namespace partiscope
