#include "foundation/Format.h"
#include "support/VolumeBench.h"

namespace partiscope {
namespace {

using testing::Contains;
using testing::IsEmpty;
using testing::Not;

constexpr std::size_t Cluster = 4 * KiB;
constexpr std::size_t Unit = 16 * Cluster;

std::string Zeros(std::size_t count) {
    return std::string(count, '\0');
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

/// Finds the structures of a sound volume in order to damage them.
class NtfsDamage : public VolumeBench {
protected:
    static constexpr std::uint32_t Data = 0x80;
    static constexpr std::uint32_t IndexAllocation = 0xA0;
    static constexpr std::uint32_t IndexBitmap = 0xB0;

    void Load(const std::string& fixture) {
        volume = LoadFixture(fixture);
        ASSERT_TRUE(Open(volume));
    }

    std::size_t RecordOf(const std::string& path) {
        const std::int64_t number = Entry(path).FileId;
        std::size_t at = 0;
        do
            at = OffsetOf(volume, "FILE0", at + 1);
        while (ByteView(volume).U32(at + 0x2C) != number);
        return at;
    }

    std::size_t AttributeOf(const std::string& path, std::uint32_t type) {
        const std::size_t record = RecordOf(path);
        std::size_t at = record + ByteView(volume).U16(record + 0x14);
        while (ByteView(volume).U32(at) < type)
            at += ByteView(volume).U16(at + 4);
        return at;
    }

    std::size_t RunsOf(std::size_t attribute) const { return attribute + ByteView(volume).U16(attribute + 0x20); }

    std::size_t ContentOf(std::size_t attribute) const {
        const ByteView runs = ByteView(volume).From(RunsOf(attribute));
        return runs.Unsigned(1 + (runs.U8(0) & 0x0F), runs.U8(0) >> 4) * Cluster;
    }

    bool OpenWith(std::size_t offset, std::size_t width, std::uint64_t value) {
        Bytes damaged = volume;
        Poke(damaged, offset, width, value);
        return Open(std::move(damaged));
    }

    Bytes volume;
};

TEST_F(NtfsDamage, ADamagedRecordGivesNoForeignBytesAndSparesOtherFiles) {
    Load("ntfs");
    const std::size_t record = RecordOf("docs/letter.txt");
    const std::size_t data = AttributeOf("docs/letter.txt", Data);
    const struct {
        const char* Name;
        std::size_t Offset, Width;
        std::uint64_t Value;
        std::optional<ErrorCode> Report;
    } rows[] = {
        {"no signature", record, 4, 0, std::nullopt},
        {"attributes outside the record", record + 0x14, 2, 0xFFF0, std::nullopt},
        {"an attribute of no length", record + ByteView(volume).U16(record + 0x14) + 4, 4, 0, std::nullopt},
        {"an attribute longer than the record", data + 4, 4, 0xFFFFFFF0, std::nullopt},
        {"runs outside the attribute", data + 0x20, 2, 0xFFFF, ErrorCode::ClusterList},
        {"a run with fields of 15 bytes", RunsOf(data), 1, 0xFF, ErrorCode::ClusterList},
        {"a run before the volume", RunsOf(data), 4, 0x80000221, ErrorCode::ClusterList},
        {"a run past the volume", RunsOf(data), 4, 0x7FFF0221, ErrorCode::Read},
        {"an impossible size", data + 0x30, 8, ~std::uint64_t{0}, ErrorCode::ClusterList},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        ASSERT_TRUE(OpenWith(row.Offset, row.Width, row.Value));
        EXPECT_TRUE(SameBytes(Read("docs/letter.txt"), ""));
        // A file that merely does not open is reported by whoever wanted it.
        if (row.Report) {
            EXPECT_EQ(reports.Count(*row.Report), 1);
        }
        EXPECT_TRUE(SameBytes(Read("docs/photo.bin"), Noise(70001)));
    }
}

TEST_F(NtfsDamage, ATornRecordIsReadWithAWarning) {
    Load("ntfs");
    ASSERT_TRUE(OpenWith(RecordOf("readme.txt") + 1022, 2, 0xBAD));
    EXPECT_EQ(Read("readme.txt"), Prose(100));
    EXPECT_EQ(reports.Count(ErrorCode::Fixup), 1);
}

TEST_F(NtfsDamage, AnEncryptedFileGivesAWarningAndItsStoredBytes) {
    Load("ntfs");
    ASSERT_TRUE(OpenWith(AttributeOf("docs/letter.txt", Data) + 0x0C, 2, 0x4000));
    EXPECT_TRUE(SameBytes(Read("docs/letter.txt"), Prose(5000)));
    EXPECT_THAT(reports.Warnings, testing::ElementsAre(ErrorText(ErrorCode::Encrypted)));
}

TEST_F(NtfsDamage, TheMirrorStandsInForTheFirstRecord) {
    Load("ntfs");
    ASSERT_TRUE(OpenWith(ByteView(volume).U64(0x30) * Cluster, 4, 0));
    EXPECT_TRUE(SameFiles(ReadAll(), PlainFiles()));
    EXPECT_THAT(reports.Warnings, Contains(ErrorText(ErrorCode::MftDamaged)));

    Poke(volume, 0x38, 8, ~std::uint64_t{0});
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
    const std::size_t block = ContentOf(AttributeOf("docs/notes", IndexAllocation));
    const std::size_t entry = block + 0x18 + ByteView(volume).U32(block + 0x18);
    const std::tuple<const char*, std::size_t, std::uint16_t> rows[] = {
        {"entries outside the block", block + 0x18, 0xFFFF},
        {"an entry of no length", entry + 8, 0},
        {"a name longer than its entry", entry + 0x50, 0xFF}};
    for (const auto& [name, offset, value] : rows) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(OpenWith(offset, 2, value));
        EXPECT_THAT(Names("docs/notes"), testing::AllOf(Contains("note 59.txt"), Not(Contains("note 00.txt"))));
        EXPECT_EQ(reports.Count(ErrorCode::NotNameIndex), 1);
    }
}

TEST_F(NtfsDamage, WithoutItsBitmapAnIndexIsListedWhole) {
    Load("ntfs-features");
    ASSERT_TRUE(OpenWith(AttributeOf("thinned", IndexBitmap), 4, 0xFFFFFFFF));
    const std::vector<std::string> names = Names("thinned");
    EXPECT_GT(names.size(), 40U);
    EXPECT_THAT(names, testing::IsSupersetOf({"entry 000.txt", "entry 399.txt"}));
}

TEST_F(NtfsDamage, ADamagedUnitIsReportedAndTheOthersAreRight) {
    Load("ntfs-features");
    // The chunk now begins with a reference to what lies before it.
    ASSERT_TRUE(OpenWith(ContentOf(AttributeOf("packed/long.txt", Data)) + 2, 1, 0xFF));
    const std::string content = Read("packed/long.txt");
    EXPECT_TRUE(SameBytes(content.substr(4096), Prose(600 * KiB + 17).substr(4096)));
    EXPECT_THAT(reports.Errors, testing::ElementsAre(ErrorText(ErrorCode::Decompression)));
}

TEST_F(NtfsDamage, ABadSectorGivesZerosAndEveryOtherByteRight) {
    Load("ntfs");
    Disk().BadSectors = {(VolumeStart + ContentOf(AttributeOf("docs/photo.bin", Data))) / 512 + 3};
    FileTree files = PlainFiles();
    files["docs/photo.bin"].replace(3 * 512, 512, Zeros(512));
    EXPECT_TRUE(SameFiles(ReadAll(), files));
    EXPECT_EQ(reports.Errors.size(), 1U);
}

} // namespace
} // namespace partiscope
