/*
 * Declares a form that gathers a file name, a phrase, a place to look, dates, sizes and further
 * options as input for a search. The place to search is remembered as a partition index together
 * with a folder path, and `OnSearch` has room for both beside the criteria. The controls come from
 * member initialisers, so they exist before the constructor's body runs. Dates, sizes and advanced
 * options have a folding `SearchSection` apiece.
 */
#pragma once

#include "disk/PartitionTable.h"
#include "ui/common/Controls.h"
#include "ui/jobs/SearchCriteria.h"
#include "ui/search/SearchSection.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>

#include <functional>

namespace partiscope {

/// Turns the user's choices into search criteria.
class TfmSearch : public QWidget {
public:
    /// In simple mode only deleted entries are looked for.
    explicit TfmSearch(bool simpleMode);

    /// `NoPartition` when there is nothing to search.
    void SetSearchLocation(int partition, const FolderPath& path, const std::string& display);
    // Only the index goes through the mapping, and `NoPartition` is passed through it too. The
    // folder path stays as it is.
    void Renumber(const Renumbering& newIndexOf) { partitionIndex_ = newIndexOf(partitionIndex_); }
    void EnableSearch(bool enabled) { btnSearch->setEnabled(enabled); }

    // Both callbacks start out empty. Calling an empty `std::function` throws
    // `std::bad_function_call`, so a target has to be set or tested for first.
    std::function<void(int partition, const FolderPath& path, const TSearchCriteria&)> OnSearch;
    std::function<void()> OnCancel;

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* BuildCriteria();
    // The lists are views of temporary arrays that end with the calling statement, so the pointers
    // may be copied out but the lists themselves must not be kept.
    void AddChoices(SearchSection& section, std::initializer_list<QRadioButton*> choices,
                    std::initializer_list<std::pair<QLabel*, QWidget*>> customFields);
    void ApplyLngProfile();
    void FrameResize();
    void btnSearchClick();
    bool ReadSize(TSearchCriteria& criteria) const;
    void ReadDates(TSearchCriteria& criteria) const;

    int partitionIndex_ = NoPartition;
    FolderPath searchPath_;

    // The QWidget base is complete when member initialisers run, so `this` can already serve as a
    // parent. As a child, the card is deleted along with the panel.
    QWidget* card_ = new QWidget(this);
    QScrollArea* ScrollBox = Make<QScrollArea>("ScrollBox");
    QLabel* Label7 = Make<TextLabel>("Label7", "Search by any or all of the criteria below.");
    QLabel* lbSearchFor = Make<TextLabel>("lbSearchFor", "All or part of the file name:");
    QLineEdit* edFileName = Make<QLineEdit>("edFileName");
    QLabel* Label1 = Make<TextLabel>("Label1", "A word or phrase in the file:");
    QLineEdit* ebText = Make<QLineEdit>("ebText");
    QLabel* Label2 = Make<TextLabel>("Label2", "Look in:");
    QLineEdit* edSearchIn = Make<QLineEdit>("edSearchIn");

    SearchSection* pnlDate = new SearchSection("lbPnlDate", "When was it modified?");
    // Qt makes radio buttons exclusive among the children of one parent. The date and size choices
    // therefore stay independent only while the two sets have different parents, such as the
    // bodies of their sections.
    QRadioButton* rbAnyDate = Make<QRadioButton>("rbAnyDate", "Don't remember");
    QRadioButton* rbLastWeek = Make<QRadioButton>("rbLastWeek", "Within the last week");
    QRadioButton* rbLastMonth = Make<QRadioButton>("rbLastMonth", "Past month");
    QRadioButton* rbCustomDate = Make<QRadioButton>("rbCustomDate", "Specify dates");
    QLabel* Label5 = Make<QLabel>("Label5", "from");
    // Both ends of the range start at the day on which the panel is built.
    QDateEdit* MinDateTime = Make<QDateEdit>("MinDateTime", QDate::currentDate());
    QLabel* Label6 = Make<QLabel>("Label6", "to");
    QDateEdit* MaxDateTime = Make<QDateEdit>("MaxDateTime", QDate::currentDate());

    SearchSection* pnlFileSize = new SearchSection("lbpnlFileSize", "What size is it?");
    QRadioButton* rbAnySize = Make<QRadioButton>("rbAnySize", "Don't remember");
    QRadioButton* rbSmallSize = Make<QRadioButton>("rbSmallSize", "Small (less then 100 KB)");
    QRadioButton* rbLessMB = Make<QRadioButton>("rbLessMB", "Medium (less then 1 MB)");
    QRadioButton* rbMoreMb = Make<QRadioButton>("rbMoreMb", "Large (more then 1 MB)");
    QRadioButton* rbCustomSize = Make<QRadioButton>("rbCustomSize", "Specify size (in KB)");
    QLabel* Label3 = Make<QLabel>("Label3", "More then");
    // The limits are held as text, so they have to be converted before they can be compared with a
    // file's size.
    QLineEdit* edMinSize = Make<QLineEdit>("edMinSize");
    QLabel* Label4 = Make<QLabel>("Label4", "Less then");
    QLineEdit* edMaxSize = Make<QLineEdit>("edMaxSize");

    SearchSection* pnlAdv = new SearchSection("lbPnlAdv", "More advanced options");
    QCheckBox* cbOnlyDeleted = Make<QCheckBox>("cbOnlyDeleted", "Search deleted files ");
    QCheckBox* cbNormalFiles = Make<QCheckBox>("cbNormalFiles", "Search existing files");
    QCheckBox* cbLookSubDirs = Make<QCheckBox>("cbLookSubDirs", "Search recourse subdirectories");

    QPushButton* btnCancel = Make<QPushButton>("btnCancel", "Cancel");
    QPushButton* btnSearch = Make<QPushButton>("btnSearch", "Search");
};

} // namespace partiscope
