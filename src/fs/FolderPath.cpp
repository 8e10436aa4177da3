/*
 * Keeps a folder's path as a chain of steps, each pointing to its parent, with an empty pointer
 * for the root. Going below adds one step and changes no existing path; text and comparison both
 * use the list that `Steps` gathers upwards and reverses.
 */
#include "fs/FolderPath.h"

#include <algorithm>

namespace partiscope {

struct FolderPath::Step {
    std::shared_ptr<Step> Parent;
    std::string Name;
    EntryRef Ref;

    /// In a loop, since a damaged volume can nest folders deeper than the stack reaches.
    ~Step() {
        // The grandparent is moved out before the parent is freed, so the parent's destructor
        // finds nothing further to free. The loop ends at the root or at a step that another path
        // still holds.
        while (Parent.use_count() == 1)
            Parent = std::move(Parent->Parent);
    }
};

FolderPath FolderPath::Below(std::string name, const EntryRef& ref) const {
    auto step = std::make_shared<Step>();
    step->Parent = last_;
    step->Name = std::move(name);
    step->Ref = ref;
    return FolderPath(std::move(step));
}

FolderPath FolderPath::Parent() const {
    return FolderPath(last_->Parent);
}

const std::string& FolderPath::Name() const {
    return last_->Name;
}

const EntryRef& FolderPath::Ref() const {
    return last_->Ref;
}

std::vector<FolderPath> FolderPath::Steps() const {
    std::vector<FolderPath> steps;
    for (FolderPath step = *this; !step.IsRoot(); step = step.Parent())
        steps.push_back(step);
    std::ranges::reverse(steps);
    return steps;
}

std::string FolderPath::Text() const {
    // The root gives `\` alone, and `b` inside `a` gives `\a\b\`.
    std::string text = "\\";
    for (const FolderPath& step : Steps())
        text.append(step.Name()).append("\\");
    return text;
}

bool FolderPath::operator==(const FolderPath& other) const {
    // Comparing two refs leaves their names out, so the names are compared as well.
    return std::ranges::equal(Steps(), other.Steps(), [](const FolderPath& a, const FolderPath& b) {
        return a.Ref() == b.Ref() && a.Name() == b.Name();
    });
}

} // namespace partiscope
