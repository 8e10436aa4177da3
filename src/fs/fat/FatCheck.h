#pragma once

#include "fs/FolderVisits.h"
#include "fs/fat/FatTable.h"

#include <span>
#include <string>
#include <unordered_map>

namespace partiscope {

/// How the chain of a live file or folder fits it. A file's chain holds exactly the clusters that its size needs, and
/// a folder's ends where the table says so.
struct ChainFit {
    enum Kind : std::uint8_t { Fits, NoClusters, EndsEarly, MeetsFree, LeavesVolume, Loops, RunsOn };

    Kind Fault = Fits;
    /// The clusters of the chain that belong to the entry.
    std::uint32_t Length = 0;
    /// The cluster after which the chain goes wrong.
    std::uint32_t At = 0;

    /// Whether the chain stops before its end, so that the rest may lie on where nothing leads to it.
    bool Breaks() const { return Fault == EndsEarly || Fault == MeetsFree || Fault == LeavesVolume || Fault == Loops; }
    /// Empty when it fits. `needed` is the file's count of clusters; folders have none.
    std::string Text(std::optional<std::uint32_t> needed) const;
};

/// `needed` is empty for a folder, whose chain may have up to `limit` clusters. The links of `other` are followed
/// where it has them.
ChainFit FitChain(const FatTable& fat, std::uint32_t first, std::optional<std::uint32_t> needed, std::uint32_t limit,
                  const FatLinks* other = nullptr);

/// One thing that a checker finds wrong with a file or folder, or odd about it. Words are made of it only where a line
/// is written, by `FaultText`.
struct FatFault {
    enum Kind : std::uint8_t {
        /// How the chain fails to fit, as `ChainFit` tells: `Cluster` is where, `Count` its clusters up to there.
        NoClusters,
        EndsEarly,
        MeetsFree,
        LeavesVolume,
        Loops,
        RunsOn,
        /// `Count` clusters from `Cluster` on carry on where the chain breaks.
        RestLiesOn,
        /// Where the chain meets a free cluster, the file would read on into `Cluster`, as `Name` would.
        ReadOnShared,
        /// `Cluster` is claimed by `Name` as well.
        SharesCluster,
        /// Of a file: `Cluster`, which `Count` files would take, goes to none of them, since all that the files would
        /// take is more than the volume holds. The file is read up to there.
        Withheld,
        /// Of a file that the check did not get to: none of it is read.
        NotRead,
        SharesName,
        /// `Name` is what the lost long name spelt, if anything.
        LostLongName,
        ForbiddenName,
        TooLarge,
        CopiesDisagree,
        /// A folder's entry that leads to the root, or to no cluster, which is the root's number on every FAT.
        LeadsToRoot,
        /// Of a folder: it holds the entry `Name`, whose attributes no system sets.
        OddAttributes,
        /// Of a folder: it holds the label `Name`, whose attributes no label has.
        OddLabel,
        /// Of a folder: it holds the long name `Name` of an entry that is gone.
        GoneName,
        /// Of a folder: it holds pieces of long names whose fields that are always 0 are not.
        OddPieces,
        EntriesBehindEnd,
        /// Of a folder: it does not begin with its own two entries.
        NoOwnEntries,
        /// Of a folder: its "." entry gives `Cluster`, not its own first cluster `Count`.
        OwnEntryElsewhere,
        /// Of a folder: its ".." entry gives `Cluster`, not `Count` of the folder above it.
        ParentEntryElsewhere,
        /// Of a folder: `Count` of its sectors hold something other than folder entries.
        ForeignSectors,
        /// Of a folder: more than `Count` folders share `Cluster` of its chain, which is left out with the rest.
        SharedByMany,
        Unchecked,
        /// A doubt: the pieces of the long name are numbered wrongly, but it is whole.
        OddSequence,
    };

    Kind What;
    std::uint32_t Cluster = 0;
    std::uint32_t Count = 0;
    /// The file's count of clusters, which its chain is measured against; folders have none.
    std::optional<std::uint32_t> Needed;
    /// The other claimant's path, or a name that the folder holds.
    std::string Name;
    /// `Name` is a volume label's, not a path.
    bool NameIsLabel = false;

    bool operator==(const FatFault&) const = default;
};

/// How the chain fails to fit; nothing when it fits.
std::optional<FatFault> ChainFault(const ChainFit& fit, std::optional<std::uint32_t> needed);

/// Whom a line about faults names: a path such as `\DOCS\A.TXT`, the root `\` or a volume label. A file or folder that
/// the check never met has no path.
struct FatSubject {
    std::string Path;
    bool IsLabel = false;
    bool IsFolder = false;
};

/// The one place where faults become words. Empty when there are none.
std::string FaultText(const FatFault& fault);
std::string DamageText(const FatSubject& who, std::span<const FatFault> faults);
std::string DoubtText(const FatSubject& who, std::span<const FatFault> doubts);

/// What a file-system checker would find wrong with the live files and folders of a FAT volume, which only the whole
/// volume shows: clusters that two of them claim, names that two entries of a folder share, long names that were
/// lost, names that no system writes, and clusters in use that no name claims. A walk of the live folders feeds it,
/// parents before children, and it tells the walk which folders to enter. Two bits a cluster say how many chains claim
/// it: that is the volume's one map of owners. Each live entry has a short record.
class FatCheck {
public:
    /// The root, which has no entry, is folder 0.
    static constexpr std::uint32_t Root = 0;
    /// Of the links where the copies of the table differ, so many are kept to read a chain by the other copy.
    static constexpr std::size_t MaxOtherLinks = 65536;

    struct Entry {
        /// Where the entry lies on the volume, in bytes; what tells apart two entries that lead to one cluster.
        std::uint64_t Place = 0;
        std::string Name;
        /// The 11 bytes, in the code page.
        std::string ShortName;
        std::uint32_t First = 0;
        std::uint64_t Size = 0;
        bool IsFolder = false;
        bool IsLabel = false;
        bool LostLongName = false;
        /// What the lost long name spelt, as far as its pieces tell.
        std::string LostName;
        bool OddSequence = false;
        bool ForbiddenName = false;
        /// A folder's entry that the reader takes for one that leads back to the root, which is walked only as the
        /// root.
        bool LeadsToRoot = false;
    };

    FatCheck(const FatTable& fat, std::uint32_t clusterBytes, std::uint32_t folderLimit);

    /// The root's own chain on FAT32.
    void ClaimRoot(std::uint32_t first);
    /// The entries that follow belong to `folder`.
    void BeginFolder(std::uint32_t folder);
    /// The folder being walked has entries behind its end that are not marked deleted.
    void MarkEntriesBehindEnd();
    /// Something else that the folder being walked holds shows it to be damaged.
    void MarkFolderFault(FatFault fault);
    /// Takes in the entry, and returns the folder number to walk it under, or nothing for a file or for a folder that
    /// the walk must not enter.
    std::optional<std::uint32_t> Add(Entry entry);
    /// Another copy of the table has `theirs` for the link of `cluster`, or `FatTable::NoEntry` where it holds only a
    /// part of the link. Nobody can tell which copy holds.
    void MarkDisagreement(std::uint32_t cluster, std::uint32_t theirs);
    /// A part of the other copy cannot be read, so its chains cannot be followed.
    void LoseOtherCopy();
    /// Tells which file chains the other copy of the table has whole, who claims each cluster and who else claims each
    /// cluster claimed twice, which chains the copies disagree about, where the rest of a broken chain lies on, what a
    /// file whose chain meets a free cluster reads on with, and which clusters go to no file, so that the files take no
    /// more than the volume holds.
    void Finish();

    /// Nothing when the walk did not meet the entry at `place`. A folder's own chain is left out, since its listing
    /// tells of that.
    struct Verdict {
        FatSubject Who;
        /// Empty when nothing is wrong.
        std::vector<FatFault> Damage;
        /// What is odd but loses nothing.
        std::vector<FatFault> Doubt;
        /// Where the chain in this copy of the table does not fit the file and the other copy's does, the other
        /// copy's links, through which the file is read. They live as long as the check.
        const FatLinks* Links = nullptr;
        /// How many clusters of its chain, at most, the file is read by.
        std::uint32_t ChainCount = 0;
        /// Where its chain meets a free cluster, the `ReadOnCount` clusters from `ReadOnFirst` on that the file reads
        /// on with, as its chain reads, a free entry leading to the next cluster. No other file reads them.
        std::uint32_t ReadOnFirst = 0;
        std::uint32_t ReadOnCount = 0;
        /// The check keeps back clusters that the file would be read by, so it does not come whole.
        bool Withheld = false;
    };
    std::optional<Verdict> VerdictOf(std::uint64_t place) const;
    /// Of a live entry that the walk did not meet, whose first cluster is `first`; `needed` is empty for a folder. One
    /// in a folder that the walk could not read is judged by its chain alone, which a folder's listing tells of itself.
    /// Once the check is cut short, none of a file that it did not get to is read, since it may take what any other
    /// takes too.
    Verdict UnmetVerdict(std::uint32_t first, std::optional<std::uint32_t> needed) const;
    /// The same of the root, which has no entry of its own.
    Verdict RootVerdict() const;
    /// By a chain. What a file reads on with past its chain is no claim: a deleted file is read over it as over any
    /// other free cluster.
    bool IsClaimed(std::uint32_t cluster) const { return Claims(cluster) != 0; }

    struct Unclaimed {
        std::uint64_t Clusters = 0;
        /// The first few of them that are chains of one cluster, each of which may be an empty folder.
        std::vector<std::uint32_t> Single;
        /// Free ones that the other copy of the table has otherwise, as where a write of this copy was lost.
        std::uint64_t Disputed = 0;
    };
    /// The clusters in use that no live entry's chain claims, nor the rest of a broken chain.
    Unclaimed FindUnclaimed(std::size_t singleLimit) const;
    /// The folders that the walk entered, root first, as far as `limit` goes.
    std::vector<std::string> FolderPaths(std::size_t limit) const;
    /// How many the walk entered in all.
    std::size_t FolderCount() const { return folders_.size(); }
    /// Of a folder that `Add` or the root gave the number of, with a backslash at both ends.
    std::string PathOfFolder(std::uint32_t folder) const;
    /// False when a table that leads entry after entry down the same long chains cut the check short. Entries that
    /// it did not get to cannot be vouched for.
    bool Complete() const { return complete_; }

private:
    struct Record {
        std::uint64_t Place;
        std::uint32_t Folder;
        std::uint32_t First;
        ChainFit Fit;
        /// The clusters of the chain, also those past what the file needs, which may be another's.
        std::uint32_t Claimed;
        std::optional<std::uint32_t> Needed;
        std::string Name;
        bool IsLabel = false;
        bool SharesName = false;
        bool LostLongName = false;
        bool OddSequence = false;
        bool ForbiddenName = false;
        bool TooLarge = false;
        bool CopiesDisagree = false;
        /// Its chain is read through the other copy's links.
        bool OtherCopy = false;
        bool LeadsToRoot = false;
        bool Unchecked = false;
        bool EntriesBehindEnd = false;
        std::optional<std::uint32_t> SharedCluster;
        std::uint32_t SharedWith = 0;
        std::uint32_t TailFirst = 0;
        std::uint32_t TailLength = 0;
        std::uint32_t ReadOnFirst = 0;
        std::uint32_t ReadOnCount = 0;
        /// Where it would read on into what another would read on with too, and the one of least place that would.
        std::optional<std::uint32_t> ReadOnShared;
        std::uint32_t ReadOnSharedWith = 0;
        /// Its chain was measured against it: the check got to it.
        bool Fitted = false;
        /// The cluster of its chain that goes to none of the files that would take it, how many would, and how many
        /// clusters of its chain come before it.
        std::optional<std::uint32_t> WithheldAt;
        std::uint32_t Takers = 0;
        std::uint32_t KeptLength = 0;
    };
    struct Folder {
        std::uint32_t Parent;
        std::string Name;
        /// Its own entry's.
        std::size_t Record;
    };

    /// A live file, which a save writes out: no folder, nor a label.
    static bool IsFile(const Record& record) { return record.Needed && !record.IsLabel; }
    unsigned Claims(std::uint32_t cluster) const;
    void Claim(std::uint32_t cluster);
    /// Marks clusters that are accounted for without being claimed, so that they count as no missing name.
    void Cover(std::uint32_t first, std::uint32_t length);
    bool IsCovered(std::uint32_t cluster) const;
    /// Calls `visit` with each cluster of the record's chain that it claims, or with the first `count` of its chain.
    template <class Visit>
    void ForEachCluster(const Record& record, Visit&& visit) const;
    template <class Visit>
    void ForEachCluster(const Record& record, std::uint32_t count, Visit&& visit) const;
    void FollowOtherCopy();
    void FindTails();
    /// From where a chain meets a free cluster, what the file would read on with: `Length` clusters from `First`.
    struct ReadOnPath {
        std::size_t Record;
        std::uint32_t First;
        std::uint32_t Length = 0;
    };
    void FindReadOns();
    /// False when they would take too long to walk.
    bool MeasureReadOns(std::vector<ReadOnPath>& paths) const;
    void NameReadOnSharers(std::span<const ReadOnPath> paths);
    void KeepWithinVolume();
    FatSubject SubjectOf(const Record& record) const;
    Verdict VerdictFor(const Record& record) const;

    const FatTable& fat_;
    std::uint32_t clusterBytes_;
    std::uint32_t folderLimit_;
    /// Two bits a cluster: claimed never, once, or more often.
    std::vector<std::uint8_t> claims_;
    std::vector<bool> covered_;
    std::vector<bool> disagreements_;
    /// Where the copies of the table disagree, the other copy's links; emptied for good when they are too many or
    /// cannot all be read.
    FatLinks otherLinks_;
    bool otherCopyLost_ = false;
    std::vector<Record> records_;
    std::vector<Folder> folders_;
    /// By first cluster, the same rule as every job's walk.
    FolderVisits visits_;
    std::unordered_map<std::uint64_t, std::size_t> recordAt_;
    /// By record, since few have them: what a lost long name spelt, and what else a folder holds that is wrong.
    std::unordered_map<std::size_t, std::string> lostNames_;
    std::unordered_map<std::size_t, std::vector<FatFault>> folderFaults_;
    std::uint32_t folder_ = Root;
    /// Steps along chains that the check may still take.
    std::uint64_t workLeft_;
    bool complete_ = true;
    /// The short names of the folder being walked, as the system compares them, and the record that has each.
    std::unordered_map<std::string, std::size_t> names_;
};

} // namespace partiscope
