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

namespace {

std::string ReportLine(TReportModule module, ErrorCode code, std::error_code osError, std::string_view text) {
    const std::string pieces =
        FormatText("%s %s %s %s", ShowModuleNames ? ModulePrefix(module) : "",
                   code != ErrorCode::None ? ErrorText(code) : "", osError ? host::SystemErrorText(osError) : "", text);
    return std::string(Trimmed(pieces));
}

void Deliver(const std::string& line, TReportLevel level) {
    if (ReportHandler)
        ReportHandler(line, level);
    else
        std::fprintf(stderr, "%s\n", line.c_str());
}

} // namespace

void ReportError(TReportModule module, ErrorCode code, std::error_code osError, TReportLevel level,
                 std::string_view text) {
    Deliver(ReportLine(module, code, osError, text), level);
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

Findings Findings::Within(Findings& parent) {
    Findings within;
    within.parent_ = &parent;
    return within;
}

Findings Findings::About(Findings& parent, std::string subject) {
    Findings about = Within(parent);
    about.subject_ = std::move(subject);
    return about;
}

Findings Findings::Held(std::string subject) {
    Findings held;
    held.held_ = true;
    held.subject_ = std::move(subject);
    return held;
}

const std::string& Findings::Subject() const {
    return subject_.empty() && parent_ != nullptr ? parent_->Subject() : subject_;
}

Findings Findings::Kept() {
    Findings kept;
    kept.kept_ = true;
    return kept;
}

void Findings::Add(Kind kind, TReportModule module, ErrorCode code, std::error_code osError, std::string_view text) {
    Note(kind, ReportLine(module, code, osError, text), false);
}

void Findings::AddNaming(Kind kind, TReportModule module, std::string_view text) {
    Note(kind, ReportLine(module, ErrorCode::None, {}, text), true);
}

void Findings::PassTo(Findings& other) const {
    for (const Line& line : lines_)
        other.Note(line.What, line.Text, line.Naming);
}

void Findings::Note(Kind kind, const std::string& line, bool naming) {
    seen_ |= static_cast<std::uint8_t>(1U << kind);
    if (!naming)
        unnamed_ |= static_cast<std::uint8_t>(1U << kind);
    if (parent_ != nullptr) {
        parent_->Note(kind, line, naming);
        return;
    }
    if (held_ || kept_)
        lines_.push_back({kind, line, naming});
    if (!held_)
        Deliver(line, kind == Doubt ? rlWarning : rlError);
}

} // namespace partiscope
