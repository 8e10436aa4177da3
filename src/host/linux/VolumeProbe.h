#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace partiscope::host {

struct FoundVolume {
    /// In bytes, on the disk.
    std::uint64_t Offset = 0;
    std::uint64_t Size = 0;
    std::uint32_t Serial = 0;
    std::string Label;
};

/// The FAT and NTFS volumes of a disk in partition order, whether or not the kernel knows the partitions.
/// None when the disk may not be read.
std::vector<FoundVolume> FindVolumes(const std::filesystem::path& disk);

} // namespace partiscope::host
