#pragma once

#include "host/Host.h"
#include "ui/window/StatusDisplay.h"

namespace partiscope {

/// While it lives, reports go to the status display, and every exception leaves the log beside the program.
class ReportSink {
public:
    ReportSink(StatusDisplay& status, const host::Host& host)
        : previous_(SetReportHandler(
              [&status](const std::string& line, TReportLevel level) { status.AddLogMessage(line, level); })) {
        SetAfterException([&status, host] {
            SaveLog(status.Log(), host.files, host.system.ProgramPath().replace_extension(".log"));
        });
    }
    ReportSink(const ReportSink&) = delete;
    ReportSink& operator=(const ReportSink&) = delete;
    ~ReportSink() {
        SetAfterException({});
        SetReportHandler(previous_);
    }

private:
    TReportHandler previous_;
};

} // namespace partiscope
