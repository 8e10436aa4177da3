#pragma once

#include "fs/FolderVisits.h"
#include "fs/fat/FatTable.h"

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

/// `needed` is empty for a folder, whose chain may have up to `limit` clusters.
ChainFit FitChain(const FatTable& fat, std::uint32_t first, std::optional<std::uint32_t> needed, std::uint32_t limit);

/// What a file-system checker would find wrong with the live files and folders of a FAT volume, which only the whole
/// volume shows: clusters that two of them claim, names that two entries of a folder share, long names that were
/// lost, names that no system writes, and clusters in use that no name claims. A walk of the live folders feeds it,
/// parents before children, and it tells the walk which folders to enter. Two bits a cluster say who claims it, and
/// that is the volume's one map of owners; each live entry has a short record.
class FatCheck {
public:
    /// The root, which has no entry, is folder 0.
    static constexpr std::uint32_t Root = 0;
    static const char* const UncheckedText;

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
        /// It lies behind its folder's end, which the folder's own record tells of, but still claims its clusters.
        bool BehindEnd = false;
    };

    FatCheck(const FatTable& fat, std::uint32_t clusterBytes, std::uint32_t folderLimit);

    /// Claims the root's own chain on FAT32.
    void ClaimRoot(std::uint32_t first);
    /// The entries that follow belong to `folder`.
    void BeginFolder(std::uint32_t folder);
    /// The folder being walked has entries behind its end that are not marked deleted.
    void MarkEntriesBehindEnd();
    /// Something else that the folder being walked holds shows it to be damaged.
    void MarkFolderFault(std::string fault);
    /// Claims the entry's clusters, and returns the folder number to walk it under, or nothing for a file or for a
    /// folder that the walk must not enter.
    std::optional<std::uint32_t> Add(Entry entry);
    /// Where another copy of the table says otherwise about a cluster's link, nobody can tell which copy holds.
    void MarkDisagreement(std::uint32_t cluster);
    /// Tells who else claims each cluster claimed twice, which chains the copies of the table disagree about, and
    /// where the rest of a broken chain lies on.
    void Finish();

    /// Nothing when the walk did not meet the entry at `place`. A folder's own chain is left out, since its listing
    /// tells of that.
    struct Verdict {
        /// Empty when nothing is wrong.
        std::string Damage;
        /// What is odd but loses nothing.
        std::string Doubt;
        /// Clusters in use that carry on where the chain breaks, which are the file's as far as anything tells.
        std::uint32_t TailFirst = 0;
        std::uint32_t TailLength = 0;
    };
    std::optional<Verdict> VerdictOf(std::uint64_t place) const;
    /// The same of the root, which has no entry of its own.
    Verdict RootVerdict() const;
    bool IsClaimed(std::uint32_t cluster) const { return Claims(cluster) != 0; }

    struct Unclaimed {
        std::uint64_t Clusters = 0;
        /// The first few of them that are chains of one cluster, each of which may be an empty folder.
        std::vector<std::uint32_t> Single;
        /// Free ones that the other copy of the table has otherwise, as where a write of this copy was lost.
        std::uint64_t Disputed = 0;
    };
    /// The clusters in use that no live entry claims, nor one behind a folder's end, nor the rest of a broken chain.
    Unclaimed FindUnclaimed(std::size_t singleLimit) const;
    /// The folders that the walk entered, root first, as far as `limit` goes.
    std::vector<std::string> FolderPaths(std::size_t limit) const;
    /// How many the walk entered in all.
    std::size_t FolderCount() const { return folders_.size(); }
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
        bool Unchecked = false;
        bool EntriesBehindEnd = false;
        std::optional<std::uint32_t> SharedCluster;
        std::uint32_t SharedWith = 0;
        std::uint32_t TailFirst = 0;
        std::uint32_t TailLength = 0;
    };
    struct Folder {
        std::uint32_t Parent;
        std::string Name;
        /// Its own entry's.
        std::size_t Record;
    };

    unsigned Claims(std::uint32_t cluster) const;
    void Claim(std::uint32_t cluster);
    /// Marks clusters that are accounted for without being claimed, so that they count as no missing name.
    void Cover(std::uint32_t first, std::uint32_t length);
    bool IsCovered(std::uint32_t cluster) const;
    /// Calls `visit` with each cluster of the record's chain that it claims.
    template <class Visit>
    void ForEachCluster(const Record& record, Visit&& visit) const;
    void FindTails();
    std::string PathOf(const Record& record) const;
    Verdict VerdictFor(const Record& record) const;
    std::string PathOfFolder(std::uint32_t folder) const;

    const FatTable& fat_;
    std::uint32_t clusterBytes_;
    std::uint32_t folderLimit_;
    /// Two bits a cluster: claimed never, once, or more often.
    std::vector<std::uint8_t> claims_;
    std::vector<bool> covered_;
    std::vector<bool> disagreements_;
    std::vector<Record> records_;
    std::vector<Folder> folders_;
    /// By first cluster, the same rule as every job's walk.
    FolderVisits visits_;
    std::unordered_map<std::uint64_t, std::size_t> recordAt_;
    /// By record, since few have them: what a lost long name spelt, and what else a folder holds that is wrong.
    std::unordered_map<std::size_t, std::string> lostNames_;
    std::unordered_map<std::size_t, std::vector<std::string>> folderFaults_;
    std::uint32_t folder_ = Root;
    /// Steps along chains that the check may still take.
    std::uint64_t workLeft_;
    bool complete_ = true;
    /// The names of the folder being walked, as the system compares them, and the record that has each.
    std::unordered_map<std::u32string, std::size_t> names_;
};

} // namespace partiscope
