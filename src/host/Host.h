#pragma once

#include "host/Desktop.h"
#include "host/Disks.h"
#include "host/Files.h"
#include "host/System.h"

namespace partiscope::host {

/// The whole machine. Whoever makes the four keeps them alive for as long as anything uses this.
struct Host {
    System& system;
    Disks& disks;
    Files& files;
    Desktop& desktop;
};

} // namespace partiscope::host
