#pragma once

#include "disk/PartitionTable.h"
#include "ui/sidebar/SelectionSummary.h"

namespace partiscope {

/// What a row of the drive page or a drive node of the tree stands for: a partition, a disk, or nothing.
class DriveRef {
public:
    DriveRef() = default;
    /// `data` is a partition index, or -10 minus a disk id.
    explicit DriveRef(int data) : data_(data) {}
    static DriveRef Disk(int diskID) { return DriveRef(FirstDisk - diskID); }

    int Data() const { return data_; }
    bool IsDisk() const { return data_ <= FirstDisk; }
    bool IsPartition() const { return data_ >= 0; }
    explicit operator bool() const { return IsDisk() || IsPartition(); }
    /// The partition index or the disk id.
    int Index() const { return IsDisk() ? FirstDisk - data_ : data_; }

    bool operator==(const DriveRef&) const = default;

private:
    static constexpr int FirstDisk = -10;

    int data_ = NoPartition;
};

/// In the order of the drive page.
enum DriveGroup { GroupCommon, GroupHardDisks, GroupRemovable, GroupPhysical, GroupImages };

struct DriveRow {
    DriveGroup Group = GroupCommon;
    std::string Caption;
    const char* Image = "";
    std::string FileSystemText;
    std::string SizeText;
    DriveRef Drive;
};

/// Only NTFS and hidden partitions, and volume images, get a row; the others are reached by their letter.
std::vector<DriveRow> ListDriveRows(const TPartitionTable& table, bool showPhysicalDrives);

bool HasNtfsPartition(const TPartitionTable& table);
bool IsMountedImage(const TPartitionTable& table, DriveRef drive);

/// `row` is null when none is selected.
SelectionSummary SummarizeDrive(const TPartitionTable& table, const DriveRow* row, bool haveSearchResults);

} // namespace partiscope
