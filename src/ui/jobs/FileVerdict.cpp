#include "ui/jobs/FileVerdict.h"

namespace partiscope {

FileVerdict JudgeFile(const Findings& found, Reading reading, bool deleted) {
    if (found.Saw(Findings::Unread) || reading == Reading::Failed)
        return FileVerdict::NotAll;
    // A deleted file may end early where its reader has said what it lacks, if nothing else is wrong with it: what
    // did come is then no more than a doubt.
    const bool endsAsFarAsItGoes = deleted && found.Saw(Findings::Doubt) && !found.Saw(Findings::Damage);
    if (reading == Reading::Short && !endsAsFarAsItGoes)
        return FileVerdict::NotAll;
    if (reading == Reading::Stopped)
        return FileVerdict::Silent;
    if (found.Saw(Findings::Damage))
        return FileVerdict::MayNotBeRight;
    return deleted && found.Saw(Findings::Doubt) ? FileVerdict::AsFarAsItGoes : FileVerdict::Silent;
}

} // namespace partiscope
