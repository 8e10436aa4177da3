#include "fs/ntfs/AttrStream.h"

#include "foundation/Format.h"
#include "foundation/Report.h"

namespace partiscope {
namespace {

/// No offset is allowed past this, so that sums of two cannot wrap.
constexpr std::uint64_t MaxBytes = std::uint64_t{1} << 62;

/// Empty when the pairs do not add up to the extent's range of clusters.
std::optional<std::vector<TRunRecord>> DecodeMappingPairs(const Attribute& extent, std::uint32_t clusterBytes) {
    const std::uint64_t maxClusters = MaxBytes / clusterBytes;
    // An extent without clusters has -1 as its last VCN.
    const std::uint64_t endVcn = extent.LastVcn() + 1;
    if (!extent.HoldsItsHeader() || endVcn > maxClusters || extent.FirstVcn() > endVcn || extent.DataSize() > MaxBytes)
        return std::nullopt;

    std::vector<TRunRecord> runs;
    ByteView pairs = extent.MappingPairs();
    std::uint64_t lcn = 0;
    for (std::uint64_t vcn = extent.FirstVcn(); vcn < endVcn;) {
        const std::size_t lengthBytes = pairs.U8(0) & 0x0FU;
        const std::size_t offsetBytes = pairs.U8(0) >> 4U;
        if (lengthBytes > 8 || offsetBytes > 8 || !pairs.Has(1, lengthBytes + offsetBytes))
            return std::nullopt;
        const std::uint64_t length = pairs.Unsigned(1, lengthBytes);
        if (length == 0 || length > endVcn - vcn)
            return std::nullopt;

        TRunRecord& run = runs.emplace_back(TRunRecord{vcn * clusterBytes, (vcn + length) * clusterBytes, {}});
        if (offsetBytes != 0) {
            const std::uint64_t sign = std::uint64_t{1} << (8 * offsetBytes - 1);
            lcn += (pairs.Unsigned(1 + lengthBytes, offsetBytes) ^ sign) - sign;
            if (lcn > maxClusters)
                return std::nullopt;
            run.VolumeOffset = lcn * clusterBytes;
        }
        vcn += length;
        pairs = pairs.From(1 + lengthBytes + offsetBytes);
    }
    return runs;
}

} // namespace

void TAttrStream::DecodeAttribute(const Attribute& extent, std::uint32_t clusterBytes, Findings& found) {
    const bool first = extent.FirstVcn() == 0;
    if (first && exists_)
        return;

    if (extent.IsResident()) {
        if (!extent.HoldsItsValue()) {
            found.Add(Findings::Damage, rmNTFS, ErrorCode::ExtractData, {});
            return;
        }
        resident_.emplace(extent.Value().Span().begin(), extent.Value().Span().end());
    } else if (const auto runs = DecodeMappingPairs(extent, clusterBytes); !runs) {
        found.Add(Findings::Damage, rmNTFS, ErrorCode::ClusterList, {});
        return;
    } else if (!runs->empty()) {
        const auto after = std::ranges::upper_bound(runs_, runs->front().StartOffset, {}, &TRunRecord::EndOffset);
        if (after == runs_.end() || after->StartOffset >= runs->back().EndOffset)
            runs_.insert(after, runs->begin(), runs->end());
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
