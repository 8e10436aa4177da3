#include "ui/jobs/SearchJob.h"

#include "support/FatEditor.h"
#include "support/VolumeBench.h"

namespace partiscope {
namespace {

using std::chrono::sys_days;
using std::chrono::year;
using testing::ElementsAre;
using testing::IsEmpty;

class Search : public VolumeBench {
protected:
    std::vector<std::string> Find(const TSearchCriteria& criteria, std::string_view path = "\\") {
        found.clear();
        SearchJob job(volumes, 0, criteria, {[&](TFsFindData hit) { found.push_back(std::move(hit)); }, goOn});
        completed = job.Scan(volumes.ResolvePath(0, path).value(), {.ShowNTFSSystemFiles = false});
        spoilt = job.Spoilt();

        std::vector<std::string> paths;
        for (const TFsFindData& hit : found) {
            if (hit.IsSearchHit())
                paths.push_back(hit.FileName);
        }
        return paths;
    }

    static std::string WithNeedle(std::size_t size, std::size_t at) { return Prose(size).replace(at, 6, "NeEdLe"); }

    FatImage image{{.Bits = 16}};
    std::function<bool(const std::string&)> goOn = [](const std::string&) { return true; };
    std::vector<TFsFindData> found;
    bool completed = false;
    bool spoilt = false;
};

TEST_F(Search, ReadsADeletedFileAsASaveDoes) {
    // LATER takes the first free cluster, which was the first of GONE's.
    image.AddFolder("SUB").Add("GONE", Prose(1024)).Delete("GONE");
    ASSERT_TRUE(Open(image.Add("SUB/LATER", "only LATER holds the needle").Data()));
    EXPECT_THAT(Find({.Flags = sfText, .Text = "needle"}), ElementsAre("SUB\\LATER"));
    EXPECT_THAT(reports.Warnings, testing::Contains(testing::EndsWith(": \\xONE")));
    EXPECT_THAT(reports.Errors, IsEmpty());
}

TEST_F(Search, TheCheckOfTheVolumeIsPartOfTheSearchAndCanBeStopped) {
    ASSERT_TRUE(Open(image.Add("A/ONE", "1").Add("B/TWO", "2").Add("C/THREE", "3").Data()));
    std::vector<std::string> places;
    goOn = [&](const std::string& place) {
        places.push_back(place);
        return !place.starts_with("Checking the volume: 2 folders");
    };
    EXPECT_THAT(Find({.Mask = "*"}), IsEmpty());
    EXPECT_FALSE(completed);
    EXPECT_THAT(places, ElementsAre("Checking the volume: 0 folders", "Checking the volume: 1 folders",
                                    "Checking the volume: 2 folders"));
    // A stopped check is no check: the next search makes its own.
    goOn = [](const std::string&) { return true; };
    EXPECT_THAT(Find({.Mask = "T*"}), ElementsAre("B\\TWO", "C\\THREE"));
    EXPECT_TRUE(completed);
}

TEST_F(Search, NamesTheFilesThatASaveOfTheFolderNames) {
    FatEditor fat(image.Add("DOCS/Long name.txt", "long").Add("DOCS/OTHER", "other"));
    PokeText(fat.Data, fat.EntryOf("LONGNA~1TXT"), "LONGNB");
    ASSERT_TRUE(Open(fat.Data));
    // A search without a text reads no file, and so names its hits as it names what it passes over.
    for (const auto& [mask, hits] : {std::pair{"OTHER", 1U}, std::pair{"none", 0U}, std::pair{"LONGNB*", 1U}}) {
        SCOPED_TRACE(mask);
        reports.Errors.clear();
        EXPECT_EQ(Find({.Mask = mask}).size(), hits);
        EXPECT_THAT(reports.Errors, testing::Contains(testing::HasSubstr(R"(\DOCS\LONGNB~1.TXT is damaged)")));
        EXPECT_TRUE(spoilt);
    }
}

TEST_F(Search, OfTheWholeRootTellsThatNamesAreMissing) {
    FatEditor fat(image.Add("DOCS/KEEP", "keep").Add("DOCS/LOST", Prose(1500)));
    PokeText(fat.Data, fat.EntryOf("LOST       "), "\xE5");
    for (const auto& [from, told] : {std::pair{"\\", 1}, std::pair{"\\DOCS", 0}}) {
        SCOPED_TRACE(from);
        ASSERT_TRUE(Open(fat.Data));
        EXPECT_THAT(Find({.Mask = "KEEP"}, from), ElementsAre(testing::EndsWith("KEEP")));
        EXPECT_EQ(reports.Count("Names are missing: 3 clusters"), told);
    }
}

TEST_F(Search, AppliesEachCriterion) {
    const sys_days early = year(1995) / 6 / 1;
    image.Add("OLD.TXT", "ten bytes.", early).Add("BARE.DOC", "Цены").Add("SUB/BIG.TXT", WithNeedle(900, 894));
    FatEditor fat(image.Add("SUB/GONE.TXT", "a needle!").Delete("SUB/GONE.TXT"));
    Poke(fat.Data, fat.EntryOf("BARE    DOC") + 0x0B, 1, 0);
    ASSERT_TRUE(Open(fat.Data));

    const std::string gone = "SUB\\xONE.TXT";
    const std::string big = "SUB\\BIG.TXT";
    const struct {
        const char* Name;
        TSearchCriteria Criteria;
        std::vector<std::string> Hits;
    } rows[] = {
        {"everything", {}, {"OLD.TXT", "BARE.DOC", "SUB", big, gone}},
        {"masks, on the name alone", {.Mask = "*.doc;s*"}, {"BARE.DOC", "SUB"}},
        {"no subfolders", {.LookSubDirs = false}, {"OLD.TXT", "BARE.DOC", "SUB"}},
        {"deleted only", {.AttrFilter = faDeleted}, {gone}},
        {"existing only",
         {.AttrFilter = TSearchCriteria::ExistingEntries, .ExcludeDeleted = true},
         {"OLD.TXT", "BARE.DOC", "SUB", big}},
        {"sizes, inclusive", {.Flags = sfMinSize | sfMaxSize, .MinSize = 9, .MaxSize = 10}, {"OLD.TXT", gone}},
        {"dates, inclusive",
         {.Flags = sfDateFrom | sfDateTo, .DateFrom = ToFileTime(early), .DateTo = ToFileTime(early)},
         {"OLD.TXT"}},
        {"values without their flags",
         {.Mask = "old*", .Text = "absent", .MinSize = 99, .DateFrom = ~0ULL},
         {"OLD.TXT"}},
        {"text", {.Flags = sfText, .Text = "needle"}, {big, gone}},
        {"text beyond ASCII", {.Flags = sfText, .Text = "цЕНЫ"}, {"BARE.DOC"}},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(Find(row.Criteria), row.Hits) << row.Name;
        EXPECT_TRUE(completed);
    }
    EXPECT_TRUE(reports.Quiet());
}

TEST_F(Search, HitsKnowTheirPlace) {
    ASSERT_TRUE(Open(LoadFixture("ntfs")));

    EXPECT_THAT(Find({.Mask = "note 07*;photo*;readme*"}, "\\docs"),
                ElementsAre(R"(docs\notes\note 07.txt)", R"(docs\photo.bin)"));
    EXPECT_TRUE(found.at(0).IsLevelUp());
    EXPECT_EQ(found.at(1).BareName(), "note 07.txt");
    EXPECT_EQ(found.at(1).PathText(), R"(\docs\notes\note 07.txt)");

    EXPECT_THAT(Find({.Mask = "$*"}), IsEmpty());
}

TEST_F(Search, FindsATextAcrossBlocksAndAcrossThePiecesOfAFile) {
    image.Add("GAP", Prose(512)).Add("WEDGE", Prose(512)).Delete("GAP").Add("PIECES", WithNeedle(1024, 509));
    image.Add("BLOCKS", WithNeedle(FileReader::MinBlockSize + 1, FileReader::MinBlockSize - 5));
    FatEditor fat(image.Add("SLACK", "it ends: needle"));
    Poke(fat.Data, fat.EntryOf("SLACK      ") + 0x1C, 4, 14);
    ASSERT_TRUE(Open(fat.Data));

    EXPECT_THAT(Find({.Flags = sfText, .Text = "needle"}), ElementsAre("PIECES", "BLOCKS"));
}

TEST_F(Search, DoesNotReadThroughATerabyteOfHole) {
    ASSERT_TRUE(Open(LoadFixture("ntfs-features")));
    goOn = [calls = 0](const std::string&) mutable { return ++calls < 100; };
    EXPECT_THAT(Find({.Flags = sfText, .Mask = "vast.bin", .Text = "needle"}), ElementsAre("vast.bin"));
}

TEST_F(Search, AFolderThatHoldsItsAncestorIsSearchedOnce) {
    FatEditor fat(image.AddFolder("OUTER/LOOP").Add("OUTER/FILE", ""));
    fat.SetCluster(fat.EntryOf("LOOP       "), fat.ClusterOf("OUTER      "));
    ASSERT_TRUE(Open(fat.Data));

    EXPECT_THAT(Find({.Mask = "file"}), ElementsAre("OUTER\\FILE"));
    EXPECT_THAT(Find({.Mask = "file"}, "\\OUTER"), ElementsAre("OUTER\\FILE"));
    EXPECT_EQ(reports.Count("cross-linked: \\OUTER\\LOOP"), 2);
}

TEST_F(Search, NamesWhatItCouldNotReadWholeAndSearchesEveryNameOfADeletedFolder) {
    image.Add("CUT/FILE", WithNeedle(1024, 900)).AddFolder("FORMER").Add("LAST/GONE", "needle");
    FatEditor fat(image.DeleteFolder("FORMER").DeleteFolder("LAST"));
    fat.SetCluster(fat.EntryOf("\xE5ORMER     "), fat.ClusterOf("\xE5"
                                                                "AST       "));
    fat.SetLink(fat.ClusterOf("CUT        "), 0);
    fat.SetLink(fat.ClusterOf("FILE       "), 0);
    ASSERT_TRUE(Open(fat.Data));

    EXPECT_THAT(Find({.Flags = sfText, .Text = "needle"}), ElementsAre("CUT\\FILE", "xORMER\\xONE", "xAST\\xONE"));
    EXPECT_THAT(reports.Errors, testing::Contains(testing::HasSubstr(R"(\CUT\ is damaged)")));
    EXPECT_THAT(reports.Errors, testing::Contains(testing::EndsWith(" \\CUT\\FILE")));
}

TEST_F(Search, AStopEndsARetry) {
    const FatEditor fat(image.Add("FILE", Prose(4096)));
    ASSERT_TRUE(Open(fat.Data));
    const std::uint64_t first = (VolumeStart + fat.OffsetOfCluster(fat.ClusterOf("FILE       "))) / 512;
    Disk().BadSectors = {first, first + 1};
    goOn = [&](const std::string&) { return reports.Quiet(); };
    Find({.Flags = sfText, .Text = "needle"});
    EXPECT_FALSE(completed);
    EXPECT_EQ(reports.Errors.size(), 1U);
}

TEST_F(Search, StopsInTheMiddleOfAFile) {
    ASSERT_TRUE(Open(image.Add("LARGE", WithNeedle(MiB, MiB - 6)).Add("NEXT", "needle").Data()));
    goOn = [](const std::string&) { return false; };
    EXPECT_THAT(Find({.Flags = sfText, .Text = "needle"}), IsEmpty());
    EXPECT_FALSE(completed);
}

} // namespace
} // namespace partiscope
