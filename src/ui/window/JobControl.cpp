/*
 * Runs a job as a plain call on the window's thread, and keeps the window responsive by handling
 * events inside the job's own calls to GoOn. Handlers reached that way read the running job and
 * set the abort flag, which the job sees as the answer of GoOn.
 */
#include "ui/window/JobControl.h"

#include "foundation/Report.h"
#include "ui/common/Messages.h"

#include <QCoreApplication>

namespace partiscope {
namespace {

/// Repainting for each of 20,000 small files would take longer than saving them.
constexpr qint64 PumpIntervalMs = 30;

} // namespace

void JobControl::Run(Job job, std::string_view name, const std::function<void()>& work) {
    if (!Idle())
        return;
    running_ = job;
    abortFlag_ = false;
    // An invalid timer lets the first GoOn show progress at once.
    sincePump_.invalidate();
    OnChange();
    Guarded(name, work);
    running_ = Job::None;
    OnChange();
}

bool JobControl::GoOn(const std::function<void()>& show) {
    if (!sincePump_.isValid() || sincePump_.hasExpired(PumpIntervalMs)) {
        show();
        QCoreApplication::processEvents();
        // Started after the events, so the 30 ms count from the end of their handling.
        sincePump_.start();
    }
    return !abortFlag_;
}

void JobControl::RequestAbort() {
    if (!Idle() && !abortFlag_)
        abortFlag_ = Confirm(&window_, LngText(Msg::AbortQuestion));
}

bool JobControl::StopBeforeExit() {
    if (!abortFlag_ && Confirm(&window_, LngText(Msg::StopBeforeExit))) {
        if (running_ == Job::Imaging)
            abortFlag_ = true;
        else
            RequestAbort();
    }
    return abortFlag_;
}

} // namespace partiscope
