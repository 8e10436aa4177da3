/*
 * Mounts the input as a disk and checks what the partition table tells about it: names, sizes and
 * a steady count.
 */
#include "MountedImage.h"
#include "Target.h"

int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace partiscope;
    MountedImage image(std::span(data, size), AnyDiskBytes);
    TPartitionTable& table = image.Volumes().Table();
    for (int index = 0; index < table.Count(); ++index) {
        const int disk = table.Find(index)->DiskID;
        Require(!table.GetPartitionName(index, false).empty() && !table.GetDiskName(disk).empty(), "all has a name");
        Require(!table.GetPartitionSizeText(index).starts_with('-') && table.GetDiskSize(disk) > 0,
                "no size is negative");
    }

    const int count = table.Count();
    // The image has not changed, so another count would mean that entries were lost or added
    // twice.
    table.Refresh();
    Require(table.Count() == count, "a rescan keeps the image's partitions");
    return 0;
}
