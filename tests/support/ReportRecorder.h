#pragma once

#include "foundation/Report.h"

#include <algorithm>
#include <vector>

namespace partiscope {

/// Takes the reports for as long as it lives.
class ReportRecorder {
public:
    ReportRecorder()
        : previous_(SetReportHandler([this](const std::string& line, TReportLevel level) {
              (level == rlError ? Errors : level == rlWarning ? Warnings : Log).push_back(line);
          })) {}
    ReportRecorder(const ReportRecorder&) = delete;
    ReportRecorder& operator=(const ReportRecorder&) = delete;
    ~ReportRecorder() { SetReportHandler(std::move(previous_)); }

    /// How many errors and warnings hold the text.
    std::ptrdiff_t Count(std::string_view text) const {
        const auto holds = [&](const std::string& line) { return line.find(text) != std::string::npos; };
        return std::ranges::count_if(Errors, holds) + std::ranges::count_if(Warnings, holds);
    }
    std::ptrdiff_t Count(ErrorCode code) const { return Count(ErrorText(code)); }
    bool Quiet() const { return Errors.empty() && Warnings.empty(); }

    void Clear() { Errors = Warnings = Log = {}; }

    std::vector<std::string> Errors;
    std::vector<std::string> Warnings;
    /// The lines of all other levels.
    std::vector<std::string> Log;

private:
    TReportHandler previous_;
};

} // namespace partiscope
