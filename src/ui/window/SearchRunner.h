#pragma once

#include "ui/jobs/SearchCriteria.h"
#include "ui/window/JobControl.h"
#include "ui/window/Navigator.h"

namespace partiscope {

/// Runs a search and keeps its results. Hits reach the file list only while that shows the results, so the user can
/// browse meanwhile.
class SearchRunner {
public:
    SearchRunner(TNerovate& volumes, const ViewSettings& settings, FilePane& files, StatusDisplay& status,
                 JobControl& jobs, Navigator& location)
        : volumes_(volumes), settings_(settings), files_(files), status_(status), jobs_(jobs), location_(location) {}

    void Search(int partition, const FolderPath& path, const TSearchCriteria& criteria);

    bool HasResults() const { return searchResults_.has_value(); }
    void ShowSearchResults();
    /// The hits follow their volume, or go with it.
    void Renumber(const Renumbering& newIndexOf);

private:
    void AddSearchResult(TFsFindData entry);
    void ShowNewRows();
    void Conclude();

    TNerovate& volumes_;
    const ViewSettings& settings_;
    FilePane& files_;
    StatusDisplay& status_;
    JobControl& jobs_;
    Navigator& location_;
    std::optional<TDirListEx> searchResults_;
};

} // namespace partiscope
