#pragma once

#include "fs/FileSystem.h"
#include "fs/ntfs/AttrStream.h"

#include <unordered_set>

namespace partiscope {

/// The three attributes that make up a folder's index of names.
struct FolderIndex {
    std::int64_t RecordNumber = 0;
    /// That of the folder's record, which each key's reference to the folder holds too.
    std::uint16_t Sequence = 0;
    Bytes Root;
    /// Does not exist in a small folder.
    TAttrStream Allocation;
    /// One bit for each block in use. Empty when it cannot be read.
    Bytes Bitmap;
    std::uint32_t BlockSize = 0;
};

/// Lists a folder's index in the order of its blocks, a few of them at a time, without looking at the files' records.
/// A free block still holds the names that it held last, so a block is listed only if the bitmap marks it or, since the
/// bitmap may be damaged, a listed node points to it. A block that says that it is another, or whose keys all belong to
/// another folder, gives nothing; of any other node, each key that fits its folder and the order of the others is
/// listed, however damaged the rest of the node is.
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
    /// What one VCN of the index counts, in bytes.
    std::uint32_t VcnUnit() const;
    bool IsInItsPlace(ByteView block, std::uint64_t number) const;
    void BeginNode(ByteView nodeHeader);
    /// Adds the node's entries to `node_` as far as they can be told apart. Returns how many keys are of another
    /// folder.
    std::size_t SplitNode(ByteView entries);
    /// Leaves out the fewest keys that put the others in order.
    void KeepKeysInOrder();
    void ReportDamage(ErrorCode code, std::error_code error = {}, std::string_view text = {}) const;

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
    /// The number of the block at the front of `blocks_`.
    std::uint64_t blockAt_ = 0;
    /// An entry of the present node, whose pointer is followed whether its key is listed or not.
    struct NodeEntry {
        ByteView Fields;
        bool Listed;
    };
    std::vector<NodeEntry> node_;
    std::size_t nextEntry_ = 0;
};

} // namespace partiscope
