/*
 * Loads and saves style files and keeps two text lists that name them, the style directory and the
 * favourites. A style is read through one path whether it comes from disk or from memory, and a
 * save reads its own bytes back before the target file is created. The lists are plain lines of
 * "[folder]" and "name=file", which one function writes and another parses. When the style
 * directory is missing or names no folder, the shipped styles are copied to the data folder and
 * offered instead. LoadStyleLists runs both list loads and turns their failures and line warnings
 * into notices.
 */
#include "styles/model/stylefiles.h"

#include "foundation/codepage.h"
#include "foundation/errors.h"
#include "foundation/stream.h"
#include "foundation/textfile.h"
#include "foundation/woxlist.h"
#include "notation/deffile.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <exception>
#include <functional>
#include <string_view>

namespace {

enum : uint8_t { OwnStyleFileKind = 2 };
enum : uint16_t { OwnStyleHeaderType = 2 };

// Reading accepts three kinds, but StyleFileBytes writes only kind 2, so a style loaded from kind
// 3 or 11 is saved as 2.
bool IsOwnStyleFileKind(uint8_t kind)
{
    return kind == 2 || kind == 3 || kind == 11;
}

std::unique_ptr<TStyleObject> DefaultOwnStyleFor(const std::string &path, const TChordRhythmTexts &rhythms)
{
    return std::make_unique<TStyleObject>(path, uint8_t(4), uint8_t(1), rhythms);
}

constexpr int32_t TrailingStyleBytesText = 15694;
constexpr int32_t StyleCutShortText = 18000;

// The style of a file's bytes, or null when they are of another kind. The
// style record ends the file: bytes after it are refused where they begin.
std::unique_ptr<TStyleObject> ReadOwnStyle(ValueReader &reader, const TChordRhythmTexts &rhythms)
{
    // The peek comes before the header is read, so that a file without one gives null, not an
    // error.
    if (!PeekFileHeader(reader))
        return nullptr;
    const TFileHeader header(reader);
    if (!IsOwnStyleFileKind(header.FileKind))
        return nullptr;
    std::unique_ptr<TStyleObject> style = TStyleObject::CreateFromReader(reader, rhythms);
    // The record ends with the 4-byte tempo: a 2-byte integer width reads its
    // lower half, older layouts none of it. The unread part may be missing
    // whole, not in part: a file that ends inside it was cut short.
    const TFileFormat &format = reader.Format();
    const int64_t unread = format.Versions[0] <= 2 ? 4 : format.IntWidth == 2 ? 2 : 0;
    const int64_t left = reader.Remaining();
    // With 4 unread bytes, 0 left is accepted, 1 to 3 left is a cut file, 4 left is skipped, and 6
    // left skips four and then reports 2 surplus bytes below.
    if (left > 0 && left < unread)
        throw EReadError(ErrorText(StyleCutShortText, "Die Datei ist zu kurz: das Ende des Styles fehlt", {}));
    if (unread > 0 && left >= unread)
        reader.SetPosition(reader.Position() + unread);
    // The position now stands on the first surplus byte, which is the place LoadStyleFile passes
    // on with the error.
    if (!reader.AtEnd())
        throw EReadError(ErrorText(TrailingStyleBytesText, "%1 Bytes nach dem Ende des Styles",
                                   std::to_string(reader.Remaining())));
    return style;
}

} // namespace

// The header type here must match the one StyleFileBytes puts into the file header.
TFileFormat StyleWriteFormat()
{
    TFileFormat format = TFileFormat::Of(2);
    format.HeaderType = OwnStyleHeaderType;
    format.Versions = DefaultVersionTable2;
    return format;
}

// Shared by all readers here. The version table starts cleared, not filled with the defaults used
// for writing.
TFileFormat StyleReadFormat()
{
    TFileFormat format = TFileFormat::Of(2);
    format.Versions = {};
    return format;
}

// Returns true only when a style was read. A missing file or one of another kind gives a default
// style and false; a damaged one throws, and the caller's style stays as it was because it is
// assigned only after reading has ended.
bool LoadStyleFile(const std::string &path, std::unique_ptr<TStyleObject> &style, const TChordRhythmTexts &rhythms)
{
    if (PathKind(path) == TPathKind::Missing) {
        style = DefaultOwnStyleFor(path, rhythms);
        return false;
    }
    TFileStream stream(path, TFileStream::OpenRead);
    ValueReader reader(stream, StyleReadFormat());
    std::unique_ptr<TStyleObject> read;
    try {
        read = ReadOwnStyle(reader, rhythms);
    } catch (const SonaviaError &) {
        // The reader is declared outside the try block so that its position is still known here.
        RethrowAtByte(path, reader.Position());
    }
    if (!read) {
        style = DefaultOwnStyleFor(path, rhythms);
        return false;
    }
    // The path that was opened decides the file name, whatever the record itself gave.
    read->FileName = path;
    style = std::move(read);
    return true;
}

std::vector<uint8_t> StyleFileBytes(TStyleObject &style)
{
    TMemoryStream memory;
    {
        ValueWriter writer(memory, StyleWriteFormat());
        TFileHeader header(OwnStyleFileKind, OwnStyleHeaderType);
        header.WriteTo(writer);
        style.WriteTo(writer);
        // Flushed before the bytes are taken, so that nothing held back by the writer is missing
        // from them.
        writer.Flush();
    }
    return memory.Bytes();
}

// Null for bytes of another kind; damaged bytes throw without a path or byte position, which only
// LoadStyleFile adds.
std::unique_ptr<TStyleObject> StyleFromBytes(const std::vector<uint8_t> &bytes, const TChordRhythmTexts &rhythms)
{
    TMemoryStream stream(bytes);
    ValueReader reader(stream, StyleReadFormat());
    return ReadOwnStyle(reader, rhythms);
}

void SaveStyleFile(const std::string &path, TStyleObject &style)
{
    const std::vector<uint8_t> bytes = StyleFileBytes(style);
    // What cannot be read back is never put in place of the old file.
    try {
        // The style read back is thrown away, so default rhythm texts are enough. A null result
        // counts as a failure too.
        if (!StyleFromBytes(bytes, {}))
            throw EInvalidValue();
    } catch (const SonaviaError &e) {
        throw EWriteError(ErrorText(1219, "Datei kann nicht gespeichert werden: %1: %2", CodePageToUtf8(path),
                                    e.what()));
    }
    TFileStream stream(path, TFileStream::Create);
    stream.Write(bytes.data(), bytes.size());
    stream.Commit();
    // Cleared only after the commit, so a failed write leaves the style marked as modified.
    style.Modified = false;
}

// Changes the list in memory only; SaveStyleDirList writes it. Names are not compared, so adding
// the same style twice gives two entries.
void AddStyleToUserFolder(TStyleDirList *list, const std::string &name, const std::string &fileName)
{
    if (!list)
        return;
    auto user = std::find_if(list->begin(), list->end(),
                             [](const TStyleDir &dir) { return dir.Name == UserStyleFolderName; });
    if (user == list->end()) {
        list->push_back({UserStyleFolderName, UserStyleFolderName, false, {}});
        // push_back may move the elements and invalidate the old iterator, so the new folder is
        // looked up from the end.
        user = list->end() - 1;
    }
    user->Files.push_back({name, fileName});
}

// A folder User with one file gives "[User]", "Name=file" and an empty line. Entries outside
// folders must stand before the first folder, since ParseStyleDirList gives later lines to the
// folder above them.
std::vector<std::string> StyleDirListLines(const TStyleDirList &list)
{
    std::vector<std::string> lines;
    for (const TStyleDir &dir : list) {
        if (dir.IsFile) {
            lines.push_back(dir.Name + "=" + dir.Path);
            continue;
        }
        lines.push_back("[" + dir.Name + "]");
        for (const TStyleFile &file : dir.Files)
            lines.push_back(file.Name + "=" + file.FileName);
        lines.emplace_back();
    }
    return lines;
}

// Goes through the lines once and puts each entry into the folder opened last. topLevelFiles
// decides about entries before the first folder: favourites keep them, the style directory drops
// them.
TStyleDirList ParseStyleDirList(const std::vector<std::string> &lines, const std::string &fileName,
                                bool topLevelFiles)
{
    TStyleDirList list;
    bool inFolder = false;
    int notText = 0, firstNotText = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string &line = lines[i];
        // An empty line does not close the folder; only the next "[" line starts another.
        if (line.empty())
            continue;
        // Control bytes are no name and no path: a damaged or binary file
        // gives no entries of them.
        if (std::any_of(line.begin(), line.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x20 && c != '\t'; })) {
            // Only the first such line is remembered, counted from 1, and a single warning after
            // the loop gives the total. The unsigned comparison above lets bytes from 0x80 up,
            // such as umlauts in a code page, pass as text.
            if (notText++ == 0)
                firstNotText = int(i) + 1;
            continue;
        }
        // "[User]" and "[User" both give the folder User, as the closing bracket is optional.
        if (line.front() == '[') {
            std::string name = line.substr(1);
            if (!name.empty() && name.back() == ']')
                name.pop_back();
            list.push_back({name, name, false, {}});
            inFolder = true;
            continue;
        }
        if (!inFolder && !topLevelFiles)
            continue;
        TStyleFile file;
        const size_t equals = line.find('=');
        // An entry without "=" stays in the list under a marked name and with an empty file name,
        // so that the user can see it.
        if (equals == std::string::npos) {
            file.Name = BadStyleEntryPrefix + line;
            WarnDefinitionLine(fileName, int(i) + 1, ErrorText(17800, "kein \"=\" im Eintrag", {}));
        } else {
            // The first "=" divides the entry: "A=b=c" gives the name "A" and the file "b=c".
            file.Name = line.substr(0, equals);
            file.FileName = line.substr(equals + 1);
            std::replace(file.FileName.begin(), file.FileName.end(), '\\', '/');
        }
        // Once inFolder is set, only folders are appended to the list, so the last element is the
        // open folder.
        if (inFolder)
            list.back().Files.push_back(std::move(file));
        else
            list.push_back({file.Name, file.FileName, true, {}});
    }
    if (notText > 0)
        WarnDefinitionLine(fileName, firstNotText,
                           ErrorText(14192, "Die Zeile enthält Bytes, die kein Text sind (%1 Zeilen dieser Art, alle ausgelassen)",
                                     std::to_string(notText)));
    return list;
}

// Folder arguments in these functions are joined to file names directly, so they must end with a
// separator. A null list writes nothing.
void SaveStyleDirList(const TStyleDirList *list, const std::string &dataFolder)
{
    if (list)
        WriteTextLines(dataFolder + StyleDirFileName, StyleDirListLines(*list));
}

namespace {

// The folder's reading with its line warnings.
TStyleDirList ReadStyleDirFile(const std::string &path, bool topLevelFiles)
{
    return ParseStyleDirList(ReadTextLines(path), path, topLevelFiles);
}

// The program folder's list of the shipped styles; empty without one.
TStyleDirList ShippedStyleList(const std::string &programFolder)
{
    const std::string path = programFolder + StyleFolderName + "/" + StyleDirFileName;
    return TextFileExists(path) ? ReadStyleDirFile(path, false) : TStyleDirList();
}

// The source is read whole before the target is created, so a failed read leaves no partial
// target.
void CopyStyleFile(const std::string &from, const std::string &to)
{
    TFileStream in(from, TFileStream::OpenRead);
    std::vector<uint8_t> bytes(size_t(in.Size()));
    if (in.Read(bytes.data(), bytes.size()) != bytes.size())
        throw EReadError(CodePageToUtf8(from));
    // A shipped file name may contain subfolders, which must exist before the file is created.
    // mkpath also succeeds when the folder is already there.
    const QString folder = QFileInfo(QString::fromLocal8Bit(to)).path();
    if (!QDir().mkpath(folder))
        throw EWriteError(ErrorText(1219, "Datei kann nicht gespeichert werden: %1: %2", CodePageToUtf8(to),
                                    "the folder cannot be made"));
    TFileStream out(to, TFileStream::Create);
    out.Write(bytes.data(), bytes.size());
    out.Commit();
}

// Each shipped style into the data folder's style folder, where the file is missing.
void CopyShippedStyles(const std::string &dataFolder, const std::string &programFolder)
{
    for (const TStyleDir &dir : ShippedStyleList(programFolder))
        for (const TStyleFile &file : dir.Files) {
            const std::string target = dataFolder + StyleFolderName + "/" + file.FileName;
            // A file already in the data folder is never overwritten, so changes made to a copied
            // style survive.
            if (PathKind(target) == TPathKind::Missing)
                CopyStyleFile(programFolder + StyleFolderName + "/" + file.FileName, target);
        }
}

// Why a style list holds no folder.
constexpr int32_t EmptyStyleListText = 18001;
constexpr int32_t NoStyleFolderText = 18002;

} // namespace

// Shipped entries are relative to the style folder; here they get the data folder's path in front,
// matching where CopyShippedStyles puts the files.
std::vector<std::string> DefaultStyleDirLines(const std::string &dataFolder, const std::string &programFolder)
{
    TStyleDirList list = ShippedStyleList(programFolder);
    for (TStyleDir &dir : list)
        for (TStyleFile &file : dir.Files)
            file.FileName = dataFolder + StyleFolderName + "/" + file.FileName;
    list.push_back({UserStyleFolderName, UserStyleFolderName, false, {}});
    std::vector<std::string> lines = StyleDirListLines(list);
    // The User folder has just been appended, so there is always its trailing empty line to
    // remove, even without any shipped list.
    lines.pop_back();   // the file ends with the line "[User]"
    return lines;
}

TStyleDirList LoadStyleDirectory(const std::string &dataFolder, const std::string &programFolder)
{
    const std::string path = dataFolder + StyleDirFileName;
    if (!TextFileExists(path)) {
        // Copying comes before the list is written: if a copy throws, no list exists yet and the
        // next load tries again.
        CopyShippedStyles(dataFolder, programFolder);
        WriteTextLines(path, DefaultStyleDirLines(dataFolder, programFolder));
    }
    const std::vector<std::string> lines = ReadTextLines(path);
    TStyleDirList list = ParseStyleDirList(lines, path, false);
    // One "[" line is enough here, even for a folder without entries, because entries outside
    // folders are dropped.
    if (!list.empty())
        return list;
    // A list without a folder offers no style at all: the shipped styles
    // stand in, and an empty file (nothing of the user's in it) is written
    // with them.
    const bool blank = std::all_of(lines.begin(), lines.end(), [](const std::string &line) {
        // A file without any lines counts as blank too, since all_of is true for an empty range.
        return line.find_first_not_of(" \t") == std::string::npos;
    });
    WarnDefinitionLine(path, 0,
                       blank ? ErrorText(EmptyStyleListText,
                                         "Die Datei ist leer; die mitgelieferten Styles werden angeboten", {})
                             : ErrorText(NoStyleFolderText,
                                         "Die Datei nennt keinen Style-Ordner; die mitgelieferten Styles werden "
                                         "angeboten",
                                         {}));
    CopyShippedStyles(dataFolder, programFolder);
    const std::vector<std::string> shipped = DefaultStyleDirLines(dataFolder, programFolder);
    // A file that holds other text is left as it is; the shipped list then stands in only in
    // memory, and the warning comes again at the next load.
    if (blank)
        WriteTextLines(path, shipped);
    return ParseStyleDirList(shipped, path, false);
}

// Looks only at the first bytes and the file header. Ready means that the kind fits, not that the
// style record can be read to its end.
TStyleFileState StyleFileState(const std::string &path)
{
    if (PathKind(path) == TPathKind::Missing)
        return TStyleFileState::Missing;
    try {
        TFileStream stream(path, TFileStream::OpenRead);
        // Four characters without a terminating zero, hence the explicit length in the comparisons
        // below.
        char magic[4] = {};
        if (stream.Read(magic, 4) == 4 &&
            (std::string_view(magic, 4) == "MThd" || std::string_view(magic, 4) == "RIFF"))
            return TStyleFileState::KeyboardStyle;
        // The magic test has consumed up to four bytes, and the header starts at byte 0.
        stream.Seek(0);
        ValueReader reader(stream, StyleReadFormat());
        if (!PeekFileHeader(reader))
            return TStyleFileState::OtherKind;
        return IsOwnStyleFileKind(TFileHeader(reader).FileKind) ? TStyleFileState::Ready
                                                                 : TStyleFileState::OtherKind;
    } catch (const std::exception &) {
        // A file that exists but cannot be opened or read ends here as well.
        return TStyleFileState::OtherKind;
    }
}

// The data folder's file wins over the one in the settings folder. SaveFavourites writes only to
// the data folder, so after the first save the settings file is no longer read.
TStyleDirList LoadFavourites(const std::string &dataFolder, const std::string &settingsFolder)
{
    const std::string own = dataFolder + FavouritesFileName, settings = settingsFolder + FavouritesFileName;
    if (TextFileExists(own))
        return ReadStyleDirFile(own, true);
    if (TextFileExists(settings))
        return ReadStyleDirFile(settings, true);
    WriteTextLines(own, {});
    return {};
}

void SaveFavourites(const TStyleDirList *list, const std::string &dataFolder)
{
    if (list)
        WriteTextLines(dataFolder + FavouritesFileName, StyleDirListLines(*list));
}

// Neither list is null afterwards: a load that throws gives an empty list and a notice, and the
// other list is still loaded.
std::vector<std::string> LoadStyleLists(const std::string &dataFolder, const std::string &settingsFolder,
                                        const std::string &programFolder, std::unique_ptr<TStyleDirList> &styles,
                                        std::unique_ptr<TStyleDirList> &favourites)
{
    // Warnings gather in one shared store during both loads, so older ones must be cleared first.
    ClearDefinitionWarnings();
    std::vector<std::string> notices;
    auto load = [&](const std::string &fileName, const std::function<TStyleDirList()> &read) {
        try {
            return std::make_unique<TStyleDirList>(read());
        } catch (const std::exception &error) {
            notices.push_back(CodePageToUtf8(dataFolder + fileName) + ": " + error.what());
            return std::make_unique<TStyleDirList>();
        }
    };
    styles = load(StyleDirFileName, [&] { return LoadStyleDirectory(dataFolder, programFolder); });
    favourites = load(FavouritesFileName, [&] { return LoadFavourites(dataFolder, settingsFolder); });
    // Collected after both loads, so load failures come first in the notices, and warnings given
    // before a failure are still shown.
    for (const TDefinitionWarning &warning : DefinitionWarnings())
        notices.push_back(DefinitionWarningText(warning));
    return notices;
}
