#pragma once

#include "foundation/Texts.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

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

/// What reading found, for the job that asked: a value handed down to the readers, never a count of what anybody
/// reported meanwhile. Each finding is a line of the log as well. A live record sends it there at once; a held one
/// keeps it until `PassTo` hands it to the record of the job that meets what it is about, as where a check read ahead.
class Findings {
public:
    enum Kind : std::uint8_t {
        /// Bytes that were asked for came back as zeros, or not at all.
        Unread,
        /// The volume shows that what was read may not be whole or may be another's.
        Damage,
        /// What is not promised, such as the parts of a deleted file that are gone. It withholds nothing.
        Doubt,
    };

    /// A live record without a parent.
    Findings() = default;
    /// Everything is also counted in `parent`, which sends the lines on if it is live.
    static Findings Within(Findings& parent);
    /// The same, for what is found about `subject`, the path of a file or folder, which a reader can name it by.
    static Findings About(Findings& parent, std::string subject);
    static Findings Held(std::string subject = {});
    /// A live record that also keeps its lines, to tell them again to each job that they concern.
    static Findings Kept();

    void Add(Kind kind, TReportModule module, ErrorCode code, std::error_code osError, std::string_view text = {});
    void Add(Kind kind, std::string_view text) { Add(kind, rmNone, ErrorCode::None, {}, text); }
    /// The same, for a line that names by its path the file or folder that it is about, so that whoever reads it need
    /// not name it again.
    void AddNaming(Kind kind, TReportModule module, std::string_view text);
    /// Hands what a held record keeps to `other`, as if it were found now.
    void PassTo(Findings& other) const;

    bool Saw(Kind kind) const { return (seen_ & (1U << kind)) != 0; }
    /// Unread or damaged: the result is not whole.
    bool Spoilt() const { return Saw(Unread) || Saw(Damage); }
    bool Empty() const { return seen_ == 0; }
    /// Whether a finding of `kind` came in a line that does not name what it is about.
    bool SawUnnamed(Kind kind) const { return (unnamed_ & (1U << kind)) != 0; }
    /// The path of what the lines are about, of this record or of the nearest above it that has one; empty if none.
    const std::string& Subject() const;

private:
    struct Line {
        Kind What;
        std::string Text;
        bool Naming;
    };

    void Note(Kind kind, const std::string& line, bool naming);

    Findings* parent_ = nullptr;
    std::string subject_;
    bool held_ = false;
    bool kept_ = false;
    std::uint8_t seen_ = 0;
    std::uint8_t unnamed_ = 0;
    std::vector<Line> lines_;
};

} // namespace partiscope
