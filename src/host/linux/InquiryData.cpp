/*
 * Builds in its constructor the bytes that `Query` then returns whatever the request says. The
 * answer is a 12-byte header followed by one 48-byte record for each device, in the order of the
 * span. The records are chained by offsets that count from the start of the answer.
 */
#include "host/linux/InquiryData.h"

namespace partiscope::host {
namespace {

constexpr std::size_t BusHeaderBytes = 12;
constexpr std::size_t InquiryBytes = 36;
constexpr std::size_t RecordBytes = 12 + InquiryBytes;
constexpr std::size_t NameBytes = 28;

void Append32(std::vector<std::uint8_t>& bytes, std::size_t value) {
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(static_cast<std::uint8_t>(value >> shift));
}

class InquiryPort final : public QueryDevice {
public:
    explicit InquiryPort(std::span<const BlockDevice> devices) {
        answer_ = {1, 0, 0, 0, static_cast<std::uint8_t>(devices.size()), 0, 0, 0};
        Append32(answer_, BusHeaderBytes);
        for (std::size_t target = 0; target < devices.size(); ++target)
            AppendRecord(devices[target], target, target + 1 == devices.size());
    }

    Result<std::vector<std::uint8_t>> Query(std::span<const std::uint8_t> /*request*/) override { return answer_; }

private:
    void AppendRecord(const BlockDevice& device, std::size_t target, bool last) {
        const std::size_t start = answer_.size();
        constexpr std::size_t Claimed = 1U << 24;
        // Written low byte first, so target 2 becomes the bytes 0, 2, 0, 1: bus, target, unit and
        // the claimed flag.
        Append32(answer_, target << 8 | Claimed);
        Append32(answer_, InquiryBytes);
        // The first record starts at 12 and so points to 60. A 0 ends the chain.
        Append32(answer_, last ? 0 : start + RecordBytes);
        Append32(answer_, device.Layout.Removable ? 0x8000 : 0);
        // The fifth byte of inquiry data counts the bytes that follow it, here 31.
        Append32(answer_, InquiryBytes - 5);

        // One text in place of three padded fields, so that a long model name may use the room of a short vendor's.
        std::string name = device.Vendor.empty() ? "" : device.Vendor + ' ';
        name += device.Model + ' ' + device.Revision;
        // Pads or cuts the text to exactly 28 bytes, because the offsets count on records of 48.
        name.resize(NameBytes, ' ');
        answer_.insert(answer_.end(), name.begin(), name.end());
    }

    std::vector<std::uint8_t> answer_;
};

} // namespace

std::unique_ptr<QueryDevice> MakeInquiryPort(std::span<const BlockDevice> devices) {
    return std::make_unique<InquiryPort>(devices);
}

} // namespace partiscope::host
