#pragma once

#include "fs/VolumeManager.h"
#include "host/linux/LinuxDisks.h"
#include "host/linux/LinuxFiles.h"
#include "host/linux/LinuxSystem.h"

namespace partiscope {

/// A disk no larger than this may be read any number of times over, so a reader that goes round in circles times out.
constexpr std::uint64_t SmallDiskBytes = std::uint64_t{64} << 20;
constexpr std::uint64_t AnyDiskBytes = ~std::uint64_t{0};

/// Thrown once `SmallDiskBytes` of a larger disk have been read. Damage may rightly make a reader go through all of
/// it, which is no hang but takes as long as one.
struct ReadEnough {};

/// A machine whose only disk is a sparse image, cut off at `maxBytes`. Reports are dropped.
class MountedImage {
public:
    MountedImage(ByteView input, std::uint64_t maxBytes);

    TNerovate& Volumes() { return volumes_; }
    /// Opens the volumes of one kind, lists their folders, looks up their paths and reads their files in each mode.
    void ReadVolumes(TFsKind kind, std::initializer_list<TFatReadMode> modes);

private:
    class StayingSystem final : public host::LinuxSystem {
        void SetCurrentFolder(const std::filesystem::path& /*folder*/) override {}
    };

    class OneImage final : public host::LinuxDisks {
    public:
        OneImage(ByteView input, std::uint64_t maxBytes) : input_(input), maxBytes_(maxBytes) {}

        void Rescan() override {}
        host::OpenedSource OpenPath(const std::filesystem::path& path) override;
        std::optional<host::Place> PathPlace(const std::filesystem::path& /*path*/) override { return {}; }

    private:
        ByteView input_;
        std::uint64_t maxBytes_;
    };

    void WalkVolume(int partition, std::initializer_list<TFatReadMode> modes);
    void ReadFile(FileSystem& volume, const TFsFindData& entry, TFatReadMode mode, const VolumeCheck* check);

    StayingSystem system_;
    OneImage disks_;
    host::LinuxFiles files_;
    Drives drives_{system_, disks_};
    TNerovate volumes_{drives_, files_, false};

    /// A sound volume can hold terabytes of files, so these are rationed. Listing is not: it has to end by itself.
    std::int64_t bytesLeft_ = 8 << 20;
    int opensLeft_ = 300;
    int lookupsLeft_ = 8;
};

} // namespace partiscope
