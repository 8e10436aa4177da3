/*
 * Damages one file of a FAT16 volume in a different way per row, then saves and searches the root,
 * and compares what both jobs report. Each row works on a fresh copy of one sound image: bytes are
 * changed before the volume is opened, disk faults are set after. The save runs first, and the
 * reports are cleared before the search, so the lines of the two jobs do not mix. JudgeFile, from
 * which a file's verdict comes, is also tested directly.
 */
#include "ui/jobs/FileVerdict.h"

#include "support/FatEditor.h"
#include "support/VolumeBench.h"
#include "ui/jobs/SaveJob.h"
#include "ui/jobs/SearchJob.h"

namespace partiscope {
namespace {

namespace fs = std::filesystem;
using testing::AllOf;
using testing::Contains;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::StartsWith;

using Verdict = VolumeBench;

// Only what a deleted file's reader doubts may end it early: a live file that comes out short is never whole.
TEST(JudgeFile, ADoubtLetsOnlyADeletedFileEndEarly) {
    // The same doubt gives three verdicts: a short read is accepted for a deleted file, is NotAll
    // for a live one, and a live file read whole needs no words.
    Findings doubt = Findings::Held();
    doubt.Add(Findings::Doubt, "a part of it is gone");
    EXPECT_EQ(JudgeFile(doubt, Reading::Short, true), FileVerdict::AsFarAsItGoes);
    EXPECT_EQ(JudgeFile(doubt, Reading::Short, false), FileVerdict::NotAll);
    EXPECT_EQ(JudgeFile(doubt, Reading::Whole, false), FileVerdict::Silent);
}

// A save and a search read a file alike, and say the same of it in their own words: that bytes are missing only where
// they are, that the bytes came but may not be right, or that a deleted file is there as far as it goes.
TEST_F(Verdict, SaveAndSearchSayTheSameOfOneFile) {
    // Turns a cluster of the volume into a sector of the disk, which is how BadSectors counts. The
    // volume begins VolumeStart bytes into the disk, so that is added before the division.
    const auto sectorOf = [](const FatEditor& fat, std::uint32_t cluster) {
        return (VolumeStart + fat.OffsetOfCluster(cluster)) / 512;
    };
    const struct {
        const char* Name;
        std::function<void(FatEditor&)> Damage;
        /// Run on the disk once the volume is open.
        std::function<void(const FatEditor&, ScriptedMedium&)> Fault;
        const char* Path;
        /// The words that each job begins its line about the file with; none where nothing is to be said.
        const char* Saved;
        // Null together with Saved, in the row where both jobs have to stay silent.
        const char* Searched;
        // What SaveSelected returns and the opposite of Spoilt. It also tells where the line is
        // expected: among the warnings if true, among the errors if not.
        bool Whole;
    } rows[] = {
        {"a sector that cannot be read", [](FatEditor&) {},
         [&](const FatEditor& fat, ScriptedMedium& disk) {
             // The second of the file's two clusters, so the first half can still be read.
             disk.BadSectors = {sectorOf(fat, fat.ClusterOf("FILE       ") + 1)};
         },
         R"(\FILE)", "File save error", "Can't search all of file: ", false},
        {"a read that breaks off", [](FatEditor&) {},
         [&](const FatEditor& fat, ScriptedMedium& disk) {
             // Only a read that starts exactly at the file's first byte throws, so opening the
             // volume and listing its folders still work.
             disk.OnRead = [start = 512 * sectorOf(fat, fat.ClusterOf("FILE       "))](std::uint64_t offset,
                                                                                       std::size_t) {
                 if (offset == start)
                     throw std::runtime_error("the disk is gone");
             };
         },
         R"(\FILE)", "File save error", "Can't search all of file: ", false},
        {"a live file that comes out short",
         [](FatEditor& fat) { fat.SetLink(fat.ClusterOf("FILE       "), 0xFFFF); },
         {},
         R"(\FILE)",
         "File save error",
         "Can't search all of file: ",
         false},
        {"a file read in full that the volume shows to be damaged",
         [](FatEditor& fat) { Poke(fat.Data, fat.EntryOf("FILE       ") + 0x1C, 4, 0); },
         {},
         R"(\FILE)",
         "Saved in full, but the volume shows that it may not be right: ",
         "Searched in full, but the volume shows that it may not be right: ",
         false},
        {"a deleted file of which a part is gone",
         [](FatEditor& fat) {
             // Taken first, because the entry is looked up by its name and the next step
             // overwrites the first letter.
             const std::uint32_t first = fat.ClusterOf("FILE       ");
             PokeText(fat.Data, fat.EntryOf("FILE       "), "\xE5");
             fat.SetLink(first, 0);
             // The old cluster of NEXT is freed while its entry still leads there. Then NEXT takes
             // over the second cluster of FILE, so a live file now owns that part of the deleted
             // one.
             fat.SetLink(fat.ClusterOf("NEXT       "), 0);
             fat.SetCluster(fat.EntryOf("NEXT       "), first + 1);
             fat.SetLink(first + 1, 0xFFFF);
         },
         {},
         R"(\xILE)",
         "Deleted file saved as far as it goes: ",
         "Deleted file searched as far as it goes: ",
         true},
        {"a live file that the volume only doubts",
         [](FatEditor& fat) { Poke(fat.Data, fat.EntryOf("AVERYL~1TXT") - 32, 1, 0x07); },
         {},
         R"(\A very long name of a file.txt)",
         nullptr,
         nullptr,
         true},
    };
    // FILE has two clusters.
    FatImage image({.Bits = 16});
    // The long name serves the last row, which changes the number of the long-name piece that lies
    // 32 bytes before the short entry.
    const FatEditor sound(
        image.Add("FILE", Prose(1024)).Add("NEXT", "x").Add("A very long name of a file.txt", "long"));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        FatEditor fat = sound;
        row.Damage(fat);
        ASSERT_TRUE(Open(fat.Data));
        // Rows without a disk fault hold an empty function, and calling that would throw.
        if (row.Fault)
            row.Fault(fat, Disk());
        const auto saying = [](const char* words, const std::string& path) {
            return Contains(AllOf(StartsWith(words), HasSubstr(' ' + path)));
        };

        // A folder per row, so that no copy meets a namesake from an earlier row.
        const fs::path out = temp / row.Name;
        fs::create_directory(out);
        TProgressCallback progress = [](int, const std::string&) { return true; };
        EXPECT_EQ(SaveJob(volumes, host.Files, {.OutDir = out, .SaveDirs = true}, progress).SaveSelected(List(), 0),
                  row.Whole);
        if (row.Saved == nullptr)
            EXPECT_THAT(reports.Errors, IsEmpty());
        else
            EXPECT_THAT(row.Whole ? reports.Warnings : reports.Errors, saying(row.Saved, row.Path));
        // Gives 1 only if the row expects exactly these words, so the counts below also show that
        // the phrase is absent from the other rows. Null is tested first, since a string_view
        // cannot be made from it.
        const auto lost = [&](const char* words, const char* lostWords) {
            return words != nullptr && std::string_view(words) == lostWords ? 1 : 0;
        };
        EXPECT_EQ(reports.Count(ErrorCode::SaveFile), lost(row.Saved, "File save error"));
        EXPECT_EQ(reports.Count("as far as it goes"), lost(row.Saved, "Deleted file saved as far as it goes: "));

        reports.Clear();
        // Looking for a text makes the job read the contents, and so meet the damage.
        SearchJob search(volumes, 0, {.Flags = sfText, .Text = "needle"}, {[](const TFsFindData&) {}});
        // Scan succeeds even where bytes are missing. That shows in Spoilt alone.
        EXPECT_TRUE(search.Scan(FolderPath()));
        EXPECT_EQ(search.Spoilt(), !row.Whole);
        if (row.Searched == nullptr)
            EXPECT_THAT(reports.Errors, IsEmpty());
        else
            EXPECT_THAT(row.Whole ? reports.Warnings : reports.Errors, saying(row.Searched, row.Path));
        EXPECT_EQ(reports.Count("Can't search all of file"), lost(row.Searched, "Can't search all of file: "));
        EXPECT_EQ(reports.Count("as far as it goes"), lost(row.Searched, "Deleted file searched as far as it goes: "));
    }
}

} // namespace
} // namespace partiscope
