/*
 * Builds the list of partitions and volumes on the disks and in mounted images, and answers
 * questions about it by index, drive letter or disk id. A scan collects disk names and letters,
 * adds the entries of each disk, matches letters to them and last mounts the volumes of dynamic
 * disks. New entries go through AddPartition, which completes them and puts them at the end.
 * Callers hold on to indexes, so unmounting only marks an entry, and Refresh, which builds the
 * list anew, returns where each old index has gone.
 */
#include "disk/PartitionTable.h"

#include "disk/BootSector.h"
#include "disk/DriveIdentification.h"
#include "disk/PartitionWalk.h"
#include "foundation/Format.h"
#include "foundation/Report.h"
#include "foundation/Unicode.h"

#include <utility>

namespace partiscope {
namespace {

constexpr std::size_t MaxLabelCharacters = 13;

void LogLine(std::string_view text, std::error_code error = {}) {
    ReportError(rmPTable, ErrorCode::None, error, rlDebug, text);
}

void LogDiskAdded(int diskID) {
    LogLine(FormatText("Disk Added %d", diskID));
}

void LogImageAdded(int diskID) {
    LogLine(FormatText("AddImage With ID: %d", diskID));
}

void ReportUnreadableBootSector(std::uint64_t sector, std::error_code error) {
    ReportError(rmPTable, ErrorCode::Read, error, rlError, FormatText("Sector: %d  Size: %d", sector, StandardSector));
}

bool IsMissing(std::error_code error) {
    return error == std::errc::no_such_file_or_directory;
}

/// 0 for a sector that begins no FAT volume.
std::uint8_t FatTypeOf(ByteView boot) {
    const TFsKind kind = DetectBootSectorFS(boot).Kind;
    return kind != fkNtfs ? TypeOfFileSystemKind(kind) : 0;
}

bool SameVolume(const TPartitionEntry& a, const TPartitionEntry& b) {
    // Where either entry has a place, the places alone decide about the start, and an entry with
    // one never equals an entry without. Otherwise byte offset and file name must agree. The disk
    // id counts only where there is no file name, since the ids of paths are given out anew by
    // each scan.
    const bool sameStart = a.Start || b.Start ? a.Start == b.Start
                                              : a.StartByte() == b.StartByte() && a.FileName == b.FileName &&
                                                    (a.DiskID == b.DiskID || !a.FileName.empty());
    return sameStart && a.Kind == b.Kind && a.SectorCount == b.SectorCount && a.Type == b.Type && a.Serial == b.Serial;
}

std::string FloppyName(char letter) {
    return LngText(Msg::FloppyDrive) + ' ' + letter + ':';
}

} // namespace

TPartitionTable::TPartitionTable(Drives& drives, bool includeRemovable)
    : drives_(drives), includeRemovable_(includeRemovable) {
    ScanDisks();
}

const TPartitionEntry* TPartitionTable::Find(int index) const {
    // Any index outside the list, NoPartition included, gives null. The pointer holds only until
    // the list next grows or is rebuilt.
    return index >= 0 && index < Count() ? &items_[static_cast<std::size_t>(index)] : nullptr;
}

const TPartitionEntry* TPartitionTable::FirstOfDisk(int diskID) const {
    const auto found = std::ranges::find(items_, diskID, &TPartitionEntry::DiskID);
    return found != items_.end() ? &*found : nullptr;
}

const host::DriveLetter* TPartitionTable::FindLetter(char letter) const {
    const auto found = std::ranges::find(letters_, letter, &host::DriveLetter::Letter);
    return found != letters_.end() ? &*found : nullptr;
}

int TPartitionTable::IndexOfLetter(char letter) const {
    const auto found = std::ranges::find(items_, letter, &TPartitionEntry::Letter);
    // 0 stands for no letter, and without this test it would match the first entry that has none.
    return letter != 0 && found != items_.end() ? static_cast<int>(found - items_.begin()) : NoPartition;
}

// The search starts behind the number of entries at or above the base and goes up to the first
// free id. With a base of 257 and nothing there the id is 258; if an image with id 65536 has three
// entries, the next volume gets 261. Gaps do no harm, but two disks must not share an id.
int TPartitionTable::NewDiskID(int base) const {
    const auto atOrAbove = std::ranges::count_if(items_, [&](const TPartitionEntry& e) { return e.DiskID >= base; });
    int id = base + 1 + static_cast<int>(atOrAbove);
    // During Refresh the user's mounted entries are in `carried_` and not in `items_`, and their
    // ids must stay taken.
    while (FirstOfDisk(id) != nullptr || std::ranges::find(carried_, id, &TPartitionEntry::DiskID) != carried_.end())
        ++id;
    return id;
}

void TPartitionTable::ScanDisks() {
    host::Disks& host = drives_.Host();
    host.Rescan();
    diskNames_ = drives_.IsNT() ? ScanScsiDevices(host) : ScanIdeDrives(host);
    // The look for floppy drives below needs the letters already, although GiveLetters reads them
    // again.
    letters_ = host.Letters();

    if (drives_.IsNT() && includeRemovable_) {
        for (const char letter : {'A', 'B'}) {
            if (const auto* drive = FindLetter(letter); drive != nullptr && drive->Type == host::DriveType::Removable)
                AddRemovableDrive(letter);
        }
    }
    ScanPhysicalDisks();
    GiveLetters();
    // This comes after GiveLetters, because only letters that no entry has taken can belong to a
    // dynamic volume.
    if (drives_.IsNT() && std::ranges::find(items_, DynamicDiskType, &TPartitionEntry::Type) != items_.end())
        ScanDynamicVolumes();
}

void TPartitionTable::ScanPhysicalDisks() {
    for (int id = 0; id <= LastPhysicalDiskID; ++id) {
        const auto params = drives_.GetDriveParams(id);
        // A number without geometry is only skipped, as higher ones may exist: fixed disks of the
        // 9x family begin at 128.
        if (!params)
            continue;
        const auto disk = drives_.OpenPhysicalDrive(id);
        // Any other failure to open keeps the disk in the list, as an entry of the kind
        // ekUnopenedDrive.
        if (IsMissing(disk.Error()))
            break;

        TPartitionEntry pattern{.Kind = params->Removable ? ekRemovableDiskPartition : ekPartition,
                                .DiskID = id,
                                .BytesPerSector = params->BytesPerSector};
        if (!disk) {
            LogDiskAdded(id);
            pattern.Kind = ekUnopenedDrive;
            AddPartition(pattern, nullptr);
            ReportError(rmPTable, ErrorCode::None, disk.Error(), rlWarning, FormatText("Drive: %d", id));
        } else if (drives_.IsNT() || id >= FirstBiosFixedDisk) {
            // These disks are searched for partitions; a lower number on the 9x family is taken as
            // one volume.
            AddDisk(**disk, pattern);
        } else if (includeRemovable_) {
            AddRemovableMedium(id, **disk, *params);
        }
    }
}

void TPartitionTable::GiveLetters() {
    // Systems number a disk's logical partitions behind all its primary ones.
    std::vector<host::DriveVolume> volumes;
    for (const bool logical : {false, true}) {
        for (const TPartitionEntry& entry : items_) {
            if (entry.Serial && entry.Logical == logical)
                volumes.push_back({entry.DiskID, entry.StartByte(), entry.ByteCount(), *entry.Serial});
        }
    }
    drives_.Host().AnnounceVolumes(volumes);
    // Read again after the announcement, so that the matching below works with what the host now
    // says of its letters.
    letters_ = drives_.Host().Letters();

    for (TPartitionEntry& entry : items_) {
        // The letter must be stored at once, because FindDriveLetter sees from the list which
        // letters are taken. Entries that came with a letter, such as floppy drives, keep it.
        if (entry.Letter == 0)
            entry.Letter = FindDriveLetter(entry);
        if (const host::DriveLetter* drive = FindLetter(entry.Letter)) {
            entry.VolumeLabel = FirstCharacters(drive->Label, MaxLabelCharacters);
            // This serves entries whose boot sector gave no serial number. It comes too late for
            // the announcement above, which covers only volumes recognised on the disk itself.
            if (!entry.Serial)
                entry.Serial = drive->Serial;
        }
    }
}

/// A dynamic disk's volumes are in no partition table, but the system has letters for them.
void TPartitionTable::ScanDynamicVolumes() {
    for (const host::DriveLetter& drive : letters_) {
        // Mount adds to `items_` and leaves `letters_` alone, so the loop may go on. As the user
        // did not mount these, Refresh drops them and this scan finds them again.
        if (drive.Type == host::DriveType::Fixed && IndexOfLetter(drive.Letter) == NoPartition)
            Mount(host::LetterDevicePath(drive.Letter), false);
    }
}

void TPartitionTable::AddRemovableDrive(char letter) {
    const std::string path = host::LetterDevicePath(letter);
    // The drive is opened only to see whether that works, and is closed again at once. A missing
    // one is passed over silently, any other error is reported, and neither gets an entry.
    if (const auto error = drives_.Host().OpenPath(path).Error()) {
        if (!IsMissing(error))
            ReportError(rmPTable, ErrorCode::ImageCorrupted, error, rlError, path);
        return;
    }
    const int id = NewDiskID(VolumeIDBase);
    LogDiskAdded(id);
    const auto geometry = drives_.GetDriveParamsByName(path);
    if (IsMissing(geometry.Error()))
        return;
    if (!geometry)
        LogLine(std::string("- ") + letter + ':', geometry.Error());

    // Where the geometry failed for another reason than a missing drive, the entry is still made,
    // from default values. Its type is assumed to be FAT12 without reading the medium.
    const TDriveParams params = geometry.ValueOr({});
    AddPartition({.Kind = ekRemovableVolume,
                  .DiskID = id,
                  .Letter = letter,
                  .SectorCount = params.TotalSectors,
                  .Type = TypeOfFileSystemKind(fkFat12),
                  .FileName = path,
                  .BytesPerSector = params.BytesPerSector},
                 nullptr);
    LogImageAdded(id);
}

void TPartitionTable::AddRemovableMedium(int diskID, host::Source& medium, const TDriveParams& params) {
    LogLine(FormatText("Try to Add RemoveableImage %d", diskID));
    const auto boot = ReadBootSector(medium, 0);
    // Type 0 covers both an unreadable sector and an unknown file system. The medium is listed
    // either way, after a warning that tells the two apart.
    const std::uint8_t type = boot ? FatTypeOf(*boot) : 0;
    if (!boot)
        ReportError(rmPTable, ErrorCode::Read, boot.Error(), rlWarning,
                    FormatText("Disk: %d  Sector: %d  Size: %d", diskID, 0, StandardSector));
    else if (type == 0)
        ReportError(rmPTable, ErrorCode::WrongPartition, {}, rlWarning, "Unknow FS");

    LogDiskAdded(diskID);
    AddPartition({.Kind = ekRemovableVolume,
                  .DiskID = diskID,
                  .Letter = static_cast<char>('A' + diskID),
                  .SectorCount = params.TotalSectors,
                  .Type = type,
                  .BytesPerSector = params.BytesPerSector},
                 nullptr);
}

void TPartitionTable::AddDisk(host::Source& disk, const TPartitionEntry& pattern) {
    LogDiskAdded(pattern.DiskID);
    const tPartArray partitions = WalkPartitions(disk, pattern);
    for (const TPartitionEntry& partition : partitions)
        AddPartition(partition, &disk);
    if (!partitions.empty())
        return;

    // A disk without partitions still gets one entry, so that FirstOfDisk can find it and it can
    // be shown.
    TPartitionEntry marker = pattern;
    marker.Kind = ekNoPartitions;
    marker.BytesPerSector = StandardSector;
    AddPartition(marker, nullptr);
    ReportError(rmPTable, ErrorCode::NoPartitionsFound, {}, rlWarning,
                FormatText("Disk %d (%s)", pattern.DiskID, GetDiskName(pattern.DiskID)));
}

/// With `disk`, the entry's own boot sector settles its exact type and its serial number.
void TPartitionTable::AddPartition(TPartitionEntry entry, host::Source* disk) {
    const bool physical = IsPhysicalDisk(entry.DiskID);
    // Partitions of a disk image are read only if their type is HugeFatType, so the others get no
    // serial number here. Callers that pass no disk have settled type and serial number themselves
    // or have none to give.
    if (disk != nullptr && (physical || entry.Type == HugeFatType)) {
        if (const auto boot = ReadBootSector(*disk, entry.StartByte())) {
            if (entry.Type == HugeFatType && FatTypeOf(*boot) != 0)
                entry.Type = FatTypeOf(*boot);
            if (BeginsVolume(*boot, entry.ByteCount()))
                entry.Serial = VolumeSerial(*boot);
        } else if (HasReader(entry.Type)) {
            ReportUnreadableBootSector(entry.StartSector, boot.Error());
        }
    }
    // The place is that of the whole disk or file, moved on to where the entry begins: for sector
    // 2048 with 512 bytes each, by 1048576 bytes. An entry whose place is unknown keeps an empty
    // `Start`.
    if (const auto place =
            physical ? drives_.Host().DrivePlace(entry.DiskID) : drives_.Host().PathPlace(entry.FileName))
        entry.Start = place->Advanced(entry.StartByte());
    // Counted before the entry itself is added, so the first of a disk gets 1 and one that follows
    // two others gets 3.
    entry.PartNumber = 1 + static_cast<int>(std::ranges::count(items_, entry.DiskID, &TPartitionEntry::DiskID));
    items_.push_back(std::move(entry));
}

char TPartitionTable::FindDriveLetter(const TPartitionEntry& entry) const {
    if (!entry.Serial || !HasReader(entry.Type) || IsHiddenType(entry.Type))
        return 0;
    // Serial numbers are the last resort: a disk and its clone share them, so each letter is given out once.
    for (const host::DriveLetter& drive : letters_) {
        // A letter whose place is known is matched by place alone, even if that fails; the serial
        // number is compared only for a letter without one.
        const bool same = drive.Start ? drive.Start == entry.Start : drive.Serial == entry.Serial;
        if (same && drive.Letter != 'A' && drive.Type != host::DriveType::Other &&
            IndexOfLetter(drive.Letter) == NoPartition)
            return drive.Letter;
    }
    return 0;
}

bool TPartitionTable::AddImage(const std::string& fileName) {
    return Mount(fileName, true);
}

// The first sector decides what the file is: a FAT or NTFS boot sector makes it one volume, and
// otherwise the boot mark makes it a disk image with partitions. An image in which no partition is
// found still counts as mounted, with a marker entry from AddDisk.
bool TPartitionTable::Mount(const std::string& fileName, bool byUser) {
    const auto image = drives_.Host().OpenPath(fileName);
    if (!image) {
        ReportError(rmPTable, ErrorCode::ImageCorrupted, image.Error(), rlError, fileName);
        return false;
    }
    const auto first = ReadBootSector(**image, 0);
    if (!first) {
        ReportUnreadableBootSector(0, first.Error());
        return false;
    }

    TPartitionEntry entry{.FileName = fileName, .MountedByUser = byUser};
    // This test has to come first, because boot sectors of volumes usually carry the same mark at
    // byte 510 as a partition table does.
    if (const DetectedVolume volume = DetectBootSectorFS(*first); volume.Kind != fkUnknown) {
        entry.Kind = ekVolumeImage;
        // The id must be set before AddPartition, which takes ids up to 255 for physical disks and
        // would look for the place of disk 0 and not of the file.
        entry.DiskID = NewDiskID(VolumeIDBase);
        entry.SectorCount = volume.TotalSectors;
        entry.Type = TypeOfFileSystemKind(volume.Kind);
        entry.BytesPerSector = volume.BytesPerSector;
        entry.Serial = VolumeSerial(*first);
        LogDiskAdded(entry.DiskID);
        AddPartition(entry, nullptr);
        LogImageAdded(entry.DiskID);
        return true;
    }
    // Only the first byte of the mark is looked at. It is 0x55 in the usual order, and 0xAA is
    // accepted too.
    if (const std::uint8_t mark = ByteView(*first).U8(510); mark != 0x55 && mark != 0xAA) {
        ReportError(rmPTable, ErrorCode::ImageCorrupted, {}, rlError, fileName);
        return false;
    }
    entry.Kind = ekDiskImagePartition;
    entry.DiskID = NewDiskID(DiskImageIDBase);
    entry.BytesPerSector = GuessSectorSize(**image);
    AddDisk(**image, entry);
    return true;
}

void TPartitionTable::MarkUnmounted(int index) {
    // Only this one entry changes, not others of the same image, and an index outside the list
    // throws. An entry the user mounted stays marked through Refresh, which carries it over
    // whatever its kind.
    items_.at(static_cast<std::size_t>(index)).Kind = ekUnmountedImage;
}

// Scans anew and returns the new index of each old entry, or NoPartition for one that is gone.
// Entries mounted by the user are set aside during the scan and put back behind its results.
Renumbering TPartitionTable::Refresh() {
    const tPartArray before = std::exchange(items_, {});
    std::ranges::copy_if(before, std::back_inserter(carried_), &TPartitionEntry::MountedByUser);
    ScanDisks();

    std::vector<int> newIndexes;
    int nextCarried = Count();
    for (const TPartitionEntry& old : before) {
        // Carried entries keep their order, so their indexes are known before they are added: if
        // the scan finds 5 entries, two mounted ones get 5 and 6.
        int found = old.MountedByUser ? nextCarried++ : NoPartition;
        for (int i = 0; i < Count() && found == NoPartition; ++i) {
            // Each new entry is claimed once, so two old entries that look alike do not end up at
            // the same index.
            if (SameVolume(old, *Find(i)) && std::ranges::find(newIndexes, i) == newIndexes.end())
                found = i;
        }
        newIndexes.push_back(found);
    }
    // Added only after the matching, since Count() must cover just the scanned entries until then.
    items_.insert(items_.end(), carried_.begin(), carried_.end());
    carried_.clear();
    return Renumbering(std::move(newIndexes));
}

int TPartitionTable::GetPartitionType(int index) const {
    const TPartitionEntry* entry = Find(index);
    return entry != nullptr ? entry->Type : -1;
}

std::string TPartitionTable::GetPartitionName(int index, bool shortForm) const {
    const TPartitionEntry* entry = Find(index);
    if (entry == nullptr)
        return "\\";
    if (entry->Kind == ekNoPartitions)
        return ErrorText(ErrorCode::NoPartitionsFound);
    if (entry->Letter == 0) {
        // Entries without a letter are numbered within their type, this one included, so the third
        // such entry gets number 3. Unmounted ones still count, which keeps the numbers behind
        // them steady.
        const auto number = std::count_if(items_.data(), entry + 1, [&](const TPartitionEntry& other) {
            return other.Type == entry->Type && other.Letter == 0;
        });
        return FormatText("%s %s %d", PartitionTypeName(entry->Type), "Volume", number);
    }
    const std::string name{entry->Letter, ':'};
    return shortForm || entry->VolumeLabel.empty() ? name : name + FormatText(" (%s)", entry->VolumeLabel);
}

std::string TPartitionTable::GetPartitionSizeText(int index) const {
    const TPartitionEntry& entry = items_.at(static_cast<std::size_t>(index));
    return entry.SectorCount == 0 ? "(empty)" : FormatSize(static_cast<std::int64_t>(entry.ByteCount()));
}

std::string TPartitionTable::PhysicalDiskName(int diskID) const {
    const bool nt = drives_.IsNT();
    if (!nt && diskID <= 1)
        return FloppyName(static_cast<char>('A' + diskID));
    if (!nt && diskID < FirstBiosFixedDisk)
        return FormatText(LngText(Msg::RemovableDisk), diskID);
    // The list of names starts with the first fixed disk, which is 0 on NT and 128 on the 9x
    // family. Without a name, the number shown counts from 0 on NT and from 1 on the other, so id
    // 129 is shown as 2.
    const auto position = static_cast<std::size_t>(nt ? diskID : diskID - FirstBiosFixedDisk);
    if (position < diskNames_.size())
        return diskNames_[position];
    return FormatText(LngText(Msg::PhysicalDisk), nt ? position : position + 1);
}

std::string TPartitionTable::GetDiskName(int diskID) const {
    std::string name;
    if (IsPhysicalDisk(diskID))
        name = PhysicalDiskName(diskID);
    else if (const TPartitionEntry* entry = FirstOfDisk(diskID))
        name = entry->Kind == ekRemovableVolume ? FloppyName(entry->Letter)
                                                : std::filesystem::path(entry->FileName).filename().string();
    std::ranges::replace(name, '\\', '/');
    return name;
}

// The result is -1 where the size cannot be found out, and 0 for an id that no entry has. A file
// is opened anew, so its size is the present one.
std::int64_t TPartitionTable::GetDiskSize(int diskID) const {
    if (IsPhysicalDisk(diskID)) {
        const auto params = drives_.GetDriveParams(diskID);
        return params ? static_cast<std::int64_t>(params->TotalSectors * params->BytesPerSector) : -1;
    }
    const TPartitionEntry* entry = FirstOfDisk(diskID);
    if (entry == nullptr)
        return 0;
    const auto source = drives_.Host().OpenPath(entry->FileName);
    if (!source) {
        ReportError(rmPTable, ErrorCode::None, source.Error(), rlError);
        return -1;
    }
    return static_cast<std::int64_t>((*source)->Size());
}

bool TPartitionTable::IsSource(const std::filesystem::path& file) const {
    const auto target = drives_.Host().PathPlace(file);
    // `target` may be empty; the return line tests it before this can run.
    const auto isTarget = [&](const std::optional<host::Place>& place) { return place && place->SameStore(*target); };
    // An image may have been renamed, or replaced under its name, since it was mounted.
    return target && std::ranges::any_of(items_, [&](const TPartitionEntry& entry) {
               return entry.Kind != ekUnmountedImage &&
                      (isTarget(entry.Start) || isTarget(drives_.Host().PathPlace(entry.FileName)));
           });
}

bool TPartitionTable::HoldsFolder(int index, const std::filesystem::path& folder) const {
    const TPartitionEntry* entry = Find(index);
    // Without the test of `Start`, an entry and a folder whose places are both unknown would count
    // as equal.
    return entry != nullptr && entry->Start && entry->Start == drives_.Host().FolderPlace(folder);
}

} // namespace partiscope
