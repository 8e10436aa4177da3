#include "foundation/Report.h"

#include "foundation/Format.h"
#include "foundation/Unicode.h"
#include "host/System.h"

#include <cstdio>
#include <utility>

namespace partiscope {
namespace {

TReportHandler ReportHandler;
std::function<void()> AfterException;
bool ShowModuleNames = false;
std::uint64_t ErrorCount = 0;
std::uint64_t WarningCount = 0;

std::string ModulePrefix(TReportModule module) {
    switch (module) {
    case rmIO: return "IO:";
    case rmNTFS: return "NTFS";
    case rmUnpack: return "UNPACK";
    case rmFAT: return "FAT";
    case rmPTable: return "PTable";
    case rmIdeScsi: return "IDE/SCSI";
    case rmNone: return "";
    case rmSectorScanner: return "Sector scanner";
    }
    return FormatText("Sender: %d", static_cast<int>(module));
}

} // namespace

TReportHandler SetReportHandler(TReportHandler handler) {
    return std::exchange(ReportHandler, std::move(handler));
}

void SetAfterException(std::function<void()> action) {
    AfterException = std::move(action);
}

void SetShowModuleNames(bool show) {
    ShowModuleNames = show;
}

void ReportError(TReportModule module, ErrorCode code, std::error_code osError, TReportLevel level,
                 std::string_view text) {
    const std::string pieces =
        FormatText("%s %s %s %s", ShowModuleNames ? ModulePrefix(module) : "",
                   code != ErrorCode::None ? ErrorText(code) : "", osError ? host::SystemErrorText(osError) : "", text);
    const std::string line(Trimmed(pieces));
    if (level == rlError)
        ++ErrorCount;
    if (level == rlWarning)
        ++WarningCount;
    if (ReportHandler)
        ReportHandler(line, level);
    else
        std::fprintf(stderr, "%s\n", line.c_str());
}

void ReportException(std::string_view text) {
    ReportError(rmNone, ErrorCode::Exception, {}, rlError, text);
    if (AfterException)
        AfterException();
}

std::string CannotCreateFolderText(std::string_view folder, std::error_code error) {
    return FormatText("%s \"%s\"\n\r%s", LngText(Msg::CannotCreateFolder), folder, host::SystemErrorText(error));
}

void LogDebug(std::string_view text) {
    ReportError(rmNone, ErrorCode::None, {}, rlDebug, text);
}

void LogNumber(std::int64_t number, std::string_view text) {
    LogDebug(std::string(text) + std::to_string(number));
}

ErrorWatch::ErrorWatch() : mark_(ErrorCount), warningMark_(WarningCount) {}

bool ErrorWatch::SawError() const {
    return ErrorCount != mark_;
}

bool ErrorWatch::SawWarning() const {
    return WarningCount != warningMark_;
}

void ErrorWatch::Excluding(const std::function<void()>& action) {
    const std::uint64_t count = ErrorCount;
    const std::uint64_t warnings = WarningCount;
    action();
    ErrorCount = count;
    WarningCount = warnings;
}

QuietReports::QuietReports()
    : previous_(SetReportHandler([](const std::string&, TReportLevel) {})), mark_(ErrorCount),
      warningMark_(WarningCount) {}

QuietReports::~QuietReports() {
    ReportHandler = std::move(previous_);
    ErrorCount = mark_;
    WarningCount = warningMark_;
}

} // namespace partiscope
