/*
 * Builds FAT12, FAT16 and FAT32 volumes, damages them at chosen bytes and checks what is listed,
 * read and reported. A test adds files to a FatImage, edits entries or links through a FatEditor,
 * opens the result through VolumeBench and compares names, bytes and the texts in reports. Where
 * files have broken or shared chains, Check(true) runs after Open and before the reads. Many
 * expected values are cluster arithmetic: files added one after another to an empty image lie in
 * consecutive clusters, so a file's second cluster is its first plus one.
 */
#include "foundation/Format.h"
#include "fs/fat/FatCheck.h"
#include "support/FatEditor.h"
#include "support/VolumeBench.h"

namespace partiscope {
namespace {

using testing::ElementsAre;
using testing::EndsWith;
using testing::Field;
using testing::IsEmpty;
using testing::StartsWith;

class FatFormats : public VolumeBench, public testing::WithParamInterface<FatFormat> {};

TEST_P(FatFormats, GiveBackEveryByte) {
    // The cluster size is the unit at which a file needs another link, so the sizes below are
    // chosen around it.
    const std::size_t cluster = GetParam().SectorsPerCluster * GetParam().SectorSize;
    FileTree files{{"Цены и æbler.txt", Prose(600)},
                   {"thirteen.char", "fills one piece of a long name"},
                   {"lower.txt", "no long name, only flags"},
                   {"deep/er/" + std::string(200, 'n'), "long"}};
    // The sizes sit on the edges: an empty file has no cluster, a full cluster needs no second
    // one, one more byte does, and the last size goes one byte past the reader's smallest block.
    for (const std::size_t size : {std::size_t{0}, cluster, cluster + 1, FileReader::MinBlockSize + 1})
        files["sizes/" + std::to_string(size)] = Noise(size);
    // These names have 19 or 20 characters, so each takes two long-name pieces of 13 characters
    // and one short entry. The 40 files fill 120 entries, or 3840 bytes of the root.
    for (int n = 0; n < 40; ++n)
        files["Entry of the root " + std::to_string(n)] = std::to_string(n);

    ASSERT_TRUE(Open(FatImage(GetParam()).AddTree(files).Data()));
    EXPECT_EQ(volumes.GetClusterSize(0), cluster);
    EXPECT_TRUE(SameFiles(ReadAll(), files));
    EXPECT_TRUE(reports.Quiet());
}

// Two rows are FAT12, so the sector size goes into the test name too; the bits alone would give
// the same name twice, which GoogleTest refuses.
INSTANTIATE_TEST_SUITE_P(Made, FatFormats,
                         testing::Values(FatFormat{.Bits = 12, .Size = 1440 * KiB},
                                         FatFormat{.Bits = 12, .Size = 4 * MiB, .SectorSize = 4096},
                                         FatFormat{.Bits = 16, .SectorsPerCluster = 4}, FatFormat{.Bits = 32}),
                         [](const auto& row) {
                             return "Fat" + std::to_string(row.param.Bits) + "_" + std::to_string(row.param.SectorSize);
                         });

// GoogleTest builds a new fixture for each test, so a test may add to and delete from the image
// without touching the next one's volume.
class Fat : public VolumeBench {
protected:
    // The expected numbers in the tests below count on clusters of 512 bytes.
    FatImage image{{.Bits = 16}};
};

TEST_F(Fat, EntriesCarryTheirTimeAsWritten) {
    using namespace std::chrono;
    // FAT keeps seconds in steps of two, so the even 58 comes back exactly; the leap day checks
    // the date.
    const sys_seconds time = sys_days(year(2004) / 2 / 29) + hours(23) + seconds(58);
    FatEditor fat(image.Add("GOOD", "", time).Add("BAD", ""));
    // With all bits set, the time and date at 0x0E (creation) and 0x16 (last write) decode to
    // month 15, hour 31 and minute 63. No such time exists, so the entry must give 0 instead of a
    // made-up date.
    Poke(fat.Data, fat.EntryOf("BAD        ") + 0x0E, 4, 0xFFFFFFFF);
    Poke(fat.Data, fat.EntryOf("BAD        ") + 0x16, 4, 0xFFFFFFFF);

    ASSERT_TRUE(Open(fat.Data));
    EXPECT_EQ(Entry("GOOD").LastWriteTime, ToFileTime(time));
    EXPECT_EQ(Entry("GOOD").Times, TimeBase::WallClock);
    EXPECT_EQ(Entry("BAD").LastWriteTime, 0U);
}

TEST_F(Fat, NamesSurviveOddEntries) {
    FatEditor fat(image.Add("MY_FILE.TXT", "").Add("SIGMA", "").Add("Former name", "").Add("Gone for good", ""));
    // A blank inside the eight characters of a short name belongs to the name; only the padding at
    // its end is cut.
    PokeText(fat.Data, fat.EntryOf("MY_FILE TXT"), "MY FILE");
    // A first byte of 0x05 stands for a real 0xE5, which would otherwise mark the entry as
    // deleted. In code page 437 that character is σ.
    PokeText(fat.Data, fat.EntryOf("SIGMA "), "\x05");
    // What a system without long names leaves when it reuses or deletes an entry.
    PokeText(fat.Data, fat.EntryOf("FORMER~1"), "NEWCOMER");
    // Deletion overwrites the first byte of the short name, yet the long name in front of it must
    // still be used. For NEWCOMER the long name is dropped, since it belonged to the former short
    // name.
    PokeText(fat.Data, fat.EntryOf("GONEFO~1"), "\xE5");

    ASSERT_TRUE(Open(fat.Data));
    EXPECT_THAT(Names(), ElementsAre("MY FILE.TXT", "σIGMA", "NEWCOMER", "Gone for good"));
}

TEST_F(Fat, PathsIgnoreCaseAndPreferTheLiveFolder) {
    image.Add("Gone/old", "").Add("Bøger/inner/new", "").Add("file", "");
    FatEditor fat(image);
    // The long name is set while the entry can still be found as GONE; the next line overwrites
    // the first letter of its short name.
    fat.SetLongName(fat.EntryOf("GONE       "), "Twin");
    PokeText(fat.Data, fat.EntryOf("GONE       "), "\xE5");
    // FILE was added last, so the 32 bytes after its entry are free. The new live folder TWIN
    // leads to the cluster of INNER, so listing "Twin" gives "new" if the live entry is chosen and
    // "old" if the deleted one is.
    fat.PutEntry(fat.EntryOf("FILE       ") + 32, "TWIN       ", faDirectory, fat.ClusterOf("INNER      "));

    ASSERT_TRUE(Open(fat.Data));
    EXPECT_THAT(Names("BØGER/Inner/"), ElementsAre("new"));
    EXPECT_THAT(Names("Twin"), ElementsAre("new"));
    // A path that ends at a file is no folder: the listing is empty and the path is reported as
    // not found.
    EXPECT_THAT(Names("file"), IsEmpty());
    // The folder's ".." tells that its entry is another folder's.
    EXPECT_THAT(reports.Errors, testing::Contains(testing::HasSubstr("its \"..\" entry gives cluster")));
    EXPECT_THAT(reports.Errors, testing::Contains(ErrorText(ErrorCode::NotFoundFat) + "  \\file"));
}

TEST_F(Fat, AFolderMayHaveMoreThanAHundredClusters) {
    FileTree files;
    // A name of 151 to 153 characters takes 12 long-name pieces and a short entry, 416 bytes. With
    // the folder's own two entries, 150 files make 62464 bytes, which is 122 clusters of 512.
    for (int n = 0; n < 150; ++n)
        files["crowd/" + std::to_string(n) + std::string(150, 'n')] = "";
    ASSERT_TRUE(Open(image.AddTree(files).Data()));
    EXPECT_EQ(List("crowd").size(), files.size());
}

TEST_F(Fat, DeletedFilesAndFoldersAreReadable) {
    image.Add("A deleted letter.txt", Prose(3000)).Add("SHORT.TXT", "short").Add("FOLDER/inside.txt", Noise(700));
    // Deleting frees the links, so the contents must be found from the first cluster and the size
    // alone.
    ASSERT_TRUE(Open(image.Delete("A deleted letter.txt").Delete("SHORT.TXT").DeleteFolder("FOLDER").Data()));

    // The first letter of a short name is lost and shown as "x", while a long name keeps its own.
    // That is why only the letter comes back under its full name.
    EXPECT_TRUE(SameFiles(
        ReadAll(), {{"A deleted letter.txt", Prose(3000)}, {"xHORT.TXT", "short"}, {"xOLDER/xnside.txt", Noise(700)}}));
    EXPECT_TRUE(std::ranges::all_of(List(), &TFsFindData::IsDeleted));
    EXPECT_EQ(Entry("xHORT.TXT").Damage, 0);
    EXPECT_TRUE(reports.Quiet());
}

TEST_F(Fat, TheReadModeDecidesWhichClustersAFileInPiecesGets) {
    const std::string content = Noise(3 * 512 + 10);
    // PIECES needs four clusters. The first fits where GAP was, WEDGE holds the next one, and the
    // other three follow it, so the file lies in clusters g, g+2, g+3 and g+4.
    image.Add("GAP", Prose(512)).Add("WEDGE", Prose(512)).Delete("GAP").Add("PIECES", content);
    ASSERT_TRUE(Open(image.Data()));
    EXPECT_TRUE(SameBytes(Read("PIECES"), content));

    ASSERT_TRUE(Open(image.Delete("PIECES").Data()));
    // A straight run of four clusters from g meets one that WEDGE still uses, and one of four is
    // 25 percent.
    EXPECT_EQ(Entry("xIECES").Damage, 25);
    // Skipping clusters in use steps over WEDGE and finds the four true pieces. The contiguous
    // mode takes g to g+3: 512 bytes of the file, 512 of WEDGE, then 522 more of the file, 1546 in
    // all.
    EXPECT_TRUE(SameBytes(Read("xIECES", frmFreeClusters), content));
    EXPECT_TRUE(
        SameBytes(Read("xIECES", frmContiguous), content.substr(0, 512) + Prose(512) + content.substr(512, 522)));
}

TEST_F(Fat, ADeletedFileInTheLastClustersIsReadable) {
    const std::size_t room = std::size_t{FatParameters(image.Data()).CountOfClusters()} * 512;
    // FILLER leaves exactly two clusters, so LAST ends on the volume's last cluster. A bound that
    // is one too low would cut the file short, in whichever mode it is read.
    image.Add("FILLER", std::string(room - 1024, 'f')).Add("LAST", Noise(1024)).Delete("LAST");
    ASSERT_TRUE(Open(image.Data()));
    for (const TFatReadMode mode : {frmChain, frmContiguous, frmFreeClusters})
        EXPECT_TRUE(SameBytes(Read("xAST", mode), Noise(1024))) << mode;
    EXPECT_TRUE(reports.Quiet());
}

TEST_F(Fat, ABrokenChainEndsTheFileWithAReportInItsOwnWords) {
    FatEditor fat(image.Add("FILE", Noise(2048)).Add("OTHER", Prose(2048)));
    const std::uint32_t first = fat.ClusterOf("FILE       ");
    // The last column is the count of bytes that a read must return. A link that ends the chain or
    // leads somewhere impossible leaves the two clusters before it, 1024 bytes. A free entry lets
    // the file read on into the next two clusters, which gives the whole 2048.
    const std::tuple<const char*, std::uint32_t, std::string, FatFault::Kind, std::size_t> rows[] = {
        {"cluster 1", 1, "leads off the volume after 2 of 4", FatFault::LeavesVolume, 1024},
        {"a bad-cluster mark", 0xFFF7, "leads off the volume after 2 of 4", FatFault::LeavesVolume, 1024},
        {"an early end", 0xFFFF, "ends after 2 of 4", FatFault::EndsEarly, 1024},
        {"past the volume", 0x9000, "leads off the volume after 2 of 4", FatFault::LeavesVolume, 1024},
        {"a free entry", 0, "meets a free cluster after 2 of 4", FatFault::MeetsFree, 2048},
        {"a loop", first, "runs back into itself after 2 of 4", FatFault::Loops, 1024}};
    for (const auto& [name, link, words, kind, bytes] : rows) {
        SCOPED_TRACE(name);
        // FILE lies in first to first + 3, so changing the link of its second cluster leaves two
        // of four on the chain. Each row overwrites the same link, so no row inherits damage from
        // the one before.
        fat.SetLink(first + 1, link);
        ASSERT_TRUE(Open(fat.Data));
        Check(true);
        EXPECT_TRUE(SameBytes(Read("FILE"), Noise(bytes)));
        EXPECT_THAT(reports.Errors, ElementsAre(StartsWith("\\FILE is damaged: its chain of clusters " + words +
                                                           ", at cluster " + std::to_string(first + 1))));
        // The rest of the chain still lies on from the next cluster, where nothing leads, and is no missing name. Only
        // a free entry leads there, so only then is it read.
        const FatTable table = fat.Table();
        // The check is also run by hand here, without the volume, to see the faults as values and
        // not only as report texts. Both files are 2048 bytes, so clusters of 512 give them four
        // each.
        FatCheck walk(table, 512, 128);
        walk.Add({.Place = 1, .Name = "FILE", .ShortName = "FILE       ", .First = first, .Size = 2048});
        walk.Finish();
        // Two faults are expected in this order: the break itself, then the rest that lies on,
        // which starts at first + 2 and has two clusters.
        EXPECT_THAT(walk.VerdictOf(1)->Damage,
                    ElementsAre(Field(&FatFault::What, kind),
                                FatFault{.What = FatFault::RestLiesOn, .Cluster = first + 2, .Count = 2}));
    }
    {
        SCOPED_TRACE("a cluster that no entry claims leads to the next one");
        const std::uint32_t lost = first + 200;
        fat.SetLink(first + 1, 0xFFFF);
        // The chain first + 200, first + 2, first + 3 has no entry that leads to its start, so
        // three clusters are unclaimed.
        fat.SetLink(lost, first + 2);
        const FatTable table = fat.Table();
        FatCheck walk(table, 512, 128);
        walk.Add({.Place = 1, .Name = "FILE", .ShortName = "FILE       ", .First = first, .Size = 2048});
        // OTHER starts right after FILE's four clusters. It is added so that its own clusters
        // count as claimed and do not join the three that are asked for below.
        walk.Add({.Place = 2, .Name = "OTHER", .ShortName = "OTHER      ", .First = first + 4, .Size = 2048});
        walk.Finish();
        // So what lies on is the rest of another chain, whose name is missing.
        EXPECT_THAT(walk.VerdictOf(1)->Damage, ElementsAre(Field(&FatFault::What, FatFault::EndsEarly)));
        EXPECT_EQ(walk.FindUnclaimed(0).Clusters, 3U);
    }
}

TEST_F(Fat, TheRestOfABrokenChainIsNoOtherFilesChain) {
    const FatEditor sound(image.Add("FILE", Noise(2048)).Add("OTHER", Prose(2048)));
    const std::uint32_t first = sound.ClusterOf("FILE       ");
    // The last column is how far FILE may be read. In the first row its size claims eight
    // clusters, but the fifth is the start of OTHER, so it stops at 2048 bytes. In the second,
    // OTHER begins at first + 3, which leaves three clusters, 1536 bytes. In the third, the freed
    // clusters belong to nobody and follow on directly, so the whole file comes back.
    const std::tuple<const char*, std::function<void(FatEditor&)>, std::size_t> rows[] = {
        {"the next cluster is the first of another file",
         [&](FatEditor& fat) {
             fat.SetLink(first + 3, 0);
             Poke(fat.Data, fat.EntryOf("FILE       ") + 0x1C, 4, 4096);
         },
         2048},
        {"another file begins inside the rest",
         [&](FatEditor& fat) {
             fat.SetLink(first + 1, 0);
             fat.SetCluster(fat.EntryOf("OTHER      "), first + 3);
         },
         1536},
        {"a lost write of the table that freed the rest of the file",
         [&](FatEditor& fat) {
             for (std::uint32_t cluster = first + 1; cluster <= first + 3; ++cluster)
                 fat.SetLink(cluster, 0);
         },
         2048},
    };
    for (const auto& [name, edit, bytes] : rows) {
        SCOPED_TRACE(name);
        // Each row edits its own copy, so the damage does not add up.
        FatEditor fat = sound;
        edit(fat);
        ASSERT_TRUE(Open(fat.Data));
        Check(true);
        EXPECT_TRUE(SameBytes(Read("FILE"), Noise(2048).substr(0, bytes)));
    }
}

TEST_F(Fat, FilesReadOnPastTheirChainsIntoNoClusterOfAnotherAndNoFurtherThanTheVolume) {
    const std::uint32_t clusters = FatParameters(image.Data()).CountOfClusters();
    // Cluster numbers start at 2, so the last one is the count plus one.
    const std::uint32_t last = clusters + 1;
    // The free clusters hold what a deleted file left, so that each of them reads as itself.
    const FatEditor sound(
        image.Add("A", "a").Add("B", "b").Add("C", "c").Add("GONE", Noise((clusters - 3) * 512)).Delete("GONE"));
    const struct {
        const char* Name;
        /// The first clusters of A, B and C, which are free.
        std::uint32_t A, B, C;
        std::function<void(FatEditor&)> More;
        /// By name, the first cluster and the count of clusters in a row that are read.
        std::map<std::string, std::pair<std::uint32_t, std::uint32_t>> Read;
        /// How many files are named for where they would read on into one cluster with another, and in what words.
        std::ptrdiff_t Shared = 0;
        std::vector<std::string> Words = {};
        /// Clusters in use that a file reads on with are still no name's.
        std::ptrdiff_t Missing = 0;
    } rows[] = {
        {"all on one cluster",
         100,
         100,
         100,
         {},
         {{"A", {100, 1}}, {"B", {100, 1}}, {"C", {100, 1}}, {"xONE", {5, 95}}},
         3,
         {"cluster 101, where it would read on past its chain, is where "}},
        {"each on its own cluster",
         100,
         200,
         300,
         // What a live file reads on with is no chain's: a deleted file is read over it, up to the first cluster of B.
         [](FatEditor& fat) { fat.SetCluster(fat.EntryOf("\xE5ONE       "), 150); },
         {{"A", {100, 100}}, {"B", {200, 100}}, {"C", {300, last - 299}}, {"xONE", {150, 50}}}},
        {"two that meet where a cluster that no chain claims leads on",
         100,
         300,
         400,
         [](FatEditor& fat) { fat.SetLink(310, 150); },
         {{"A", {100, 50}}, {"B", {300, 11}}, {"C", {400, last - 399}}, {"xONE", {5, 95}}},
         2,
         {"\\A is damaged: its chain of clusters meets a free cluster after 1 of 32768, at cluster 100; cluster 150, "
          "where "
          "it would read on past its chain, is where \\B would",
          "\\B is damaged: its chain of clusters meets a free cluster after 1 of 32768, at cluster 300; cluster 150, "
          "where "
          "it would read on past its chain, is where \\A would"},
         1},
        {"one that leads back into itself",
         100,
         200,
         300,
         [](FatEditor& fat) { fat.SetLink(120, 110); },
         {{"A", {100, 21}}, {"B", {200, 100}}, {"C", {300, last - 299}}, {"xONE", {5, 95}}},
         0,
         {},
         1},
    };
    for (const auto& row : rows) {
        // Which file gets a cluster must not depend on the order of the entries, so each row also
        // runs with A and C swapped.
        for (const bool swapped : {false, true}) {
            SCOPED_TRACE(std::string(row.Name) + (swapped ? ", the entries of A and C swapped" : ""));
            FatEditor fat = sound;
            for (const auto& [name, first] :
                 {std::pair{"A          ", row.A}, {"B          ", row.B}, {"C          ", row.C}}) {
                // The old cluster has to be freed before the entry is led elsewhere, because
                // ClusterOf looks it up through the entry.
                fat.SetLink(fat.ClusterOf(name), 0);
                fat.SetCluster(fat.EntryOf(name), first);
                // 16 MiB is 32768 clusters of 512 bytes, the count that the expected reports name.
                // It makes the size no limit, so only the other files and the end of the volume
                // stop a read.
                Poke(fat.Data, fat.EntryOf(name) + 0x1C, 4, 16 * MiB);
            }
            if (row.More)
                row.More(fat);
            if (swapped) {
                const auto a = fat.Data.begin() + static_cast<std::ptrdiff_t>(fat.EntryOf("A          "));
                std::swap_ranges(a, a + 32, fat.Data.begin() + static_cast<std::ptrdiff_t>(fat.EntryOf("C          ")));
            }
            ASSERT_TRUE(Open(fat.Data));
            Check(true);
            std::size_t total = 0;
            for (const auto& [name, clustersRead] : row.Read) {
                const auto [first, count] = clustersRead;
                const std::string bytes = Read(name);
                total += bytes.size();
                const std::string_view volume(reinterpret_cast<const char*>(fat.Data.data()), fat.Data.size());
                // The expected bytes are cut straight out of the volume, as one run of clusters
                // from the first.
                EXPECT_TRUE(SameBytes(bytes, volume.substr(fat.OffsetOfCluster(first), std::size_t{count} * 512)))
                    << name;
            }
            // Taken together, the files read here must not give more bytes than the volume has
            // room for, however large their sizes claim to be.
            EXPECT_LE(total, std::size_t{clusters} * 512);
            EXPECT_EQ(reports.Count("where it would read on past its chain"), row.Shared);
            for (const std::string& words : row.Words)
                EXPECT_THAT(reports.Errors, testing::Contains(testing::HasSubstr(words)));
            EXPECT_EQ(reports.Count("Names are missing: 1 clusters"), row.Missing);
        }
    }
}

TEST_F(Fat, LiveFilesThatShareClustersTakeNoMoreThanTheVolumeHolds) {
    const std::uint32_t clusters = FatParameters(image.Data()).CountOfClusters();
    constexpr std::uint32_t A = 400;
    constexpr std::uint32_t C = 200;
    const std::vector<std::string> small = {"B", "D", "E1", "E2", "E3", "E4", "E5"};
    // Files that were written where nothing else was; the small ones each have one cluster, which is freed when their
    // entries are led elsewhere.
    const auto volume = [&](std::uint32_t fill) {
        FatImage made({.Bits = 16});
        made.Add("A", Noise(A * 512)).Add("C", Prose(C * 512));
        for (const std::string& name : small)
            made.Add(name, name);
        return FatEditor(made.Add("FILL", Noise(fill * 512, 3)));
    };
    // EntryOf and ClusterOf look for the name as it stands in the entry, padded with blanks to
    // eleven characters.
    const auto shortName = [](const std::string& name) { return name + std::string(11 - name.size(), ' '); };
    const FatEditor roomy = volume(clusters - 1000);
    const FatEditor full = volume(clusters - 720);
    // These numbers hold for the full volume too: both get the same files in the same order, and
    // FILL, the only one that differs in size, comes last.
    const std::uint32_t a = roomy.ClusterOf("A          ");
    const std::uint32_t c = roomy.ClusterOf("C          ");
    const std::uint32_t fill = roomy.ClusterOf("FILL       ");
    const struct {
        const char* Name;
        const FatEditor& Sound;
        /// Of each small file that is led elsewhere: where to, and how many clusters.
        std::map<std::string, std::pair<std::uint32_t, std::uint32_t>> Led;
        /// Of each file that is read, the first cluster and the count of clusters in a row that it gets; the rest of
        /// the small files come with their one cluster.
        std::map<std::string, std::pair<std::uint32_t, std::uint32_t>> Read;
        /// Of each file that stops short of a cluster that goes to none: that cluster, and how many files take it.
        std::map<std::string, std::pair<std::uint32_t, std::uint32_t>> Short = {};
        std::function<void(FatEditor&)> More = {};
    } rows[] = {
        {"two files on one chain, with room for both", roomy, {{"D", {c, C}}}, {{"C", {c, C}}, {"D", {c, C}}}},
        {"a pair that only a full volume has no room for",
         full,
         {{"B", {a + 100, A - 100}}, {"D", {c, C}}},
         {{"A", {a, 100}}, {"B", {a, 0}}, {"C", {c, 0}}, {"D", {c, 0}}},
         {{"A", {a + 100, 2}}, {"B", {a + 100, 2}}, {"C", {c, 2}}, {"D", {c, 2}}}},
        {"many files on one chain, one of them into its middle, beside a pair on another",
         roomy,
         {{"B", {a + 100, A - 100}},
          {"D", {c, C}},
          {"E1", {a, A}},
          {"E2", {a, A}},
          {"E3", {a, A}},
          {"E4", {a, A}},
          {"E5", {a, A}}},
         {{"A", {a, 100}},
          {"B", {a, 0}},
          {"C", {c, C}},
          {"D", {c, C}},
          {"E1", {a, 100}},
          {"E2", {a, 100}},
          {"E3", {a, 100}},
          {"E4", {a, 100}},
          {"E5", {a, 100}}},
         {{"A", {a + 100, 7}},
          {"B", {a + 100, 7}},
          {"E1", {a + 100, 7}},
          {"E2", {a + 100, 7}},
          {"E3", {a + 100, 7}},
          {"E4", {a + 100, 7}},
          {"E5", {a + 100, 7}}}},
        {"many files on one chain, where going without what the most share still leaves too much",
         full,
         {{"B", {a + 300, A - 300}}, {"D", {c, C}}, {"E1", {a, A}}, {"E2", {a, A}}, {"E3", {fill + clusters - 721, 1}}},
         {{"A", {a, 0}},
          {"B", {a, 0}},
          {"C", {c, C}},
          {"D", {c, C}},
          {"E1", {a, 0}},
          {"E2", {a, 0}},
          {"E3", {fill + clusters - 721, 1}},
          {"FILL", {fill, clusters - 720}}},
         {{"A", {a, 3}}, {"B", {a + 300, 4}}, {"E1", {a, 3}}, {"E2", {a, 3}}}},
        {"a file that would read on past its chain, with another on that chain",
         roomy,
         {{"E1", {fill, clusters - 1000}}},
         {{"FILL", {fill, 0}}, {"E1", {fill, 0}}},
         {{"FILL", {fill, 2}}, {"E1", {fill, 2}}},
         [&](FatEditor& fat) {
             // FILL's last cluster now leads to a free entry, while its size asks for ten clusters
             // more than its chain had. It would read on, but E1 shares the chain from its start,
             // so both files get nothing.
             fat.SetLink(fill + clusters - 1001, 0);
             Poke(fat.Data, fat.EntryOf("FILL       ") + 0x1C, 4, (clusters - 990) * 512);
         }},
    };
    for (const auto& row : rows) {
        for (const bool reversed : {false, true}) {
            SCOPED_TRACE(std::string(row.Name) + (reversed ? ", the entries in the other order" : ""));
            FatEditor fat = row.Sound;
            for (const auto& [name, led] : row.Led) {
                const std::size_t entry = fat.EntryOf(shortName(name));
                // This frees the small file's own cluster, so it must come before the entry gets
                // its new one.
                fat.SetLink(fat.ClusterOf(shortName(name)), 0);
                fat.SetCluster(entry, led.first);
                Poke(fat.Data, entry + 0x1C, 4, led.second * 512);
            }
            if (row.More)
                row.More(fat);
            // The result must be the same whichever entry comes first.
            if (reversed) {
                const auto begin = fat.Data.begin() + static_cast<std::ptrdiff_t>(fat.EntryOf("A          "));
                // Ten files with one short entry each lie from A to FILL, so the distance between
                // the two entries, 288 bytes, gives 9 + 1 entries to reverse.
                const std::size_t entries = (fat.EntryOf("FILL       ") - fat.EntryOf("A          ")) / 32 + 1;
                for (std::size_t low = 0, high = entries - 1; low < high; ++low, --high)
                    std::swap_ranges(begin + static_cast<std::ptrdiff_t>(low * 32),
                                     begin + static_cast<std::ptrdiff_t>(low * 32 + 32),
                                     begin + static_cast<std::ptrdiff_t>(high * 32));
            }
            ASSERT_TRUE(Open(fat.Data));
            Check(true);
            const std::string_view bytes(reinterpret_cast<const char*>(fat.Data.data()), fat.Data.size());
            std::size_t total = 0;
            for (const TFsFindData& entry : List()) {
                const std::string name = entry.FileName;
                const auto read = row.Read.find(name);
                // The others come whole.
                const auto [first, count] = read != row.Read.end()
                                                ? read->second
                                                : std::pair{fat.ClusterOf(shortName(name)),
                                                            static_cast<std::uint32_t>(UnitsFor(entry.Size, 512))};
                const std::string got = Read(entry);
                total += got.size();
                // What is kept back is told as not read.
                Findings own = Findings::Held();
                // The check is handed to OpenFile, and the findings must say that something was
                // not read just for the files in Short. A file that merely shares its chain, such
                // as D in the first row, is read whole.
                volumes.OpenFile(0, frmChain, entry, own, check.get());
                EXPECT_EQ(own.Saw(Findings::Unread), row.Short.contains(name)) << name;
                EXPECT_TRUE(SameBytes(
                    got, bytes.substr(fat.OffsetOfCluster(first), std::min<std::size_t>(count * 512, entry.Size))))
                    << name;
                const std::string named = "\\" + name + " is damaged: ";
                // A file in Read is named once, even if it shares clusters and still comes whole;
                // the others must not be named at all.
                EXPECT_EQ(reports.Count(named), read != row.Read.end() ? 1 : 0) << name;
                if (const auto cut = row.Short.find(name); cut != row.Short.end()) {
                    const auto [cluster, takers] = cut->second;
                    EXPECT_THAT(reports.Errors,
                                testing::Contains(testing::AllOf(
                                    StartsWith(named),
                                    testing::HasSubstr(
                                        FaultText({.What = FatFault::Withheld, .Cluster = cluster, .Count = takers})))))
                        << name;
                }
            }
            EXPECT_LE(total, std::size_t{clusters} * 512);
            // This guards the other direction: no file beyond those in Short is told to stop
            // short.
            EXPECT_EQ(reports.Count("it stops short of cluster"), std::ssize(row.Short));
        }
    }
}

TEST_F(Fat, AFolderWhoseChainLoopsIsListedOnce) {
    FatEditor fat(image.Add("FOLDER/ONLY", ""));
    // The folder's only cluster leads to itself. A reader that followed the link without noticing
    // would list ONLY again and again.
    fat.SetLink(fat.ClusterOf("FOLDER     "), fat.ClusterOf("FOLDER     "));
    ASSERT_TRUE(Open(fat.Data));
    EXPECT_THAT(Names("FOLDER"), ElementsAre("ONLY"));
    EXPECT_THAT(reports.Errors,
                testing::Contains(testing::HasSubstr(R"(\FOLDER\ is damaged: its chain of clusters runs back)")));
}

TEST_F(Fat, AnImpossibleBootSectorFailsTheMountWithAReport) {
    const Bytes sound = image.Data();
    // Each row spoils one field of the boot sector. The last sets the 16-bit FAT size to zero,
    // which sends a reader to the 32-bit size at 0x24; a FAT16 boot sector keeps other fields
    // there, and they read as a huge number.
    const struct {
        const char* Name;
        std::size_t Offset, Width, Value;
    } rows[] = {
        {"no sector size", 0x0B, 2, 0},     {"an odd sector size", 0x0B, 2, 513},
        {"no cluster size", 0x0D, 1, 0},    {"no FAT", 0x10, 1, 0},
        {"no sectors", 0x13, 2, 0},         {"a FAT larger than the volume", 0x16, 2, 0xFFFF},
        {"a FAT of gigabytes", 0x16, 2, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        // A new copy for each row keeps the other fields sound, so the failure comes from the one
        // that is changed.
        Bytes damaged = sound;
        Poke(damaged, row.Offset, row.Width, row.Value);
        EXPECT_FALSE(Open(damaged));
        EXPECT_EQ(reports.Count(ErrorCode::WrongPartition), 1);
    }
}

TEST_F(Fat, BadSectorsGiveZerosAndEveryOtherByteRight) {
    std::string content = Noise(5000);
    const FatEditor fat(image.Add("FILE", content));
    ASSERT_TRUE(Open(fat.Data));
    // BadSectors counts sectors of the disk and not of the volume, so the start of the volume is
    // added before dividing.
    const std::uint64_t first = (VolumeStart + fat.OffsetOfCluster(fat.ClusterOf("FILE       "))) / 512;
    Disk().BadSectors = {first + 2, first + 9};

    // Sector 2 of the file covers bytes 1024 to 1535. Sector 9 starts at 4608, and only 392 of the
    // file's 5000 bytes lie in it, so the zeros must not make the file longer.
    EXPECT_TRUE(SameBytes(Read("FILE"), content.replace(1024, 512, 512, '\0').replace(4608, 392, 392, '\0')));
    EXPECT_THAT(reports.Errors, ElementsAre(EndsWith("Sector: " + std::to_string(first + 2)),
                                            EndsWith("Sector: " + std::to_string(first + 9))));
}

using Fat32 = VolumeBench;

TEST_F(Fat32, ARootWhoseChainIsLostKeepsItsEntriesLive) {
    FatEditor fat(FatImage({.Bits = 32}).Add("FILE", ""));
    // The root of this volume starts at cluster 2. Its freed link looks like that of a deleted
    // folder, but the root has no entry that could be deleted, so its files stay live.
    fat.SetLink(2, 0);
    ASSERT_TRUE(Open(fat.Data));
    EXPECT_FALSE(Entry("FILE").IsDeleted());
    EXPECT_EQ(reports.Count("\\ is damaged: its chain of clusters meets a free cluster"), 1);
}

TEST_F(Fat32, OnlyTheCopyOfTheFatInUseIsRead) {
    FatEditor fat(FatImage({.Bits = 32}).Add("FILE", Noise(1500)));
    const std::uint32_t first = fat.ClusterOf("FILE       ");
    // The first copy is stale, and the flags say that the second alone is kept up to date.
    fat.SetLink(first, 0, 0);
    // In the flags at 0x28, bit 7 turns mirroring off and the low four bits number the copy in
    // use, so 0x81 selects copy 1, the second.
    Poke(fat.Data, 0x28, 2, 0x81);
    ASSERT_TRUE(Open(fat.Data));
    Check(true);
    EXPECT_TRUE(SameBytes(Read("FILE"), Noise(1500)));
    EXPECT_TRUE(reports.Quiet());
}

TEST_F(Fat32, TheTopBitsOfALinkAreIgnored) {
    FatEditor fat(FatImage({.Bits = 32}).Add("FILE", Noise(1500)));
    const std::uint32_t first = fat.ClusterOf("FILE       ");
    // A FAT32 link has 28 bits and the top four are reserved. Taken with them, this link would
    // lead far off the volume instead of to first + 1.
    fat.SetLink(first, 0xF0000000 | (first + 1));
    ASSERT_TRUE(Open(std::move(fat.Data)));
    EXPECT_TRUE(SameBytes(Read("FILE"), Noise(1500)));
}

TEST_F(Fat32, DataMayLieBeyondFourGigabytes) {
    FatImage image({.Bits = 32, .Size = 5 * GiB, .SectorsPerCluster = 64});
    // The hint where to look for a free cluster.
    WriteAt(image.File(), 512 + 492, std::string_view("\0\x20\x02\0", 4));
    image.Add("FAR/FILE", Noise(70000));

    ASSERT_TRUE(volumes.Table().AddImage(image.File()) && volumes.OpenVolume(0, false));
    // Makes sure that the hint was followed; otherwise the read below would prove nothing about
    // offsets that need more than 32 bits.
    ASSERT_GT(Entry("FAR").FileId * 32 * KiB, 4 * GiB);
    EXPECT_TRUE(SameBytes(Read("FAR/FILE"), Noise(70000)));
}

TEST_F(Fat32, AFolderThatLostTheHighWordOfItsClusterIsFound) {
    FatImage image({.Bits = 32});
    // The 32 MiB of FILLER push LOST beyond cluster 65535, so its number needs the high word at
    // 0x14, which the assertion below confirms to be 1.
    image.Add("FILLER", std::string(32 * MiB, '\0')).Add("LOST/Still here.txt", Prose(900)).DeleteFolder("LOST");
    FatEditor fat(image);
    const std::size_t entry = fat.EntryOf("\xE5OST       ");
    const std::size_t highWord = entry + 0x14;
    ASSERT_EQ(ByteView(fat.Data).U16(highWord), 1);
    // Only the low word is left, so the entry now leads 65536 clusters too low, and the folder has
    // to be looked for further on.
    Poke(fat.Data, highWord, 2, 0);

    ASSERT_TRUE(Open(fat.Data));
    EXPECT_TRUE(SameFiles(ReadAll("xOST"), {{"Still here.txt", Prose(900)}}));

    // A live entry has lost nothing, so a deleted folder that far on is not its own.
    PokeText(fat.Data, entry, "L");
    ASSERT_TRUE(Open(fat.Data));
    EXPECT_THAT(Names("LOST"), IsEmpty());
    // The reader names the folder, and nobody names it again.
    EXPECT_EQ(reports.Count("\\LOST\\ is damaged: it does not begin with its own two entries"), 1);
    // Equal counts mean that no report names the folder for anything but this one damage.
    EXPECT_EQ(reports.Count("\\LOST"), reports.Count("\\LOST\\ is damaged"));
}

} // namespace
} // namespace partiscope
