/*
 * Opens an input's NTFS volumes and reads their files by chain only.
 */
#include "MountedImage.h"
#include "Target.h"

int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace partiscope;
    MountedImage(std::span(data, size), AnyDiskBytes).ReadVolumes(fkNtfs, {frmChain});
    return 0;
}
