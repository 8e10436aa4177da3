/*
 * Runs the SCSI and IDE scans over three scripted drives and compares the lines they give. The
 * drive flagged `true` is left out of both lists.
 */
#include "disk/DriveIdentification.h"

#include "support/VolumeBench.h"

namespace partiscope {
namespace {

using testing::ElementsAre;

class Identification : public testing::Test {
protected:
    Identification() {
        disks.Identities = {{"ACME", "Spinner   40", "1.0"}, {"ACME", "Stick", "2", true}, {"", "Plain", "B7"}};
    }

    ReportRecorder reports;
    ScriptedDisks disks;
};

TEST_F(Identification, NamesTheFixedDrivesInOrder) {
    // The SCSI line closes up runs of spaces, while the IDE line pads the revision to eight
    // characters.
    EXPECT_THAT(ScanScsiDevices(disks), ElementsAre("ACME Spinner 40 1.0 ", "Plain B7 "));
    EXPECT_THAT(ScanIdeDrives(disks), ElementsAre("ACME Spinner 40  1.0     ", "Plain  B7      "));
    EXPECT_TRUE(reports.Quiet());
}

TEST_F(Identification, ABadOffsetEndsTheWalk) {
    const Bytes sound = *(*disks.OpenScsiPort(0))->Query({});
    const std::size_t first = ByteView(sound).U32(8);
    // A link to itself, one four bytes before the end and one far outside.
    for (const std::size_t next : {first, sound.size() - 4, std::size_t{0xFFFFFFFF}}) {
        Poke(disks.RawInquiryData.emplace(sound), first + 8, 4, next);
        EXPECT_THAT(ScanScsiDevices(disks), ElementsAre("ACME Spinner 40 1.0 ")) << next;
    }
}

} // namespace
} // namespace partiscope
