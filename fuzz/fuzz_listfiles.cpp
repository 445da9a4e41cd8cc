// Feeds the readers of the definition and list files: Styles.ini,
// Favoriten.ini, Keyboard.ini and the device editor's list texts
// (instruments, drum sounds, controllers, system exclusive definitions).
// The first byte chooses the reader, the rest is the file, split into lines
// as the program splits a text file. Nothing may crash or hang; a list text
// refused says why; what a reader took writes out and reads again to the
// same lines.
#include "foundation/errors.h"
#include "foundation/textfile.h"
#include "notation/computerkeyboard.h"
#include "notation/deffile.h"
#include "song/instruments/entrytext.h"
#include "song/instruments/instrfamily.h"
#include "song/instruments/instritem.h"
#include "song/instruments/instrsysex.h"
#include "styles/model/stylefiles.h"

#include <QtGlobal>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

enum TListReader : uint8_t { StylesIni, FavouritesIni, KeyboardIni, Instruments, DrumSounds, Controllers, Sysex, Readers };

void SaysWhy(const SonaviaError &error)
{
    if (std::string(error.what()).empty())
        abort();
}

void StyleListRoundTrip(const std::vector<std::string> &lines, bool topLevelFiles)
{
    const TStyleDirList read = ParseStyleDirList(lines, "list.ini", topLevelFiles);
    const std::vector<std::string> written = StyleDirListLines(read);
    if (ParseStyleDirList(written, "list.ini", topLevelFiles) != read)
        abort();
}

void EntryListRoundTrip(const std::vector<std::string> &lines, TEntryTextKind kind)
{
    TInstrFamily family("List", 0, kind == TEntryTextKind::Controllers ? ftControllers
                                   : kind == TEntryTextKind::DrumSounds ? ftDrums
                                                                        : ftMelodic);
    try {
        for (auto &entry : ReadEntryText(lines, kind, "list.txt"))
            family.Items.Add(std::move(entry));
    } catch (const SonaviaError &error) {
        SaysWhy(error);
        return;
    }
    const std::vector<std::string> written = EntryTextLines(family, kind);
    TInstrFamily again("List", 0, family.FamType);
    for (auto &entry : ReadEntryText(written, kind, "list.txt"))
        again.Items.Add(std::move(entry));
    if (EntryTextLines(again, kind) != written)
        abort();
}

void SysexListRoundTrip(const std::vector<std::string> &lines)
{
    TInstrFamily family("Sysex", -1, ftSysex);
    try {
        for (auto &definition : ReadSysexText(lines, "list.txt"))
            family.Items.Add(std::move(definition));
    } catch (const SonaviaError &error) {
        SaysWhy(error);
        return;
    }
    const std::vector<std::string> written = SysexTextLines(family);
    TInstrFamily again("Sysex", -1, ftSysex);
    for (auto &definition : ReadSysexText(written, "list.txt"))
        again.Items.Add(std::move(definition));
    if (SysexTextLines(again) != written)
        abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // The readers name each line they skip on stderr: thousands of lines a second.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const auto reader = TListReader(data[0] % Readers);
    const std::vector<std::string> lines =
        SplitTextLines(std::string_view(reinterpret_cast<const char *>(data + 1), size - 1));
    ClearDefinitionWarnings();
    switch (reader) {
    case StylesIni: StyleListRoundTrip(lines, false); break;
    case FavouritesIni: StyleListRoundTrip(lines, true); break;
    case KeyboardIni: {
        TKeyboardList keyboards;
        keyboards.LoadFromLines(lines);
        break;
    }
    case Instruments: EntryListRoundTrip(lines, TEntryTextKind::Instruments); break;
    case DrumSounds: EntryListRoundTrip(lines, TEntryTextKind::DrumSounds); break;
    case Controllers: EntryListRoundTrip(lines, TEntryTextKind::Controllers); break;
    case Sysex: SysexListRoundTrip(lines); break;
    case Readers: break;
    }
    return 0;
}
