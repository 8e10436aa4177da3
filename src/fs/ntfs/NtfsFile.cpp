/*
 * Reads the content of NTFS streams from the resident value or from the runs on disk, and unpacks
 * compressed ones. ReadFile goes on from `position_`: a plain stream is read run by run, a
 * compressed one unit by unit, where the stored clusters are gathered into `packed_` and then
 * decoded. Damage in a unit is reported and reading goes on, but a failed disk read or a missing
 * run sets `failed_`, after which the file gives nothing more. SkipHole moves the same position
 * past zeros without reading them.
 */
#include "fs/ntfs/NtfsFile.h"

#include "foundation/Format.h"

namespace partiscope {
namespace {

constexpr std::size_t MaxUnitBytes = std::size_t{4} << 20;

std::size_t UnitBytes(const TAttrStream& stream, std::size_t clusterBytes) {
    const unsigned shift = stream.CompressionUnit();
    // With clusters of 4096 bytes, a shift of 4 gives 65536 and a shift of 10 just reaches the
    // limit; 11 gives 0. The shift is tested first, since one as wide as the type would be
    // undefined.
    return shift <= 16 && clusterBytes << shift <= MaxUnitBytes ? clusterBytes << shift : 0;
}

MutableBytes UpTo(MutableBytes buffer, std::uint64_t limit) {
    return buffer.first(std::min<std::uint64_t>(buffer.size(), limit));
}

/// The part of a buffer for `offset` that lies below `initialized`. The rest is zeroed.
MutableBytes InitializedPart(std::uint64_t initialized, std::uint64_t offset, MutableBytes buffer) {
    // The inner minimum keeps the subtraction from wrapping when `offset` is past `initialized`.
    // With 5000 initialized, a 4096-byte buffer for offset 4096 keeps 904 bytes and has 3192
    // zeroed.
    const MutableBytes part = UpTo(buffer, initialized - std::min(initialized, offset));
    std::ranges::fill(buffer.subspan(part.size()), 0);
    return part;
}

/// What lies past the end of the volume is zeros, of which the stream's opening has told.
std::error_code ReadClusters(TDskIO& disk, const TAttrStream& stream, std::uint64_t at, MutableBytes buffer,
                             Findings& found) {
    const MutableBytes inside = UpTo(buffer, stream.VolumeEnd() - std::min(stream.VolumeEnd(), at));
    std::ranges::fill(buffer.subspan(inside.size()), 0);
    return disk.ReadBytes(inside, at, found);
}

StreamRead ReadInitialized(TDskIO& disk, const TAttrStream& stream, std::uint64_t initialized, std::uint64_t offset,
                           MutableBytes buffer, Findings& found) {
    std::size_t done = 0;
    while (done < buffer.size()) {
        const std::uint64_t at = offset + done;
        const TRunRecord* run = stream.RunFrom(at);
        // No run here or further on: the count stays short with no error, which is how callers
        // tell this from a failed read.
        if (run == nullptr)
            break;
        // Where an extent is missing, what follows it is still the stream's; the opening has told of the gap.
        if (run->StartOffset > at) {
            const MutableBytes gap = UpTo(buffer.subspan(done), run->StartOffset - at);
            std::ranges::fill(gap, 0);
            done += gap.size();
            continue;
        }
        const MutableBytes part = UpTo(buffer.subspan(done), run->EndOffset - at);
        if (!run->VolumeOffset)
            std::ranges::fill(part, 0);
        else if (const auto error = ReadClusters(disk, stream, *run->VolumeOffset + at - run->StartOffset,
                                                 InitializedPart(initialized, at, part), found))
            return {done, error};
        done += part.size();
    }
    return {done, {}};
}

} // namespace

StreamRead ReadStream(TDskIO& disk, const TAttrStream& stream, std::uint64_t offset, MutableBytes buffer,
                      Findings& found) {
    if (const Bytes* value = stream.ResidentValue()) {
        const ByteView part = ByteView(*value).Clipped(offset, buffer.size());
        std::ranges::copy(part.Span(), buffer.begin());
        return {part.Size(), {}};
    }
    return ReadInitialized(disk, stream, stream.InitializedSize(), offset, buffer, found);
}

StreamRead ReadRuns(TDskIO& disk, const TAttrStream& stream, std::uint64_t offset, MutableBytes buffer,
                    Findings& found) {
    // The end of the request serves as the initialized size, so nothing that the clusters hold is
    // zeroed.
    return ReadInitialized(disk, stream, offset + buffer.size(), offset, buffer, found);
}

TNtfsFile::TNtfsFile(TDskIO& disk, TAttrStream stream, std::int64_t recordNumber, Findings& found)
    : disk_(disk), found_(found), stream_(std::move(stream)), recordNumber_(recordNumber),
      unitBytes_(UnitBytes(stream_, disk.ClusterSize())) {
    // Encryption is only reported; the bytes are then read as they are stored.
    if (stream_.IsEncrypted())
        found_.Add(Findings::Doubt, rmNTFS, ErrorCode::Encrypted, {});
    failed_ = unitBytes_ == 0;
    if (failed_)
        found_.Add(Findings::Damage, rmNTFS, ErrorCode::Decompression, {});
}

std::size_t TNtfsFile::ReadFile(MutableBytes buffer) {
    if (failed_)
        return 0;
    // Rounding must come before the cut to the file's size. With units of 65536 and a file of
    // 70000 bytes, the last 4464 would otherwise round down to nothing and never be read. A buffer
    // smaller than one unit gives 0 without a failure.
    if (stream_.IsCompressed())
        buffer = buffer.first(buffer.size() - buffer.size() % unitBytes_);
    buffer = UpTo(buffer, stream_.DataSize() - position_);

    const StreamRead read =
        stream_.IsCompressed() ? ReadUnits(buffer) : ReadStream(disk_, stream_, position_, buffer, found_);
    failed_ = read.Count < buffer.size();
    if (failed_)
        found_.Add(Findings::Unread, rmNTFS, ErrorCode::Read, read.Error, FormatText("File: %d", recordNumber_));
    position_ += read.Count;
    return read.Count;
}

StreamRead TNtfsFile::ReadUnits(MutableBytes buffer) {
    for (std::size_t done = 0; done < buffer.size(); done += unitBytes_) {
        const MutableBytes plain = UpTo(buffer.subspan(done), unitBytes_);
        if (const StreamRead read = ReadUnit(position_ + done, plain); read.Count < plain.size())
            return {done + read.Count, read.Error};
    }
    return {buffer.size(), {}};
}

StreamRead TNtfsFile::ReadUnit(std::uint64_t offset, MutableBytes plain) {
    const auto stored = stream_.StoredBytes(offset, offset + unitBytes_);
    if (!stored)
        return {};
    // A unit that did not shrink is stored as it is, and a unit of zeros not at all.
    if (*stored == unitBytes_ || *stored == 0)
        return ReadStream(disk_, stream_, offset, plain, found_);

    packed_.resize(*stored);
    if (const StreamRead read = GatherPackedData(offset); read.Error)
        return {0, read.Error};
    const bool sound = decoder_.LzntDecompressUnit(packed_, InitializedPart(stream_.InitializedSize(), offset, plain));
    // Where the chunks could not be followed to the end of the unit, its zeros are none of the file's.
    if (decoder_.Cut() || UnitEndedTooEarly()) {
        found_.Add(Findings::Unread, rmNTFS, ErrorCode::Decompression, {},
                   FormatText("Offset: %d  Size %d", offset, unitBytes_));
    } else if (!sound) {
        found_.Add(Findings::Damage, rmNTFS, ErrorCode::Decompression, {});
        found_.Add(Findings::Doubt, rmNTFS, ErrorCode::Decompression, {},
                   FormatText("Offset: %d  Size %d", offset, unitBytes_));
    }
    // The full size is returned even for a damaged unit, so that the units after it are still
    // read.
    return {plain.size(), {}};
}

/// A zeroed chunk header reads as the end mark. A sound unit may end early too, and have anything in the slack of its
/// last cluster, but it takes no cluster that it does not need.
bool TNtfsFile::UnitEndedTooEarly() const {
    constexpr std::size_t EndMarkBytes = 2;
    const ByteView unread = decoder_.Unread();
    if (unread.Size() < disk_.ClusterSize())
        return false;
    // The end mark alone may have needed one more cluster. With clusters of 4096, chunks that end
    // at 8192 leave 4096 bytes, and chunks that end at 8191 leave 4097; at 4098 the mark would
    // have fitted before the last cluster. The first test rules out a unit that gave no chunk at
    // all.
    const bool clusterForTheMark = unread.Size() < packed_.size() &&
                                   unread.Size() < disk_.ClusterSize() + EndMarkBytes &&
                                   std::ranges::count(unread.Span(), 0) == std::ssize(unread.Span());
    return !clusterForTheMark;
}

StreamRead TNtfsFile::GatherPackedData(std::uint64_t offset) {
    for (std::size_t done = 0; done < packed_.size();) {
        // ReadUnit calls this only after StoredBytes has given the size of `packed_`, and the runs
        // from `offset` on must supply that many bytes. Sparse runs add nothing: 5 stored and 11
        // sparse clusters of 4096 give 20480 bytes.
        const TRunRecord& run = *stream_.RunAt(offset);
        if (run.VolumeOffset) {
            const MutableBytes part = UpTo(std::span(packed_).subspan(done), run.EndOffset - offset);
            if (const auto error =
                    ReadClusters(disk_, stream_, *run.VolumeOffset + offset - run.StartOffset, part, found_))
                return {done, error};
            done += part.size();
        }
        offset = run.EndOffset;
    }
    return {packed_.size(), {}};
}

bool TNtfsFile::SkipHole() {
    const TRunRecord* run = failed_ ? nullptr : stream_.RunAt(position_);
    if (run == nullptr || (run->VolumeOffset && position_ < stream_.InitializedSize()))
        return false;
    // A hole may end inside a unit whose other clusters are stored, so the skip stops at the last
    // unit boundary before that: with units of 65536, a hole that ends at 200704 is skipped to
    // 196608. This keeps `position_` at the start of a unit, as ReadUnits needs.
    const std::uint64_t end = std::min(stream_.DataSize(), run->EndOffset - run->EndOffset % unitBytes_);
    if (end <= position_)
        return false;
    position_ = end;
    return true;
}

} // namespace partiscope
