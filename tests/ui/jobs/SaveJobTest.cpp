/*
 * Saves entries of small FAT and NTFS volumes into a temporary folder and compares the written
 * files, the result and the reports with what is expected. A typical test fills an image or loads
 * a fixture, spoils chosen bytes through an editor, opens the volume and saves its root or picked
 * entries. Open has to come before List and Entry, which look into the open volume. A test that
 * saves several volumes empties the output folder in between, since existing files would change
 * the names of new ones. To stop a save or count its steps, a test replaces the progress callback
 * first.
 */
#include "ui/jobs/SaveJob.h"

#include "foundation/Format.h"
#include "support/FatEditor.h"
#include "support/NtfsEditor.h"
#include "support/VolumeBench.h"

namespace partiscope {
namespace {

namespace fs = std::filesystem;
using testing::AllOf;
using testing::Contains;
using testing::ElementsAre;
using testing::EndsWith;
using testing::HasSubstr;
using testing::StartsWith;

class Save : public VolumeBench {
protected:
    Save() { fs::create_directories(out); }

    // Each call makes a new SaveJob, so names given out by one save are known to the next only
    // through what lies on the host.
    bool SaveEntries(const std::vector<TFsFindData>& entries, bool folders = true) {
        return SaveJob(volumes, host.Files, {.OutDir = out, .SaveDirs = folders}, progress).SaveSelected(entries, 0);
    }
    bool SaveRoot(bool folders = true) { return SaveEntries(List(), folders); }

    /// Saves from a volume into an empty folder, and expects a failure with errors that name each of `paths`, or
    /// with none a success.
    void ExpectNamed(const Bytes& volume, const std::string& top, const std::vector<std::string>& paths) {
        fs::remove_all(out);
        fs::create_directory(out);
        // A failed ASSERT leaves this helper alone. The test that called it goes on.
        ASSERT_TRUE(Open(volume));
        EXPECT_EQ(SaveEntries({Entry(top)}), paths.empty());
        for (const std::string& path : paths) {
            const auto naming = [&](const std::string& line) {
                return (' ' + line + ' ').find(' ' + path + ' ') != line.npos;
            };
            EXPECT_TRUE(std::ranges::any_of(reports.Errors, naming)) << path << testing::PrintToString(reports.Errors);
        }
    }
    // An empty path stands for no path at all, and so for a save that succeeds.
    void ExpectNamed(const Bytes& volume, const std::string& top, const std::string& path) {
        ExpectNamed(volume, top, path.empty() ? std::vector<std::string>() : std::vector{path});
    }

    /// Below the folder TOP, `depth` folders in a row, each entered under all of `names`. The last holds a file END.
    Bytes Nested(std::uint32_t depth, const std::vector<std::string>& names) {
        // The folders take the clusters from that of TOP on, one each. With a depth of 2 the first
        // two hold the names, each leading to the next cluster, and the third holds END. All names
        // of a folder lead to the same next one, so k names give k^depth ways to END.
        FatEditor fat(image.AddFolder("TOP"));
        const std::uint32_t top = fat.ClusterOf("TOP        ");
        for (std::uint32_t cluster = top; cluster <= top + depth; ++cluster) {
            std::size_t at = fat.OffsetOfCluster(cluster);
            // Ends the chain here: each folder is one cluster of 512 bytes, which has room for 16
            // entries, the two dots included.
            fat.SetLink(cluster, 0xFFFF);
            fat.PutEntry(at, ".          ", faDirectory, cluster);
            // On FAT the parent entry of a folder in the root holds cluster 0.
            fat.PutEntry(at += 32, "..         ", faDirectory, cluster == top ? 0 : cluster - 1);
            if (cluster == top + depth) {
                fat.PutEntry(at + 32, "END        ", faArchive, 0);
                break;
            }
            for (const std::string& name : names)
                fat.PutEntry(at += 32, name, faDirectory, cluster + 1);
        }
        return fat.Data;
    }

    // Three levels below temp, so a name like ../../up that was obeyed would still land inside
    // temp, where a test can find it.
    const fs::path out = temp / "far/down/out";
    // FAT16, for which the 0xFFFF used in these tests ends a chain. It has at least 4085 clusters,
    // enough for the deepest row of folders here.
    FatImage image{{.Bits = 16}};
    TProgressCallback progress = [](int, const std::string&) { return true; };
};

TEST_F(Save, RecreatesFoldersWithTheirDeletedEntries) {
    // One byte more than 2048 clusters, so the last cluster of the file holds a single byte.
    image.Add("Empty file", "").Add("docs/Large file", Noise(MiB + 1)).AddFolder("docs/hollow").Add("last", "z");
    // A long name survives deletion in its own entries, so this file comes back with its first
    // letter.
    ASSERT_TRUE(Open(image.Add("docs/Deleted one", "back").Delete("docs/Deleted one").Data()));

    EXPECT_TRUE(SaveRoot());
    EXPECT_TRUE(SameFiles(
        ReadTree(out),
        {{"Empty file", ""}, {"docs/Large file", Noise(MiB + 1)}, {"docs/Deleted one", "back"}, {"last", "z"}}));
    // Asked for separately, since an empty folder does not show in a tree of files.
    EXPECT_TRUE(fs::is_directory(out / "docs/hollow"));
    EXPECT_TRUE(reports.Quiet());
}

TEST_F(Save, WithoutFoldersNamesakesAreNumbered) {
    ASSERT_TRUE(Open(image.Add("a/note.txt", "1").Add("a/b/note.txt", "2").Add("note.txt", "3").Data()));
    EXPECT_TRUE(SaveRoot(false));
    // The numbers follow the order in which the files are met, and go in front of the extension.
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
    // The job as a whole gets NoPartition, so the partition has to come from the entries. The ..
    // entry is passed over without an error.
    EXPECT_TRUE(job.SaveSelected({{.FileName = "..", .Attributes = faDirectory}, outer, inner}, NoPartition));
    EXPECT_TRUE(SameFiles(ReadTree(out), {{"a/b/file", "1"}, {"b/file", "1"}}));
}

TEST_F(Save, NoNameLeadsOutOfTheOutputFolder) {
    FatEditor fat(image.Add("Slash", "1").Add("Back", "2").Add("Folder/file", "3").Add("Absolute", "4"));
    // Four ways out are tried: upwards with slashes, upwards with backslashes, a folder name that
    // ends in a slash, and an absolute path. Each separator is to become an underscore, so ../
    // turns into .._ and the name stays a single one.
    fat.SetLongName(fat.EntryOf("SLASH      "), "../../up");
    fat.SetLongName(fat.EntryOf("BACK       "), "..\\..\\over");
    fat.SetLongName(fat.EntryOf("FOLDER     "), "../");
    fat.SetLongName(fat.EntryOf("ABSOLUTE   "), "/root");
    ASSERT_TRUE(Open(fat.Data));

    EXPECT_TRUE(SaveRoot());
    EXPECT_TRUE(SameFiles(ReadTree(out), {{".._.._up", "1"}, {".._.._over", "2"}, {".._/file", "3"}, {"_root", "4"}}));
    // Counts the files in the whole of temp: a fifth would be one that got out of the output
    // folder.
    EXPECT_EQ(ReadTree(temp.Path()).size(), 4U);
}

// In code page 932 the second byte of a character may be a backslash, which must not part the path that the log gives.
TEST_F(Save, TheLogNamesAFileAsItIsSaved) {
    FatEditor fat(image.Add("A.BIN", "abc"));
    const std::size_t entry = fat.EntryOf("A       BIN");
    // Overwrites the first three bytes of the name. Here they are read one by one: 0x95 is ò, the
    // backslash is replaced by an underscore, and A stays.
    PokeText(fat.Data, entry, "\x95\\A");
    // Damage, for lines that name the file.
    Poke(fat.Data, entry + 0x1C, 4, 0);
    ASSERT_TRUE(Open(fat.Data));

    EXPECT_FALSE(SaveRoot());
    const std::string name = "\u00F2_A.BIN";
    EXPECT_TRUE(SameFiles(ReadTree(out), {{name, ""}}));
    EXPECT_THAT(reports.Errors, ElementsAre(StartsWith("\\" + name + " is damaged: "),
                                            AllOf(HasSubstr(" \\" + name + " -> "), EndsWith('/' + name))));
}

TEST_F(Save, ANameTooLongForTheHostKeepsItsExtension) {
    // NTFS allows 255 UTF-16 units, while the host counts bytes, and ж takes two of them in UTF-8.
    // The name has to be cut before its extension, not at its end.
    ASSERT_TRUE(Open(LoadFixture("ntfs-features")));
    EXPECT_TRUE(SaveEntries({Entry("names")}));
    EXPECT_THAT(ReadTree(out / "names"), testing::Contains(testing::Key(EndsWith("жжж.txt"))));
}

TEST_F(Save, NothingInTheOutputFolderIsFollowedOrReplaced) {
    ASSERT_TRUE(
        Open(image.AddTree({{"file", "1"}, {"link", "2"}, {"linked/a", "3"}, {"dir", "4"}, {"both/b", "5"}}).Data()));
    // Each thing put here stands in the way differently. An existing file keeps its contents, and
    // a folder in the place of a file makes the file take a number. A real folder of the same name
    // is shared, so both/old stays beside both/b.
    WriteText(out / "file", "old");
    WriteText(out / "both/old", "old");
    fs::create_directory(out / "dir");
    fs::create_directory(temp / "outside");
    // The target does not exist, so writing through this link would create a file outside.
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

TEST_F(Save, AVolumeLabelIsNoFileAndTakesNoEntrysName) {
    const std::pair<const char*, FileTree> rows[] = {{"README", {{"README", "text"}}},
                                                     {"PHOTOS", {{"PHOTOS/a", "1"}, {"PHOTOS/b", "2"}}}};
    for (const auto& [label, files] : rows) {
        SCOPED_TRACE(label);
        fs::remove_all(out);
        fs::create_directory(out);
        ASSERT_TRUE(Open(FatImage({.Bits = 16, .Label = label}).AddTree(files).Data()));
        // The label, and the file or folder of the same name. If the label took the name, the
        // other would have to be saved under a different one.
        ASSERT_EQ(List().size(), 2U);

        EXPECT_TRUE(SaveRoot());
        EXPECT_TRUE(SameFiles(ReadTree(out), files));
        EXPECT_THAT(GiveHostNames(volumes, List(), 0, NAME_MAX), ElementsAre(label));
        EXPECT_TRUE(reports.Quiet());
    }
}

TEST_F(Save, ALabelThatOwnsClustersIsSavedUnderANameOfItsOwn) {
    FatEditor fat(FatImage({.Bits = 16, .Label = "SECRET"})
                      .Add("SECRET", "real")
                      .Add("BOX/HID", "in box")
                      .Add("BOX/NOTE", "note")
                      .Add("STASH", "hidden"));
    // The file SECRET has the same 11 bytes of name. The attribute byte 0x08, which follows the
    // name directly, picks out the label.
    const std::size_t label = OffsetOf(fat.Data, "SECRET     \x08");
    // Has to be read before the entry of STASH is wiped below.
    const std::uint32_t stash = fat.ClusterOf("STASH      ");
    fat.SetCluster(label, stash);
    // The length of the text hidden, so that the label owns exactly that content.
    Poke(fat.Data, label + 0x1C, 4, 6);
    // An entry that begins with a zero ends a folder. STASH was added last, so nothing behind it
    // is lost.
    PokeText(fat.Data, fat.EntryOf("STASH      "), std::string(32, '\0'));
    // Only the root should have a label, but a damaged folder can hold anything.
    const std::uint32_t box = fat.ClusterOf("HID        ");
    // Turns the entry of HID into a label called NOTE that keeps the cluster, next to a real file
    // NOTE.
    fat.PutEntry(fat.EntryOf("HID        "), "NOTE       ", 0x08, box);
    ASSERT_TRUE(Open(fat.Data));

    EXPECT_TRUE(SaveRoot());
    EXPECT_TRUE(SameFiles(ReadTree(out), {{"SECRET", "real"},
                                          {"SECRET (volume label)", "hidden"},
                                          {"BOX/NOTE", "note"},
                                          {"BOX/NOTE (volume label)", "in box"}}));
    // The label is named after the other entries, so the file keeps the plain name.
    EXPECT_THAT(GiveHostNames(volumes, List(), 0, NAME_MAX), ElementsAre("SECRET", "BOX", "SECRET (volume label)"));
    EXPECT_THAT(reports.Warnings,
                ElementsAre(FormatText(R"(Volume label \BOX\NOTE owns clusters from %d on, saved as %s)", box,
                                       (out / "BOX/NOTE (volume label)").string()),
                            FormatText(R"(Volume label \SECRET owns clusters from %d on, saved as %s)", stash,
                                       (out / "SECRET (volume label)").string())));
}

TEST_F(Save, AFolderThatHoldsItsAncestorIsSavedOnce) {
    FatEditor fat(image.AddFolder("OUTER/LOOP").Add("OUTER/FILE", "1"));
    // LOOP now leads back to OUTER, so following it would give OUTER\LOOP\LOOP and so on without
    // end.
    fat.SetCluster(fat.EntryOf("LOOP       "), fat.ClusterOf("OUTER      "));
    ASSERT_TRUE(Open(fat.Data));

    EXPECT_FALSE(SaveRoot());
    EXPECT_TRUE(SameFiles(ReadTree(out), {{"OUTER/FILE", "1"}}));
    EXPECT_EQ(reports.Count("cross-linked"), 1);
    // A folder that two live entries hold may be another's, which a deleted one only leaves in doubt.
    EXPECT_THAT(reports.Errors, Contains(HasSubstr(R"(Folder is cross-linked: \OUTER\LOOP)")));
}

TEST_F(Save, CrossLinkedFoldersDoNotMultiplyTheWork) {
    // Three names per folder and 50 levels give 3^50 ways to END. The save can finish only if it
    // does not follow them all.
    ASSERT_TRUE(Open(Nested(50, {"\xE5OLD       ", "LEFT       ", "RIGHT      "})));
    int steps = 0;
    // A guard against a run without end: the thousandth call stops the save, and the check below
    // then fails.
    progress = [&](int, const std::string&) { return ++steps < 1000; };
    SaveRoot(false);
    EXPECT_LT(steps, 1000);
    EXPECT_TRUE(fs::exists(out / "END"));
}

TEST_F(Save, TheLeftoverOfARenameDoesNotHideTheLiveFolder) {
    FatEditor fat(image.AddFolder("OLD").Add("NEW/FILE", "1").DeleteFolder("OLD"));
    // The deleted entry lies before NEW in the root. Were the shared folder simply given to the
    // first entry met, its contents would be saved as xLD and be absent under NEW.
    fat.SetCluster(fat.EntryOf("\xE5LD        "), fat.ClusterOf("NEW        "));
    ASSERT_TRUE(Open(fat.Data));

    EXPECT_TRUE(SaveRoot());
    EXPECT_EQ(ReadText(out / "NEW/FILE"), "1");
}

TEST_F(Save, EveryNameOfADeletedFolderGetsItsContents) {
    image.AddFolder("FORMER").AddFolder("REAL/EARLIER").Add("REAL/INNER/FILE", "1");
    FatEditor fat(image.DeleteFolder("FORMER").DeleteFolder("REAL"));
    fat.SetCluster(fat.EntryOf("\xE5ORMER     "), fat.ClusterOf("\xE5"
                                                                "EAL       "));
    // The literal is split because A is a hex digit and would otherwise become part of the escape.
    fat.SetCluster(fat.EntryOf("\xE5"
                               "ARLIER    "),
                   fat.ClusterOf("\xE5NNER      "));
    ASSERT_TRUE(Open(fat.Data));

    EXPECT_TRUE(SaveRoot());
    // Two names for the outer folder times two for the inner one make four copies of the file.
    EXPECT_THAT(ReadTree(out), testing::AllOf(testing::SizeIs(4), testing::Contains(testing::Key("xEAL/xNNER/xILE"))));
    EXPECT_TRUE(reports.Quiet());
}

TEST_F(Save, DeletedFoldersDoNotMultiplyTheWorkAndWhatIsSkippedIsNamed) {
    FatEditor fat(image);
    fat.Data = Nested(50, {"\xE5OLD       ", "\xE5NEW       "});
    const std::uint32_t top = fat.ClusterOf("TOP        ");
    // Frees the clusters of the folders below TOP, as a deletion does. TOP stays live.
    for (std::uint32_t cluster = top + 1; cluster <= top + 50; ++cluster)
        fat.SetLink(cluster, 0);
    ASSERT_TRUE(Open(fat.Data));
    int steps = 0;
    // Two names at 50 levels would be 2^50 ways, so work that doubles at each level soon runs into
    // this limit.
    progress = [&](int, const std::string&) { return ++steps < 5000; };

    // Leaving out repeated deleted folders is no failure. It gives a warning that names them.
    EXPECT_TRUE(SaveRoot(false));
    EXPECT_THAT(reports.Warnings, testing::Contains(HasSubstr(R"(\TOP\xNEW\)")));
}

TEST_F(Save, FoldersMayLieDeeperThanAHostPathCanSay) {
    // At 7 characters a level the path reaches about 14000, while a Linux path may have 4096. TOP
    // is at depth 1 below the output folder and the last DEEPER at 2001, so END lies at 2002.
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
    // Trying [1], [2] and so on anew for each file would take about 50 million attempts. The limit
    // is 30000, beyond which the save is stopped.
    progress = [&](int, const std::string&) { return host.Files.CreateAttempts <= 3 * Count; };
    EXPECT_TRUE(SaveEntries(std::vector(Count, Entry("same.txt"))));
    // The first copy keeps the plain name, so the last of 10000 has number 9999.
    EXPECT_TRUE(fs::exists(out / "same[9999].txt"));
}

TEST_F(Save, AFileThatWouldNotFitIsLeftOut) {
    ASSERT_TRUE(Open(image.Add("large", Prose(3072)).Add("small", Prose(1024)).Data()));
    // The small file fits exactly. The large one needs 3072 bytes, and the message gives the 2048
    // that are lacking, not its size.
    host.Files.FreeSpace = 1024;
    EXPECT_FALSE(SaveRoot());
    EXPECT_TRUE(SameFiles(ReadTree(out), {{"small", Prose(1024)}}));
    EXPECT_THAT(reports.Errors, ElementsAre(testing::ContainsRegex("Free 2.00 kb .* large"), EndsWith("\\large")));
}

TEST_F(Save, AFailedWriteOrCloseIsReportedForThatFile) {
    ASSERT_TRUE(Open(image.Add("first", Prose(100)).Add("second", Prose(100)).Data()));
    // The limit runs across files: the first takes 100 bytes, which leaves 30 for the second.
    // Those 30 stay on the host.
    host.Files.WriteLimit = 130;
    EXPECT_FALSE(SaveRoot());
    EXPECT_TRUE(SameFiles(ReadTree(out), {{"first", Prose(100)}, {"second", Prose(30)}}));

    host.Files.WriteLimit.reset();
    // Now the write succeeds and only closing fails, which must count as a failed copy too. The
    // first file is already there, so this one is first[1].
    host.Files.CloseError = std::make_error_code(std::errc::io_error);
    EXPECT_FALSE(SaveEntries({Entry("first")}));
    EXPECT_THAT(reports.Errors,
                ElementsAre(EndsWith("No space left on device \\second -> " + (out / "second").string()),
                            EndsWith("Input/output error \\first -> " + (out / "first[1]").string())));
}

TEST_F(Save, ACopySpoiltByTheSourceIsNamedAndTheRestIsSaved) {
    FatEditor fat(image.Add("BAD", Prose(1024)).Add("CUT", Prose(1024)).Add("SOUND", "ok"));
    // Ends the chain after one of two clusters. CUT thus comes out at 512 bytes, while BAD keeps
    // its full length, with zeros for the sector that could not be read.
    fat.SetLink(fat.ClusterOf("CUT        "), 0xFFFF);
    ASSERT_TRUE(Open(fat.Data));
    Disk().BadSectors = {(VolumeStart + fat.OffsetOfCluster(fat.ClusterOf("BAD        ") + 1)) / 512};

    EXPECT_FALSE(SaveRoot());
    EXPECT_TRUE(
        SameFiles(ReadTree(out), {{"BAD", Prose(512) + std::string(512, '\0')}, {"CUT", Prose(512)}, {"SOUND", "ok"}}));
    EXPECT_EQ(reports.Count(ErrorCode::SaveFile), 2);
    EXPECT_EQ(reports.Count("SOUND"), 0);
}

TEST_F(Save, WhatAFatVolumeShowsToBeSpoiltIsSavedAsFarAsItGoesAndNamed) {
    // Each file has four clusters, so with f as the first of FILE, OTHER begins at f + 4. A link
    // from f + 1 to f + 4 gives f, f+1, f+4, f+5: the right length, but half of it belongs to
    // OTHER. A link to f + 6 joins OTHER in its middle, and one from f + 3 to f + 4 makes a single
    // piece of eight clusters.
    image.Add("TOP/FILE", Noise(2048)).Add("TOP/OTHER", Prose(2048));
    // With the two dots, three clusters of entries.
    for (int n = 0; n < 40; ++n)
        image.Add(FormatText("TOP/MANY/N%d", n), "");
    const FatEditor sound(image);
    const std::uint32_t file = sound.ClusterOf("FILE       ");
    const std::uint32_t many = sound.ClusterOf("MANY       ");
    const std::size_t start = sound.OffsetOfCluster(many);
    // A cluster holds 16 entries, so the three clusters of MANY hold 14, 16 and 10 files, the
    // first one also the two dots. If the first link is lost, 14 files remain, and if the first
    // cluster is overwritten, 26.
    const struct {
        const char* Name;
        std::function<void(FatEditor&)> Damage;
        std::vector<std::string> Named;
        std::size_t FilesInMany;
    } rows[] = {
        {"nothing", [](FatEditor&) {}, {}, 40},
        {"a chain that meets a free entry", [&](FatEditor& fat) { fat.SetLink(file + 1, 0); }, {R"(\TOP\FILE)"}, 40},
        {"a chain that strays into another",
         [&](FatEditor& fat) { fat.SetLink(file + 1, file + 4); },
         {R"(\TOP\FILE)", R"(\TOP\OTHER)"},
         40},
        {"a chain that joins another",
         [&](FatEditor& fat) { fat.SetLink(file + 1, file + 6); },
         {R"(\TOP\FILE)", R"(\TOP\OTHER)"},
         40},
        {"a chain in one piece that is longer than its file",
         [&](FatEditor& fat) { fat.SetLink(file + 3, file + 4); },
         {R"(\TOP\FILE)", R"(\TOP\OTHER)"},
         40},
        {"a folder whose first link is lost", [&](FatEditor& fat) { fat.SetLink(many, 0); }, {R"(\TOP\MANY\)"}, 14},
        {"a folder that begins with zeros",
         [&](FatEditor& fat) { PokeText(fat.Data, start, std::string(512, '\0')); },
         {R"(\TOP\MANY\)"},
         26},
        {"a folder whose chain runs on into a file of text",
         [&](FatEditor& fat) { fat.SetLink(many + 2, sound.ClusterOf("OTHER      ")); },
         {R"(\TOP\MANY\)", R"(\TOP\OTHER)"},
         40},
        {"a folder that begins with foreign data",
         [&](FatEditor& fat) { PokeText(fat.Data, start, Noise(512)); },
         {R"(\TOP\MANY\)"},
         26},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        FatEditor fat = sound;
        row.Damage(fat);
        ExpectNamed(fat.Data, "TOP", row.Named);
        // The reader's lines name each folder that they are about.
        EXPECT_EQ(reports.Count("The volume shows damage in folder"), 0);
        // The copy has its full length in each row, even where the chain breaks. Its bytes are not
        // compared.
        EXPECT_EQ(fs::file_size(out / "TOP/FILE"), 2048U);
        EXPECT_EQ(ReadTree(out / "TOP/MANY").size(), row.FilesInMany);
        // Foreign bytes or text taken for entries could show up as deleted files.
        EXPECT_TRUE(std::ranges::none_of(List("TOP/MANY"), &TFsFindData::IsDeleted));
    }
}

TEST_F(Save, AnEmptyLabelThatOwnsClustersIsNamedAsTheLabel) {
    FatEditor fat(FatImage({.Bits = 16, .Label = "SECRET"}).Add("STASH", "hidden"));
    const std::size_t label = OffsetOf(fat.Data, "SECRET     \x08");
    // The size of the label stays 0, and STASH keeps its entry. This makes two faults: an empty
    // label with a cluster, and a cluster with two owners.
    fat.SetCluster(label, fat.ClusterOf("STASH      "));
    ASSERT_TRUE(Open(fat.Data));
    EXPECT_FALSE(SaveRoot());
    EXPECT_THAT(reports.Errors,
                Contains(HasSubstr("The volume label SECRET is damaged: it is empty, but has cluster")));
    EXPECT_THAT(reports.Errors, Contains(AllOf(StartsWith(R"(\STASH is damaged: it shares cluster )"),
                                               EndsWith(" with The volume label SECRET"))));
    // No line may name a folder, such as the root, in place of the label.
    EXPECT_EQ(reports.Count("\\ is damaged"), 0);
}

TEST_F(Save, AStopAnsweredAfterTheLastBlockCutsNothing) {
    ASSERT_TRUE(Open(image.Add("whole", Noise(3000)).Data()));
    // Says stop only at 100 percent, when no block is left to be cut off.
    progress = [](int percent, const std::string&) { return percent < 100; };
    EXPECT_TRUE(SaveRoot());
    EXPECT_TRUE(SameFiles(ReadTree(out), {{"whole", Noise(3000)}}));
    EXPECT_TRUE(reports.Quiet());
}

TEST_F(Save, MissingNamesFailOnlyASaveOfTheWholeRoot) {
    FatEditor fat(image.Add("KEPT", "1").Add("docs/LOST", Prose(600)));
    // Only the entry is marked as deleted. The two clusters that 600 bytes take are still in use
    // in the FAT, so they now have no name.
    PokeText(fat.Data, fat.EntryOf("LOST       "), "\xE5");
    ASSERT_TRUE(Open(fat.Data));
    // What is missing elsewhere does not concern the save of a single file, so here it is not even
    // mentioned.
    EXPECT_TRUE(SaveEntries({Entry("KEPT")}));
    EXPECT_TRUE(reports.Quiet());
    EXPECT_FALSE(SaveRoot());
    EXPECT_THAT(reports.Errors, ElementsAre(testing::AllOf(HasSubstr("Names are missing: 2 clusters"),
                                                           HasSubstr("in one of these folders: \\, \\docs\\"))));
}

TEST_F(Save, EveryLiveEntryOfTheRootTakesInTheWholeRootWithOrWithoutTheLabel) {
    FatEditor fat(FatImage({.Bits = 16, .Label = "CARD"})
                      .Add("KEPT", "1")
                      .Add("GONE", "2")
                      .Add("docs/LOST", Prose(600))
                      .Delete("GONE"));
    // As in the test above, this leaves two used clusters without a name.
    PokeText(fat.Data, fat.EntryOf("LOST       "), "\xE5");
    for (const bool label : {false, true}) {
        SCOPED_TRACE(label ? "with the label" : "without the label");
        fs::remove_all(out);
        fs::create_directory(out);
        ASSERT_TRUE(Open(fat.Data));
        std::vector<TFsFindData> live;
        // Deleted entries are left out of the selection, and the label in one of the two passes.
        // Either way it must count as the whole root, or the missing names would go unreported.
        std::ranges::copy_if(List(), std::back_inserter(live), [&](const TFsFindData& entry) {
            return !entry.IsDeleted() && (label || !entry.HasLabelBit());
        });
        EXPECT_FALSE(SaveEntries(live));
        EXPECT_EQ(reports.Count("Names are missing: 2 clusters"), 1);
    }
}

TEST_F(Save, WhatAnNtfsVolumeShowsToBeSpoiltIsNamedAndForeignBytesAreNotSaved) {
    const NtfsEditor sound(LoadFixture("ntfs"));
    // Opened undamaged to look up the record numbers. The offsets below come from the sound copy
    // and hold for each row, since a row damages a copy of its own.
    ASSERT_TRUE(Open(sound.Data));
    const std::int64_t letter = Entry("docs/letter.txt").FileId;
    const std::int64_t notes = Entry("docs/notes").FileId;
    const std::size_t allocation = sound.AttributeOf(notes, atIndexAllocation);
    // Writes two bytes. At 1022 in a record and at 4094 in an index block they end a sector, where
    // NTFS keeps a check value, so a wrong value there looks like a torn write.
    const auto set = [](std::size_t offset, std::uint32_t value) {
        return [=](NtfsEditor& ntfs) { Poke(ntfs.Data, offset, 2, value); };
    };
    // Replaces the data of the file by one hole and adds an attribute that tells why. A hole alone
    // is valid and reads as zeros, as the row of the plain hole expects.
    const auto hollow = [=](std::uint32_t type, std::string_view name = {}) {
        return [=](NtfsEditor& ntfs) {
            ntfs.MakeOneHole(letter);
            ntfs.AddAttribute(letter, type, name);
        };
    };
    // Only the first 4096 bytes are here, and the attributes of the file are `flags`.
    const auto partly = [=](std::string_view reparseTag, std::uint32_t flags) {
        return [=](NtfsEditor& ntfs) {
            ntfs.AddAttribute(letter, atReparsePoint, {}, reparseTag);
            // The field of a non-resident attribute that tells up to where its data is valid.
            Poke(ntfs.Data, ntfs.AttributeOf(letter, atData) + 0x38, 8, 4096);
            Poke(ntfs.Data, ntfs.ContentOf(ntfs.AttributeOf(letter, atStandardInformation)) + 0x20, 4, flags);
        };
    };
    // The length is given because the literal contains zeros and would otherwise end at the first.
    const std::string_view cloud("\x1A\0\0\x90\0\0\0\0", 8);
    const std::string_view deduplicated("\x13\0\0\x80\0\0\0\0", 8);
    const std::string theLetter = R"(\docs\letter.txt)";
    const std::string theNotes = R"(\docs\notes\)";
    const struct {
        const char* Name;
        std::function<void(NtfsEditor&)> Damage;
        // Empty if the damage must neither be reported nor fail the save.
        std::string Named;
        // There are 62 files below docs. With the folder notes closed 2 remain, so 60 lie in
        // notes. 61 means that the letter was not written at all.
        std::size_t FilesSaved;
        /// Bytes of the file are not had, so the words are those of a failed copy.
        bool NotAll = false;
    } rows[] = {
        {"a torn record", set(sound.RecordOf(letter) + 1022, 0xBAD), theLetter, 62},
        {"a torn index block", set(sound.ContentOf(allocation) + 4094, 0xBAD), theNotes, 62},
        {"an index without its blocks", set(allocation, 0xA1), theNotes, 4},
        {"a file's record that was used again", set(sound.RecordOf(letter) + 0x10, 9), theLetter, 61, true},
        {"a folder's record that is free", set(sound.RecordOf(notes) + 0x16, 2), theNotes, 2},
        {"a folder's record that is no folder", set(sound.RecordOf(notes) + 0x16, 1), theNotes, 2},
        {"a file without data", set(sound.AttributeOf(letter, atData), 0x81), theLetter, 61, true},
        {"a compacted file", hollow(atData, "WofCompressedData"), theLetter, 61, true},
        {"a file that is online only", hollow(atReparsePoint), theLetter, 61, true},
        {"a plain hole", [&](NtfsEditor& ntfs) { ntfs.MakeOneHole(letter); }, "", 62},
        {"a downloaded file", [&](NtfsEditor& ntfs) { ntfs.AddAttribute(letter, atReparsePoint); }, "", 62},
        {"a file that is partly downloaded", partly(cloud, 0x400000), theLetter, 62, true},
        {"a file that is partly here and offline", partly(cloud, 0x1000), theLetter, 62, true},
        {"a deduplicated file that is partly here", partly(deduplicated, 0), theLetter, 62, true},
        {"a downloaded file with a hole of its own", partly(cloud, 0), "", 62},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        NtfsEditor ntfs = sound;
        row.Damage(ntfs);
        ExpectNamed(ntfs.Data, "docs", row.Named);
        EXPECT_EQ(ReadTree(out).size(), row.FilesSaved);
        // Tells a file of which bytes are missing from one that is merely named as damaged: only
        // the former has the words of a failed copy.
        EXPECT_EQ(reports.Count(ErrorText(ErrorCode::SaveFile) + "  " + theLetter), row.NotAll ? 1 : 0);
    }
}

TEST_F(Save, AnExtensionRecordMustBeItsFilesOwn) {
    const NtfsEditor sound(LoadFixture("ntfs-features"));
    ASSERT_TRUE(Open(sound.Data));
    const std::int64_t base = Entry("sparse/many runs.bin").FileId;
    // The fields of its owner's number, of its owner's sequence number, and of its flags.
    for (const auto& [field, value] : {std::pair(0x20, 5), std::pair(0x26, 9), std::pair(0x16, 0)}) {
        SCOPED_TRACE(field);
        Bytes volume = sound.Data;
        // Goes through the volume in steps of one record and picks those that name the file as
        // their owner. The search reads the sound copy, so what has been changed does not affect
        // it.
        for (std::size_t at = 0; at < volume.size(); at += KiB) {
            if (sound.View().Sub(at, 4).Text() == "FILE" && sound.View().U32(at + 0x20) == base)
                Poke(volume, at + field, 2, value);
        }
        ExpectNamed(volume, "sparse", R"(\sparse\many runs.bin)");
        // Shorter than the file: the runs listed in the refused records are missing, and must not
        // be taken from there.
        EXPECT_LT(fs::file_size(out / "sparse/many runs.bin"), 800 * NtfsEditor::Cluster);
    }
}

TEST_F(Save, AFileWhoseAttributeListCannotBeReadIsNamedAndSavedAsFarAsItGoes) {
    NtfsEditor ntfs(LoadFixture("ntfs-features"));
    ASSERT_TRUE(Open(ntfs.Data));
    // Its content lies in its base record, and the list of its other records in one cluster.
    const std::size_t list = ntfs.AttributeOf(Entry("links/first.txt").FileId, atAttributeList);
    ASSERT_EQ(ntfs.View().U32(list), atAttributeList);
    // In a run, 0x21 announces one byte of length and two of position. The position therefore
    // begins 2 bytes in, which is where the next step writes.
    ASSERT_EQ(ntfs.View().U8(ntfs.RunsOf(list)), 0x21);
    // The cluster now lies past the volume's end.
    Poke(ntfs.Data, ntfs.RunsOf(list) + 2, 2, 0x7FFF);

    ExpectNamed(ntfs.Data, "links", R"(\links\first.txt)");
    // The 120 bytes come back in full even so, as they do not depend on the list.
    EXPECT_EQ(ReadText(out / "links/first.txt"), Prose(120));
}

TEST_F(Save, WhatCannotBeCreatedIsNamedAndTheRestIsSaved) {
    ASSERT_TRUE(Open(image.Add("folder/inner", "1").Add("file", "2").Data()));
    for (const auto& [refused, code, rest] : {std::tuple("folder", ErrorCode::CreateFolder, "file"),
                                              std::tuple("file", ErrorCode::SaveFile, "folder/inner")}) {
        host.Files.RefusedName = refused;
        // Needed because the second pass also expects exactly one error.
        reports.Clear();
        EXPECT_FALSE(SaveRoot());
        EXPECT_THAT(reports.Errors,
                    ElementsAre(testing::AllOf(HasSubstr(ErrorText(code) + " Permission denied"), EndsWith(refused))));
        EXPECT_TRUE(fs::exists(out / rest));
    }
}

TEST_F(Save, ErrorsOfTheEventPumpAreNotTheJobs) {
    ASSERT_TRUE(Open(image.Add("file", "1").Data()));
    progress = [](int, const std::string&) {
        // Stands for an error that something else reports while the job runs. It lands among the
        // same reports, but must not be held against the file being copied.
        ReportError(rmIO, ErrorCode::Read, {}, rlError);
        return true;
    };
    EXPECT_TRUE(SaveRoot());
    EXPECT_EQ(reports.Count(ErrorCode::SaveFile), 0);
}

TEST_F(Save, TheCheckOfTheVolumeShowsHowFarItIsAndAStopThereSavesNothing) {
    ASSERT_TRUE(Open(image.Add("A/ONE", "1").Add("B/TWO", "2").Data()));
    std::vector<std::string> shown;
    progress = [&](int, const std::string& text) {
        shown.push_back(text);
        // The root, A and B are three folders, so this stops the check at its last step, before a
        // file is written.
        return text != "Checking the volume: 2 folders";
    };
    EXPECT_FALSE(SaveRoot());
    EXPECT_THAT(shown, ElementsAre("Checking the volume: 0 folders", "Checking the volume: 1 folders",
                                   "Checking the volume: 2 folders"));
    EXPECT_TRUE(ReadTree(out).empty());
    EXPECT_THAT(reports.Warnings, ElementsAre(LngText(Msg::SaveAborted)));
}

// Of a file that the volume shows to be damaged, a stopped copy is still no more than that: nothing calls it whole.
TEST_F(Save, AStopLeavesWhatWasWritten) {
    const FatEditor sound(image.Add("docs/large", Noise(MiB)).Add("docs/next", "").Add("last", "x"));
    // The file of 1 MiB is stopped half way, and the half already written stays. The entries
    // behind it are not begun.
    progress = [](int percent, const std::string&) { return percent < 50; };
    for (const bool damaged : {false, true}) {
        SCOPED_TRACE(damaged ? "a file that shares its first cluster" : "a sound file");
        FatEditor fat = sound;
        if (damaged) {
            // The cluster of LAST is freed before the entry is turned to that of LARGE. Afterwards
            // it could no longer be found through the entry.
            fat.SetLink(fat.ClusterOf("LAST       "), 0);
            fat.SetCluster(fat.EntryOf("LAST       "), fat.ClusterOf("LARGE      "));
        }
        fs::remove_all(out);
        fs::create_directory(out);
        ASSERT_TRUE(Open(fat.Data));

        EXPECT_FALSE(SaveRoot());
        EXPECT_TRUE(SameFiles(ReadTree(out), {{"docs/large", Noise(MiB / 2)}}));
        EXPECT_THAT(reports.Warnings, ElementsAre(EndsWith(R"( \docs\large -> )" + (out / "docs/large").string()),
                                                  LngText(Msg::SaveAborted)));
        if (damaged)
            EXPECT_THAT(reports.Errors, ElementsAre(HasSubstr(R"(\docs\large is damaged: it shares cluster)")));
        else
            EXPECT_THAT(reports.Errors, testing::IsEmpty());
    }
}

TEST_F(Save, AStopEndsARetryAndWhatWasNeverTriedIsNotWritten) {
    const FatEditor fat(image.Add("LARGE", Noise(MiB)).Add("OTHER", "1"));
    ASSERT_TRUE(Open(fat.Data));
    // The sector at which the second half of LARGE begins. The 64 from there on are bad, which is
    // 32 KiB.
    const std::uint64_t second = (VolumeStart + fat.OffsetOfCluster(fat.ClusterOf("LARGE      ")) + MiB / 2) / 512;
    for (std::uint64_t n = 0; n < 64; ++n)
        Disk().BadSectors.insert(second + n);
    Disk().BadSectors.insert((VolumeStart + fat.OffsetOfCluster(fat.ClusterOf("OTHER      "))) / 512);
    // Looked up before the reads are counted, so that this does not add to them.
    const TFsFindData large = Entry("LARGE");
    const TFsFindData other = Entry("OTHER");
    // The check of the volume reads sound sectors only, which take no time to wait for.
    Check(false);
    int readsSincePause = 0;
    Disk().OnRead = [&](std::uint64_t, std::size_t) { ++readsSincePause; };
    progress = [&](int, const std::string&) {
        // While the job retries sector by sector, it has to call back after each read, or a stop
        // would have to wait for several slow ones.
        EXPECT_LE(readsSincePause, 1);
        // Stops as soon as the third bad sector is reported. The fourth must then not be tried,
        // which the count of second + 3 checks.
        const bool goOn = reports.Count(FormatText("Sector: %d", second + 2)) == 0;
        // What the user reads meanwhile neither pauses nor is stopped.
        EXPECT_EQ(Read(other).size(), 1U);
        // Reset last, because the read of OTHER just above was counted as well.
        readsSincePause = 0;
        return goOn;
    };

    EXPECT_FALSE(SaveEntries({large}));
    // Ends at the first bad sector. No zeros are written for the sectors behind it, as the copy
    // was stopped and not finished.
    EXPECT_TRUE(SameFiles(ReadTree(out), {{"LARGE", Noise(MiB / 2)}}));
    EXPECT_EQ(reports.Count(FormatText("Sector: %d", second + 3)), 0);
    EXPECT_THAT(reports.Warnings,
                ElementsAre(EndsWith(R"( \LARGE -> )" + (out / "LARGE").string()), LngText(Msg::SaveAborted)));
}

TEST_F(Save, AMissingOutputFolderIsReported) {
    fs::remove(out);
    // Even with nothing to save, a missing folder is an error, and the job does not create it.
    EXPECT_FALSE(SaveEntries({}));
    EXPECT_THAT(reports.Errors, ElementsAre(HasSubstr(out)));
}

} // namespace
} // namespace partiscope
