/*
 * Asks the SCSI ports or the SMART driver what devices are attached, logs each answer and collects
 * the names of the fixed devices. The two scans are alternatives: each sends its query and passes
 * the answer to a parser, which appends to the scan's list. Names are later looked up by their
 * position in that list, so the order in which they are added matters.
 */
#include "disk/DriveIdentification.h"

#include "foundation/Format.h"
#include "foundation/Report.h"
#include "foundation/Unicode.h"

#include <set>

namespace partiscope {
namespace {

using Names = std::vector<std::string>;

void Log(std::string_view text, std::error_code error = {}) {
    ReportError(rmIdeScsi, ErrorCode::None, error, rlDebug, text);
}

/// Drops leading blanks and makes one blank of every other run.
std::string Squeezed(std::string_view text) {
    std::string result;
    for (const char c : text) {
        // A run at the end still leaves one blank: "  AB   C  " becomes "AB C ".
        if (c != ' ' || !(result.empty() || result.back() == ' '))
            result += c;
    }
    return result;
}

// The inquiry data begins 12 bytes into the record. Its 28 characters from byte 8 are vendor,
// product and revision, and the top bit of byte 1 marks a removable medium.
void DescribeScsiDevice(ByteView record, Names& names) {
    const ByteView inquiry = record.From(12);
    const bool removable = (inquiry.U8(1) & 0x80) != 0;
    const std::string_view product = UpToNul(inquiry.Clipped(8, 28).Text());
    if (!removable)
        names.push_back(Squeezed(product));
    Log(FormatText(" %d   %d  %3d  %s    %28.28s  %s  %s", record.U8(0), record.U8(1), record.U8(2),
                   record.U8(3) != 0 ? "Y" : "N", product, removable ? "Removable" : "Fixed",
                   BytesToHex(inquiry.Sub(0, 8).Span())));
}

void DescribeScsiPort(ByteView answer, Names& names) {
    constexpr std::size_t ShortestRecord = 20;
    std::set<std::uint32_t> seen;
    for (std::size_t bus = 0; bus < answer.U8(0); ++bus) {
        // Each bus has 8 bytes in the header, so bus 1 has the offset of its first record at 16.
        // Records are chained by the offset at their byte 8, and 0 ends the chain.
        for (std::uint32_t at = answer.U32(8 + 8 * bus); at != 0; at = answer.From(at).U32(8)) {
            // A chain that leads back to an earlier record would go round for ever without `seen`.
            if (!answer.Has(at, ShortestRecord) || !seen.insert(at).second)
                break;
            DescribeScsiDevice(answer.From(at), names);
        }
    }
}

Bytes SmartIdentifyRequest(std::uint8_t drive) {
    constexpr std::uint8_t IdentifyDevice = 0xEC;
    // Drives 0 and 2 are masters, 1 and 3 slaves.
    const std::uint8_t masterOrSlave = drive % 2 == 0 ? 0xA0 : 0xB0;
    Bytes request = {/* buffer size */ 0,
                     2,
                     0,
                     0,
                     /* features, count, sector, cylinder */ 0,
                     1,
                     1,
                     0,
                     0,
                     masterOrSlave,
                     IdentifyDevice,
                     0,
                     drive};
    // The 13 bytes above are followed by 19 zeros.
    request.resize(32);
    return request;
}

/// ATA keeps the two characters of each word in the other order.
std::string SwapBytePairs(ByteView field) {
    std::string text(field.Text());
    for (std::size_t i = 0; i + 1 < text.size(); i += 2)
        std::swap(text[i], text[i + 1]);
    // The cut comes after the swap, because a final "A" and NUL are stored as NUL and "A", and
    // cutting first would lose the letter.
    return std::string(UpToNul(text));
}

void LogIdentifyData(ByteView data, Names& names) {
    const std::string model = SwapBytePairs(data.Sub(54, 40));
    const std::string firmware = SwapBytePairs(data.Sub(46, 8));
    Log("Model number: " + model);
    Log("Firmware rev: " + firmware);
    Log("Serial number: " + SwapBytePairs(data.Sub(20, 20)));
    if ((data.U16(0) & 0x80) != 0) {
        Log("Removable");
    } else if ((data.U16(0) & 0x40) != 0) {
        Log("Fixed");
        names.push_back(Squeezed(model) + ' ' + firmware);
    } else {
        Log("Unk");
    }
}

/// The low error numbers say that there is no such driver or drive, which is no news.
bool MeansAbsent(std::error_code error) {
    return error.value() <= 32;
}

} // namespace

Names ScanScsiDevices(host::Disks& disks) {
    constexpr int Ports = 16;
    Names names;
    for (int number = 0; number < Ports; ++number) {
        const auto port = disks.OpenScsiPort(number);
        // The first port that does not open ends the scan, while one that opens but fails its
        // query is only logged.
        if (!port)
            break;
        Log(FormatText("SCSI/IDE Port %d", number));
        if (const auto answer = (*port)->Query({}))
            DescribeScsiPort(*answer, names);
        else
            Log("Error on GetScsiInquiryData:", answer.Error());
    }
    return names;
}

Names ScanIdeDrives(host::Disks& disks) {
    constexpr std::uint8_t IdeDrives = 4;
    constexpr std::size_t AnswerHeader = 16;
    Names names;
    for (std::uint8_t drive = 0; drive < IdeDrives; ++drive) {
        const auto driver = disks.OpenSmartDriver();
        // A driver that did not open passes its error on as the answer, so both kinds of failure
        // go through the same tests below.
        const auto answer = driver ? (*driver)->Query(SmartIdentifyRequest(drive)) : driver.Error();
        if (answer)
            LogIdentifyData(ByteView(*answer).From(AnswerHeader), names);
        else if (MeansAbsent(answer.Error()))
            break;
        else
            Log(driver ? "SMART Identify command failed" : "Error on GetPhysicalDeviceHandle", answer.Error());
    }
    return names;
}

} // namespace partiscope
