/*
 * Checks reading from a window of sectors on a scripted disk: bounds, bad sectors, retries and
 * sources that end early. The fixture opens `reader` on the window, and `Read` fetches bytes
 * counted from the window's start. The disk holds noise, so the tests can compare each result with
 * the matching piece of `content`, where sector n of the window is sector 10 + n. Each test runs
 * for both system families and for two sector sizes.
 */
#include "disk/SectorReader.h"

#include "foundation/Format.h"
#include "support/VolumeBench.h"

namespace partiscope {
namespace {

using testing::ElementsAre;
using testing::EndsWith;

/// A reader of sectors 10 to 29 of a disk that has 40.
class SectorReader : public testing::TestWithParam<std::tuple<Family, std::uint32_t>> {
protected:
    void SetUp() override {
        ASSERT_FALSE(
            reader.Open(drives, {.DiskID = id, .StartSector = 10, .SectorCount = 20, .BytesPerSector = sector}));
    }

    // `ReadBytes` returns true on failure, which becomes an empty optional. The buffer is filled
    // with 0xCC first, so bytes the reader left untouched cannot pass for the zeros it puts in
    // place of unreadable data.
    std::optional<std::string> Read(std::uint64_t offset, std::size_t length) {
        Bytes buffer(length, 0xCC);
        Findings found;
        return reader.ReadBytes(buffer, offset, found) ? std::nullopt
                                                       : std::optional<std::string>(ByteView(buffer).Text());
    }

    ReportRecorder reports;
    ScriptedHost host{std::get<Family>(GetParam())};
    // The initialisers below build on each other in order: `host` gives the number, and `sector`
    // sets the size of `content`, which fills the disk that `drives` opens.
    const int id = host.System.IsWinNT() ? 0 : FirstBiosFixedDisk;
    const std::uint32_t sector = std::get<std::uint32_t>(GetParam());
    const std::string content = Noise(40 * sector);
    ScriptedMedium& disk = host.Disks.AddDrive(id, Bytes(content.begin(), content.end()), sector);
    Drives drives{host.System, host.Disks};
    TDskIO reader;
};

TEST_P(SectorReader, ReadsItsRangeToTheEndAndNoFurther) {
    // Starts three bytes before the window's second sector, so neither end falls on a sector
    // boundary. With 512-byte sectors the 700 bytes touch three sectors.
    EXPECT_EQ(Read(sector - 3, 700), content.substr(11 * sector - 3, 700));
    // One byte inside the window and one outside: the whole read fails although the disk goes on.
    // In the next line offset plus length wraps round to 1, which a check made by plain addition
    // would let through.
    EXPECT_EQ(Read(20 * sector - 1, 2), std::nullopt);
    EXPECT_EQ(Read(~std::uint64_t{0}, 2), std::nullopt);

    // A volume's own sector size moves neither the start nor the end.
    reader.SetGeometry(1024, 1);
    Bytes last(1024);
    Findings found;
    // With 512-byte sectors the window has 10240 bytes, so block 9 of 1024 bytes is the last and
    // block 10 fails.
    EXPECT_FALSE(reader.ReadSectors(last, 20 * sector / 1024 - 1, found));
    EXPECT_TRUE(SameBytes(ByteView(last).Text(), content.substr(30 * sector - 1024, 1024)));
    EXPECT_TRUE(reader.ReadSectors(last, 20 * sector / 1024, found));
    EXPECT_TRUE(reports.Quiet());
}

TEST_P(SectorReader, BadSectorsBecomeZerosWithAReportEach) {
    disk.BadSectors = {10, 13};
    std::string expected = content;
    for (const std::uint64_t bad : disk.BadSectors)
        expected.replace(bad * sector, sector, sector, '\0');

    // Only the bad sectors turn to zeros, and their neighbours in the same request keep their
    // data. The reports count from the start of the disk, not of the window.
    EXPECT_TRUE(SameBytes(Read(100, 5 * sector).value(), expected.substr(10 * sector + 100, 5 * sector)));
    EXPECT_THAT(reports.Errors, ElementsAre(EndsWith("Input/output error Sector: 10"), EndsWith("Sector: 13")));

    Bytes once(5 * sector);
    // `ReadOnce` fails on the same bytes instead of filling in zeros.
    EXPECT_TRUE(reader.ReadOnce(once, 100));
}

TEST_P(SectorReader, ASectorThatReadsTheSecondTimeIsNoError) {
    // Sector 10 is bad for the first read only. After that the bad sector is 0, which lies outside
    // the window.
    disk.OnRead = [&, reads = 0](std::uint64_t, std::size_t) mutable { disk.BadSectors = {++reads == 1 ? 10U : 0U}; };
    EXPECT_TRUE(SameBytes(Read(0, 2 * sector).value(), content.substr(10 * sector, 2 * sector)));
    EXPECT_TRUE(reports.Quiet());
}

TEST_P(SectorReader, ASourceThatEndsWhileItIsReadGivesZerosThatAreNamed) {
    // As an image that is cut short while it is read.
    disk.OnRead = [&](std::uint64_t, std::size_t) { disk.Data.resize(12 * std::size_t{sector}); };
    Bytes buffer(4 * std::size_t{sector}, 0xCC);
    // The read succeeds, so `found` is how the caller learns that part of the data is missing:
    // sectors 10 and 11 are real, 12 and 13 are zeros.
    Findings found = Findings::Held();
    EXPECT_FALSE(reader.ReadBytes(buffer, 0, found));
    EXPECT_TRUE(found.Saw(Findings::Unread));
    EXPECT_TRUE(
        SameBytes(ByteView(buffer).Text(), content.substr(10 * sector, 2 * sector) + std::string(2 * sector, '\0')));
}

// As an image of a disk that a copy did not take to its end: the range goes on where the source does not. A disk that
// keeps its size has bad sectors there instead.
TEST_P(SectorReader, ASourceThatEndsInsideTheRangeGivesZerosFromThereOn) {
    disk.Data.resize(25 * std::size_t{sector});
    // Asks the reader itself which of the two behaviours applies, as the expected reports depend
    // on it.
    const bool keepsItsSize = reader.ReadableBytes() == 20 * std::uint64_t{sector};
    const std::tuple<const char*, std::uint64_t, std::size_t, std::size_t> rows[] = {
        {"across the end", 10, 7, 5},
        {"past the end", 17, 2, 0},
    };
    for (const auto& [name, first, count, had] : rows) {
        SCOPED_TRACE(name);
        reports.Clear();
        // In the first row sectors 20 to 26 are read: 20 to 24 still exist, 25 and 26 become
        // zeros.
        const std::string expected =
            content.substr((10 + first) * sector, had * sector) + std::string((count - had) * sector, '\0');
        EXPECT_TRUE(SameBytes(Read(first * sector, count * sector).value_or("failed"), expected));
        std::vector<std::string> lines;
        for (std::size_t bad = 10 + first + had; bad < 10 + first + count; ++bad)
            lines.push_back(FormatText("Sector: %d", bad));
        // A source known to be shorter gives one line for the whole gap, here end 25, 2 sectors
        // missing of 7. Otherwise each missing sector has its own line.
        if (!keepsItsSize)
            lines = {FormatText(LngText(Msg::SourceEndsAt), 25, count - had, count)};
        ASSERT_EQ(reports.Errors.size(), lines.size());
        for (std::size_t i = 0; i < lines.size(); ++i)
            EXPECT_THAT(reports.Errors[i], EndsWith(lines[i]));
    }
    // The window keeps its 20 sectors, so a read over its end fails as before and is not filled
    // with zeros.
    EXPECT_EQ(Read(20 * sector - 1, 2), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(On, SectorReader,
                         testing::Combine(testing::Values(Family::NT, Family::Win9x), testing::Values(512, 4096)),
                         [](const auto& row) {
                             // Gives suffixes such as `NT_512`. They must be unique and may hold
                             // only letters, digits and underscores.
                             return (std::get<Family>(row.param) == Family::NT ? "NT_" : "9x_") +
                                    std::to_string(std::get<std::uint32_t>(row.param));
                         });

} // namespace
} // namespace partiscope
