#pragma once

#include "host/Desktop.h"

namespace partiscope::host {

/// The source's side of the drag-and-drop protocol of X11, on a connection of its own. Toolkits announce the drop at
/// the button's release, which leaves no time to make the files and no way to back out.
Result<std::unique_ptr<FileOffer>> MakeXdndOffer(const std::vector<std::filesystem::path>& files);

} // namespace partiscope::host
