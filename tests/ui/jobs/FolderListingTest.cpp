#include "ui/jobs/FolderListing.h"

#include "support/VolumeBench.h"

namespace partiscope {
namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::Not;

class FolderListing : public VolumeBench {
protected:
    /// With a star behind the names that the Recycle Bin holds.
    std::vector<std::string> Listed(const std::string& path, const ListingRules& rules = {}) {
        RecycleBin bin;
        bin.LoadRecycleBinList(host.Desktop);
        const FolderPath folder = volumes.ResolvePath(0, path).value();
        FolderEntries entries(volumes, 0, folder);
        std::vector<std::string> names;
        for (const TFsFindData& entry :
             ListFolder(entries, {rules, volumes.GetVolumeKind(0)}, bin.ItemsIn(volumes.Table(), 0, folder.Text())))
            names.push_back(entry.FileName + (entry.Damage == InRecycleBin ? "*" : ""));
        return names;
    }
};

TEST_F(FolderListing, TheRulesFilterFilesButNeverFolders) {
    FatImage image;
    image.Add("D/A.TXT", "").Add("D/B.DOC", "").Add("D/C.TXT", "").AddFolder("D/LIVE").AddFolder("D/DEAD");
    ASSERT_TRUE(Open(image.Delete("D/C.TXT").DeleteFolder("D/DEAD").Data()));

    EXPECT_THAT(Listed("\\D", {.ShowNTFSSystemFiles = false}), ElementsAre("A.TXT", "B.DOC", "x.TXT", "LIVE", "xEAD"));
    EXPECT_THAT(Listed("\\D", {.ShowDeleted = false}), ElementsAre("A.TXT", "B.DOC", "LIVE", "xEAD"));
    EXPECT_THAT(Listed("\\D", {.ShowExisting = false}), ElementsAre("x.TXT", "LIVE", "xEAD"));
    EXPECT_THAT(Listed("\\D", {.FilterFilesWithFilemask = "*.doc;x*"}), ElementsAre("B.DOC", "x.TXT", "LIVE", "xEAD"));
}

TEST_F(FolderListing, NtfsSystemFilesCanBeHidden) {
    ASSERT_TRUE(Open(LoadFixture("ntfs")));
    EXPECT_THAT(Listed("\\"), testing::AllOf(Contains("$MFT"), Not(Contains("."))));
    EXPECT_THAT(Listed("\\", {.ShowNTFSSystemFiles = false}), ElementsAre("docs", "readme.txt"));
}

TEST_F(FolderListing, OnFatTheRecycleBinKnowsANameWithoutItsFirstLetter) {
    FatImage image({.Bits = 32, .Serial = 7});
    image.Add("DOCS/LETTER.TXT", "").Add("DOCS/OTHER.TXT", "").Delete("DOCS/LETTER.TXT").Delete("DOCS/OTHER.TXT");
    host.Disks.AddLetter('C', 7, "LABEL");
    host.Desktop.Recycled = {R"(c:\docs\Letter.txt)", R"(C:\OTHER.TXT)", R"(D:\DOCS\OTHER.TXT)"};
    ASSERT_TRUE(Open(image.Data()));

    EXPECT_THAT(Listed("\\DOCS"), ElementsAre("xETTER.TXT*", "xTHER.TXT"));
}

TEST_F(FolderListing, OnNtfsTheRecycleBinNeedsTheWholeName) {
    const Bytes volume = LoadFixture("ntfs");
    host.Disks.AddLetter('C', ByteView(volume).U32(0x48));
    host.Desktop.Recycled = {R"(C:\docs\better.txt)", R"(C:\docs\PHOTO.BIN)"};
    ASSERT_TRUE(Open(volume));

    EXPECT_THAT(Listed("\\docs\\"), ElementsAre("letter.txt", "notes", "photo.bin*"));
}

} // namespace
} // namespace partiscope
