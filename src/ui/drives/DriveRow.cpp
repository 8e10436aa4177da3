/*
 * Turns the partition table into the rows of the drive page and describes the selected row for the
 * sidebar. ListDriveRows walks the table once and gives each row a DriveRef, by which
 * IsMountedImage later finds the entry or disk again. A partition's DriveRef is its index in the
 * table, so rows go stale when the table's entries change and must then be listed anew.
 */
#include "ui/drives/DriveRow.h"

#include "disk/PartitionTypes.h"
#include "foundation/Format.h"
#include "foundation/Texts.h"

#include <algorithm>

namespace partiscope {
namespace {

struct Appearance {
    DriveGroup Group;
    const char* RowImage;
    /// Null for an entry that has no disk of its own.
    const char* DiskImage;
};

Appearance AppearanceOf(TEntryKind kind) {
    switch (kind) {
    case ekPartition: return {GroupHardDisks, "partition", "disk"};
    case ekRemovableDiskPartition: return {GroupRemovable, "removable", "removable"};
    case ekDiskImagePartition: return {GroupImages, "image", "image"};
    case ekRemovableVolume: return {GroupRemovable, "floppy", nullptr};
    case ekVolumeImage: return {GroupImages, "image", nullptr};
    default: return {GroupCommon, "error", "error"};
    }
}

} // namespace

// A disk row is added when the disk id differs from that of the entry before, so a disk gets a
// single row only while its entries stand together. Disk ids 1, 1, 2 give disk rows ahead of the
// first and the third entry.
std::vector<DriveRow> ListDriveRows(const TPartitionTable& table, bool showPhysicalDrives) {
    std::vector<DriveRow> rows;
    int lastDisk = -1;
    for (int index = 0; index < table.Count(); ++index) {
        const TPartitionEntry& entry = *table.Find(index);
        if (entry.Kind == ekUnmountedImage)
            continue;
        const Appearance look = AppearanceOf(entry.Kind);
        if (entry.DiskID != lastDisk && look.DiskImage != nullptr && showPhysicalDrives)
            rows.push_back({GroupPhysical, table.GetDiskName(entry.DiskID), look.DiskImage, "",
                            FormatSize(table.GetDiskSize(entry.DiskID)), DriveRef::Disk(entry.DiskID)});
        // Updated before the type filter, so that a disk whose first partition gets no row is not
        // listed again at its second.
        lastDisk = entry.DiskID;
        if (IsNTFSType(entry.Type) || IsHiddenType(entry.Type) || entry.Kind == ekVolumeImage)
            rows.push_back({look.Group, table.GetPartitionName(index, false), look.RowImage,
                            PartitionTypeName(entry.Type), table.GetPartitionSizeText(index), DriveRef(index)});
    }
    return rows;
}

bool HasNtfsPartition(const TPartitionTable& table) {
    return std::ranges::any_of(table.Items(), IsNTFSType, &TPartitionEntry::Type);
}

bool IsMountedImage(const TPartitionTable& table, DriveRef drive) {
    // No table entry stands for a whole disk, so the id alone decides. DriveRef data -12, for
    // example, is disk 2.
    if (drive.IsDisk())
        return drive.Index() > DiskImageIDBase;
    const TPartitionEntry* entry = table.Find(drive.Index());
    return entry != nullptr && entry->IsImage();
}

SelectionSummary SummarizeDrive(const TPartitionTable& table, const DriveRow* row, bool haveSearchResults) {
    SelectionSummary summary;
    // Appends to the summary, so the order of the calls is the order of the tasks.
    const auto task = [&](Msg caption, Msg hint, Command id, const char* image = "task") {
        summary.Tasks.push_back({LngText(caption), LngText(hint), id, image});
    };
    if (row == nullptr) {
        summary.Status = LngText(Msg::MyComputer);
        task(Msg::RefreshList, Msg::RefreshListHint, Command::RescanDrives);
        task(Msg::MountImage, Msg::MountImage, Command::MountImage);
        if (haveSearchResults)
            task(Msg::SearchResults, Msg::SearchResults, Command::ShowSearchResults);
        return summary;
    }

    // Disk rows are listed with an empty file system text, so their details leave that line out.
    if (row->Drive.IsDisk()) {
        summary.Status = row->Caption;
        summary.Details = {row->Caption, FormatText(LngText(Msg::DriveSize), row->SizeText)};
    } else {
        summary.Status = row->Caption + ' ' + row->SizeText;
        summary.Details = {row->Caption, LngText(Msg::FileSystemColumn) + ": " + row->FileSystemText,
                           FormatText(LngText(Msg::DiskSize), row->SizeText)};
    }
    task(Msg::Open, Msg::OpenHint, Command::OpenDrive);
    if (IsMountedImage(table, row->Drive))
        task(Msg::UnmountImage, Msg::UnmountImageHint, Command::UnmountImage, "unmount");
    task(Msg::CreateImage, Msg::CreateImageHint, Command::CreateImage);
    task(Msg::Properties, Msg::PropertiesHint, Command::DriveProperties);
    return summary;
}

} // namespace partiscope
