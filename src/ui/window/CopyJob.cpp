/*
 * Runs a copy as a job with pumped progress, then leaves either the done message or the current
 * path in the status bar.
 */
#include "ui/window/CopyJob.h"

namespace partiscope {

bool RunCopyJob(JobControl::Job job, std::string_view name, JobControl& jobs, StatusDisplay& status,
                Navigator& location, const std::function<bool(const TProgressCallback&)>& copy) {
    // ProgressEnd skips GoOn, so this last report answers true even after a stop was requested.
    const auto progress = [&jobs, &status](int percent, const std::string& text) {
        return percent == ProgressEnd || jobs.GoOn([&] { status.SetProgress(percent, text); });
    };
    status.AddLogMessage({}, rlClearStatus);
    // Stays false if Run refuses the job because another one is running.
    bool complete = false;
    jobs.Run(job, name, [&] { complete = copy(progress); });
    status.EndProgress();
    if (complete)
        status.SetStatusText(LngText(Msg::SavingDone));
    else
        location.ShowCurrentPath();
    return complete;
}

} // namespace partiscope
