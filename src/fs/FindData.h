#pragma once

#include "foundation/FileTime.h"
#include "fs/FolderPath.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace partiscope {

constexpr std::uint32_t faReadOnly = 0x01;
constexpr std::uint32_t faHidden = 0x02;
constexpr std::uint32_t faSystem = 0x04;
/// A FAT volume's label, which is an entry of its root.
constexpr std::uint32_t faVolumeId = 0x08;
constexpr std::uint32_t faDirectory = 0x10;
constexpr std::uint32_t faArchive = 0x20;
constexpr std::uint32_t faCompressed = 0x800;
/// Our own mark; no volume's bit is passed through to it.
constexpr std::uint32_t faDeleted = 0x8000;

/// The `PartIndex` of an entry of the folder being browsed, as opposed to a search hit.
constexpr int OfCurrentPartition = -1;
/// The `Damage` of an entry that the Recycle Bin still holds.
constexpr std::int8_t InRecycleBin = -1;

/// A directory entry.
struct TFsFindData {
    /// For a search hit, with the path from the volume's root in front.
    std::string FileName;
    /// The folder that holds the entry. The readers leave it to whoever knows the way there.
    FolderPath Folder;
    std::uint64_t Size = 0;
    FileTime CreationTime = 0;
    FileTime LastAccessTime = 0;
    FileTime LastWriteTime = 0;
    /// The first cluster on FAT, the MFT record number on NTFS.
    std::int64_t FileId = 0;
    std::int64_t ParentId = 0;
    /// See `EntryRef`.
    std::optional<std::uint16_t> Sequence;
    std::uint64_t Place = 0;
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
    EntryRef Ref() const { return {FileId, Sequence, IsDeleted(), Place, ParentId, std::string(BareName())}; }
    FolderPath AsFolder() const { return Folder.Below(std::string(BareName()), Ref()); }
    /// From the volume's root, with a backslash in front.
    std::string PathText() const { return Folder.Text().append(BareName()); }

    bool IsFolder() const { return (Attributes & faDirectory) != 0; }
    /// On FAT, the entry that holds the volume's label. NTFS gives the bit no meaning.
    bool HasLabelBit() const { return (Attributes & (faVolumeId | faDirectory)) == faVolumeId; }
    bool IsDeleted() const { return (Attributes & faDeleted) != 0; }
    bool IsSearchHit() const { return PartIndex != OfCurrentPartition; }
    bool IsLevelUp() const { return std::string_view(FileName) == ".."; }
    bool IsDots() const { return std::string_view(FileName) == "." || IsLevelUp(); }
};

} // namespace partiscope
