/*
 * Runs CreateImage against scripted in-memory disks and mounted volume images, then compares the
 * bytes of the resulting file, the reports and the progress values with what the source holds. A
 * request gives an index, whether that index means a drive or an entry of the volume table, the
 * target path, and optionally a first sector and a count. The fixture builds the disk and scans
 * it, so its two partitions are entries 0 and 1 before a test body starts. Tests then inject
 * faults by changing the disk or host.Files just before they copy.
 */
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
        // PartitionGap sectors precede each partition. With a gap of 8 the first partition starts
        // at sector 8, the second at 8 + 100 + 8 = 116, and the disk ends at 116 + 4101 = 4217.
        host.Disks.AddDrive(0, MakeDisk({{0x83, Filled(FirstSectors)}, {0x83, Filled(SecondSectors)}}));
        // The drive must be added before this scan, because the scan is what puts its partitions
        // into the volume table.
        volumes.RescanDisks();
        // Reads stopAt at each call, so a test can still lower it after construction. Returning
        // false asks the copy to stop.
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

    // Reads the disk as it is at the time of the call, so expected bytes must be taken before a
    // test shrinks the data. Clipped cuts the range at the end of the data, which lets the large
    // default count mean "all the rest".
    std::string Sectors(std::size_t first = 0, std::size_t count = 1 << 20) {
        return std::string(ByteView(Disk().Data).Clipped(first * 512, count * 512).Text());
    }

    bool CopyDisk() { return volumes.CreateImage({0, true, target}); }

    const fs::path target = temp / "new folder/copy.img";
    std::vector<int> shown;
    // One above 100 percent, so a copy is never stopped unless a test lowers it.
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
        {"a region that goes on past its partition", false, 90, 50, Sectors(PartitionGap + 90, 50)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        shown.clear();
        EXPECT_TRUE(volumes.CreateImage({0, row.IsDisk, target, row.Start, row.Count}));
        EXPECT_TRUE(SameBytes(ReadText(target), row.Expected));
        // The last value is the end marker, not a percentage, so it stays out of the ordering
        // check and is compared separately.
        EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end() - 1));
        EXPECT_EQ(shown.back(), ProgressEnd);
    }
    EXPECT_TRUE(reports.Quiet());
}

TEST_F(ImageWriter, CopiesAPartitionOfADiskWithLargeSectors) {
    // Replaces the fixture's drive 0. The partition's 16 * 512 = 8192 bytes are just two sectors
    // of 4096, so a mix-up of the two sector sizes would change the offset or length of the copy.
    host.Disks.AddDrive(0, MakeDisk({{0x83, Filled(16)}}, {}, 4096), 4096);
    volumes.RescanDisks();
    EXPECT_TRUE(volumes.CreateImage({0, false, target}));
    EXPECT_TRUE(SameBytes(ReadText(target), Noise(16 * 512)));
}

TEST_F(ImageWriter, CopiesAllOfAVolumeImageWhateverItsBootSectorCounts) {
    Bytes miscounted = FatImage().Data();
    // A FAT boot sector keeps its 16-bit sector count at offset 19 and the 32-bit one at offset
    // 32. With 100 in the first and zero in the second, the volume claims to be far smaller than
    // its file, yet the whole file has to be copied.
    Poke(miscounted, 19, 2, 100);
    Poke(miscounted, 32, 4, 0);
    Bytes unevenEnd = FatImage().Data();
    const std::string tail = Noise(100);
    unevenEnd.insert(unevenEnd.end(), tail.begin(), tail.end());
    Bytes withoutBackup = LoadFixture("ntfs");
    // NTFS keeps the copy of its boot sector in the last sector of the volume, so dropping 512
    // bytes removes just that.
    withoutBackup.resize(withoutBackup.size() - 512);
    const std::pair<const char*, Bytes> rows[] = {
        {"ntfs", LoadFixture("ntfs")},
        {"ntfs with large sectors", LoadFixture("ntfs-4k-sectors")},
        {"ntfs without its backup boot sector", withoutBackup},
        {"fat that counts 100 sectors", miscounted},
        {"fat that ends in the middle of a sector", unevenEnd},
    };
    for (const auto& [name, volume] : rows) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(volumes.Table().AddImage(WriteBytes(temp / "volume.img", volume)));
        // The image just added is the last entry of the table, whatever earlier rows have left
        // there.
        EXPECT_TRUE(volumes.CreateImage({volumes.Table().Count() - 1, false, target}));
        EXPECT_TRUE(SameBytes(ReadText(target), ByteView(volume).Text()));
    }
    EXPECT_TRUE(reports.Quiet());
}

TEST_F(ImageWriter, RefusesImpossibleRegions) {
    // Starts count from the partition, which itself begins PartitionGap sectors into the disk.
    // This one is therefore 4217 - 8 = 4209, the first sector past the disk's end.
    const std::int64_t behindTheDisk = std::ssize(Disk().Data) / 512 - PartitionGap;
    const std::pair<std::int64_t, std::int64_t> rows[] = {
        {-1, 1}, {FirstSectors, AllSectors}, {behindTheDisk, 1}, {0, 0}, {0, -2}};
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
    // The refusal has to come before the target is opened for writing, or the mounted volume would
    // already be cut short.
    EXPECT_TRUE(ReadBytes(image) == volume);

    // Entries 0 and 1 are the partitions, so the image is 2. Once it is unmounted the same path
    // becomes an ordinary target.
    volumes.Unmount(2);
    EXPECT_TRUE(volumes.CreateImage({0, true, image}));
}

TEST_F(ImageWriter, KeepsTheOldFileWhenTheSourceDoesNotOpen) {
    WriteText(target, "old");
    // The source has to be opened before the target is touched, otherwise the old contents would
    // be lost to a copy that cannot begin.
    Disk().OpenError = std::make_error_code(std::errc::permission_denied);
    EXPECT_FALSE(CopyDisk());
    EXPECT_EQ(reports.Count("Permission denied"), 1);
    EXPECT_EQ(ReadText(target), "old");
}

TEST_F(ImageWriter, NeedsRoomOnlyForTheSectorsToCopy) {
    host.Files.FreeSpace = 10 * 512;
    EXPECT_FALSE(volumes.CreateImage({0, true, target, 5, 14}));
    // The message names the shortage, not the total: 14 sectors are wanted and 10 are free, so 4 *
    // 512 = 2048 bytes are lacking. Ten sectors then fit exactly.
    EXPECT_THAT(reports.Errors, ElementsAre(testing::ContainsRegex("Free 2.00 kb")));
    EXPECT_FALSE(fs::exists(target));
    EXPECT_TRUE(volumes.CreateImage({0, true, target, 5, 10}));
}

TEST_F(ImageWriter, ADiskOfUnknownSizeNeedsARegion) {
    // Set after the fixture's scan, so only the copy meets the unknown size.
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

TEST_F(ImageWriter, EndsWhereTheSourceEndsAndSaysHowMuchIsMissing) {
    const Bytes whole = Disk().Data;
    const std::uint64_t diskEnd = whole.size() / 512;
    // The sector numbers written out in the rows below hold only for this disk size.
    ASSERT_EQ(diskEnd, 4217U);
    const std::uint64_t secondStart = 2 * PartitionGap + FirstSectors;
    // The row cuts the disk at sector 200, which leaves 200 - 116 = 84 sectors of the second
    // partition. Disk sector 190 is number 74 among them.
    const std::string blankedAt190 = Sectors(secondStart, 84).replace((190 - secondStart) * 512, 512, 512, '\0');
    const struct {
        const char* Name;
        int Index;
        bool IsDisk;
        std::int64_t Start, Count;
        /// What is left of the disk, and whether its size can be found out.
        std::uint64_t DataSectors;
        bool SizeKnown;
        std::set<std::uint64_t> BadSectors;
        std::string Expected;
        std::vector<std::string> Errors;
    } rows[] = {
        {"a partition that the disk's end cuts",
         1,
         false,
         0,
         AllSectors,
         200,
         true,
         {},
         Sectors(secondStart, 84),
         {"The source ends at sector 84: 4017 of the 4101 sectors asked for are not there"}},
        {"a bad sector just before the end",
         1,
         false,
         0,
         AllSectors,
         200,
         true,
         {190},
         blankedAt190,
         {"Sector: 190", "The source ends at sector 84: 4017 of the 4101 sectors asked for are not there"}},
        {"a region of a partition that the disk's end cuts",
         1,
         false,
         50,
         100,
         200,
         true,
         {},
         Sectors(secondStart + 50, 34),
         {"The source ends at sector 84: 66 of the 100 sectors asked for are not there"}},
        {"a region that would leave the disk",
         0,
         true,
         4210,
         100,
         diskEnd,
         true,
         {},
         Sectors(4210),
         {"The source ends at sector 4217: 93 of the 100 sectors asked for are not there"}},
        {"a region of a disk of unknown size",
         0,
         true,
         150,
         100,
         200,
         false,
         {},
         Sectors(150, 50),
         {"The source ends at sector 200: 50 of the 100 sectors asked for are not there"}},
    };
    int readsPastTheEnd = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        reports.Clear();
        // Each row starts from the whole disk again, since the row before may have shortened it.
        Disk().Data = whole;
        Disk().Data.resize(row.DataSectors * 512);
        Disk().GeometryError = row.SizeKnown ? std::error_code() : std::make_error_code(std::errc::io_error);
        Disk().BadSectors = row.BadSectors;
        readsPastTheEnd = 0;
        Disk().OnRead = [&](std::uint64_t offset, std::size_t) { readsPastTheEnd += offset >= Disk().Data.size(); };

        EXPECT_FALSE(volumes.CreateImage({row.Index, row.IsDisk, target, row.Start, row.Count}));
        EXPECT_TRUE(SameBytes(ReadText(target), row.Expected));
        ASSERT_EQ(reports.Errors.size(), row.Errors.size());
        for (std::size_t i = 0; i < row.Errors.size(); ++i)
            EXPECT_THAT(reports.Errors[i], testing::HasSubstr(row.Errors[i]));
        // One read at or past the end may be needed to discover it, but the missing sectors must
        // not be tried one after another.
        EXPECT_LE(readsPastTheEnd, 1);
    }
}

TEST_F(ImageWriter, AFailedWriteOrCloseIsReportedAndEndsTheProgress) {
    // Far below the disk's 4217 * 512 = 2159104 bytes, so the write fails partway through.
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
    // The counter is cleared only by the progress callback, so a second read without a call in
    // between fails here.
    Disk().OnRead = [&](std::uint64_t, std::size_t) { EXPECT_EQ(++readsSincePause, 1); };
    volumes.OnProgress = [&](int, const std::string&) {
        readsSincePause = 0;
        // Asks to stop as soon as the first bad sector has been reported. Sector 64 was tried and
        // appears as zeros, while 65 and 66 were not tried and must not appear at all.
        return reports.Quiet();
    };
    EXPECT_FALSE(CopyDisk());
    EXPECT_TRUE(SameBytes(ReadText(target), Sectors(0, 64) + std::string(512, '\0')));
}

TEST_F(ImageWriter, AStopLeavesWhatWasWritten) {
    stopAt = 50;
    EXPECT_FALSE(CopyDisk());
    const std::string written = ReadText(target);
    // Integer division makes this true from 50 up to just under 60 percent, which leaves room for
    // the block in progress when the stop was asked for.
    EXPECT_EQ(written.size() * 10 / Sectors().size(), 5U);
    EXPECT_TRUE(Sectors().starts_with(written));
    EXPECT_THAT(reports.Warnings, ElementsAre(LngText(Msg::ImageAborted)));
    EXPECT_EQ(shown.back(), ProgressEnd);
}

TEST_F(ImageWriter, ABadSectorOfALargeSectorDiskIsTriedAgainOnceAndReportedOnceInItsOwnNumber) {
    constexpr std::uint64_t Bad = 18;
    ScriptedMedium& disk = host.Disks.AddDrive(1, MakeDisk({{0x83, Filled(400)}}), 4096);
    disk.BadSectors = {Bad};
    int readsOfBad = 0;
    disk.OnRead = [&](std::uint64_t offset, std::size_t length) {
        // Counts any read that overlaps the bad sector, whether it covers a whole block or that
        // sector alone. Two are expected: the failed larger read and a single retry.
        readsOfBad += offset < (Bad + 1) * 4096 && offset + length > Bad * 4096 ? 1 : 0;
    };
    volumes.RescanDisks();
    EXPECT_FALSE(volumes.CreateImage({1, true, target}));
    EXPECT_EQ(readsOfBad, 2);
    // Counted in units of 512 bytes the sector would be 18 * 8 = 144, so the number shows that the
    // disk's own sector size is used. Retrying in 512-byte steps would also give several reports.
    EXPECT_THAT(reports.Errors, ElementsAre(EndsWith("Sector: 18")));
    const std::string image = ReadText(target);
    EXPECT_EQ(image.substr(Bad * 4096, 4096), std::string(4096, '\0'));
    EXPECT_TRUE(SameBytes(image.substr(0, Bad * 4096), std::string(ByteView(disk.Data).Text().substr(0, Bad * 4096))));
}

} // namespace
} // namespace partiscope
