/*
 * Feeds a file list to the views as a table whose columns can be shown or hidden. A column's
 * position is looked up in columns_ to get its FileColumn, and that indexes Designs for caption,
 * width and sort key. A click on a header sets the sort state, which ShowSorted applies to that
 * list and to later ones. Except for CatchUpWith, changes of content reset the model, which also
 * drops the selection of the attached views.
 */
#include "ui/files/FileListModel.h"

#include "foundation/Format.h"
#include "ui/common/Artwork.h"
#include "ui/common/QtText.h"

namespace partiscope {
namespace {

struct ColumnDesign {
    Msg Caption;
    int Width;
    const char* Sample;
    TMySortDirRules SortKey;
};

// Indexed by FileColumn, so the entries must stand in the order of that enum.
constexpr std::array<ColumnDesign, FileColumnCount> Designs = {{
    {Msg::NameColumn, 200, "", sdrByName},
    {Msg::TypeColumn, 100, "Plain text document file", sdrByType},
    {Msg::SizeColumn, 100, "00 000 000 000 ", sdrBySize},
    {Msg::CreatedColumn, 80, "00. 00. 0000", sdrByDateCreate},
    {Msg::ModifiedColumn, 80, "00. 00. 0000", sdrByDateChanged},
    {Msg::PrognosisColumn, 80, "", sdrByDamage},
    {Msg::FileIdColumn, 80, "0000000000", sdrByIndex},
    {Msg::ParentIdColumn, 80, "00000000000000000", sdrByParentIndex},
}};

int AlignmentOf(FileColumn column) {
    return (Qt::AlignVCenter | (column == fcSize ? Qt::AlignRight : Qt::AlignLeft)).toInt();
}

} // namespace

std::string ColumnCaption(FileColumn column) {
    return LngText(Designs[column].Caption);
}

void FileListModel::ShowSorted(TDirListEx list) {
    // The position can lie past the end once columns are hidden. Position 6 with five columns left
    // gives sdrNone as the key.
    const TMySortDirRules key = sortColumn_ < std::ssize(columns_) ? Designs[columns_[sortColumn_]].SortKey : sdrNone;
    list.Sort({key, sdrFoldersFirst, sortDescending_ ? sdrInvert : sdrNone}, types_);
    ShowAsIs(std::move(list));
}

void FileListModel::ShowAsIs(TDirListEx list) {
    beginResetModel();
    fileList_ = std::move(list);
    endResetModel();
}

// Expects the shown rows to be the beginning of the longer list, as only the tail is copied. With
// 100 rows shown and 130 in the list, rows 100 to 129 are inserted. No reset takes place, so
// selection and focus survive. The early return matters because Qt does not accept an empty
// insertion.
void FileListModel::CatchUpWith(const TDirListEx& longer) {
    if (fileList_.Count() >= longer.Count())
        return;
    beginInsertRows({}, fileList_.Count(), longer.Count() - 1);
    while (fileList_.Count() < longer.Count())
        fileList_.Add(longer.Items(fileList_.Count()));
    endInsertRows();
}

void FileListModel::CreateFileColumns(const std::array<bool, FileColumnCount>& showColumn) {
    beginResetModel();
    columns_.clear();
    for (int column = 0; column < FileColumnCount; ++column) {
        if (showColumn[column])
            columns_.push_back(static_cast<FileColumn>(column));
    }
    // The old mark could end up over another column. While it is null, the next click sorts
    // descending even at the same position.
    sortMark_ = {};
    endResetModel();
}

int FileListModel::StartWidth(int position, const QFontMetrics& metrics) const {
    constexpr int CellMargins = 12;
    constexpr int RoomForSortMark = 32;
    const ColumnDesign& design = Designs[columns_[position]];
    // A sample 130 wide needs 142, which wins over a design width of 100 and a caption of 40 that
    // needs 72.
    return std::max({design.Width, metrics.horizontalAdvance(design.Sample) + CellMargins,
                     metrics.horizontalAdvance(ToQt(design.Caption)) + RoomForSortMark});
}

void FileListModel::SortByClick(int position) {
    // Position 0 is the initial sort column, so the null mark is what makes a first click there
    // sort descending. A second click there turns it to ascending, and a click on another column
    // starts with descending again.
    sortDescending_ = position != sortColumn_ || sortMark_.isNull() || !sortDescending_;
    sortColumn_ = position;
    sortMark_ = Artwork(sortDescending_ ? "sort-descending" : "sort-ascending");
    ShowSorted(fileList_);
}

Qt::ItemFlags FileListModel::flags(const QModelIndex& index) const {
    // A view keeps a selection of several rows through a mouse press only when they can be dragged.
    return QAbstractTableModel::flags(index) | Qt::ItemIsDragEnabled;
}

std::string FileListModel::CellText(const TFsFindData& entry, FileColumn column) const {
    switch (column) {
    case fcType: return types_.TypeOf(entry);
    case fcSize: return entry.IsFolder() ? LngText(Msg::Dir) : FormatDigitGroups(static_cast<std::int64_t>(entry.Size));
    case fcCreated: return FileTimeToDateText(entry.CreationTime, entry.Times);
    case fcModified: return FileTimeToDateText(entry.LastWriteTime, entry.Times);
    // Negative damage is shown as 0%.
    case fcPrognosis: return entry.IsDeleted() ? FormatText("%d%%", std::max<int>(entry.Damage, 0)) : "";
    case fcFileId: return std::to_string(entry.FileId);
    case fcParentId: return std::to_string(entry.ParentId);
    default: return std::string(entry.BareName());
    }
}

QVariant FileListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    const TFsFindData& entry = fileList_.Items(index.row());
    const FileColumn column = columns_[index.column()];
    switch (role) {
    case Qt::DisplayRole: return ToQt(CellText(entry, column)).replace('\n', ' ');
    case Qt::ToolTipRole: return PlainToolTip(ToQt(CellText(entry, column)));
    case Qt::DecorationRole: return column == fcName ? types_.IconOf(entry) : QVariant();
    // The name column gives no alignment, because a value here would override the centred one that
    // FileIconView sets for large icons.
    case Qt::TextAlignmentRole: return column != fcName ? AlignmentOf(column) : QVariant();
    default: return {};
    }
}

QVariant FileListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= std::ssize(columns_))
        return {};
    switch (role) {
    case Qt::DisplayRole: return ToQt(ColumnCaption(columns_[section]));
    case Qt::TextAlignmentRole: return AlignmentOf(columns_[section]);
    case Qt::DecorationRole: return section == sortColumn_ && !sortMark_.isNull() ? sortMark_ : QVariant();
    default: return {};
    }
}

} // namespace partiscope
