/*
 * Builds up and takes down the state shared by the program: folders, settings, language file, file
 * history, picture strips, fonts and zoom limits. InitializeGlobals has to run first, because it
 * fills ConfigFolder, from which OpenSettingsFile forms its path; FoundationStartup keeps that
 * order. Starts are counted, and the FinalizeGlobals that matches the first one saves the settings
 * and the history and releases everything. The zoom, colour-pair and font-reading functions take
 * their values from SettingsFile and use defaults while it is null.
 */
#include "foundation/globals.h"

#include "foundation/codepage.h"
#include "foundation/configfile.h"
#include "foundation/errors.h"
#include "foundation/graficlib.h"
#include "foundation/recentfiles.h"
#include "foundation/settingsids.h"
#include "foundation/stream.h"
#include "foundation/translate.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>
#include <QStandardPaths>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <filesystem>

// Code-page texts, empty before InitializeGlobals and after the last FinalizeGlobals. The folders
// end in "/" so that a file name can be appended directly, except DataFolderNoSeparator and
// UserStylesFolder; ProgramFileName is a bare name.
std::string ProgramFolder;
std::string ProgramFileName;
std::string SongsFolder;
std::string DataFolder;
std::string DataFolderNoSeparator;
std::string UserStylesFolder;
std::string AppDataFolder;
std::string ConfigFolder;

std::unique_ptr<TConfigFile> SettingsFile;
// Where OpenSettingsFile put a settings file it could not read; empty when none was moved aside.
std::string SettingsFileKeptAs;
std::unique_ptr<TConfigFile> LanguageFile;
std::unique_ptr<TFileList> FileHistory;

// The static is created on the first call, so it does not depend on the order in which globals are
// set up. The reference is to the pointer itself: InitializeGlobals fills it and FinalizeGlobals
// empties it, so it can be null.
std::unique_ptr<TGraficLib> &DevicePictureStrip()
{
    static std::unique_ptr<TGraficLib> strip;
    return strip;
}

std::unique_ptr<TGraficLib> &LibraryPictureStrip()
{
    static std::unique_ptr<TGraficLib> strip;
    return strip;
}

TFontSetting MusicFontMain;
TFontSetting MusicFontSymbols;
TFontSetting MusicFontChords;
TFontSetting MusicFontNotes;

uint32_t PanelColor = DefaultPanelColor;

// Bounds for the zoom settings. Each minimum must not exceed its maximum, as std::clamp requires,
// and the pixel minimums must stay above 0 because TicksPerPixel and TicksPerPixelGrid divide by
// the clamped value.
int32_t KeyRowHeightMin = 3;
int32_t KeyRowHeightMax = 28;
int32_t NotePixelsPerQuarterMin = 5;
int32_t NotePixelsPerQuarterMax = 200;
int32_t WidePixelsPerQuarterMin = 32;
int32_t WidePixelsPerQuarterMax = 81;
int32_t PartPixelsPerQuarterMin = 1;
int32_t PartPixelsPerQuarterMax = 50;
int32_t TrackRowHeightMin = 19;
int32_t TrackRowHeightMax = 40;

namespace {

// Number of InitializeGlobals calls not yet matched by FinalizeGlobals.
int initCount = 0;

// ---- Folders ----

QString ExecutablePath()
{
    // Qt knows the path only once an application object exists. Before that the Linux link to the
    // running executable is resolved.
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

// The folder of the shipped files: SONAVIA_PROGRAM_DIR when set, else
// share/sonavia beside the executable's folder.
QString ProgramFolderPath()
{
    const QString env = qEnvironmentVariable("SONAVIA_PROGRAM_DIR");
    const QString dir = !env.isEmpty() ? env : QFileInfo(ExecutablePath()).path() + QStringLiteral("/../share/sonavia");
    // A relative value of the variable is taken from the current folder, and ".." parts are
    // resolved: "/opt/app/bin/../share" becomes "/opt/app/share".
    return QDir::cleanPath(QDir(dir).absolutePath());
}

// True when the path (UTF-8) is a folder or a link to one.
bool IsFolder(const std::string &path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Creates the folder (UTF-8) with any missing parents, or throws the start-up error.
void EnsureFolder(const std::string &path)
{
    if (IsFolder(path))
        return;
    // The error code keeps this call from throwing and is not looked at. The second IsFolder
    // decides, so a folder that another process made in the meantime counts as success.
    std::error_code error;
    std::filesystem::create_directories(path, error);
    if (IsFolder(path))
        return;
    throw EDataFolderError(ErrorText(1224, "Verzeichnis %1 kann nicht erstellt werden", path));
}

// toStdString gives the UTF-8 the other overload expects. Code-page paths have to be converted
// first, as EnsureFolderOfFile does.
void EnsureFolder(const QString &path)
{
    EnsureFolder(path.toStdString());
}

void ClearFolders()
{
    for (std::string *folder : {&ProgramFolder, &ProgramFileName, &SongsFolder, &DataFolder,
                                &DataFolderNoSeparator, &UserStylesFolder, &AppDataFolder, &ConfigFolder})
        folder->clear();
}

// Moves a file or folder unless the target exists; true when it moved.
bool MoveOnce(const QString &from, const QString &to)
{
    // The result false covers a missing source, a taken target and a failed move alike; callers
    // cannot tell them apart.
    if (!QFileInfo::exists(from) || QFileInfo::exists(to))
        return false;
    return QFileInfo(from).isDir() ? QDir().rename(from, to) : QFile::rename(from, to);
}

// Paths of files moved from the songs folder by this start: the settings
// that name them are pointed at their new place when the settings are read.
std::vector<std::pair<std::string, std::string>> &MovedPaths()
{
    static std::vector<std::pair<std::string, std::string>> moved;
    return moved;
}

// Earlier versions kept the settings and the file history in the data folder
// and the libraries, definition files and styles in the songs folder: they
// move to their places once, never over a file already there.
void MoveEarlierFiles(const QString &songs, const QString &data, const QString &config)
{
    // A second start in the same process must not keep the pairs of the first.
    MovedPaths().clear();
    // The data folder is tried first, the songs folder only when nothing was moved from there.
    // Once the settings folder holds the file both tries return false, so an older copy cannot
    // replace it.
    for (const QString &name : {QStringLiteral("Vanto7.cfd"), QStringLiteral("FileHistory.ini")})
        if (!MoveOnce(data + QLatin1Char('/') + name, config + QLatin1Char('/') + name))
            MoveOnce(songs + QLatin1Char('/') + name, config + QLatin1Char('/') + name);
    const QDir old(songs);
    if (!old.exists())
        return;
    // The list is complete before the first move, so moving entries away does not disturb the
    // loop.
    const QFileInfoList entries = old.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QFileInfo &entry : entries) {
        const QString suffix = entry.suffix().toLower();
        // Extensions are compared in lower case, the two folder names exactly: "A.GLB" is moved, a
        // folder "styles" stays.
        const bool definition = entry.isFile() && (suffix == QLatin1String("ini") || suffix == QLatin1String("glb") ||
                                                   suffix == QLatin1String("lbr"));
        const bool folder = entry.isDir() && (entry.fileName() == QLatin1String("Styles") ||
                                              entry.fileName() == QLatin1String("PianoChords"));
        if (!definition && !folder)
            continue;
        const QString target = data + QLatin1Char('/') + entry.fileName();
        // Only real moves are noted, so a setting that names a file left in the songs folder keeps
        // its path.
        if (MoveOnce(entry.absoluteFilePath(), target))
            MovedPaths().emplace_back(FromQString(entry.absoluteFilePath()), FromQString(target));
    }
}

// Settings naming a moved file or a file in a moved folder name its new place.
void PointSettingsAtMovedFiles(TConfigFile &store)
{
    for (int i = 0; i < store.Count(); ++i) {
        TConfigBase *item = store.Item(i);
        // The kind has to be tested before the static_cast, which does no check of its own.
        if (item->Kind != TConfigString::ItemKind)
            continue;
        std::string &value = static_cast<TConfigString *>(item)->Value;
        // The "/" after the prefix keeps a moved folder "/s/Styles" from matching
        // "/s/Styles2/a.sty", while "/s/Styles/a.sty" gets the new folder in front of "/a.sty".
        // The break keeps a changed path from being run through the other pairs.
        for (const auto &[from, to] : MovedPaths())
            if (value == from || (value.size() > from.size() && value.compare(0, from.size(), from) == 0 &&
                                  value[from.size()] == '/')) {
                value = to + value.substr(from.size());
                break;
            }
    }
}

void SetUpFolders()
{
    const QString program = ProgramFolderPath();
    ProgramFolder = FromQString(program) + "/";
    ProgramFileName = FromQString(QFileInfo(ExecutablePath()).fileName());

    // The songs folder and each folder in it are made by the first save into them (EnsureFolderOfFile).
    const QString songs = ToQString(SpecialFolderPath(5)) + QStringLiteral("/sonavia");
    SongsFolder = FromQString(songs) + "/";

    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                         QStringLiteral("/sonavia");
    EnsureFolder(data);
    DataFolderNoSeparator = FromQString(data);
    DataFolder = DataFolderNoSeparator + "/";
    UserStylesFolder = DataFolder + "Styles/User";
    AppDataFolder = DataFolder;

    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                           QStringLiteral("/sonavia");
    EnsureFolder(config);
    ConfigFolder = FromQString(config) + "/";
    // Comes last, since it renames files into the data and settings folders, which have to exist
    // by then.
    MoveEarlierFiles(songs, data, config);
}

// ---- Fonts ----

// The defaults of the record are those of the music fonts: black on white,
// sizes 10, no style, scale 1.
TFontSetting MusicFont(const char *name)
{
    TFontSetting font;
    font.Name = name;
    return font;
}

void SetMusicFonts()
{
    MusicFontMain = MusicFont("Vanto6");
    MusicFontSymbols = MusicFont("Vanto6 Symbole");
    MusicFontChords = MusicFont("Vanto5a Chords");
    MusicFontNotes = MusicFont("Vanto6 Noten");
}

// Repeats the initial values of the variables, so that a new start in the same process resets
// them. A changed limit has to be changed in both places.
void SetZoomLimits()
{
    KeyRowHeightMin = 3;
    KeyRowHeightMax = 28;
    NotePixelsPerQuarterMin = 5;
    NotePixelsPerQuarterMax = 200;
    WidePixelsPerQuarterMin = 32;
    WidePixelsPerQuarterMax = 81;
    PartPixelsPerQuarterMin = 1;
    PartPixelsPerQuarterMax = 50;
    TrackRowHeightMin = 19;
    TrackRowHeightMax = 40;
}

double PixelsPerQuarter(SettingId id, int32_t low, int32_t high)
{
    // Without a store the default of the setting itself is used.
    const double value = SettingsFile ? GetRealSetting(*SettingsFile, id) : SettingOf(id, SettingType::Real).real;
    // std::clamp would hand a NaN through, and it would spread into every position computed from
    // it. A finite 500 with bounds 5 and 200 becomes 200.
    if (!std::isfinite(value))
        return low;
    return std::clamp(value, double(low), double(high));
}

// The file renamed beside itself with the date and time in its name (a
// number added while that name is taken); the new path, or empty when it
// could not be moved.
std::string KeepFileAside(const std::string &path)
{
    const QFileInfo info(ToQString(path));
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH-mm-ss"));
    // "Vanto7.cfd" becomes "Vanto7 yyyy-MM-dd HH-mm-ss.cfd" with the current time filled in; the
    // next try has " (2)" before the extension.
    const QString stem = info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + QLatin1Char(' ') + stamp;
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    // QFile::rename never replaces a file of the new name.
    for (int n = 1; n < 100; ++n) {
        const QString target = stem + (n > 1 ? QStringLiteral(" (%1)").arg(n) : QString()) + suffix;
        if (QFile::rename(info.absoluteFilePath(), target))
            return FromQString(target);
        // When the new name is still free, the rename failed for another reason, such as a folder
        // that cannot be written, and further numbers would not help.
        if (!QFileInfo::exists(target))
            break;
    }
    return {};
}

// Runs one step of the end, keeping its first error for later.
template <class F> void EndStep(std::exception_ptr &firstError, F step)
{
    // Catching everything lets the later steps run: the history is still saved when saving the
    // settings fails.
    try {
        step();
    } catch (...) {
        if (!firstError)
            firstError = std::current_exception();
    }
}

}  // namespace

// ---- Start and end ----

void EnsureFolderOfFile(const std::string &path)
{
    const size_t slash = path.rfind('/');
    // A bare name and a file directly below "/" need no folder. For "/a/b/c.mid" the folder "/a/b"
    // is made.
    if (slash == std::string::npos || slash == 0)
        return;
    EnsureFolder(CodePageToUtf8(path.substr(0, slash)));
}

void InitializeGlobals()
{
    // Only the first call does the work; later ones just raise the count and each need their own
    // FinalizeGlobals.
    if (initCount++ > 0)
        return;
    try {
        SetUpFolders();
    } catch (...) {
        // A failed start counts as none: the next call tries again from the beginning, and no
        // half-filled set of folders stays behind.
        initCount = 0;
        ClearFolders();
        throw;
    }
    // Both stores stay null until LoadSettingsAndHistory. The picture strips below need
    // ProgramFolder, so SetUpFolders has to be done.
    SettingsFile.reset();
    LanguageFile.reset();
    FileHistory = std::make_unique<TFileList>();
    DevicePictureStrip() = std::make_unique<TGraficLib>(ProgramFolder + "DevicePictures.bmp", 50, 29);
    LibraryPictureStrip() = std::make_unique<TGraficLib>(ProgramFolder + "LibMainMultiPic.bmp", 33, 29);
    SetMusicFonts();
    SetZoomLimits();
    SetUIColors(false);
}

// Returns false when the file could not be read. Only a SonaviaError is handled here; other
// exceptions reach the caller.
bool OpenSettingsFile()
{
    const std::string path = ConfigFolder + "Vanto7.cfd";
    try {
        OpenConfigFile(SettingsFile, SettingsFileVersion, ConfigFolder, "Vanto7", ".cfd");
        // The pairs exist only in the start that moved the files. The changed paths are in memory
        // at first and reach the file with the next save.
        if (SettingsFile && !MovedPaths().empty())
            PointSettingsAtMovedFiles(*SettingsFile);
        return true;
    } catch (const SonaviaError &error) {
        // The store starts from its defaults. The file that could not be read
        // goes aside under a name of its own, so that the defaults saved later
        // never replace it; where it cannot be moved, the store is never saved.
        qWarning("Settings file %s: %s", CodePageToUtf8(path).c_str(), error.what());
        // Only an existing file is moved aside; for anything else at that path SettingsFileKeptAs
        // is left as it was.
        if (PathKind(path) == TPathKind::File)
            SettingsFileKeptAs = KeepFileAside(path);
        // A new store is made once the old file is out of the way, and also when opening left
        // none, so SettingsFile is not null after a failure. Otherwise the store that opening left
        // is kept.
        if (!SettingsFileKeptAs.empty() || !SettingsFile)
            SettingsFile = std::make_unique<TConfigFile>(path, SettingsFileVersion);
        return false;
    }
}

void LoadSettingsAndHistory()
{
    // The result can be ignored, because a failure still leaves a store to work with.
    OpenSettingsFile();
    // A language file that fails is only logged, so the start goes on to the history.
    try {
        LoadLanguage();
    } catch (const SonaviaError &error) {
        qWarning("Language file: %s", error.what());
    }
    if (FileHistory)
        FileHistory->LoadHistory();
}

void FoundationStartup()
{
    InitializeGlobals();
    LoadSettingsAndHistory();
}

void FinalizeGlobals()
{
    // The test for 0 comes first, so a surplus call does nothing and the count cannot become
    // negative. After two starts the first call lowers the count from 2 to 1 and returns.
    if (initCount == 0 || --initCount > 0)
        return;
    std::exception_ptr firstError;
    if (SettingsFile) {
        // A store that reports itself unreadable is dropped without saving, so its values do not
        // overwrite the file.
        if (!SettingsFile->Unreadable())
            EndStep(firstError, [] { SettingsFile->Save(); });
        SettingsFile.reset();
    }
    LanguageFile.reset();
    if (FileHistory) {
        EndStep(firstError, [] { FileHistory->SaveHistory(); });
        FileHistory.reset();
    }
    DevicePictureStrip().reset();
    LibraryPictureStrip().reset();
    // Cleared only after both saves, so that these still run with the folder names filled in.
    ClearFolders();
    SettingsFileKeptAs.clear();
    MusicFontMain = MusicFontSymbols = MusicFontChords = MusicFontNotes = TFontSetting();
    // Thrown last, when everything is released and the count is 0: the caller learns of the failed
    // save, and a new InitializeGlobals is still possible.
    if (firstError)
        std::rethrow_exception(firstError);
}

// Needs a QGuiApplication, as Qt's font database does. The folder must end in "/", because "fonts"
// is appended directly. The result is the number of font files loaded.
int RegisterProgramFonts(const std::string &programFolder)
{
    // Faces the program names that fontconfig may not alias by itself.
    static const char *const substitutes[][2] = {
        {"MS Sans Serif", "Liberation Sans"}, {"Arial", "Liberation Sans"},
        {"Arial Black", "Liberation Sans"},   {"Times New Roman", "Liberation Serif"},
        {"Courier New", "Liberation Mono"},
    };
    for (const auto &pair : substitutes)
        QFont::insertSubstitution(QString::fromLatin1(pair[0]), QString::fromLatin1(pair[1]));

    const QDir fonts(ToQString(programFolder) + QStringLiteral("fonts"));
    int count = 0;
    const QFileInfoList files =
        fonts.entryInfoList({QStringLiteral("*.ttf"), QStringLiteral("*.otf")}, QDir::Files, QDir::Name);
    // addApplicationFont returns -1 for a file it cannot load; such a file is passed over without
    // an error.
    for (const QFileInfo &file : files)
        if (QFontDatabase::addApplicationFont(file.absoluteFilePath()) >= 0)
            ++count;
    return count;
}

// ---- Services ----

std::string SpecialFolderPath(int folder)
{
    QStandardPaths::StandardLocation location;
    // Only the numbers 5 and 28 are known; any other returns an empty text before location is
    // read.
    switch (folder) {
    case 5: location = QStandardPaths::DocumentsLocation; break;
    case 28: location = QStandardPaths::GenericDataLocation; break;
    default: return {};
    }
    return FromQString(QStandardPaths::writableLocation(location));
}

bool IsWindowsVistaOrLater()
{
    return true;
}

void SetUIColors(bool)
{
    PanelColor = DefaultPanelColor;
}

bool NoteBNamedH()
{
    // True also while no store is open or the setting is missing.
    return !SettingsFile || SettingsFile->GetBoolean(sidChordRootH, true);
}

// With 480 ticks per quarter and a setting of 40 pixels the result is 12. The setting is clamped
// first, so the divisor is at least the minimum.
double TicksPerPixel(int32_t ticksPerQuarter, bool wide)
{
    const double pixels = wide ? PixelsPerQuarter(sidWideNotePixelsPerQuarter, WidePixelsPerQuarterMin,
                                                  WidePixelsPerQuarterMax)
                               : PixelsPerQuarter(sidNotePixelsPerQuarter, NotePixelsPerQuarterMin,
                                                  NotePixelsPerQuarterMax);
    return ticksPerQuarter / pixels;
}

// Same calculation and limits as TicksPerPixel, but with settings of its own, so the grid can be
// zoomed separately.
double TicksPerPixelGrid(int32_t ticksPerQuarter, bool wide)
{
    const double pixels = wide ? PixelsPerQuarter(sidWideGridPixelsPerQuarter, WidePixelsPerQuarterMin,
                                                  WidePixelsPerQuarterMax)
                               : PixelsPerQuarter(sidGridPixelsPerQuarter, NotePixelsPerQuarterMin,
                                                  NotePixelsPerQuarterMax);
    return ticksPerQuarter / pixels;
}

// The block starts at base with the face, then follow the size, four style flags from base + 2 to
// base + 5, and the scale at base + 6. Every output is set, with or without a store.
void ReadFontSettingIds(int32_t base, std::string &face, const std::string &defaultFace, uint8_t &style,
                        int32_t &size, int32_t defaultSize, int32_t &scale)
{
    if (!SettingsFile) {
        face = defaultFace;
        style = 0;
        size = defaultSize;
        scale = 100;
        return;
    }
    TConfigFile &store = *SettingsFile;
    face = store.GetString(base, defaultFace);
    style = 0;
    // The flags lie in the order of the style bits: those at base + 2 and base + 4 give 1 + 4 = 5,
    // bold and underlined.
    for (int bit = 0; bit < 4; ++bit)
        if (store.GetBoolean(base + 2 + bit, false))
            style |= uint8_t(1 << bit);
    size = store.GetInteger(base + 1, defaultSize);
    scale = store.GetInteger(base + 6, 100);
}

void WriteDefaultFontSettings(TConfigFile &store)
{
    for (const FontSettingBlock &block : FontSettingBlocks) {
        // A block without a face of its own takes TextFontName, which therefore has to be set
        // before this call; otherwise an empty face is stored.
        store.SetString(FontSettingId(block.base, fspFace), block.face ? std::string(block.face) : TextFontName);
        store.SetInteger(FontSettingId(block.base, fspSize), block.size);
        store.SetBoolean(FontSettingId(block.base, fspBold), false);
        store.SetBoolean(FontSettingId(block.base, fspItalic), false);
        store.SetBoolean(FontSettingId(block.base, fspUnderline), false);
        // Part labels are reset struck out, though a missing flag reads as false.
        store.SetBoolean(FontSettingId(block.base, fspFrame), block.base == sidPartLabelFont);
    }
}

void ReadColorPair(uint32_t &foreground, uint32_t &background, int32_t id)
{
    constexpr int32_t black = 0;
    constexpr int32_t white = 16777215;
    int32_t fore = black;
    int32_t back = white;
    if (SettingsFile) {
        fore = SettingsFile->GetInteger(id, black);
        back = SettingsFile->GetInteger(id + 1, white);
    }
    // Equal colours would make the text invisible, so the pair goes back to black on white: 255
    // and 255 become 0 and 16777215.
    if (fore == back) {
        fore = black;
        back = white;
    }
    // Written back, so the store holds the corrected pair, or the defaults where values were
    // missing. Reading colours thus changes the settings.
    if (SettingsFile) {
        SettingsFile->SetInteger(id, fore);
        SettingsFile->SetInteger(id + 1, back);
    }
    foreground = uint32_t(fore);
    background = uint32_t(back);
}
