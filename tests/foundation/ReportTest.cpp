#include "support/ReportRecorder.h"

#include <gmock/gmock.h>

namespace partiscope {
namespace {

using testing::ElementsAre;
using testing::EndsWith;

TEST(Report, JoinsModuleCodeSystemErrorAndText) {
    const ReportRecorder reports;
    const auto error = std::make_error_code(std::errc::io_error);
    ReportError(rmFAT, ErrorCode::Read, error, rlError, "100%s of a name");
    ReportError(rmFAT, ErrorCode::None, {9999, std::generic_category()}, rlError, "unknown number");
    SetShowModuleNames(true);
    ReportError(rmFAT, ErrorCode::Read, {}, rlWarning);
    SetShowModuleNames(false);

    EXPECT_THAT(reports.Errors, ElementsAre("Read Error Input/output error 100%s of a name", "unknown number"));
    EXPECT_THAT(reports.Warnings, ElementsAre("FAT Read Error"));
}

TEST(Report, GuardedTurnsAnExceptionIntoAReport) {
    const ReportRecorder reports;
    int afterwards = 0;
    SetAfterException([&] { ++afterwards; });
    EXPECT_TRUE(Guarded("Scan: ", [] {}));
    EXPECT_FALSE(Guarded("Scan: ", [] { throw std::runtime_error("boom"); }));
    SetAfterException({});

    EXPECT_THAT(reports.Errors, ElementsAre(EndsWith("Scan: boom")));
    EXPECT_EQ(afterwards, 1);
}

TEST(Report, FindingsAreCountedWhereTheyWereMadeAndHeldOnesWaitUntilPassed) {
    const ReportRecorder reports;
    Findings job;
    Findings file = Findings::Within(job);
    Findings held = Findings::Held();
    held.Add(Findings::Unread, rmIO, ErrorCode::Read, {}, "Sector: 7");
    EXPECT_TRUE(reports.Quiet());
    file.Add(Findings::Doubt, "only part");
    EXPECT_FALSE(file.Spoilt());
    held.PassTo(file);
    EXPECT_TRUE(file.Saw(Findings::Unread));
    EXPECT_TRUE(job.Spoilt());
    // Another job's record, or a line reported meanwhile, counts for neither.
    Findings other;
    other.Add(Findings::Damage, "elsewhere");
    ReportError(rmIO, ErrorCode::Read, {}, rlError);
    EXPECT_FALSE(Findings::Within(job).Spoilt());
    EXPECT_THAT(reports.Errors, ElementsAre("Read Error  Sector: 7", "elsewhere", "Read Error"));
    EXPECT_THAT(reports.Warnings, ElementsAre("only part"));
}

} // namespace
} // namespace partiscope
