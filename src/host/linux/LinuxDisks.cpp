/*
 * Presents block devices as numbered drives and gives the volumes on them letters from C on.
 * `Rescan` fills the list of drives, `AnnounceVolumes` derives the letters from it, and the other
 * methods look things up in these two lists. Paths are matched with letters by place, that is by
 * the file or medium and the position where a volume starts, and not by device name. Mounts are
 * listed anew for each question, so a volume mounted later is found without a rescan.
 */
#include "host/linux/LinuxDisks.h"

#include "host/linux/InquiryData.h"
#include "host/linux/LinuxSource.h"
#include "host/linux/Mounts.h"
#include "host/linux/Posix.h"

#include <fcntl.h>

#include <algorithm>

namespace partiscope::host {
namespace {

namespace fs = std::filesystem;

/// Resolves the links in as much of the path as exists.
fs::path RealPath(const fs::path& path) {
    std::error_code ignored;
    return fs::weakly_canonical(fs::absolute(path, ignored), ignored);
}

} // namespace

void LinuxDisks::Rescan() {
    drives_ = ListBlockDevices();
    // The letters stem from the former list of drives, so they must go with it.
    letters_.clear();
}

// Appends to `letters_` and starts at C again, so a `Rescan` has to come before each call. Letters
// follow the order of drives, then of volumes: with two volumes on drive 0, the first one of drive
// 1 gets E.
void LinuxDisks::AnnounceVolumes(const std::vector<DriveVolume>& volumes) {
    char letter = 'C';
    for (int drive = 0; drive < std::ssize(drives_); ++drive) {
        const BlockDevice& device = drives_[drive];
        std::vector<DriveVolume> known = volumes;
        // `FindVolumes` gets only what was announced for this drive.
        std::erase_if(known, [&](const DriveVolume& volume) { return volume.Drive != drive; });
        const auto place = Locate(device.Node);
        for (const LabelledVolume& volume : FindVolumes(device.Node, known)) {
            // A volume whose disk cannot be located uses up no letter, and volumes after Z get
            // none. Every stored `Start` therefore has a value, on which the comparisons with
            // mounts rely.
            if (place && letter <= 'Z')
                letters_.push_back({letter++, device, volume, place->Advanced(volume.Offset)});
        }
    }
}

const BlockDevice* LinuxDisks::FindDrive(int drive) const {
    // A negative number turns into a huge index and fails the same test as one past the end.
    const auto index = static_cast<std::size_t>(drive);
    return index < drives_.size() ? &drives_[index] : nullptr;
}

const LinuxDisks::LetteredVolume* LinuxDisks::FindLetter(char letter) const {
    const auto found = std::ranges::find(letters_, letter, &LetteredVolume::Letter);
    return found != letters_.end() ? &*found : nullptr;
}

const LinuxDisks::LetteredVolume* LinuxDisks::FindLetterDevice(const fs::path& path) const {
    const auto found = std::ranges::find_if(
        letters_, [&](const LetteredVolume& volume) { return path == LetterDevicePath(volume.Letter); });
    return found != letters_.end() ? &*found : nullptr;
}

Result<Geometry> LinuxDisks::DriveGeometry(int drive) {
    if (const BlockDevice* device = FindDrive(drive))
        return device->Layout;
    return std::errc::no_such_file_or_directory;
}

OpenedSource LinuxDisks::OpenDrive(int drive) {
    const BlockDevice* device = FindDrive(drive);
    if (device == nullptr)
        return std::errc::no_such_file_or_directory;
    auto source = OpenLinuxSource(device->Node);
    // A disk without a device node, as in a container, must not look like the end of the list of drives.
    if (source.Error() == std::errc::no_such_file_or_directory)
        return std::errc::no_such_device;
    return source;
}

std::optional<Place> LinuxDisks::DrivePlace(int drive) {
    const BlockDevice* device = FindDrive(drive);
    return device != nullptr ? Locate(device->Node) : std::nullopt;
}

Result<Geometry> LinuxDisks::PathGeometry(const fs::path& path) {
    const LetteredVolume* lettered = FindLetterDevice(path);
    // A letter has the geometry of its whole disk, whereas `OpenPath` shows only the volume's
    // stretch of that disk.
    return DeviceGeometry(lettered != nullptr ? lettered->Disk.Node : path);
}

OpenedSource LinuxDisks::OpenPath(const fs::path& path) {
    if (const LetteredVolume* lettered = FindLetterDevice(path))
        return OpenLinuxSource(lettered->Disk.Node, lettered->Volume.Offset, lettered->Volume.Size);
    return OpenLinuxSource(path);
}

std::optional<Place> LinuxDisks::PathPlace(const fs::path& path) {
    const LetteredVolume* lettered = FindLetterDevice(path);
    return lettered != nullptr ? lettered->Start : Locate(path);
}

std::optional<Place> LinuxDisks::FolderPlace(const fs::path& folder) {
    const std::vector<Mount> mounts = ListMounts();
    // Links are resolved first, because a link may lead to another mount than the one its own name
    // lies in.
    const Mount* mount = MountOf(mounts, RealPath(folder));
    return mount != nullptr ? mount->Volume : std::nullopt;
}

std::vector<DriveLetter> LinuxDisks::Letters() {
    std::vector<DriveLetter> letters;
    for (const LetteredVolume& lettered : letters_) {
        const DriveType type = lettered.Disk.Layout.Removable ? DriveType::Removable : DriveType::Fixed;
        letters.push_back({lettered.Letter, type, lettered.Volume.Serial, lettered.Volume.Label, lettered.Start});
    }
    return letters;
}

std::optional<fs::path> LinuxDisks::LetterRoot(char letter) {
    if (const LetteredVolume* lettered = FindLetter(letter)) {
        for (const Mount& mount : ListMounts()) {
            // A mount may show only a subfolder of its volume, as a bind mount does. Such a mount
            // point is not the root of the letter and is passed over.
            if (mount.Volume == lettered->Start && mount.Root == "/")
                return mount.Point;
        }
    }
    return std::nullopt;
}

std::vector<std::string> LinuxDisks::AddressesOf(const std::vector<fs::path>& paths) {
    const std::vector<Mount> mounts = ListMounts();
    std::vector<std::string> addresses;
    for (const fs::path& path : paths) {
        // The entry is added before anything can fail, so the result has as many entries as
        // `paths`, in the same order. An empty one means that the path lies on no lettered volume.
        std::string& address = addresses.emplace_back();
        const fs::path real = RealPath(path);
        const Mount* mount = MountOf(mounts, real);
        if (mount == nullptr)
            continue;
        // A mount without a known volume matches nothing here, since no `Start` is empty.
        const auto lettered = std::ranges::find(letters_, mount->Volume, &LetteredVolume::Start);
        if (lettered == letters_.end())
            continue;
        // With "/" of the volume mounted at /mnt/d, /mnt/d/a becomes "/a" and then "C:\a" if the
        // letter is C. The mount point itself gives "/." before normalizing and ends as "C:\".
        // Where the mount shows only /data, that part is put back in front.
        address = (mount->Root / real.lexically_relative(mount->Point)).lexically_normal();
        std::ranges::replace(address, '/', '\\');
        address.insert(0, {lettered->Letter, ':'});
    }
    return addresses;
}

// The first field of the outcome tells whether the letter's device could be opened, the second how
// the flush went.
FlushOutcome LinuxDisks::FlushLetter(char letter) {
    const LetteredVolume* lettered = FindLetter(letter);
    if (lettered == nullptr)
        return {false, std::make_error_code(std::errc::no_such_device)};
    const Descriptor device(::open(lettered->Disk.Node.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!device)
        return {false, LastError()};
    // The file system is written out first, so that the `fsync` of the device below covers what
    // this step sends there. An unmounted volume needs only the latter.
    if (const auto root = LetterRoot(letter)) {
        const Descriptor folder(::open(root->c_str(), O_RDONLY | O_CLOEXEC | O_DIRECTORY));
        if (!folder || ::syncfs(folder.Get()) != 0)
            return {true, LastError()};
    }
    return {true, ::fsync(device.Get()) == 0 ? std::error_code() : LastError()};
}

OpenedQueryDevice LinuxDisks::OpenScsiPort(int port) {
    // Port 0 describes drives 0 to 31 and port 1 those from 32 on. With 40 drives port 1 has 8
    // records and port 2 does not exist.
    const std::size_t first = static_cast<std::size_t>(port) * DevicesPerPort;
    if (first >= drives_.size())
        return std::errc::no_such_file_or_directory;
    return MakeInquiryPort(std::span(drives_).subspan(first, std::min(DevicesPerPort, drives_.size() - first)));
}

OpenedQueryDevice LinuxDisks::OpenSmartDriver() {
    return std::errc::no_such_file_or_directory;
}

Result<std::unique_ptr<SectorDriver>> LinuxDisks::OpenSectorDriver() {
    return std::errc::no_such_file_or_directory;
}

} // namespace partiscope::host
