#include "host/linux/VolumeProbe.h"

#include "host/linux/Posix.h"

#include <blkid.h>
#include <fcntl.h>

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

std::optional<FoundVolume> ProbeVolume(int fd, blkid_loff_t offset, blkid_loff_t size) {
    const Probe probe = NewProbe(fd, offset, size);
    if (!probe)
        return std::nullopt;
    // Looking for other file systems would touch sectors all over a disk that may be failing.
    char fat[] = "vfat";
    char ntfs[] = "ntfs";
    char* types[] = {fat, ntfs, nullptr};
    blkid_probe_filter_superblocks_type(probe.get(), BLKID_FLTR_ONLYIN, types);
    if (blkid_do_safeprobe(probe.get()) != 0)
        return std::nullopt;
    return FoundVolume{static_cast<std::uint64_t>(offset),
                       static_cast<std::uint64_t>(blkid_probe_get_size(probe.get())),
                       ParseSerial(Lookup(probe, "UUID")), Lookup(probe, "LABEL")};
}

} // namespace

std::vector<FoundVolume> FindVolumes(const std::filesystem::path& disk) {
    const Descriptor fd(::open(disk.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd)
        return {};
    const Probe probe = NewProbe(fd.Get(), 0, 0);
    if (!probe)
        return {};

    std::vector<FoundVolume> volumes;
    const auto add = [&](blkid_loff_t offset, blkid_loff_t size) {
        if (auto volume = ProbeVolume(fd.Get(), offset, size))
            volumes.push_back(std::move(*volume));
    };
    blkid_partlist partitions = blkid_probe_get_partitions(probe.get());
    const int count = partitions != nullptr ? blkid_partlist_numof_partitions(partitions) : 0;
    if (count <= 0)
        add(0, 0);
    for (int i = 0; i < count; ++i) {
        blkid_partition partition = blkid_partlist_get_partition(partitions, i);
        if (blkid_partition_is_extended(partition) == 0)
            add(blkid_partition_get_start(partition) * BlkidSector, blkid_partition_get_size(partition) * BlkidSector);
    }
    return volumes;
}

} // namespace partiscope::host
