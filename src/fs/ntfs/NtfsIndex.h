#pragma once

#include "fs/FileSystem.h"
#include "fs/ntfs/AttrStream.h"

namespace partiscope {

/// The three attributes that make up a folder's index of names.
struct FolderIndex {
    std::int64_t RecordNumber = 0;
    Bytes Root;
    /// Does not exist in a small folder.
    TAttrStream Allocation;
    /// One bit for each block in use. Empty when it cannot be read, and every block is then listed.
    Bytes Bitmap;
    std::uint32_t BlockSize = 0;
};

/// Lists a folder's index in the order of its blocks, a few of them at a time, without looking at the files' records.
class TNtfsDirHandle final : public FolderReader {
public:
    TNtfsDirHandle(TDskIO& disk, FolderIndex index);

    bool FindNext(TFsFindData& rec) override;

private:
    bool IsInUse(std::uint64_t block) const;
    bool NextNode();
    bool ReadBlocks();
    void BeginNode(ByteView nodeHeader);
    void ReportDamage(ErrorCode code, std::error_code error = {}) const;

    TDskIO& disk_;
    FolderIndex index_;
    std::uint64_t blockCount_;
    std::uint64_t nextBlock_ = 0;
    Bytes buffer_;
    /// What is left to list of `buffer_`, and of the present node.
    MutableBytes blocks_;
    ByteView entries_;
};

} // namespace partiscope
