/*
 * Lists the machine's disks and works out where a path's bytes really lie, using only stat and the
 * text attributes in sysfs. A device number leads to a sysfs folder, from which geometry, names
 * and offsets are read. Locate and LocateDevice call each other to follow a loop device down to
 * the file or disk behind it.
 */
#include "host/linux/BlockDevices.h"

#include "host/linux/Posix.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <tuple>

namespace partiscope::host {
namespace {

namespace fs = std::filesystem;

/// sysfs counts in this unit whatever the device's own sector size is.
constexpr std::uint64_t SysfsSector = 512;

// Gives an empty text when the file is missing. For a line of blanks, npos + 1 wraps to 0 and
// everything is erased.
std::string ReadAttribute(const fs::path& file) {
    std::string line;
    std::getline(std::ifstream(file), line);
    line.erase(line.find_last_not_of(' ') + 1);
    return line;
}

// A missing, non-numeric or overflowing attribute counts as 0, which callers treat as "no".
std::uint64_t ReadNumber(const fs::path& file) {
    const std::string text = ReadAttribute(file);
    std::uint64_t number = 0;
    std::from_chars(text.data(), text.data() + text.size(), number);
    return number;
}

fs::path SysfsFolder(dev_t device) {
    return "/sys/dev/block/" + std::to_string(major(device)) + ':' + std::to_string(minor(device));
}

// The folder may be a symbolic link, so ".." must be resolved by the system and not cut from the
// text.
fs::path WholeDiskFolder(const fs::path& folder) {
    return ReadNumber(folder / "partition") != 0 ? folder / ".." : folder;
}

Geometry ReadGeometry(const fs::path& folder) {
    const fs::path disk = WholeDiskFolder(folder);
    // Disks have no real tracks any more; this is the translation that partitioning tools assume.
    Geometry geometry{.Heads = 255, .SectorsPerTrack = 63};
    // The lower bound also keeps the divisor below from being 0 when the attribute is missing.
    geometry.BytesPerSector =
        static_cast<std::uint32_t>(std::max(SysfsSector, ReadNumber(disk / "queue/logical_block_size")));
    // With 4096-byte sectors, a size of 8000 gives 8000 * 512 / 4096 = 1000.
    geometry.TotalSectors = ReadNumber(folder / "size") * SysfsSector / geometry.BytesPerSector;
    geometry.Cylinders = geometry.TotalSectors / geometry.Heads / geometry.SectorsPerTrack;
    geometry.Removable = ReadNumber(disk / "removable") != 0;
    return geometry;
}

bool IsDisk(const fs::path& folder) {
    const std::string name = folder.filename();
    const bool ramOrOptical = name.starts_with("ram") || name.starts_with("zram") || name.starts_with("sr");
    // Size 0 means nothing to read, as in a card reader without a card or an unattached loop
    // device.
    return !ramOrOptical && ReadNumber(folder / "size") != 0 && ReadNumber(folder / "hidden") == 0;
}

BlockDevice Describe(const fs::path& folder) {
    std::string name = folder.filename();
    // sysfs writes a slash in a device name as "!": "cciss!c0d0" is /dev/cciss/c0d0.
    std::ranges::replace(name, '!', '/');
    BlockDevice device{"/dev/" + name, ReadGeometry(folder), "", ReadAttribute(folder / "device/model"), ""};
    if (device.Model.empty()) {
        device.Model = name;
        return device;
    }
    device.Vendor = ReadAttribute(folder / "device/vendor");
    device.Revision = ReadAttribute(folder / "device/rev");
    if (device.Revision.empty())
        device.Revision = ReadAttribute(folder / "device/firmware_rev");
    return device;
}

/// Loop devices come and go, so they stand behind the real disks; "sdz" goes before "sdaa".
auto ListOrder(const BlockDevice& device) {
    const std::string name = device.Node.filename();
    // Removable disks come last, even after loop devices. The two-letter prefix goes before the
    // length, so "sdaa" precedes "vda".
    return std::tuple(device.Layout.Removable, name.starts_with("loop"), name.substr(0, 2), name.size(), name);
}

Place LocateDevice(dev_t device) {
    const fs::path folder = SysfsFolder(device);
    const fs::path disk = WholeDiskFolder(folder);
    // Stays 0 for a whole disk, which has no such attribute.
    const std::uint64_t start = ReadNumber(folder / "start") * SysfsSector;
    // The kernel refuses to chain loop devices in a circle, so this recursion ends.
    if (const auto backing = Locate(ReadAttribute(disk / "loop/backing_file")))
        return backing->Advanced(ReadNumber(disk / "loop/offset") + start);

    // The complement keeps a disk apart from the files on it. diskseq changes with the medium.
    const std::string number = ReadAttribute(disk / "dev");
    // Taken from the whole disk, so that its partitions share one id and differ only in offset.
    const std::uint64_t id = number.empty() ? device : std::hash<std::string>()(number);
    return {~id, ReadNumber(disk / "diskseq"), start};
}

} // namespace

std::vector<BlockDevice> ListBlockDevices() {
    std::vector<BlockDevice> devices;
    std::error_code ignored;
    // If the folder cannot be opened, the loop does not run and the list is empty.
    for (const auto& entry : fs::directory_iterator("/sys/block", ignored)) {
        if (IsDisk(entry.path()))
            devices.push_back(Describe(entry.path()));
    }
    std::ranges::sort(devices, {}, ListOrder);
    return devices;
}

Result<Geometry> DeviceGeometry(const fs::path& node) {
    struct stat status {};
    if (::stat(node.c_str(), &status) != 0)
        return LastError();
    if (!S_ISBLK(status.st_mode))
        return std::error_code(ENOTBLK, std::generic_category());
    return ReadGeometry(SysfsFolder(status.st_rdev));
}

std::optional<Place> Locate(const fs::path& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        return std::nullopt;
    // A device node is located by the device it stands for, a file by its file system and inode,
    // so hard links to it agree.
    return S_ISBLK(status.st_mode) ? LocateDevice(status.st_rdev) : Place{status.st_dev, status.st_ino, 0};
}

} // namespace partiscope::host
