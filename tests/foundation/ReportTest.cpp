/*
 * Checks how errors, warnings and exceptions become lines of text, and how Findings records pass
 * on what a job has met. A ReportRecorder at the head of each test catches the lines, which are
 * then compared whole. Records made with Within hand their findings up to the one above, held ones
 * stay silent until PassTo, and kept ones speak at once and again at each PassTo. The switch for
 * module names and the handler for exceptions outlive a call, so the tests set them back.
 */
#include "support/ReportRecorder.h"

#include <gmock/gmock.h>

namespace partiscope {
namespace {

using testing::ElementsAre;
using testing::EndsWith;

TEST(Report, JoinsModuleCodeSystemErrorAndText) {
    const ReportRecorder reports;
    const auto error = std::make_error_code(std::errc::io_error);
    // The text holds a %s that must come out as it stands: it is no format to be filled in.
    ReportError(rmFAT, ErrorCode::Read, error, rlError, "100%s of a name");
    // No message is known for number 9999, and the expected line is the text alone.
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
    // The handler refers to a local variable, so it has to be gone before the test returns.
    SetAfterException({});

    EXPECT_THAT(reports.Errors, ElementsAre(EndsWith("Scan: boom")));
    // Two guarded calls ran but only one threw, so the handler counts 1.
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
    // Only now does the held line appear, and it climbs from file to job. That is why "Sector: 7"
    // stands first among the errors below.
    held.PassTo(file);
    EXPECT_TRUE(file.Saw(Findings::Unread));
    EXPECT_TRUE(job.Spoilt());
    // Another job's record, or a line reported meanwhile, counts for neither.
    Findings other;
    other.Add(Findings::Damage, "elsewhere");
    ReportError(rmIO, ErrorCode::Read, {}, rlError);
    EXPECT_FALSE(job.Saw(Findings::Damage));
    EXPECT_THAT(reports.Errors, ElementsAre("Read Error  Sector: 7", "elsewhere", "Read Error"));
    EXPECT_THAT(reports.Warnings, ElementsAre("only part"));
}

TEST(Report, EachKindOfFindingIsSeenAsItselfUpToTheTopAndOnlyADoubtSpoilsNothing) {
    const struct {
        Findings::Kind Kind;
        bool Spoils;
    } rows[] = {{Findings::Unread, true}, {Findings::Damage, true}, {Findings::Doubt, false}};
    for (const auto& [kind, spoils] : rows) {
        SCOPED_TRACE(kind);
        const ReportRecorder reports;
        Findings job;
        Findings folder = Findings::Within(job);
        Findings file = Findings::Within(folder);
        file.Add(kind, "found");
        for (const Findings* record : {&file, &folder, &job}) {
            EXPECT_EQ(record->Spoilt(), spoils);
            for (const auto other : {Findings::Unread, Findings::Damage, Findings::Doubt})
                EXPECT_EQ(record->Saw(other), other == kind) << other;
        }
        EXPECT_THAT(spoils ? reports.Errors : reports.Warnings, ElementsAre("found"));
        // One Add marks three records, yet must print one line.
        EXPECT_EQ(reports.Errors.size() + reports.Warnings.size(), 1U);
    }
}

// A line that names its file or folder spares whoever reads it a line of its own, also where a check read ahead.
TEST(Report, ALineThatNamesWhatItIsAboutStaysOneWhenPassedOn) {
    const ReportRecorder reports;
    Findings held = Findings::Held("\\DOCS\\");
    held.AddNaming(Findings::Damage, rmFAT, "\\DOCS\\ is damaged");
    Findings job;
    held.PassTo(job);
    EXPECT_TRUE(job.Saw(Findings::Damage));
    EXPECT_FALSE(job.SawUnnamed(Findings::Damage));
    // The same held record now also has a finding whose line does not name the folder, so the next
    // job that takes it over still has to name it.
    held.Add(Findings::Damage, "a sector of it holds something else");
    Findings other;
    held.PassTo(other);
    EXPECT_TRUE(other.SawUnnamed(Findings::Damage));
}

TEST(Report, AKeptRecordTellsAtOnceAndAgainToEachJobThatItIsPassedTo) {
    const ReportRecorder reports;
    Findings mount = Findings::Kept();
    mount.Add(Findings::Damage, "the copies differ");
    mount.Add(Findings::Doubt, "an odd name");
    EXPECT_THAT(reports.Errors, ElementsAre("the copies differ"));
    for (int n = 0; n < 2; ++n) {
        Findings job;
        mount.PassTo(job);
        EXPECT_TRUE(job.Saw(Findings::Damage) && job.Saw(Findings::Doubt));
        EXPECT_FALSE(job.Saw(Findings::Unread));
    }
    // Once when it was added and once for each of the two jobs makes 3.
    EXPECT_EQ(reports.Count("the copies differ"), 3);
    EXPECT_EQ(reports.Count("an odd name"), 3);
}

} // namespace
} // namespace partiscope
