#include "ui/dialogs/PropertyDialogs.h"

#include "foundation/Format.h"
#include "ui/common/Artwork.h"

#include <QTabWidget>

namespace partiscope {
namespace {

constexpr QSize DesignSize(403, 430);

std::string ByteText(std::uint64_t bytes) {
    return FormatText("%s b", FormatDigitGroups(static_cast<std::int64_t>(bytes)));
}

std::string SectorText(std::uint64_t sector, const ChsAddress& chs) {
    return FormatText("%d sec    \t(%d  %d  %d)", sector, chs.Cylinder, chs.Head, chs.Sector);
}

std::string FreeSpaceText(Drives& drives, host::Files& files, char letter) {
    if (letter == 0)
        return {};
    const auto root = drives.Host().LetterRoot(letter);
    return ByteText(root ? files.FreeBytes(*root).ValueOr(0) : 0);
}

PropertyPage* PartitionPage(const TPartitionTable& table, int index, const std::string& freeSpace, bool advanced) {
    const TPartitionEntry& entry = *table.Find(index);
    auto* page = new PropertyPage(Artwork(entry.IsImage() ? "image" : "partition"), "lbName",
                                  table.GetPartitionName(index, false));
    page->AddRow("Partition size:", "lbPartSize", ByteText(entry.ByteCount()));
    page->AddRow("Free space:", "lbFreeSpace", freeSpace);
    page->AddRow("File system:", "lbpartType", PartitionTypeName(entry.Type));
    page->AddRow("Active partition:", "lbBootInd", LngText(entry.Active ? Msg::Active : Msg::NotActive));
    page->AddRow("Image file:", "lbImageFile", entry.FileName.empty() ? LngText(Msg::None) : entry.FileName);
    if (advanced) {
        page->AddRule();
        page->AddRow("Begin of the partition", "lbStartingOffset", SectorText(entry.StartSector, entry.StartCHS));
        page->AddRow("End of the partition", "lbPartEnd",
                     SectorText(entry.StartSector + entry.SectorCount, entry.EndCHS));
        page->AddRow("Lenght of the partition", "lbPartLen", std::to_string(entry.SectorCount));
        page->AddRow("Hidden sectors", "lbHidden", std::to_string(entry.HiddenSectors));
    }
    return page;
}

PropertyPage* DiskPage(Drives& drives, const TPartitionTable& table, const TPartitionEntry& entry) {
    const std::int64_t size = table.GetDiskSize(entry.DiskID);
    const TDriveParams params = (IsPhysicalDisk(entry.DiskID) ? drives.GetDriveParams(entry.DiskID)
                                                              : drives.GetDriveParamsByName(entry.FileName))
                                    .ValueOr({});
    std::string letters;
    for (const TPartitionEntry& other : table.Items()) {
        if (other.DiskID == entry.DiskID && other.Letter != 0)
            letters.append(letters.empty() ? "" : ", ").append(1, other.Letter);
    }

    auto* page =
        new PropertyPage(Artwork(entry.IsImage() ? "image" : "disk"), "lbDiskName", table.GetDiskName(entry.DiskID));
    page->AddRow("Capacity", "lbDiskSize", size >= 0 ? ByteText(size) : "");
    page->AddRow("Number of heads:", "lbheads", std::to_string(params.Heads));
    page->AddRow("Number of cylinders:", "lbcyl", std::to_string(params.Cylinders));
    page->AddRow("Number o sectors:", "lbtraks", std::to_string(params.SectorsPerTrack));
    page->AddRow("Total sectors:", "lbSecTotal", std::to_string(params.TotalSectors));
    page->AddRow("Bytes per sector:", "lbbytespersector", std::to_string(params.BytesPerSector));
    page->AddRow("Number of partitions:", "lbPartCount",
                 std::to_string(std::ranges::count(table.Items(), entry.DiskID, &TPartitionEntry::DiskID)));
    page->AddRow("Partition letters:", "lbPart", letters);
    return page;
}

std::string SizeText(std::uint64_t size) {
    return FormatSize(static_cast<std::int64_t>(size)) + FormatText(" (%d)", size);
}

std::string AttributeWords(std::uint32_t attributes) {
    constexpr std::pair<std::uint32_t, const char*> Words[] = {{faReadOnly, "Read-Only"}, {faHidden, "Hidden"},
                                                               {faSystem, "System"},      {faCompressed, "Compressed"},
                                                               {faArchive, "Archive"},    {faDeleted, "Deleted"}};
    std::string text;
    for (const auto& [bit, word] : Words) {
        if ((attributes & bit) != 0)
            text.append(text.empty() ? "" : ", ").append(word);
    }
    return text;
}

} // namespace

TfmDriveProperties::TfmDriveProperties(QWidget* owner, Drives& drives, host::Files& files, const TPartitionTable& table,
                                       int index, Pages pages)
    : Dialog(owner, "fmDriveProperties", "Properties", DesignSize) {
    const TPartitionEntry& entry = *table.Find(index);
    auto* tabs = new QTabWidget;
    if (pages != Pages::DiskOnly)
        tabs->addTab(PartitionPage(table, index, FreeSpaceText(drives, files, entry.Letter), pages == Pages::Advanced),
                     "Partition");
    tabs->addTab(DiskPage(drives, table, entry), "Physical Disk");
    Body().addWidget(tabs);
    AddButtons({NewOkButton("btOk", "Ok"), NewHelpButton("btHelp")});
}

TfmProperties::TfmProperties(QWidget* owner, const TNerovate& volumes, int partition, const TFsFindData& entry,
                             const QIcon& icon)
    : Dialog(owner, "fmProperties", "Properties", DesignSize) {
    std::string location = volumes.Table().GetPartitionName(partition, true) + entry.Folder.Text();
    if (!location.ends_with(":\\"))
        location.pop_back();
    const std::uint64_t cluster = std::max(volumes.GetClusterSize(partition), StandardSector);

    auto* page = new PropertyPage(icon, "lbFileName", entry.BareName());
    page->AddRow("Location", "lbPath", location);
    page->AddRow("Size:", "lbSize", SizeText(entry.Size));
    page->AddRow("Size on disk", "lbSizeOnDisk", SizeText(UnitsFor(entry.Size, cluster) * cluster));
    page->AddRule();
    page->AddRow("Created", "lbCreateTime", FileTimeToDateText(entry.CreationTime, entry.Times));
    page->AddRow("Modified", "lbModifTime", FileTimeToDateText(entry.LastWriteTime, entry.Times));
    page->AddRow("Accessed", "lbAccesTime", FileTimeToDateText(entry.LastAccessTime, entry.Times));
    page->AddRule();
    page->AddRow("File attributes:", "lbAttributes", AttributeWords(entry.Attributes));

    auto* tabs = new QTabWidget;
    tabs->addTab(page, "General");
    Body().addWidget(tabs);
    AddButtons({NewOkButton("btOk", "Ok"), NewHelpButton("btHelp")});
}

} // namespace partiscope
