#include "foundation/Format.h"
#include "support/FatEditor.h"
#include "support/VolumeBench.h"
#include "ui/jobs/SaveJob.h"
#include "ui/jobs/SearchJob.h"

namespace partiscope {
namespace {

using testing::ElementsAre;
using testing::EndsWith;

using Renamed = VolumeBench;

// Each rename leaves a deleted entry that still points to the folder. Its contents are saved once under the live name,
// and once more in case the folder was saved before the rename was, but not for every leftover.
TEST_F(Renamed, ALiveFolderIsSavedUnderItsOwnNameAndAtMostOneOther) {
    FatImage image({.Bits = 16});
    image.AddFolder("FIRST").AddFolder("SECOND").Add("LIVE/FILE", "1").DeleteFolder("FIRST").DeleteFolder("SECOND");
    FatEditor fat(image);
    for (const char* leftover : {"\xE5IRST      ", "\xE5"
                                                   "ECOND     "})
        fat.SetCluster(fat.EntryOf(leftover), fat.ClusterOf("LIVE       "));
    ASSERT_TRUE(Open(fat.Data));
    ASSERT_THAT(Names(), ElementsAre("xIRST", "xECOND", "LIVE"));

    const TempFolder out;
    TProgressCallback progress = [](int, const std::string&) { return true; };
    EXPECT_TRUE(
        SaveJob(volumes, host.Files, {.OutDir = out.Path(), .SaveDirs = true}, progress).SaveSelected(List(), 0));
    EXPECT_TRUE(SameFiles(ReadTree(out.Path()), {{"LIVE/FILE", "1"}, {"xIRST/FILE", "1"}}));
    EXPECT_THAT(reports.Warnings, ElementsAre(EndsWith(R"(: \xECOND)")));
    EXPECT_THAT(reports.Errors, testing::IsEmpty());
}

using Walk = VolumeBench;

// Cluster 0 is the root's number on every FAT, and FAT32 also knows the root by its first cluster. An entry that leads
// there either way is one fault, of which a listing, a search and a save each say the same in one line. A deleted
// entry is not held to where it leads.
TEST_F(Walk, AnEntryThatLeadsToTheRootIsOneFaultHoweverItLeadsThere) {
    const std::string line = R"(\OUTER\ROOT\ is damaged: it leads to the root, not to a folder of its own)";
    const struct {
        int Bits;
        bool ByRootCluster;
        bool Deleted;
    } rows[] = {{16, false, false}, {32, false, false}, {32, true, false}, {16, false, true}, {32, true, true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(FormatText("FAT%d, by %s, %s", row.Bits, row.ByRootCluster ? "the root's cluster" : "cluster 0",
                                row.Deleted ? "deleted" : "live"));
        FatEditor fat(FatImage({.Bits = row.Bits}).Add("OUTER/FILE", "1").AddFolder("OUTER/ROOT"));
        const std::size_t entry = fat.EntryOf("ROOT       ");
        fat.SetCluster(entry, row.ByRootCluster ? FatParameters(fat.Data).RootCluster : 0);
        if (row.Deleted)
            PokeText(fat.Data, entry, "\xE5");
        ASSERT_TRUE(Open(fat.Data));
        const std::vector<std::string> said = row.Deleted ? std::vector<std::string>() : std::vector{line};

        Findings listed;
        JobChecks none(volumes, listed, {});
        FolderWalk walk(volumes, 0, listed, none);
        TFsFindData own;
        ASSERT_TRUE(walk.Begin(FolderPath(), own));
        for (TFsFindData next; !walk.Done();) {
            if (walk.Next(next) && next.IsFolder())
                walk.Enter(next);
        }
        EXPECT_EQ(listed.Spoilt(), !row.Deleted);
        EXPECT_EQ(reports.Errors, said);

        reports.Clear();
        SearchJob search(volumes, 0, {.Mask = "*"}, {[](const TFsFindData&) {}});
        EXPECT_TRUE(search.Scan(FolderPath()));
        EXPECT_EQ(search.Spoilt(), !row.Deleted);
        EXPECT_EQ(reports.Errors, said);

        reports.Clear();
        const TempFolder out;
        TProgressCallback progress = [](int, const std::string&) { return true; };
        EXPECT_EQ(
            SaveJob(volumes, host.Files, {.OutDir = out.Path(), .SaveDirs = true}, progress).SaveSelected(List(), 0),
            row.Deleted);
        EXPECT_EQ(ReadText(out / "OUTER/FILE"), "1");
        EXPECT_EQ(reports.Errors, said);
    }
}

} // namespace
} // namespace partiscope
