#include "foundation/Format.h"
#include "support/NtfsEditor.h"
#include "support/VolumeBench.h"
#include "ui/jobs/SaveJob.h"

#include <map>
#include <set>

namespace partiscope {
namespace {

using testing::Contains;
using testing::IsEmpty;
using testing::Not;

constexpr std::size_t Cluster = NtfsEditor::Cluster;
constexpr std::size_t Unit = 16 * Cluster;

std::string Zeros(std::size_t count) {
    return std::string(count, '\0');
}

std::string Utf16(std::string_view ascii) {
    std::string units;
    for (const char c : ascii)
        units.append({c, '\0'});
    return units;
}

FileTree PlainFiles() {
    FileTree files{{"readme.txt", Prose(100)}, {"docs/letter.txt", Prose(5000)}, {"docs/photo.bin", Noise(70001)}};
    for (int n = 0; n < 60; ++n)
        files[FormatText("docs/notes/note %.2d.txt", n)] = std::to_string(n);
    return files;
}

class NtfsLayouts : public VolumeBench, public testing::WithParamInterface<std::pair<const char*, const char*>> {};

TEST_P(NtfsLayouts, GiveBackEveryByte) {
    ASSERT_TRUE(Open(LoadFixture(GetParam().second)));
    EXPECT_TRUE(SameFiles(ReadAll(), PlainFiles()));
    const TFsFindData photo = Entry("DOCS/photo.bin");
    EXPECT_EQ(photo.Size, 70001U);
    EXPECT_EQ(photo.LastWriteTime, ToFileTime(std::chrono::sys_days(std::chrono::year(2004) / 3 / 15)));
    EXPECT_TRUE(reports.Quiet());
}

INSTANTIATE_TEST_SUITE_P(Made, NtfsLayouts,
                         testing::Values(std::pair("Usual", "ntfs"), std::pair("LargeSectors", "ntfs-4k-sectors"),
                                         std::pair("HugeClusters", "ntfs-2m-clusters")),
                         [](const auto& row) { return row.param.first; });

class NtfsFeatures : public VolumeBench {
protected:
    void SetUp() override { ASSERT_TRUE(Open(LoadFixture("ntfs-features"))); }

    void ExpectFolder(const std::string& folder, const FileTree& files) {
        EXPECT_TRUE(SameFiles(ReadAll(folder), files));
        EXPECT_THAT(reports.Errors, IsEmpty());
        EXPECT_THAT(reports.Warnings, IsEmpty());
    }
};

TEST_F(NtfsFeatures, FilesEndAtTheirSize) {
    FileTree files;
    for (const std::uint32_t size : {0, 1, 600, 4096, 4097, 512 * 1024 + 1})
        files[FormatText("%d.bin", size)] = Noise(size, size);
    ExpectFolder("sizes", files);
}

TEST_F(NtfsFeatures, NamesComeBackWholeAndMayDifferInCaseAlone) {
    std::string longest;
    for (int i = 0; i < 200; ++i)
        longest += "ж";
    longest += ".txt";
    FileTree files;
    for (const char* name : {"Цены и æbler.txt", "報告書 😀.doc", longest.c_str(), "Case/upper.txt", "case/lower.txt"})
        files[name] = name;
    ExpectFolder("names", files);
}

TEST_F(NtfsFeatures, NamedStreamsAreNoPartOfAFile) {
    ExpectFolder("streams", {{"small.bin", Noise(90, 2)}, {"large.bin", Noise(9000, 2)}, {"both.bin", Noise(9000, 2)}});
}

TEST_F(NtfsFeatures, AResidentFileMayHaveAnAttributeList) {
    const std::vector<TFsFindData> links = List("links");
    EXPECT_EQ(links.size(), 9U);
    for (const TFsFindData& link : links)
        EXPECT_EQ(Read(link), Prose(120)) << link.FileName;
    // Each name is found where it is, though the base record has another.
    EXPECT_TRUE(reports.Quiet()) << testing::PrintToString(reports.Errors);
}

TEST_F(NtfsFeatures, HolesAreZerosHoweverShortOrMany) {
    std::string many;
    for (int n = 0; n < 400; ++n)
        many.append(Cluster, '\0').append(Cluster, static_cast<char>(n % 255 + 1));
    const std::string few = Noise(Cluster, 3) + Zeros(2 * Cluster) + Noise(Cluster, 4) + Zeros(20 * Cluster) + "end";
    ExpectFolder("sparse", {{"many runs.bin", many}, {"short holes.bin", few}});
}

TEST_F(NtfsFeatures, CompressedFilesMixPackedStoredAndEmptyUnits) {
    const std::string mixed =
        Prose(Unit) + Noise(Unit, 5) + Zeros(Unit) + Noise(Unit / 2, 6) + Zeros(Unit / 2) + Prose(333);
    ExpectFolder("packed", {{"short.txt", Prose(10000)}, {"long.txt", Prose(600 * KiB + 17)}, {"mixed.bin", mixed}});
}

TEST_F(NtfsFeatures, FreedIndexBlocksAreNotListed) {
    FileTree files;
    for (int n = 0; n < 400; n = n == 19 ? 380 : n + 1)
        files[FormatText("entry %.3d.txt", n)] = std::to_string(n);
    ExpectFolder("thinned", files);
}

TEST_F(NtfsFeatures, BytesPastTheInitializedSizeAreZeros) {
    EXPECT_TRUE(SameBytes(Read("half written.bin"), Noise(9005, 7) + Zeros(40011 - 9005)));
}

class NtfsDamage : public VolumeBench, protected NtfsEditor {
protected:
    void Load(const std::string& fixture) {
        Data = LoadFixture(fixture);
        ASSERT_TRUE(Open(Data));
    }

    std::size_t RecordOf(const std::string& path) { return NtfsEditor::RecordOf(Entry(path).FileId); }
    std::size_t AttributeOf(const std::string& path, std::uint32_t type) {
        return NtfsEditor::AttributeOf(Entry(path).FileId, type);
    }

    bool OpenWith(std::size_t offset, std::size_t width, std::uint64_t value) {
        Bytes damaged = Data;
        Poke(damaged, offset, width, value);
        return Open(std::move(damaged));
    }

    /// As `Read`, with what this read alone found in `found`.
    std::string ReadAlone(const std::string& path) {
        const TFsFindData entry = Entry(path);
        found = Findings();
        return Read(entry);
    }
};

/// The kinds that were seen, as words, so that a row can say which it expects.
std::string Kinds(const Findings& seen) {
    std::string kinds;
    for (const auto& [kind, word] : {std::pair(Findings::Unread, "Unread"), std::pair(Findings::Damage, "Damage"),
                                     std::pair(Findings::Doubt, "Doubt")}) {
        if (seen.Saw(kind))
            kinds.append(kinds.empty() ? "" : " ").append(word);
    }
    return kinds;
}

TEST_F(NtfsDamage, ADamagedRecordGivesNoForeignBytesAndSparesOtherFiles) {
    Load("ntfs");
    const std::size_t record = RecordOf("docs/letter.txt");
    const std::size_t data = AttributeOf("docs/letter.txt", atData);
    const std::int64_t letter = Entry("docs/letter.txt").FileId;
    const std::size_t first = View().U16(record + 0x14);
    const std::string unmapped = FormatText(LngText(Msg::RunsDoNotMap), letter, 0, 1);
    const auto brokenAt = [&](std::size_t at) { return FormatText(LngText(Msg::AttributesBreakOff), letter, at); };
    const struct {
        const char* Name;
        std::size_t Offset, Width;
        std::uint64_t Value;
        std::string Report;
    } rows[] = {
        {"no signature", record, 4, 0, ErrorText(ErrorCode::NotFileRecord)},
        {"a free record", record + 0x16, 2, 0, ErrorText(ErrorCode::RecordAbsent)},
        {"a record that was used again", record + 0x10, 2, 9, ErrorText(ErrorCode::RecordAbsent)},
        {"attributes outside the record", record + 0x14, 2, 0xFFF0, brokenAt(0xFFF0)},
        {"an attribute of no length", record + first + 4, 4, 0, brokenAt(first)},
        {"an attribute longer than the record", data + 4, 4, 0xFFFFFFF0, brokenAt(data - record)},
        {"an attribute of no type that a volume has", data, 4, 0xD1EE1ED4, brokenAt(data - record)},
        {"runs outside the attribute", data + 0x20, 2, 0xFFFF, unmapped},
        {"a run with fields of 15 bytes", RunsOf(data), 1, 0xFF, unmapped},
        {"a run before the volume", RunsOf(data), 4, 0x80000221, unmapped},
        {"an impossible size", data + 0x30, 8, ~std::uint64_t{0}, ErrorText(ErrorCode::ClusterList)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        ASSERT_TRUE(OpenWith(row.Offset, row.Width, row.Value));
        EXPECT_TRUE(SameBytes(Read("docs/letter.txt"), ""));
        EXPECT_EQ(reports.Count(row.Report), 1) << testing::PrintToString(reports.Errors);
        EXPECT_TRUE(SameBytes(Read("docs/photo.bin"), Noise(70001)));
    }
}

// A failing disk writes sound structures to the wrong place and turns bits, which the update sequence does not see.
// Each structure has to fit where it was found.
TEST_F(NtfsDamage, AnIndexEntryMustLeadToARecordOfItsNameInItsFolder) {
    Load("ntfs");
    const std::size_t entry = OffsetOf(Data, Utf16("letter.txt"), RecordOf("docs")) - 0x52;
    ASSERT_EQ(RefToRecordNumber(View().U64(entry)), Entry("docs/letter.txt").FileId);
    const auto referenceOf = [&](const std::string& path) {
        const TFsFindData target = Entry(path);
        // Sequence numbers are alike on a young volume, so they tell nothing here.
        return target.FileId | std::uint64_t{*target.Sequence} << 48;
    };
    const std::size_t readme = RecordOf("readme.txt");
    const std::size_t readmeName = OffsetOf(Data, Utf16("readme.txt"), readme);
    ASSERT_LT(readmeName, readme + KiB);
    const std::size_t notes = OffsetOf(Data, Utf16("notes"), RecordOf("docs"));
    const struct {
        const char* Name;
        std::size_t Offset, Width;
        std::uint64_t Value;
        const char* Path;
        std::string Content;
        const char* Report;
        std::vector<std::pair<std::size_t, std::string>> Writes = {};
    } rows[] = {
        {"a record of another folder", entry, 8, referenceOf("readme.txt"), "docs/letter.txt", "",
         "has no name letter.txt"},
        // The name alone would pass it: only its folder tells it from the file that was meant.
        {"a record of another folder under the same name",
         entry,
         8,
         referenceOf("readme.txt"),
         "docs/letter.txt",
         "",
         "has no name letter.txt",
         {{readmeName, Utf16("letter.txt")}}},
        // One of them says who it is, and the other how it was found.
        {"a record of this folder with another name", entry, 8, referenceOf("docs/photo.bin"), "docs/letter.txt",
         Noise(70001), "is named photo.bin in folder"},
        {"a rename that the record does not know of", entry + 0x52 + 2 * 9, 2, 'u', "docs/letter.txu", Prose(5000),
         "is named letter.txt in folder"},
        // The index stays in order, as capitals sort: "letter.txt" before "Notes". A folder has no bytes to give.
        {"a rename in case alone", notes, 2, 'N', "docs/Notes", "", "is named notes in folder"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        Bytes damaged = Data;
        for (const auto& [at, bytes] : row.Writes)
            PokeText(damaged, at, bytes);
        Poke(damaged, row.Offset, row.Width, row.Value);
        ASSERT_TRUE(Open(std::move(damaged)));
        EXPECT_TRUE(SameBytes(ReadAlone(row.Path), row.Content));
        EXPECT_EQ(Kinds(found), "Damage");
        EXPECT_EQ(reports.Count(row.Report), 1);
        EXPECT_TRUE(SameBytes(Read("readme.txt"), Prose(100)));
        EXPECT_TRUE(SameBytes(Read("docs/photo.bin"), Noise(70001)));
    }
}

// What a base record holds is the file's where nothing in it can be read as a name of another file: a bit turned in
// the header of its only name, or an attribute list that no longer leads to the records of its names.
TEST_F(NtfsDamage, ABaseRecordWhoseNamesAreOutOfReachIsTheKeys) {
    Load("ntfs");
    const std::int64_t letter = Entry("docs/letter.txt").FileId;
    const std::size_t record = RecordOf("docs/letter.txt");
    const std::size_t name = AttributeOf("docs/letter.txt", atFileName);
    ASSERT_EQ(View().U32(name), atFileName);
    const std::int64_t docs = Entry("docs").FileId;
    const std::string unseen = FormatText(LngText(Msg::NamesUnseen), letter, "letter.txt", docs);
    const std::string notThere = FormatText(LngText(Msg::RecordNotInFolder), letter, "letter.txt", docs);
    const struct {
        const char* Name;
        std::vector<std::tuple<std::size_t, std::size_t, std::uint64_t>> Writes;
        std::string Content;
        const char* Report;
    } rows[] = {
        {"a bit turned in the type of its only name", {{name, 4, 0x100030}}, Prose(5000), unseen.c_str()},
        {"a bit turned in the length of its name's value",
         {{name + 0x10, 4, 0x100000 | View().U32(name + 0x10)}},
         Prose(5000),
         unseen.c_str()},
        // A name that can be read, in another folder, says whose the record is.
        {"a bit turned in the folder of its name", {{ContentOf(name), 4, docs ^ 0x2000}}, "", notThere.c_str()},
        {"a further record whose name cannot be read",
         {{name, 4, 0x100030}, {record + 0x20, 8, 5}},
         "",
         notThere.c_str()},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        Bytes damaged = Data;
        for (const auto& [at, width, value] : row.Writes)
            Poke(damaged, at, width, value);
        ASSERT_TRUE(Open(std::move(damaged)));
        EXPECT_TRUE(SameBytes(ReadAlone("docs/letter.txt"), row.Content));
        EXPECT_EQ(Kinds(found), "Damage");
        EXPECT_EQ(reports.Count(row.Report), 1) << testing::PrintToString(reports.Errors);
        EXPECT_TRUE(SameBytes(Read("docs/photo.bin"), Noise(70001)));
    }

    // Each link's base record holds names of its own, and the others lie in further records. With its list lost,
    // those are out of reach, and the names in the base record tell nothing where they are out of reach too or lie in
    // another folder, as a link elsewhere does.
    Load("ntfs-features");
    const TFsFindData link = List("links").front();
    const std::int64_t links = Entry("links").FileId;
    const std::size_t list = NtfsEditor::AttributeOf(link.FileId, atAttributeList);
    ASSERT_EQ(View().U32(list), atAttributeList);
    // The list lies in a cluster of its own, as in the trials that lost its last write.
    ASSERT_EQ(View().U8(list + 8), 1);
    for (const bool elsewhere : {false, true}) {
        SCOPED_TRACE(elsewhere ? "names in another folder" : "names out of reach");
        Bytes lost = Data;
        PokeText(lost, ContentOf(list), Zeros(View().U64(list + 0x30)));
        for (std::size_t at = list; View().U32(at) == atFileName || at == list; at += View().U16(at + 4)) {
            if (View().U32(at) == atFileName && elsewhere)
                Poke(lost, ContentOf(at), 4, 5);
            else if (View().U32(at) == atFileName)
                Poke(lost, at, 4, 0x100030);
        }
        ASSERT_TRUE(Open(std::move(lost)));
        found = Findings();
        EXPECT_EQ(Read(link), Prose(120));
        EXPECT_EQ(Kinds(found), "Damage");
        EXPECT_EQ(reports.Count(FormatText(LngText(Msg::NamesUnseen), link.FileId, link.FileName, links)), 1)
            << testing::PrintToString(reports.Errors);
    }
}

TEST_F(NtfsDamage, ARecordMustBeInItsOwnSlot) {
    Load("ntfs");
    const std::int64_t letterId = Entry("docs/letter.txt").FileId;
    const std::int64_t docs = Entry("docs").FileId;
    const std::size_t letter = RecordOf("docs/letter.txt");
    const std::size_t photo = RecordOf("docs/photo.bin");
    const std::size_t name = ContentOf(AttributeOf("docs/letter.txt", atFileName)) + 0x42;
    ASSERT_EQ(View().U16(name), 'l');
    const std::string photoRecord(View().Sub(photo, KiB).Text());
    const std::string letterRecord(View().Sub(letter, KiB).Text());
    const std::uint16_t photoCheck = View().U16(photo + View().U16(photo + 4));
    ASSERT_EQ(View().U16(letter + 0x10), View().U16(photo + 0x10));
    const auto turned = static_cast<std::uint32_t>(letterId ^ 0x400);
    const std::string other = FormatText(LngText(Msg::RecordHoldsAnother), letterId, View().U32(photo + 0x2C));
    const std::string turnedOther = FormatText(LngText(Msg::RecordHoldsAnother), letterId, turned);
    const std::string taken = FormatText(LngText(Msg::NumberTurned), letterId, turned, "letter.txt", docs);
    const struct {
        const char* Name;
        std::vector<std::pair<std::size_t, std::string>> Records;
        std::vector<std::tuple<std::size_t, std::size_t, std::uint64_t>> Writes;
        std::string Content;
        const std::string& Report;
    } rows[] = {
        {"another record written in its place", {{letter, photoRecord}}, {}, "", other},
        {"two records exchanged", {{letter, photoRecord}, {photo, letterRecord}}, {}, "", other},
        // The second sector's check word happens to be that of the first.
        {"the first sector of another record",
         {{letter, photoRecord.substr(0, 512)}, {letter + 1022, std::string{char(photoCheck), char(photoCheck >> 8)}}},
         {},
         "",
         other},
        // Its sequence number and its name in the folder show that the record is the key's.
        {"a bit turned in its number", {}, {{letter + 0x2C, 4, turned}}, Prose(5000), taken},
        {"a bit turned in its number, and another name",
         {},
         {{letter + 0x2C, 4, turned}, {name, 2, 'm'}},
         "",
         turnedOther},
        {"a bit turned in its number, and another sequence number",
         {},
         {{letter + 0x2C, 4, turned}, {letter + 0x10, 2, View().U16(letter + 0x10) ^ 0x40}},
         "",
         turnedOther},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        Bytes damaged = Data;
        for (const auto& [at, bytes] : row.Records)
            PokeText(damaged, at, bytes);
        for (const auto& [at, width, value] : row.Writes)
            Poke(damaged, at, width, value);
        ASSERT_TRUE(Open(std::move(damaged)));
        EXPECT_TRUE(SameBytes(ReadAlone("docs/letter.txt"), row.Content));
        EXPECT_EQ(Kinds(found), "Damage");
        EXPECT_EQ(reports.Count(row.Report), 1) << testing::PrintToString(reports.Errors);
    }
}

TEST_F(NtfsDamage, ARunMustHaveClustersInUseWithinTheVolume) {
    Load("ntfs");
    const std::size_t runs = RunsOf(AttributeOf("docs/letter.txt", atData));
    ASSERT_EQ(View().U8(runs), 0x21);
    const std::size_t bitmap = ContentOf(NtfsEditor::AttributeOf(6, atData));
    std::uint64_t free = 0;
    while (free % 8 == 7 || (View().U8(bitmap + free / 8) >> free % 8 & 3) != 0)
        ++free;
    // What a bitmap that lags behind the records has free may hold the file.
    PokeText(Data, free * Cluster, Noise(2 * Cluster, 9));
    const std::uint64_t last = View().U64(0x28) / (Cluster / 512) - 1;
    const std::int64_t letter = Entry("docs/letter.txt").FileId;
    const struct {
        const char* Name;
        std::uint64_t Run;
        std::string Content;
        const char* Kinds;
        /// The line of each check that fails.
        std::vector<std::string> Words;
    } rows[] = {
        // One byte of length, then the first cluster.
        {"free clusters",
         0x0221 | free << 16,
         Noise(5000, 9),
         "Damage",
         {FormatText(LngText(Msg::BitmapHasFree), 2, free, letter)}},
        {"clusters past the volume",
         0x7FFF0221,
         Zeros(5000),
         "Unread",
         {FormatText(LngText(Msg::PastVolumeEnd), 0x7FFF, letter)}},
        // The last cluster is free as well. What lies past the volume begins where the volume ends.
        {"clusters across the end of the volume",
         0x0231 | last << 16,
         std::string(View().Sub(last * Cluster, Cluster).Text()) + Zeros(5000 - Cluster),
         "Unread Damage",
         {FormatText(LngText(Msg::PastVolumeEnd), last + 1, letter),
          FormatText(LngText(Msg::BitmapHasFree), 1, last, letter)}},
        // No cluster at all: a hole in a stream that may have none, whose zeros the reader put in.
        {"a hole", 0x0201, Zeros(5000), "Unread", {FormatText(LngText(Msg::HoleNotSparse), 0, letter)}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        ASSERT_TRUE(OpenWith(runs, 6, row.Run));
        EXPECT_TRUE(SameBytes(ReadAlone("docs/letter.txt"), row.Content));
        EXPECT_EQ(Kinds(found), row.Kinds);
        EXPECT_EQ(reports.Count(ErrorCode::ClusterList), std::ssize(row.Words));
        for (const std::string& words : row.Words)
            EXPECT_EQ(reports.Count(words), 1) << words << testing::PrintToString(reports.Errors);
        EXPECT_TRUE(SameBytes(Read("docs/photo.bin"), Noise(70001)));
    }

    // An image cut short gives what it still has.
    const std::size_t photo = ContentOf(AttributeOf("docs/photo.bin", atData));
    ASSERT_GT(photo, NtfsEditor::RecordOf(Entry("docs/photo.bin").FileId));
    Data.resize(photo + 3 * Cluster);
    ASSERT_TRUE(Open(Data));
    EXPECT_TRUE(
        SameBytes(ReadAlone("docs/photo.bin"), Noise(70001).substr(0, 3 * Cluster) + Zeros(70001 - 3 * Cluster)));
    EXPECT_EQ(Kinds(found), "Unread");
}

// A copy of a disk that stopped early has less than its volume. What it still has is the volume's.
TEST_F(NtfsDamage, AnImageThatEndsInsideTheVolumeGivesWhatItHasAndSaysThatItEnds) {
    Load("ntfs");
    // The file's two clusters are the last of the volume, and it has 904 bytes in the second. They are free.
    const std::uint64_t first = View().U64(0x28) / (Cluster / 512) - 2;
    const std::size_t bitmap = ContentOf(NtfsEditor::AttributeOf(6, atData));
    ASSERT_EQ(View().U8(bitmap + first / 8) >> first % 8 & 3, 0);
    Poke(Data, RunsOf(AttributeOf("docs/letter.txt", atData)), 4, 0x0221 | first << 16);
    PokeText(Data, first * Cluster, Prose(5000));
    const std::uint64_t sector = (VolumeStart + first * Cluster) / 512;
    const struct {
        const char* Name;
        std::size_t Cut;
        bool InUse;
        std::string Content;
        /// The sector where the source ends, and how many of the file's 10 sectors are not there.
        std::optional<std::pair<std::uint64_t, int>> Lost;
    } rows[] = {
        {"after the last of its bytes", first * Cluster + Cluster + KiB, true, Prose(5000), std::nullopt},
        {"among the bytes of its last cluster", first * Cluster + Cluster + 512, true,
         Prose(Cluster + 512) + Zeros(392), std::pair(sector + 9, 1)},
        // What lies past the end is held against no bitmap, though the part that the image has gives its bits.
        {"before it", (first - 4) * Cluster, false, Zeros(5000), std::pair(sector - 32, 10)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        Bytes damaged = Data;
        if (row.InUse)
            Poke(damaged, bitmap + first / 8, 1, View().U8(bitmap + first / 8) | 3U << first % 8);
        ASSERT_TRUE(Open(std::move(damaged)));
        Disk().Data.resize(VolumeStart + row.Cut);
        ASSERT_TRUE(volumes.OpenVolume(0, true));
        EXPECT_TRUE(SameBytes(ReadAlone("docs/letter.txt"), row.Content));
        EXPECT_EQ(Kinds(found), row.Lost ? "Unread" : "");
        if (row.Lost) {
            EXPECT_EQ(reports.Count(FormatText(LngText(Msg::SourceEndsAt), row.Lost->first, row.Lost->second, 10)), 1)
                << testing::PrintToString(reports.Errors);
        }
        EXPECT_TRUE(SameBytes(Read("docs/photo.bin"), Noise(70001)));
    }
}

// A bitmap that was not written back before a crash, or that has a bit turned, has clusters free that are in use.
TEST_F(NtfsDamage, ClustersThatTheBitmapHasFreeAreReadAndNamed) {
    Load("ntfs");
    const std::size_t bitmap = ContentOf(NtfsEditor::AttributeOf(6, atData));
    const std::tuple<const char*, std::uint64_t> rows[] = {
        {"a cluster of a file", ContentOf(AttributeOf("docs/photo.bin", atData)) / Cluster + 10},
        {"an index block", ContentOf(AttributeOf("docs/notes", atIndexAllocation)) / Cluster},
    };
    for (const auto& [name, cluster] : rows) {
        SCOPED_TRACE(name);
        ASSERT_EQ(View().U8(bitmap + cluster / 8) >> cluster % 8 & 1, 1);
        ASSERT_TRUE(OpenWith(bitmap + cluster / 8, 1, View().U8(bitmap + cluster / 8) ^ 1U << cluster % 8));
        EXPECT_TRUE(SameFiles(ReadAll(), PlainFiles()));
        EXPECT_EQ(reports.Count(FormatText("the first %d", cluster)), 1) << testing::PrintToString(reports.Errors);
    }
}

// Zeros where the bitmap was are no word of it, and a check that cannot be made is no check passed. A bitmap that does
// not have the bits of a file's clusters says nothing of them.
TEST_F(NtfsDamage, RunsThatCannotBeHeldAgainstTheBitmapAreReadAndNamed) {
    Load("ntfs");
    const std::size_t bitmap = NtfsEditor::AttributeOf(6, atData);
    const std::size_t bits = ContentOf(bitmap);
    const std::size_t runs = RunsOf(AttributeOf("docs/letter.txt", atData));
    std::uint64_t free = 0;
    while (free % 8 == 7 || (View().U8(bits + free / 8) >> free % 8 & 3) != 0)
        ++free;
    PokeText(Data, free * Cluster, Noise(2 * Cluster, 9));
    Poke(Data, runs, 4, 0x0221 | free << 16);
    const std::int64_t letter = Entry("docs/letter.txt").FileId;
    // The bitmap's 64 bytes and its one cluster, and bytes that stop short of the file's bits.
    ASSERT_EQ(View().U64(bitmap + 0x30), 64U);
    ASSERT_EQ(View().U64(bitmap + 0x18), 0U);
    ASSERT_GE(free, 8 * 4U);
    const auto set = [=](std::size_t field, std::uint64_t value) {
        return [=](NtfsEditor& ntfs) { Poke(ntfs.Data, bitmap + field, 8, value); };
    };
    const std::string unknown = FormatText(LngText(Msg::BitmapUnknown), 2, free, letter);
    const std::string unchecked =
        FormatText(LngText(Msg::NotHeldAgainstBitmap), LngText(Msg::BitmapUnreadable), letter);
    const struct {
        const char* Name;
        std::function<void(NtfsEditor&)> Damage;
        std::optional<std::uint64_t> BadSector;
        const char* Job;
        std::string Words;
    } rows[] = {
        {"a bad sector", [](NtfsEditor&) {}, (VolumeStart + bits + free / 8) / 512, "Unread", unknown},
        {"a record that a checker marked", [&](NtfsEditor& ntfs) { PokeText(ntfs.Data, ntfs.RecordOf(6), "BAAD"); },
         std::nullopt, "Damage", unchecked},
        {"no bytes",
         [&](NtfsEditor& ntfs) {
             set(0x30, 0)(ntfs);
             set(0x38, 0)(ntfs);
         },
         std::nullopt, "Damage", unchecked},
        {"fewer bytes than the volume has clusters",
         [&](NtfsEditor& ntfs) {
             set(0x30, 4)(ntfs);
             set(0x38, 4)(ntfs);
         },
         std::nullopt, "", unknown},
        {"bytes past its initialized size", set(0x38, 4), std::nullopt, "", unknown},
        {"a hole", [&](NtfsEditor& ntfs) { Poke(ntfs.Data, ntfs.RunsOf(bitmap), 3, 0x0101); }, std::nullopt, "Unread",
         unknown},
        // The first extent has the sizes but no clusters, and the next begins at the stream's second cluster.
        {"a gap before its run",
         [&](NtfsEditor& ntfs) {
             const std::size_t next = ntfs.CopyAttribute(6, bitmap);
             Poke(ntfs.Data, next + 0x10, 8, 1);
             Poke(ntfs.Data, next + 0x18, 8, 1);
             set(0x18, ~std::uint64_t{0})(ntfs);
             Poke(ntfs.Data, ntfs.RunsOf(bitmap), 1, 0);
         },
         std::nullopt, "Unread", unknown},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        NtfsEditor damaged(Data);
        row.Damage(damaged);
        ASSERT_TRUE(Open(damaged.Data));
        if (row.BadSector) {
            Disk().BadSectors = {*row.BadSector};
            ASSERT_TRUE(volumes.OpenVolume(0, true));
        }
        found = Findings();
        Check(true);
        EXPECT_EQ(Kinds(found), row.Job);
        EXPECT_TRUE(SameBytes(ReadAlone("docs/letter.txt"), Noise(5000, 9)));
        EXPECT_EQ(Kinds(found), "Damage");
        EXPECT_EQ(reports.Count(row.Words), 1) << testing::PrintToString(reports.Errors);
        EXPECT_TRUE(SameBytes(ReadAlone("readme.txt"), Prose(100)));
        EXPECT_EQ(Kinds(found), "");
        check.reset();
    }
}

TEST_F(NtfsDamage, TheSizesOfAStreamMustBeInOrder) {
    Load("ntfs");
    const std::size_t data = AttributeOf("docs/letter.txt", atData);
    ASSERT_EQ(View().U64(data + 0x28), 2 * Cluster);
    const std::tuple<const char*, std::size_t, std::uint64_t> rows[] = {
        {"a data size below the initialized size", 0x30, 5000 - 32},
        {"a data size beyond the allocated size", 0x30, 5000 | 1 << 14},
        {"an initialized size beyond the data size", 0x38, 5000 | 1 << 13},
    };
    for (const auto& [name, field, size] : rows) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(OpenWith(data + field, 8, size));
        EXPECT_TRUE(SameBytes(Read("docs/letter.txt").substr(0, 5000 - 32), Prose(5000 - 32)));
        EXPECT_EQ(reports.Count(ErrorCode::ExtractData), 1);
    }
}

// An index key is the folder's if the record that it leads to vouches for it, whatever its block's place, its order
// or its own word for its folder say, which only name the folder.
TEST_F(NtfsDamage, AnIndexKeyThatShowsDamageIsListedIfItsRecordVouchesForIt) {
    Load("ntfs");
    const std::size_t allocation = AttributeOf("docs/notes", atIndexAllocation);
    ASSERT_GE(View().U8(RunsOf(allocation) + 1), 3);
    const std::size_t first = ContentOf(allocation);
    const auto keyOf = [&](int note) { return OffsetOf(Data, Utf16(FormatText("note %.2d.txt", note)), first) - 0x52; };
    const std::size_t key = keyOf(5);
    ASSERT_LT(key, first + Cluster);
    ASSERT_LT(keyOf(20), first + 2 * Cluster);
    const auto turned = [&](std::size_t at, std::uint8_t bits) {
        return std::pair(at, std::string{char(View().U8(at) ^ bits)});
    };
    const auto block = [&](std::size_t at) { return std::string(View().Sub(at, Cluster).Text()); };
    const auto field = [](std::uint64_t value) { return std::string(reinterpret_cast<const char*>(&value), 8); };
    std::vector<std::pair<std::size_t, std::string>> foreign;
    for (std::size_t entry = first + 0x18 + View().U32(first + 0x18); (View().U8(entry + 0x0C) & 2) == 0;
         entry += View().U16(entry + 8))
        foreign.push_back(turned(entry + 0x10, 0x10));
    // A block of the root, which is in its place but for its VCN, and points further.
    const std::size_t root = ContentOf(NtfsEditor::AttributeOf(5, atIndexAllocation));
    const std::size_t rootKey = 0x18 + View().U32(root + 0x18);
    // An earlier block's free space may still hold the name.
    const std::size_t key25 = OffsetOf(Data, Utf16("note 25.txt"), first + Cluster) - 0x52;
    const std::size_t swapped = key25 - Cluster;
    const std::size_t sector = (key + 0x52) / 512 * 512;
    const std::size_t bitmap = ContentOf(AttributeOf("docs/notes", atBitmap));
    const auto referenceOf = [&](const std::string& path) {
        const TFsFindData file = Entry(path);
        return file.FileId | std::uint64_t{*file.Sequence} << 48;
    };
    const std::uint64_t readme = referenceOf("readme.txt");
    const std::uint64_t note05 = referenceOf("docs/notes/note 05.txt");
    const std::uint64_t note25 = referenceOf("docs/notes/note 25.txt");
    // A key's flags say whether its file is a folder.
    const auto folderFlag = [&](std::size_t entry) { return turned(entry + 0x4B, 0x10); };
    // The record of note 05 with its name in the folder made another, and a name of the same length after it, if any.
    const std::size_t nameOf05 = ContentOf(AttributeOf("docs/notes/note 05.txt", atFileName));
    const std::size_t record05 = RecordOf("docs/notes/note 05.txt");
    const auto namesOf05 = [&](std::uint8_t space, const std::string& own, const std::string& second) {
        NtfsEditor edited(Data);
        std::string value(View().Sub(nameOf05, 0x42 + 22).Text());
        PokeText(edited.Data, nameOf05 + 0x41, std::string{char(space)} + Utf16(own));
        value.replace(0x42, 22, Utf16(second));
        if (!second.empty())
            edited.AddAttribute(RefToRecordNumber(note05), atFileName, {}, value);
        return std::pair(record05, std::string(edited.View().Sub(record05, KiB).Text()));
    };
    // The key of note 06 as a second name of note 05, which differs from its first in one letter alone.
    const auto linkedAs = [&](const std::string& name) {
        return std::vector<std::pair<std::size_t, std::string>>{
            turned(keyOf(6) + 0x10, 0x10),
            {keyOf(6), field(note05)},
            {keyOf(6) + 0x52, Utf16(name)},
            namesOf05(View().U8(nameOf05 + 0x41), "note 05.txt", name)};
    };
    const struct {
        const char* Name;
        std::vector<std::pair<std::size_t, std::string>> Writes;
        const char* Report;
        const char* Lost = nullptr;
        std::size_t Listed = 60;
    } rows[] = {
        // Its keys are listed where they belong.
        {"its first block written over its second",
         {{first + Cluster, block(first)}},
         "says that it is at VCN 0",
         "note 20.txt",
         41},
        // A newer version of it, written to the wrong place, where its own place kept an older one.
        {"its first block written over its second, holding a key that its own place lacks",
         {{first + Cluster, block(first)}, {key, Zeros(16)}},
         "says that it is at VCN 0",
         "note 20.txt",
         41},
        {"its first block, which the bitmap has free, written over its second",
         {{first + Cluster, block(first)}, {bitmap, std::string{char(View().U8(bitmap) & ~1U)}}},
         "says that it is at VCN 0",
         "note 20.txt",
         41},
        {"two blocks that changed places",
         {{first, block(first + Cluster)}, {first + Cluster, block(first)}},
         "at VCN 0 says that it is at VCN 1"},
        {"two blocks that changed places, one with a key of a record used again",
         {{first, block(first + Cluster)}, {first + Cluster, block(first)}, {swapped + 6, "\x07"}},
         "at VCN 0 says that it is at VCN 1",
         "note 25.txt",
         59},
        {"a block of another folder",
         {{first + Cluster, block(root)},
          {first + Cluster + 0x10, field(1)},
          {first + Cluster + rootKey + 0x0C, std::string{char(View().U8(root + rootKey + 0x0C) | 1)}},
          {first + Cluster + rootKey + View().U16(root + rootKey + 8) - 8, field(7)}},
         "holds a name in folder 5",
         "note 20.txt",
         41},
        {"all its keys of another folder", foreign, "holds a name in folder"},
        {"two keys that changed places",
         {{keyOf(0), std::string(View().Sub(keyOf(1), 0x68).Text())},
          {keyOf(0) + 0x68, std::string(View().Sub(keyOf(0), 0x68).Text())}},
         "out of order"},
        // Such a key is listed as its record shows the file: by its name, as a file of its size.
        {"a name with one bit turned", {{key + 0x52 + 2 * 5, "1"}}, "out of order"},
        {"a name with one bit turned, of a file whose short alias comes first",
         {{key + 0x52 + 2 * 5, "1"}, namesOf05(2, "NOTE0~1.TXT", "note 05.txt")},
         "out of order"},
        {"a name with one bit turned, of a file that has only its short alias",
         {{key + 0x52 + 2 * 5, "1"}, namesOf05(2, "NOTE0~1.TXT", "")},
         "out of order",
         "note 05.txt"},
        {"a key with one bit of its folder turned", {turned(key + 0x10, 0x10)}, "holds a name in folder"},
        {"a key with one bit of its folder turned, and the flag and size of a folder",
         {turned(key + 0x10, 0x10), folderFlag(key), {key + 0x40, field(Cluster)}},
         "holds a name in folder"},
        // A record is listed once for each name that it has in the folder, whichever key comes first.
        {"a key of another folder that leads to a file of a later block",
         {turned(key + 0x10, 0x10), {key, field(note25)}, folderFlag(key)},
         "holds a name in folder",
         "note 05.txt",
         59},
        {"a key of another folder that leads to a file of an earlier block",
         {turned(key25 + 0x10, 0x10), {key25, field(note05)}, folderFlag(key25)},
         "holds a name in folder",
         "note 25.txt",
         59},
        {"a key of another folder that leads to another name of a file, of another first letter",
         linkedAs("Note 05.txt"), "holds a name in folder", "note 06.txt"},
        {"a key of another folder that leads to another name of a file, of another last letter",
         linkedAs("note 05.txT"), "holds a name in folder", "note 06.txt"},
        // A folder's record that was given to another folder since.
        {"a key of the folder's earlier life", {turned(key + 0x16, 0x10)}, "holds a name in folder"},
        {"a key of another folder that leads to a file there",
         {turned(key + 0x10, 0x10), {key, field(readme)}},
         "holds a name in folder",
         "note 05.txt",
         59},
        {"an entry marked as the last by one bit", {turned(key + 0x0C, 2)}, "ends before its last entry"},
        // A short alias is not listed, but no alias has a name like these.
        {"a name in the space of short names by one bit", {turned(key + 0x51, 2)}, "space of short names"},
        {"a name in the space of short names of a record used again",
         {turned(key + 0x51, 2), {key + 6, "\x07"}},
         "space of short names",
         "note 05.txt",
         59},
        {"an alias of nine characters", {{key + 0x51, "\x02" + Utf16("NOTE0005TXT")}}, "space of short names"},
        {"an alias of two dots", {{key + 0x51, "\x02" + Utf16("NOTE.05.TXT")}}, "space of short names"},
        {"an alias of a long extension", {{key + 0x51, "\x02" + Utf16("NOTE.05TEXT")}}, "space of short names"},
        // A write that was lost leaves a sector of zeros.
        {"a torn sector that lost a name", {turned(sector + 510, 1), {key + 0x52, Zeros(22)}}, "out of order"},
    };
    std::vector<std::string> all;
    std::map<std::string, std::uint64_t> sizes{{"Note 05.txt", 1}, {"note 05.txT", 1}, {"NOTE0~1.TXT", 1}};
    for (int note = 0; note < 60; ++note) {
        all.push_back(FormatText("note %.2d.txt", note));
        sizes[all.back()] = std::to_string(note).size();
    }
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        Bytes damaged = Data;
        for (const auto& [at, bytes] : row.Writes)
            PokeText(damaged, at, bytes);
        ASSERT_TRUE(Open(std::move(damaged)));
        std::vector<std::string> names;
        const std::vector<TFsFindData> notes = List("docs/notes");
        for (const TFsFindData& note : notes) {
            names.push_back(note.FileName);
            EXPECT_FALSE(note.IsFolder()) << note.FileName;
            EXPECT_EQ(note.Size, sizes[note.FileName]) << note.FileName;
            EXPECT_EQ(note.ParentId, notes.front().ParentId) << note.FileName;
        }
        EXPECT_EQ(reports.Count(row.Report), 1) << testing::PrintToString(reports.Errors);
        // No pointer of a block that is not the folder's is followed.
        EXPECT_EQ(reports.Count(ErrorCode::Read), 0);
        EXPECT_EQ(std::set(names.begin(), names.end()).size(), names.size());
        EXPECT_EQ(names.size(), row.Listed);
        if (row.Lost != nullptr) {
            EXPECT_THAT(names, Not(Contains(row.Lost)));
            continue;
        }
        EXPECT_THAT(names, testing::UnorderedElementsAreArray(all));
        if (std::ranges::is_permutation(names, all)) {
            EXPECT_EQ(ReadAlone("docs/notes/note 05.txt"), "5");
            EXPECT_EQ(ReadAlone("docs/notes/note 25.txt"), "25");
            EXPECT_EQ(Kinds(found), "");
        }
    }
}

// A file of many runs keeps some of them in further records, which its attribute list names.
TEST_F(NtfsDamage, AnAttributeListLeadsOnlyToRecordsOfItsFile) {
    Load("ntfs-features");
    const TFsFindData file = Entry("sparse/many runs.bin");
    const std::int64_t number = file.FileId + 2;
    const std::size_t extension = NtfsEditor::RecordOf(number);
    const std::size_t data = NtfsEditor::AttributeOf(number, atData);
    ASSERT_EQ(RefToRecordNumber(View().U64(extension + 0x20)), file.FileId);
    ASSERT_EQ(View().U32(data), atData);
    std::string many;
    for (int n = 0; n < 400; ++n)
        many.append(Cluster, '\0').append(Cluster, static_cast<char>(n % 255 + 1));
    // Its runs, and none other, are missing.
    const std::uint64_t firstVcn = View().U64(data + 0x10);
    const std::uint64_t clusters = View().U64(data + 0x18) + 1 - firstVcn;
    std::string without = many;
    without.replace(firstVcn * Cluster, clusters * Cluster, Zeros(clusters * Cluster));
    const std::uint64_t base = View().U64(extension + 0x20);
    const std::uint16_t sequence = View().U16(extension + 0x10);
    const struct {
        const char* Name;
        std::vector<std::pair<std::size_t, std::uint64_t>> Writes;
        const std::string& Content;
        const char* Kinds;
        std::string Report;
    } rows[] = {
        // The record still names the file as its base, and its runs go on where those of the others end.
        {"a sequence number with one bit turned",
         {{extension + 0x10, sequence ^ 4U}},
         many,
         "Damage",
         FormatText("Record %d has sequence number %d", number, sequence ^ 4U)},
        {"a sequence number of another use, with runs that do not fit",
         {{extension + 0x10, sequence ^ 4U}, {data + 0x10, firstVcn + 1}},
         without,
         "Unread Damage",
         FormatText("File: %d", number)},
        {"a record of another file",
         {{extension + 0x20, base - 1}},
         without,
         "Unread Damage",
         FormatText("File: %d", number)},
        // The file's number was given to it after the record was written.
        {"a record of the file's earlier life",
         {{extension + 0x26, RefToSequence(base) + 1U}},
         without,
         "Unread Damage",
         FormatText("File: %d", number)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        Bytes damaged = Data;
        for (const auto& [at, value] : row.Writes)
            Poke(damaged, at, 2, value);
        ASSERT_TRUE(Open(std::move(damaged)));
        EXPECT_TRUE(SameBytes(ReadAlone("sparse/many runs.bin"), row.Content));
        EXPECT_EQ(Kinds(found), row.Kinds);
        EXPECT_EQ(reports.Count(row.Report), 1) << testing::PrintToString(reports.Errors);
    }
}

// Names that do not fit in the base record lie in further records, which are read only as far as the name is found.
TEST_F(NtfsDamage, AFurtherRecordThatIsLostCostsOnlyTheNamesThatItHeld) {
    Load("ntfs-features");
    const std::vector<TFsFindData> links = List("links");
    const std::int64_t base = links.front().FileId;
    // The last of the base record's further records.
    const std::size_t lost = NtfsEditor::RecordOf(base + 3);
    ASSERT_EQ(RefToRecordNumber(View().U64(lost + 0x20)), base);
    ASSERT_TRUE(OpenWith(lost + 0x16, 2, 0));
    std::size_t named = 0;
    for (const TFsFindData& link : links) {
        SCOPED_TRACE(link.FileName);
        found = Findings();
        EXPECT_EQ(Read(link), Prose(120));
        const bool held = ByteView(Data).Sub(lost, KiB).Text().find(Utf16(link.FileName)) != std::string_view::npos;
        named += held ? 1 : 0;
        EXPECT_EQ(Kinds(found), held ? "Damage" : "");
    }
    EXPECT_EQ(named, 1U);
}

// Each further record maps its own range of the file's clusters, from its first VCN on. Pairs that do not end with the
// range have a field with a bit turned.
TEST_F(NtfsDamage, AFurtherRecordWhoseRunsDoNotMapItsRangeIsNamed) {
    Load("ntfs-features");
    const std::int64_t number = Entry("sparse/many runs.bin").FileId + 2;
    const std::size_t record = NtfsEditor::RecordOf(number);
    const std::size_t data = NtfsEditor::AttributeOf(number, atData);
    const std::uint64_t firstVcn = View().U64(data + 0x10);
    const std::uint64_t lastVcn = View().U64(data + 0x18);
    // Each of its pairs maps one cluster, of data or of a hole.
    Bytes fixed(View().Sub(record, KiB).Span().begin(), View().Sub(record, KiB).Span().end());
    ASSERT_TRUE(ApplyFixups(fixed));
    std::size_t last = RunsOf(data) - record;
    for (std::size_t next = last; fixed[next] != 0; next += 1 + (fixed[next] & 0x0F) + (fixed[next] >> 4))
        last = next;
    ASSERT_EQ(fixed[last] & 0x0F, 1);
    ASSERT_LT((last + 1) % 512, 510);
    std::string many;
    for (int n = 0; n < 400; ++n)
        many.append(Cluster, '\0').append(Cluster, static_cast<char>(n % 255 + 1));
    const auto zeroedFrom = [&](std::uint64_t vcn) {
        return many.substr(0, vcn * Cluster) + Zeros((lastVcn + 1 - vcn) * Cluster) +
               many.substr((lastVcn + 1) * Cluster);
    };
    const std::size_t first = RunsOf(data);
    const struct {
        const char* Name;
        std::size_t Offset;
        std::uint8_t Value;
        /// Empty where the runs after the turned field are out of place.
        std::optional<std::string> Content;
        const char* Kinds;
    } rows[] = {
        {"pairs that go on past its range", first + 1, 2, std::nullopt, "Damage"},
        {"a run that goes past its range", record + last + 1, 2, zeroedFrom(lastVcn), "Unread Damage"},
        {"pairs that end before its range does", record + last, 0, zeroedFrom(lastVcn), "Unread Damage"},
        {"a run's offset field of nine bytes", first + 6, 0x91, zeroedFrom(firstVcn + 2), "Unread Damage"},
    };
    ASSERT_EQ(View().U8(first + 6), 0x11);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        ASSERT_TRUE(OpenWith(row.Offset, 1, row.Value));
        const std::string content = ReadAlone("sparse/many runs.bin");
        EXPECT_TRUE(SameBytes(content.substr(0, firstVcn * Cluster), many.substr(0, firstVcn * Cluster)));
        if (row.Content) {
            EXPECT_TRUE(SameBytes(content, *row.Content));
        }
        EXPECT_EQ(Kinds(found), row.Kinds);
        EXPECT_EQ(reports.Count(FormatText(LngText(Msg::RunsDoNotMap), number, firstVcn, lastVcn)), 1)
            << testing::PrintToString(reports.Errors);
    }
}

// The update sequence holds a record's sectors together only where they were written apart. A sector of the record
// that holds another's bytes, whose check word agrees, shows itself where the attributes run on into it.
TEST_F(NtfsDamage, ARecordWhoseAttributesBreakOffIsNamed) {
    Load("ntfs");
    const std::int64_t docs = Entry("docs").FileId;
    const std::size_t record = NtfsEditor::RecordOf(docs);
    const std::size_t end = NtfsEditor::AttributeOf(docs, 0xFFFFFFFF) - record;
    ASSERT_GT(end, 512U);
    const std::size_t notes = NtfsEditor::RecordOf(Entry("docs/notes").FileId);
    const std::string checkWord(View().Sub(record + 510, 2).Text());
    const struct {
        const char* Name;
        std::vector<std::pair<std::size_t, std::string>> Writes;
    } rows[] = {
        {"its second sector repeats its first", {{record + 512, std::string(View().Sub(record, 512).Text())}}},
        {"the second sector of another record",
         {{record + 512, std::string(View().Sub(notes + 512, 512).Text())}, {record + 1022, checkWord}}},
        {"bytes in use that end where the end marker begins",
         {{record + 0x18, {static_cast<char>(end % 256), static_cast<char>(end / 256)}}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        Bytes damaged = Data;
        for (const auto& [at, bytes] : row.Writes)
            PokeText(damaged, at, bytes);
        ASSERT_TRUE(Open(std::move(damaged)));
        found = Findings();
        Names("docs");
        EXPECT_EQ(Kinds(found), "Damage");
        EXPECT_EQ(reports.Count(FormatText(LngText(Msg::AttributesBreakOff), docs, end)), 1)
            << testing::PrintToString(reports.Errors);
        EXPECT_EQ(Read("readme.txt"), Prose(100));
    }

    // What the record holds is still had, also past the place where its attributes break off.
    const std::int64_t readme = Entry("readme.txt").FileId;
    const std::size_t data = NtfsEditor::AttributeOf(readme, atData);
    ASSERT_TRUE(OpenWith(data + 4, 4, View().U32(data + 4) + 0x100));
    EXPECT_EQ(ReadAlone("readme.txt"), Prose(100));
    EXPECT_EQ(Kinds(found), "Damage");
    EXPECT_EQ(reports.Count(FormatText(LngText(Msg::AttributesBreakOff), readme, data - NtfsEditor::RecordOf(readme))),
              1);
}

TEST_F(NtfsDamage, ATornRecordIsReadWithAnError) {
    Load("ntfs");
    ASSERT_TRUE(OpenWith(RecordOf("readme.txt") + 1022, 2, 0xBAD));
    EXPECT_EQ(Read("readme.txt"), Prose(100));
    EXPECT_THAT(reports.Errors, testing::ElementsAre(testing::StartsWith(ErrorText(ErrorCode::Fixup))));
}

TEST_F(NtfsDamage, AnUpdateSequenceTooShortForItsBlockIsTorn) {
    Load("ntfs");
    const std::size_t record = RecordOf("readme.txt");
    const std::size_t block = ContentOf(AttributeOf("docs/notes", atIndexAllocation));
    // A count covers the check value and one word for each sector of 512 bytes.
    ASSERT_EQ(View().U16(record + 6), 1 + KiB / 512);
    ASSERT_EQ(View().U16(block + 6), 1 + Cluster / 512);
    const std::tuple<const char*, std::size_t, std::uint16_t> rows[] = {
        {"a record short of one sector", record + 6, KiB / 512},
        {"a record with only the check value", record + 6, 1},
        {"an index block short of one sector", block + 6, Cluster / 512},
    };
    for (const auto& [name, offset, count] : rows) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(OpenWith(offset, 2, count));
        EXPECT_TRUE(SameFiles(ReadAll(), PlainFiles()));
        EXPECT_EQ(reports.Count(ErrorCode::Fixup), 1);
    }
}

TEST_F(NtfsDamage, AZeroedIndexBlockThatTheBitmapMarksNamesItsFolder) {
    Load("ntfs");
    const std::size_t block = ContentOf(AttributeOf("docs/notes", atIndexAllocation));
    ASSERT_EQ(View().U8(ContentOf(AttributeOf("docs/notes", atBitmap))) & 1, 1);
    PokeText(Data, block, Zeros(Cluster));

    ASSERT_TRUE(Open(Data));
    EXPECT_THAT(Names("docs/notes"), testing::AllOf(Contains("note 59.txt"), Not(Contains("note 00.txt"))));
    EXPECT_EQ(reports.Count(R"(\docs\notes\)"), 1) << testing::PrintToString(reports.Errors);
}

// Windows gives a long name a second one of 8.3 characters, in an index entry and a $FILE_NAME of its own; a name that
// is both at once has one entry.
TEST_F(NtfsDamage, AFileWithADosNameIsListedAndSavedOnce) {
    Load("ntfs");
    const std::size_t block = ContentOf(AttributeOf("docs/notes", atIndexAllocation));
    const auto entryOf = [&](std::string_view name) { return OffsetOf(Data, Utf16(name), block) - 0x52; };
    // The last of its block, where the alias still sorts after the name before it.
    const std::size_t alias = entryOf("note 18.txt");
    const std::size_t aliased = entryOf("note 01.txt");
    constexpr std::uint8_t Win32 = 1, Dos = 2, Both = 3;
    PokeText(Data, alias, ByteView(Data).Sub(aliased, 8).Text());
    PokeText(Data, alias + 0x52, Utf16("NOTE0~1.TXT"));
    Poke(Data, alias + 0x51, 1, Dos);
    Poke(Data, aliased + 0x51, 1, Win32);
    Poke(Data, entryOf("note 02.txt") + 0x51, 1, Both);

    ASSERT_TRUE(Open(Data));
    const std::vector<std::string> names = Names("docs/notes");
    EXPECT_EQ(names.size(), 59U);
    EXPECT_EQ(std::ranges::count(names, "note 01.txt"), 1);
    EXPECT_THAT(names, Contains("note 02.txt"));

    const TempFolder out;
    TProgressCallback progress = [](int, const std::string&) { return true; };
    EXPECT_TRUE(SaveJob(volumes, host.Files, {.OutDir = out.Path(), .SaveDirs = true}, progress)
                    .SaveSelected({Entry("docs/notes")}, 0));
    const FileTree saved = ReadTree(out.Path());
    EXPECT_EQ(saved.size(), 59U);
    EXPECT_EQ(saved.at("notes/note 01.txt"), "1");
    EXPECT_TRUE(reports.Quiet());
}

TEST_F(NtfsDamage, AnEncryptedFileGivesAWarningAndItsStoredBytes) {
    Load("ntfs");
    ASSERT_TRUE(OpenWith(AttributeOf("docs/letter.txt", atData) + 0x0C, 2, 0x4000));
    EXPECT_TRUE(SameBytes(Read("docs/letter.txt"), Prose(5000)));
    EXPECT_THAT(reports.Warnings, testing::ElementsAre(ErrorText(ErrorCode::Encrypted)));
}

TEST_F(NtfsDamage, TheMirrorStandsInForTheFirstRecord) {
    Load("ntfs");
    const std::size_t first = View().U64(0x30) * Cluster;
    const std::tuple<const char*, std::size_t, std::uint32_t> rows[] = {
        {"no signature", first, 0},
        // It may be the mirror's own record, whose data would pass for the whole MFT.
        {"the number of another record", first + 0x2C, 1},
    };
    for (const auto& [name, offset, value] : rows) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(OpenWith(offset, 4, value));
        EXPECT_TRUE(SameFiles(ReadAll(), PlainFiles()));
        EXPECT_THAT(reports.Warnings, Contains(ErrorText(ErrorCode::MftDamaged)));
    }

    Poke(Data, 0x38, 8, ~std::uint64_t{0});
    EXPECT_FALSE(OpenWith(0x30, 8, 0));
    EXPECT_THAT(reports.Errors, Contains(ErrorText(ErrorCode::MftDamaged)));
}

TEST_F(NtfsDamage, AnImpossibleGeometryFailsTheMountWithAReport) {
    Load("ntfs");
    // Bytes per sector in the low two bytes, sectors per cluster in the third.
    for (const std::uint32_t geometry : {0x080000, 0x000200, 0x030200, 0xE10200, 0x810200}) {
        EXPECT_FALSE(OpenWith(0x0B, 3, geometry)) << std::hex << geometry;
        EXPECT_EQ(reports.Count(ErrorCode::NotNtfs), 1);
    }
}

TEST_F(NtfsDamage, ADamagedIndexBlockCostsOnlyItsOwnEntries) {
    Load("ntfs");
    const std::size_t block = ContentOf(AttributeOf("docs/notes", atIndexAllocation));
    const std::size_t entry = block + 0x18 + View().U32(block + 0x18);
    // The first block holds 19 keys. Past an entry that cannot be told apart from what follows, nothing can.
    const std::tuple<const char*, std::size_t, std::uint16_t, std::size_t> rows[] = {
        {"entries outside the block", block + 0x18, 0xFFFF, 41},
        {"an entry of no length", entry + 8, 0, 41},
        {"a name longer than its entry", entry + 0x50, 0xFF, 59}};
    for (const auto& [name, offset, value, listed] : rows) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(OpenWith(offset, 2, value));
        const std::vector<std::string> names = Names("docs/notes");
        EXPECT_THAT(names, testing::AllOf(Contains("note 59.txt"), Not(Contains("note 00.txt"))));
        EXPECT_EQ(names.size(), listed);
        EXPECT_EQ(reports.Count(ErrorCode::NotNameIndex), 1);
    }
}

TEST_F(NtfsDamage, AnIndexIsListedByItsOwnPointersWhateverItsBitmapHasLost) {
    Load("ntfs-features");
    const std::vector<std::string> sound = Names("thinned");
    const std::size_t bitmap = AttributeOf("thinned", atBitmap);
    const std::tuple<const char*, std::size_t, std::uint32_t> rows[] = {
        {"no bitmap", bitmap, 0xFFFFFFFF}, {"all zeros", ContentOf(bitmap), 0}, {"one bit left", ContentOf(bitmap), 1}};
    for (const auto& [name, offset, value] : rows) {
        ASSERT_TRUE(OpenWith(offset, 4, value));
        EXPECT_THAT(Names("thinned"), testing::UnorderedElementsAreArray(sound)) << name;
    }
}

TEST_F(NtfsDamage, RecordsAreFoundWhateverSizesTheMftClaims) {
    Load("ntfs");
    const std::size_t data = NtfsEditor::AttributeOf(0, atData);
    Poke(Data, data + 0x30, 8, 66 * KiB);
    ASSERT_TRUE(OpenWith(data + 0x38, 8, 66 * KiB));
    EXPECT_TRUE(SameFiles(ReadAll(), PlainFiles()));
    EXPECT_TRUE(reports.Quiet());
}

TEST_F(NtfsDamage, DataMayLieBeyondFourGigabytes) {
    Load("ntfs");
    constexpr std::uint64_t Far = 4 * GiB / Cluster + 3;
    const std::size_t runs = RunsOf(AttributeOf("docs/letter.txt", atData));
    Poke(Data, runs, 6, 0x0231 | Far << 16);
    Poke(Data, 0x28, 8, 5 * GiB / 512);
    // The bitmap grows with the volume, and now lies beyond four gigabytes too.
    constexpr std::uint64_t BitmapClusters = 5 * GiB / Cluster / 8 / Cluster;
    const std::size_t bitmap = NtfsEditor::AttributeOf(6, atData);
    Poke(Data, bitmap + 0x18, 8, BitmapClusters - 1);
    for (const std::size_t size : {0x28, 0x30, 0x38})
        Poke(Data, bitmap + size, 8, BitmapClusters * Cluster);
    Poke(Data, RunsOf(bitmap), 6, 0x31 | BitmapClusters << 8 | (Far + 16) << 16);
    const auto image = WriteBytes(temp / "sparse.img", Data);
    WriteAt(image, Far * Cluster, Noise(2 * Cluster));
    WriteAt(image, (Far + 16) * Cluster, std::string(BitmapClusters * Cluster, '\xFF'));

    host.Disks.Media.clear();
    volumes.RescanDisks();
    ASSERT_TRUE(volumes.Table().AddImage(image) && volumes.OpenVolume(0, false));
    EXPECT_TRUE(SameBytes(Read("docs/letter.txt"), Noise(5000)));
}

TEST_F(NtfsDamage, AUnitMayEndEarlyUnlessWholeClustersStayUnread) {
    Load("ntfs-features");
    const std::size_t data = AttributeOf("packed/short.txt", atData);
    const std::size_t unit = ContentOf(data);
    const auto chunkThen = [](std::size_t length, const std::string& rest) {
        std::string packed{static_cast<char>((length - 3) % 256), static_cast<char>(0x30 | (length - 3) / 256)};
        return packed.append(length - 2, 'a').append(2, '\0').append(rest);
    };
    const struct {
        const char* Name;
        std::uint64_t Clusters;
        std::string Packed;
        bool Sound;
    } rows[] = {
        {"old data in the slack", 1, chunkThen(100, Noise(3000)), true},
        {"a cluster for the end mark alone", 2, chunkThen(Cluster, ""), true},
        {"a cluster for half the end mark", 2, chunkThen(Cluster - 1, ""), true},
        {"a zeroed first header", 1, "", false},
        {"a zeroed later header", 2, chunkThen(100, ""), false},
        {"a zeroed header that begins a cluster", 2, chunkThen(Cluster, Noise(3000)), false},
        {"a header without its signature", 2, chunkThen(100, "").substr(0, 100) + "\x05\x80" + Noise(3000), false},
        // Its last two bytes would lie in the next cluster, which the unit does not have.
        {"a chunk cut off by the end of its clusters", 1, "\xFF\x3F" + std::string(Cluster - 2, 'a'), false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        PokeText(Data, unit, row.Packed + Zeros(2 * Cluster - row.Packed.size()));
        ASSERT_TRUE(
            OpenWith(RunsOf(data), 7,
                     0x21 | row.Clusters << 8 | unit / Cluster << 16 | (0x01 | (16 - row.Clusters) << 8) << 32));
        EXPECT_EQ(ReadAlone("packed/short.txt").size(), 10000U);
        EXPECT_EQ(reports.Count(ErrorCode::Decompression) == 0, row.Sound);
        // The rest of the unit is zeros that stand for what could not be found.
        EXPECT_EQ(Kinds(found), row.Sound ? "" : "Unread");
    }
}

TEST_F(NtfsDamage, ADamagedUnitIsReportedAndTheOthersAreRight) {
    Load("ntfs-features");
    const std::size_t unit = ContentOf(AttributeOf("packed/long.txt", atData));
    const std::string plain = Prose(600 * KiB + 17);
    ASSERT_EQ(View().U8(unit + 1) >> 4, 0xB);
    const struct {
        const char* Name;
        std::size_t Offset;
        std::uint8_t Value;
        /// Every byte from here on is right, and those before it are these where they are known.
        std::size_t RightFrom;
        std::optional<std::string> Before;
        const char* Kinds;
        std::string Error;
    } rows[] = {
        // The chunk now begins with a reference to what lies before it.
        {"a reference before the start", unit + 2, 0xFF, 4096, std::nullopt, "Damage Doubt",
         ErrorText(ErrorCode::Decompression)},
        // Its length is that of its packed bytes, so where the next chunk begins is not known.
        {"a packed chunk that says that it is stored", unit + 1, static_cast<std::uint8_t>(View().U8(unit + 1) & 0x7F),
         Unit, Zeros(Unit), "Unread",
         ErrorText(ErrorCode::Decompression) + "  " + FormatText("Offset: %d  Size %d", 0, Unit)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        ASSERT_TRUE(OpenWith(row.Offset, 1, row.Value));
        const std::string content = ReadAlone("packed/long.txt");
        EXPECT_TRUE(SameBytes(content.substr(row.RightFrom), plain.substr(row.RightFrom)));
        if (row.Before) {
            EXPECT_TRUE(SameBytes(content.substr(0, row.RightFrom), *row.Before));
        }
        EXPECT_EQ(Kinds(found), row.Kinds);
        EXPECT_THAT(reports.Errors, testing::ElementsAre(row.Error));
    }
}

TEST_F(NtfsDamage, ABadSectorGivesZerosAndEveryOtherByteRight) {
    Load("ntfs");
    Disk().BadSectors = {(VolumeStart + ContentOf(AttributeOf("docs/photo.bin", atData))) / 512 + 3};
    FileTree files = PlainFiles();
    files["docs/photo.bin"].replace(3 * 512, 512, Zeros(512));
    EXPECT_TRUE(SameFiles(ReadAll(), files));
    EXPECT_EQ(reports.Errors.size(), 1U);
}

} // namespace
} // namespace partiscope
