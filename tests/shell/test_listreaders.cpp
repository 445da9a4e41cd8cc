// The readers of the device editor's list texts, Keyboard.ini and
// Favoriten.ini given damaged values: each refuses a value that is not wholly
// a number (or not text at all), names the file and the line, and keeps what
// it could read; the device list's import, which replaces a list, takes
// nothing from a text that did not read whole.
#include "foundation/codepage.h"
#include "foundation/errors.h"
#include "foundation/textfile.h"
#include "notation/computerkeyboard.h"
#include "notation/deffile.h"
#include "song/instruments/entrytext.h"
#include "song/instruments/instritem.h"
#include "song/instruments/instrsysex.h"
#include "styles/model/stylefiles.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace listreaders_tests {

// Writes a damaged text to a temporary file, runs one of four readers on it and reduces the
// outcome to the places named and a text of what was kept. The readers report in two ways: the
// instrument and sysex list readers throw at the bad line, while the keyboard and favourites
// readers leave warnings in a shared list and read on. Read() brings both into one TReading, so
// that a single loop can check the whole table of cases.
enum class TReader { Instruments, SysexList, Keyboards, Favourites };

// What a reader made of a file: the places it named (file, line, reason)
// and what it read, as text.
struct TReading {
    struct TPlace {
        std::string File;
        // 0 stands for an error whose text named no line of the file.
        int Line = 0;
        std::string Reason;
    };
    std::vector<TPlace> Places;
    // One entry after another, each followed by a blank, so an expected text ends with a blank
    // too.
    std::string Kept;
};

// A refusal thrown at a line: its text ends with the file and the line.
TReading::TPlace PlaceOfError(const std::string &message, const std::string &path, int maxLine)
{
    // Builds the ending for each line number in turn and looks for it at the end of the message.
    // The ending includes the file and the closing bracket, so "Zeile 1)" does not match a message
    // that ends in "Zeile 11)".
    for (int line = 1; line <= maxLine; ++line) {
        const std::string where = ErrorText(1205, "%1 (Datei %2, Zeile %3)", "", CodePageToUtf8(path),
                                            std::to_string(line));
        // What stands before the ending is the reason itself.
        if (message.ends_with(where))
            return {path, line, message.substr(0, message.size() - where.size())};
    }
    return {"", 0, message};
}

// The folder must end in a slash, because file names are simply appended to it.
TReading Read(TReader reader, const std::string &folder, const std::string &text)
{
    // The favourites reader is given the folder and not the path, so the file has to bear the name
    // it looks for.
    const std::string path =
        folder + (reader == TReader::Keyboards    ? "Keyboard.ini"
                  : reader == TReader::Favourites ? FavouritesFileName
                                                  : "list.txt");
    // The cases share one folder and reuse these names, so the text of the case before must be cut
    // off. Without the text flag the line ends are written as given.
    QFile file(ToQString(path));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.data(), qint64(text.size()));
    file.close();
    // The warnings outlive a call; those of an earlier case would otherwise count as places of
    // this one.
    ClearDefinitionWarnings();
    TReading reading;
    switch (reader) {
    case TReader::Instruments:
    case TReader::SysexList: {
        // The count of these lines is also the highest line number tried when an error's place is
        // looked up.
        const std::vector<std::string> lines = ReadTextLines(path, EntryTextMaxBytes);
        try {
            if (reader == TReader::SysexList) {
                for (const auto &definition : ReadSysexText(lines, path))
                    reading.Kept += definition->SysexName + "=" + definition->SysexData + " ";
            } else {
                for (const auto &entry : ReadEntryText(lines, TEntryTextKind::Instruments, path))
                    reading.Kept += entry->ItemName() + " ";
            }
        } catch (const SonaviaError &error) {
            reading.Places.push_back(PlaceOfError(error.what(), path, int(lines.size())));
        }
        // Leaves before the warnings are collected, since these two readers report by the
        // exception.
        return reading;
    }
    case TReader::Keyboards: {
        TKeyboardList list;
        list.LoadFromFile(path);
        for (int i = 0; i < list.KeyboardCount(); ++i) {
            const TKeyboardObj &keyboard = *list.Keyboard(i);
            // Gives a text such as "K kind 0: 65; ": name, kind, the code of each key, then a
            // semicolon.
            reading.Kept += keyboard.Name + " kind " + std::to_string(keyboard.Kind) + ":";
            for (int k = 0; k < keyboard.KeyCount(); ++k)
                reading.Kept += " " + std::to_string(keyboard.Key(k)->KeyCode);
            reading.Kept += "; ";
        }
        // Entries with command 0 are left out, so the text shows just the hot keys that carry a
        // command.
        for (const THotKeyEntry &entry : list.HotKeys)
            if (entry.Command != 0)
                reading.Kept += std::to_string(entry.Command) + "=" + std::to_string(entry.KeyCode) + " ";
        break;
    }
    case TReader::Favourites:
        for (const TStyleDir &entry : LoadFavourites(folder, folder + "none/")) {
            // A folder and the files in it are written in one row: "Folder=Folder " is followed by
            // "Two=/songs/b.tsn ".
            reading.Kept += entry.Name + "=" + entry.Path + " ";
            for (const TStyleFile &file : entry.Files)
                reading.Kept += file.Name + "=" + file.FileName + " ";
        }
        break;
    }
    for (const TDefinitionWarning &warning : DefinitionWarnings())
        reading.Places.push_back({warning.FileName, warning.Line, warning.Reason});
    return reading;
}

struct TCase {
    const char *Name;
    TReader Reader;
    std::string Text;
    int Line;             // the line named
    const char *Value;    // named in the reason; null: not checked
    const char *Kept;
};

const TCase Cases[] = {
    {"an instrument's program that is a word", TReader::Instruments,
     "// Piano\r\nUpright=1,0,0,0,0,0;\r\nGrand=abc,0,0,0,0,0;\r\n", 3, "abc", ""},
    {"an instrument's key with a letter inside", TReader::Instruments, "Grand=0,1x2,0,0,0,0;\r\n", 1, "1x2", ""},
    {"a definition's flags that are a word", TReader::SysexList,
     "<Sysex On>\r\nMsg=F0 7E F7\r\nFlags=five\r\n</Sysex>\r\n", 3, "five", ""},
    {"a definition's message byte that is no hex", TReader::SysexList,
     "<Sysex On>\r\nMsg=F0 7G F7\r\n</Sysex>\r\n", 2, "7G", ""},
    {"an element's constant flag neither 0 nor 1", TReader::SysexList,
     "<Sysex On>\r\nMsg=F0 F7\r\n  F0;on;+;Start;\r\n</Sysex>\r\n", 3, "on", ""},
    {"a keyboard's type that is a word", TReader::Keyboards,
     "[Keyboard]\r\nkeyboard.name=K\r\nkeyboard.type=abc\r\n  {\r\n  key.keycode=65\r\n  {}\r\n[]\r\n", 3, "abc",
     "K kind 0: 65; "},
    {"a key code with a letter inside", TReader::Keyboards,
     "[Keyboard]\r\nkeyboard.name=K\r\n  {\r\n  key.keycode=3l7\r\n  {}\r\n  {\r\n  key.keycode=66\r\n  {}\r\n[]\r\n",
     4, "3l7", "K kind 0: 0 66; "},
    {"a hot key that is a decimal", TReader::Keyboards, "hotkey.Delete=4.5\r\nhotkey.undo=109\r\n", 1, "4.5",
     "16=109 "},
    {"favourites among garbage", TReader::Favourites,
     "Song=/songs/a.tsn\r\n\x01\x02=\x7f\x03\x04\r\n[Folder]\r\nTwo=/songs/b.tsn\r\n\x05\x06\x07\r\n", 2, nullptr,
     "Song=/songs/a.tsn Folder=Folder Two=/songs/b.tsn "},
};

TEST(ListReaders, AValueThatIsNoNumberIsRefusedNamingFileAndLineAndWhatReadIsKept)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The slash is needed by Read(), which appends file names directly.
    const std::string folder = FromQString(dir.path()) + "/";
    for (const TCase &c : Cases) {
        SCOPED_TRACE(c.Name);
        const TReading reading = Read(c.Reader, folder, c.Text);
        // Fatal, because the first place is read next; a second place would mean that one bad
        // value was reported twice or a good one refused.
        ASSERT_EQ(reading.Places.size(), 1u);
        const TReading::TPlace &place = reading.Places[0];
        // Compares the folder part alone, since the file name depends on the reader.
        EXPECT_EQ(place.File.substr(0, folder.size()), folder) << place.File;
        EXPECT_EQ(place.Line, c.Line) << place.Reason;
        if (c.Value)
            EXPECT_NE(place.Reason.find(c.Value), std::string::npos) << place.Reason;
        EXPECT_EQ(reading.Kept, c.Kept);
    }
}

}   // namespace listreaders_tests
