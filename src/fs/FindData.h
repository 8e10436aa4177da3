#pragma once

#include "foundation/FileTime.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace partiscope {

constexpr std::uint32_t faReadOnly = 0x01;
constexpr std::uint32_t faHidden = 0x02;
constexpr std::uint32_t faSystem = 0x04;
constexpr std::uint32_t faDirectory = 0x10;
constexpr std::uint32_t faArchive = 0x20;
constexpr std::uint32_t faCompressed = 0x800;
/// Our own mark; no volume's bit is passed through to it.
constexpr std::uint32_t faDeleted = 0x8000;

/// A directory id is a folder's first cluster on FAT and its MFT record number on NTFS. This one names no folder.
constexpr std::int64_t NoDirId = -1;
/// The `PartIndex` of an entry of the folder being browsed, as opposed to a search hit.
constexpr int OfCurrentPartition = -1;
/// The `Damage` of an entry that the Recycle Bin still holds.
constexpr std::int8_t InRecycleBin = -1;

/// A directory entry.
struct TFsFindData {
    /// For a search hit, with the path from the volume's root in front.
    std::string FileName;
    std::uint64_t Size = 0;
    FileTime CreationTime = 0;
    FileTime LastAccessTime = 0;
    FileTime LastWriteTime = 0;
    /// The first cluster on FAT, the MFT record number on NTFS.
    std::int64_t FileId = 0;
    std::int64_t ParentId = 0;
    std::uint32_t Attributes = 0;
    /// Where the entry's own name begins in `FileName`. Names can hold backslashes, so it cannot be searched for.
    std::uint32_t NameOffset = 0;
    int PartIndex = OfCurrentPartition;
    /// A cache for whoever shows the entry; -1 until looked up.
    mutable int IconIndex = -1;
    /// For a deleted entry, the percentage of its clusters that are in use again.
    std::int8_t Damage = 0;
    TimeBase Times = TimeBase::Utc;

    std::string_view BareName() const { return std::string_view(FileName).substr(NameOffset); }
    bool IsFolder() const { return (Attributes & faDirectory) != 0; }
    bool IsDeleted() const { return (Attributes & faDeleted) != 0; }
    bool IsSearchHit() const { return PartIndex != OfCurrentPartition; }
    bool IsLevelUp() const { return std::string_view(FileName) == ".."; }
    bool IsDots() const { return std::string_view(FileName) == "." || IsLevelUp(); }
};

} // namespace partiscope
