#include "ui/jobs/SaveJob.h"

#include "support/FatEditor.h"
#include "support/VolumeBench.h"

namespace partiscope {
namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::EndsWith;
using testing::HasSubstr;

class Save : public VolumeBench {
protected:
    Save() { fs::create_directories(out); }

    bool SaveEntries(const std::vector<TFsFindData>& entries, bool folders = true) {
        return SaveJob(volumes, host.Files, {.OutDir = out, .SaveDirs = folders}, progress).SaveSelected(entries, 0);
    }
    bool SaveRoot(bool folders = true) { return SaveEntries(List(), folders); }

    /// Below the folder TOP, `depth` folders in a row, each entered under all of `names`. The last holds a file END.
    Bytes Nested(std::uint32_t depth, const std::vector<std::string>& names) {
        FatEditor fat(image.AddFolder("TOP"));
        const std::uint32_t top = fat.ClusterOf("TOP        ");
        for (std::uint32_t cluster = top; cluster <= top + depth; ++cluster) {
            std::size_t at = fat.OffsetOfCluster(cluster);
            fat.SetLink(cluster, 0xFFFF);
            fat.PutEntry(at, ".          ", faDirectory, cluster);
            fat.PutEntry(at += 32, "..         ", faDirectory, cluster - 1);
            if (cluster == top + depth) {
                fat.PutEntry(at + 32, "END        ", faArchive, 0);
                break;
            }
            for (const std::string& name : names)
                fat.PutEntry(at += 32, name, faDirectory, cluster + 1);
        }
        return fat.Data;
    }

    const fs::path out = temp / "far/down/out";
    FatImage image{{.Bits = 16}};
    TProgressCallback progress = [](int, const std::string&) { return true; };
};

TEST_F(Save, RecreatesFoldersWithTheirDeletedEntries) {
    image.Add("Empty file", "").Add("docs/Large file", Noise(MiB + 1)).AddFolder("docs/hollow").Add("last", "z");
    ASSERT_TRUE(Open(image.Add("docs/Deleted one", "back").Delete("docs/Deleted one").Data()));

    EXPECT_TRUE(SaveRoot());
    EXPECT_TRUE(SameFiles(
        ReadTree(out),
        {{"Empty file", ""}, {"docs/Large file", Noise(MiB + 1)}, {"docs/Deleted one", "back"}, {"last", "z"}}));
    EXPECT_TRUE(fs::is_directory(out / "docs/hollow"));
    EXPECT_TRUE(reports.Quiet());
}

TEST_F(Save, WithoutFoldersNamesakesAreNumbered) {
    ASSERT_TRUE(Open(image.Add("a/note.txt", "1").Add("a/b/note.txt", "2").Add("note.txt", "3").Data()));
    EXPECT_TRUE(SaveRoot(false));
    EXPECT_TRUE(SameFiles(ReadTree(out), {{"note.txt", "1"}, {"note[1].txt", "2"}, {"note[2].txt", "3"}}));
}

TEST_F(Save, HitsAreSavedUnderTheirOwnNameEvenWhenOneHoldsAnother) {
    ASSERT_TRUE(Open(image.Add("a/b/file", "1").Data()));
    TFsFindData outer = Entry("a");
    TFsFindData inner = Entry("a/b");
    outer.PartIndex = inner.PartIndex = 0;
    inner.FileName = "a\\b";
    inner.NameOffset = 2;

    SaveJob job(volumes, host.Files, {.OutDir = out, .SaveDirs = true}, progress);
    EXPECT_TRUE(job.SaveSelected({{.FileName = "..", .Attributes = faDirectory}, outer, inner}, NoPartition));
    EXPECT_TRUE(SameFiles(ReadTree(out), {{"a/b/file", "1"}, {"b/file", "1"}}));
}

TEST_F(Save, NoNameLeadsOutOfTheOutputFolder) {
    FatEditor fat(image.Add("Slash", "1").Add("Back", "2").Add("Folder/file", "3").Add("Absolute", "4"));
    fat.SetLongName(fat.EntryOf("SLASH      "), "../../up");
    fat.SetLongName(fat.EntryOf("BACK       "), "..\\..\\over");
    fat.SetLongName(fat.EntryOf("FOLDER     "), "../");
    fat.SetLongName(fat.EntryOf("ABSOLUTE   "), "/root");
    ASSERT_TRUE(Open(fat.Data));

    EXPECT_TRUE(SaveRoot());
    EXPECT_TRUE(SameFiles(ReadTree(out), {{".._.._up", "1"}, {".._.._over", "2"}, {".._/file", "3"}, {"_root", "4"}}));
    EXPECT_EQ(ReadTree(temp.Path()).size(), 4U);
}

TEST_F(Save, ANameTooLongForTheHostKeepsItsExtension) {
    ASSERT_TRUE(Open(LoadFixture("ntfs-features")));
    EXPECT_TRUE(SaveEntries({Entry("names")}));
    EXPECT_THAT(ReadTree(out / "names"), testing::Contains(testing::Key(EndsWith("жжж.txt"))));
}

TEST_F(Save, NothingInTheOutputFolderIsFollowedOrReplaced) {
    ASSERT_TRUE(
        Open(image.AddTree({{"file", "1"}, {"link", "2"}, {"linked/a", "3"}, {"dir", "4"}, {"both/b", "5"}}).Data()));
    WriteText(out / "file", "old");
    WriteText(out / "both/old", "old");
    fs::create_directory(out / "dir");
    fs::create_directory(temp / "outside");
    fs::create_symlink(temp / "outside/new", out / "link");
    fs::create_symlink(temp / "outside", out / "linked");

    EXPECT_TRUE(SaveRoot());
    EXPECT_TRUE(SameFiles(ReadTree(out), {{"file", "old"},
                                          {"file[1]", "1"},
                                          {"link[1]", "2"},
                                          {"linked[1]/a", "3"},
                                          {"dir[1]", "4"},
                                          {"both/old", "old"},
                                          {"both/b", "5"}}));
    EXPECT_TRUE(fs::is_empty(temp / "outside"));
}

TEST_F(Save, AFolderThatHoldsItsAncestorIsSavedOnce) {
    FatEditor fat(image.AddFolder("OUTER/LOOP").AddFolder("OUTER/ROOT").Add("OUTER/FILE", "1"));
    fat.SetCluster(fat.EntryOf("LOOP       "), fat.ClusterOf("OUTER      "));
    fat.SetCluster(fat.EntryOf("ROOT       "), 0);
    ASSERT_TRUE(Open(fat.Data));

    EXPECT_FALSE(SaveRoot());
    EXPECT_TRUE(SameFiles(ReadTree(out), {{"OUTER/FILE", "1"}}));
    EXPECT_EQ(reports.Count("cross-linked"), 2);
}

TEST_F(Save, CrossLinkedFoldersDoNotMultiplyTheWork) {
    ASSERT_TRUE(Open(Nested(50, {"\xE5OLD       ", "LEFT       ", "RIGHT      "})));
    int steps = 0;
    progress = [&](int, const std::string&) { return ++steps < 1000; };
    SaveRoot(false);
    EXPECT_LT(steps, 1000);
    EXPECT_TRUE(fs::exists(out / "END"));
}

TEST_F(Save, TheLeftoverOfARenameDoesNotHideTheLiveFolder) {
    FatEditor fat(image.AddFolder("OLD").Add("NEW/FILE", "1").DeleteFolder("OLD"));
    fat.SetCluster(fat.EntryOf("\xE5LD        "), fat.ClusterOf("NEW        "));
    ASSERT_TRUE(Open(fat.Data));

    EXPECT_TRUE(SaveRoot());
    EXPECT_EQ(ReadText(out / "NEW/FILE"), "1");
}

TEST_F(Save, FoldersMayLieDeeperThanAHostPathCanSay) {
    constexpr std::uint32_t Depth = 2000;
    ASSERT_TRUE(Open(Nested(Depth, {"DEEPER     "})));
    EXPECT_TRUE(SaveRoot());
    // These two tools work at any depth.
    EXPECT_EQ(RunTool({"find", out, "-name", "END", "-printf", "%d"}), std::to_string(Depth + 2));
    RunTool({"rm", "-r", out});
}

TEST_F(Save, TenThousandNamesakesAreNotQuadratic) {
    constexpr std::size_t Count = 10000;
    ASSERT_TRUE(Open(image.Add("same.txt", "").Data()));
    progress = [&](int, const std::string&) { return host.Files.CreateAttempts <= 3 * Count; };
    EXPECT_TRUE(SaveEntries(std::vector(Count, Entry("same.txt"))));
    EXPECT_TRUE(fs::exists(out / "same[9999].txt"));
}

TEST_F(Save, AFileThatWouldNotFitIsLeftOut) {
    ASSERT_TRUE(Open(image.Add("large", Prose(3072)).Add("small", Prose(1024)).Data()));
    host.Files.FreeSpace = 1024;
    EXPECT_FALSE(SaveRoot());
    EXPECT_TRUE(SameFiles(ReadTree(out), {{"small", Prose(1024)}}));
    EXPECT_THAT(reports.Errors, ElementsAre(testing::ContainsRegex("Free 2.00 kb .* large")));
}

TEST_F(Save, AFailedWriteOrCloseIsReportedForThatFile) {
    ASSERT_TRUE(Open(image.Add("first", Prose(100)).Add("second", Prose(100)).Data()));
    host.Files.WriteLimit = 130;
    EXPECT_FALSE(SaveRoot());
    EXPECT_TRUE(SameFiles(ReadTree(out), {{"first", Prose(100)}, {"second", Prose(30)}}));

    host.Files.WriteLimit.reset();
    host.Files.CloseError = std::make_error_code(std::errc::io_error);
    EXPECT_FALSE(SaveEntries({Entry("first")}));
    EXPECT_THAT(reports.Errors, ElementsAre(EndsWith("No space left on device " + (out / "second").string()),
                                            EndsWith("Input/output error " + (out / "first[1]").string())));
}

TEST_F(Save, ACopySpoiltByTheSourceIsNamedAndTheRestIsSaved) {
    FatEditor fat(image.Add("BAD", Prose(1024)).Add("CUT", Prose(1024)).Add("SOUND", "ok"));
    fat.SetLink(fat.ClusterOf("CUT        "), 0xFFFF);
    ASSERT_TRUE(Open(fat.Data));
    Disk().BadSectors = {(VolumeStart + fat.OffsetOfCluster(fat.ClusterOf("BAD        ") + 1)) / 512};

    EXPECT_FALSE(SaveRoot());
    EXPECT_TRUE(
        SameFiles(ReadTree(out), {{"BAD", Prose(512) + std::string(512, '\0')}, {"CUT", Prose(512)}, {"SOUND", "ok"}}));
    EXPECT_EQ(reports.Count(ErrorCode::SaveFile), 2);
    EXPECT_EQ(reports.Count("SOUND"), 0);
}

TEST_F(Save, ErrorsOfTheEventPumpAreNotTheJobs) {
    ASSERT_TRUE(Open(image.Add("file", "1").Data()));
    progress = [](int, const std::string&) {
        ReportError(rmIO, ErrorCode::Read, {}, rlError);
        return true;
    };
    EXPECT_TRUE(SaveRoot());
    EXPECT_EQ(reports.Count(ErrorCode::SaveFile), 0);
}

TEST_F(Save, AStopLeavesWhatWasWritten) {
    ASSERT_TRUE(Open(image.Add("docs/large", Noise(MiB)).Add("docs/next", "").Add("last", "").Data()));
    progress = [](int percent, const std::string&) { return percent < 50; };

    EXPECT_FALSE(SaveRoot());
    EXPECT_TRUE(SameFiles(ReadTree(out), {{"docs/large", Noise(MiB / 2)}}));
    EXPECT_THAT(reports.Warnings, ElementsAre(LngText(Msg::SaveAborted)));
    EXPECT_THAT(reports.Errors, testing::IsEmpty());
}

TEST_F(Save, AMissingOutputFolderIsReported) {
    fs::remove(out);
    EXPECT_FALSE(SaveEntries({}));
    EXPECT_THAT(reports.Errors, ElementsAre(HasSubstr(out)));
}

} // namespace
} // namespace partiscope
