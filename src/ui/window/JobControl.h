#pragma once

#include <QElapsedTimer>
#include <QWidget>

#include <functional>

namespace partiscope {

/// Runs the long jobs, one at a time and on the window's own thread, and carries the user's wish to stop them.
class JobControl {
public:
    enum class Job { None, Searching, Saving, Imaging };

    explicit JobControl(QWidget& window) : window_(window) {}

    /// Does nothing while another job runs. An exception is reported with `name` in front.
    void Run(Job job, std::string_view name, const std::function<void()>& work);
    Job Running() const { return running_; }
    bool Idle() const { return running_ == Job::None; }

    /// For the job to call as often as it likes. Every so often it runs `show` and lets the window handle its events.
    /// False once the user has asked to stop.
    bool GoOn(const std::function<void()>& show);

    bool AbortFlag() const { return abortFlag_; }
    /// Asks the user first.
    void RequestAbort();
    /// Asks whether to stop the job in order to leave. True when it is stopping.
    bool StopBeforeExit();

    /// After a job has started or ended.
    std::function<void()> OnChange;

private:
    QWidget& window_;
    Job running_ = Job::None;
    bool abortFlag_ = false;
    QElapsedTimer sincePump_;
};

} // namespace partiscope
