/*
 * Keeps at most one mounted reader for each partition index and passes calls on to it.
 * `OpenVolume` looks up the entry, has a FAT or NTFS reader made for its type and stores it once
 * it has mounted. The calls that read a volume look only in that map and open nothing themselves,
 * so the volume must have been opened first. A rescan or an unmount brings the map up to date
 * before it announces the new numbering through `OnRenumber`.
 */
#include "fs/VolumeManager.h"

#include "fs/fat/FatVolume.h"
#include "fs/ntfs/NtfsVolume.h"

#include <numeric>
#include <utility>

namespace partiscope {

TNerovate::TNerovate(Drives& drives, host::Files& files, bool floppySupport)
    : drives_(drives), files_(files), table_(drives, floppySupport) {}

FileSystem* TNerovate::OpenVolume(int index, bool reopen) {
    const TPartitionEntry* entry = table_.Find(index);
    if (entry == nullptr || entry->Kind == ekUnmountedImage)
        return nullptr;
    if (FileSystem* open = FindVolume(index); open != nullptr && !reopen)
        return open;
    // The old reader goes before the new one is tried, so a reopening that fails leaves the volume
    // closed.
    CloseVolume(index);
    if (entry->Letter != 0)
        drives_.FlushDisk(entry->Letter);

    const auto start = std::chrono::steady_clock::now();
    // A medium may have been put in since the last scan. It then makes a new entry under the same letter.
    if ((FileSystemKindOfType(entry->Type) == fkUnknown || entry->SectorCount == 0) && !IndexesPinned()) {
        // Taken before the rescan, since `entry` points into the table that is about to be
        // refreshed; it is looked up again below.
        const char letter = entry->Letter;
        // The returned renumbering turns the old index into the new one. The letter is tried only
        // when the entry itself is gone.
        index = RescanDisks()(index);
        if (index == NoPartition)
            index = table_.IndexOfLetter(letter);
        entry = table_.Find(index);
        if (entry == nullptr) {
            ReportError(rmPTable, ErrorCode::OpenPartition, {}, rlError);
            return nullptr;
        }
    }

    auto reader = MakeReader(*entry);
    // The order matters: a reader that cannot be made, mounted or initialised is dropped here and
    // never reaches the map.
    if (!reader || !reader->Mount() || !reader->Init(0))
        return nullptr;
    reader->Analyze();
    LogNumber((std::chrono::steady_clock::now() - start) / std::chrono::milliseconds(1), "Scaning Time: ");
    // Stored under the index as it is after a possible rescan, which need not be the one the
    // caller passed.
    return (volumes_[index] = std::move(reader)).get();
}

std::unique_ptr<FileSystem> TNerovate::MakeReader(const TPartitionEntry& entry) {
    switch (FileSystemKindOfType(entry.Type)) {
    case fkFat: return std::make_unique<TFAT>(drives_, entry);
    case fkNtfs: return std::make_unique<TNTFS>(drives_, entry);
    default:
        ReportError(rmPTable, ErrorCode::NotSupported, {}, rlWarning, PartitionTypeName(entry.Type));
        return nullptr;
    }
}

void TNerovate::CloseVolume(int index) {
    volumes_.erase(index);
}

FileSystem* TNerovate::FindVolume(int index) const {
    const auto found = volumes_.find(index);
    return found != volumes_.end() ? found->second.get() : nullptr;
}

int TNerovate::IndexOf(const FileSystem& volume) const {
    // Compared by address, in a search through all open volumes, as the map is keyed the other way
    // round.
    const auto found = std::ranges::find_if(volumes_, [&](const auto& open) { return open.second.get() == &volume; });
    return found != volumes_.end() ? found->first : NoPartition;
}

TFsKind TNerovate::GetVolumeKind(int index) const {
    const FileSystem* volume = FindVolume(index);
    return volume != nullptr ? volume->GetKind() : fkUnknown;
}

std::uint32_t TNerovate::GetClusterSize(int index) const {
    const FileSystem* volume = FindVolume(index);
    return volume != nullptr ? volume->GetClusterSize() : 0;
}

Renumbering TNerovate::RescanDisks() {
    Renumbering renumbering = table_.Refresh();
    // The map is emptied first, so that moved readers cannot overwrite each other: with 2 becoming
    // 3 and 3 becoming 4, moving in place could lose the reader at 3. Readers whose entry is gone
    // stay in the old map and are destroyed with it when the loop ends.
    for (auto& [index, volume] : std::exchange(volumes_, {})) {
        if (renumbering(index) != NoPartition)
            volumes_[renumbering(index)] = std::move(volume);
    }
    OnRenumber(renumbering);
    return renumbering;
}

void TNerovate::Unmount(int index) {
    table_.MarkUnmounted(index);
    CloseVolume(index);
    std::vector<int> indexes(table_.Items().size());
    // Other entries keep their numbers, so the list starts as the identity: with three entries,
    // unmounting 1 announces 0, `NoPartition`, 2. `index` must lie within the table, as it is used
    // here unchecked.
    std::iota(indexes.begin(), indexes.end(), 0);
    indexes[static_cast<std::size_t>(index)] = NoPartition;
    OnRenumber(Renumbering(std::move(indexes)));
}

std::optional<FolderPath> TNerovate::ResolvePath(int index, std::string_view path) {
    FileSystem* volume = FindVolume(index);
    return volume != nullptr ? volume->ResolvePath(path) : std::nullopt;
}

TFsDirHandle TNerovate::FindFirst(int index, const FolderPath& path, TFsFindData& rec, Findings& found,
                                  const VolumeCheck* check) {
    FileSystem* volume = FindVolume(index);
    return volume != nullptr ? volume->FindFirst(path, rec, found, check) : nullptr;
}

TFsFileHandle TNerovate::OpenFile(int index, TFatReadMode mode, const TFsFindData& entry, Findings& found,
                                  const VolumeCheck* check) {
    FileSystem* volume = FindVolume(index);
    // The volume is chosen by `index`, not by the entry's own `PartIndex`. The size is passed
    // separately because an `EntryRef` does not carry it.
    return volume != nullptr ? volume->OpenFile(mode, entry.Ref(), entry.Size, found, check) : nullptr;
}

std::unique_ptr<VolumeCheck> TNerovate::CheckVolume(int index, Findings& found, const CheckProgress& progress) {
    FileSystem* volume = FindVolume(index);
    return volume != nullptr ? volume->CheckVolume(found, progress) : nullptr;
}

void TNerovate::JudgeWholeRoot(int index, const VolumeCheck& check, Findings& found) {
    if (FileSystem* volume = FindVolume(index))
        volume->JudgeWholeRoot(check, found);
}

void TNerovate::JudgeEntry(int index, const TFsFindData& entry, Findings& found, const VolumeCheck& check) {
    if (FileSystem* volume = FindVolume(index))
        volume->JudgeEntry(entry, found, check);
}

} // namespace partiscope
