#pragma once
// Own style files: reading and writing one style, and the style directory
// kept in Styles.ini (folders of style files by display name).
#include "styles/model/ownstyle.h"

#include <memory>
#include <string>
#include <vector>

// The layouts of the style file: written in file format 2 with the version
// table of header type 2; read from a table of zeros, which a header of type
// 1 (that holds none) leaves in force.
TFileFormat StyleWriteFormat();
TFileFormat StyleReadFormat();

// Reads the style file into style. A missing file, or a file of another kind
// than 2, 3 or 11, gives a default 4/4 style named after the path and false.
// A damaged file throws the reader's error naming the file and the byte
// where reading stopped; style then keeps what it held.
bool LoadStyleFile(const std::string &path, std::unique_ptr<TStyleObject> &style, const TChordRhythmTexts &rhythms);
// The file's bytes for the style: header of kind 2 and type 2, the style record.
std::vector<uint8_t> StyleFileBytes(TStyleObject &style);
// The style of a style file's bytes, as LoadStyleFile reads a file; null for
// bytes of another kind. Damaged bytes throw the reader's error.
std::unique_ptr<TStyleObject> StyleFromBytes(const std::vector<uint8_t> &bytes, const TChordRhythmTexts &rhythms);
// Writes the style beside the file, reads it back and then puts it in place;
// clears Modified. A failure throws (EWriteError naming the file) and leaves
// the old file and Modified as they were.
void SaveStyleFile(const std::string &path, TStyleObject &style);

struct TStyleFile {
    std::string Name;       // shown
    std::string FileName;   // the full path
    bool operator==(const TStyleFile &) const = default;
};

// A folder of styles, or (in the favourites) a single style file.
struct TStyleDir {
    std::string Name;
    std::string Path;
    bool IsFile = false;
    std::vector<TStyleFile> Files;   // folders only
    bool operator==(const TStyleDir &) const = default;
};

// StyleDirList and FavouritesList; a copy of the list is a deep copy.
using TStyleDirList = std::vector<TStyleDir>;

inline constexpr const char *UserStyleFolderName = "User";
inline constexpr const char *StyleDirFileName = "Styles.ini";
inline constexpr const char *FavouritesFileName = "Favoriten.ini";
// The name of an entry line without "=": this prefix and the line.
inline constexpr const char *BadStyleEntryPrefix = "-error-";

// Adds the file to the folder "User" (exact name), made at the end when
// missing. Nothing without a list.
void AddStyleToUserFolder(TStyleDirList *list, const std::string &name, const std::string &fileName);
// For each entry "[" + name + "]", one "name=file" line per file and an empty
// line; a single file (favourites) is one "name=path" line.
std::vector<std::string> StyleDirListLines(const TStyleDirList &list);
// The entries of Styles.ini or Favoriten.ini lines (CR LF or LF), empty lines
// skipped. A line opening with "[" opens a folder named by the rest without a
// closing "]"; its Path is its name. Any other line is a "name=file" entry
// ("\" in the file becomes "/") of the folder above it; before the first
// folder it is a single file with topLevelFiles, else skipped. A line
// without "=" is an entry named BadStyleEntryPrefix + line with no file, and
// a warning naming fileName and the line.
TStyleDirList ParseStyleDirList(const std::vector<std::string> &lines, const std::string &fileName = {},
                                bool topLevelFiles = false);
// Writes Styles.ini in the data folder (ending in "/") with CR LF line ends,
// making it when missing. Nothing without a list. Throws EWriteError.
void SaveStyleDirList(const TStyleDirList *list, const std::string &dataFolder);

// The folder of style files below the data folder and the program folder;
// the program folder's holds the list of the shipped styles (Styles.ini,
// each file relative to that folder).
inline constexpr const char *StyleFolderName = "Styles";

// The rows of a new Styles.ini: the shipped styles by folder as the
// program folder's list names them, each file in the data folder's
// "Styles" folder, and an empty "User".
std::vector<std::string> DefaultStyleDirLines(const std::string &dataFolder, const std::string &programFolder);
// Styles.ini of the data folder. When it is missing, the shipped styles are
// copied into the data folder's "Styles" folder (a file already there is
// kept) and the file is written with the default rows. A file that names no
// folder gives the default rows in the same way, with a warning naming it
// (DefinitionWarnings); an empty one is written with them, one with text
// is kept. Throws EReadError when it cannot be read, EWriteError when a
// copy or the file cannot be written.
TStyleDirList LoadStyleDirectory(const std::string &dataFolder, const std::string &programFolder);

// What the file of a style list entry holds, as the lists show it.
enum class TStyleFileState {
    Ready,           // an own style file
    Missing,         // nothing at the path
    KeyboardStyle,   // a MIDI file: a keyboard style opens as a song
    OtherKind,       // anything else, or a file that cannot be read
};
TStyleFileState StyleFileState(const std::string &path);
// Favoriten.ini of the data folder, else of the settings folder; without
// either an empty one is made in the data folder. Throws EReadError when it
// cannot be read, EWriteError when it cannot be made.
TStyleDirList LoadFavourites(const std::string &dataFolder, const std::string &settingsFolder);
// Writes Favoriten.ini in the data folder in place of the old file. Nothing
// without a list. Throws EWriteError.
void SaveFavourites(const TStyleDirList *list, const std::string &dataFolder);
// Both lists at the start: a file that cannot be read leaves its list empty.
// The texts (UTF-8) name each such file and each line skipped, for the user.
std::vector<std::string> LoadStyleLists(const std::string &dataFolder, const std::string &settingsFolder,
                                        const std::string &programFolder, std::unique_ptr<TStyleDirList> &styles,
                                        std::unique_ptr<TStyleDirList> &favourites);
