#include "fs/fat/FatCheck.h"

#include "foundation/Format.h"
#include "foundation/Unicode.h"

namespace partiscope {
namespace {

constexpr unsigned ClaimBits = 2;
constexpr unsigned ClaimsPerByte = 8 / ClaimBits;
constexpr unsigned ClaimedTwice = 2;
/// A sound volume takes one step for each cluster in use, and its chains are walked three times.
constexpr std::uint64_t WorkPerCluster = 8;
constexpr std::uint64_t MinWork = std::uint64_t{1} << 22;

/// A writer keeps short names in capitals of its own code page, which may take two bytes for a character, so bytes from
/// 0x80 are compared as they stand; folding them through another code page would make two names one.
std::u32string ShortKey(std::string_view bytes) {
    std::u32string key;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        key += static_cast<char32_t>(i == 0 && c == 0x05 ? 0xE5 : AsciiUpper(static_cast<char>(c)) & 0xFF);
    }
    return key;
}

std::string Join(const std::vector<std::string>& parts) {
    std::string text;
    for (const std::string& part : parts)
        text.append(text.empty() ? "" : "; ").append(part);
    return text;
}

} // namespace

const char* const FatCheck::UncheckedText = "it cannot be checked, since chain after chain of the FAT leads round";

ChainFit FitChain(const FatTable& fat, std::uint32_t first, std::optional<std::uint32_t> needed, std::uint32_t limit) {
    if (needed == 0)
        return {.Fault = first == 0 ? ChainFit::Fits : ChainFit::RunsOn, .At = first};
    if (!fat.IsDataCluster(first))
        return {.Fault = ChainFit::NoClusters, .At = first};

    // One more than a file needs shows whether its chain runs on.
    const std::uint32_t length = fat.ChainLength(first, needed ? *needed + 1 : limit);
    std::uint32_t last = first;
    for (std::uint32_t i = 1; i < length; ++i)
        last = fat.GetFatEntry(last);
    const std::uint32_t next = fat.GetFatEntry(last);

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
    const std::string of = needed ? FormatText(" of %d", *needed) : "";
    switch (Fault) {
    case Fits: return {};
    case NoClusters: return FormatText("it has no first cluster (%d)", At);
    case EndsEarly: return FormatText("its chain of clusters ends after %d%s, at cluster %d", Length, of, At);
    case MeetsFree:
        return FormatText("its chain of clusters meets a free cluster after %d%s, at cluster %d", Length, of, At);
    case LeavesVolume:
        return FormatText("its chain of clusters leads off the volume after %d%s, at cluster %d", Length, of, At);
    case Loops:
        return FormatText("its chain of clusters runs back into itself after %d%s, at cluster %d", Length, of, At);
    case RunsOn:
        return needed == 0 ? FormatText("it is empty, but has cluster %d", At)
                           : FormatText("its chain of clusters is longer than it needs, after %d%s", Length, of);
    }
    return {};
}

FatCheck::FatCheck(const FatTable& fat, std::uint32_t clusterBytes, std::uint32_t folderLimit)
    : fat_(fat), clusterBytes_(clusterBytes), folderLimit_(folderLimit),
      claims_(fat.GetFatEntryCount() / ClaimsPerByte + 1),
      records_{{.Place = 0, .Folder = Root, .First = 0, .Claimed = 0}}, folders_{{Root, {}, 0}}, visits_(0),
      workLeft_(WorkPerCluster * std::uint64_t{fat.GetFatEntryCount()} + MinWork) {}

unsigned FatCheck::Claims(std::uint32_t cluster) const {
    const std::size_t byte = cluster / ClaimsPerByte;
    return byte < claims_.size() ? (claims_[byte] >> (cluster % ClaimsPerByte * ClaimBits)) & 3U : 0;
}

void FatCheck::Claim(std::uint32_t cluster) {
    const std::size_t byte = cluster / ClaimsPerByte;
    const unsigned shift = cluster % ClaimsPerByte * ClaimBits;
    if (byte >= claims_.size())
        return;
    const unsigned claims = std::min(Claims(cluster) + 1, ClaimedTwice);
    claims_[byte] = static_cast<std::uint8_t>((claims_[byte] & ~(3U << shift)) | claims << shift);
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
    std::uint32_t cluster = record.First;
    for (std::uint32_t i = 0; i < record.Claimed; ++i, cluster = fat_.GetFatEntry(cluster))
        visit(cluster);
}

void FatCheck::ClaimRoot(std::uint32_t first) {
    Record& root = records_.front();
    root.First = first;
    root.Fit = FitChain(fat_, first, std::nullopt, folderLimit_);
    root.Claimed = root.Fit.Length;
    ForEachCluster(root, [&](std::uint32_t cluster) { Claim(cluster); });
    visits_.Enter(first, false, false);
}

void FatCheck::BeginFolder(std::uint32_t folder) {
    folder_ = folder;
    names_.clear();
}

void FatCheck::MarkEntriesBehindEnd() {
    records_[folders_[folder_].Record].EntriesBehindEnd = true;
}

void FatCheck::MarkFolderFault(std::string fault) {
    constexpr std::size_t MaxFolderFaults = 4;
    if (std::vector<std::string>& faults = folderFaults_[folders_[folder_].Record]; faults.size() < MaxFolderFaults)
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
    if (entry.BehindEnd) {
        if (complete_) {
            const ChainFit fit = FitChain(fat_, entry.First, needed, folderLimit_);
            workLeft_ -= std::min<std::uint64_t>(workLeft_, 1 + 3 * std::uint64_t{fit.Length});
            Cover(entry.First, fit.Length);
        }
        return std::nullopt;
    }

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
                  .TooLarge = !entry.IsFolder && entry.Size > std::uint64_t{fat_.LastCluster() - 1} * clusterBytes_};
    if (complete_) {
        record.Fit = FitChain(fat_, entry.First, needed, folderLimit_);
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
    // The short names are unique as well, and are what a system without long names goes by. A label's name is
    // the volume's, and shares nothing with those of files.
    if (!record.IsLabel) {
        for (const std::u32string& key : {U'L' + UpperCase(record.Name), U'S' + ShortKey(entry.ShortName)}) {
            if (const auto [other, isNew] = names_.try_emplace(key, index); !isNew) {
                record.SharesName = true;
                records_[other->second].SharesName = true;
            }
        }
    }
    const bool walk = entry.IsFolder && record.Fit.Length > 0 && complete_ && visits_.MayEnter(record.First, false);
    if (walk)
        visits_.Enter(record.First, false, false);
    ForEachCluster(record, [&](std::uint32_t cluster) { Claim(cluster); });
    recordAt_.emplace(record.Place, index);
    records_.push_back(std::move(record));
    if (!walk)
        return std::nullopt;
    folders_.push_back({folder_, records_.back().Name, index});
    return static_cast<std::uint32_t>(folders_.size() - 1);
}

void FatCheck::MarkDisagreement(std::uint32_t cluster) {
    if (disagreements_.empty())
        disagreements_.resize(std::size_t{fat_.GetFatEntryCount()} + 1);
    if (cluster < disagreements_.size())
        disagreements_[cluster] = true;
}

void FatCheck::Finish() {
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

std::string FatCheck::PathOf(const Record& record) const {
    if (record.IsLabel)
        return "The volume label " + record.Name;
    if (record.Place == 0)
        return "\\";
    return PathOfFolder(record.Folder) + record.Name;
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

FatCheck::Verdict FatCheck::RootVerdict() const {
    return VerdictFor(records_.front());
}

FatCheck::Verdict FatCheck::VerdictFor(const Record& record) const {
    const auto index = static_cast<std::size_t>(&record - records_.data());
    std::vector<std::string> faults;
    if (record.Needed)
        faults.push_back(record.Fit.Text(record.Needed));
    if (record.TailLength > 0)
        faults.push_back(
            FormatText("the rest of it, %d clusters from cluster %d on, is in use, but nothing leads there",
                       record.TailLength, record.TailFirst));
    if (record.SharedCluster)
        faults.push_back(
            FormatText("it shares cluster %d with %s", *record.SharedCluster, PathOf(records_[record.SharedWith])));
    if (record.SharesName)
        faults.emplace_back("another entry of its folder has its name");
    if (record.LostLongName)
        faults.push_back(
            !lostNames_.contains(index)
                ? std::string("its long name is lost, so it goes by its short name")
                : FormatText("its long name, \"%s\", is lost, so it goes by its short name", lostNames_.at(index)));
    if (record.ForbiddenName)
        faults.emplace_back("its short name has a character that no FAT name may have");
    if (record.TooLarge)
        faults.emplace_back("its size is more than the volume holds");
    if (record.CopiesDisagree)
        faults.emplace_back("the copies of the FAT disagree about its chain");
    if (const auto held = folderFaults_.find(index); held != folderFaults_.end())
        faults.insert(faults.end(), held->second.begin(), held->second.end());
    if (record.EntriesBehindEnd)
        faults.emplace_back("entries that are not marked deleted lie behind its end, which may have come too soon");
    if (record.Unchecked)
        faults.emplace_back(UncheckedText);
    std::erase(faults, std::string());
    Verdict verdict{.TailFirst = record.TailFirst, .TailLength = record.TailLength};
    if (!faults.empty())
        verdict.Damage = PathOf(record) + " is damaged: " + Join(faults);
    if (record.OddSequence)
        verdict.Doubt = PathOf(record) + ": the pieces of its long name are numbered wrongly, but it is whole";
    return verdict;
}

FatCheck::Unclaimed FatCheck::FindUnclaimed(std::size_t singleLimit) const {
    Unclaimed unclaimed;
    for (std::uint32_t cluster = 2; fat_.IsDataCluster(cluster) && cluster < fat_.GetFatEntryCount(); ++cluster) {
        if (IsClaimed(cluster) || IsCovered(cluster))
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
