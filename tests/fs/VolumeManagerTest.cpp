/*
 * Runs a volume manager over scripted disks whose partitions hold tiny FAT images. A test lays out
 * the disks, calls RescanDisks to number the partitions, and opens volumes by number. It then
 * changes a disk behind the manager's back and checks which volume each number stands for, and
 * what was flushed or reported.
 */
#include "fs/VolumeManager.h"

#include "support/VolumeBench.h"

namespace partiscope {
namespace {

using testing::ElementsAre;

using VolumeManager = VolumeBench;

// The only entry is an empty file called `name`, so Names() shows which volume was read.
Bytes VolumeWith(const std::string& name) {
    return FatImage({.Serial = 7}).Add(name, "").Data();
}

TEST_F(VolumeManager, AnOpenVolumeFollowsItsEntryOrIsClosed) {
    host.Disks.AddDrive(0, MakeDisk({{0x01, VolumeWith("first")}}));
    host.Disks.AddDrive(1, MakeDisk({{0x01, VolumeWith("second")}}));
    volumes.RescanDisks();
    ASSERT_TRUE(volumes.OpenVolume(0, false) && volumes.OpenVolume(1, false));
    std::vector<int> told;
    // Called during the rescan with the old numbers: moved(0) is where entry 0 went.
    volumes.OnRenumber = [&](const Renumbering& moved) { told = {moved(0), moved(1)}; };

    // The second disk takes the place of the first, so old entry 0 is gone and old entry 1 becomes
    // 0.
    host.Disks.Media = {{0, host.Disks.Media.at(1)}};
    volumes.RescanDisks();

    EXPECT_THAT(told, ElementsAre(NoPartition, 0));
    EXPECT_THAT(Names(), ElementsAre("second"));
    EXPECT_EQ(volumes.FindVolume(1), nullptr);
}

TEST_F(VolumeManager, OnlyReopeningFlushesAndReadsTheVolumeAgain) {
    // The 7 matches the Serial that VolumeWith gives its images, so the two have to change
    // together.
    host.Disks.AddLetter('C', 7);
    host.Disks.AddDrive(0, MakeDisk({{0x01, VolumeWith("old")}}));
    volumes.RescanDisks();
    ASSERT_TRUE(volumes.OpenVolume(0, false));

    // From here on a read of this sector fails, so the next open can succeed only by handing back
    // the volume already open.
    Disk().BadSectors = {PartitionGap};
    EXPECT_TRUE(volumes.OpenVolume(0, false));
    EXPECT_EQ(host.Disks.FlushedLetters, "C");
    EXPECT_FALSE(volumes.OpenVolume(0, true));
    EXPECT_EQ(host.Disks.FlushedLetters, "CC");
    EXPECT_EQ(volumes.GetVolumeKind(0), fkUnknown);
    EXPECT_EQ(reports.Count("Input/output error"), 1);
}

TEST_F(VolumeManager, OpeningFindsAFloppyPutInSinceTheScanUnlessAJobRuns) {
    ScriptedMedium& floppy = host.Disks.AddFloppy('A');
    volumes.RescanDisks();
    floppy.Data = VolumeWith("letter");

    // A rescan could renumber entries that a job still holds, so the new medium is not picked up
    // while indexes are pinned.
    volumes.IndexesPinned = [] { return true; };
    EXPECT_FALSE(volumes.OpenVolume(0, false));
    volumes.IndexesPinned = [] { return false; };
    EXPECT_TRUE(volumes.OpenVolume(0, false));
    EXPECT_THAT(Names(), ElementsAre("letter"));
}

TEST_F(VolumeManager, ASourceThatNoLongerOpensIsReported) {
    host.Disks.AddDrive(0, MakeDisk({{0x01, VolumeWith("file")}, {0x07, LoadFixture("ntfs")}}));
    volumes.RescanDisks();
    Disk().OpenError = std::make_error_code(std::errc::permission_denied);
    // The second volume is tried only because the first fails, so two errors show that each was
    // reported.
    EXPECT_FALSE(volumes.OpenVolume(0, false) || volumes.OpenVolume(1, false));
    EXPECT_THAT(reports.Errors, ElementsAre("Can't open disk Permission denied", "Can't open disk Permission denied"));
}

TEST_F(VolumeManager, AnotherFileSystemIsNamedInAWarning) {
    // The sector is all zeros, so the file system's name can come only from the type byte 0x83.
    host.Disks.AddDrive(0, MakeDisk({{0x83, Bytes(512)}}));
    volumes.RescanDisks();
    EXPECT_FALSE(volumes.OpenVolume(0, false));
    EXPECT_THAT(reports.Warnings, ElementsAre("File system is not supported  Linux native"));
}

TEST_F(VolumeManager, AnUnmountedImageStaysClosedAndMovesNoOther) {
    for (const char* name : {"first", "second"})
        ASSERT_TRUE(volumes.Table().AddImage(WriteBytes(temp / name, VolumeWith(name))));
    ASSERT_TRUE(volumes.OpenVolume(0, false) && volumes.OpenVolume(1, false));

    volumes.Unmount(0);
    // The number stays taken: volume 1 does not move down to 0, and opening 0 does not bring the
    // image back.
    EXPECT_FALSE(volumes.FindVolume(0) || volumes.OpenVolume(0, false));
    EXPECT_TRUE(volumes.FindVolume(1));
}

} // namespace
} // namespace partiscope
