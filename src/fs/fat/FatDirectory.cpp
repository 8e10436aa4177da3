#include "fs/fat/FatDirectory.h"

#include "foundation/FileNames.h"
#include "foundation/Format.h"
#include "foundation/Unicode.h"

#include <bit>

namespace partiscope {
namespace {

/// Read-only, hidden, system, label, folder and archive; no system sets the other two.
constexpr std::uint8_t AllAttributes = 0x3F;
constexpr std::uint8_t DeletedMark = 0xE5;
/// Stands for a name that really begins with the byte of the deleted mark.
constexpr std::uint8_t EscapedMark = 0x05;
constexpr std::uint8_t LastPieceFlag = 0x40;
constexpr std::uint8_t SmallLettersInBase = 0x08;
constexpr std::uint8_t SmallLettersInExtension = 0x10;
constexpr std::size_t MaxNameUnits = 259;

/// Nothing counts after it. One that still has a cluster is what is left of a deleted entry.
bool IsEndMarker(ByteView entry) {
    return entry.U8(0) == 0;
}

bool IsBlank(ByteView entry) {
    return IsEndMarker(entry) && entry.U16(0x1A) == 0;
}

/// No short entry has all four of these attributes, so a turned bit elsewhere leaves it a piece.
bool IsLongNamePiece(ByteView entry) {
    return (entry.U8(0x0B) & AllAttributes) == 0x0F;
}

/// A piece whose fields that are always 0 are not.
bool IsOddPiece(ByteView entry) {
    return entry.U8(0x0B) != 0x0F || entry.U8(0x0C) != 0 || entry.U16(0x1A) != 0;
}

bool LooksLikeAnEntry(ByteView entry) {
    if (IsLongNamePiece(entry))
        return entry.U16(0x1A) == 0;
    return entry.U8(0x0B) < 0x40 && (entry.U8(0x0C) & ~(SmallLettersInBase | SmallLettersInExtension)) == 0 &&
           std::ranges::all_of(entry.Sub(1, 10).Span(), [](std::uint8_t c) { return c >= ' '; });
}

std::uint8_t ShortNameChecksum(ByteView entry) {
    std::uint8_t sum = 0;
    for (const std::uint8_t byte : entry.Sub(0, 11).Span())
        sum = static_cast<std::uint8_t>(std::rotr(sum, 1) + byte);
    return sum;
}

bool IsDeletedEntry(ByteView entry) {
    return entry.U8(0) == DeletedMark;
}

/// The pieces of a long name are numbered from its end, which is marked, down to 1. The checksum has told which are
/// the entry's, so the mark of the end is what shows them all present; a wrong number alone loses nothing.
bool IsWholeName(std::span<const ByteView> pieces) {
    return !pieces.empty() && (pieces.front().U8(0) & LastPieceFlag) != 0;
}

bool HasOddSequence(std::span<const ByteView> pieces) {
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const std::uint8_t sequence = pieces[i].U8(0);
        if ((sequence & ~LastPieceFlag) != pieces.size() - i || ((sequence & LastPieceFlag) != 0) != (i == 0))
            return true;
    }
    return false;
}

/// In the code pages of East Asia a byte from 0x81 on may begin a character of two bytes, whose second is any from 0x40
/// on but 0x7F and 0xFF. A writer never splits one between the name and its extension.
constexpr std::uint8_t FirstOfTwo = 0x81;
constexpr std::size_t BaseBytes = 8;

bool MayBeSecondOfTwo(std::uint8_t c) {
    return c >= 0x40 && c != 0x7F && c != 0xFF;
}

/// Characters that no system writes into a short name, as where a bit has turned: what no name may hold, control bytes
/// and a blank in front. Small letters are no fault: a writer that spells a character in ASCII, such as "fi" for the
/// ligature, leaves them in the short name, whatever the flags say. Bytes from 0x80 are letters of the code page, and
/// the byte after one from 0x81 on may be the second half of a character, such as 0x5C of "\x95\x5C" in code page 932,
/// so it is not judged alone. A folder's own two entries, named by dots, are no names, and the walk passes them over.
bool HasForbiddenCharacter(ByteView entry) {
    constexpr std::string_view Forbidden = "\"*/:<>?\\|.\x7F";
    const std::string_view name = entry.Sub(0, 11).Text();
    if ((entry.U8(0x0B) & faVolumeId) != 0)
        return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<std::uint8_t>(i == 0 && name[i] == EscapedMark ? DeletedMark : name[i]);
        if (c < ' ' || Forbidden.find(static_cast<char>(c)) != std::string_view::npos)
            return true;
        if (c >= FirstOfTwo && i + 1 < name.size() && i + 1 != BaseBytes &&
            MayBeSecondOfTwo(static_cast<std::uint8_t>(name[i + 1])))
            ++i;
    }
    return name.front() == ' ';
}

/// The pieces directly before a live entry that were written for it; the others are left over from other files.
std::span<const ByteView> OwnPieces(ByteView entry, std::span<const ByteView> pieces) {
    const std::uint8_t checksum = ShortNameChecksum(entry);
    std::size_t first = pieces.size();
    while (first > 0 && pieces[first - 1].U8(0x0D) == checksum && !IsDeletedEntry(pieces[first - 1])) {
        if ((pieces[--first].U8(0) & LastPieceFlag) != 0)
            break;
    }
    return pieces.subspan(first);
}

/// The pieces lie on disk with the name's end first.
std::string LongName(std::span<const ByteView> pieces) {
    Bytes units;
    for (auto piece = pieces.rbegin(); piece != pieces.rend() && units.size() < 2 * MaxNameUnits; ++piece) {
        for (const ByteView part : {piece->Sub(0x01, 10), piece->Sub(0x0E, 12), piece->Sub(0x1C, 4)})
            units.insert(units.end(), part.Span().begin(), part.Span().end());
    }
    std::size_t length = 0;
    while (length < MaxNameUnits && ByteView(units).U16(2 * length) != 0)
        ++length;
    std::string name;
    AssignFromUtf16(name, ByteView(units).Sub(0, 2 * length));
    return name;
}

/// What the pieces that are not marked deleted spell, whether they make a whole name or not.
std::string LiveName(std::span<const ByteView> pieces) {
    std::vector<ByteView> live;
    std::ranges::copy_if(pieces, std::back_inserter(live), [](ByteView piece) { return !IsDeletedEntry(piece); });
    return live.empty() ? std::string() : LongName(live);
}

/// In the code page's bytes.
std::string ShortNamePart(ByteView field) {
    std::string part(UpToNul(field.Text()));
    part.erase(part.find_last_not_of(' ') + 1);
    return part;
}

/// The flags are for the letters of the code page, not for its bytes.
std::string Decoded(std::string_view part, bool smallLetters) {
    return smallLetters ? LowerCase(FromCodePage437(part)) : FromCodePage437(part);
}

/// A name like "readme.txt" gets no long name, only flags that say which of its parts are in small letters.
std::string ShortName(ByteView entry) {
    // A label's eleven bytes are one name.
    if ((entry.U8(0x0B) & (faVolumeId | faDirectory)) == faVolumeId) {
        std::string label = ShortNamePart(entry.Sub(0, 11));
        if (!label.empty() && entry.U8(0) == DeletedMark)
            label[0] = 'x';
        return FromCodePage437(label);
    }
    std::string name = ShortNamePart(entry.Sub(0, 8));
    if (name.empty())
        return {};
    if (entry.U8(0) == DeletedMark)
        name[0] = 'x';
    else if (entry.U8(0) == EscapedMark)
        name[0] = static_cast<char>(DeletedMark);
    std::string decoded = Decoded(name, (entry.U8(0x0C) & SmallLettersInBase) != 0);
    if (const std::string extension = ShortNamePart(entry.Sub(8, 3)); !extension.empty())
        decoded.append(".").append(Decoded(extension, (entry.U8(0x0C) & SmallLettersInExtension) != 0));
    return decoded;
}

} // namespace

std::optional<FileTime> DosDateTimeToFileTime(std::uint16_t date, std::uint16_t time) {
    using namespace std::chrono;
    const year_month_day calendarDay(year(1980 + (date >> 9)), month(date >> 5 & 0x0FU), day(date & 0x1FU));
    const hours hour(time >> 11);
    const minutes minute(time >> 5 & 0x3F);
    const seconds second(2 * (time & 0x1F));
    if (!calendarDay.ok() || hour >= days(1) || minute >= hours(1) || second >= minutes(1))
        return std::nullopt;
    return ToFileTime(sys_days(calendarDay) + hour + minute + second);
}

void FolderBytes::Append(ByteView bytes, std::uint64_t place) {
    for (std::size_t at = 0; at < bytes.Size(); at += StandardSector)
        Places.push_back(place + at);
    Data.insert(Data.end(), bytes.Span().begin(), bytes.Span().end());
}

bool HoldsOnlyItsDots(ByteView cluster) {
    for (std::size_t at = 2 * FatEntryBytes; cluster.Has(at, FatEntryBytes) && cluster.U8(at) != 0;
         at += FatEntryBytes) {
        if (!IsDeletedEntry(cluster.Sub(at, FatEntryBytes)))
            return false;
    }
    return true;
}

std::size_t KeepSectorsWithEntries(FolderBytes& folder, bool dropEmpty) {
    std::vector<bool> keep(folder.Places.size());
    std::size_t foreign = 0;
    for (std::size_t piece = 0; piece < folder.Places.size(); ++piece) {
        const ByteView sector = ByteView(folder.Data).Clipped(piece * StandardSector, StandardSector);
        int votes = 0;
        for (std::size_t at = 0; at < sector.Size(); at += FatEntryBytes) {
            if (const ByteView entry = sector.Sub(at, FatEntryBytes); !IsBlank(entry))
                votes += LooksLikeAnEntry(entry) ? 1 : -1;
        }
        foreign += votes < 0 ? 1 : 0;
        keep[piece] = votes > 0 || (votes == 0 && !dropEmpty);
    }
    // A sound folder keeps all, and is not copied for it.
    if (std::ranges::find(keep, false) == keep.end())
        return foreign;
    FolderBytes kept;
    for (std::size_t piece = 0; piece < folder.Places.size(); ++piece) {
        if (keep[piece])
            kept.Append(ByteView(folder.Data).Clipped(piece * StandardSector, StandardSector), folder.Places[piece]);
    }
    folder = std::move(kept);
    return foreign;
}

TFatDirHandle::TFatDirHandle(const FatClusters& clusters, bool wideClusters, FolderBytes folder, std::int64_t dirId,
                             bool deleted)
    : area_(clusters), wideClusters_(wideClusters), folder_(std::move(folder)), dirId_(dirId), deleted_(deleted) {}

bool TFatDirHandle::FindNext(TFsFindData& rec) {
    std::vector<ByteView> pieces;
    while (ByteView(folder_.Data).Has(current_, FatEntryBytes)) {
        const ByteView entry = ByteView(folder_.Data).Sub(current_, FatEntryBytes);
        const std::uint64_t place = folder_.Places[current_ / StandardSector] + current_ % StandardSector;
        current_ += FatEntryBytes;
        if (IsEndMarker(entry) && !pastEndMarker_) {
            NoteOrphans(pieces);
            pastEndMarker_ = true;
        }
        if (IsLongNamePiece(entry)) {
            oddPieces_ += !pastEndMarker_ && !IsDeletedEntry(entry) && IsOddPiece(entry) ? 1 : 0;
            pieces.push_back(entry);
        } else if (!IsBlank(entry)) {
            Decode(entry, pieces, rec);
            rec.Place = place;
            return true;
        }
    }
    if (!pastEndMarker_)
        NoteOrphans(pieces);
    return false;
}

/// Live pieces of a long name that no live entry follows are what is left of a file whose entry is gone.
void TFatDirHandle::NoteOrphans(std::span<const ByteView> pieces) {
    if (const std::string name = LiveName(pieces); !name.empty())
        orphans_.push_back(name);
}

void TFatDirHandle::Decode(ByteView entry, std::span<const ByteView> pieces, TFsFindData& rec) {
    const bool deleted = deleted_ || pastEndMarker_ || IsDeletedEntry(entry);
    liesBehindEnd_ = pastEndMarker_ && entry.U8(0) != 0 && !IsDeletedEntry(entry);
    // Outside FAT32 the high word is the handle of extended attributes.
    const std::uint32_t cluster = (wideClusters_ ? std::uint32_t{entry.U16(0x14)} << 16 : 0) | entry.U16(0x1A);

    rec = {.Size = entry.U32(0x1C),
           .CreationTime = DosDateTimeToFileTime(entry.U16(0x10), entry.U16(0x0E)).value_or(0),
           .FileId = static_cast<std::int32_t>(cluster),
           .ParentId = dirId_,
           .Attributes = entry.U8(0x0B) | (deleted ? faDeleted : 0),
           .Times = TimeBase::WallClock};
    rec.LastWriteTime = DosDateTimeToFileTime(entry.U16(0x18), entry.U16(0x16)).value_or(rec.CreationTime);
    rec.LastAccessTime = rec.LastWriteTime;
    if (deleted)
        rec.Damage = area_.Fat.ComputeDamage(cluster, entry.U32(0x1C) / area_.ClusterBytes());

    // Deleting overwrites the first byte of the short name, so the checksum can no longer be tested.
    const std::span<const ByteView> own = deleted ? pieces : OwnPieces(entry, pieces);
    shortName_ = entry.Sub(0, 11).Text();
    const bool whole = deleted || own.empty() || IsWholeName(own);
    const auto leftOver = pieces.first(pieces.size() - own.size());
    lostLongName_ = !deleted && (!whole || !std::ranges::all_of(leftOver, IsDeletedEntry));
    lostName_ = lostLongName_ ? LiveName(pieces) : std::string();
    oddAttributes_ = !deleted && (entry.U8(0x0B) & ~AllAttributes) != 0;
    if (!pastEndMarker_ && IsDeletedEntry(entry))
        NoteOrphans(pieces);
    oddSequence_ = !deleted && whole && HasOddSequence(own);
    forbiddenName_ = !deleted && HasForbiddenCharacter(entry);
    rec.FileName = whole ? LongName(own) : "";
    if (rec.FileName.empty())
        rec.FileName = ShortName(entry);
    if (rec.FileName.empty())
        rec.FileName = FormatText("RECOVERED_FOLDER_%d", rec.FileId);
    rec.FileName = PathComponent(std::move(rec.FileName));
}

} // namespace partiscope
