/*
 * Keeps the program's messages and error texts in two tables that are looked up by number and can
 * be overlaid with a translation. The built-in arrays are constant and serve as the source; the
 * working tables are copies of them, and lookups read only these copies. `TranslateTexts`
 * overwrites entries of the copies and `ResetTexts` fills them from the arrays again. Nothing here
 * takes a lock, so translating or resetting must not overlap a lookup in another thread.
 */
#include "foundation/Texts.h"

#include <array>
#include <vector>

namespace partiscope {
namespace {

// The position of an entry is its number: `LngText` turns a `Msg` into an index and goes straight
// there, while the numbers in the margin are for the reader and are checked by nothing. A new
// entry therefore belongs at the end, as one put in the middle shifts all that follow. The size
// has to grow with it. With too many entries the array does not compile, but with too few it does,
// and the rest are null pointers, from which no `std::string` may be made when the working table
// is filled.
constexpr std::array<const char*, 197> BuiltInMessages = {
    /*   0 */ "Unknown file system: %d",
    /*   1 */ "Floppy Disk Drive",
    /*   2 */ "Physical disk: %d",
    /*   3 */ "Removable: %d",
    /*   4 */ "Connected images",
    /*   5 */ "Common folders",
    /*   6 */ "Disk",
    /*   7 */ "File System",
    /*   8 */ "Start",
    /*   9 */ "Size",
    /*  10 */ "File name",
    /*  11 */ "Type",
    /*  12 */ "Size",
    /*  13 */ "Created",
    /*  14 */ "Modified",
    /*  15 */ "Prognosis %",
    /*  16 */ "File ID",
    /*  17 */ "Parent ID",
    /*  18 */ "Partition: %d",
    /*  19 */ "Stop current operation before exit",
    /*  20 */ "DIR",
    /*  21 */ "Free %s on drive %s to save file %s",
    /*  22 */ "Was file %s erased under Windows NT, 2000 or XP operating system?",
    /*  23 */ "Saving: %s",
    /*  24 */ "Saving done",
    /*  25 */ "Folder %s not exist",
    /*  26 */ "Can not create directory",
    /*  27 */ "Enter correct file path \"%s\"",
    /*  28 */ "You are about to restore file(s) to the same partition it was erased from, which is not recommended",
    /*  29 */ "Analyzing file system for drive",
    /*  30 */ "Analyze complete",
    /*  31 */ "File system already analyzed",
    /*  32 */ "Search complete. %d files found",
    /*  33 */ "Search complete. No files found",
    /*  34 */ "Open drive first",
    /*  35 */ "Select drive first",
    /*  36 */ "Active",
    /*  37 */ "Not Active",
    /*  38 */ "Object has no properties",
    /*  39 */ "Common Places",
    /*  40 */ "My Computer",
    /*  41 */ "My Computer",
    /*  42 */ "Drive size: %s",
    /*  43 */ "Disk size: %s",
    /*  44 */ "Open",
    /*  45 */ "Open",
    /*  46 */ "Unmount Image",
    /*  47 */ "Unmount Image",
    /*  48 */ "Create Image",
    /*  49 */ "Create Image",
    /*  50 */ "Properties",
    /*  51 */ "Properties",
    /*  52 */ "File and folder tasks",
    /*  53 */ "Refresh List",
    /*  54 */ "LNG_SIDEBAR_REFRESH_HINT",
    /*  55 */ "Search for Files",
    /*  56 */ "LNG_SIDEBAR_SEARCH_HINT",
    /*  57 */ "Save the selected items",
    /*  58 */ "Save the selected items",
    /*  59 */ "Files selected",
    /*  60 */ "Files selected Size",
    /*  61 */ "File folder",
    /*  62 */ "folder",
    /*  63 */ "file",
    /*  64 */ "File size:",
    /*  65 */ "Prognosis:",
    /*  66 */ "Save this",
    /*  67 */ "View this %s properties",
    /*  68 */ "Show lost files",
    /*  69 */ "Show lost files",
    /*  70 */ "",
    /*  71 */ "",
    /*  72 */ "Abort current operation",
    /*  73 */ "Welcome",
    /*  74 */ "Details",
    /*  75 */ "Finish",
    /*  76 */ "Next >",
    /*  77 */ "Search Done. Press finish.",
    /*  78 */ "More then %d and less then %d bytes",
    /*  79 */ "From %s to %s",
    /*  80 */ "All files",
    /*  81 */ "Any size",
    /*  82 */ "Any date",
    /*  83 */ "Files found",
    /*  84 */ "Common folders",
    /*  85 */ "Hard Disk Drives",
    /*  86 */ "Drives with Removeable Storage",
    /*  87 */ "Physical drives",
    /*  88 */ "Disk Images",
    /*  89 */ "My Computer",
    /*  90 */ "My Computer",
    /*  91 */
    "It is need to select disk you want to search on. To do that open disk in the file browser or click on it in the "
    "tree.",
    /*  92 */ "Scan of the NTFS partition was aborted by user",
    /*  93 */ "File save was aborted by user",
    /*  94 */ "File search was aborted by user",
    /*  95 */ "You need to restart program to apply all changes",
    /*  96 */ "DELETED",
    /*  97 */ "poor",
    /*  98 */ "average",
    /*  99 */ "good",
    /* 100 */ "Original algorithm of search for lost directories was applied",
    /* 101 */ "Show",
    /* 102 */ "Image creation was aborted by user",
    /* 103 */ "Can not determine disk size, please enter it manually in the \"Save region\" option",
    /* 104 */ "If file save failed use command \"Save selected\" in the Command List.",
    /* 105 */ "--none--",
    /* 106 */ "Yes",
    /* 107 */ "No",
    /* 108 */ "Nerovate 1.0",
    /* 109 */ "Mount image",
    /* 110 */ "Search Results",
    /* 111 */ "Saved in full, but the volume shows that it may not be right: %s",
    /* 112 */ "Deleted file saved as far as it goes: %s",
    /* 113 */ "Stopped before the end of %s",
    /* 114 */ "Volume label %s owns clusters from %d on",
    /* 115 */ "Volume label %s owns clusters from %d on, saved as %s",
    /* 116 */ "Can't search all of file: %s",
    /* 117 */ "Searched in full, but the volume shows that it may not be right: %s",
    /* 118 */ "Deleted file searched as far as it goes: %s",
    /* 119 */ "Can't read all of folder: %s",
    /* 120 */ "Can't read folder: %s",
    /* 121 */ "Checking the volume: %d folders",
    /* 122 */ "Skipped as another name of a folder: %s",
    /* 123 */ "Folder is cross-linked: %s",
    /* 124 */ "The volume shows damage in folder: %s",
    /* 125 */ "%s is damaged: %s",
    /* 126 */ "Folder",
    /* 127 */ "File",
    /* 128 */ "The volume label %s",
    /* 129 */ " of %d",
    /* 130 */ "it has no first cluster (%d)",
    /* 131 */ "its chain of clusters ends after %d%s, at cluster %d",
    /* 132 */ "its chain of clusters meets a free cluster after %d%s, at cluster %d",
    /* 133 */ "its chain of clusters leads off the volume after %d%s, at cluster %d",
    /* 134 */ "its chain of clusters runs back into itself after %d%s, at cluster %d",
    /* 135 */ "it is empty, but has cluster %d",
    /* 136 */ "its chain of clusters is longer than it needs, after %d%s",
    /* 137 */ "the rest of it, %d clusters from cluster %d on, is in use, but nothing leads there",
    /* 138 */ "it shares cluster %d with %s",
    /* 139 */ "another entry of its folder has its name",
    /* 140 */ "its long name is lost, so it goes by its short name",
    /* 141 */ "its long name, \"%s\", is lost, so it goes by its short name",
    /* 142 */ "its short name has a character that no FAT name may have",
    /* 143 */ "its size is more than the volume holds",
    /* 144 */ "the copies of the FAT disagree about its chain",
    /* 145 */ "it leads to the root, not to a folder of its own",
    /* 146 */ "it holds an entry with attributes that no system sets, %s",
    /* 147 */ "it holds a volume label with attributes that no label has, %s",
    /* 148 */ "it holds the long name \"%s\" of an entry that is gone",
    /* 149 */ "it holds pieces of long names whose fields that are always 0 are not",
    /* 150 */ "entries that are not marked deleted lie behind its end, which may have come too soon",
    /* 151 */ "its \".\" entry gives cluster %d, not its own %d",
    /* 152 */ "its \"..\" entry gives cluster %d, not %d of the folder above it",
    /* 153 */ "%d of its sectors hold something other than folder entries",
    /* 154 */ "more than %d folders share cluster %d of its chain, which is left out with the rest",
    /* 155 */ "it cannot be checked, since chain after chain of the FAT leads round",
    /* 156 */ "the pieces of its long name are numbered wrongly, but it is whole",
    /* 157 */
    "Names may be missing: the copies of the FAT disagree about %d clusters (%s) that no file or folder claims. The "
    "names were in one of these folders: %s",
    /* 158 */
    "Names are missing: %d clusters (%s) are in use, but no file or folder claims them. The names were in one of these "
    "folders: %s",
    /* 159 */ " and %d more",
    /* 160 */ "Only %d of the %d clusters of the file can be had: %s",
    /* 161 */ "there are no more free clusters",
    /* 162 */ "cluster %d belongs to another file",
    /* 163 */ "cluster %d is not on the volume",
    /* 164 */ "The volume's bitmap cannot be read",
    /* 165 */ "%s, so the clusters are not held against it. File: %d",
    /* 166 */ "A hole at byte %d of a stream that is not sparse. File: %d",
    /* 167 */ "No clusters for byte %d on. File: %d",
    /* 168 */ "Clusters from %d on lie past the end of the volume. File: %d",
    /* 169 */ "Clusters that the bitmap has free: %d, the first %d. File: %d",
    /* 170 */ "Clusters whose bits could not be read: %d, the first %d. File: %d",
    /* 171 */ "Record %d holds record %d",
    /* 172 */ "Record %d has no name %s in folder %d",
    /* 173 */ "Record %d is named %s in folder %d, where the index says %s",
    /* 174 */ "The content is kept outside this volume. File: %d",
    /* 175 */ "An index node ends before its last entry.",
    /* 176 */ "An index entry has no room for its name.",
    /* 177 */ "The index holds a name in folder %d.",
    /* 178 */ "The names of an index node are out of order.",
    /* 179 */ "The index block at VCN %d says that it is at VCN %d.",
    /* 180 */ "Sizes out of order: initialized %d, data %d, allocated %d",
    /* 181 */ "The source ends at sector %d: %d of the %d sectors asked for are not there",
    /* 182 */ "The sector size is not valid",
    /* 183 */ "The boot sector has a zero size",
    /* 184 */ "The FAT is larger than its volume",
    /* 185 */ "Can't drag files out; use Save instead",
    /* 186 */ "The window no longer takes the dropped files",
    /* 187 */ "it does not begin with its own two entries",
    /* 188 */ "cluster %d, where it would read on past its chain, is where %s would read on too",
    /* 189 */
    "Record %d has sequence number %d, where the attribute list says %d, and goes on where the others end. File: %d",
    /* 190 */ "An index key in the space of short names has a long name.",
    /* 191 */ "The runs of record %d do not map its VCNs %d to %d",
    /* 192 */ "Record %d holds neither an attribute nor its end at byte %d",
    /* 193 */
    "it stops short of cluster %d, which %d files would take, since all that the files would take is more than "
    "the volume holds",
    /* 194 */ "none of it is read, since nothing shows which of its clusters other files take too",
    /* 195 */ "The names of record %d cannot all be read, so %s in folder %d is taken for its own",
    /* 196 */
    "Record %d says that it is record %d, but holds %s in folder %d with its sequence number, so it is taken "
    "for its own",
};

// Numbered by position like the messages, but by `ErrorCode`, so the same number means different
// things in the two tables: 2 is "Read Error" here and "Physical disk: %d" there. Neighbouring
// literals without a comma between them are joined by the compiler, which the long messages above
// use on purpose. A comma forgotten between two entries would thus merge them without an error,
// move every later text down by one and leave a null pointer at the end.
constexpr std::array<const char*, 45> BuiltInErrors = {
    /*   0 */ "No Errors",
    /*   1 */ "This partition is not NTFS partition",
    /*   2 */ "Read Error",
    /*   3 */ "Can't close disk",
    /*   4 */ "Can't open disk",
    /*   5 */ "Failed to read boot record",
    /*   6 */ "MFT record is not a file record",
    /*   7 */ "Can't extract data",
    /*   8 */ "Data is encrypted",
    /*   9 */ "Cluster list read false",
    /*  10 */ "Cluster list read false",
    /*  11 */ "File MFT is damaged",
    /*  12 */ "File has no name",
    /*  13 */ "File record is absent",
    /*  14 */ "Wrong file signature",
    /*  15 */ "Can't make FIXUP",
    /*  16 */ "Can't write into output stream",
    /*  17 */ "Can't extract archived file",
    /*  18 */ "Can't extract archived file (out of buffer)",
    /*  19 */ "Out of buffer while calculating file damage",
    /*  20 */ "File is compressed",
    /*  21 */ "File read error $BITMAP",
    /*  22 */ "Not enough free space to save file",
    /*  23 */ "File save error",
    /*  24 */ "There is no data in this file",
    /*  25 */ "Error while opening a partition",
    /*  26 */ "Error while creating an image",
    /*  27 */ "Index is not a name index",
    /*  28 */ "File not found (NTFS)",
    /*  29 */ "An exception was occurred. Please save your log file and send it to our technical support.",
    /*  30 */ "Can't create folder",
    /*  31 */ "Wrong partition",
    /*  32 */ "Selected FAT copy not exist",
    /*  33 */ "File not found (FAT)",
    /*  34 */ "Wrong block signature",
    /*  35 */ "Image file corrupted",
    /*  36 */ "There is no partition on this drive",
    /*  37 */ "File system is not supported",
    /*  38 */ "Too many partitions",
    /*  39 */ "",
    /*  40 */ "",
    /*  41 */ "",
    /*  42 */ "",
    /*  43 */ "",
    /*  44 */ "",
};

using Table = std::vector<std::string>;

// The texts in use, as strings of their own, so that a translation can replace them one by one
// while the built-in arrays stay as they are. Both tables are filled before `main` begins, but in
// no fixed order relative to the globals of other source files, so the initializer of such a
// global must not ask for a text.
Table UIText(BuiltInMessages.begin(), BuiltInMessages.end());
// Keeps its 45 entries for good, as `UIText` keeps its 197: translating assigns to existing
// elements and resetting copies the whole array again. An index that is valid for a built-in array
// is therefore valid for its table too.
Table ErrText(BuiltInErrors.begin(), BuiltInErrors.end());

// Never fails on a number outside the table but answers with the number itself, so an unknown code
// can still be read in a message or a log: 45 asked of the error table, which ends at 44, gives
// "45". The result is a copy, so a text already handed out does not change when the tables are
// translated or reset.
std::string Lookup(const Table& table, int number) {
    // A negative number becomes a huge unsigned one, so the single comparison below covers both
    // ends of the range: -1 lands far past the end and comes back as "-1".
    const auto index = static_cast<std::size_t>(number);
    return index < table.size() ? table[index] : std::to_string(number);
}

// Asks for every number in the table, including those that the translation does not know; an empty
// answer is how it says so. The entry then keeps what it holds at that moment, which is the
// built-in text only if no earlier translation has replaced it. The size of the table sets the
// numbers asked for, so a translation cannot add entries.
void Translate(Table& table, const Translation& translation) {
    for (std::size_t i = 0; i < table.size(); ++i) {
        // The text lives only within this statement, so it can be moved into the table instead of
        // being copied.
        if (std::string text = translation(static_cast<int>(i)); !text.empty())
            table[i] = std::move(text);
    }
}

} // namespace

// Placeholders such as %s and %d come back as they stand, since filling them in is left to the
// caller. A translated text has to suit the same arguments as the built-in one: number 21 takes
// three strings, for one.
std::string LngText(Msg index) {
    return Lookup(UIText, static_cast<int>(index));
}

// Goes by the numeric value of the code, so the order of `ErrorCode` and that of `BuiltInErrors`
// must change together.
std::string ErrorText(ErrorCode code) {
    return Lookup(ErrText, static_cast<int>(code));
}

// Lays a translation over whatever the tables hold now. Going from one language to another without
// `ResetTexts` in between leaves the first language's text wherever the second has none; with it,
// such gaps show the built-in text. The fixed captions are put back last, because `Translate`
// visits every number and would otherwise overwrite them with the translation's own.
void TranslateTexts(const Translation& messages, const Translation& errors) {
    Translate(UIText, messages);
    Translate(ErrText, errors);
    // These name the Save command, whose captions are the same in every language.
    for (const Msg fixed : {Msg::SaveSelected, Msg::SaveSelectedHint, Msg::SaveThis})
        UIText[static_cast<std::size_t>(fixed)] = BuiltInMessages[static_cast<std::size_t>(fixed)];
}

// Undoes every translation at once. Assigning the whole range brings back each entry, also those
// that the next translation will not touch, which is what makes this the step to take before
// changing languages.
void ResetTexts() {
    UIText.assign(BuiltInMessages.begin(), BuiltInMessages.end());
    ErrText.assign(BuiltInErrors.begin(), BuiltInErrors.end());
}

} // namespace partiscope
