#include "ui/files/FileSummary.h"

#include "foundation/Format.h"

namespace partiscope {
namespace {

std::string PrognosisText(int damage) {
    if (damage == InRecycleBin)
        return "Excellent";
    if (damage == 0)
        return LngText(Msg::Good);
    return LngText(damage < 60 ? Msg::Average : Msg::Poor);
}

/// -1 when no file is selected.
std::int64_t GetSelectedSize(const TDirListEx& list, const std::vector<int>& rows) {
    std::optional<std::uint64_t> sum;
    for (const int row : rows) {
        if (!list.Items(row).IsFolder())
            sum = sum.value_or(0) + list.Items(row).Size;
    }
    return sum ? static_cast<std::int64_t>(*sum) : -1;
}

SelectionSummary OfFolder(const TDirListEx& list) {
    const auto deleted = std::ranges::count_if(list, &TFsFindData::IsDeleted);
    const auto existing = list.Count() - deleted - std::ranges::count_if(list, IsNoHitsRow);
    SelectionSummary summary;
    summary.Status = deleted > 0 ? FormatText("%d deleted objects", deleted) : FormatText("%d objects", existing);
    if (deleted > 0 && existing > 0)
        summary.Status = FormatText("%s (plus %d existing)", summary.Status, existing);
    summary.Tasks = {{LngText(Msg::RefreshList), LngText(Msg::RefreshListHint), Command::RefreshFiles},
                     {LngText(Msg::SearchForFiles), LngText(Msg::SearchForFiles), Command::ShowSearchPanel, "search"}};
    return summary;
}

SelectionSummary OfOne(const TFsFindData& entry, const ListedFolder& folder, const TPartitionTable& table,
                       bool withPrognosis, ShellFileTypes& types) {
    SelectionSummary summary;
    const bool hit = entry.IsSearchHit();
    summary.Status = table.GetPartitionName(hit ? entry.PartIndex : folder.Partition, true) + entry.PathText();
    summary.Details = {hit ? summary.Status : entry.FileName, types.TypeOf(entry)};
    if (const auto size = static_cast<std::int64_t>(entry.Size); !entry.IsFolder()) {
        summary.Details.push_back(FormatText("%s %s", LngText(Msg::FileSize), FormatDigitGroups(size)));
        summary.Status = FormatText("%s %s", summary.Status, FormatSize(size));
    }
    if (entry.IsDeleted() && withPrognosis)
        summary.Details.push_back(FormatText("%s %s (%d%%)", LngText(Msg::Prognosis), PrognosisText(entry.Damage),
                                             std::max<int>(entry.Damage, 0)));

    const std::string kind = LngText(entry.IsFolder() ? Msg::Folder : Msg::File);
    summary.Tasks = {{LngText(Msg::SaveThis) + ' ' + kind, "", Command::SaveSelected, "save"},
                     {FormatText(LngText(Msg::ViewProperties), kind), "", Command::FileProperties, "properties"}};
    return summary;
}

SelectionSummary OfSeveral(std::size_t count, std::int64_t size) {
    SelectionSummary summary;
    summary.Status = FormatText("%d Files Selected %s", count, size != -1 ? FormatText("(%s)", FormatSize(size)) : "");
    summary.Tasks = {{LngText(Msg::SaveSelected), LngText(Msg::SaveSelectedHint), Command::SaveSelected, "save"}};
    summary.Details = {FormatText("%s %d", LngText(Msg::FilesSelected), count)};
    if (size != -1)
        summary.Details.push_back(FormatText("%s %s", LngText(Msg::FilesSelectedSize), FormatSize(size)));
    return summary;
}

} // namespace

TFsFindData NoHitsRow() {
    return {.FileName = LngText(Msg::NoFilesFound), .FileId = NoDirId};
}

bool IsNoHitsRow(const TFsFindData& entry) {
    return entry.FileId == NoDirId && entry.FileName == NoHitsRow().FileName;
}

bool SelectsEntries(const TDirListEx& list, const std::vector<int>& selectedRows) {
    return selectedRows.size() > 1 || (!selectedRows.empty() && !IsNoHitsRow(list.Items(selectedRows.front())));
}

SelectionSummary SummarizeFiles(const TDirListEx& list, const std::vector<int>& selectedRows,
                                const ListedFolder& folder, const TPartitionTable& table, const ViewSettings& settings,
                                ShellFileTypes& types) {
    if (selectedRows.size() > 1)
        return OfSeveral(selectedRows.size(), GetSelectedSize(list, selectedRows));

    SelectionSummary summary =
        !SelectsEntries(list, selectedRows)
            ? OfFolder(list)
            : OfOne(list.Items(selectedRows.front()), folder, table, settings.ShowColumn[fcPrognosis], types);
    if (folder.Kind == fkNtfs && !settings.show_lost_found)
        summary.Tasks.push_back({LngText(Msg::ShowLostFiles), LngText(Msg::ShowLostFilesHint), Command::ShowLostFiles});
    return summary;
}

} // namespace partiscope
