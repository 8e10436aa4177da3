#include "support/ReportRecorder.h"

#include <gmock/gmock.h>

namespace partiscope {
namespace {

using testing::ElementsAre;
using testing::EndsWith;

void Report(TReportLevel level) {
    ReportError(rmIO, ErrorCode::Read, {}, level);
}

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

TEST(Report, AWatchSeesOnlyItsOwnErrors) {
    const ReportRecorder reports;
    Report(rlError);
    const ErrorWatch watch;
    Report(rlWarning);
    ErrorWatch::Excluding([] { Report(rlError); });
    EXPECT_FALSE(watch.SawError());

    Report(rlError);
    ErrorWatch::Excluding([] {});
    EXPECT_TRUE(watch.SawError());
}

} // namespace
} // namespace partiscope
