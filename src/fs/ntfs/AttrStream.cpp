#include "fs/ntfs/AttrStream.h"

#include "foundation/Format.h"
#include "foundation/Report.h"

namespace partiscope {
namespace {

/// No offset is allowed past this, so that sums of two cannot wrap.
constexpr std::uint64_t MaxBytes = std::uint64_t{1} << 62;

/// The runs of an extent, as far as its pairs map its range of clusters.
struct MappedRuns {
    std::vector<TRunRecord> Runs;
    /// Whether the pairs map the range exactly, and end there.
    bool Whole = false;
};

/// Empty when the extent's range or sizes are impossible.
std::optional<MappedRuns> DecodeMappingPairs(const Attribute& extent, std::uint32_t clusterBytes) {
    const std::uint64_t maxClusters = MaxBytes / clusterBytes;
    // An extent without clusters has -1 as its last VCN.
    const std::uint64_t endVcn = extent.LastVcn() + 1;
    if (!extent.HoldsItsHeader() || endVcn > maxClusters || extent.FirstVcn() > endVcn || extent.DataSize() > MaxBytes)
        return std::nullopt;

    MappedRuns mapped;
    ByteView pairs = extent.MappingPairs();
    std::uint64_t vcn = extent.FirstVcn();
    std::uint64_t lcn = 0;
    while (vcn < endVcn) {
        const std::size_t lengthBytes = pairs.U8(0) & 0x0FU;
        const std::size_t offsetBytes = pairs.U8(0) >> 4U;
        const bool fields = lengthBytes <= 8 && offsetBytes <= 8 && pairs.Has(1, lengthBytes + offsetBytes);
        const std::uint64_t length = fields ? pairs.Unsigned(1, lengthBytes) : 0;
        if (length == 0 || length > endVcn - vcn)
            break;
        TRunRecord run{vcn * clusterBytes, (vcn + length) * clusterBytes, {}};
        if (offsetBytes != 0) {
            const std::uint64_t sign = std::uint64_t{1} << (8 * offsetBytes - 1);
            lcn += (pairs.Unsigned(1 + lengthBytes, offsetBytes) ^ sign) - sign;
            if (lcn > maxClusters)
                break;
            run.VolumeOffset = lcn * clusterBytes;
        }
        mapped.Runs.push_back(run);
        vcn += length;
        pairs = pairs.From(1 + lengthBytes + offsetBytes);
    }
    // Pairs that end before the range does, or go on past it, have a field with a bit turned, and what follows that
    // field is out of place.
    mapped.Whole = vcn == endVcn && pairs.U8(0) == 0;
    return mapped;
}

} // namespace

void TAttrStream::DecodeAttribute(const Attribute& extent, std::uint32_t clusterBytes, std::int64_t record,
                                  Findings& found) {
    const bool first = extent.FirstVcn() == 0;
    if (first && exists_)
        return;

    if (extent.IsResident()) {
        if (!extent.HoldsItsValue()) {
            found.Add(Findings::Damage, rmNTFS, ErrorCode::ExtractData, {});
            return;
        }
        resident_.emplace(extent.Value().Span().begin(), extent.Value().Span().end());
    } else if (const auto mapped = DecodeMappingPairs(extent, clusterBytes); !mapped) {
        found.Add(Findings::Damage, rmNTFS, ErrorCode::ClusterList, {});
        return;
    } else {
        // What the pairs map before they go wrong is still the stream's; the rest of the range is a gap.
        if (!mapped->Whole)
            found.Add(Findings::Damage, rmNTFS, ErrorCode::ClusterList, {},
                      FormatText(LngText(Msg::RunsDoNotMap), record, extent.FirstVcn(), extent.LastVcn()));
        if (const std::vector<TRunRecord>& runs = mapped->Runs; !runs.empty()) {
            const auto after = std::ranges::upper_bound(runs_, runs.front().StartOffset, {}, &TRunRecord::EndOffset);
            if (after == runs_.end() || after->StartOffset >= runs.back().EndOffset)
                runs_.insert(after, runs.begin(), runs.end());
        }
    }

    // A size with one bit turned would cut the file short, or give it bytes that are not its own.
    if (first && !resident_ &&
        (extent.InitializedSize() > extent.DataSize() || extent.DataSize() > extent.AllocatedSize()))
        found.Add(Findings::Damage, rmNTFS, ErrorCode::ExtractData, {},
                  FormatText(LngText(Msg::SizesOutOfOrder), extent.InitializedSize(), extent.DataSize(),
                             extent.AllocatedSize()));
    if (first) {
        exists_ = true;
        flags_ = extent.Flags();
        compressionUnit_ = IsCompressed() ? extent.CompressionUnit() : 0;
        dataSize_ = resident_ ? resident_->size() : extent.DataSize();
        initializedSize_ = resident_ ? dataSize_ : std::min(dataSize_, extent.InitializedSize());
    }
}

const TRunRecord* TAttrStream::RunAt(std::uint64_t offset) const {
    const TRunRecord* run = RunFrom(offset);
    return run != nullptr && run->StartOffset <= offset ? run : nullptr;
}

const TRunRecord* TAttrStream::RunFrom(std::uint64_t offset) const {
    const auto run = std::ranges::upper_bound(runs_, offset, {}, &TRunRecord::EndOffset);
    return run != runs_.end() ? &*run : nullptr;
}

std::optional<std::uint64_t> TAttrStream::FirstHole() const {
    const auto hole = std::ranges::find_if(runs_, [](const TRunRecord& run) { return !run.VolumeOffset; });
    return hole != runs_.end() ? std::optional(hole->StartOffset) : std::nullopt;
}

std::optional<std::uint64_t> TAttrStream::FirstGap() const {
    if (resident_)
        return std::nullopt;
    std::uint64_t covered = 0;
    for (const TRunRecord& run : runs_) {
        if (run.StartOffset > covered)
            break;
        covered = run.EndOffset;
    }
    return covered < dataSize_ ? std::optional(covered) : std::nullopt;
}

std::optional<std::uint64_t> TAttrStream::StoredBytes(std::uint64_t offset, std::uint64_t end) const {
    std::uint64_t stored = 0;
    while (offset < end) {
        const TRunRecord* run = RunAt(offset);
        if (run == nullptr)
            return std::nullopt;
        const std::uint64_t length = std::min(end, run->EndOffset) - offset;
        stored += run->VolumeOffset ? length : 0;
        offset += length;
    }
    return stored;
}

} // namespace partiscope
