/*
 * Lists single folders of FAT and NTFS volumes and checks which entries the rules let through,
 * what is reported when a folder cannot be opened, and which deleted entries the Recycle Bin
 * knows. Listed resolves the path, lists the folder and lets the bin mark each entry, so a volume
 * has to be open before it is called.
 */
#include "ui/jobs/FolderListing.h"

#include "foundation/Format.h"
#include "support/NtfsEditor.h"
#include "support/VolumeBench.h"
#include "ui/jobs/RecycleBin.h"

namespace partiscope {
namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::Not;

class FolderListing : public VolumeBench {
protected:
    /// With a star behind the names that the Recycle Bin holds.
    std::vector<std::string> Listed(const std::string& path, const ListingRules& rules = {}) {
        // A new bin for each call, so nothing read for one listing is there for the next.
        RecycleBin bin(host.Desktop, volumes.Table());
        FolderEntries entries(volumes, 0, volumes.ResolvePath(0, path).value(), found);
        std::vector<std::string> names;
        for (TFsFindData& entry : ListFolder(entries, {rules, volumes.GetVolumeKind(0)})) {
            bin.Mark(entry, 0);
            names.push_back(entry.FileName + (entry.Damage == InRecycleBin ? "*" : ""));
        }
        return names;
    }
};

TEST_F(FolderListing, TheRulesFilterFilesButNeverFolders) {
    FatImage image;
    image.Add("D/A.TXT", "").Add("D/B.DOC", "").Add("D/C.TXT", "").AddFolder("D/LIVE").AddFolder("D/DEAD");
    // Deleting overwrites the first letter of a short name, so C.TXT is listed as x.TXT and DEAD
    // as xEAD.
    ASSERT_TRUE(Open(image.Delete("D/C.TXT").DeleteFolder("D/DEAD").Data()));

    EXPECT_THAT(Listed("\\D", {.ShowNTFSSystemFiles = false}), ElementsAre("A.TXT", "B.DOC", "x.TXT", "LIVE", "xEAD"));
    EXPECT_THAT(Listed("\\D", {.ShowDeleted = false}), ElementsAre("A.TXT", "B.DOC", "LIVE", "xEAD"));
    EXPECT_THAT(Listed("\\D", {.ShowExisting = false}), ElementsAre("x.TXT", "LIVE", "xEAD"));
    // The mask ignores case and is held against the name as listed: *.doc lets B.DOC through, x*
    // the deleted x.TXT. LIVE matches neither and stays, being a folder.
    EXPECT_THAT(Listed("\\D", {.FilterFilesWithFilemask = "*.doc;x*"}), ElementsAre("B.DOC", "x.TXT", "LIVE", "xEAD"));
}

TEST_F(FolderListing, NtfsSystemFilesCanBeHidden) {
    ASSERT_TRUE(Open(LoadFixture("ntfs")));
    EXPECT_THAT(Listed("\\"), testing::AllOf(Contains("$MFT"), Not(Contains("."))));
    EXPECT_THAT(Listed("\\", {.ShowNTFSSystemFiles = false}), ElementsAre("docs", "readme.txt"));
}

// Where the reader's own lines do not name the folder, the listing does.
TEST_F(FolderListing, AFolderThatCannotBeOpenedIsNamed) {
    // Opened undamaged first, because the record number of docs is needed to place the damage.
    ASSERT_TRUE(Open(LoadFixture("ntfs")));
    const std::int64_t docs = Entry("docs").FileId;
    const NtfsEditor sound(LoadFixture("ntfs"));
    const std::pair<std::function<void(NtfsEditor&)>, std::vector<std::string>> rows[] = {
        {[&](NtfsEditor& ntfs) { Poke(ntfs.Data, ntfs.AttributeOf(docs, atIndexRoot), 4, atIndexRoot + 1); },
         {ErrorText(ErrorCode::NotFileRecord) + "  " +
              FormatText(LngText(Msg::AttributesBreakOff), docs,
                         sound.AttributeOf(docs, atIndexRoot) - sound.RecordOf(docs)),
          R"(Can't read folder: \docs\)"}},
        // A record that says that it is another, and has another sequence number than the key, is another's.
        {[&](NtfsEditor& ntfs) {
             const std::size_t record = sound.RecordOf(docs);
             Poke(ntfs.Data, record + 0x2C, 4, docs + 1);
             Poke(ntfs.Data, record + 0x10, 2, sound.View().U16(record + 0x10) + 1);
         },
         {FormatText("%s  Record %d holds record %d", ErrorText(ErrorCode::RecordAbsent), docs, docs + 1),
          R"(Can't read folder: \docs\)"}},
    };
    // The listing comes back empty rather than failing, so the reports alone tell that the folder
    // was not read.
    for (const auto& [damage, named] : rows) {
        NtfsEditor ntfs = sound;
        damage(ntfs);
        ASSERT_TRUE(Open(ntfs.Data));
        EXPECT_THAT(Listed("\\docs"), testing::IsEmpty());
        EXPECT_EQ(reports.Errors, named);
    }
}

TEST_F(FolderListing, OnFatTheRecycleBinKnowsANameWithoutItsFirstLetter) {
    FatImage image({.Bits = 32, .Serial = 7});
    image.Add("DOCS/LETTER.TXT", "").Add("DOCS/OTHER.TXT", "").Delete("DOCS/LETTER.TXT").Delete("DOCS/OTHER.TXT");
    host.Disks.AddLetter('C', 7, "LABEL");
    // Only the first fits a deleted entry: drive, folder and the rest of the name agree, whatever
    // the case. The second lies in another folder and the third on another drive, so xTHER.TXT
    // gets no star. Serial 7 is what ties the volume to C.
    host.Desktop.Recycled = {R"(c:\docs\Letter.txt)", R"(C:\OTHER.TXT)", R"(D:\DOCS\OTHER.TXT)"};
    ASSERT_TRUE(Open(image.Data()));

    EXPECT_THAT(Listed("\\DOCS"), ElementsAre("xETTER.TXT*", "xTHER.TXT"));
    EXPECT_THAT(Listed("\\"), ElementsAre("DOCS"));
    EXPECT_EQ(host.Desktop.BinReads, 1) << "a folder without deleted entries does not need it";
}

} // namespace
} // namespace partiscope
