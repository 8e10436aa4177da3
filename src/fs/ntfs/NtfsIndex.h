#pragma once

#include "fs/FileSystem.h"
#include "fs/ntfs/AttrStream.h"

#include <unordered_set>

namespace partiscope {

/// The three attributes that make up a folder's index of names.
struct FolderIndex {
    std::int64_t RecordNumber = 0;
    Bytes Root;
    /// Does not exist in a small folder.
    TAttrStream Allocation;
    /// One bit for each block in use. Empty when it cannot be read.
    Bytes Bitmap;
    std::uint32_t BlockSize = 0;
};

/// Lists a folder's index in the order of its blocks, a few of them at a time, without looking at the files' records.
/// A free block still holds the names that it held last, so a block is listed only if the bitmap marks it or, since the
/// bitmap may be damaged, a listed node points to it.
class TNtfsDirHandle final : public FolderReader {
public:
    /// What the reading finds goes to `found`.
    TNtfsDirHandle(TDskIO& disk, FolderIndex index, Findings& found);

    bool FindNext(TFsFindData& rec) override;

private:
    bool IsMarked(std::uint64_t block) const;
    void FollowPointer(std::uint64_t vcn);
    bool NextNode();
    bool ReadMarkedBlocks();
    bool ReadUnmarkedBlock();
    std::uint64_t ReadBlocks(std::uint64_t first, std::uint64_t count);
    void BeginNode(ByteView nodeHeader);
    void ReportDamage(ErrorCode code, std::error_code error = {}) const;

    TDskIO& disk_;
    Findings& found_;
    FolderIndex index_;
    std::uint64_t blockCount_;
    std::uint64_t nextBlock_ = 0;
    /// The blocks that nodes have pointed to although the bitmap has them free, and those of them not yet read.
    std::unordered_set<std::uint64_t> unmarked_;
    std::vector<std::uint64_t> unmarkedLeft_;
    Bytes buffer_;
    /// What is left to list of `buffer_`, and of the present node.
    MutableBytes blocks_;
    ByteView entries_;
    bool inNode_ = false;
};

} // namespace partiscope
