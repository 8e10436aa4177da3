#pragma once

#include "fs/FileSystem.h"
#include "fs/ntfs/AttrStream.h"
#include "fs/ntfs/Lznt1.h"

namespace partiscope {

struct StreamRead {
    /// Fewer than asked for when the rest cannot be read.
    std::size_t Count = 0;
    /// The system's reason; none when the stream has no run at that place.
    std::error_code Error;
};

/// Reads a stream as it is stored, without decompressing it. Sparse runs and the part that was never initialized
/// give zeros. Only the sectors that come back as zeros go to `found`.
StreamRead ReadStream(TDskIO& disk, const TAttrStream& stream, std::uint64_t offset, MutableBytes buffer,
                      Findings& found);
/// The same for what the clusters hold, whatever the stream's sizes say.
StreamRead ReadRuns(TDskIO& disk, const TAttrStream& stream, std::uint64_t offset, MutableBytes buffer,
                    Findings& found);

/// The content of one attribute, decompressed where it is compressed.
class TNtfsFile final : public FileReader {
public:
    /// What the reading finds goes to `found`.
    TNtfsFile(TDskIO& disk, TAttrStream stream, std::int64_t recordNumber, Findings& found);

    std::size_t ReadFile(MutableBytes buffer) override;
    bool IsEof() const override { return position_ >= stream_.DataSize(); }
    std::uint64_t GetFileSize() const override { return stream_.DataSize(); }
    std::size_t GetReadBlockSize() const override { return std::max(MinBlockSize, unitBytes_); }
    bool SkipHole() override;

private:
    StreamRead ReadUnits(MutableBytes buffer);
    /// `plain` ends with the unit or with the file.
    StreamRead ReadUnit(std::uint64_t offset, MutableBytes plain);
    StreamRead GatherPackedData(std::uint64_t offset);
    bool UnitEndedTooEarly() const;

    TDskIO& disk_;
    Findings& found_;
    TAttrStream stream_;
    std::int64_t recordNumber_;
    /// One cluster when the stream is not compressed; 0 when its unit is larger than any real one.
    std::size_t unitBytes_;
    std::uint64_t position_ = 0;
    bool failed_ = false;
    Bytes packed_;
    LzntDecoder decoder_;
};

} // namespace partiscope
