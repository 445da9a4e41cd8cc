/*
 * Reads and writes two kinds of data: styles as binary files, and the style folders and favourites
 * as text lists. A style is turned into bytes in memory and read back before the disk is touched.
 * The lists go through one pair of functions, StyleDirListLines for writing and ParseStyleDirList
 * for reading, so both files share a format. LoadStyleLists loads both lists and gathers failures
 * and line warnings as notices, so that a damaged file does not stop the loading.
 */
#include "styles/stylefiles.h"

#include "foundation/codepage.h"
#include "foundation/errors.h"
#include "foundation/stream.h"
#include "foundation/textfile.h"
#include "foundation/woxlist.h"
#include "notation/deffile.h"

#include <algorithm>
#include <exception>
#include <functional>

namespace {

enum : uint8_t { OwnStyleFileKind = 2 };
enum : uint16_t { OwnStyleHeaderType = 2 };

// Three kinds are accepted for reading, while StyleFileBytes writes only kind 2.
bool IsOwnStyleFileKind(uint8_t kind)
{
    return kind == 2 || kind == 3 || kind == 11;
}

std::unique_ptr<TStyleObject> DefaultOwnStyleFor(const std::string &path, const TChordRhythmTexts &rhythms)
{
    return std::make_unique<TStyleObject>(path, uint8_t(4), uint8_t(1), rhythms);
}

// The style of a file's bytes, or null when they are of another kind.
std::unique_ptr<TStyleObject> ReadOwnStyle(ValueReader &reader, const TChordRhythmTexts &rhythms)
{
    // The peek comes first because constructing the header reads it from the stream. The style's
    // content follows right behind it, so the reader must stand at the start of the file.
    if (!PeekFileHeader(reader))
        return nullptr;
    const TFileHeader header(reader);
    if (!IsOwnStyleFileKind(header.FileKind))
        return nullptr;
    return TStyleObject::CreateFromReader(reader, rhythms);
}

} // namespace

TFileFormat StyleWriteFormat()
{
    TFileFormat format = TFileFormat::Of(2);
    format.HeaderType = OwnStyleHeaderType;
    format.Versions = DefaultVersionTable2;
    return format;
}

// Used for loading and for the check before saving, so that the check reads the bytes just as a
// later load would.
TFileFormat StyleReadFormat()
{
    TFileFormat format = TFileFormat::Of(2);
    format.Versions = {};
    return format;
}

// Returns true only when the style came from the file. A missing file or one of another kind gives
// a default style and false. The caller's style is replaced only after reading has ended, so a
// read that throws leaves it as it was.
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
        RethrowAtByte(path, reader.Position());
    }
    if (!read) {
        style = DefaultOwnStyleFor(path, rhythms);
        return false;
    }
    read->FileName = path;
    style = std::move(read);
    return true;
}

std::vector<uint8_t> StyleFileBytes(TStyleObject &style)
{
    TMemoryStream memory;
    {
        // The inner block ends the writer's life before the bytes are taken, and the flush hands
        // over what it still holds.
        ValueWriter writer(memory, StyleWriteFormat());
        TFileHeader header(OwnStyleFileKind, OwnStyleHeaderType);
        header.WriteTo(writer);
        style.WriteTo(writer);
        writer.Flush();
    }
    return memory.Bytes();
}

void SaveStyleFile(const std::string &path, TStyleObject &style)
{
    const std::vector<uint8_t> bytes = StyleFileBytes(style);
    // What cannot be read back is never put in place of the old file.
    try {
        // The check runs in memory with empty rhythm texts, as only the readability counts and the
        // result is thrown away. A null style or any remainder other than 2 bytes refuses the
        // save.
        TMemoryStream written(bytes);
        ValueReader reader(written, StyleReadFormat());
        // The reader leaves the upper half of the 4-byte tempo.
        if (!ReadOwnStyle(reader, {}) || reader.Remaining() != 2)
            throw EInvalidValue();
    } catch (const SonaviaError &e) {
        throw EWriteError(ErrorText(1219, "Datei kann nicht gespeichert werden: %1: %2", CodePageToUtf8(path),
                                    e.what()));
    }
    TFileStream stream(path, TFileStream::Create);
    stream.Write(bytes.data(), bytes.size());
    stream.Commit();
    // Cleared last, so a save that throws before this point leaves the style marked as changed.
    style.Modified = false;
}

// Changes only the list in memory; SaveStyleDirList writes it. Names are not compared, so adding
// the same style twice lists it twice.
void AddStyleToUserFolder(TStyleDirList *list, const std::string &name, const std::string &fileName)
{
    if (!list)
        return;
    auto user = std::find_if(list->begin(), list->end(),
                             [](const TStyleDir &dir) { return dir.Name == UserStyleFolderName; });
    if (user == list->end()) {
        list->push_back({UserStyleFolderName, UserStyleFolderName, false, {}});
        // push_back can invalidate iterators, so the new folder is looked up again from the end.
        user = list->end() - 1;
    }
    user->Files.push_back({name, fileName});
}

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

// Reads "[folder]" lines and "name=file" lines in order, each entry going to the folder opened
// last. Entries ahead of the first folder become top-level files if topLevelFiles is set and are
// skipped otherwise; once a folder is open, no later entry is top-level.
TStyleDirList ParseStyleDirList(const std::vector<std::string> &lines, const std::string &fileName,
                                bool topLevelFiles)
{
    TStyleDirList list;
    bool inFolder = false;
    int notText = 0, firstNotText = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string &line = lines[i];
        if (line.empty())
            continue;
        // Control bytes are no name and no path: a damaged or binary file
        // gives no entries of them.
        if (std::any_of(line.begin(), line.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x20 && c != '\t'; })) {
            // Such lines are counted for a single warning at the end, which names the first of
            // them, so a binary file does not flood the notices. Bytes from 0x80 up pass, because
            // the test compares them as unsigned.
            if (notText++ == 0)
                firstNotText = int(i) + 1;
            continue;
        }
        if (line.front() == '[') {
            // The closing bracket is optional: "[Pop" and "[Pop]" both open the folder Pop.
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
        // The first equals sign splits the line, so "a=b=c" is name "a" and file "b=c". Without
        // one the whole line stays visible as an entry with a prefix and an empty file name.
        const size_t equals = line.find('=');
        if (equals == std::string::npos) {
            file.Name = BadStyleEntryPrefix + line;
            WarnDefinitionLine(fileName, int(i) + 1, "no \"=\" in the entry");
        } else {
            file.Name = line.substr(0, equals);
            file.FileName = line.substr(equals + 1);
            std::replace(file.FileName.begin(), file.FileName.end(), '\\', '/');
        }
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

void SaveStyleDirList(const TStyleDirList *list, const std::string &dataFolder)
{
    if (list)
        WriteTextLines(dataFolder + StyleDirFileName, StyleDirListLines(*list));
}

namespace {

struct TDefaultStyleFolder {
    const char *section;
    const char *folder;
    std::vector<std::pair<const char *, const char *>> rows;   // name, file stem
};

const std::vector<TDefaultStyleFolder> &DefaultStyleFolders()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<TDefaultStyleFolder> folders{
        {"Standard Styles", "Standard",
         {{"Blues slow", "Bluesslw"}, {"Blues", "Blues"}, {"Shuffle", "Shuffle"}, {"Pop", "Pop"},
          {"Rock Lite", "RockLt"}, {"Rock Heavy", "Rocky"}, {"Funk", "Funky"}, {"Soul", "Soul"},
          {"Swing", "Swing"}, {"Jazzwaltz", "Jazzwalz"}, {"Chicago Stomp", "Chicago"},
          {"after 12'o'clock", "12oclock"}, {"at the bar", "Bar"}, {"silent film", "silent"},
          {"1930 in New York", "NewYork"}, {"Bossa Nova", "Bossa"}, {"Samba", "Samba"}, {"Latin Dance", "Latin"},
          {"EuroSalsa", "Euro"}, {"Mambo", "Mambo"}, {"Dance Hall", "DanceH"}, {"Charles-town", "Charles"},
          {"Country", "Country"}, {"Waltz", "Walzer"}, {"RockRoll", "RockRoll"}}},
        {"Pack 1", "Pack1",
         {{"Raggae 1", "Raggae1"}, {"Raggae 2", "Raggae2"}, {"Hip Hop&1", "Hiphop1"}, {"Hip Hop&2", "Hiphop2"},
          {"Polka", "Polka"}, {"heavy Rock", "Havy"}, {"Eas&y-Funk", "EasyFunky"}, {"Sou&l-Funk", "SoulnFunk"},
          {"SKA", "ska"}, {"3/&4-Funk", "34Funk"}, {"half-time S&huffle", "HalfShuffle"}, {"six-eight", "6_8"},
          {"Jazz-Samba", "JazzSamba"}, {"Bossa light", "BossaLight"}, {"Socca", "Socca"}}},
        {"Pack 2", "Pack2",
         {{"Techno1", "e1_tech1"}, {"Techno2", "e1_tech2"}, {"Techno3", "e1_tech3"}, {"Techno4", "e1_tech4"},
          {"Ballade1", "e1_bald1"}, {"Ballade2", "e1_bald2"}, {"Pop1", "e1_pop1"}, {"Pop2", "e1_pop2"},
          {"Rock Pop", "e1_ropop"}, {"Rock", "e1_rock"}, {"Ethnik Rock", "e1_etrck"}, {"Hip Hop", "e1_hipop"},
          {"Fast Blues", "e1_fblue"}, {"Shuffle", "e1_shuff"}, {"Reggae", "e1_regga"},
          {"Boogie Woogie", "e1_boogi"}, {"Tango", "e1_tango"}, {"Country", "e1_cntry"}, {"March", "e1_march"},
          {"Classic", "e1_clssc"}}},
        {"Pack 3", "Pack3",
         {{"Bossa Nr.3", "bossa3"}, {"Samba Brasil", "SambaB"}, {"Dixie Land", "Dixie"}, {"Old Swing", "OldSwing"},
          {"Swinge Ding", "SwDing"}, {"Trad. Jazz", "TradJazz"}, {"Jazz Walzer", "JazzWalz"},
          {"Funk Shuffle", "FunkShf"}, {"Funky Fun", "FunkyFun"}, {"Jazz Funk", "JazzFunk"}}},
    };
    return folders;
}

// The folder's reading with its line warnings.
TStyleDirList ReadStyleDirFile(const std::string &path, bool topLevelFiles)
{
    return ParseStyleDirList(ReadTextLines(path), path, topLevelFiles);
}

} // namespace

// The folder is joined without a separator, so it must end in one: "data/" gives "Blues
// slow=data/Styles/Standard/Bluesslw.sty". The user folder comes last and empty, ready for
// AddStyleToUserFolder.
std::vector<std::string> DefaultStyleDirLines(const std::string &dataFolder)
{
    std::vector<std::string> lines;
    for (const TDefaultStyleFolder &folder : DefaultStyleFolders()) {
        lines.push_back(std::string("[") + folder.section + "]");
        for (const auto &[name, stem] : folder.rows)
            lines.push_back(std::string(name) + "=" + dataFolder + "Styles/" + folder.folder + "/" + stem + ".sty");
        lines.emplace_back();
    }
    lines.push_back(std::string("[") + UserStyleFolderName + "]");
    return lines;
}

TStyleDirList LoadStyleDirectory(const std::string &dataFolder)
{
    // When the list is missing, the defaults are written and then read back, so a first start
    // takes the same path as later ones.
    const std::string path = dataFolder + StyleDirFileName;
    if (!TextFileExists(path))
        WriteTextLines(path, DefaultStyleDirLines(dataFolder));
    return ReadStyleDirFile(path, false);
}

TStyleDirList LoadFavourites(const std::string &dataFolder, const std::string &settingsFolder)
{
    // The data folder's file wins over the one in the settings folder. SaveFavourites writes to
    // the data folder, so after the first save the settings file is no longer read.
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

std::vector<std::string> LoadStyleLists(const std::string &dataFolder, const std::string &settingsFolder,
                                        std::unique_ptr<TStyleDirList> &styles,
                                        std::unique_ptr<TStyleDirList> &favourites)
{
    // Warnings collect in a shared list, so it is emptied once here and then holds those of both
    // files.
    ClearDefinitionWarnings();
    std::vector<std::string> notices;
    // Each list has its own catch: if one fails, it becomes an empty list with a notice and the
    // other is still loaded. Neither pointer is null afterwards.
    auto load = [&](const std::string &fileName, const std::function<TStyleDirList()> &read) {
        try {
            return std::make_unique<TStyleDirList>(read());
        } catch (const std::exception &error) {
            notices.push_back(CodePageToUtf8(dataFolder + fileName) + ": " + error.what());
            return std::make_unique<TStyleDirList>();
        }
    };
    styles = load(StyleDirFileName, [&] { return LoadStyleDirectory(dataFolder); });
    favourites = load(FavouritesFileName, [&] { return LoadFavourites(dataFolder, settingsFolder); });
    for (const TDefinitionWarning &warning : DefinitionWarnings())
        notices.push_back(CodePageToUtf8(warning.FileName) + ", line " + std::to_string(warning.Line) + ": " +
                          warning.Reason);
    return notices;
}
