#pragma once

#include "disk/PartitionTable.h"
#include "ui/common/ShellFileTypes.h"
#include "ui/common/ViewSettings.h"
#include "ui/sidebar/SelectionSummary.h"

namespace partiscope {

/// The row that a search without hits leaves in the list.
TFsFindData NoHitsRow();
bool IsNoHitsRow(const TFsFindData& entry);
/// False also for the row that a search without hits leaves, when it is all that is selected.
bool SelectsEntries(const TDirListEx& list, const std::vector<int>& selectedRows);

/// Where the file list's entries lie.
struct ListedFolder {
    int Partition = NoPartition;
    TFsKind Kind = fkUnknown;
};

SelectionSummary SummarizeFiles(const TDirListEx& list, const std::vector<int>& selectedRows,
                                const ListedFolder& folder, const TPartitionTable& table, const ViewSettings& settings,
                                ShellFileTypes& types);

} // namespace partiscope
