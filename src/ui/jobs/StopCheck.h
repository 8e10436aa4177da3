#pragma once

#include "disk/Drives.h"

namespace partiscope {

/// Lets the window answer during a job, also between the sectors of a retry, each of which can take seconds. A stop
/// unwinds the work, so that no reader takes the sectors that were never tried for damage or for zeros.
class StopCheck {
public:
    /// `goOn` answers false to stop. What it reads or reports is no part of the job.
    StopCheck(Drives& drives, std::function<bool()> goOn) : drives_(drives), goOn_(std::move(goOn)) {}

    /// Runs `work` to its end or up to a stop, and returns false after a stop. Calls may nest.
    bool Run(const std::function<void()>& work);
    /// For `work` to call as often as it likes. It does not return after a stop.
    void Pause();

private:
    Drives& drives_;
    std::function<bool()> goOn_;
    bool stopped_ = false;
};

} // namespace partiscope
