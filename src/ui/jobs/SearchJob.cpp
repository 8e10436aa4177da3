/*
 * Searches a folder tree of one partition for entries that match by name, attributes, size, date
 * and text. Scan starts walk_ and hands the listener the start folder's own record. Walk then
 * takes entry after entry to SearchEntry, which reports hits and enters subfolders. The methods
 * share walk_ for the current path, found_ for what the reads met and place_ for what GoOn is
 * shown. When GoOn answers false, a pause throws and the work unwinds to Scan.
 */
#include "ui/jobs/SearchJob.h"

#include "foundation/Format.h"
#include "ui/jobs/FileVerdict.h"

#include <cstring>
#include <utility>

namespace partiscope {
namespace {

constexpr int EntriesPerPause = 100;

} // namespace

SearchJob::SearchJob(TNerovate& volumes, int partition, TSearchCriteria criteria, Listener listener)
    : volumes_(volumes), partition_(partition), criteria_(std::move(criteria)), listener_(std::move(listener)),
      masks_(criteria_.Mask), checks_(volumes, found_,
                                      [this](std::size_t folders) {
                                          place_ = CheckingText(folders);
                                          stop_.Pause();
                                      }),
      walk_(volumes, partition, found_, checks_),
      stop_(volumes.Disks(), [this] { return listener_.GoOn(place_.empty() ? walk_.Path() : place_); }) {
    // finder_ exists only for a text that is not empty, as FileHoldsText takes one from its
    // length.
    if (criteria_.Has(sfText) && !criteria_.Text.empty())
        finder_.emplace(criteria_.Text);
}

bool SearchJob::Scan(const FolderPath& start, const ListingRules& rules) {
    bool started = false;
    const bool finished = stop_.Run([&] {
        walk_.Check();
        if (start.IsRoot())
            checks_.TakeInRoot(partition_);
        // The checks left their own text in place_. Once it is empty, GoOn is shown the walk's
        // path again.
        place_.clear();
        TFsFindData own;
        started = walk_.Begin(start, own);
        if (started)
            listener_.Found(own);
        Walk(ListingFilter(rules, volumes_.GetVolumeKind(partition_)));
    });
    place_.clear();
    return started && finished;
}

void SearchJob::Walk(const ListingFilter& filter) {
    for (TFsFindData entry; !walk_.Done();) {
        // An entry that throws is logged and the walk goes on with the next, while failed_ makes
        // Spoilt() true. A hidden system file is neither tested nor entered.
        if (walk_.Next(entry) && !filter.HidesAsSystemFile(entry) && !Guarded("Scan: ", [&] { SearchEntry(entry); })) {
            failed_ = true;
            LogDebug("AtDir: " + walk_.Path());
        }
    }
}

void SearchJob::SearchEntry(const TFsFindData& entry) {
    // The text comes last, because it means reading the file.
    const bool matches = masks_.Matches(entry.FileName) && SearchMatchAttributes(entry.Attributes) &&
                         SearchMatchSize(entry.Size) && SearchMatchDate(entry);
    // A file that is not read is still named where the check doubts it, as a save of the folder names it.
    if (!(matches && finder_ && !entry.IsFolder()) && walk_.Checked() != nullptr)
        volumes_.JudgeEntry(partition_, entry, found_, *walk_.Checked());
    if (matches && SearchTextInFile(entry))
        AddHit(entry);

    // Folders are entered whether they match or not, or a mask such as "*.txt" would miss what
    // lies below them. This comes after AddHit, which needs walk_.Path() to be still the entry's
    // own folder.
    const bool entered = entry.IsFolder() && criteria_.LookSubDirs && walk_.Enter(entry);
    if (++searchCounter_ % EntriesPerPause == 0 || entered)
        stop_.Pause();
}

void SearchJob::AddHit(TFsFindData entry) {
    // For A.TXT in "\DOS\" the name becomes "DOS\A.TXT", without the leading backslash, and
    // NameOffset is 5 - 1 = 4, where A.TXT begins. In the root the path is "\", so the offset is 0
    // and the name stays as it is.
    entry.NameOffset = static_cast<std::uint32_t>(walk_.Path().size() - 1);
    entry.FileName.insert(0, walk_.Path(), 1);
    entry.PartIndex = partition_;
    listener_.Found(std::move(entry));
}

bool SearchJob::SearchMatchAttributes(std::uint32_t attributes) const {
    // The filter alone would not keep deleted entries out: one that also has faArchive shares that
    // bit with ExistingEntries.
    if (criteria_.ExcludeDeleted && (attributes & faDeleted) != 0)
        return false;
    return ((attributes != 0 ? attributes : faArchive) & criteria_.AttrFilter) != 0;
}

bool SearchJob::SearchMatchSize(std::uint64_t size) const {
    // The size is unsigned and the bounds are signed. These functions compare by value, where a
    // plain comparison would turn a negative bound into a huge one.
    return (!criteria_.Has(sfMinSize) || std::cmp_greater_equal(size, criteria_.MinSize)) &&
           (!criteria_.Has(sfMaxSize) || std::cmp_less_equal(size, criteria_.MaxSize));
}

bool SearchJob::SearchMatchDate(const TFsFindData& entry) const {
    // Both bounds must hold for the same time. An entry written before DateFrom and created after
    // DateTo does not match by those two.
    const auto inRange = [&](FileTime stored) {
        return (!criteria_.Has(sfDateFrom) || ToWallClock(stored, entry.Times) >= criteria_.DateFrom) &&
               (!criteria_.Has(sfDateTo) || ToWallClock(stored, entry.Times) <= criteria_.DateTo);
    };
    return inRange(entry.LastWriteTime) || inRange(entry.LastAccessTime) || inRange(entry.CreationTime);
}

bool SearchJob::SearchTextInFile(const TFsFindData& entry) {
    if (!finder_)
        return true;
    if (entry.IsFolder())
        return false;
    // Read as a save reads it, so that the text of a hit is in what a save writes for it.
    Findings damage = Findings::Within(found_);
    place_ = entry.FileName;
    bool opened = false;
    bool whole = false;
    bool found = false;
    const bool threw = !Guarded("Scan: ", [&] {
        const TFsFileHandle file = volumes_.OpenFile(partition_, frmChain, entry, damage, walk_.Checked());
        opened = file != nullptr;
        found = opened && FileHoldsText(*file, entry, whole);
    });
    // A stop passes over this line, which is why Scan clears place_ as well.
    place_.clear();
    // A hit needs no more of the file.
    const Reading reading = threw || !opened ? Reading::Failed : found || whole ? Reading::Whole : Reading::Short;
    const std::string path = entry.PathText();
    // Told as the search's own findings, so that they spoil it as the readers' do.
    switch (JudgeFile(damage, reading, entry.IsDeleted())) {
    case FileVerdict::NotAll:
        found_.Add(Findings::Unread, FormatText(LngText(Msg::CannotSearchAllOfFile), path));
        break;
    case FileVerdict::MayNotBeRight:
        found_.Add(Findings::Damage, FormatText(LngText(Msg::SearchedButMayNotBeRight), path));
        break;
    case FileVerdict::AsFarAsItGoes:
        found_.Add(Findings::Doubt, FormatText(LngText(Msg::DeletedSearchedAsFarAsItGoes), path));
        break;
    case FileVerdict::Silent: break;
    }
    return found;
}

bool SearchJob::FileHoldsText(FileReader& file, const TFsFindData& entry, bool& whole) {
    // Each block is read in behind the end of the one before, so that a text across the two is found. The block
    // begins on a page.
    const std::size_t overlap = finder_->Length() - 1;
    // The overlap rounded up to whole pages. A text of length 5 has an overlap of 4 and takes one
    // page in front of the block.
    const std::size_t front = UnitsFor(overlap, PageBytes) * PageBytes;
    const MutableBytes buffer = PageAligned(buffer_, front + file.GetReadBlockSize());

    for (std::size_t kept = 0; !file.IsEof();) {
        if (file.SkipHole()) {
            // The bytes before a hole do not adjoin those after it, so they must not be searched
            // as one piece.
            kept = 0;
            continue;
        }
        stop_.Pause();
        const std::size_t count = file.ReadFile(buffer.subspan(front));
        // whole stays false here, so SearchTextInFile counts the file as read short.
        if (count == 0) {
            LogDebug(
                FormatText("Text Search Error in %s with inode: %d at pos: %d", entry.FileName, entry.FileId, count));
            return false;
        }
        if (finder_->FindTextNoCase(ByteView(buffer).Sub(front - kept, kept + count)))
            return true;
        // Keeps the tail of all that was just searched, not only of the last block. With an
        // overlap of 4 and blocks of 3 bytes, the first round keeps 3 and the second min(4, 6) =
        // 4, which reach into the block before. Source and target can then overlap, hence memmove.
        kept = std::min(overlap, kept + count);
        std::memmove(buffer.data() + front - kept, buffer.data() + front + count - kept, kept);
    }
    whole = true;
    return false;
}

} // namespace partiscope
