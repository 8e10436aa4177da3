#pragma once

#include "foundation/Texts.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>

namespace partiscope {

enum TReportModule : std::uint8_t {
    rmIO = 0,
    rmNTFS = 1,
    rmUnpack = 2,
    rmFAT = 3,
    rmPTable = 4,
    rmIdeScsi = 5,
    rmNone = 6,
    rmSectorScanner = 8,
};

enum TReportLevel : std::uint8_t { rlError = 0, rlWarning = 2, rlDebug = 3, rlClearStatus = 4 };

using TReportHandler = std::function<void(const std::string& line, TReportLevel level)>;

/// Installs the one sink and returns the one before it. Without a sink, lines go to standard error.
TReportHandler SetReportHandler(TReportHandler handler);
/// `action` runs after each `ReportException`.
void SetAfterException(std::function<void()> action);
void SetShowModuleNames(bool show);

void ReportError(TReportModule module, ErrorCode code, std::error_code osError, TReportLevel level,
                 std::string_view text = {});
void ReportException(std::string_view text);
std::string CannotCreateFolderText(std::string_view folder, std::error_code error);
void LogDebug(std::string_view text);
void LogNumber(std::int64_t number, std::string_view text);

/// Runs `operation` and turns an exception into a report that begins with `prefix`. False after an exception.
template <class Operation>
bool Guarded(std::string_view prefix, Operation&& operation) {
    try {
        operation();
        return true;
    } catch (const std::exception& exception) {
        ReportException(std::string(prefix) + exception.what());
        return false;
    }
}

/// Notices errors reported during its life. The readers carry on past damage, with zeros for a bad sector for
/// instance, so this is how a job learns that its result is not whole.
class ErrorWatch {
public:
    ErrorWatch();
    bool SawError() const;
    /// Warnings tell of what is not promised, such as the parts of a deleted file that are gone.
    bool SawWarning() const;

    /// Runs foreign code, such as the window's event pump, whose errors are hidden from all present watches.
    static void Excluding(const std::function<void()>& action);

private:
    std::uint64_t mark_;
    std::uint64_t warningMark_;
};

/// Keeps the reports made during its life from the sink and from every watch, for work whose findings are reported
/// later, where a job meets them.
class QuietReports {
public:
    QuietReports();
    QuietReports(const QuietReports&) = delete;
    QuietReports& operator=(const QuietReports&) = delete;
    ~QuietReports();

private:
    TReportHandler previous_;
    std::uint64_t mark_;
    std::uint64_t warningMark_;
};

} // namespace partiscope
