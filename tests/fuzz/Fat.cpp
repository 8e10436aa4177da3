#include "MountedImage.h"
#include "SparseImage.h"
#include "Target.h"
#include "disk/BootSector.h"

int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace partiscope;
    const ByteView input(std::span(data, size));
    // A table that fits the disk is loaded whole, and large ones would take up most of the run. One that does not fit
    // has to be refused, so those inputs stay.
    constexpr std::uint64_t MaxTableBytes = 512 << 10;
    const FatParameters boot(input.From(2 * NumberBytes));
    const std::uint64_t tableBytes = std::uint64_t{boot.SectorsPerFat} * boot.BytesPerSector;
    if (tableBytes <= MaxTableBytes || tableBytes > SmallDiskBytes)
        MountedImage(input, SmallDiskBytes).ReadVolumes(fkFat, {frmChain, frmContiguous, frmFreeClusters});
    return 0;
}
