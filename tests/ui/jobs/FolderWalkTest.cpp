#include "support/FatEditor.h"
#include "support/VolumeBench.h"
#include "ui/jobs/SaveJob.h"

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

} // namespace
} // namespace partiscope
