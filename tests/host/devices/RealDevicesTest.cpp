/*
 * Writes partitioned disks to a temporary file, attaches it as a loop device and checks what the
 * program's own scan, drive letters, file reading and imaging make of it. A test calls Attach
 * first, returns if that skipped, and then calls Scan; Attached and Content work on the volumes
 * that Scan left in the fixture. A further Scan replaces those volumes, so a table reference from
 * an earlier one must not be used again. TearDown unmounts and detaches what the fixture has
 * recorded.
 */
#include "host/linux/LinuxDesktop.h"
#include "host/linux/LinuxDisks.h"
#include "support/VolumeBench.h"

#include <grp.h>
#include <unistd.h>

namespace partiscope {
namespace {

namespace fs = std::filesystem;

/// Sees the machine's own disks too, but touches only the loop device that it attaches.
class RealDevices : public testing::Test {
protected:
    void SetUp() override {
        if (::geteuid() != 0)
            GTEST_SKIP() << "Tests on real devices need root";
    }

    // Runs after a skip too, so both tools depend on what was recorded. The mount has to go before
    // `temp` does, or removing the folder would reach into the mounted volume.
    void TearDown() override {
        volumes.reset();
        if (mounted)
            RunTool({"umount", "--lazy", point});
        if (!device.empty())
            RunTool({"losetup", "--detach", device});
    }

    /// Skips the test when that cannot be done.
    void Attach(const Bytes& data, std::uint32_t sectorSize = 512) {
        WriteBytes(backing, data);
        try {
            device = RunTool({"losetup", "--find", "--show", "--sector-size", std::to_string(sectorSize), backing});
        } catch (const std::runtime_error&) {
            // GTEST_SKIP leaves only this method, which is why the tests ask IsSkipped afterwards.
            // `device` is still empty then, so TearDown detaches nothing.
            GTEST_SKIP() << "No loop device can be attached";
        }
        // losetup ends the name with a newline, which is no part of the path.
        device.pop_back();
    }

    TPartitionTable& Scan() { return volumes.emplace(drives, host.Files, false).Table(); }

    /// The indexes of the entries that lie on the attached device.
    std::vector<int> Attached() {
        std::vector<int> indexes;
        for (int index = 0; index < volumes->Table().Count(); ++index) {
            // Entries are matched by the store of the backing file, not by the device's name.
            // Attach must have written that file before.
            const auto& start = volumes->Table().Find(index)->Start;
            if (start && start->SameStore(*disks.PathPlace(backing)))
                indexes.push_back(index);
        }
        return indexes;
    }

    /// Of a file in the root folder; empty when it cannot be read.
    std::string Content(int index, std::string_view name) {
        TFsFindData entry;
        Findings found;
        const TFsDirHandle root =
            volumes->OpenVolume(index, false) ? volumes->FindFirst(index, {}, entry, found) : nullptr;
        while (root && root->FindNext(entry)) {
            if (entry.FileName == name) {
                // One read of one block, then cut to the count that ReadFile returned: a file
                // longer than MinBlockSize would come back shortened.
                Bytes block(FileReader::MinBlockSize);
                block.resize(volumes->OpenFile(index, frmChain, entry, found)->ReadFile(block));
                return std::string(ByteView(block).Text());
            }
        }
        return {};
    }

    static Bytes Fat(const std::string& label, std::uint32_t sectorSize = 512) {
        return FatImage({.Size = 2 * MiB, .SectorSize = sectorSize, .Label = label})
            .Add("readme.txt", Prose(100))
            .Data();
    }

    ReportRecorder reports;
    TempFolder temp;
    const fs::path backing = temp / "disk.img";
    const fs::path point = temp / "mounted";
    std::string device;
    bool mounted = false;
    ScriptedHost host;
    host::LinuxDisks disks;
    Drives drives{host.System, disks};
    std::optional<TNerovate> volumes;
};

class RealDisk : public RealDevices, public testing::WithParamInterface<std::uint32_t> {};

TEST_P(RealDisk, AppearsWithLettersAndLabels) {
    const std::uint32_t sector = GetParam();
    const Bytes disk = MakeDisk(
        {{0x01, Fat("FIRST", sector)}},
        {{0x07, LoadFixture(sector == 512 ? "ntfs" : "ntfs-4k-sectors")}, {0x01, Fat("LAST", sector)}}, sector);
    Attach(disk, sector);
    if (IsSkipped())
        return;
    const TPartitionTable& table = Scan();

    std::vector<std::string> labels;
    for (const int index : Attached()) {
        const TPartitionEntry& entry = *table.Find(index);
        labels.push_back(entry.VolumeLabel);
        EXPECT_EQ(entry.Kind, ekPartition);
        EXPECT_GE(entry.Letter, 'C');
        EXPECT_EQ(table.GetDiskSize(entry.DiskID), std::ssize(disk));
        EXPECT_THAT(table.GetDiskName(entry.DiskID), testing::StartsWith(fs::path(device).filename().string()));
        EXPECT_EQ(Content(index, "readme.txt"), Prose(100)) << entry.VolumeLabel;
    }
    EXPECT_THAT(labels, testing::ElementsAre("FIRST", "Fixture", "LAST"));
}

INSTANTIATE_TEST_SUITE_P(SectorSize, RealDisk, testing::Values(512, 4096), testing::PrintToStringParamName());

// One way to make a disk awkward. `Name` becomes part of the test's name, so it has to suit an
// identifier. A row without `Make` relies on its type and sector size alone.
struct Trouble {
    const char* Name;
    std::uint8_t Type;
    std::uint32_t SectorSize;
    std::function<void(Bytes& disk)> Make = [](Bytes&) {};
};

class TroubledDisk : public RealDevices, public testing::WithParamInterface<Trouble> {};

TEST_P(TroubledDisk, HasItsLetter) {
    Bytes disk = MakeDisk({{GetParam().Type, Fat("ONLY", GetParam().SectorSize)}}, {}, GetParam().SectorSize);
    GetParam().Make(disk);
    Attach(disk, GetParam().SectorSize);
    if (IsSkipped())
        return;
    const TPartitionTable& table = Scan();
    const TPartitionEntry& entry = *table.Find(Attached().at(0));
    EXPECT_EQ(Content(table.IndexOfLetter(entry.Letter), "readme.txt"), Prose(100));
    EXPECT_EQ(entry.VolumeLabel, "ONLY");
}

// Cut to 1 MiB, the disk keeps the start of its 2 MiB volume but loses the end. Byte 446 is the
// boot flag of the first MBR partition entry, normally 0x00 or 0x80.
INSTANTIATE_TEST_SUITE_P(With, TroubledDisk,
                         testing::Values(Trouble{"ItsEndCutOff", 0x01, 512, [](Bytes& disk) { disk.resize(MiB); }},
                                         Trouble{"AnOddBootFlag", 0x01, 512, [](Bytes& disk) { disk[446] = 0x81; }},
                                         Trouble{"Type0E", 0x0E, 512}, Trouble{"Type06InLargeSectors", 0x06, 4096}),
                         [](const auto& row) { return row.param.Name; });

TEST_F(RealDevices, AVolumeFormattedAnewIsSeenPastThePageCache) {
    Attach(MakeDisk({{0x01, Fat("OLD")}}));
    if (IsSkipped())
        return;
    // The cache lasts for as long as anything has the device open, as a mounted neighbour does.
    const auto holder = disks.OpenPath(device);
    Scan();
    const Bytes fresh = FatImage({.Size = 2 * MiB, .Serial = 7, .Label = "NEW"}).Add("new.txt", "new").Data();
    // Writing to the backing file goes round the loop device, whose cached pages may still hold
    // the OLD volume from the first scan. The new volume has the same size and replaces the old
    // one from its first byte.
    WriteAt(backing, PartitionGap * 512, ByteView(fresh).Text());

    const TPartitionTable& table = Scan();
    const TPartitionEntry& entry = *table.Find(Attached().at(0));
    EXPECT_EQ(Content(table.IndexOfLetter(entry.Letter), "new.txt"), "new");
    EXPECT_EQ(entry.VolumeLabel, "NEW");
}

TEST_F(RealDevices, AGptVolumeKeepsItsLetterFromItsClone) {
    // A GPT takes the first 34 sectors of a disk and the last 33. The two fillers of 100 KiB lie
    // there, so the FAT volume between them stays whole when the table is written.
    Bytes disk = MakeDisk({{0x83, Bytes(100 * KiB)}, {0x01, Fat("ONLY")}, {0x83, Bytes(100 * KiB)}});
    const auto gpt = WriteBytes(temp / "gpt.img", disk);
    // The volume starts at sector 216, after the 200 sectors of the filler and 16 more, and its 2
    // MiB are 4096 sectors. The first-lba line allows a start below sfdisk's usual 1 MiB.
    RunTool({"sh", "-c", R"(printf 'label:gpt\nfirst-lba:34\n216,4096\n' | sfdisk --quiet --no-tell-kernel "$0" 2>&1)",
             gpt});
    Attach(ReadBytes(gpt));
    if (IsSkipped())
        return;
    // The clone has the same volume at the same sector, so only the device tells the two apart.
    // TearDown knows nothing of it, hence the detaching at the end of the test.
    std::string clone = RunTool({"losetup", "--find", "--show", WriteBytes(temp / "mbr.img", disk)});
    clone.pop_back();
    const TPartitionTable& table = Scan();

    std::vector<std::optional<host::Place>> places;
    for (const host::DriveLetter& letter : disks.Letters()) {
        places.push_back(letter.Start);
        if (const TPartitionEntry* entry = table.Find(table.IndexOfLetter(letter.Letter))) {
            EXPECT_EQ(entry->Start, letter.Start) << letter.Letter;
        }
    }
    EXPECT_THAT(places, testing::IsSupersetOf({disks.PathPlace(device)->Advanced(216 * 512),
                                               disks.PathPlace(clone)->Advanced(216 * 512)}));
    RunTool({"losetup", "--detach", clone});
}

TEST_F(RealDevices, ABlockDeviceMountsAsAnImage) {
    Attach(LoadFixture("ntfs"), 4096);
    if (IsSkipped())
        return;
    TPartitionTable& table = Scan();

    ASSERT_TRUE(table.AddImage(device));
    EXPECT_EQ(table.Items().back().Kind, ekVolumeImage);
    EXPECT_EQ(Content(table.Count() - 1, "readme.txt"), Prose(100));
}

TEST_F(RealDevices, TheImageWriterRefusesTheDeviceAndTheFileBehindIt) {
    const Bytes disk = MakeDisk({{0x01, Fat("ONLY")}});
    Attach(disk);
    if (IsSkipped())
        return;
    const TPartitionTable& table = Scan();
    const int id = table.Find(Attached().at(0))->DiskID;
    reports.Clear();

    // Either target would overwrite the disk that is being read. The last call shows that the same
    // source is accepted once the target lies elsewhere.
    EXPECT_FALSE(volumes->CreateImage({id, true, backing}));
    EXPECT_FALSE(volumes->CreateImage({id, true, device}));
    EXPECT_EQ(reports.Count(ErrorCode::CreateImage), 2);
    EXPECT_TRUE(volumes->CreateImage({id, true, temp / "copy.img"}));
    EXPECT_TRUE(SameBytes(ReadText(temp / "copy.img"), ByteView(disk).Text()));
}

TEST_F(RealDevices, WithoutTheRightADiskIsListedUnopenedAndImagesStillWork) {
    Attach(MakeDisk({{0x01, Fat("ONLY")}}));
    if (IsSkipped())
        return;
    const fs::path image = WriteBytes(temp / "volume.img", Fat("IMAGE"));
    // mkdtemp opens the folder to its owner alone, so without this the unprivileged user could not
    // reach the image inside.
    fs::permissions(temp.Path(), fs::perms::others_exec, fs::perm_options::add);
    fs::permissions(image, fs::perms::others_read, fs::perm_options::add);

    // EXPECT_EXIT runs this in a child process, so the test itself stays root for TearDown. The
    // verdict goes to standard error because that is what the expectation matches.
    const auto describeAsNobody = [&] {
        constexpr uid_t Nobody = 65534;
        // The groups go first: after setuid the process no longer has the right to change them.
        if (::setgroups(0, nullptr) != 0 || ::setgid(Nobody) != 0 || ::setuid(Nobody) != 0)
            std::_Exit(1);
        TPartitionTable& table = Scan();
        const TPartitionEntry disk = *table.Find(Attached().at(0));
        const bool explained = reports.Count("Permission denied Drive: " + std::to_string(disk.DiskID)) != 0;
        const bool readable = table.AddImage(image) && Content(table.Count() - 1, "readme.txt") == Prose(100);
        std::cerr << (disk.Kind == ekUnopenedDrive ? "unopened" : "opened") << (explained ? ", with a reason" : "")
                  << (readable ? ", image read" : "");
        std::_Exit(0);
    };
    EXPECT_EXIT(describeAsNobody(), testing::ExitedWithCode(0), "unopened, with a reason, image read");
}

TEST_F(RealDevices, AMountedVolumeHasARootAddressesAndATrash) {
    Attach(MakeDisk({{0x01, Fat("FIRST")}, {0x07, LoadFixture("ntfs")}}));
    if (IsSkipped())
        return;
    const TPartitionTable& table = Scan();
    const int first = Attached().at(0);
    const int second = Attached().at(1);
    const TPartitionEntry& entry = *table.Find(second);
    EXPECT_EQ(disks.LetterRoot(entry.Letter), std::nullopt);

    // Not every kernel makes nodes for the partitions of a loop device, so the volume gets a device of its own.
    std::string volume =
        RunTool({"losetup", "--find", "--show", "--offset", std::to_string(entry.StartByte()), device});
    volume.pop_back();
    fs::create_directory(point);
    mounted = Guarded("", [&] { RunTool({"ntfs-3g", volume, point}); });
    // A device in use goes once it is unmounted.
    RunTool({"losetup", "--detach", volume});
    if (!mounted)
        GTEST_SKIP() << "ntfs-3g cannot mount here";
    // The trash of user 0. `Path` is percent-encoded and relative to the volume's root, so %20 has
    // to come back as a space and the drive has to be put in front.
    WriteText(point / ".Trash-0/info/old.trashinfo", "[Trash Info]\nPath=docs/old%20letter.txt\n");
    // Nothing creates the folder docs, so the link's target does not exist, and link/notes still
    // has to become \docs\notes.
    fs::create_symlink(point / "docs", temp / "link");
    const std::string drive{entry.Letter, ':'};

    EXPECT_EQ(disks.LetterRoot(entry.Letter), point);
    EXPECT_THAT(disks.AddressesOf({point, temp / "link/notes", temp.Path()}),
                testing::ElementsAre(drive + '\\', drive + R"(\docs\notes)", ""));
    EXPECT_TRUE(table.HoldsFolder(second, temp / "link/not/made/yet"));
    // The mount point lies in `temp`, but `temp` itself is not on the volume, and the first volume
    // is not mounted at all.
    EXPECT_FALSE(table.HoldsFolder(second, temp.Path()));
    EXPECT_FALSE(table.HoldsFolder(first, point));
    EXPECT_THAT(host::LinuxDesktop(disks).RecycledItems(), testing::Contains(drive + R"(\docs\old letter.txt)"));
}

} // namespace
} // namespace partiscope
