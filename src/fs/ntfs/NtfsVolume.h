#pragma once

#include "fs/FileSystem.h"
#include "fs/ntfs/AttrStream.h"

namespace partiscope {

/// The reader of NTFS volumes. It keeps no MFT records between calls.
class TNTFS final : public FileSystem {
public:
    TNTFS(Drives& drives, const TPartitionEntry& entry);

    TFsKind GetKind() const override { return fkNtfs; }
    bool Mount() override;
    void Analyze() override;
    std::int64_t RootDirId() const override { return 5; }
    TFsDirHandle FindFirstByRef(TFsFindData& rec, const EntryRef& ref, Findings& found,
                                const VolumeCheck* check) override;
    /// Opens the unnamed data stream.
    TFsFileHandle OpenFile(TFatReadMode mode, const EntryRef& ref, std::uint64_t size, Findings& found,
                           const VolumeCheck* check) override;

private:
    /// From the first cluster to just past the last.
    using ClusterRange = std::pair<std::uint64_t, std::uint64_t>;
    /// Clusters that fail a check: how many, and the first of them.
    struct Tally {
        std::uint64_t Count = 0;
        std::uint64_t First = 0;

        void Add(std::uint64_t cluster, std::uint64_t count) {
            First = Count == 0 ? cluster : First;
            Count += count;
        }
    };

    /// A file's base record, and the attribute list that names its other records.
    struct FileRecord {
        std::int64_t Number;
        MftRecord Base;
        Bytes AttributeList;
        /// The file's name in the folder that led to it, which can differ from the name that led to it.
        std::string Name = {};
    };

    bool ReadGeometry(ByteView boot);
    bool LoadMft(std::uint64_t firstCluster);
    void LoadBitmap();

    /// Empty, after a finding, when the record cannot be located or read, or is no file record.
    std::optional<MftRecord> ReadRecord(std::int64_t number, Findings& found);
    /// As `ReadRecord`, but also a record that says it is another one.
    std::optional<MftRecord> ReadSlot(std::int64_t number, Findings& found);
    static bool InOtherSlot(const MftRecord& record, std::int64_t number);
    static void ReportOtherSlot(const MftRecord& record, std::int64_t number, Findings& found);
    /// Also empty when the record is no longer that of the entry's file, or has no name in the folder that led to it.
    /// This alone decides whether a record vouches for an index key.
    std::optional<FileRecord> ReadFileRecord(const EntryRef& ref, Findings& found);
    /// `name` when the file has it in the folder, or else another name that it has there; empty when it has none.
    std::optional<std::string> NameIn(const FileRecord& file, std::int64_t folder, std::string_view name,
                                      Findings& found);
    /// Whether the file's base record, or a further record that the attribute list leads to, holds a name that can be
    /// read, in any folder.
    bool ShowsName(const FileRecord& file);
    /// Whether a further record goes on where the extents gathered so far end.
    using Continuation = std::function<bool(const MftRecord& extension)>;
    /// Empty, after a finding, when the record is not in use as a further record of the file, or has another sequence
    /// number than the reference unless `continues` says that it goes on where the file's other records end.
    std::optional<MftRecord> ReadExtension(const FileRecord& file, std::uint64_t reference, Findings& found,
                                           const Continuation& continues = {});
    FileRecord WithAttributeList(std::int64_t number, MftRecord base, Findings& found);
    bool CheckContentIsHere(const FileRecord& file, const TAttrStream& data, Findings& found);
    /// What a listing shows of the file in the folder that led to it, from its records alone.
    TFsFindData ListingOf(const FileRecord& file, Findings& found);

    /// Adds the attribute's extents to `stream` one record at a time. For the MFT's own stream this is what makes
    /// the later records findable.
    void CollectAttributes(const FileRecord& file, const AttributeKey& key, TAttrStream& stream, Findings& found);
    TAttrStream BuildStream(const FileRecord& file, const AttributeKey& key, Findings& found);
    void CheckRuns(TAttrStream& stream, std::int64_t record, Findings& found) const;
    void CheckClustersInUse(const TAttrStream& stream, std::int64_t record, Findings& found) const;
    /// Marks the clusters whose bits the bitmap's own stream does not have on the volume as unknown.
    void MarkUnstoredBits(const TAttrStream& bitmap);
    void ReadBitmapPart(const TAttrStream& bitmap, std::size_t offset, MutableBytes part);
    /// Adds the clusters of the range that the bitmap has free, and those whose bits it does not have.
    void CountUnsound(std::uint64_t cluster, std::uint64_t end, Tally& free, Tally& unknown) const;
    /// Empty when the stream cannot be read whole or is larger than `limit`.
    Bytes ReadWhole(const TAttrStream& stream, std::uint64_t limit, Findings& found);

    std::uint32_t mftRecordSize_ = 0;
    std::uint32_t indexBlockSize_ = 0;
    /// As far as the boot sector says and the partition has them.
    std::uint64_t volumeClusters_ = 0;
    /// Those that the source has, whole or in part, as an image that was cut short does not have them all. What lies
    /// past its end is read as zeros, which the sector reader names, and is held against no bitmap.
    std::uint64_t heldClusters_ = 0;
    TAttrStream mftStream_;
    /// A bit for each cluster, set where it is in use. Empty before `LoadBitmap`, and when it could not be read.
    Bytes bitmap_;
    /// The clusters whose bits could not be read, as ranges in order: they are neither free nor in use.
    std::vector<ClusterRange> unknownClusters_;
    /// Why no run can be held against the bitmap; empty when one can, and before the bitmap is loaded.
    std::string bitmapLost_;
};

} // namespace partiscope
