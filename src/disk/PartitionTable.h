#pragma once

#include "disk/Drives.h"
#include "disk/PartitionEntry.h"

namespace partiscope {

/// What became of the partition indexes when the list changed.
class Renumbering {
public:
    explicit Renumbering(std::vector<int> newIndexes) : newIndexes_(std::move(newIndexes)) {}

    /// `NoPartition` for an entry that is gone.
    int operator()(int oldIndex) const {
        const auto index = static_cast<std::size_t>(oldIndex);
        return index < newIndexes_.size() ? newIndexes_[index] : NoPartition;
    }

private:
    std::vector<int> newIndexes_;
};

/// The one list of everything that can be opened. A partition index is a position in it and holds until `Refresh`.
class TPartitionTable {
public:
    /// Scans the disks at once. `includeRemovable` takes in the floppy drives.
    TPartitionTable(Drives& drives, bool includeRemovable);

    const tPartArray& Items() const { return items_; }
    int Count() const { return static_cast<int>(items_.size()); }
    /// These give null where there is no such entry.
    const TPartitionEntry* Find(int index) const;
    const TPartitionEntry* FirstOfDisk(int diskID) const;

    /// `NoPartition` when no entry has the letter.
    int IndexOfLetter(char letter) const;

    /// Mounts a volume image or a disk image. A failure is reported and leaves the list as it was.
    bool AddImage(const std::string& fileName);
    void MarkUnmounted(int index);
    /// Scans again and puts the user's images behind what it found.
    Renumbering Refresh();

    /// -1 for an index outside the list.
    int GetPartitionType(int index) const;
    std::string GetPartitionName(int index, bool shortForm) const;
    std::string GetPartitionSizeText(int index) const;
    std::string GetDiskName(int diskID) const;
    /// In bytes; -1 when it cannot be found out, 0 for an image that is not in the list.
    std::int64_t GetDiskSize(int diskID) const;

    /// Whether writing to this file would change a disk or image of the list, under whatever name.
    bool IsSource(const std::filesystem::path& file) const;
    /// Whether a host folder, existing or not, lies on the entry's volume.
    bool HoldsFolder(int index, const std::filesystem::path& folder) const;

private:
    void ScanDisks();
    void ScanPhysicalDisks();
    void GiveLetters();
    void ScanDynamicVolumes();
    void AddRemovableDrive(char letter);
    void AddRemovableMedium(int diskID, host::Source& medium, const TDriveParams& params);
    bool Mount(const std::string& fileName, bool byUser);
    void AddDisk(host::Source& disk, const TPartitionEntry& pattern);
    void AddPartition(TPartitionEntry entry, host::Source* disk);
    char FindDriveLetter(const TPartitionEntry& entry) const;
    const host::DriveLetter* FindLetter(char letter) const;
    int NewDiskID(int base) const;
    std::string PhysicalDiskName(int diskID) const;

    Drives& drives_;
    bool includeRemovable_;
    tPartArray items_;
    /// During a rescan, the images waiting to be put back; their ids stay taken.
    tPartArray carried_;
    std::vector<std::string> diskNames_;
    std::vector<host::DriveLetter> letters_;
};

} // namespace partiscope
