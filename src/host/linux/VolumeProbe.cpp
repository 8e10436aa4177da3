#include "host/linux/VolumeProbe.h"

#include "host/linux/Posix.h"

#include <blkid.h>
#include <fcntl.h>

#include <algorithm>
#include <charconv>
#include <memory>
#include <optional>

namespace partiscope::host {
namespace {

/// libblkid counts partitions in this unit whatever the disk's sector size is.
constexpr blkid_loff_t BlkidSector = 512;

using Probe = std::unique_ptr<blkid_struct_probe, decltype(&blkid_free_probe)>;

/// A `size` of 0 reaches to the end of the disk.
Probe NewProbe(int fd, blkid_loff_t offset, blkid_loff_t size) {
    Probe probe(blkid_new_probe(), blkid_free_probe);
    if (probe && blkid_probe_set_device(probe.get(), fd, offset, size) != 0)
        probe.reset();
    return probe;
}

std::string Lookup(const Probe& probe, const char* name) {
    const char* value = nullptr;
    return blkid_probe_lookup_value(probe.get(), name, &value, nullptr) == 0 ? value : "";
}

/// FAT gives "1234-ABCD", NTFS sixteen digits of which the low half is the serial number.
std::uint32_t ParseSerial(std::string uuid) {
    std::erase(uuid, '-');
    std::uint64_t number = 0;
    std::from_chars(uuid.data(), uuid.data() + uuid.size(), number, 16);
    return static_cast<std::uint32_t>(number);
}

/// It is probed as far as the disk goes, which may have been cut off.
std::optional<LabelledVolume> ProbeVolume(int fd, DriveVolume volume) {
    const blkid_loff_t room = blkid_get_dev_size(fd) - static_cast<blkid_loff_t>(volume.Offset);
    const Probe probe =
        NewProbe(fd, static_cast<blkid_loff_t>(volume.Offset), std::min(room, static_cast<blkid_loff_t>(volume.Size)));
    if (!probe)
        return std::nullopt;
    // Looking for other file systems would touch sectors all over a disk that may be failing.
    char fat[] = "vfat";
    char ntfs[] = "ntfs";
    char* types[] = {fat, ntfs, nullptr};
    blkid_probe_filter_superblocks_type(probe.get(), BLKID_FLTR_ONLYIN, types);
    if (blkid_do_safeprobe(probe.get()) != 0)
        return std::nullopt;
    volume.Serial = ParseSerial(Lookup(probe, "UUID"));
    return LabelledVolume{volume, Lookup(probe, "LABEL")};
}

/// The partitions, or the whole disk when it has none. Beside an MBR's volumes there can only be those of a GPT.
std::vector<DriveVolume> ProbePartitions(int fd, bool besideMbr) {
    const Probe probe = NewProbe(fd, 0, 0);
    if (!probe)
        return {};
    char gpt[] = "gpt";
    char* types[] = {gpt, nullptr};
    if (besideMbr)
        blkid_probe_filter_partitions_type(probe.get(), BLKID_FLTR_ONLYIN, types);

    const auto bytes = [](blkid_loff_t sectors) { return static_cast<std::uint64_t>(sectors * BlkidSector); };
    blkid_partlist list = blkid_probe_get_partitions(probe.get());
    std::vector<DriveVolume> partitions;
    for (int i = 0; list != nullptr && i < blkid_partlist_numof_partitions(list); ++i) {
        if (blkid_partition partition = blkid_partlist_get_partition(list, i);
            blkid_partition_is_extended(partition) == 0)
            partitions.push_back({.Offset = bytes(blkid_partition_get_start(partition)),
                                  .Size = bytes(blkid_partition_get_size(partition))});
    }
    if (partitions.empty() && !besideMbr)
        partitions.push_back({.Size = bytes(blkid_probe_get_sectors(probe.get()))});
    return partitions;
}

} // namespace

std::vector<LabelledVolume> FindVolumes(const std::filesystem::path& disk, const std::vector<DriveVolume>& known) {
    const Descriptor fd(::open(disk.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd)
        return {};
    // libblkid reads through the disk's page cache, which does not see what is written through a partition's device.
    ::posix_fadvise(fd.Get(), 0, 0, POSIX_FADV_DONTNEED);

    std::vector<LabelledVolume> volumes;
    for (const DriveVolume& partition : ProbePartitions(fd.Get(), !known.empty())) {
        if (auto volume = ProbeVolume(fd.Get(), partition))
            volumes.push_back(std::move(*volume));
    }
    for (const DriveVolume& volume : known) {
        if (std::ranges::find(volumes, volume.Offset, &DriveVolume::Offset) == volumes.end())
            volumes.push_back({volume, ProbeVolume(fd.Get(), volume).value_or(LabelledVolume()).Label});
    }
    return volumes;
}

} // namespace partiscope::host
