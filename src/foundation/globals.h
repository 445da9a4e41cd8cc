#pragma once
// Process-wide foundation state: the program, data and configuration folders,
// the settings and language stores, the recent-file list, the picture strips,
// the default music fonts, the panel colour and the
// editors' zoom limits; with the start-up that sets them and the end that
// writes the settings and the file history.
#include "foundation/fontsetting.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TConfigFile;
class TFileList;
class TGraficLib;

// Folders as code-page text; all but DataFolderNoSeparator and UserStylesFolder end with "/".
// Only the user's songs go under the documents folder; libraries, definition
// files and styles under the XDG data folder, settings under the XDG
// configuration folder.
extern std::string ProgramFolder;          // the shipped files (never written)
extern std::string ProgramFileName;        // the executable's file name
extern std::string SongsFolder;            // <documents>/sonavia/
extern std::string DataFolder;             // $XDG_DATA_HOME/sonavia/ (~/.local/share/sonavia/)
extern std::string DataFolderNoSeparator;  // the same without the "/"
extern std::string UserStylesFolder;       // DataFolder + "Styles/User"
extern std::string AppDataFolder;          // the program's own files (library, autosave): DataFolder
extern std::string ConfigFolder;           // $XDG_CONFIG_HOME/sonavia/ (~/.config/sonavia/)

extern std::unique_ptr<TConfigFile> SettingsFile;   // ConfigFolder + "Vanto7.cfd"; none until opened
// Where this run put a settings file it could not read; empty when it read it.
extern std::string SettingsFileKeptAs;
extern std::unique_ptr<TConfigFile> LanguageFile;   // none until LoadLanguage
extern std::unique_ptr<TFileList> FileHistory;

// Functions rather than variables: a program that never starts the
// foundation (songtool dump) then links no picture code.
std::unique_ptr<TGraficLib> &DevicePictureStrip();    // DevicePictures.bmp, cells 50 x 29
std::unique_ptr<TGraficLib> &LibraryPictureStrip();   // LibMainMultiPic.bmp, cells 33 x 29

extern TFontSetting MusicFontMain;      // "Vanto6"
extern TFontSetting MusicFontSymbols;   // "Vanto6 Symbole"
extern TFontSetting MusicFontChords;    // "Vanto5a Chords"
extern TFontSetting MusicFontNotes;     // "Vanto6 Noten"

constexpr int32_t SettingsFileVersion = 998;
constexpr uint32_t DefaultPanelColor = 14212832;   // red 224, green 222, blue 216
extern uint32_t PanelColor;

// Editor zoom limits.
extern int32_t KeyRowHeightMin;            // 3: key-row height of piano roll and grid, pixels
extern int32_t KeyRowHeightMax;            // 28
extern int32_t NotePixelsPerQuarterMin;    // 5: horizontal zoom of the note editors
extern int32_t NotePixelsPerQuarterMax;    // 200
extern int32_t WidePixelsPerQuarterMin;    // 32: the same in the wide mode
extern int32_t WidePixelsPerQuarterMax;    // 81
extern int32_t PartPixelsPerQuarterMin;    // 1: the sequencer's part roll
extern int32_t PartPixelsPerQuarterMax;    // 50
extern int32_t TrackRowHeightMin;          // 19: track rows of sequencer and mixer (also the start)
extern int32_t TrackRowHeightMax;          // 40

// ---- Start and end ----

// The foundation's start: folders (the data and configuration folders created
// when missing; files an earlier version kept in the documents folder or the
// settings it kept in the data folder moved to their places once), empty stores, recent-file list, picture strips, music fonts, zoom
// limits and colours. Runs once until FinalizeGlobals; throws EDataFolderError
// when the configuration folder cannot be created.
void InitializeGlobals();
// Makes the folder a file is saved into, with the folders above it, when it
// is missing: every save into the songs or the data folder calls this first,
// so that each folder of the songs folder ("Songs", "Songs_Midi",
// "Songs_Band", "Layout") is made by the first file saved there. Throws
// EDataFolderError when the folder cannot be created.
void EnsureFolderOfFile(const std::string &path);
// Opens the settings file (ConfigFolder + "Vanto7.cfd", version 998) once. A
// damaged, empty or foreign file gives false, the error on stderr and a store
// of defaults: the file is renamed aside with the date and time
// ("Vanto7 2025-01-31 23-59-59.cfd", named in SettingsFileKeptAs), or, when it
// cannot be moved, stays where it is and the store is marked Unreadable (never
// saved over it).
bool OpenSettingsFile();
// Opens the settings file (ConfigFolder + "Vanto7.cfd", version 998), loads the
// language and reads the file history. A damaged settings file keeps what could
// be read and is reported on stderr.
void LoadSettingsAndHistory();
// InitializeGlobals followed by LoadSettingsAndHistory.
void FoundationStartup();
// Saves the settings file and the file history, then frees everything the start
// created. Every step runs; the first write error is thrown afterwards.
void FinalizeGlobals();

// Registers every font file in folder + "fonts/" with the application and maps
// the text faces the program names to installed metric-compatible ones.
// Returns the number of font files registered.
int RegisterProgramFonts(const std::string &programFolder);

// ---- Services ----

// The path of a shell special folder: 5 the documents, 28 the per-user local
// application data; empty text for any other number.
std::string SpecialFolderPath(int folder);
bool IsWindowsVistaOrLater();   // the per-user configuration folder is always used
void SetUIColors(bool flag);


// Whether the user names B natural "H" (German naming) rather than "B"
// (setting 1727, chosen at the first start); true without a settings store.
bool NoteBNamedH();

// Horizontal scale of the note editors (settings 1256 / 1285 wide) and of the
// drum view (1258 / 1287 wide), in ticks per pixel.
double TicksPerPixel(int32_t ticksPerQuarter, bool wide);
double TicksPerPixelGrid(int32_t ticksPerQuarter, bool wide);

// A font kept in SettingsFile under seven consecutive ids from base: face,
// size, bold, italic, underline, strike-out, scale in percent (default 100).
void ReadFontSettingIds(int32_t base, std::string &face, const std::string &defaultFace, uint8_t &style,
                        int32_t &size, int32_t defaultSize, int32_t &scale);
// Writes the default score fonts into a settings store.
void WriteDefaultFontSettings(TConfigFile &store);
// A colour pair kept in SettingsFile under id (foreground) and id + 1; equal
// colours are reset to black on white. Both are written back.
void ReadColorPair(uint32_t &foreground, uint32_t &background, int32_t id);
