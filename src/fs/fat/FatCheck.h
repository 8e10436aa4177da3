#pragma once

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

    /// Empty when it fits. `needed` is the file's count of clusters; folders have none.
    std::string Text(std::optional<std::uint32_t> needed) const;
};

/// `needed` is empty for a folder, whose chain may have up to `limit` clusters.
ChainFit FitChain(const FatTable& fat, std::uint32_t first, std::optional<std::uint32_t> needed, std::uint32_t limit);

/// What a file-system checker would find wrong with the live files and folders of a FAT volume, which only the whole
/// volume shows: clusters that two of them claim, names that two entries of a folder share, long names that were
/// lost, and clusters in use that no name claims. A walk of the live folders feeds it, parents before children.
/// Two bits a cluster, and a short record for each live entry.
class FatCheck {
public:
    /// The root, which has no entry, is folder 0.
    static constexpr std::uint32_t Root = 0;
    static const char* const UncheckedText;

    struct Entry {
        /// Where the entry lies on the volume, in bytes; what tells apart two entries that lead to one cluster.
        std::uint64_t Place = 0;
        std::string Name;
        std::string ShortName;
        std::uint32_t First = 0;
        std::uint64_t Size = 0;
        bool IsFolder = false;
        bool LostLongName = false;
    };

    FatCheck(const FatTable& fat, std::uint32_t clusterBytes, std::uint32_t folderLimit);

    /// Claims the root's own chain on FAT32.
    void ClaimRoot(std::uint32_t first);
    /// The entries that follow belong to `folder`.
    void BeginFolder(std::uint32_t folder);
    /// The folder being walked has entries behind its end that are not marked deleted.
    void MarkEntriesBehindEnd();
    /// Claims the entry's clusters, and returns the folder number to walk it under, or nothing for a file or for a
    /// folder whose first cluster was claimed before, which must not be walked twice.
    std::optional<std::uint32_t> Add(Entry entry);
    /// Where another copy of the table says otherwise about a cluster's link, nobody can tell which copy holds.
    void MarkDisagreement(std::uint32_t cluster);
    /// Tells who else claims each cluster claimed twice, and which chains the copies of the table disagree about.
    void Finish();

    /// Empty when nothing is wrong with the entry at `place`, and nothing when the walk did not meet it. A folder's
    /// own chain is left out, since its listing tells of that.
    std::optional<std::string> FaultOf(std::uint64_t place) const;
    /// The same of the root, which has no entry of its own.
    std::string RootFault() const;
    bool IsClaimed(std::uint32_t cluster) const { return Claims(cluster) != 0; }

    struct Unclaimed {
        std::uint64_t Clusters = 0;
        /// The first few of them that are chains of one cluster, each of which may be an empty folder.
        std::vector<std::uint32_t> Single;
    };
    /// The clusters in use that no live entry claims.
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
        bool SharesName = false;
        bool LostLongName = false;
        bool CopiesDisagree = false;
        bool Unchecked = false;
        bool EntriesBehindEnd = false;
        std::optional<std::uint32_t> SharedCluster;
        std::uint32_t SharedWith = 0;
    };
    struct Folder {
        std::uint32_t Parent;
        std::string Name;
        /// Its own entry's.
        std::size_t Record;
    };

    unsigned Claims(std::uint32_t cluster) const;
    void Claim(std::uint32_t cluster);
    /// Calls `visit` with each cluster of the record's chain that it claims.
    template <class Visit>
    void ForEachCluster(const Record& record, Visit&& visit) const;
    std::string PathOf(const Record& record) const;
    std::string FaultText(const Record& record) const;
    std::string PathOfFolder(std::uint32_t folder) const;

    const FatTable& fat_;
    std::uint32_t clusterBytes_;
    std::uint32_t folderLimit_;
    /// Two bits a cluster: claimed never, once, or more often.
    std::vector<std::uint8_t> claims_;
    std::vector<bool> disagreements_;
    std::vector<Record> records_;
    std::vector<Folder> folders_;
    std::unordered_map<std::uint64_t, std::size_t> recordAt_;
    std::uint32_t folder_ = Root;
    /// Steps along chains that the check may still take.
    std::uint64_t workLeft_;
    bool complete_ = true;
    /// The names of the folder being walked, folded, and the record that has each.
    std::unordered_map<std::u32string, std::size_t> names_;
};

} // namespace partiscope
