/*
 * Runs a search as a job, gathers its rows in `searchResults_` and passes them on to the file list
 * from time to time. While SearchJob scans, its `goOn` callback shows the new rows and the place
 * reached; Conclude then adds the outcome. The results outlast the job, so they can be shown again
 * and follow a renumbering of partitions.
 */
#include "ui/window/SearchRunner.h"

#include "foundation/Format.h"
#include "ui/files/FileSummary.h"
#include "ui/jobs/SearchJob.h"

namespace partiscope {

void SearchRunner::Search(int partition, const FolderPath& path, const TSearchCriteria& criteria) {
    const std::string volumeName = volumes_.Table().GetPartitionName(partition, true);
    const auto goOn = [&](const std::string& place) {
        return jobs_.GoOn([&] {
            ShowNewRows();
            status_.SetStatusText(place.starts_with('\\') ? volumeName + place : place);
        });
    };
    // The job holds `path`, `criteria` and `goOn` by reference, so it must end before Search
    // returns.
    jobs_.Run(JobControl::Job::Searching, "Scan: ", [&] {
        // Must precede ShowSearchResults, which does nothing without a list, and the first hit,
        // which is added to it.
        searchResults_.emplace();
        status_.AddLogMessage({}, rlClearStatus);
        ShowSearchResults();
        SearchJob(volumes_, partition, criteria,
                  {[this](TFsFindData entry) { AddSearchResult(std::move(entry)); }, goOn})
            .Scan(path);
        Conclude();
    });
}

void SearchRunner::AddSearchResult(TFsFindData entry) {
    location_.Recycled().Mark(entry, entry.PartIndex);
    if (entry.IsSearchHit() || settings_.ShowLevelUpDoubleDot)
        searchResults_->Add(std::move(entry));
}

void SearchRunner::ShowNewRows() {
    if (location_.CurrentView() == View::SearchResults)
        files_.Model().CatchUpWith(*searchResults_);
}

void SearchRunner::Conclude() {
    if (jobs_.AbortFlag())
        ReportError(rmNone, ErrorCode::None, {}, rlWarning, LngText(Msg::SearchAborted));
    // Counts hits alone: a level-up row and three hits give 3. The row for no hits is added only
    // afterwards.
    const auto hits = std::ranges::count_if(*searchResults_, &TFsFindData::IsSearchHit);
    if (hits == 0)
        searchResults_->Add(NoHitsRow());
    ShowNewRows();
    status_.SetStatusText(FormatText(LngText(Msg::FilesFound), hits));
}

void SearchRunner::ShowSearchResults() {
    if (searchResults_)
        location_.ShowSearchResults(*searchResults_);
}

void SearchRunner::Renumber(const Renumbering& newIndexOf) {
    if (!searchResults_)
        return;
    // The old rows are moved out first, so the list can be refilled while they are walked through.
    for (TFsFindData entry : std::exchange(*searchResults_, {})) {
        if (entry.IsSearchHit()) {
            entry.PartIndex = newIndexOf(entry.PartIndex);
            if (entry.PartIndex == NoPartition)
                continue;
        }
        searchResults_->Add(std::move(entry));
    }
    if (location_.CurrentView() == View::SearchResults)
        files_.Model().ShowAsIs(*searchResults_);
}

} // namespace partiscope
