#pragma once

#include "ui/files/FileDrag.h"
#include "ui/jobs/SaveParams.h"
#include "ui/window/JobControl.h"
#include "ui/window/Navigator.h"

namespace partiscope {

/// Saves the file list's selection, through the dialog or by dragging it out.
class SaveRunner {
public:
    struct Collaborators {
        QWidget& Window;
        host::Host Host;
        TNerovate& Volumes;
        FilePane& Files;
        StatusDisplay& Status;
        JobControl& Jobs;
        Navigator& Location;
    };

    explicit SaveRunner(const Collaborators& collaborators) : with_(collaborators) {}

    void SaveSelected();
    void DragOut(const QMouseEvent& start);

private:
    /// A copy of the selected rows, which browsing during the save cannot change.
    struct Selection {
        std::vector<TFsFindData> Entries;
        int Partition = NoPartition;
    };

    Selection TakeSelection() const;
    /// `deliver` is the last step of a save that has succeeded so far.
    bool Save(const Selection& selection, const TSaveParams& params, const std::function<bool()>& deliver);
    std::optional<std::filesystem::path> GetDragTempFolder();
    bool Offer(const Selection& selection, const std::filesystem::path& folder);
    bool DragSourceDrop(const Selection& dragged, const std::filesystem::path& folder);

    Collaborators with_;
    std::vector<std::string> usedFolders_;
    int drags_ = 0;
    /// That of the latest drag.
    std::unique_ptr<TDropFileSource> dragSource_;
};

} // namespace partiscope
