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
    /// A file's base record, and the attribute list that names its other records.
    struct FileRecord {
        std::int64_t Number;
        MftRecord Base;
        Bytes AttributeList;
    };

    bool ReadGeometry(ByteView boot);
    bool LoadMft(std::uint64_t firstCluster);
    void LoadBitmap();

    /// Empty, after a finding, when the record cannot be located or read, or is no file record.
    std::optional<MftRecord> ReadRecord(std::int64_t number, Findings& found);
    /// Also empty when the record is no longer that of the entry's file, or does not have the name that led to it.
    std::optional<FileRecord> ReadFileRecord(const EntryRef& ref, Findings& found);
    bool HasName(const FileRecord& file, std::int64_t folder, std::string_view name, Findings& found);
    /// Empty, after a finding, when the record is not in use as a further record of the file.
    std::optional<MftRecord> ReadExtension(const FileRecord& file, std::uint64_t reference, Findings& found);
    FileRecord WithAttributeList(std::int64_t number, MftRecord base, Findings& found);
    bool CheckContentIsHere(const FileRecord& file, const TAttrStream& data, Findings& found);

    /// Adds the attribute's extents to `stream` one record at a time. For the MFT's own stream this is what makes
    /// the later records findable.
    void CollectAttributes(const FileRecord& file, const AttributeKey& key, TAttrStream& stream, Findings& found);
    TAttrStream BuildStream(const FileRecord& file, const AttributeKey& key, Findings& found);
    void CheckRuns(TAttrStream& stream, std::int64_t record, Findings& found) const;
    void CheckClustersInUse(TAttrStream& stream, std::int64_t record, Findings& found) const;
    /// Empty when the stream cannot be read whole or is larger than `limit`.
    Bytes ReadWhole(const TAttrStream& stream, std::uint64_t limit, Findings& found);

    std::uint32_t mftRecordSize_ = 0;
    std::uint32_t indexBlockSize_ = 0;
    std::uint64_t volumeClusters_ = 0;
    TAttrStream mftStream_;
    /// A bit for each cluster, set where it is in use. Empty when it could not be read.
    Bytes bitmap_;
};

} // namespace partiscope
