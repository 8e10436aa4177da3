/*
 * Checks how the entries of a FAT folder turn into a listing, on volumes built in memory by
 * FatImage and opened through the VolumeBench fixture. One test fills a fixed root to its last
 * entry; the others edit raw entries or set a volume label and compare the names, their order and
 * the deleted flag.
 */
#include "fs/fat/FatDirectory.h"

#include "disk/BootSector.h"
#include "foundation/Format.h"
#include "support/FatEditor.h"
#include "support/VolumeBench.h"

namespace partiscope {
namespace {

using testing::ElementsAre;

class FatRoots : public VolumeBench, public testing::WithParamInterface<FatFormat> {};

// The fixed root of FAT12 and FAT16 has no end marker when it is full, so its last entry ends the folder's bytes.
TEST_P(FatRoots, AFullRootListsEveryName) {
    FatImage image(GetParam());
    const FatParameters boot(image.Data());
    FileTree files;
    // A short upper-case name takes a single entry, so the count of files equals the count of
    // entries in the root.
    for (std::uint32_t n = 0; n < boot.RootEntries; ++n)
        files[FormatText("F%.3d", n)] = "";
    const Bytes volume = image.AddTree(files).Data();
    // On FAT12 and FAT16 the data area follows the root directly, so the root's last entry is the
    // 32 bytes before it.
    const std::uint64_t rootEnd = boot.FirstDataSector() * boot.BytesPerSector;
    ASSERT_NE(ByteView(volume).U8(rootEnd - FatEntryBytes), 0) << "the root is not full";

    ASSERT_TRUE(Open(volume));
    std::vector<std::string> expected;
    for (const auto& [name, content] : files)
        expected.push_back(name);
    EXPECT_THAT(Names(), testing::UnorderedElementsAreArray(expected));
    EXPECT_TRUE(std::ranges::none_of(List(), &TFsFindData::IsDeleted));
    EXPECT_TRUE(reports.Quiet());
}

INSTANTIATE_TEST_SUITE_P(Made, FatRoots,
                         testing::Values(FatFormat{.Bits = 12, .Size = 1440 * KiB}, FatFormat{.Bits = 16}),
                         [](const auto& row) { return "Fat" + std::to_string(row.param.Bits); });

using FatEntries = VolumeBench;

TEST_F(FatEntries, AnEntryBehindTheEndMarkerIsDeleted) {
    FatEditor fat(FatImage({.Bits = 16}).Add("FIRST", "1").Add("MARKER", "").Add("BEHIND", "2"));
    // A first byte of zero is the end marker; MARKER's whole entry becomes one.
    PokeText(fat.Data, fat.EntryOf("MARKER     "), std::string(FatEntryBytes, '\0'));

    ASSERT_TRUE(Open(fat.Data));
    EXPECT_THAT(Names(), ElementsAre("FIRST", "BEHIND"));
    EXPECT_FALSE(Entry("FIRST").IsDeleted());
    EXPECT_TRUE(Entry("BEHIND").IsDeleted());
}

TEST_F(FatEntries, ALabelIsOneNameOfElevenCharacters) {
    ASSERT_TRUE(Open(FatImage({.Bits = 12, .Label = "PHOTOS2024X"}).Add("FILE.TXT", "1").Data()));
    EXPECT_THAT(Names(), ElementsAre("PHOTOS2024X", "FILE.TXT"));
}

} // namespace
} // namespace partiscope
