#include "fs/ImageWriter.h"

#include "support/VolumeBench.h"

namespace partiscope {
namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::EndsWith;

/// Drive 0 has two partitions, and enough sectors to be copied in blocks, the last of them a short one.
class ImageWriter : public VolumeBench {
protected:
    static constexpr std::int64_t FirstSectors = 100;
    static constexpr std::int64_t SecondSectors = 4101;

    ImageWriter() {
        host.Disks.AddDrive(0, MakeDisk({{0x83, Filled(FirstSectors)}, {0x83, Filled(SecondSectors)}}));
        volumes.RescanDisks();
        volumes.OnProgress = [this](int percent, const std::string&) {
            shown.push_back(percent);
            return percent < stopAt;
        };
    }

    static Bytes Filled(std::size_t sectors) {
        Bytes bytes(sectors * 512);
        PokeText(bytes, 0, Noise(bytes.size()));
        return bytes;
    }

    std::string Sectors(std::size_t first = 0, std::size_t count = 1 << 20) {
        return std::string(ByteView(Disk().Data).Clipped(first * 512, count * 512).Text());
    }

    bool CopyDisk() { return volumes.CreateImage({0, true, target}); }

    const fs::path target = temp / "new folder/copy.img";
    std::vector<int> shown;
    int stopAt = 101;
};

TEST_F(ImageWriter, CopiesDisksPartitionsAndRegions) {
    const struct {
        const char* Name;
        bool IsDisk;
        std::int64_t Start, Count;
        std::string Expected;
    } rows[] = {
        {"the disk", true, 0, AllSectors, Sectors()},
        {"a partition", false, 0, AllSectors, Sectors(PartitionGap, FirstSectors)},
        {"a region of the disk", true, 3, 7, Sectors(3, 7)},
        {"the rest of a partition", false, 99, AllSectors, Sectors(PartitionGap + 99, 1)},
        {"a region that would leave its partition", false, 90, 50, Sectors(PartitionGap + 90, 10)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        shown.clear();
        EXPECT_TRUE(volumes.CreateImage({0, row.IsDisk, target, row.Start, row.Count}));
        EXPECT_TRUE(SameBytes(ReadText(target), row.Expected));
        EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end() - 1));
        EXPECT_EQ(shown.back(), ProgressEnd);
    }
    EXPECT_TRUE(reports.Quiet());
}

TEST_F(ImageWriter, CopiesAPartitionOfADiskWithLargeSectors) {
    host.Disks.AddDrive(0, MakeDisk({{0x83, Filled(16)}}, {}, 4096), 4096);
    volumes.RescanDisks();
    EXPECT_TRUE(volumes.CreateImage({0, false, target}));
    EXPECT_TRUE(SameBytes(ReadText(target), Noise(16 * 512)));
}

TEST_F(ImageWriter, CopiesTheBackupBootSectorOfAnNtfsVolumeImageThatHasIt) {
    for (const auto& [fixture, cut] : {std::pair("ntfs", 0), std::pair("ntfs-4k-sectors", 0), std::pair("ntfs", 512)}) {
        Bytes volume = LoadFixture(fixture);
        volume.resize(volume.size() - cut);
        ASSERT_TRUE(volumes.Table().AddImage(WriteBytes(temp / "volume.img", volume)));
        EXPECT_TRUE(volumes.CreateImage({volumes.Table().Count() - 1, false, target}));
        EXPECT_TRUE(SameBytes(ReadText(target), ByteView(volume).Text())) << fixture;
    }
}

TEST_F(ImageWriter, RefusesImpossibleRegions) {
    const std::pair<std::int64_t, std::int64_t> rows[] = {{-1, 1}, {FirstSectors, 1}, {0, 0}, {0, -2}};
    for (const auto& [start, count] : rows)
        EXPECT_FALSE(volumes.CreateImage({0, false, target, start, count})) << start << ", " << count;
    EXPECT_EQ(reports.Count(ErrorCode::CreateImage), std::ssize(rows));
    EXPECT_FALSE(fs::exists(target));
}

TEST_F(ImageWriter, RefusesAMountedImageUnderAnyNameAndADevice) {
    const Bytes volume = FatImage().Data();
    const fs::path image = WriteBytes(temp / "mounted.img", volume);
    ASSERT_TRUE(volumes.Table().AddImage(image));
    fs::create_symlink(image, temp / "soft");
    fs::create_hard_link(image, temp / "hard");

    for (const fs::path& name :
         {image, temp / "soft", temp / "hard", temp / "not yet/../mounted.img", fs::path("/dev/null")}) {
        SCOPED_TRACE(name);
        reports.Clear();
        EXPECT_FALSE(volumes.CreateImage({0, true, name}));
        EXPECT_EQ(reports.Count(ErrorCode::CreateImage), 1);
    }
    EXPECT_TRUE(ReadBytes(image) == volume);

    volumes.Unmount(2);
    EXPECT_TRUE(volumes.CreateImage({0, true, image}));
}

TEST_F(ImageWriter, KeepsTheOldFileWhenTheSourceDoesNotOpen) {
    WriteText(target, "old");
    Disk().OpenError = std::make_error_code(std::errc::permission_denied);
    EXPECT_FALSE(CopyDisk());
    EXPECT_EQ(reports.Count("Permission denied"), 1);
    EXPECT_EQ(ReadText(target), "old");
}

TEST_F(ImageWriter, NeedsRoomOnlyForTheSectorsToCopy) {
    host.Files.FreeSpace = 10 * 512;
    EXPECT_FALSE(volumes.CreateImage({0, true, target, 5, 14}));
    EXPECT_THAT(reports.Errors, ElementsAre(testing::ContainsRegex("Free 2.00 kb")));
    EXPECT_FALSE(fs::exists(target));
    EXPECT_TRUE(volumes.CreateImage({0, true, target, 5, 10}));
}

TEST_F(ImageWriter, ADiskOfUnknownSizeNeedsARegion) {
    Disk().GeometryError = std::make_error_code(std::errc::io_error);
    EXPECT_FALSE(CopyDisk());
    EXPECT_EQ(reports.Count(LngText(Msg::UnknownDiskSize)), 1);
    EXPECT_TRUE(volumes.CreateImage({0, true, target, 2, 3}));
    EXPECT_TRUE(SameBytes(ReadText(target), Sectors(2, 3)));
}

TEST_F(ImageWriter, BadSectorsBecomeZerosWithAReportEach) {
    Disk().BadSectors = {64, 70};
    EXPECT_FALSE(CopyDisk());
    EXPECT_TRUE(
        SameBytes(ReadText(target), Sectors().replace(64 * 512, 512, 512, '\0').replace(70 * 512, 512, 512, '\0')));
    EXPECT_THAT(reports.Errors, ElementsAre(EndsWith("Sector: 64"), EndsWith("Sector: 70")));
}

TEST_F(ImageWriter, ASourceThatEndsEarlyIsFilledUpWithOneReport) {
    Disk().Data.resize(200 * 512);
    std::string expected = Sectors(2 * PartitionGap + FirstSectors);
    expected.resize(SecondSectors * 512);

    EXPECT_FALSE(volumes.CreateImage({1, false, target}));
    EXPECT_TRUE(SameBytes(ReadText(target), expected));
    EXPECT_THAT(reports.Errors, ElementsAre(EndsWith("Sector: 200")));
}

TEST_F(ImageWriter, AFailedWriteOrCloseIsReportedAndEndsTheProgress) {
    host.Files.WriteLimit = 100000;
    EXPECT_FALSE(CopyDisk());
    EXPECT_EQ(shown.back(), ProgressEnd);

    host.Files.WriteLimit.reset();
    host.Files.CloseError = std::make_error_code(std::errc::io_error);
    EXPECT_FALSE(CopyDisk());
    EXPECT_EQ(shown.back(), ProgressEnd);
    EXPECT_THAT(reports.Errors, ElementsAre(testing::HasSubstr("No space left"), testing::HasSubstr("Input/output")));
}

TEST_F(ImageWriter, AsksBetweenAnyTwoReadsAndWritesNoSectorThatWasNeverTried) {
    Disk().BadSectors = {64, 65, 66};
    int readsSincePause = 0;
    Disk().OnRead = [&](std::uint64_t, std::size_t) { EXPECT_EQ(++readsSincePause, 1); };
    volumes.OnProgress = [&](int, const std::string&) {
        readsSincePause = 0;
        return reports.Quiet();
    };
    EXPECT_FALSE(CopyDisk());
    EXPECT_TRUE(SameBytes(ReadText(target), Sectors(0, 64) + std::string(512, '\0')));
}

TEST_F(ImageWriter, AStopLeavesWhatWasWritten) {
    stopAt = 50;
    EXPECT_FALSE(CopyDisk());
    const std::string written = ReadText(target);
    EXPECT_EQ(written.size() * 10 / Sectors().size(), 5U);
    EXPECT_TRUE(Sectors().starts_with(written));
    EXPECT_THAT(reports.Warnings, ElementsAre(LngText(Msg::ImageAborted)));
    EXPECT_EQ(shown.back(), ProgressEnd);
}

} // namespace
} // namespace partiscope
