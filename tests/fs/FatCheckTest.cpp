/*
 * Damages FAT volumes byte by byte and checks what the volume check reports, what can still be
 * listed and read, and that the work stays bounded. A test builds an image, edits its raw bytes
 * through FatEditor, opens it, mostly runs Check, then lists and reads; the lines land in reports
 * and the kinds of finding in found. The order matters: sectors made bad before or after opening,
 * listing or checking test different paths. Tests of FatCheckOf run for FAT12, FAT16 and FAT32,
 * the others fix a width or drive FatCheck directly without a disk.
 */
#include "fs/fat/FatCheck.h"

#include "foundation/Format.h"
#include "support/FatEditor.h"
#include "support/VolumeBench.h"

namespace partiscope {
namespace {

using testing::AllOf;
using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

// The parameter is the number of bits in a link of the FAT. Tests use it to pick values that
// depend on the width, such as the bad-cluster mark or the number that stands for the root.
class FatCheckOf : public VolumeBench, public testing::WithParamInterface<int> {
protected:
    /// Files of three and two clusters, long names of one and two pieces, two folders of one cluster, and a deleted
    /// file of three clusters whose first cluster a later file has taken, as on a card that has been used.
    FatEditor Volume() {
        // The sizes set the cluster counts that later tests rely on: with clusters of 512 bytes,
        // 1500 bytes take three and 1000 take two. AAA therefore has a middle link at its first
        // cluster plus 1, which rows below bend or make the copies disagree about.
        FatImage image({.Bits = GetParam(), .Size = GetParam() == 12 ? 1440 * KiB : 0});
        image.Add("AAA", Noise(1500)).Add("BBB", Prose(1000)).Add("Long name.txt", "long");
        image.Add("A much longer name.txt", "longer");
        image.Add("ONE/INSIDE", "1").Add("TWO/WITHIN", "2");
        image.Add("GONE", Noise(1536, 7)).Delete("GONE");
        // FAT32 keeps a hint where free clusters begin, which would pass over those of GONE.
        if (GetParam() == 32)
            WriteAt(image.File(), 512 + 492, std::string_view("\2\0\0\0", 4));
        // This has to follow the deletion, as it is to take the first free cluster, which was the
        // first of the three of GONE. From there on GONE cannot be had, and the warning about it
        // names the cluster of LATER.
        image.Add("ONE/LATER", "taken");
        return FatEditor(image);
    }

    /// What a job that takes in the whole volume is told: every file is read and every folder listed.
    std::vector<std::string> Vouch(const Bytes& volume) {
        // The check runs before anything is listed or read, so that the lines about damage come
        // out of its verdicts. The lines returned must belong to this volume alone, as callers go
        // through many damaged copies in a loop and also assert that some words are absent.
        EXPECT_TRUE(Open(volume));
        Check(true);
        for (const TFsFindData& entry : List()) {
            if (!entry.IsFolder())
                Read(entry);
            // One level down is enough for the folders that Volume makes. For a file the empty
            // list stands in, so that nothing is listed under its name.
            for (const TFsFindData& inner : entry.IsFolder() ? List(entry.FileName) : std::vector<TFsFindData>())
                Read(inner);
        }
        return reports.Errors;
    }
};

TEST_P(FatCheckOf, ASoundVolumeOnlyWarnsOfDeletedFilesWhosePlaceIsTaken) {
    const FatEditor fat = Volume();
    EXPECT_THAT(Vouch(fat.Data), IsEmpty());
    // GONE had 1536 bytes, which are 3 clusters. Its first is now that of LATER, so the count of
    // clusters that can be had is 0 although the other two may still be free.
    EXPECT_THAT(reports.Warnings, Contains(HasSubstr("Only 0 of the 3 clusters of the file can be had: cluster " +
                                                     std::to_string(fat.ClusterOf("LATER      ")))));
}

TEST_P(FatCheckOf, WhatACheckerSeesIsNamed) {
    const FatEditor sound = Volume();
    const std::uint32_t a = sound.ClusterOf("AAA        ");
    const std::uint32_t one = sound.ClusterOf("ONE        ");
    const std::uint32_t two = sound.ClusterOf("TWO        ");
    // An entry takes 32 bytes, so this is the slot right behind LATER, where the folder ONE ends.
    // Rows that put an entry here add it to the live ones of ONE without overwriting another.
    const std::size_t behindLater = sound.EntryOf("LATER      ") + 32;
    // FAT32 keeps its root in a chain of clusters like other folders; on FAT12 and FAT16 the root
    // has a fixed area outside the clusters, and 0 stands for it.
    const std::uint32_t root = GetParam() == 32 ? FatParameters(sound.Data).RootCluster : 0;
    const struct {
        const char* Name;
        // Edits the raw bytes of a copy of the sound volume. The cluster numbers and offsets that
        // the edits use were taken from the sound one, so they hold whatever the edit itself has
        // already changed.
        std::function<void(FatEditor&)> Damage;
        // Pieces of text, each of which some error line must contain. Other lines may appear
        // beside them, because one fault often shows in several places: two files on one cluster
        // also leave the second one's old clusters without a name.
        std::vector<std::string> Named;
        /// Every cluster still has its name, and the report of missing ones is a false alarm.
        bool LosesNoName = false;
        /// What would be named wrongly.
        std::vector<std::string> Spared = {};
    } rows[] = {
        {"two files that begin on one cluster",
         [&](FatEditor& fat) { fat.SetCluster(fat.EntryOf("BBB        "), a); },
         {R"(\AAA is damaged: it shares cluster)", R"(\BBB is damaged: its chain of clusters is longer)"}},
        {"a file that begins inside another",
         [&](FatEditor& fat) { fat.SetCluster(fat.EntryOf("BBB        "), a + 1); },
         {R"(\AAA is damaged: it shares cluster)", R"(\BBB is damaged: it shares cluster)"}},
        {"a folder whose chain runs on into another",
         [&](FatEditor& fat) { fat.SetLink(one, two); },
         {R"(\ONE is damaged: it shares cluster)", R"(\TWO is damaged: it shares cluster)"},
         true},
        {"a file whose chain is longer than its size",
         [&](FatEditor& fat) { Poke(fat.Data, fat.EntryOf("AAA        ") + 0x1C, 4, 1024); },
         {R"(\AAA is damaged: its chain of clusters is longer than it needs, after 2 of 2)"}},
        {"two live entries of one name",
         [&](FatEditor& fat) { PokeText(fat.Data, fat.EntryOf("BBB        "), "AAA"); },
         {R"(\AAA is damaged: another entry of its folder has its name)"}},
        {"a long name that is not its own",
         [&](FatEditor& fat) { PokeText(fat.Data, fat.EntryOf("LONGNA~1TXT"), "LONGNB"); },
         {R"(\LONGNB~1.TXT is damaged: its long name, "Long name.txt", is lost)"}},
        {"copies of the FAT that disagree about a chain",
         [&](FatEditor& fat) { fat.SetLink(a + 1, 0x0FFFFFFF, 1); },
         {R"(\AAA is damaged: the copies of the FAT disagree about its chain)"}},
        {"a folder whose end comes too soon",
         [&](FatEditor& fat) { PokeText(fat.Data, fat.EntryOf("INSIDE     "), std::string(32, '\0')); },
         {R"(\ONE is damaged: entries that are not marked deleted lie behind its end)",
          "Names are missing: 2 clusters"}},
        {"a root whose end comes too soon",
         [&](FatEditor& fat) { PokeText(fat.Data, fat.EntryOf("AAA        "), std::string(32, '\0')); },
         {R"(\ is damaged: entries that are not marked deleted lie behind its end)"}},
        {"a file on a folder's first cluster, and another on the chain of a file inside it",
         [&](FatEditor& fat) {
             // The sharing here crosses levels: AAA takes the cluster that holds the entries of
             // ONE, and BBB that of the file inside ONE. All four parties have to be named, not
             // just whichever the walk meets second.
             fat.SetCluster(fat.EntryOf("AAA        "), one);
             fat.SetCluster(fat.EntryOf("BBB        "), fat.ClusterOf("INSIDE     "));
         },
         {R"(\AAA is damaged: )", R"(\ONE is damaged: it shares cluster)", R"(\BBB is damaged: )",
          R"(\ONE\INSIDE is damaged: it shares cluster)"}},
        {"a short name with a character that no name may have",
         [&](FatEditor& fat) { PokeText(fat.Data, fat.EntryOf("BBB        "), "B\\B"); },
         {R"(\B_B is damaged: its short name has a character that no FAT name may have)"}},
        {"a short name with a control byte",
         [&](FatEditor& fat) { PokeText(fat.Data, fat.EntryOf("BBB        "), "B\tB"); },
         {"B is damaged: its short name has a character that no FAT name may have"}},
        {"a short name with a leading blank",
         [&](FatEditor& fat) { PokeText(fat.Data, fat.EntryOf("BBB        "), " BB"); },
         {R"(\ BB is damaged: its short name has a character that no FAT name may have)"}},
        {"a file's short name that begins with a dot",
         [&](FatEditor& fat) { fat.PutEntry(behindLater, ".       TXT", faArchive, 0); },
         {R"(\ONE\..TXT is damaged: its short name has a character that no FAT name may have)"}},
        {"a backslash after a whole character of two bytes",
         [&](FatEditor& fat) { PokeText(fat.Data, fat.EntryOf("BBB        "), "\x95\x95\\"); },
         {"its short name has a character that no FAT name may have"}},
        {"a backslash that opens the extension after the first half of a character",
         [&](FatEditor& fat) { PokeText(fat.Data, fat.EntryOf("BBB        "), "BBBBBBB\x95\\"); },
         {"BBBBBBB\u00F2._ is damaged: its short name has a character that no FAT name may have"}},
        {"a byte that no code page has after the first half of a character",
         [&](FatEditor& fat) { PokeText(fat.Data, fat.EntryOf("BBB        "), "B\x95\x7F"); },
         {"its short name has a character that no FAT name may have"}},
        {"a folder's entry without a cluster",
         [&](FatEditor& fat) { fat.PutEntry(behindLater, "ROOT       ", faDirectory, 0); },
         {R"(\ONE\ROOT is damaged: it leads to the root)"},
         true,
         {R"(\ is damaged)"}},
        {"a folder's entry that leads to the root's cluster",
         [&](FatEditor& fat) { fat.PutEntry(behindLater, "ROOT       ", faDirectory, root); },
         {R"(\ONE\ROOT is damaged: it leads to the root)"},
         true,
         {R"(\ is damaged)", R"(\ONE\ROOT\)"}},
        {"a size that no volume of this size holds",
         [&](FatEditor& fat) { Poke(fat.Data, fat.EntryOf("BBB        ") + 0x1C, 4, 0xFFFFFF00); },
         {"its size is more than the volume holds"}},
        {"an empty file that owns clusters",
         [&](FatEditor& fat) { Poke(fat.Data, fat.EntryOf("AAA        ") + 0x1C, 4, 0); },
         {R"(\AAA is damaged: it is empty, but has cluster)"}},
        {"a long name whose last piece is marked deleted",
         [&](FatEditor& fat) { PokeText(fat.Data, fat.EntryOf("AMUCHL~1TXT") - 64, "\xE5"); },
         {R"(\AMUCHL~1.TXT is damaged: its long name, "A much longer", is lost)"}},
        {"the long name of an entry that is gone",
         [&](FatEditor& fat) { PokeText(fat.Data, fat.EntryOf("LONGNA~1TXT"), "\xE5"); },
         {R"(\ is damaged: it holds the long name "Long name.txt" of an entry that is gone)"}},
        {"a piece of a long name whose fields that are always 0 are not",
         [&](FatEditor& fat) { Poke(fat.Data, fat.EntryOf("LONGNA~1TXT") - 32 + 0x0C, 1, 0x02); },
         {R"(\ is damaged: it holds pieces of long names whose fields that are always 0 are not)"}},
        {"a piece of a long name with a cluster",
         [&](FatEditor& fat) { Poke(fat.Data, fat.EntryOf("LONGNA~1TXT") - 32 + 0x1A, 2, 7); },
         {R"(\ is damaged: it holds pieces of long names whose fields that are always 0 are not)"}},
        {"a piece of a long name with an attribute of no kind",
         [&](FatEditor& fat) { Poke(fat.Data, fat.EntryOf("LONGNA~1TXT") - 32 + 0x0B, 1, 0x4F); },
         {R"(\ is damaged: it holds pieces of long names whose fields that are always 0 are not)"}},
        {"a piece of a long name at a folder's end",
         [&](FatEditor& fat) { fat.PutPiece(behindLater, "Lost.txt"); },
         {R"(\ONE is damaged: it holds the long name "Lost.txt" of an entry that is gone)"},
         true},
        {"a piece of a long name that a turned bit makes look like a label",
         [&](FatEditor& fat) { Poke(fat.Data, fat.EntryOf("AMUCHL~1TXT") - 32 + 0x0B, 1, 0x0B); },
         {R"(\ is damaged: it holds the long name " name.txt" of an entry that is gone)"}},
        {"a piece of a long name that a turned bit makes a label of another kind",
         [&](FatEditor& fat) { Poke(fat.Data, fat.EntryOf("LONGNA~1TXT") - 32 + 0x0B, 1, 0x0E); },
         {R"(\ is damaged: it holds a volume label with attributes that no label has)"}},
        {"an entry with attributes that no system sets",
         [&](FatEditor& fat) { Poke(fat.Data, fat.EntryOf("BBB        ") + 0x0B, 1, 0xA0); },
         {R"(\ is damaged: it holds an entry with attributes that no system sets, BBB)"}},
        {"copies of the FAT that differ in one nibble",
         [&](FatEditor& fat) { fat.SetLink(a + 1, (a + 2) ^ 0x800, 1); },
         {R"(\AAA is damaged: the copies of the FAT disagree about its chain)"}},
        {"a folder that holds itself beside a sound one",
         [&](FatEditor& fat) { fat.PutEntry(fat.EntryOf("LATER      ") + 32, "SELF       ", faDirectory, one); },
         {R"(\ONE\SELF is damaged: it shares cluster)"}},
        {"a cluster in use at the volume's end that nobody claims",
         [&](FatEditor& fat) { fat.SetLink(FatParameters(fat.Data).CountOfClusters() + 1, 0x0FFFFFFF); },
         {"Names are missing: 1 clusters"}},
        {"a file whose name and clusters are lost from one copy of the FAT",
         [&](FatEditor& fat) {
             // The cluster is looked up before the entry is marked deleted, because the look-up
             // goes by the name bytes that the next line changes.
             const std::uint32_t first = fat.ClusterOf("BBB        ");
             PokeText(fat.Data, fat.EntryOf("BBB        "), "\xE5");
             // Only copy 0 loses the two links; copy 1 still has both clusters in use. With the
             // entry gone as well, no chain leads there, and the disagreement about 2 clusters is
             // the one trace left of the file.
             fat.SetLink(first, 0, 0);
             fat.SetLink(first + 1, 0, 0);
         },
         {"Names may be missing: the copies of the FAT disagree about 2 clusters"}},
        {"two long names with one short name",
         [&](FatEditor& fat) { PokeText(fat.Data, fat.EntryOf("AMUCHL~1TXT"), "LONGNA~1TXT"); },
         {R"(\Long name.txt is damaged: another entry of its folder has its name)"}},
        {"a file in the first cluster that has lost its name",
         [&](FatEditor& fat) { PokeText(fat.Data, fat.EntryOf("AAA        "), "\xE5"); },
         {"Names are missing: 3 clusters"}},
        {"a file that has lost its name",
         [&](FatEditor& fat) { PokeText(fat.Data, fat.EntryOf("BBB        "), "\xE5"); },
         {"Names are missing: 2 clusters"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        // A new copy for each row keeps the faults apart, so a line can only come from the damage
        // of its own row.
        FatEditor fat = sound;
        row.Damage(fat);
        const std::vector<std::string> errors = Vouch(fat.Data);
        for (const std::string& named : row.Named)
            EXPECT_THAT(errors, Contains(HasSubstr(named)));
        // Clusters that a named entry claims, or that lie behind a broken chain, are no missing names.
        if (row.LosesNoName) {
            EXPECT_THAT(errors, testing::Not(Contains(HasSubstr("Names are missing"))));
        }
        // One wrong entry must not put the blame elsewhere: an entry in ONE that leads to the root
        // is at fault itself, and the root is not to be called damaged for it.
        for (const std::string& spared : row.Spared)
            EXPECT_THAT(errors, testing::Not(Contains(HasSubstr(spared))));
        // The disk reads without fault in these rows. Damage in the tables has to be told as
        // damage, not as sectors that could not be read.
        EXPECT_THAT(errors, testing::Not(Contains(HasSubstr(ErrorText(ErrorCode::Read)))));
    }
}

// GoogleTest joins the parameters with the tests when the program starts, so the tests of
// FatCheckOf that stand below this line also run for each of the three widths.
INSTANTIATE_TEST_SUITE_P(Made, FatCheckOf, testing::Values(12, 16, 32),
                         [](const auto& row) { return "Fat" + std::to_string(row.param); });

using FatChecks = VolumeBench;

TEST_P(FatCheckOf, WhatACheckerPassesRaisesNoAlarm) {
    const FatEditor sound = Volume();
    const std::size_t behind = sound.EntryOf("LATER      ") + 32;
    // Clusters are numbered from 2, so the last of n clusters has the number n + 1. With 100
    // clusters they would run from 2 to 101.
    const std::uint32_t last = FatParameters(sound.Data).CountOfClusters() + 1;
    // The mark for a bad cluster is the value just below the range of end marks, in the width of
    // the link. Such a cluster is neither free nor part of a chain, and must not be counted as one
    // that has lost its name.
    const std::uint32_t badMark = GetParam() == 12 ? 0xFF7 : GetParam() == 16 ? 0xFFF7 : 0x0FFFFFF7;
    // These are the harmless counterparts of the folder whose end comes too soon. What lies behind
    // the end here starts with 0 or 0xE5, so no live name is cut off, even where the entry still
    // gives a cluster. The names that begin with a zero byte need their length of 11 given, as a
    // plain literal would end at once.
    const std::pair<const char*, std::function<void(FatEditor&)>> rows[] = {
        {"a bad-cluster mark", [&](FatEditor& fat) { fat.SetLink(last, badMark); }},
        {"an entry behind the end that is 0 but has a cluster",
         [&](FatEditor& fat) { fat.PutEntry(behind + 32, std::string("\0ZZ     TXT", 11), faArchive, last); }},
        {"a deleted entry behind the end",
         [&](FatEditor& fat) { fat.PutEntry(behind + 32, "\xE5ZZ     TXT", faArchive, last); }},
        {"an end marker that still has a cluster",
         [&](FatEditor& fat) { fat.PutEntry(behind, std::string("\0ZZ     TXT", 11), faArchive, last); }},
    };
    for (const auto& [name, edit] : rows) {
        SCOPED_TRACE(name);
        FatEditor fat = sound;
        edit(fat);
        EXPECT_THAT(Vouch(fat.Data), IsEmpty());
    }
}

TEST_P(FatCheckOf, NamesThatTheSystemKeepsApartRaiseNoAlarm) {
    // The names here are distinct files to the system, though a loose comparison could take some
    // for one: the Kelvin sign beside k, the Ångström sign beside Å, or two files that share
    // README and differ in the extension. None may be called a second entry of one name.
    FatImage image({.Bits = GetParam(), .Size = GetParam() == 12 ? 1440 * KiB : 0});
    for (const char* name : {"M\u00FCller.txt", "M\u00F6ller.txt", "\u00DF.txt", "\u00BD.txt", "Kelvin k.txt",
                             "Kelvin \u212A.txt", "\u212B.txt", "\u00C5.txt", "README.TXT", "README.DOC"})
        image.Add(name, name);
    // A writer that tells case apart, and letters that one system or another takes for one.
    const std::u16string_view pairs[] = {u"Read me.txt", u"read me.txt", u"I.txt",      u"\u0131.txt", u"\u017F.txt",
                                         u"S.txt",       u"\u00B5.txt",  u"\u039C.txt", u"\u03C2.txt", u"\u03C3.txt"};
    // Short names in code pages of two bytes a character: 表示 of code page 932, two of its katakana whose second bytes
    // differ in case alone, ― and 藹, whose first byte is written 0x05 where it opens a name, and ü beside Ü of code
    // page 437.
    const char* const shortNames[] = {"\x95\x5C\x8E\xA6", "\x83\x41", "\x83\x61", "\x81\x5C",
                                      "\x05\x5C",         "\x81X",    "\x9AX"};
    for (std::size_t n = 0; n < std::size(pairs); ++n)
        image.Add(FormatText("Pair %s.txt", std::string(1, static_cast<char>('a' + n))), "pair");
    for (std::size_t n = 0; n < std::size(shortNames); ++n)
        image.Add(FormatText("X%d", n), "x");
    FatEditor fat(image);
    // The files were added under plain names from "Pair a" on, whose short entries can be found
    // again. Now each gets its real long name, which leaves several that differ in case alone side
    // by side in one folder.
    for (std::size_t n = 0; n < std::size(pairs); ++n)
        fat.SetLongName(fat.EntryOf(FormatText("PAIR%s~1 TXT", std::string(1, static_cast<char>('A' + n)))), pairs[n]);
    // The format pads X and the number to the 11 bytes of a short name: "X3" is followed by nine
    // blanks. The bytes poked in replace the first of them, and the blanks behind stay.
    for (std::size_t n = 0; n < std::size(shortNames); ++n)
        PokeText(fat.Data, fat.EntryOf(FormatText("X%-10d", n)), shortNames[n]);
    EXPECT_THAT(Vouch(fat.Data), IsEmpty());
    // Read in code page 437, with no backslash that would part a path.
    EXPECT_THAT(Names(), testing::IsSupersetOf({"\u00F2_\u00C4\u00AA", "\u00FC_", "\u03C3_"}));
}

// A writer that spells a character in ASCII, as "fi" for the ligature, leaves small letters in the short name, whatever
// its flags for them say.
TEST_P(FatCheckOf, SmallLettersInAShortNameRaiseNoAlarm) {
    FatImage image({.Bits = GetParam(), .Size = GetParam() == 12 ? 1440 * KiB : 0});
    for (const char* name : {"\uFB01ligature", "\u2113itre.txt", "x\u207F.txt", "\uFB00.txt"})
        image.Add(name, name);
    const FatEditor fat(image);
    // Guards the premise of the test: if the image were written without small letters in these
    // short names, the quiet result below would prove nothing.
    for (const char* shortName : {"fiLIGA~1   ", "lITRE   TXT", "Xn      TXT", "f       TXT"})
        EXPECT_NO_THROW(fat.EntryOf(shortName)) << "no longer written: " << shortName;
    EXPECT_THAT(Vouch(fat.Data), IsEmpty());
    EXPECT_THAT(Names(), ElementsAre("\uFB01ligature", "litre.txt", "xn.txt", "f.txt"));
}

TEST_P(FatCheckOf, AWrongNumberOfALongNamePieceOnlyWarns) {
    FatEditor fat(FatImage({.Bits = GetParam(), .Size = GetParam() == 12 ? 1440 * KiB : 0})
                      .Add("A very long name of a file.txt", "long"));
    // The name has 30 characters and a piece holds 13, so there are three pieces. The one right
    // before the entry has the first 13 characters, and it is the one that gets the number 7 in
    // place of 1.
    const std::size_t entry = fat.EntryOf("AVERYL~1TXT");
    // The pieces lie before the entry, the one numbered 1 last.
    Poke(fat.Data, entry - 32, 1, 0x07);
    EXPECT_THAT(Vouch(fat.Data), IsEmpty());
    EXPECT_THAT(Names(""), Contains("A very long name of a file.txt"));
    EXPECT_THAT(reports.Warnings, Contains(HasSubstr("numbered wrongly, but it is whole")));
}

TEST_P(FatCheckOf, AFolderIsHeldToItsPlace) {
    const FatEditor sound = Volume();
    const std::uint32_t one = sound.ClusterOf("ONE        ");
    const std::uint32_t two = sound.ClusterOf("TWO        ");
    const std::uint32_t root = GetParam() == 32 ? FatParameters(sound.Data).RootCluster : 0;
    {
        SCOPED_TRACE("two folders whose first sectors were written to each other's place");
        FatEditor fat = sound;
        const std::size_t a = fat.OffsetOfCluster(one);
        const std::size_t b = fat.OffsetOfCluster(two);
        // Only the first 512 bytes of each folder change places, and with them the "." entries.
        // The place of ONE then holds an entry that gives the cluster of TWO and the other way
        // round, so both folders have to be named, each with its own pair of numbers.
        std::swap_ranges(fat.Data.begin() + static_cast<std::ptrdiff_t>(a),
                         fat.Data.begin() + static_cast<std::ptrdiff_t>(a + 512),
                         fat.Data.begin() + static_cast<std::ptrdiff_t>(b));
        EXPECT_THAT(Vouch(fat.Data), AllOf(Contains(HasSubstr(FormatText("its \".\" entry gives cluster %d, not its "
                                                                         "own %d",
                                                                         two, one))),
                                           Contains(HasSubstr(FormatText("its \".\" entry gives cluster %d, not its "
                                                                         "own %d",
                                                                         one, two)))));
    }
    // Each fault alone, so that the words cannot give one folder's cluster for the other's.
    const std::size_t dots = sound.OffsetOfCluster(one);
    // A number that belongs to neither folder, so that a message which mixed up its two values
    // could not pass by accident.
    const std::uint32_t elsewhere = two + 40;
    const struct {
        const char* Name;
        std::function<void(FatEditor&)> Damage;
        /// Every line that the job is told.
        std::vector<std::string> Named;
        // False for a row that makes no sense on FAT32, where the word at offset 20 of an entry is
        // the upper half of its cluster number. On the narrower widths that word is no part of the
        // number, and a value there must raise no alarm.
        bool Fat32 = true;
    } dotRows[] = {
        {"a \".\" entry that gives another cluster",
         [&](FatEditor& fat) { fat.SetCluster(dots, elsewhere); },
         {FormatText(R"(\ONE\ is damaged: its "." entry gives cluster %d, not its own %d)", elsewhere, one)}},
        {"a \"..\" entry that gives another cluster",
         [&](FatEditor& fat) { fat.SetCluster(dots + 32, elsewhere); },
         {FormatText(R"(\ONE\ is damaged: its ".." entry gives cluster %d, not 0 of the folder above it)", elsewhere)}},
        {"a \"..\" entry that gives the FAT32 root by its cluster",
         [&](FatEditor& fat) { fat.SetCluster(dots + 32, root); },
         {}},
        {"high words of the cluster numbers, which only FAT32 has",
         [&](FatEditor& fat) {
             Poke(fat.Data, dots + 20, 2, 0x1234);
             Poke(fat.Data, dots + 32 + 20, 2, 0x1234);
         },
         {},
         false},
    };
    for (const auto& row : dotRows) {
        if (!row.Fat32 && GetParam() == 32)
            continue;
        SCOPED_TRACE(row.Name);
        FatEditor fat = sound;
        row.Damage(fat);
        // The whole list is compared, so an empty one demands silence. For FAT12 and FAT16 the row
        // with the root's cluster writes 0, which is what the entry should give there anyway.
        EXPECT_EQ(Vouch(fat.Data), row.Named);
    }
    {
        SCOPED_TRACE("what a move leaves: a deleted entry in another folder that leads to a live one");
        FatEditor fat = sound;
        // The deleted entry sits behind LATER and gives the cluster of the live folder TWO. It
        // must not count as sharing that cluster, yet listing it still shows what the folder
        // holds, with x for the letter that the deletion mark has replaced.
        fat.PutEntry(fat.EntryOf("LATER      ") + 32, "\xE5OVED      ", faDirectory, two);
        EXPECT_THAT(Vouch(fat.Data), IsEmpty());
        EXPECT_THAT(Names("ONE/xOVED"), Contains("WITHIN"));
        EXPECT_THAT(reports.Errors, IsEmpty());
    }
    // On FAT32 these are two ways to lead to the root; on the other widths both are 0. Following
    // either would show the whole root again below TWO, and a walk would come back to TWO without
    // end.
    for (const std::uint32_t cluster : {root, 0U}) {
        SCOPED_TRACE(FormatText("a folder entry that leads to cluster %d, the root's", cluster));
        FatEditor fat = sound;
        fat.SetCluster(fat.EntryOf("TWO        "), cluster);
        EXPECT_THAT(Vouch(fat.Data), Contains(HasSubstr("leads to the root")));
        // Nothing of the root is listed as the folder's.
        EXPECT_THAT(Names("TWO"), IsEmpty());
    }
    if (GetParam() != 32) {
        SCOPED_TRACE("a folder's cluster in the bytes where FAT32 keeps the root's");
        FatEditor fat = sound;
        // On FAT12 and FAT16 these four bytes are no cluster number. Taken for the root's, they
        // would make ONE look like the root, so its listing would be refused and the wrong ".." of
        // TWO would pass as right.
        Poke(fat.Data, 0x2C, 4, one);
        fat.SetCluster(fat.OffsetOfCluster(two) + 32, one);
        EXPECT_THAT(Vouch(fat.Data),
                    ElementsAre(FormatText(R"(\TWO\ is damaged: its ".." entry gives cluster %d, not 0 of the folder )"
                                           "above it",
                                           one)));
        EXPECT_THAT(Names("ONE"), Contains("INSIDE"));
    }
}

TEST_F(FatChecks, AnEntryBehindAFolderEndStaysThereWhateverElseIsWrong) {
    FatImage image({.Bits = 16, .SectorsPerCluster = 4});
    // Fourteen files and the folder's own two entries fill its first sector.
    for (int n = 1; n <= 14; ++n)
        image.Add(FormatText("ONE/F%0.2d", n), "f");
    FatEditor fat(image);
    const std::uint32_t one = fat.ClusterOf("ONE        ");
    // The second sector is the folder's end; the third holds what an older version of it left.
    fat.PutEntry(fat.OffsetOfCluster(one) + 2 * 512, "STALE      ", faArchive, 0);
    // The link of the folder's cluster now says free, so the chain is broken as well. Such a
    // folder may be read more loosely, but the end mark in its second sector still holds, and
    // STALE must not turn up as a live file.
    fat.SetLink(one, 0);
    ASSERT_TRUE(Open(fat.Data));
    Check(true);
    std::vector<std::string> live;
    for (const TFsFindData& entry : List("ONE"))
        if (!entry.IsDeleted())
            live.push_back(entry.FileName);
    EXPECT_THAT(live, AllOf(Contains("F14"), testing::Not(Contains("STALE"))));
    EXPECT_THAT(reports.Errors, Contains(HasSubstr("meets a free cluster")));
}

TEST_F(FatChecks, AFolderSectorWrittenBehindTheEndOfAnotherLeavesItsOwnFolderShort) {
    FatEditor fat(FatImage({.Bits = 16}).Add("A", "a").Add("ONE/FIRST", "1").Add("ONE/SECOND", Prose(1500)));
    const std::size_t one = fat.OffsetOfCluster(fat.ClusterOf("ONE        "));
    const std::size_t root = fat.EntryOf("A          ");
    // The folder's own place keeps a version from before SECOND, and the root's second sector takes the new one.
    const Bytes newer(fat.Data.begin() + static_cast<std::ptrdiff_t>(one),
                      fat.Data.begin() + static_cast<std::ptrdiff_t>(one + 512));
    PokeText(fat.Data, fat.EntryOf("SECOND     "), std::string(32, '\0'));
    std::ranges::copy(newer, fat.Data.begin() + static_cast<std::ptrdiff_t>(root + 512));
    ASSERT_TRUE(Open(fat.Data));
    Check(true);
    // SECOND has 1500 bytes and so 3 clusters, which are in use without a name. The line must also
    // point to ONE, because the stray sector tells which folder the names belong to.
    EXPECT_THAT(reports.Errors, Contains(AllOf(HasSubstr("Names are missing: 3 clusters"), HasSubstr("\\ONE\\"))));
}

TEST_F(FatChecks, OnlyAFolderWithSectorsThatCouldNotBeReadIsSaidNotToBeReadInFull) {
    // What a system that knows no long names leaves when it deletes a file.
    FatEditor fat(FatImage({.Bits = 16}).Add("ONE/Long name.txt", "long").Add("ONE/KEPT", "kept"));
    // Only the short entry gets the deletion mark; the piece of the long name in front of it stays
    // as it was and is now without an owner.
    PokeText(fat.Data, fat.EntryOf("LONGNA~1TXT"), "\xE5");
    ASSERT_TRUE(Open(fat.Data));
    Check(true);
    EXPECT_THAT(Names("ONE"), Contains("KEPT"));
    EXPECT_THAT(reports.Errors, Contains(HasSubstr(R"(\ONE is damaged: it holds the long name "Long name.txt")")));
    // The check's line names the folder, which needs no second.
    EXPECT_THAT(reports.Errors, testing::Not(Contains(HasSubstr("folder: \\ONE\\"))));

    // The folder was read without fault so far. The volume is closed and opened again with the bad
    // sector in place, so that the folder is read anew and now truly lacks a part.
    volumes.CloseVolume(0);
    // Sector numbers are those of the whole disk, so the start of the volume is added to the
    // offset inside it, both divided by 512.
    Disk().BadSectors = {VolumeStart / 512 + fat.OffsetOfCluster(fat.ClusterOf("ONE        ")) / 512};
    ASSERT_NE(volumes.OpenVolume(0, false), nullptr);
    Check(true);
    static_cast<void>(Names("ONE"));
    EXPECT_THAT(reports.Errors, Contains(HasSubstr("Can't read all of folder: \\ONE\\")));
}

TEST_F(FatChecks, SectorsOfALiveFolderThatHoldSomethingElseAreDamageAndOfADeletedOneADoubt) {
    for (const bool deleted : {false, true}) {
        SCOPED_TRACE(deleted ? "deleted" : "live");
        FatImage image({.Bits = 16, .SectorsPerCluster = 2});
        image.Add("ONE/FILE", "1");
        if (deleted)
            image.DeleteFolder("ONE");
        FatEditor fat(image);
        // The findings of the live folder must not count for the deleted one in the second round.
        found = Findings();
        // A cluster has two sectors here. FILE stands in the first, and the second is overwritten
        // with prose, which cannot be directory entries. The first still lists its file in both
        // rounds; what differs is how grave the fault is, since the clusters of a deleted folder
        // may rightly have gone to something else.
        const std::size_t second = fat.OffsetOfCluster(fat.ClusterOf(deleted ? "\xE5NE        " : "ONE        ")) + 512;
        PokeText(fat.Data, second, Prose(512));
        ASSERT_TRUE(Open(fat.Data));
        Check(true);
        EXPECT_THAT(Names(deleted ? "xNE" : "ONE"), ElementsAre(deleted ? "xILE" : "FILE"));
        EXPECT_EQ(found.Saw(Findings::Damage), !deleted);
        EXPECT_TRUE(deleted ? found.Saw(Findings::Doubt) : found.Saw(Findings::Damage));
    }
}

TEST_F(FatChecks, AFolderWhoseReadingFoundDamageIsReadOnceForAJobHoweverMuchElseItKeeps) {
    // More than a job keeps of the folders that it read: 34 of 2 MB, as large as a folder may be. The one with a bad
    // sector, full of the entries of deleted files, is read last.
    FatImage image({.Bits = 16, .Size = 80 * MiB, .SectorsPerCluster = 4});
    constexpr int Large = 33;
    image.AddFolder("BAD");
    for (int n = 1; n <= Large; ++n)
        image.AddFolder(FormatText("LARGE%0.2d", n));
    FatEditor fat(image);
    std::uint32_t spare = fat.ClusterOf(FormatText("LARGE%0.2d   ", Large)) + 1;
    for (int n = 0; n <= Large; ++n) {
        std::uint32_t cluster = fat.ClusterOf(n == 0 ? "BAD        " : FormatText("LARGE%0.2d   ", n));
        // Each step links the current cluster to the next spare one and moves on to it. After 1023
        // links the chain has 1024 clusters of 2048 bytes, which is 2 MB.
        for (int more = 1; more < 1024; ++more, cluster = spare++)
            fat.SetLink(cluster, spare);
        fat.SetLink(cluster, 0xFFFF);
    }
    const std::uint32_t bad = fat.ClusterOf("BAD        ");
    const FatTable table = fat.Table();
    for (std::uint32_t cluster = bad; cluster != 0xFFFF; cluster = table.GetFatEntry(cluster)) {
        // In the first cluster the filling starts at 512, which spares the sector with the
        // folder's own two entries. The sector that goes bad below is the very next one.
        for (std::size_t at = cluster == bad ? 512 : 0; at < 2048; at += 32)
            fat.PutEntry(fat.OffsetOfCluster(cluster) + at, "\xE5ONE    TXT", faArchive, 0);
    }
    ASSERT_TRUE(Open(fat.Data));
    const std::uint64_t sector = (VolumeStart + fat.OffsetOfCluster(bad)) / 512 + 1;
    Disk().BadSectors = {sector};
    // The check reads the bad sector before the counter is set up. What is counted afterwards is
    // thus what the listing reads on its own.
    Check(false);
    int reads = 0;
    Disk().OnRead = [&](std::uint64_t offset, std::size_t length) {
        // Counts the reads whose range takes in the first byte of the bad sector, however long the
        // read is.
        reads += offset <= sector * 512 && offset + length > sector * 512 ? 1 : 0;
    };
    EXPECT_THAT(Names("BAD"), Contains("xONE.TXT"));
    EXPECT_EQ(reads, 0);
    // Though the sector is not read a second time, the job must still hear that a part of the
    // folder is lacking: the finding is kept with the listing.
    EXPECT_TRUE(found.Saw(Findings::Unread));
}

TEST_F(FatChecks, EntriesBehindAnUnreadableSectorOfTheRootStayLive) {
    FatImage image({.Bits = 16});
    // A sector of the root holds sixteen entries.
    for (int n = 1; n <= 20; ++n)
        image.Add(FormatText("F%0.2d", n), "f");
    const FatParameters boot(image.Data());
    ASSERT_TRUE(Open(image.Data()));
    // The root lies right before the first data sector, so taking its length away gives its first
    // sector. F20 stands in a later one. If the unread sector were taken for blank, its zeros
    // would look like the folder's end, and F20 behind it would pass for deleted.
    Disk().BadSectors = {VolumeStart / 512 + boot.FirstDataSector() - boot.RootDirSectors()};
    const TFsFindData entry = Entry("F20");
    EXPECT_FALSE(entry.IsDeleted());
    EXPECT_TRUE(found.Saw(Findings::Unread));
}

TEST_F(FatChecks, TheFlagsForSmallLettersWorkOnTheLettersOfTheCodePage) {
    FatEditor fat(FatImage({.Bits = 16}).Add("X", "1"));
    const std::size_t entry = fat.EntryOf("X          ");
    // "\x90" is the capital of "\x82" in the code page: E with an acute accent.
    PokeText(fat.Data, entry, "CAF\x90    TXT");
    // 0x18 sets two flags, 0x08 for small letters in the name and 0x10 for the extension. Both
    // parts of CAFÉ.TXT therefore come out small, the accented letter too.
    Poke(fat.Data, entry + 0x0C, 1, 0x18);
    ASSERT_TRUE(Open(fat.Data));
    EXPECT_THAT(Names(""), Contains("caf\u00E9.txt"));
}

TEST_F(FatChecks, FoldersThatShareATailListItWhateverWasOpenedFirst) {
    // More than a job's check lets share one cluster.
    constexpr int Folders = 18;
    FatImage image({.Bits = 16});
    for (int n = 1; n <= Folders; ++n)
        image.Add(FormatText("F%0.2d/OWN", n), "own");
    FatEditor fat(image.Add("TAIL/ZED", "zed"));
    const std::uint32_t tail = fat.ClusterOf("TAIL       ");
    for (int n = 1; n <= Folders; ++n)
        fat.SetLink(fat.ClusterOf(FormatText("F%0.2d        ", n)), tail);
    // Goes through all 18 folders without stopping at the first that fails, so that a failure
    // shows which of them have lost ZED.
    const auto allListZed = [&] {
        for (int n = 1; n <= Folders; ++n)
            EXPECT_THAT(Names(FormatText("F%0.2d", n)), Contains("ZED")) << n;
    };
    // What the first listing leaves behind must not decide who gets the shared cluster. Opening
    // F03 before F01, and F01 before the others, has to give the same listings.
    for (const char* first : {"F03", "F01"}) {
        SCOPED_TRACE(first);
        ASSERT_TRUE(Open(fat.Data));
        static_cast<void>(List(first));
        allListZed();
    }
    Check(true);
    {
        SCOPED_TRACE("a listing beside a job");
        // The check is put aside for the listing, which then runs as one outside the job while the
        // job's check still exists. It is handed back afterwards for the steps below.
        auto job = std::exchange(check, nullptr);
        allListZed();
        check = std::move(job);
    }
    for (int n = 1; n <= Folders; ++n)
        static_cast<void>(List(FormatText("F%0.2d", n)));
    Read("TAIL/ZED");
    EXPECT_THAT(reports.Errors, Contains(HasSubstr(R"(\F01 is damaged: it shares cluster)")));
    EXPECT_THAT(reports.Errors, Contains(HasSubstr(R"(\F05 is damaged: it shares cluster)")));
    // With 18 folders on one cluster the limit of 16 is passed, and that is told in words of its
    // own. F01 and F05 are still named for the sharing, while ZED, which all of them lead to, is
    // itself sound.
    EXPECT_THAT(reports.Errors, Contains(HasSubstr("more than 16 folders share cluster")));
    EXPECT_THAT(reports.Errors, testing::Not(Contains(HasSubstr("ZED is damaged"))));
}

TEST_F(FatChecks, WhatTheCopyNotInUseCannotTellRaisesNoAlarm) {
    FatEditor fat(FatImage({.Bits = 32}).Add("DIR/FILE", Noise(3000)).Add("OTHER", "1"));
    const FatParameters boot(fat.Data);
    // The copies of the FAT follow each other behind the reserved sectors, so the second begins
    // one length of the table after the first.
    const std::uint64_t second = VolumeStart / 512 + boot.ReservedSectors + boot.SectorsPerFat;
    {
        SCOPED_TRACE("unreadable blocks of the second copy");
        ASSERT_TRUE(Open(fat.Data));
        Disk().BadSectors = {second, second + 1, second + 2};
        int badReads = 0;
        Disk().OnRead = [&](std::uint64_t offset, std::size_t length) {
            // Counts the reads that overlap the three bad sectors. Without a count above 0 the
            // quiet result could just mean that the second copy was never tried.
            badReads += offset < (second + 3) * 512 && offset + length > second * 512 ? 1 : 0;
        };
        Check(true);
        EXPECT_TRUE(SameBytes(Read("DIR/FILE"), Noise(3000)));
        EXPECT_GT(badReads, 0);
        EXPECT_THAT(reports.Errors, IsEmpty());
    }
    {
        SCOPED_TRACE("a flags value that names a copy past the last");
        // Mirroring off, and the copy in use one that does not exist: the first is taken.
        Poke(fat.Data, 0x28, 2, 0x83);
        // In 0x83 the high bit turns mirroring off and the low four bits name copy 3, while the
        // volume has copies 0 and 1. The file must be read whole, with no complaint about copies
        // that disagree.
        ASSERT_TRUE(Open(fat.Data));
        Check(true);
        EXPECT_TRUE(SameBytes(Read("DIR/FILE"), Noise(3000)));
        EXPECT_THAT(reports.Errors, IsEmpty());
    }
}

TEST_F(FatChecks, APartOfTheTableThatCannotBeReadReachesEveryJob) {
    FatEditor fat(FatImage({.Bits = 16}).Add("FILE", "1"));
    ASSERT_TRUE(Open(fat.Data));
    volumes.CloseVolume(0);
    // Far from the links of FILE, which are still read right.
    Disk().BadSectors = {VolumeStart / 512 + FatParameters(fat.Data).ReservedSectors + 5};
    ASSERT_NE(volumes.OpenVolume(0, false), nullptr);
    EXPECT_TRUE(SameBytes(Read("FILE"), "1"));
    EXPECT_FALSE(found.Spoilt());
    // Two jobs in a row, each with a record of its own, must both hear of the unread part. Telling
    // only the first would let the second pass as complete.
    for (int job = 1; job <= 2; ++job) {
        Findings own;
        const auto jobCheck = volumes.CheckVolume(0, own, {});
        EXPECT_TRUE(own.Saw(Findings::Unread)) << job;
    }
}

TEST_F(FatChecks, AFileIsReadByTheCopyOfTheTableWhoseChainFitsIt) {
    // The file lies in two pieces, around another.
    FatImage image({.Bits = 16});
    // The order makes the gap: GAP takes two clusters, WEDGE the one behind, and deleting GAP
    // frees the two again. FILE needs six, so it takes those two and goes on behind WEDGE.
    const FatEditor sound(image.Add("GAP", Prose(1024))
                              .Add("WEDGE", Prose(512))
                              .Delete("GAP")
                              .Add("FILE", Noise(3000))
                              .Add("OTHER", "1"));
    std::vector<std::uint32_t> chain{sound.ClusterOf("FILE       ")};
    for (const FatTable table = sound.Table(); chain.size() < 6;)
        chain.push_back(table.GetFatEntry(chain.back()));
    // If the file lay in one piece, simply reading on from its first cluster would give the right
    // bytes too, and the test could not tell whether the other copy was used.
    ASSERT_NE(chain[2], chain[1] + 1);
    // As an older sector of the table, where the file's clusters were still free, leaves them.
    const auto older = [&](std::uint32_t copy) {
        // The inner function is called after this one has returned, so it takes copy and chain by
        // value; a reference to the parameter would then be dangling.
        return [=](FatEditor& fat) {
            // Starts at 1, so the first cluster still leads to the second, which now reads as
            // free. The chain in this copy ends after two of the six clusters.
            for (std::size_t n = 1; n < chain.size(); ++n)
                fat.SetLink(chain[n], 0, copy);
        };
    };
    const struct {
        const char* Name;
        std::function<void(FatEditor&)> Damage;
        // How much of the file can be read. With both copies broken, three clusters of 512 bytes
        // are left, which makes 1536.
        std::size_t Bytes;
        /// All in the one line of the file.
        std::vector<std::string> Named;
    } rows[] = {
        {"an older sector in the copy in use",
         older(0),
         3000,
         {R"(\FILE is damaged: the copies of the FAT disagree about its chain)"}},
        {"copies that are both broken",
         [&](FatEditor& fat) {
             fat.SetLink(chain[2], 0xFFFF, 0);
             // The second copy leads the third cluster to itself, so it never reaches an end,
             // while the first copy stops there. Neither fits the size of six clusters, and the
             // one in use is kept.
             fat.SetLink(chain[2], chain[2], 1);
         },
         1536,
         {"its chain of clusters ends after 3 of 6", "the copies of the FAT disagree about its chain"}},
        {"copies whose chains both fit, in another order",
         [&](FatEditor& fat) {
             // In copy 1 the order becomes first, third, second, fourth and so on: six clusters
             // again, so the length alone does not decide. The copy in use is followed, and the
             // bytes must come in the old order.
             fat.SetLink(chain[0], chain[2], 1);
             fat.SetLink(chain[2], chain[1], 1);
             fat.SetLink(chain[1], chain[3], 1);
         },
         3000,
         {R"(\FILE is damaged: the copies of the FAT disagree about its chain)"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        FatEditor fat = sound;
        row.Damage(fat);
        ASSERT_TRUE(Open(fat.Data));
        Check(true);
        EXPECT_TRUE(SameBytes(Read("FILE"), Noise(3000).substr(0, row.Bytes)));
        std::vector<testing::Matcher<std::string>> named;
        for (const std::string& words : row.Named)
            named.push_back(HasSubstr(words));
        // Exactly one line is allowed, and it has to contain all the words of the row together.
        EXPECT_THAT(reports.Errors, ElementsAre(testing::AllOfArray(named)));
    }
}

TEST_F(FatChecks, TheOtherCopyOfTheTableIsGivenUpWhereItDiffersInTooManyLinks) {
    FatEditor fat(FatImage({.Bits = 16}).Add("FILE", Noise(1024)));
    const std::uint32_t first = fat.ClusterOf("FILE       ");
    // The copy in use ends the file after its first cluster although 1024 bytes need two, so a
    // sound chain can come only from the other copy.
    fat.SetLink(first, 0, 0);
    const FatTable table = fat.Table();
    for (const std::size_t links : {FatCheck::MaxOtherLinks, FatCheck::MaxOtherLinks + 1}) {
        SCOPED_TRACE(links);
        FatCheck walk(table, 512, 128);
        walk.Add({.Place = 1, .Name = "FILE", .ShortName = "FILE       ", .First = first, .Size = 1024});
        // Notes what the other copy says: the first cluster leads to the next. This is one
        // difference, and the loop below adds links - 1 more, so the total is exactly the number
        // under test.
        walk.MarkDisagreement(first, first + 1);
        // Links past the end of this small table, as a large one that differs everywhere would have.
        for (std::uint32_t cluster = 1; cluster < links; ++cluster)
            walk.MarkDisagreement(0x100000 + cluster, 0);
        walk.Finish();
        // At the limit the verdict still carries the links of the other copy; with one more they
        // are dropped, and the pointer is null.
        EXPECT_EQ(walk.VerdictOf(1)->Links != nullptr, links <= FatCheck::MaxOtherLinks);
    }
}

TEST_F(FatChecks, AChainThatIsSetAsideClaimsNothing) {
    const FatEditor sound(FatImage({.Bits = 16}).Add("A.BIN", Noise(1536)).Add("B.BIN", Prose(1529)));
    const std::uint32_t a = sound.ClusterOf("A       BIN");
    const std::uint32_t b = sound.ClusterOf("B       BIN");
    for (const bool deleted : {false, true}) {
        SCOPED_TRACE(deleted ? "the other file deleted" : "the other file live");
        FatEditor fat = sound;
        // The copy in use leads A into the clusters of B, whose chain both copies have lost; A fits only the other.
        fat.SetLink(a, b + 1, 0);
        // Both copies now show the clusters of B as free, so B can only be read on from its first
        // cluster, through b, b + 1 and b + 2.
        for (std::uint32_t cluster = b; cluster < b + 3; ++cluster)
            fat.SetLink(cluster, 0);
        if (deleted)
            PokeText(fat.Data, fat.EntryOf("B       BIN"), "\xE5");
        ASSERT_TRUE(Open(fat.Data));
        Check(true);
        EXPECT_TRUE(SameBytes(Read("A.BIN"), Noise(1536)));
        EXPECT_TRUE(SameBytes(Read(deleted ? "x.BIN" : "B.BIN"), Prose(1529)));
        EXPECT_THAT(reports.Errors, Contains(HasSubstr(R"(\A.BIN is damaged: the copies of the FAT disagree)")));
        // In the copy in use, A runs from its first cluster to b + 1 and breaks off. The other
        // copy fits and is taken instead, so the claim on b + 1 has to go with the chain that was
        // dropped; else B would be blamed for sharing it.
        EXPECT_THAT(reports.Errors, testing::Not(Contains(HasSubstr("shares cluster"))));
    }
}

TEST_F(FatChecks, AChainIsNeverMadeOfBothCopiesOfTheTable) {
    // More than a block of the comparison: 512 KiB holds the links of 131,072 clusters.
    FatEditor fat(FatImage({.Bits = 32, .Size = 80 * MiB}).Add("FILE", Noise(3072)));
    const FatParameters boot(fat.Data);
    const std::uint32_t first = fat.ClusterOf("FILE       ");
    const std::uint32_t far = boot.CountOfClusters() - 10;
    // The other copy leads on to where it cannot be read, and the copy in use would carry on from there to fit.
    fat.SetLink(first + 1, 0, 0);
    fat.SetLink(first + 1, far, 1);
    // These links stand in both copies and lead through four clusters to the end set below. Two
    // clusters at the front and these four would make the six that 3072 bytes need, so a chain
    // pieced together from both copies would look perfect and give wrong bytes.
    for (std::uint32_t cluster = far; cluster < far + 3; ++cluster)
        fat.SetLink(cluster, cluster + 1);
    fat.SetLink(far + 3, 0x0FFFFFFF);
    ASSERT_TRUE(Open(fat.Data));
    // A FAT32 link has 4 bytes, so far * 4 / 512 is the sector of the table that holds the link of
    // far. It is made bad in the second copy, after that copy has led there.
    Disk().BadSectors = {VolumeStart / 512 + boot.ReservedSectors + boot.SectorsPerFat + far * 4 / 512};
    Check(true);
    // Read as the copy in use has it, where the rest lies on.
    EXPECT_TRUE(SameBytes(Read("FILE"), Noise(3072)));
}

TEST_F(FatChecks, TheCopiesOfTheTableAreComparedToTheirEnd) {
    // More than a block of the comparison: 512 KiB holds the links of 131,072 clusters.
    FatEditor fat(FatImage({.Bits = 32, .Size = 80 * MiB}).Add("FILE", "1"));
    const std::uint32_t far = FatParameters(fat.Data).CountOfClusters() - 10;
    // Makes sure that the changed link lies past the first 131,072 and so in a later block; with a
    // smaller volume the test would pass without reaching it.
    ASSERT_GT(far, 131072U);
    fat.SetLink(far, 0x0FFFFFFF, 1);
    ASSERT_TRUE(Open(fat.Data));
    Check(true);
    EXPECT_THAT(reports.Errors,
                ElementsAre(HasSubstr("Names may be missing: the copies of the FAT disagree about 1 clusters")));
}

TEST_F(FatChecks, AnEmptyFolderThatLostItsEntryLosesNoName) {
    FatEditor fat(FatImage({.Bits = 16}).AddFolder("EMPTY").Add("FULL/FILE", "1"));
    for (const char* folder : {"EMPTY      ", "FULL       "}) {
        SCOPED_TRACE(folder);
        FatEditor lost = fat;
        PokeText(lost.Data, lost.EntryOf(folder), "\xE5");
        ASSERT_TRUE(Open(lost.Data));
        Check(true);
        // FULL and its file.
        EXPECT_EQ(reports.Count("Names are missing: 2 clusters"), std::string_view(folder) == "FULL       " ? 1 : 0);
        // For EMPTY both counts are 0, as a folder without entries takes no name with it. For FULL
        // both are 1: the folder's cluster and the file's make 2, and no line may give another
        // number.
        EXPECT_EQ(reports.Count("Names are missing"), reports.Count("Names are missing: 2 clusters"));
    }
}

TEST_F(FatChecks, FilesThatAllReadOnOverTheVolumeAreNotWalkedForEver) {
    FatImage image({.Bits = 16, .Size = 30 * MiB});
    constexpr int Files = 24;
    for (int n = 1; n <= Files; ++n)
        image.Add(FormatText("F%0.2d", n), "f");
    FatEditor fat(image);
    const std::uint32_t first = fat.ClusterOf("F01        ");
    // Each would read on over all the volume, and each time there would be more of them to walk.
    for (int n = 1; n <= Files; ++n) {
        const std::size_t entry = fat.EntryOf(FormatText("F%0.2d        ", n));
        // The file's old cluster is looked up through its entry, so this has to come before the
        // entry is turned to the shared cluster. For F01 it clears the link of that shared cluster
        // itself, which leaves all 24 files with a chain that breaks at once.
        fat.SetLink(fat.ClusterOf(FormatText("F%0.2d        ", n)), 0);
        fat.SetCluster(entry, first);
        // 64 MiB is more than the volume of 30 MiB holds, so a file that read on would run to the
        // volume's end.
        Poke(fat.Data, entry + 0x1C, 4, 64 * MiB);
    }
    ASSERT_TRUE(Open(fat.Data));
    Check(true);
    // Only the cluster that they share.
    for (const TFsFindData& entry : List())
        EXPECT_TRUE(SameBytes(Read(entry), std::string("f") + std::string(511, '\0')));
    // Each of the 24 files has to carry the note that it was not checked to its end, the first as
    // well as the last.
    EXPECT_EQ(reports.Count(FaultText({.What = FatFault::Unchecked})), Files);
}

TEST_F(FatChecks, ListingAFolderDoesNotWaitForTheCheck) {
    FatEditor fat(FatImage({.Bits = 16}).Add("AAA", Noise(1500)).Add("BBB", Prose(1000)));
    // A fault that a check would name is there, so the silence below shows that none was made.
    fat.SetCluster(fat.EntryOf("BBB        "), fat.ClusterOf("AAA        "));
    ASSERT_TRUE(Open(fat.Data));
    std::size_t reads = 0;
    Disk().OnRead = [&](std::uint64_t, std::size_t) { ++reads; };
    EXPECT_EQ(List().size(), 2U);
    // The one read is that of the root. The table and the clusters of the files are left alone
    // until a check is asked for.
    EXPECT_EQ(reads, 1U);
    EXPECT_TRUE(reports.Quiet());
}

TEST_F(FatChecks, BadTablesEndTheCheck) {
    FatEditor fat(FatImage({.Bits = 32}).Add("LOOP/DEEP/FILE", Noise(2000)).Add("OTHER", "1"));
    const std::uint32_t loop = fat.ClusterOf("LOOP       ");
    const std::uint32_t deep = fat.ClusterOf("DEEP       ");
    // The folder holds its own parent, and the file's chain leads round in circles and off the volume.
    fat.SetCluster(fat.EntryOf("FILE       "), loop);
    fat.SetLink(deep, loop);
    // 0x0FFFFFF0 lies below the mark for bad clusters and below the end marks, so it counts as an
    // ordinary number, of a cluster that the volume does not have.
    fat.SetLink(fat.ClusterOf("OTHER      "), 0x0FFFFFF0);
    ASSERT_TRUE(Open(fat.Data));
    Check(true);
    Read("LOOP/DEEP/FILE");
    Read("OTHER");
    EXPECT_THAT(reports.Errors, Contains(HasSubstr(R"(\LOOP\DEEP\FILE is damaged)")));
    EXPECT_THAT(reports.Errors, Contains(HasSubstr(R"(\OTHER is damaged: its chain of clusters leads off)")));
}

TEST_F(FatChecks, EntriesThatAllLeadDownOneLongChainAreNotWalkedForever) {
    FatEditor fat(FatImage({.Bits = 16}));
    const FatParameters boot(fat.Data);
    const std::uint32_t last = boot.CountOfClusters() + 1;
    // Links the whole data area into one chain, from cluster 2 to the last one, which gets the end
    // mark.
    for (std::uint32_t cluster = 2; cluster < last; ++cluster)
        fat.SetLink(cluster, cluster + 1);
    fat.SetLink(last, 0xFFFF);
    constexpr int Entries = 400;
    // The fixed root lies right before the first data sector, so this is the byte offset of its
    // first entry. The 400 entries take 12,800 bytes from there.
    const std::size_t root = (boot.FirstDataSector() - boot.RootDirSectors()) * boot.BytesPerSector;
    for (int n = 0; n < Entries; ++n) {
        fat.PutEntry(root + n * 32, FormatText("F%-10d", n), faArchive, 2);
        Poke(fat.Data, root + n * 32 + 0x1C, 4, 0xFFFFFFFF);
    }
    ASSERT_TRUE(Open(fat.Data));
    Check(true);
    // Opening a file is enough to have its damage told. Reading each one would go down the long
    // chain 400 times in the test itself.
    for (const TFsFindData& entry : List())
        volumes.OpenFile(0, frmChain, entry, found, check.get());
    // One line for each entry, whether it was walked or given up: F0 is followed to the end of the
    // chain, which is far too short for its size, and F399 is only told as unchecked.
    EXPECT_EQ(reports.Errors.size(), std::size_t{Entries});
    EXPECT_THAT(reports.Errors, Contains(HasSubstr("F0 is damaged: its chain of clusters ends after")));
    EXPECT_THAT(reports.Errors,
                Contains(AllOf(HasSubstr("F399 is damaged: "), HasSubstr(FaultText({.What = FatFault::Unchecked})))));
}

TEST_F(FatChecks, TheClustersThatMoreFilesShareGoFirstHoweverManyShareThem) {
    const FatEditor fat(FatImage({.Bits = 16}).Add("P", Noise(10 * 512)).Add("Q", Prose(10 * 512)));
    const FatTable table = fat.Table();
    const std::uint32_t p = fat.ClusterOf("P          ");
    const std::uint32_t q = fat.ClusterOf("Q          ");
    // More files on each chain than a small count holds, and all of them more than the volume holds; without those on
    // P, the rest fits.
    constexpr std::uint32_t OnP = 300;
    constexpr std::uint32_t OnQ = 270;
    for (const bool reversed : {false, true}) {
        SCOPED_TRACE(reversed ? "the entries in the other order" : "");
        FatCheck walk(table, 512, 128);
        for (std::uint32_t n = 0; n < OnP + OnQ; ++n) {
            // For the second round the places run from 570 down to 1. Each place keeps its chain,
            // so the outcome must not depend on the order in which entries are added.
            const std::uint32_t place = reversed ? OnP + OnQ - n : n + 1;
            walk.Add({.Place = place,
                      .Name = std::to_string(place),
                      .ShortName = FormatText("F%-10d", place),
                      .First = place <= OnP ? p : q,
                      .Size = 10 * 512});
        }
        walk.Finish();
        // The first and last place of each group: 1 and 300 lie on P, 301 and 570 on Q.
        for (const std::uint32_t place : {std::uint32_t{1}, OnP, OnP + 1, OnP + OnQ}) {
            const FatCheck::Verdict verdict = *walk.VerdictOf(place);
            if (place <= OnP) {
                EXPECT_EQ(verdict.ChainCount, 0U) << place;
                // The files on P are withheld, and the fault gives the cluster that they share and
                // how many share it. Those on Q keep their ten clusters, although 270 files share
                // them too.
                EXPECT_THAT(verdict.Damage, Contains(FatFault{.What = FatFault::Withheld, .Cluster = p, .Count = OnP}))
                    << place;
            } else {
                EXPECT_EQ(verdict.ChainCount, 10U) << place;
                EXPECT_FALSE(verdict.Withheld) << place;
            }
        }
    }
}

TEST_F(FatChecks, AFileThatAWholeCheckDidNotMeetIsReadByItsChain) {
    const FatEditor fat(FatImage({.Bits = 16}).Add("ONE/FILE", Noise(3000)));
    ASSERT_TRUE(Open(fat.Data));
    // Fetched while the folder can still be read, which gives an entry that the later check knows
    // nothing about. Having no verdict on a file must not keep it from being read by its own
    // chain.
    const TFsFindData file = Entry("ONE/FILE");
    // The folder was listed before its sector failed, so the check never meets the file.
    Disk().BadSectors = {VolumeStart / 512 + fat.OffsetOfCluster(fat.ClusterOf("ONE        ")) / 512};
    Check(true);
    EXPECT_TRUE(SameBytes(Read(file), Noise(3000)));
}

TEST_F(FatChecks, FilesThatTheCheckDidNotGetToAreNotRead) {
    FatEditor fat(FatImage({.Bits = 16}).Add("SUB/INNER", Noise(1000)));
    const FatParameters boot(fat.Data);
    const std::uint32_t last = boot.CountOfClusters() + 1;
    // Starts the long chain well behind the few clusters of SUB and INNER, so that these stay
    // sound and can fail to be read only because the check did not get to them.
    constexpr std::uint32_t From = 16;
    for (std::uint32_t cluster = From; cluster < last; ++cluster)
        fat.SetLink(cluster, cluster + 1);
    fat.SetLink(last, 0xFFFF);
    // Each takes most of the volume, and there are more of them than the check has time to walk; the folder comes
    // after them, and is not entered.
    constexpr int Entries = 260;
    const std::size_t root = (boot.FirstDataSector() - boot.RootDirSectors()) * boot.BytesPerSector;
    // The entry of SUB is copied to the slot behind the 260 files before the loop below writes
    // over its old place.
    std::copy_n(fat.Data.begin() + static_cast<std::ptrdiff_t>(fat.EntryOf("SUB        ")), 32,
                fat.Data.begin() + static_cast<std::ptrdiff_t>(root + Entries * 32));
    for (int n = 0; n < Entries; ++n) {
        fat.PutEntry(root + n * 32, FormatText("F%-10d", n), faArchive, From);
        // The size matches the chain from From to last exactly, so no file has a fault in its
        // length; what is wrong is that all of them claim the same clusters.
        Poke(fat.Data, root + n * 32 + 0x1C, 4, (last + 1 - From) * 512);
    }
    ASSERT_TRUE(Open(fat.Data));
    Check(true);
    std::size_t total = 0;
    for (const TFsFindData& entry : List())
        total += entry.IsFolder() ? 0 : Read(entry).size();
    // The check did not enter SUB, so nothing is known about who else may claim the clusters of
    // INNER, and the file is not read even though its own chain is sound.
    EXPECT_TRUE(Read("SUB/INNER").empty());
    // last - 1 is the number of clusters, so all files together may give no more bytes than the
    // data area has. Reading each in full would give nearly 260 times as much.
    EXPECT_LE(total, std::size_t{last - 1} * 512);
    const FatFault unread[] = {{.What = FatFault::Unchecked}, {.What = FatFault::NotRead}};
    EXPECT_THAT(reports.Errors, Contains(AllOf(HasSubstr("F0 is damaged: "), HasSubstr("it stops short of cluster"))));
    // F259 is the last of the files and was not reached, so its line has both faults, unchecked
    // and not read. The same pair must also appear as it is worded without a path.
    EXPECT_THAT(reports.Errors, Contains(HasSubstr(DamageText({.Path = "\\F259"}, unread))));
    EXPECT_THAT(reports.Errors, Contains(HasSubstr(DamageText({}, unread))));
}

} // namespace
} // namespace partiscope
