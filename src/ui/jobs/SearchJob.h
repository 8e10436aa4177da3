#pragma once

#include "foundation/TextFinder.h"
#include "ui/jobs/FolderListing.h"
#include "ui/jobs/FolderWalk.h"
#include "ui/jobs/SearchCriteria.h"
#include "ui/jobs/StopCheck.h"

namespace partiscope {

/// Searches one partition from a folder downwards.
class SearchJob {
public:
    struct Listener {
        /// First the start folder's own ".." record, then each hit.
        std::function<void(TFsFindData)> Found;
        /// Called often, with the folder or file being searched. False stops the search.
        std::function<bool(const std::string& place)> GoOn = [](const std::string&) { return true; };
    };

    SearchJob(TNerovate& volumes, int partition, TSearchCriteria criteria, Listener listener);

    /// Of `rules`, only the hiding of system files counts. False when the search could not start, or was stopped. The
    /// hits are found also where the volume shows that it is not whole, which has been reported.
    bool Scan(const FolderPath& start, const ListingRules& rules = {});
    /// Whether something that the search looked at could not be read whole, or the volume shows it to be spoilt, or
    /// the search broke off there: a search that finds nothing then does not show that nothing is there.
    bool Spoilt() const { return found_.Spoilt() || failed_; }

private:
    void Walk(const ListingFilter& filter);
    void SearchEntry(const TFsFindData& entry);
    void AddHit(TFsFindData entry);
    bool SearchMatchAttributes(std::uint32_t attributes) const;
    bool SearchMatchSize(std::uint64_t size) const;
    bool SearchMatchDate(const TFsFindData& entry) const;
    bool SearchTextInFile(const TFsFindData& entry);
    /// `whole` tells whether every byte was read, where the text was not found.
    bool FileHoldsText(FileReader& file, const TFsFindData& entry, bool& whole);

    TNerovate& volumes_;
    int partition_;
    TSearchCriteria criteria_;
    Listener listener_;
    MaskList masks_;
    std::optional<TextFinder> finder_;
    /// What the search's reads found, and whether it broke off somewhere.
    Findings found_;
    bool failed_ = false;
    JobChecks checks_;
    FolderWalk walk_;
    StopCheck stop_;
    /// What the window is to show; empty for the folder being searched.
    std::string place_;
    Bytes buffer_;
    int searchCounter_ = 0;
};

} // namespace partiscope
