/*
 * Checks how the partition table is built from scripted drives, floppies and image files. A test
 * sets up media in `disks` or writes an image to `temp`, calls `Scan`, and then compares columns
 * of the entries, names and reports. `MakeDisk` lays out primary partitions first and a chain of
 * logical ones after them, and the tests damage its bytes with `Poke`. `Refresh` returns a mapping
 * from old entry indexes to new ones, which the rescan tests check.
 */
#include "disk/PartitionTable.h"

#include "foundation/Format.h"
#include "host/linux/VolumeProbe.h"
#include "support/VolumeBench.h"

#include <sys/stat.h>

namespace partiscope {
namespace {

using testing::ElementsAre;
using testing::EndsWith;

// The table begins at byte 446 and an entry takes 16 bytes, so 446 + 16 = 462. In a record of the
// chain this slot holds the link to the next record.
constexpr std::size_t SecondSlot = 462;

Bytes Fat(std::uint32_t serial, std::uint32_t sectorSize = 512) {
    return FatImage({.SectorSize = sectorSize, .Serial = serial}).Data();
}

// A Linux partition of eight zeroed sectors, in which there is no volume to recognise.
PartitionPlan Foreign() {
    return {0x83, Bytes(4096)};
}

class PartitionList : public testing::Test {
protected:
    explicit PartitionList(Family family = Family::NT) : host(family) {}

    void Scan(bool floppies = true) {
        reports.Clear();
        // The old table must go before the `Drives` it was built on is replaced. For the same
        // reason `table` is declared after `drives`, and `drives` after `host`.
        table.reset();
        table.emplace(drives.emplace(host.System, disks), floppies);
    }

    template <class T>
    std::vector<T> Column(T TPartitionEntry::*field) const {
        std::vector<T> values;
        for (const TPartitionEntry& entry : table->Items())
            values.push_back(entry.*field);
        return values;
    }

    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (int index = 0; index < table->Count(); ++index)
            names.push_back(table->GetPartitionName(index, false));
        return names;
    }

    ReportRecorder reports;
    TempFolder temp;
    ScriptedHost host;
    ScriptedDisks& disks = host.Disks;
    std::optional<Drives> drives;
    std::optional<TPartitionTable> table;
};

// Uses a table written by another program, so a misreading shared by `MakeDisk` and the scanner
// would show. The extended partition is neither listed nor counted: the numbers run 1, 2, 3, 4
// with the logical ones following the primary.
TEST_F(PartitionList, FindsWhatSfdiskWrote) {
    const auto file = WriteBytes(temp / "disk.img", Bytes(8 * MiB));
    const auto script = WriteText(temp / "script", "start=63,size=1000,type=7,bootable\nstart=2048,size=14000,type=f\n"
                                                   "start=4096,size=100,type=b\nstart=8192,size=200,type=83\n"
                                                   "start=12288,size=300,type=1\n");
    // The shell takes the arguments after the script as `$0` and `$1`, so the paths need no
    // quoting of their own.
    RunTool({"sh", "-c", R"(sfdisk --quiet --no-tell-kernel "$0" <"$1")", file, script});
    disks.AddDrive(0, ReadBytes(file));
    Scan();

    EXPECT_THAT(Column(&TPartitionEntry::StartSector), ElementsAre(63, 4096, 8192, 12288));
    EXPECT_THAT(Column(&TPartitionEntry::SectorCount), ElementsAre(1000, 100, 200, 300));
    EXPECT_THAT(Column(&TPartitionEntry::Type), ElementsAre(0x07, 0x0B, 0x83, 0x01));
    EXPECT_THAT(Column(&TPartitionEntry::PartNumber), ElementsAre(1, 2, 3, 4));
    EXPECT_THAT(Column(&TPartitionEntry::Active), ElementsAre(true, false, false, false));
    // Sector 63 is the first sector of the second track at 63 sectors a track: cylinder 0, head 1,
    // sector 1.
    EXPECT_THAT(table->Find(0)->StartCHS, testing::FieldsAre(0, 1, 1));
    EXPECT_EQ(table->GetDiskSize(0), 8 << 20) << "the disk does not end with a cylinder";
    EXPECT_TRUE(reports.Quiet());
}

TEST_F(PartitionList, ADamagedChainKeepsThePartitionsBeforeTheDamage) {
    const Bytes sound = MakeDisk({Foreign()}, {Foreign(), Foreign()});
    // The primary partition fills sectors 8 to 15, the first record stands at 16 with its
    // partition at 24 to 31, and the second record at 32.
    constexpr std::size_t FirstRecord = 16 * 512;
    constexpr std::size_t SecondRecord = 32 * 512;
    const struct {
        const char* Name;
        std::size_t Offset;
        std::uint32_t Value;
        ErrorCode Report;
        int Entries;
    } rows[] = {
        {"no signature", SecondRecord + 508, 0, ErrorCode::BlockSignature, 2},
        {"a link past the end", FirstRecord + SecondSlot + 8, 0xFFFFFFFF, ErrorCode::Read, 2},
        {"a link back to the first record", SecondRecord + SecondSlot + 4, 0x05, ErrorCode::TooManyPartitions, 33},
    };
    // Two entries are the primary partition and the logical one of the first record. In the last
    // row the poke sets the link's type and leaves its start at zero, which counts from the first
    // record, so the walk goes round until the limit stops it: one primary and 32 logical entries.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        Poke(disks.AddDrive(0, sound).Data, row.Offset, 4, row.Value);
        Scan();
        EXPECT_EQ(table->Count(), row.Entries);
        EXPECT_EQ(reports.Count(row.Report), 1);
    }
}

// The disk has 40 sectors and is appended to itself, which puts the copied first record at 40 + 8
// = 48. Links inside a chain count from the chain's first record, so the copy works unaltered and
// its partitions start at 56 and 72. Counted from the first chain, they would be found in the
// wrong place.
TEST_F(PartitionList, EachLinkInTheMbrStartsAChainOfItsOwn) {
    Bytes disk = MakeDisk({}, {Foreign(), Foreign()});
    const std::size_t second = disk.size() / 512 + PartitionGap;
    disk.insert(disk.end(), disk.begin(), disk.end());
    Poke(disk, SecondSlot + 4, 1, 0x0F);
    Poke(disk, SecondSlot + 8, 4, second);
    disks.AddDrive(0, disk);
    Scan();
    EXPECT_THAT(Column(&TPartitionEntry::StartSector), ElementsAre(16, 32, 56, 72));
    EXPECT_TRUE(reports.Quiet());
}

// Serial 2 is in a primary partition and serial 3 in a logical one, so 2 must come first although
// the link now stands in an earlier slot. The foreign partition and the blank one of type 0x07 are
// not announced.
TEST_F(PartitionList, TellsTheHostEveryVolumeInTheOrderOfThePartitionNumbers) {
    Bytes disk = MakeDisk({{0x0E, Fat(1)}, Foreign(), {0x11, Fat(2)}}, {{0x01, Fat(3)}, {0x07, Bytes(512)}});
    // The link now stands before the last primary partition.
    std::swap_ranges(&disk[SecondSlot], &disk[SecondSlot + 16], &disk[SecondSlot + 32]);
    // None of these is a sector the scan has to report: one lies in the gap before the first
    // partition, two inside the volume behind its boot sector.
    disks.AddDrive(0, disk).BadSectors = {3, PartitionGap + 1, PartitionGap + 7};
    Scan();
    const auto serial = [](std::uint32_t number) { return testing::Field(&host::DriveVolume::Serial, number); };
    EXPECT_THAT(disks.Announced, ElementsAre(serial(1), serial(2), serial(3)));
    EXPECT_TRUE(reports.Quiet());

    // Now the boot sector itself, sector 8, is bad, and that is reported once.
    disks.Media.at(0)->BadSectors = {PartitionGap};
    Scan();
    EXPECT_EQ(reports.Count("Input/output error Sector: 8"), 1);
}

// A disk image that a failing copy left stands for a disk that ends early.
TEST_F(PartitionList, ACutOffDiskKeepsItsLettersAndLabels) {
    constexpr std::uint32_t Serial = 0x2004;
    // The volume claims 2 MiB but the disk is cut to 1 MiB. The announced length stays the claimed
    // one, and `FindVolumes` still finds the volume and its label in the shorter file with the
    // help of what was announced.
    Bytes disk = MakeDisk({{0x01, FatImage({.Size = 2 * MiB, .Serial = Serial, .Label = "ONLY"}).Data()}});
    disk.resize(MiB);
    disks.AddDrive(0, disk);
    Scan();
    EXPECT_THAT(disks.Announced, ElementsAre(testing::FieldsAre(0, PartitionGap * 512, 2 * MiB, Serial)));

    const auto found = host::FindVolumes(WriteBytes(temp / "disk.img", disk), disks.Announced);
    ASSERT_EQ(found.size(), 1U);
    EXPECT_EQ(found[0].Offset, PartitionGap * 512);
    EXPECT_EQ(found[0].Serial, Serial);
    EXPECT_EQ(found[0].Label, "ONLY");
}

// Every volume has serial 0, so only the place can tell them apart. The letters are added out of
// disk order to show that order does not matter either.
TEST_F(PartitionList, ALetterBelongsToThePartitionAtItsPlace) {
    const auto letter = [&](char name, int drive) {
        disks.AddLetter(name, 0).Start = disks.Media.at(drive)->Place.Advanced(PartitionGap * 512);
    };
    int drive = 0;
    for (const std::uint8_t type : Bytes{0xEE, 0x01, 0x0E, 0x11})
        disks.AddDrive(drive++, MakeDisk({{type, Fat(0)}}));
    letter('C', 0);
    letter('D', 2);
    letter('E', 1);
    letter('F', 3);
    Scan();
    // C and F point at partitions of type 0xEE and 0x11, which get no letter even though the place
    // fits.
    EXPECT_THAT(Column(&TPartitionEntry::Letter), ElementsAre(0, 'E', 'D', 0));
}

// Both drives hold the same three volumes, so each serial occurs twice. The first match uses up
// the letter, and the twin on drive 1 gets a numbered name instead. E has serial 3 but a drive
// type of `Other`, so it is given to no partition.
TEST_F(PartitionList, WithoutPlacesLettersGoBySerialNumberAndOnlyOnce) {
    const Bytes ntfs = LoadFixture("ntfs");
    const Bytes disk = MakeDisk({{HugeFatType, Fat(1)}, {0x07, ntfs}, {0x01, Fat(3)}});
    disks.AddDrive(0, disk);
    disks.AddDrive(1, disk);
    // An NTFS serial is longer than the 32 bits a letter carries, so the low half at 0x48 is what
    // matches.
    disks.AddLetter('C', ByteView(ntfs).U32(0x48), "Системный диск один");
    disks.AddLetter('D', 1);
    disks.AddLetter('E', 3).Type = host::DriveType::Other;
    Scan();

    // The label is cut to 13 characters, not bytes. The numbering runs per kind of volume across
    // all disks, which is why the second drive goes on with "FAT 12 Volume 2".
    EXPECT_THAT(Names(), ElementsAre("D:", "C: (Системный дис)", "FAT 12 Volume 1", "FAT 12 Volume 2", "NTFS Volume 1",
                                     "FAT 12 Volume 3"));
}

// Drive 0 cannot be opened, drive 1 has an empty table, drive 3 has an unreadable first sector,
// and drive 4 is removable. Number 2 is absent, and the gap neither ends the scan nor makes an
// entry.
TEST_F(PartitionList, DrivesWithoutPartitionsAreListedToo) {
    disks.AddDrive(0, MakeDisk({Foreign()})).OpenError = std::make_error_code(std::errc::permission_denied);
    disks.AddDrive(1, MakeDisk({}));
    disks.AddDrive(3, MakeDisk({Foreign()})).BadSectors = {0};
    disks.AddDrive(4, MakeDisk({Foreign()})).Removable = true;
    disks.Identities = {{"", "Back\\slash", ""}};
    Scan();

    EXPECT_THAT(Column(&TPartitionEntry::Kind),
                ElementsAre(ekUnopenedDrive, ekNoPartitions, ekNoPartitions, ekRemovableDiskPartition));
    EXPECT_EQ(reports.Count("Permission denied Drive: 0"), 1);
    EXPECT_EQ(reports.Count(ErrorCode::NoPartitionsFound), 2);
    // A backslash in the identity becomes a slash. A drive without an identity is named by its
    // number.
    EXPECT_EQ(table->GetDiskName(0), "Back/slash ");
    EXPECT_EQ(table->GetDiskName(1), "Physical disk: 1");
}

TEST_F(PartitionList, FloppiesAreListedOnlyWhenAskedFor) {
    disks.AddFloppy('A', Fat(1));
    disks.AddFloppy('B');
    Scan();
    EXPECT_THAT(Names(), ElementsAre("A:", "B:"));
    // The 360 KiB image has 720 sectors of 512 bytes. The empty drive B is still listed, with size
    // 0 and without a report.
    EXPECT_THAT(Column(&TPartitionEntry::SectorCount), ElementsAre(720, 0));
    EXPECT_EQ(table->GetDiskName(table->Find(1)->DiskID), "Floppy Disk Drive B:");
    EXPECT_TRUE(reports.Quiet());

    Scan(false);
    EXPECT_EQ(table->Count(), 0);
}

// C already belongs to the plain partition and must not appear again. D matches no partition, so
// its volume is reached through the letter's own device and added as a third entry.
TEST_F(PartitionList, EachVolumeOfADynamicDiskIsListedOnce) {
    disks.AddDrive(0, MakeDisk({{0x01, Fat(1)}, {DynamicDiskType, Bytes(512)}}));
    disks.AddLetter('C', 1);
    disks.AddLetter('D', 2);
    disks.AddLetterDevice('D', Fat(2));
    Scan();

    // A rescan must recognise that third entry too, though no partition stands behind it.
    EXPECT_EQ(table->Refresh()(2), 2);
    EXPECT_THAT(Column(&TPartitionEntry::FileName), ElementsAre("", "", R"(\\.\D:)"));
    EXPECT_TRUE(reports.Quiet());
}

// Both volumes have the same bytes and serial, so the rescan needs more than the serial to know
// which one is gone. The survivor also takes over disk number 0, so the number alone would mislead
// it.
TEST_F(PartitionList, ARescanFollowsVolumesAndKeepsIdsUnique) {
    disks.AddDrive(0, MakeDisk({{0x01, Fat(1)}}));
    disks.AddDrive(1, MakeDisk({{0x01, Fat(1)}}));
    Scan();
    ASSERT_TRUE(table->AddImage(WriteBytes(temp / "volume.img", Fat(5))));
    const int imageID = table->Items().back().DiskID;

    // The first disk goes, its clone takes its number, and two floppy drives come.
    disks.Media = {{0, disks.Media.at(1)}};
    disks.AddFloppy('A');
    disks.AddFloppy('B');
    const Renumbering moved = table->Refresh();

    // The floppies take indexes 0 and 1, which moves the surviving partition from 1 to 2 and the
    // image from 2 to 3. `NoPartition` maps to itself, so a caller can pass an empty selection
    // through.
    EXPECT_THAT((std::array{moved(0), moved(1), moved(2), moved(NoPartition)}),
                ElementsAre(NoPartition, 2, 3, NoPartition));
    const std::vector<int> ids = Column(&TPartitionEntry::DiskID);
    // The image keeps its disk ID over the rescan, and the new drives must not be given it.
    EXPECT_EQ(ids.back(), imageID);
    EXPECT_EQ(std::set(ids.begin(), ids.end()).size(), 4U);
}

// The place is the same but the serial differs, so anything held for the old entry must not pass
// to the new volume.
TEST_F(PartitionList, AReformattedVolumeIsAnotherOne) {
    ScriptedMedium& disk = disks.AddDrive(0, MakeDisk({{0x01, Fat(1)}}));
    Scan();
    disk.Data = MakeDisk({{0x01, Fat(2)}});
    EXPECT_EQ(table->Refresh()(0), NoPartition);
}

TEST_F(PartitionList, TellsDiskImagesFromVolumeImages) {
    Scan();
    Bytes disk = MakeDisk({{0x01, Fat(1)}}, {Foreign()});
    // Boot code that a careless look takes for a sector size and a cluster size.
    PokeText(disk, 11, std::string_view("\xBE\x00\x7C", 3));
    ASSERT_TRUE(table->AddImage(WriteBytes(temp / "disk.img", disk)));
    ASSERT_TRUE(table->AddImage(WriteBytes(temp / "large.img", MakeDisk({{0x01, Fat(1, 4096)}}, {}, 4096))));
    ASSERT_TRUE(table->AddImage(WriteBytes(temp / "volume.img", FatImage({.Bits = 16}).Data())));

    EXPECT_THAT(Column(&TPartitionEntry::Kind),
                ElementsAre(ekDiskImagePartition, ekDiskImagePartition, ekDiskImagePartition, ekVolumeImage));
    EXPECT_THAT(Column(&TPartitionEntry::Type), ElementsAre(0x01, 0x83, 0x01, 0x04));
    // With 4096-byte sectors the partition starts at 8 * 4096 = 32768. Taken as 512-byte sectors,
    // the same table would point to byte 4096.
    EXPECT_EQ(table->Find(2)->StartByte(), PartitionGap * 4096);
    EXPECT_EQ(table->Find(2)->ByteCount(), 360 * KiB);
    EXPECT_EQ(table->GetDiskName(table->Find(2)->DiskID), "large.img");
    EXPECT_TRUE(reports.Quiet());
}

TEST_F(PartitionList, AnImagesSectorSizeIsTheOneWithTheMostEvidence) {
    Scan();
    // Counted in the other size, one partition begins where the other does.
    for (const auto& [ofDisk, ofVolumes, first] :
         {std::tuple(4096U, 4096U, 256U), std::tuple(512U, 512U, 2048U), std::tuple(512U, 4096U, 2048U)}) {
        // The starts are `first` and `8 * first`, which are 1 MiB and 8 MiB in the right size. A
        // 4096-byte disk read as 512 puts its second start, 2048, at 1 MiB, where the first volume
        // lies. One hit is therefore no proof, and the size under which both starts meet a volume
        // must win. In the third row the volumes name 4096 themselves, but the disk counts in 512.
        Bytes disk = MakeDisk({{0x01, Fat(1, ofVolumes)}, {0x01, Fat(2, ofVolumes)}}, {}, ofDisk);
        disk.resize(9 * MiB);
        for (const std::uint32_t slot : {0, 1}) {
            const std::uint32_t start = slot == 0 ? first : 8 * first;
            Poke(disk, 446 + 16 * slot + 8, 4, start);
            PokeText(disk, std::size_t{start} * ofDisk, ByteView(Fat(slot, ofVolumes)).Text());
        }
        ASSERT_TRUE(table->AddImage(WriteBytes(temp / "disk.img", disk)));
        EXPECT_EQ(table->Items().back().StartByte(), 8 * MiB) << ofDisk << ' ' << ofVolumes;
    }
}

TEST_F(PartitionList, AVolumeImageMayHaveMoreSectorsThan32BitsCount) {
    Scan();
    Bytes volume = LoadFixture("ntfs");
    // The total sector count in an NTFS boot sector. Cut to 32 bits it would be 5. The file is far
    // shorter than the count says and is accepted all the same.
    Poke(volume, 0x28, 8, 0x100000005);
    ASSERT_TRUE(table->AddImage(WriteBytes(temp / "volume.img", volume)));
    EXPECT_EQ(table->Find(0)->SectorCount, 0x100000005U);
    EXPECT_EQ(table->GetPartitionSizeText(0), FormatSize(0x100000005 * 512));
}

TEST_F(PartitionList, WhatIsNoImageIsRefusedWithAReport) {
    Scan();
    WriteText(temp / "empty", "");
    WriteText(temp / "short", Noise(511));
    WriteText(temp / "random", Noise(9000));
    std::filesystem::create_directory(temp / "folder");
    ASSERT_EQ(::mkfifo((temp / "pipe").c_str(), 0600), 0);

    // Refusal needs exactly one report and must leave the table empty. A plain open of the pipe
    // would wait for a writer, and /dev/zero has no end to reach. An absolute name replaces the
    // folder when joined to it.
    for (const char* name : {"empty", "short", "random", "folder", "pipe", "missing", "/dev/zero"}) {
        SCOPED_TRACE(name);
        reports.Clear();
        EXPECT_FALSE(table->AddImage(temp / name));
        EXPECT_EQ(reports.Errors.size(), 1U);
        EXPECT_EQ(table->Count(), 0);
    }
}

TEST_F(PartitionList, KnowsWhichVolumeHoldsAFolder) {
    disks.AddDrive(0, MakeDisk({{0x01, Fat(0x1111)}, {0x01, Fat(0x2222)}}));
    // The letter's root is a folder here, and serial 0x2222 ties it to the second partition, index
    // 1.
    disks.AddLetter('D', 0x2222, "", temp / "d");
    Scan();
    EXPECT_TRUE(table->HoldsFolder(1, temp / "d/docs"));
    EXPECT_FALSE(table->HoldsFolder(0, temp / "d/docs"));
    EXPECT_FALSE(table->HoldsFolder(1, temp / "elsewhere"));
}

// Here floppy drives are numbered from 0 and fixed disks from `FirstBiosFixedDisk`, 128. The
// second floppy drive fails the test if it is read at all.
class PartitionList9x : public PartitionList {
protected:
    PartitionList9x() : PartitionList(Family::Win9x) {
        disks.AddDrive(0, Fat(1));
        disks.AddDrive(1, Fat(2)).OnRead = [](std::uint64_t, std::size_t) { FAIL() << "prompts for a disk"; };
        disks.AddDrive(FirstBiosFixedDisk, MakeDisk({{0x01, Fat(3)}}));
        disks.AddDrive(FirstBiosFixedDisk + 1, MakeDisk({Foreign()}));
        disks.AddLetter('C', 3, "SYSTEM");
        disks.Identities = {{"ACME", "Spinner", "1.0"}};
    }
};

TEST_F(PartitionList9x, NumbersAndNamesDisksAsTheBiosDoes) {
    Scan();
    // Drive 1 is missing from the list because it was left alone, as its `OnRead` demands.
    EXPECT_THAT(Column(&TPartitionEntry::DiskID), ElementsAre(0, 128, 129));
    EXPECT_THAT(Names(), ElementsAre("A:", "C: (SYSTEM)", "Linux native Volume 1"));
    EXPECT_EQ(table->GetDiskName(0), "Floppy Disk Drive A:");
    EXPECT_THAT(table->GetDiskName(128), testing::StartsWith("ACME Spinner"));
    // The name counts fixed disks from one: 129 - 128 + 1 = 2.
    EXPECT_EQ(table->GetDiskName(129), "Physical disk: 2");
    EXPECT_TRUE(reports.Quiet());

    // The letter is turned to upper case before it is handed to the program.
    drives->FlushDisk('c');
    EXPECT_THAT(host.System.Runs, ElementsAre(testing::FieldsAre("FLUSH.EXE", "C", host.System.ProgramFolder())));

    Scan(false);
    EXPECT_THAT(Column(&TPartitionEntry::DiskID), ElementsAre(128, 129));
}

TEST_F(PartitionList9x, WithoutTheDriverOnlyImagesWork) {
    disks.SectorDriverError = std::make_error_code(std::errc::no_such_file_or_directory);
    Scan();
    // One report covers the missing driver, however many drives there are, and image files are
    // read without it.
    EXPECT_THAT(reports.Errors, ElementsAre(EndsWith("(Check io.vxd)")));
    EXPECT_TRUE(table->AddImage(WriteBytes(temp / "volume.img", Fat(5))));
    EXPECT_THAT(Column(&TPartitionEntry::Kind), ElementsAre(ekVolumeImage));
}

} // namespace
} // namespace partiscope
