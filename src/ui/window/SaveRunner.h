#pragma once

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
        ShellFileTypes& Types;
        StatusDisplay& Status;
        JobControl& Jobs;
        Navigator& Location;
    };

    /// A copy of the selected rows, which browsing during the save cannot change.
    struct Selection {
        std::vector<TFsFindData> Entries;
        int Partition = NoPartition;
    };

    /// The entries of a drag already bear the names that their copies will have.
    struct Drag {
        Selection Dragged;
        std::filesystem::path Folder;
        std::vector<std::filesystem::path> Files;
    };

    explicit SaveRunner(const Collaborators& collaborators) : with_(collaborators) {}

    void SaveSelected();

    void DragOut();
    /// Empty when there is nothing to drag, or no folder to put it in.
    std::optional<Drag> PrepareDrag();
    void DragSourceDrop(const Drag& drag);

private:
    Selection TakeSelection() const;
    void Save(const Selection& selection, const TSaveParams& params);
    std::optional<std::filesystem::path> GetDragTempFolder();

    Collaborators with_;
    std::vector<std::string> usedFolders_;
    int drags_ = 0;
};

} // namespace partiscope
