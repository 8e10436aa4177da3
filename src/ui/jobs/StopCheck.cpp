#include "ui/jobs/StopCheck.h"

#include "foundation/Report.h"

#include <utility>

namespace partiscope {
namespace {

/// No `std::exception`, since `Guarded` is not to report it.
struct Stop {};

class RetryHook {
public:
    RetryHook(Drives& drives, std::function<void()> hook)
        : drives_(drives), previous_(std::exchange(drives.BeforeRetry, std::move(hook))) {}
    RetryHook(const RetryHook&) = delete;
    RetryHook& operator=(const RetryHook&) = delete;
    ~RetryHook() { drives_.BeforeRetry = std::move(previous_); }

private:
    Drives& drives_;
    std::function<void()> previous_;
};

} // namespace

bool StopCheck::Run(const std::function<void()>& work) {
    const RetryHook pausing(drives_, [this] { Pause(); });
    try {
        work();
    } catch (const Stop&) {
        return false;
    }
    return !stopped_;
}

void StopCheck::Pause() {
    const RetryHook none(drives_, nullptr);
    ErrorWatch::Excluding([this] { stopped_ = stopped_ || !goOn_(); });
    if (stopped_)
        throw Stop();
}

} // namespace partiscope
