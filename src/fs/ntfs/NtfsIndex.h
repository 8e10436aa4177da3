#pragma once

#include "fs/FileSystem.h"
#include "fs/ntfs/AttrStream.h"

#include <functional>
#include <set>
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

/// What a listing shows of the file of a key, by its record alone, when the record vouches for the key; empty when it
/// does not.
using KeyVoucher = std::function<std::optional<TFsFindData>(const EntryRef& key)>;

/// Lists a folder's index in the order of its blocks, a few of them at a time. A free block still holds the names that
/// it held last, so a block is listed only if the bitmap marks it or, since the bitmap may be damaged, a listed node
/// points to it. A key that names the folder, fits the order of the others and lies in a block that is in its place is
/// listed without a look at its record, which the file's opening holds it against. Any other key is listed only if its
/// record vouches for it, as the record shows the file, after all others and only where no other key gave that record
/// by that name; a node none of whose keys are the folder's is another's, and gives nothing.
class TNtfsDirHandle final : public FolderReader {
public:
    /// What the reading finds goes to `found`.
    TNtfsDirHandle(TDskIO& disk, FolderIndex index, KeyVoucher vouch, Findings& found);

    bool FindNext(TFsFindData& rec) override;

private:
    bool NextVouched(TFsFindData& rec);
    bool IsMarked(std::uint64_t block) const;
    void FollowPointer(std::uint64_t vcn);
    bool NextNode();
    void BeginMisplacedNode();
    bool ReadMarkedBlocks();
    bool ReadUnmarkedBlock();
    std::uint64_t ReadBlocks(std::uint64_t first, std::uint64_t count);
    /// What one VCN of the index counts, in bytes.
    std::uint32_t VcnUnit() const;
    bool IsInItsPlace(ByteView block, std::uint64_t number) const;
    /// `placed` tells whether the node's block says that it is where it was found.
    void BeginNode(ByteView nodeHeader, bool placed);
    /// Adds the node's entries to `node_` as far as they can be told apart, marking those that name the folder.
    void SplitNode(ByteView entries);
    /// A reference without a sequence number, or to a folder that has none, means any.
    bool IsThisFolder(std::uint64_t reference) const;
    /// The folder's reference, which every entry listed gives as its parent, so that a file's opening holds it there.
    std::uint64_t FolderReference() const;
    /// Unmarks the fewest keys that put the others in order.
    void KeepKeysInOrder();
    /// Marks each key that is not marked, but whose record vouches for it, and holds what the record shows of its file.
    void VouchForKeys();
    void ReportDamage(ErrorCode code, std::error_code error = {}, std::string_view text = {}) const;

    TDskIO& disk_;
    Findings& found_;
    FolderIndex index_;
    KeyVoucher vouch_;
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
    /// Copies of the blocks that were not found in their place, which are listed last.
    std::vector<Bytes> misplaced_;
    std::size_t misplacedBytes_ = 0;
    /// The one of them being listed.
    Bytes late_;
    /// An entry of the present node, whose pointer is followed whether its key is listed or not.
    struct NodeEntry {
        ByteView Fields;
        bool Key;
        bool Listed;
        /// Listed from `vouched_`, by its record.
        bool Vouched = false;
    };
    std::vector<NodeEntry> node_;
    std::size_t nextEntry_ = 0;
    /// The records and names that sound keys gave, and what the records of keys that they vouched for show, which is
    /// listed last.
    std::vector<std::uint64_t> listed_;
    std::vector<TFsFindData> vouched_;
    std::size_t nextVouched_ = 0;
    std::set<std::uint64_t> given_;
};

} // namespace partiscope
