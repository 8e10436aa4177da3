#pragma once

#include "foundation/Report.h"

namespace partiscope {

/// How far a job read one file.
enum class Reading : std::uint8_t {
    /// To its end, or as far as the job needed.
    Whole,
    /// The file gave out before its end, as a deleted one does where its clusters are gone.
    Short,
    /// A stop cut it, which the job tells of on its own.
    Stopped,
    /// It could not be opened, or its reading broke off, which has been reported.
    Failed,
};

/// What a save or a search may say of one file. The readers' findings know only sectors and records; this tells which
/// of them kept bytes back, which put in doubt the bytes that came, and which only tell of what was never promised.
enum class FileVerdict : std::uint8_t {
    /// Nothing: every byte came as the file describes it, and nothing is wrong with them; or a stop cut it.
    Silent,
    /// A deleted file, of which the volume promises only what is left. It withholds nothing.
    AsFarAsItGoes,
    /// Every byte came from the volume as the file describes it, but the volume shows that they may not be right.
    MayNotBeRight,
    /// Bytes could not be read, or the file gave out before its end: the result is not the file.
    NotAll,
};

/// `found` is what the file's own reading found.
FileVerdict JudgeFile(const Findings& found, Reading reading, bool deleted);

} // namespace partiscope
