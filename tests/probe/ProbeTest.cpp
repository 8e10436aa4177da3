// The probe's status is the verdict that every check of volumes made by other tools goes by, so the built program
// itself is held to it: 0 only where the job that it runs finds nothing spoilt.

#include "support/FatEditor.h"

#include <gmock/gmock.h>

namespace partiscope {
namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

constexpr const char* SavingDone = "Saving done\n";

class Probe : public testing::Test {
protected:
    ProgramRun Run(const std::string& verb, const Bytes& volume, const std::vector<std::string>& rest = {}) {
        WriteBytes(image, volume);
        std::vector<std::string> words{PROBE_PROGRAM, verb, image.string(), "1"};
        words.insert(words.end(), rest.begin(), rest.end());
        return RunProgram(words);
    }
    ProgramRun Save(const Bytes& volume) {
        fs::remove_all(out);
        return Run("save", volume, {out.string()});
    }

    TempFolder temp;
    const fs::path image = temp / "volume.img";
    const fs::path out = temp / "out";
};

TEST_F(Probe, ASoundVolumeIsListedFoundAndSavedWithStatus0) {
    const Bytes volume = FatImage({.Bits = 16}).Add("ONE/A.TXT", "alpha").Add("B.TXT", Prose(3000)).Data();

    const ProgramRun list = Run("list", volume);
    EXPECT_EQ(list.Status, 0) << list.Errors;
    EXPECT_EQ(list.Output, "ONE\t0\td\nONE/A.TXT\t5\t\nB.TXT\t3000\t\n");

    const ProgramRun find = Run("find", volume, {"*.TXT", "alph"});
    EXPECT_EQ(find.Status, 0) << find.Errors;
    EXPECT_EQ(find.Output, "ONE/A.TXT\n");

    const ProgramRun save = Save(volume);
    EXPECT_EQ(save.Status, 0) << save.Errors;
    EXPECT_EQ(save.Output, SavingDone);
    EXPECT_EQ(ReadTree(out), (FileTree{{"ONE/A.TXT", "alpha"}, {"B.TXT", Prose(3000)}}));
}

// Each job says what it finds spoilt, and only a save that has spoilt nothing says that it is done.
TEST_F(Probe, WhatAJobFindsSpoiltGivesStatus1) {
    const FatEditor sound(FatImage({.Bits = 16}).Add("ONE/A.TXT", "alpha").Add("B.TXT", Prose(3000)));
    const FatEditor soundFat32(FatImage({.Bits = 32}).Add("ONE/A.TXT", "alpha").Add("B.TXT", Prose(3000)));
    const struct {
        const char* Name;
        std::function<void(FatEditor&)> Damage;
        const FatEditor& Volume;
        /// The status of list, find and save.
        int Listed;
        int Found;
        int Saved;
        /// Everything picked from the root was saved, but the root's listing was spoilt.
        bool SavingDone = false;
    } rows[] = {
        {"two files on one cluster, which only the check of a search or save finds",
         [](FatEditor& fat) { fat.SetCluster(fat.EntryOf("B       TXT"), fat.ClusterOf("A       TXT")); }, sound, 0, 1,
         1},
        {"a folder whose \".\" entry gives another cluster",
         [](FatEditor& fat) { fat.SetCluster(fat.OffsetOfCluster(fat.ClusterOf("ONE        ")), 40); }, sound, 1, 1, 1},
        {"a root whose chain meets a free cluster",
         [](FatEditor& fat) { fat.SetLink(FatParameters(fat.Data).RootCluster, 0); }, soundFat32, 1, 1, 1, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        FatEditor fat = row.Volume;
        row.Damage(fat);
        const ProgramRun list = Run("list", fat.Data);
        EXPECT_EQ(list.Status, row.Listed) << list.Errors;
        const ProgramRun find = Run("find", fat.Data, {"*.TXT"});
        EXPECT_EQ(find.Status, row.Found) << find.Errors;
        EXPECT_THAT(find.Output, HasSubstr("B.TXT\n"));
        const ProgramRun save = Save(fat.Data);
        EXPECT_EQ(save.Status, row.Saved) << save.Errors;
        EXPECT_EQ(save.Output, row.SavingDone ? SavingDone : "");
        EXPECT_THAT(save.Errors, HasSubstr("is damaged"));
    }
}

} // namespace
} // namespace partiscope
