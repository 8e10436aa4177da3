#pragma once

#include "ui/common/ShellFileTypes.h"
#include "ui/common/ViewSettings.h"

#include <QAbstractTableModel>
#include <QFontMetrics>

namespace partiscope {

std::string ColumnCaption(FileColumn column);

/// The file list's rows. Texts and icons are worked out only when a view asks for them.
class FileListModel final : public QAbstractTableModel {
public:
    explicit FileListModel(ShellFileTypes& types) : types_(types) {}

    const TDirListEx& FileList() const { return fileList_; }
    void ShowSorted(TDirListEx list);
    void ShowAsIs(TDirListEx list);
    /// Adds the rows that a growing list has gained since it was shown.
    void CatchUpWith(const TDirListEx& longer);

    void CreateFileColumns(const std::array<bool, FileColumnCount>& showColumn);
    /// Wide enough for the caption and a usual cell.
    int StartWidth(int position, const QFontMetrics& metrics) const;
    /// A newly chosen column is sorted descending, the same column the other way round.
    void SortByClick(int position);

    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : fileList_.Count(); }
    int columnCount(const QModelIndex& /*parent*/) const override { return static_cast<int>(columns_.size()); }
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::string CellText(const TFsFindData& entry, FileColumn column) const;

    ShellFileTypes& types_;
    TDirListEx fileList_;
    std::vector<FileColumn> columns_;
    /// A position, which names another column when those before it change.
    int sortColumn_ = 0;
    bool sortDescending_ = false;
    /// Null until a header is clicked.
    QIcon sortMark_;
};

} // namespace partiscope
