#pragma once

#include "ui/window/JobControl.h"
#include "ui/window/Navigator.h"

namespace partiscope {

/// Runs a save or an image copy under the progress display. `copy` answers whether everything was copied, and only
/// then is the user told that it was. That answer is returned.
bool RunCopyJob(JobControl::Job job, std::string_view name, JobControl& jobs, StatusDisplay& status,
                Navigator& location, const std::function<bool(const TProgressCallback&)>& copy);

} // namespace partiscope
