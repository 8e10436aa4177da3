#pragma once

#include "foundation/Report.h"
#include "fs/ntfs/MftRecord.h"

#include <optional>

namespace partiscope {

/// A stretch of a stream that lies in one place on the volume, or nowhere. All in bytes.
struct TRunRecord {
    std::uint64_t StartOffset = 0;
    /// Just past the run.
    std::uint64_t EndOffset = 0;
    /// Empty for a sparse run.
    std::optional<std::uint64_t> VolumeOffset;
};

/// Where the content of one attribute is, gathered from all its extents.
class TAttrStream {
public:
    /// Extents may come in any order, and more than once. One that is damaged is reported, by the number of the record
    /// that holds it, and leaves a gap.
    void DecodeAttribute(const Attribute& extent, std::uint32_t clusterBytes, std::int64_t record, Findings& found);

    /// Whether the first extent, which has the sizes, was among them.
    bool Exists() const { return exists_; }
    bool IsCompressed() const { return (flags_ & 0x0001) != 0 && !resident_; }
    bool IsEncrypted() const { return (flags_ & 0x4000) != 0; }
    bool IsSparse() const { return (flags_ & 0x8000) != 0; }
    /// As a power of two of clusters.
    unsigned CompressionUnit() const { return compressionUnit_; }
    std::uint64_t DataSize() const { return dataSize_; }
    /// What lies on the volume beyond this was never written, and belongs to whatever was there before.
    std::uint64_t InitializedSize() const { return initializedSize_; }

    /// Null for a non-resident stream.
    const Bytes* ResidentValue() const { return resident_ ? &*resident_ : nullptr; }
    /// Null where no run covers the offset.
    const TRunRecord* RunAt(std::uint64_t offset) const;
    /// The run that covers the offset or, where none does, the next one; null past the last.
    const TRunRecord* RunFrom(std::uint64_t offset) const;
    /// In order, without overlap.
    const std::vector<TRunRecord>& Runs() const { return runs_; }
    /// How many bytes of the range have clusters; empty when the runs do not cover it.
    std::optional<std::uint64_t> StoredBytes(std::uint64_t offset, std::uint64_t end) const;
    /// The stream's offset of the first run without clusters.
    std::optional<std::uint64_t> FirstHole() const;
    /// The first offset below the data size that no run covers, where an extent is missing.
    std::optional<std::uint64_t> FirstGap() const;

    /// In bytes of the volume. What a run has from there on cannot be read: it is given as zeros, which whoever sets
    /// this has named.
    void SetVolumeEnd(std::uint64_t end) { volumeEnd_ = end; }
    std::uint64_t VolumeEnd() const { return volumeEnd_; }

private:
    bool exists_ = false;
    std::uint16_t flags_ = 0;
    unsigned compressionUnit_ = 0;
    std::uint64_t dataSize_ = 0;
    std::uint64_t initializedSize_ = 0;
    std::uint64_t volumeEnd_ = ~std::uint64_t{0};
    std::optional<Bytes> resident_;
    std::vector<TRunRecord> runs_;
};

} // namespace partiscope
