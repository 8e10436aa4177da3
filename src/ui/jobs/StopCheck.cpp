#include "ui/jobs/StopCheck.h"

#include "foundation/Report.h"

#include <utility>

namespace partiscope {
namespace {

/// No `std::exception`, since `Guarded` is not to report it.
struct Stop {};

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
    stopped_ = stopped_ || !goOn_();
    if (stopped_)
        throw Stop();
}

} // namespace partiscope
