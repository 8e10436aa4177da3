#pragma once

#include "host/linux/BlockDevices.h"

namespace partiscope::host {

/// As many device records as fit the 2048 bytes of a port's answer.
constexpr std::size_t DevicesPerPort = 32;

/// A port with one bus that describes the devices in the layout of SCSI inquiry data.
std::unique_ptr<QueryDevice> MakeInquiryPort(std::span<const BlockDevice> devices);

} // namespace partiscope::host
