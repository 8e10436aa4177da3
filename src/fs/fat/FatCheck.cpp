#include "fs/fat/FatCheck.h"

#include "foundation/Format.h"
#include "foundation/Texts.h"

namespace partiscope {
namespace {

constexpr unsigned ClaimBits = 2;
constexpr unsigned ClaimsPerByte = 8 / ClaimBits;
constexpr unsigned ClaimedTwice = 2;
/// A sound volume takes one step for each cluster in use, and its chains are walked three times.
constexpr std::uint64_t WorkPerCluster = 8;
constexpr std::uint64_t MinWork = std::uint64_t{1} << 22;
/// Steps along what files read on with past their chains that the check takes on any volume.
constexpr std::uint64_t MinReadOnSteps = std::uint64_t{1} << 20;

/// Two bits a cluster, as a count that stops at `ClaimedTwice`.
unsigned CountOf(const std::vector<std::uint8_t>& counts, std::uint32_t cluster) {
    const std::size_t byte = cluster / ClaimsPerByte;
    return byte < counts.size() ? (counts[byte] >> (cluster % ClaimsPerByte * ClaimBits)) & 3U : 0;
}

void CountOnce(std::vector<std::uint8_t>& counts, std::uint32_t cluster) {
    const std::size_t byte = cluster / ClaimsPerByte;
    const unsigned shift = cluster % ClaimsPerByte * ClaimBits;
    if (byte >= counts.size())
        return;
    const unsigned count = std::min(CountOf(counts, cluster) + 1, ClaimedTwice);
    counts[byte] = static_cast<std::uint8_t>((counts[byte] & ~(3U << shift)) | count << shift);
}

/// How many files take each cluster: a byte a cluster, less than a copy of the table holds, and apart the few clusters
/// that more files take than a byte counts.
class TakerCounts {
public:
    explicit TakerCounts(std::size_t clusters) : counts_(clusters) {}

    void Add(std::uint32_t cluster) {
        if (cluster >= counts_.size())
            return;
        std::uint8_t& count = counts_[cluster];
        const std::uint32_t now = count < Many ? ++count : Many + ++more_[cluster];
        most_ = std::max(most_, now);
    }
    std::uint32_t Of(std::uint32_t cluster) const {
        if (cluster >= counts_.size())
            return 0;
        if (counts_[cluster] < Many)
            return counts_[cluster];
        const auto more = more_.find(cluster);
        return Many + (more != more_.end() ? more->second : 0);
    }
    std::uint32_t Most() const { return most_; }

private:
    static constexpr std::uint8_t Many = 0xFF;
    std::vector<std::uint8_t> counts_;
    std::unordered_map<std::uint32_t, std::uint32_t> more_;
    std::uint32_t most_ = 0;
};

std::string Clauses(std::span<const FatFault> faults) {
    std::string text;
    for (const FatFault& fault : faults)
        text.append(text.empty() ? "" : "; ").append(FaultText(fault));
    return text;
}

std::string Named(const FatSubject& who) {
    if (who.Path.empty())
        return LngText(who.IsFolder ? Msg::FatFolder : Msg::FatFile);
    return who.IsLabel ? FormatText(LngText(Msg::FatVolumeLabel), who.Path) : who.Path;
}

} // namespace

ChainFit FitChain(const FatTable& fat, std::uint32_t first, std::optional<std::uint32_t> needed, std::uint32_t limit,
                  const FatLinks* other) {
    if (needed == 0)
        return {.Fault = first == 0 ? ChainFit::Fits : ChainFit::RunsOn, .At = first};
    if (!fat.IsDataCluster(first))
        return {.Fault = ChainFit::NoClusters, .At = first};

    // One more than a file needs shows whether its chain runs on.
    const std::uint32_t length = fat.ChainLength(first, needed ? *needed + 1 : limit, false, other);
    std::uint32_t last = first;
    for (std::uint32_t i = 1; i < length; ++i)
        last = fat.Link(last, other);
    const std::uint32_t next = fat.Link(last, other);

    ChainFit fit{.Length = length, .At = last};
    if (needed && length > *needed) {
        fit.Length = *needed;
        fit.Fault = ChainFit::RunsOn;
    } else if (fat.IsEndOfChain(next)) {
        fit.Fault = needed && length < *needed ? ChainFit::EndsEarly : ChainFit::Fits;
    } else if (next == 0) {
        fit.Fault = ChainFit::MeetsFree;
    } else if (fat.IsDataCluster(next)) {
        // The walk stopped short of a cluster that it may take, so that cluster came before.
        fit.Fault = length < limit || needed ? ChainFit::Loops : ChainFit::RunsOn;
    } else {
        fit.Fault = ChainFit::LeavesVolume;
    }
    return fit;
}

std::string ChainFit::Text(std::optional<std::uint32_t> needed) const {
    const std::optional<FatFault> fault = ChainFault(*this, needed);
    return fault ? FaultText(*fault) : std::string();
}

std::optional<FatFault> ChainFault(const ChainFit& fit, std::optional<std::uint32_t> needed) {
    constexpr FatFault::Kind Kinds[] = {FatFault::NoClusters, FatFault::NoClusters,   FatFault::EndsEarly,
                                        FatFault::MeetsFree,  FatFault::LeavesVolume, FatFault::Loops,
                                        FatFault::RunsOn};
    if (fit.Fault == ChainFit::Fits)
        return std::nullopt;
    return FatFault{.What = Kinds[fit.Fault], .Cluster = fit.At, .Count = fit.Length, .Needed = needed};
}

std::string FaultText(const FatFault& fault) {
    const std::string of = fault.Needed ? FormatText(LngText(Msg::FatOfNeeded), *fault.Needed) : "";
    switch (fault.What) {
    case FatFault::NoClusters: return FormatText(LngText(Msg::FatNoFirstCluster), fault.Cluster);
    case FatFault::EndsEarly: return FormatText(LngText(Msg::FatEndsEarly), fault.Count, of, fault.Cluster);
    case FatFault::MeetsFree: return FormatText(LngText(Msg::FatMeetsFree), fault.Count, of, fault.Cluster);
    case FatFault::LeavesVolume: return FormatText(LngText(Msg::FatLeavesVolume), fault.Count, of, fault.Cluster);
    case FatFault::Loops: return FormatText(LngText(Msg::FatLoops), fault.Count, of, fault.Cluster);
    case FatFault::RunsOn:
        return fault.Needed == 0 ? FormatText(LngText(Msg::FatEmptyWithCluster), fault.Cluster)
                                 : FormatText(LngText(Msg::FatLongerThanNeeded), fault.Count, of);
    case FatFault::RestLiesOn: return FormatText(LngText(Msg::FatRestLiesOn), fault.Count, fault.Cluster);
    case FatFault::ReadOnShared:
        return FormatText(LngText(Msg::FatReadOnShared), fault.Cluster,
                          Named({.Path = fault.Name, .IsLabel = fault.NameIsLabel}));
    case FatFault::SharesCluster:
        return FormatText(LngText(Msg::FatSharesCluster), fault.Cluster,
                          Named({.Path = fault.Name, .IsLabel = fault.NameIsLabel}));
    case FatFault::Withheld: return FormatText(LngText(Msg::FatWithheld), fault.Cluster, fault.Count);
    case FatFault::NotRead: return LngText(Msg::FatNotRead);
    case FatFault::SharesName: return LngText(Msg::FatSharesName);
    case FatFault::LostLongName:
        return fault.Name.empty() ? LngText(Msg::FatLongNameLost)
                                  : FormatText(LngText(Msg::FatLongNameLostSpelt), fault.Name);
    case FatFault::ForbiddenName: return LngText(Msg::FatForbiddenName);
    case FatFault::TooLarge: return LngText(Msg::FatTooLarge);
    case FatFault::CopiesDisagree: return LngText(Msg::FatCopiesDisagree);
    case FatFault::LeadsToRoot: return LngText(Msg::FatLeadsToRoot);
    case FatFault::OddAttributes: return FormatText(LngText(Msg::FatOddAttributes), fault.Name);
    case FatFault::OddLabel: return FormatText(LngText(Msg::FatOddLabel), fault.Name);
    case FatFault::GoneName: return FormatText(LngText(Msg::FatGoneName), fault.Name);
    case FatFault::OddPieces: return LngText(Msg::FatOddPieces);
    case FatFault::EntriesBehindEnd: return LngText(Msg::FatEntriesBehindEnd);
    case FatFault::NoOwnEntries: return LngText(Msg::FatNoOwnEntries);
    case FatFault::OwnEntryElsewhere: return FormatText(LngText(Msg::FatOwnEntryElsewhere), fault.Cluster, fault.Count);
    case FatFault::ParentEntryElsewhere:
        return FormatText(LngText(Msg::FatParentEntryElsewhere), fault.Cluster, fault.Count);
    case FatFault::ForeignSectors: return FormatText(LngText(Msg::FatForeignSectors), fault.Count);
    case FatFault::SharedByMany: return FormatText(LngText(Msg::FatSharedByMany), fault.Count, fault.Cluster);
    case FatFault::Unchecked: return LngText(Msg::FatUnchecked);
    case FatFault::OddSequence: return LngText(Msg::FatOddSequence);
    }
    return {};
}

std::string DamageText(const FatSubject& who, std::span<const FatFault> faults) {
    return faults.empty() ? std::string() : FormatText(LngText(Msg::FatIsDamaged), Named(who), Clauses(faults));
}

std::string DoubtText(const FatSubject& who, std::span<const FatFault> doubts) {
    return doubts.empty() ? std::string() : Named(who) + ": " + Clauses(doubts);
}

FatCheck::FatCheck(const FatTable& fat, std::uint32_t clusterBytes, std::uint32_t folderLimit)
    : fat_(fat), clusterBytes_(clusterBytes), folderLimit_(folderLimit),
      claims_(fat.GetFatEntryCount() / ClaimsPerByte + 1),
      records_{{.Place = 0, .Folder = Root, .First = 0, .Claimed = 0}}, folders_{{Root, {}, 0}}, visits_(0),
      workLeft_(WorkPerCluster * std::uint64_t{fat.GetFatEntryCount()} + MinWork) {}

unsigned FatCheck::Claims(std::uint32_t cluster) const {
    return CountOf(claims_, cluster);
}

void FatCheck::Claim(std::uint32_t cluster) {
    CountOnce(claims_, cluster);
}

void FatCheck::Cover(std::uint32_t first, std::uint32_t length) {
    if (covered_.empty())
        covered_.resize(std::size_t{fat_.GetFatEntryCount()} + 1);
    for (std::uint32_t i = 0, cluster = first; i < length && cluster < covered_.size();
         ++i, cluster = fat_.GetFatEntry(cluster))
        covered_[cluster] = true;
}

bool FatCheck::IsCovered(std::uint32_t cluster) const {
    return cluster < covered_.size() && covered_[cluster];
}

template <class Visit>
void FatCheck::ForEachCluster(const Record& record, Visit&& visit) const {
    ForEachCluster(record, record.Claimed, std::forward<Visit>(visit));
}

template <class Visit>
void FatCheck::ForEachCluster(const Record& record, std::uint32_t count, Visit&& visit) const {
    const FatLinks* links = record.OtherCopy ? &otherLinks_ : nullptr;
    std::uint32_t cluster = record.First;
    for (std::uint32_t i = 0; i < count; ++i, cluster = fat_.Link(cluster, links))
        visit(cluster);
}

void FatCheck::ClaimRoot(std::uint32_t first) {
    Record& root = records_.front();
    root.First = first;
    root.Fit = FitChain(fat_, first, std::nullopt, folderLimit_);
    root.Claimed = root.Fit.Length;
    visits_.Enter(first, false, false);
}

void FatCheck::BeginFolder(std::uint32_t folder) {
    folder_ = folder;
    names_.clear();
}

void FatCheck::MarkEntriesBehindEnd() {
    records_[folders_[folder_].Record].EntriesBehindEnd = true;
}

void FatCheck::MarkFolderFault(FatFault fault) {
    constexpr std::size_t MaxFolderFaults = 4;
    if (std::vector<FatFault>& faults = folderFaults_[folders_[folder_].Record]; faults.size() < MaxFolderFaults)
        faults.push_back(std::move(fault));
}

std::optional<std::uint32_t> FatCheck::Add(Entry entry) {
    // One entry is met again through a folder whose chain runs on into another's.
    if (recordAt_.contains(entry.Place))
        return std::nullopt;
    const std::optional<std::uint32_t> needed =
        entry.IsFolder ? std::nullopt
                       : std::optional(static_cast<std::uint32_t>(
                             std::min<std::uint64_t>(UnitsFor(entry.Size, clusterBytes_), FatTable::NoEntry)));
    // Each chain is walked at most once past the end of the work, which bounds it.
    complete_ = complete_ && workLeft_ > 0;

    // The root has no entry, and a folder's entry that leads there would have it walked again, under a second name.
    const bool toRoot = entry.LeadsToRoot;
    Record record{.Place = entry.Place,
                  .Folder = folder_,
                  .First = entry.First,
                  .Claimed = 0,
                  .Needed = needed,
                  .Name = std::move(entry.Name),
                  .IsLabel = entry.IsLabel,
                  .LostLongName = entry.LostLongName,
                  .OddSequence = entry.OddSequence,
                  .ForbiddenName = entry.ForbiddenName,
                  .TooLarge = !entry.IsFolder && entry.Size > std::uint64_t{fat_.LastCluster() - 1} * clusterBytes_,
                  .LeadsToRoot = toRoot};
    if (complete_ && !toRoot) {
        record.Fit = FitChain(fat_, entry.First, needed, folderLimit_);
        record.Fitted = true;
        workLeft_ -= std::min<std::uint64_t>(workLeft_, 1 + 2 * std::uint64_t{record.Fit.Length});
        // The rest of a chain that runs on may be another's.
        const bool runsOn = record.Fit.Fault == ChainFit::RunsOn && fat_.IsDataCluster(entry.First);
        const auto limit = static_cast<std::uint32_t>(std::min<std::uint64_t>(workLeft_, FatTable::NoEntry));
        record.Claimed = runsOn ? fat_.ChainLength(entry.First, limit) : record.Fit.Length;
        complete_ = record.Claimed < limit || limit == FatTable::NoEntry;
        workLeft_ -= std::min<std::uint64_t>(workLeft_, 2 * std::uint64_t{record.Claimed});
    }
    record.Unchecked = !complete_;

    const std::size_t index = records_.size();
    if (!entry.LostName.empty())
        lostNames_.emplace(index, std::move(entry.LostName));
    // Every writer keeps the short names of a folder apart, and a system without long names goes by them. Their bytes
    // are compared as they stand: a writer keeps them in capitals of its own code page, which may take two bytes for a
    // character whose second is an ASCII letter, and folding them through any code page would make two names one.
    // Long names are not compared: a case-sensitive writer puts "Read me.txt" beside "read me.txt", and no two systems
    // fold case alike. A label's name is the volume's, and shares nothing with those of files.
    if (!record.IsLabel) {
        if (const auto [other, isNew] = names_.try_emplace(std::move(entry.ShortName), index); !isNew) {
            record.SharesName = true;
            records_[other->second].SharesName = true;
        }
    }
    const bool walk = entry.IsFolder && record.Fit.Length > 0 && complete_ && visits_.MayEnter(record.First, false);
    if (walk)
        visits_.Enter(record.First, false, false);
    recordAt_.emplace(record.Place, index);
    records_.push_back(std::move(record));
    if (!walk)
        return std::nullopt;
    folders_.push_back({folder_, records_.back().Name, index});
    return static_cast<std::uint32_t>(folders_.size() - 1);
}

void FatCheck::MarkDisagreement(std::uint32_t cluster, std::uint32_t theirs) {
    if (disagreements_.empty())
        disagreements_.resize(std::size_t{fat_.GetFatEntryCount()} + 1);
    if (cluster < disagreements_.size())
        disagreements_[cluster] = true;
    if (otherCopyLost_)
        return;
    if (otherLinks_.size() < MaxOtherLinks || otherLinks_.contains(cluster))
        otherLinks_.insert_or_assign(cluster, theirs);
    else
        LoseOtherCopy();
}

/// A chain through a part of the other copy that is not known would be a mix of the two copies.
void FatCheck::LoseOtherCopy() {
    otherCopyLost_ = true;
    otherLinks_ = {};
}

void FatCheck::Finish() {
    FollowOtherCopy();
    // Only the chain that a file is read by claims clusters: one that the copy of the table in use has for it, but
    // that does not fit, is set aside, and what it would claim is free for others.
    for (const Record& record : records_)
        ForEachCluster(record, [&](std::uint32_t cluster) { Claim(cluster); });
    // Each record that shares a cluster names one other claimant of the first such cluster: the one met before it,
    // or else the one met after.
    std::unordered_map<std::uint32_t, std::size_t> firstClaimant;
    std::unordered_map<std::uint32_t, std::size_t> secondClaimant;
    for (std::size_t index = 0; index < records_.size(); ++index) {
        Record& record = records_[index];
        ForEachCluster(record, [&](std::uint32_t cluster) {
            record.CopiesDisagree |= !disagreements_.empty() && disagreements_[cluster];
            if (Claims(cluster) < ClaimedTwice)
                return;
            const auto [claimant, isNew] = firstClaimant.try_emplace(cluster, index);
            if (!isNew && claimant->second != index)
                secondClaimant.try_emplace(cluster, index);
            if (!record.SharedCluster) {
                record.SharedCluster = cluster;
                record.SharedWith = static_cast<std::uint32_t>(claimant->second);
            }
        });
    }
    for (std::size_t index = 0; index < records_.size(); ++index) {
        Record& record = records_[index];
        if (!record.SharedCluster || record.SharedWith != index)
            continue;
        if (const auto other = secondClaimant.find(*record.SharedCluster); other != secondClaimant.end())
            record.SharedWith = static_cast<std::uint32_t>(other->second);
        else
            record.SharedCluster.reset();
    }
    FindTails();
    FindReadOns();
    KeepWithinVolume();
}

/// A lost write of one copy of the table, or an older sector of it, leaves a chain that fits its file in the other copy
/// only. That one is the file's: the file is read through it, and it alone claims clusters for the file.
void FatCheck::FollowOtherCopy() {
    if (otherLinks_.empty() || !complete_)
        return;
    for (Record& record : records_) {
        if (!record.Needed || record.Fit.Fault == ChainFit::Fits || record.Unchecked || workLeft_ == 0)
            continue;
        bool disputed = false;
        ForEachCluster(record, [&](std::uint32_t cluster) { disputed |= otherLinks_.contains(cluster); });
        if (!disputed)
            continue;
        const ChainFit other = FitChain(fat_, record.First, record.Needed, folderLimit_, &otherLinks_);
        workLeft_ -= std::min<std::uint64_t>(workLeft_, 1 + 3 * std::uint64_t{other.Length});
        if (other.Fault != ChainFit::Fits)
            continue;
        record.Fit = other;
        record.Claimed = other.Length;
        record.OtherCopy = true;
    }
}

/// A lost write of the table can free one cluster in the middle of a chain, or end it there. The rest then lies on
/// from the next cluster, in use, claimed by nobody, and led to by no other cluster.
void FatCheck::FindTails() {
    const auto broken = [&](const Record& record) {
        return record.Needed && record.Fit.Breaks() && record.Fit.Length < *record.Needed && !record.Unchecked;
    };
    if (std::ranges::none_of(records_, broken))
        return;
    std::vector<bool> ledTo(std::size_t{fat_.GetFatEntryCount()} + 1);
    for (std::uint32_t cluster = 2; fat_.IsDataCluster(cluster) && cluster < fat_.GetFatEntryCount(); ++cluster) {
        if (const std::uint32_t next = fat_.GetFatEntry(cluster); fat_.IsInUse(cluster) && next < ledTo.size())
            ledTo[next] = true;
    }
    for (Record& record : records_) {
        const std::uint32_t head = record.Fit.At + 1;
        if (!broken(record) || !fat_.IsDataCluster(head) || head >= ledTo.size() || !fat_.IsInUse(head) ||
            IsClaimed(head) || IsCovered(head) || ledTo[head])
            continue;
        std::uint32_t length = 0;
        for (std::uint32_t cluster = head; length < *record.Needed - record.Fit.Length && fat_.IsDataCluster(cluster) &&
                                           fat_.IsInUse(cluster) && !IsClaimed(cluster) && !IsCovered(cluster);
             cluster = fat_.GetFatEntry(cluster))
            ++length;
        record.TailFirst = head;
        record.TailLength = length;
        Cover(head, length);
    }
}

/// A lost write of the table frees clusters of a file that go on holding its bytes. A file whose chain meets a free
/// cluster is read on from there as its chain reads, a free entry leading to the next cluster, and the rest of a broken
/// chain on from there, as far as the file needs and up to a cluster that a chain claims. What it reads on with is
/// claimed as a chain's clusters are, so that no two files get one cluster and a save takes no more than the volume
/// holds. Where two files would read on into one cluster, nothing tells whose it is: each stops before it, whichever
/// entry came first.
void FatCheck::FindReadOns() {
    std::vector<ReadOnPath> paths;
    for (std::size_t index = 0; index < records_.size(); ++index) {
        const Record& record = records_[index];
        if (record.Needed && record.Fit.Fault == ChainFit::MeetsFree && record.Fit.Length < *record.Needed &&
            !record.Unchecked)
            paths.push_back({.Record = index, .First = record.Fit.At + 1});
    }
    if (paths.empty())
        return;
    if (!MeasureReadOns(paths)) {
        for (const ReadOnPath& path : paths)
            records_[path.Record].Unchecked = true;
        return;
    }
    const auto next = [&](std::uint32_t cluster) { return fat_.Successor(cluster, true); };
    std::vector<std::uint8_t> wants(claims_.size());
    for (const ReadOnPath& path : paths) {
        for (std::uint32_t i = 0, cluster = path.First; i < path.Length; ++i, cluster = next(cluster))
            CountOnce(wants, cluster);
    }
    bool shared = false;
    for (const ReadOnPath& path : paths) {
        Record& record = records_[path.Record];
        record.ReadOnFirst = path.First;
        std::uint32_t cluster = path.First;
        for (; record.ReadOnCount < path.Length && CountOf(wants, cluster) < ClaimedTwice; cluster = next(cluster)) {
            ++record.ReadOnCount;
        }
        if (record.ReadOnCount < path.Length)
            record.ReadOnShared = cluster;
        shared = shared || record.ReadOnShared.has_value();
    }
    if (shared)
        NameReadOnSharers(paths);
}

/// Each path is walked a few times over. Together they may take every cluster twice; past that, which many entries
/// that lead down one chain can make, no file reads on at all, so that which one does depends on no order either.
bool FatCheck::MeasureReadOns(std::vector<ReadOnPath>& paths) const {
    const auto mayTake = [&](std::uint32_t cluster) { return fat_.IsDataCluster(cluster) && Claims(cluster) == 0; };
    std::uint64_t stepsLeft = 2 * std::uint64_t{fat_.LastCluster()} + MinReadOnSteps;
    for (ReadOnPath& path : paths) {
        const Record& record = records_[path.Record];
        const std::uint32_t wanted = std::min(*record.Needed - record.Fit.Length, fat_.LastCluster());
        const auto steps = static_cast<std::uint32_t>(std::min<std::uint64_t>(stepsLeft, wanted));
        std::uint32_t cluster = path.First;
        bool wentBack = false;
        for (std::uint32_t last = cluster; path.Length < steps && mayTake(cluster);
             last = cluster, cluster = fat_.Successor(cluster, true)) {
            wentBack = wentBack || (path.Length > 0 && cluster <= last);
            ++path.Length;
        }
        if (path.Length < wanted && mayTake(cluster))
            return false;
        stepsLeft -= path.Length;
        // Only a path that leads back can run into itself, and it takes no cluster twice.
        if (wentBack)
            path.Length = fat_.ChainLength(path.First, path.Length, true);
    }
    return true;
}

/// Of the files that would read on into a cluster, the one of least place is named to each of the others.
void FatCheck::NameReadOnSharers(std::span<const ReadOnPath> paths) {
    constexpr std::size_t Nobody = SIZE_MAX;
    struct Sharers {
        std::size_t Least = Nobody;
        std::size_t Next = Nobody;
    };
    std::unordered_map<std::uint32_t, Sharers> sharers;
    for (const ReadOnPath& path : paths) {
        if (const std::optional<std::uint32_t> cluster = records_[path.Record].ReadOnShared)
            sharers.try_emplace(*cluster);
    }
    for (const ReadOnPath& path : paths) {
        const auto before = [&](std::size_t other) {
            return other == Nobody || records_[path.Record].Place < records_[other].Place;
        };
        for (std::uint32_t i = 0, cluster = path.First; i < path.Length; ++i, cluster = fat_.Successor(cluster, true)) {
            const auto found = sharers.find(cluster);
            if (found == sharers.end())
                continue;
            if (Sharers& them = found->second; before(them.Least))
                them = {path.Record, them.Least};
            else if (before(them.Next))
                them.Next = path.Record;
        }
    }
    for (const ReadOnPath& path : paths) {
        Record& record = records_[path.Record];
        if (record.ReadOnShared) {
            const Sharers& them = sharers.at(*record.ReadOnShared);
            record.ReadOnSharedWith = static_cast<std::uint32_t>(them.Least != path.Record ? them.Least : them.Next);
        }
    }
}

/// Files whose chains share clusters each get what they share, and each is named: one of them is right, and whoever
/// recovers them needs them all. But damaged entries can lead a thousand files down one long chain. Where all that the
/// files would take is more than the volume holds, each cluster counted once for each file that takes it, the clusters
/// that the most files take go to none of them, then those that the next most take, and so on, until what is left
/// fits. A file is read up to the first of its clusters that goes to none: zeros in their place would fill the save as
/// well. How many files take a cluster decides, never the order of the entries. What a file reads on with past its
/// chain is no other file's, and comes after its chain. These walks go only along chains that `Add` has paid for.
void FatCheck::KeepWithinVolume() {
    const auto takes = [](const Record& record) { return std::uint64_t{record.Fit.Length} + record.ReadOnCount; };
    std::uint64_t taken = 0;
    for (const Record& record : records_)
        taken += IsFile(record) ? takes(record) : 0;
    const std::uint64_t room = fat_.LastCluster() - 1;
    if (taken <= room)
        return;
    TakerCounts takers(std::size_t{fat_.LastCluster()} + 1);
    for (const Record& record : records_) {
        if (IsFile(record))
            ForEachCluster(record, record.Fit.Length, [&](std::uint32_t cluster) { takers.Add(cluster); });
    }
    // Where the clusters that `level` files or more take go to none, each file keeps what comes before the first of
    // them along its chain. The sums of `steps` up to each level add that up over the files.
    std::vector<std::uint64_t> steps(std::size_t{takers.Most()} + 2);
    for (const Record& record : records_) {
        if (!IsFile(record))
            continue;
        std::uint32_t most = 1;
        std::uint32_t before = 0;
        ForEachCluster(record, record.Fit.Length, [&](std::uint32_t cluster) {
            if (const std::uint32_t count = takers.Of(cluster); count > most) {
                // Unsigned: only the sums need to come out right.
                steps[most + 1] += before;
                steps[count + 1] -= before;
                most = count;
            }
            ++before;
        });
        steps[most + 1] += takes(record);
    }
    // What clusters that only one file takes leave each file never takes more than the volume holds.
    std::uint32_t level = 2;
    std::uint64_t kept = 0;
    for (std::uint32_t next = 2; next < steps.size(); ++next) {
        kept += steps[next];
        if (kept > room)
            break;
        level = next;
    }
    for (Record& record : records_) {
        if (!IsFile(record))
            continue;
        std::uint32_t before = 0;
        ForEachCluster(record, record.Fit.Length, [&](std::uint32_t cluster) {
            if (const std::uint32_t count = takers.Of(cluster); !record.WithheldAt && count >= level) {
                record.WithheldAt = cluster;
                record.Takers = count;
                record.KeptLength = before;
            }
            ++before;
        });
    }
}

FatSubject FatCheck::SubjectOf(const Record& record) const {
    if (record.IsLabel)
        return {.Path = record.Name, .IsLabel = true};
    if (record.Place == 0)
        return {.Path = "\\", .IsFolder = true};
    return {.Path = PathOfFolder(record.Folder) + record.Name, .IsFolder = !record.Needed};
}

/// With a backslash at both ends.
std::string FatCheck::PathOfFolder(std::uint32_t folder) const {
    std::string path = "\\";
    for (; folder != Root; folder = folders_[folder].Parent)
        path.insert(0, "\\" + folders_[folder].Name);
    return path;
}

std::vector<std::string> FatCheck::FolderPaths(std::size_t limit) const {
    std::vector<std::string> paths;
    for (std::uint32_t folder = 0; folder < folders_.size() && paths.size() < limit; ++folder)
        paths.push_back(PathOfFolder(folder));
    return paths;
}

std::optional<FatCheck::Verdict> FatCheck::VerdictOf(std::uint64_t place) const {
    const auto found = recordAt_.find(place);
    if (found == recordAt_.end())
        return std::nullopt;
    return VerdictFor(records_[found->second]);
}

FatCheck::Verdict FatCheck::UnmetVerdict(std::uint32_t first, std::optional<std::uint32_t> needed) const {
    Verdict verdict{.Who = {.IsFolder = !needed}, .ChainCount = needed.value_or(0)};
    if (!complete_) {
        verdict.Damage.push_back({.What = FatFault::Unchecked});
        if (needed.value_or(0) > 0) {
            verdict.Damage.push_back({.What = FatFault::NotRead});
            verdict.ChainCount = 0;
            verdict.Withheld = true;
        }
    } else if (needed) {
        if (const std::optional<FatFault> chain = ChainFault(FitChain(fat_, first, needed, *needed), needed))
            verdict.Damage.push_back(*chain);
    }
    return verdict;
}

FatCheck::Verdict FatCheck::RootVerdict() const {
    return VerdictFor(records_.front());
}

FatCheck::Verdict FatCheck::VerdictFor(const Record& record) const {
    const auto index = static_cast<std::size_t>(&record - records_.data());
    // A file that the check did not get to may take what any other takes.
    const bool unread = IsFile(record) && !record.Fitted && *record.Needed > 0;
    Verdict verdict{.Who = SubjectOf(record),
                    .Links = record.OtherCopy ? &otherLinks_ : nullptr,
                    .ChainCount = record.WithheldAt ? record.KeptLength : record.Fit.Length,
                    .ReadOnFirst = record.ReadOnFirst,
                    .ReadOnCount = record.WithheldAt ? 0 : record.ReadOnCount,
                    .Withheld = record.WithheldAt.has_value() || unread};
    std::vector<FatFault>& faults = verdict.Damage;
    if (record.Needed) {
        if (const std::optional<FatFault> chain = ChainFault(record.Fit, record.Needed))
            faults.push_back(*chain);
    }
    if (record.TailLength > 0)
        faults.push_back({.What = FatFault::RestLiesOn, .Cluster = record.TailFirst, .Count = record.TailLength});
    // A fault about a cluster that another file or folder wants too names that one.
    const auto withOther = [&](FatFault::Kind what, std::uint32_t cluster, std::uint32_t with) {
        const Record& other = records_[with];
        faults.push_back(
            {.What = what, .Cluster = cluster, .Name = SubjectOf(other).Path, .NameIsLabel = other.IsLabel});
    };
    if (record.SharedCluster)
        withOther(FatFault::SharesCluster, *record.SharedCluster, record.SharedWith);
    if (record.ReadOnShared)
        withOther(FatFault::ReadOnShared, *record.ReadOnShared, record.ReadOnSharedWith);
    if (record.WithheldAt)
        faults.push_back({.What = FatFault::Withheld, .Cluster = *record.WithheldAt, .Count = record.Takers});
    if (record.SharesName)
        faults.push_back({.What = FatFault::SharesName});
    if (record.LostLongName) {
        const auto lost = lostNames_.find(index);
        faults.push_back({.What = FatFault::LostLongName, .Name = lost == lostNames_.end() ? "" : lost->second});
    }
    if (record.ForbiddenName)
        faults.push_back({.What = FatFault::ForbiddenName});
    if (record.TooLarge)
        faults.push_back({.What = FatFault::TooLarge});
    if (record.CopiesDisagree)
        faults.push_back({.What = FatFault::CopiesDisagree});
    if (record.LeadsToRoot)
        faults.push_back({.What = FatFault::LeadsToRoot});
    if (const auto held = folderFaults_.find(index); held != folderFaults_.end())
        faults.insert(faults.end(), held->second.begin(), held->second.end());
    if (record.EntriesBehindEnd)
        faults.push_back({.What = FatFault::EntriesBehindEnd});
    if (record.Unchecked)
        faults.push_back({.What = FatFault::Unchecked});
    if (unread)
        faults.push_back({.What = FatFault::NotRead});
    if (record.OddSequence)
        verdict.Doubt.push_back({.What = FatFault::OddSequence});
    return verdict;
}

FatCheck::Unclaimed FatCheck::FindUnclaimed(std::size_t singleLimit) const {
    Unclaimed unclaimed;
    // What a file reads on with past its chain is not known to be its own, so names may be missing there.
    for (std::uint32_t cluster = 2; fat_.IsDataCluster(cluster) && cluster < fat_.GetFatEntryCount(); ++cluster) {
        if (Claims(cluster) != 0 || IsCovered(cluster))
            continue;
        if (!fat_.IsInUse(cluster)) {
            unclaimed.Disputed += !disagreements_.empty() && disagreements_[cluster] ? 1 : 0;
            continue;
        }
        ++unclaimed.Clusters;
        if (unclaimed.Single.size() < singleLimit && fat_.IsEndOfChain(fat_.GetFatEntry(cluster)))
            unclaimed.Single.push_back(cluster);
    }
    return unclaimed;
}

} // namespace partiscope
