// fuzzseeds CORPUS_FOLDER
//
// Writes seed files for the fuzz targets into CORPUS_FOLDER/<target>/, each
// named "w-..." and written through the program's own writers, so that the
// fuzzers start from real files: whole binary and text libraries, binary and
// text device files in the current and the older layout, settings and
// language stores, and file headers of the types written for the value reader.
//
// Input layouts of the targets (their first bytes choose what is read):
//   fuzz_instrlib     selector byte (bit 0 whole library, bit 1 text form,
//                     bit 2 write back in the older layout), then the file
//   fuzz_configfile   the file itself
//   fuzz_valuereader  format byte (odd: older layout), then op bytes each
//                     followed by what that op reads
//   fuzz_collections  mode byte (0-3 binary MIDI, text, meta, sysex lists;
//                     4-7 their text forms), layout byte, then the list
//   fuzz_songevents   selector byte (1 MIDI message list, 2 to 5 the
//                     entries), two layout bytes, then the record
//   fuzz_songfile     selector byte (bit 0 the text form), then the song file
//   fuzz_scorerender  selector byte (bit 1 a song's text form), then the file;
//                     the song seeds hold ticks at the edges of every bound
//                     (the last bar of an import, of a song, the last tick)
//   fuzz_listfiles    reader byte (0 Styles.ini, 1 Favoriten.ini, 2
//                     Keyboard.ini, 3-5 instrument, drum sound and controller
//                     lists, 6 system exclusive definitions), then the file
//   fuzz_ownstyle, fuzz_keyboardstyle   the file (styleseeds.h)
// The event headers come first: they name a variable as Qt's "slots" keyword.
#include "song/events/collections.h"
#include "song/events/counters.h"
#include "song/events/textcolls.h"

#include "styleseeds.h"

#include "document/files/songfile.h"
#include "document/song.h"
#include "foundation/codepage.h"
#include "foundation/configfile.h"
#include "foundation/errors.h"
#include "foundation/generalfuncs.h"
#include "foundation/stream.h"
#include "foundation/textfile.h"
#include "foundation/woxlist.h"
#include "song/instruments/instrcontrol.h"
#include "song/instruments/instrfamily.h"
#include "song/instruments/instrlib.h"
#include "song/instruments/instrlibfiles.h"
#include "song/instruments/instrsysex.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/events/ticklist.h"
#include "song/instruments/entrytext.h"
#include "song/instruments/instrument.h"
#include "styles/model/stylefiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

class Corpus {
public:
    explicit Corpus(std::string folder) : folder_(std::move(folder)) {}

    void Put(const std::string &target, const std::string &name, const Bytes &bytes)
    {
        const std::string dir = folder_ + "/" + target;
        if (!QDir().mkpath(QString::fromStdString(dir)))
            throw EWriteError("cannot create " + dir);
        TFileStream out(dir + "/w-" + name, TFileStream::Create);
        out.Write(bytes.data(), bytes.size());
        out.Commit();
        ++count_;
    }
    int Count() const { return count_; }

private:
    std::string folder_;
    int count_ = 0;
};

Bytes FileBytes(const std::string &path)
{
    TFileStream in(path, TFileStream::OpenRead);
    Bytes bytes(size_t(in.Size()));
    bytes.resize(in.Read(bytes.data(), bytes.size()));
    return bytes;
}

Bytes Prefixed(uint8_t first, const Bytes &rest)
{
    Bytes bytes{first};
    bytes.insert(bytes.end(), rest.begin(), rest.end());
    return bytes;
}

Bytes Written(const std::function<void(ValueWriter &)> &body, const TFileFormat &format = {})
{
    TMemoryStream stream;
    {
        ValueWriter writer(stream, format);
        body(writer);
        writer.Flush();
    }
    return stream.Bytes();
}

// ---- instrument library and devices ----

// A device with a family of every kind the writers write: melodic, drums,
// controllers with a combined family, system exclusive definitions with
// element lists, flags and channel masks off their defaults.
std::unique_ptr<TOutDevice> RichDevice(const std::string &name, int port)
{
    auto device = std::make_unique<TOutDevice>(name, 5, dtGS, false);
    device->DevPort = port;
    device->DevSzPName = name + " Port";
    device->OutDev_InstrChn = 0x7DFF;
    device->OutDev_DrumCh = 0x0200 | 0x0400;
    SetBitField(device->OutDev_Flag, 0, 0, 1);
    SetBitField(device->OutDev_Flag, 5, 6, 2);
    SetBitField(device->OutDev_Flag, 7, 8, 1);
    TInstrFamily *piano = device->AddFamily("Piano", 1, ftMelodic);
    for (int i = 0; i < 4; ++i) {
        TInstrItem *added = nullptr;
        piano->AddNew("Piano " + std::to_string(i + 1), &added);
        auto *instr = static_cast<TInstrument *>(added);
        instr->PatchNr = uint8_t(i);
        instr->BankNr = uint16_t(i * 128 + 1);
    }
    TInstrFamily *drums = device->AddFamily("Drums", 1, ftDrums);
    for (int key : {35, 38, 42}) {
        TInstrItem *added = nullptr;
        drums->AddNew("Drum " + std::to_string(key), &added);
        static_cast<TInstrument *>(added)->KeyNr = uint8_t(key);
    }
    device->AddController("Modulation")->CtrlNr = 1;
    TSysex *reset = device->AddSysex("GS Reset", "F0 41 10 42 12 40 00 7F 00 41 F7");
    reset->SysexFlag = 1;
    device->AddSysex("Master Volume", "F0 7F 7F 04 01 xx xx F7");
    return device;
}

std::unique_ptr<TInDevice> FilteringInDevice()
{
    auto device = std::make_unique<TInDevice>("Keyboard In");
    device->DevPort = 1;
    device->DevSzPName = "Keyboard";
    device->InDevCh = 3;
    const std::vector<TInSetKind> &kinds = InSetKinds();
    StatusSetClear(device->InSet, kinds.back().bits);
    StatusSetClear(device->ThruSet, kinds.front().bits);
    return device;
}

std::unique_ptr<TInstrLib> RichLibrary()
{
    auto library = CreateGMInstrLib("", "seed.lbr");
    std::unique_ptr<TDevice> devices[] = {RichDevice("Synth A", 1), RichDevice("Synth B", 2), FilteringInDevice()};
    for (std::unique_ptr<TDevice> &device : devices)
        library->AddDevice(device);
    library->LibInfo = "Seed library";
    return library;
}

void InstrumentSeeds(Corpus &corpus, const std::string &temp)
{
    const std::string target = "fuzz_instrlib";
    struct Named {
        std::string name;
        std::unique_ptr<TInstrLib> library;
    };
    std::vector<Named> libraries;
    libraries.push_back({"gm", CreateGMInstrLib("", "gm.lbr")});
    libraries.push_back({"rich", RichLibrary()});
    libraries.push_back({"empty", std::make_unique<TInstrLib>("empty.lbr", 3)});
    for (Named &entry : libraries) {
        for (int version : {3, 4}) {
            const std::string path = temp + "/" + entry.name + std::to_string(version) + ".lbr";
            SaveInstrLib(path, version, *entry.library);
            const Bytes file = FileBytes(path);
            const std::string stem = "lib-" + entry.name + "-v" + std::to_string(version);
            corpus.Put(target, stem + ".bin", Prefixed(1, file));
            corpus.Put(target, stem + "-old-writeback.bin", Prefixed(1 | 4, file));
        }
        const std::string textPath = temp + "/" + entry.name + ".txt.lbr";
        SaveInstrLib(textPath, TextLibraryVersion, *entry.library);
        corpus.Put(target, "lib-" + entry.name + "-text.bin", Prefixed(1 | 2, FileBytes(textPath)));
    }
    const auto gm = CreateGMInstrLib("", "gm.lbr");
    std::vector<std::pair<std::string, const TOutDevice *>> devices;
    const auto rich = RichDevice("Synth", 0);
    const TOutDevice plain("Plain", 0, dtMidiOut, false);
    devices.push_back({"rich", rich.get()});
    devices.push_back({"plain", &plain});
    if (gm->Devices.OutDevice(1))
        devices.push_back({"gm", gm->Devices.OutDevice(1)});
    for (const auto &[name, device] : devices) {
        for (int version : {2, 3}) {
            const std::string path = temp + "/" + name + std::to_string(version) + ".dev";
            SaveOutDeviceFile(path, version, *device);
            corpus.Put(target, "dev-" + name + "-v" + std::to_string(version) + ".bin", Prefixed(0, FileBytes(path)));
        }
        const std::string textPath = temp + "/" + name + ".txt.dev";
        SaveOutDeviceFile(textPath, TextLibraryVersion, *device);
        corpus.Put(target, "dev-" + name + "-text.bin", Prefixed(2, FileBytes(textPath)));
    }
}

// ---- settings and language stores ----

void StoreSeeds(Corpus &corpus, const std::string &temp)
{
    const std::string target = "fuzz_configfile";
    TBoolArray flags{};
    flags[0] = flags[33] = flags[255] = true;
    {
        TConfigFile store(temp + "/all.cfd", 998);
        store.Load();
        store.SetWindow(100, 10, 20, 640, 480, true);
        store.SetString(101, "Sonavia");
        store.SetString(102, Utf8ToCodePage("Grüße"));
        store.SetString(103, std::string(300, 'x'));
        store.SetInteger(104, -40000);
        store.SetInteger(105, 100);
        store.SetBoolean(106, true);
        store.SetReal(107, 2.5);
        store.SetBoolArray(108, flags);
        store.Save();
        corpus.Put(target, "settings-every-kind.cfd", FileBytes(store.Path()));
    }
    // Kinds 6 and 7, kept unchanged, written as a reader meets them.
    corpus.Put(target, "settings-lastfile-date.cfd", Written([](ValueWriter &w) {
                   w.WriteByte(3);
                   w.WriteInteger(998);
                   w.WriteInteger(2);
                   TConfigLastFile(200, "/home/user/song.wox").WriteTo(w);
                   TConfigDate(201, 46000.5).WriteTo(w);
               }));
    {
        TConfigFile store(temp + "/header.cfd", 998);
        store.Load();
        store.Save();
        corpus.Put(target, "settings-header-only.cfd", FileBytes(store.Path()));
    }
    {
        TConfigFile store(temp + "/lang.cfd", 1212);
        store.Load();
        store.AddString(1200, "Datei laden");
        store.AddString(1202, Utf8ToCodePage("Die Datei stammt von einer neueren Programmversion."));
        store.AddString(12160, "OK");
        store.Save();
        corpus.Put(target, "language.cfd", FileBytes(store.Path()));
    }
}

// ---- value reader ----

void ValueReaderSeeds(Corpus &corpus)
{
    const std::string target = "fuzz_valuereader";
    constexpr uint8_t opHeader = 15, opList = 16, opInteger = 0, opString = 1, opFloat = 3, opDate = 4;
    // Type 1 is read only; the writers write types 2 to 5.
    for (uint16_t type : {2, 3, 4, 5}) {
        const int16_t format = type == 2 ? 2 : 5;
        TFileHeader header(LibraryFileKind, type);
        header.Name = "Seed";
        header.Comment = "header type " + std::to_string(type);
        Bytes bytes{uint8_t(format == 2 ? 1 : 0), opHeader};
        const Bytes body = Written([&](ValueWriter &w) { header.WriteTo(w); }, TFileFormat::Of(format));
        bytes.insert(bytes.end(), body.begin(), body.end());
        // A list header of three items behind it.
        bytes.push_back(opList);
        const Bytes list = Written([](ValueWriter &w) { TWoxList::WriteHeaderCount(w, 3); });
        bytes.insert(bytes.end(), list.begin(), list.end());
        corpus.Put(target, "header-type" + std::to_string(type) + ".bin", bytes);
    }
    Bytes values{0};
    auto add = [&](uint8_t op, const std::function<void(ValueWriter &)> &write) {
        values.push_back(op);
        const Bytes b = Written(write);
        values.insert(values.end(), b.begin(), b.end());
    };
    add(opInteger, [](ValueWriter &w) { w.WriteInteger(127); });
    add(opInteger, [](ValueWriter &w) { w.WriteInteger(-32769); });
    add(opString, [](ValueWriter &w) { w.WriteString("short"); });
    add(opString, [](ValueWriter &w) { w.WriteString(std::string(300, 'L')); });
    add(opString, [](ValueWriter &w) { w.WriteString(Utf8ToCodePage("Grüße")); });
    add(opFloat, [](ValueWriter &w) { w.WriteFloat(-1.25); });
    add(opDate, [](ValueWriter &w) { w.WriteDate(46000.75); });
    corpus.Put(target, "tagged-values.bin", values);
}

// ---- tick-sorted collections and their entries ----

// The layout bytes of the targets that stand for the current layout.
constexpr uint8_t CollectionsCurrentLayout = 2 | 1 << 2 | 1 << 3 | 1 << 4 | 1 << 5;
constexpr uint8_t EventsCurrentLevels = 3 | 2 << 2 | 1 << 4 | 1 << 5 | 1 << 6 | 1 << 7;

Bytes LinesAsBytes(const std::vector<std::string> &lines)
{
    std::string text;
    for (const std::string &line : lines)
        text += line + "\n";
    return Bytes(text.begin(), text.end());
}

Bytes WithLead(const Bytes &lead, const Bytes &rest)
{
    Bytes bytes = lead;
    bytes.insert(bytes.end(), rest.begin(), rest.end());
    return bytes;
}

void CollectionSeeds(Corpus &corpus)
{
    const std::string target = "fuzz_collections";
    TMidiCounterColl midi;
    for (int32_t i = 0; i < 8; ++i) {
        midi.AddMsg(i * 120, 0x90, uint8_t(60 + i), 100, 0, nullptr);
        midi.AddMsg(i * 120 + 100, 0x80, uint8_t(60 + i), 0, 0, nullptr);
    }
    midi.AddMsg(0, 0xB0, 7, 100, 0, nullptr);
    midi.AddMsg(480, 0xE0, 0, 64, 0, nullptr);
    TStrCounterColl texts;
    texts.AddText(0, 0, "Hap-", false);
    texts.AddText(240, 0, "py", false);
    texts.AddText(480, 3, Utf8ToCodePage("Grüße"), false);
    TMetaStrCounterColl metas;
    const uint8_t tempo[] = {0x07, 0xA1, 0x20};
    metas.Add(std::make_unique<TMetaStrCounter>(0, 0x51, tempo, 3));
    const uint8_t marker[] = {'I', 'n', 't', 'r', 'o'};
    metas.Add(std::make_unique<TMetaStrCounter>(960, 0x06, marker, 5));
    TSysexCounterColl sysex;
    const uint8_t reset[] = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
    sysex.AddSysex(0, TSysexMsg::CreateFromBytes(reset, 6), false);
    const uint8_t volume[] = {0xF0, 0x7F, 0x7F, 0x04, 0x01, 0x00, 0x64, 0xF7};
    sysex.AddSysex(240, TSysexMsg::CreateFromBytes(volume, 8), false);

    auto put = [&](uint8_t mode, const std::string &name, const Bytes &body) {
        corpus.Put(target, name, WithLead({mode, CollectionsCurrentLayout}, body));
    };
    put(0, "midi.bin", Written([&](ValueWriter &w) { midi.WriteTo(w); }));
    put(1, "texts.bin", Written([&](ValueWriter &w) { texts.WriteTo(w, true); }));
    put(2, "metas.bin", Written([&](ValueWriter &w) { metas.WriteTo(w); }));
    put(3, "sysex.bin", Written([&](ValueWriter &w) { sysex.WriteTo(w); }));
    std::vector<std::string> lines{" <GlobalCtrlColl>"};
    midi.WriteMsgs(lines, "  ");
    lines.push_back(" </GlobalCtrlColl>");
    put(4, "midi-text.txt", LinesAsBytes(lines));
    lines = {" <LyricsList>"};
    texts.WriteText(lines, "  ", false);
    lines.push_back(" </LyricsList>");
    put(5, "texts-text.txt", LinesAsBytes(lines));
    lines = {" <MetaList>"};
    metas.WriteText(lines, "  ");
    lines.push_back(" </MetaList>");
    put(6, "metas-text.txt", LinesAsBytes(lines));
    lines = {" <SysexList>"};
    sysex.WriteText(lines, "  ");
    lines.push_back(" </SysexList>");
    put(7, "sysex-text.txt", LinesAsBytes(lines));

    // The entries alone, as the song events target reads them.
    const std::string events = "fuzz_songevents";
    auto putEvent = [&](uint8_t selector, const std::string &name, const Bytes &body) {
        corpus.Put(events, name, WithLead({selector, EventsCurrentLevels, 0}, body));
    };
    putEvent(2, "midicounter.bin", Written([&](ValueWriter &w) { midi.Item(0)->WriteTo(w); }));
    putEvent(3, "strcounter.bin", Written([&](ValueWriter &w) { texts.Item(2)->WriteTo(w); }));
    putEvent(4, "metastrcounter.bin", Written([&](ValueWriter &w) { metas.Item(0)->WriteTo(w); }));
    putEvent(5, "sysexcounter.bin", Written([&](ValueWriter &w) { sysex.Item(1)->WriteTo(w); }));
    // A text that starts with U+FEFF: a character of the text, which its
    // string value holds as UTF-8 beginning with the bytes of a byte order mark.
    const auto marked = TStrCounter::CreateText(0, Utf8ToCodePage("\xEF\xBB\xBF\xEF\xBB\xBFIntro"), 0, 0, false);
    putEvent(3, "strcounter-leading-feff.bin", Written([&](ValueWriter &w) { marked->WriteTo(w); }));
}

// Songs at the edges of the tick bounds: 4/4 at 96 ticks per quarter, a
// bar 384 ticks. Bar 1999 is the last an import fills, bar 9999 the last of
// a song; LastSongTick the last tick a list holds.
constexpr int32_t SeedBar = 384;

std::unique_ptr<TTapeSong> SeedSongWithNote(int32_t partStart, int32_t partEnd, int32_t noteAt)
{
    auto song = std::make_unique<TTapeSong>("edge.tsn");
    TTrackHeader &track = *song->Track(2);
    track.Setup("Edge", 2, 1, 0, 90, 0, nullptr, true);
    int index = -1;
    TPart *part = track.CreatePart("Edge", partStart, partEnd, song->BeatStyle, 1, 1, index);
    part->Notes->AddMsg(noteAt, 0x90, 60, 100, 0, nullptr);
    part->Notes->AddMsg(noteAt + 1, 0x80, 60, 0, 0, nullptr);
    part->Lyrics->AddText(noteAt, 0, "edge", false);
    return song;
}

void SongEdgeSeeds(Corpus &corpus, const std::string &temp)
{
    const int32_t bar2000 = 1999 * SeedBar, bar10000 = 9999 * SeedBar;
    struct TEdge {
        const char *Name;
        int32_t PartStart, PartEnd, NoteAt;   // the note counts from the part's start
    };
    const TEdge edges[] = {
        {"last-tick-of-bar-1999", bar2000 - SeedBar, bar2000 - 1, SeedBar - 2},
        {"first-tick-of-bar-2000", bar2000, bar2000 + SeedBar - 1, 0},
        {"last-tick-of-bar-9999", bar10000 - SeedBar, bar10000 - 1, SeedBar - 2},
        {"first-tick-of-bar-10000", bar10000, bar10000 + SeedBar - 1, 0},
        {"note-past-part-at-bar-10000", 0, SeedBar - 1, bar10000},
        {"note-at-bar-209930", 0, SeedBar - 1, 209929 * SeedBar},
        {"note-at-last-song-tick", 0, SeedBar - 1, LastSongTick - 1},
        {"part-to-last-song-tick", LastSongTick - SeedBar, LastSongTick, 0},
    };
    for (const TEdge &edge : edges) {
        std::unique_ptr<TTapeSong> song = SeedSongWithNote(edge.PartStart, edge.PartEnd, edge.NoteAt);
        song->GlobalCtrlColl.AddTempo(std::max(edge.PartStart, 0), 100);
        song->KaraokeList.AddText(edge.PartStart + edge.NoteAt, 0, "edge", false);
        std::vector<std::string> lines;
        WriteText(*song, lines);
        const Bytes text = LinesAsBytes(lines);
        corpus.Put("fuzz_songfile", std::string("edge-") + edge.Name + "-text", WithLead({1}, text));
        corpus.Put("fuzz_scorerender", std::string("edge-") + edge.Name + ".tsn", WithLead({2}, text));
        // The binary form holds bar numbers up to 9999 only.
        const std::string path = temp + "/edge.tsn";
        try {
            SaveSongBinary(path, *song);
        } catch (const EWriteError &) {
            continue;
        }
        corpus.Put("fuzz_songfile", std::string("edge-") + edge.Name + "-binary", WithLead({0}, FileBytes(path)));
    }
}

// ---- definition and list files ----

void ListFileSeeds(Corpus &corpus, const std::string &temp)
{
    const std::string target = "fuzz_listfiles", path = temp + "/list.txt";
    auto put = [&](uint8_t reader, const std::string &name, const std::vector<std::string> &lines) {
        WriteTextLines(path, lines);
        corpus.Put(target, name, Prefixed(reader, FileBytes(path)));
    };
    put(0, "styles.ini", DefaultStyleDirLines("/home/user/Documents/sonavia/", SONAVIA_SHIPPED_PROGRAM_DIR));
    const TStyleDirList favourites{
        {"Evening song", "/home/user/Documents/sonavia/Songs/evening.tsn", true, {}},
        {"Waltzes", "Waltzes", false, {{"First waltz", "/home/user/Songs/waltz1.tsn"}, {"Second", "/home/user/w2.tsn"}}},
        {"Empty", "Empty", false, {}},
    };
    put(1, "favourites.ini", StyleDirListLines(favourites));
    corpus.Put(target, "keyboard.ini", Prefixed(2, FileBytes(SONAVIA_SHIPPED_KEYBOARD)));
    const std::unique_ptr<TOutDevice> device = RichDevice("Lists", 1);
    put(3, "instruments.txt", EntryTextLines(*device->GetFamilyOfType(0, ftMelodic), TEntryTextKind::Instruments));
    put(4, "drum-sounds.txt", EntryTextLines(*device->GetFamilyOfType(0, ftDrums), TEntryTextKind::DrumSounds));
    put(5, "controllers.txt",
        EntryTextLines(*device->GetFamilyOfType(0, ftControllers), TEntryTextKind::Controllers));
    put(6, "sysex.txt", SysexTextLines(*device->GetFamilyOfType(0, ftSysex)));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzzseeds CORPUS_FOLDER\n");
        return 2;
    }
    try {
        QTemporaryDir temp;
        if (!temp.isValid())
            throw EWriteError("cannot create a temporary folder");
        Corpus corpus(argv[1]);
        InstrumentSeeds(corpus, temp.path().toStdString());
        StoreSeeds(corpus, temp.path().toStdString());
        ValueReaderSeeds(corpus);
        CollectionSeeds(corpus);
        SongEdgeSeeds(corpus, temp.path().toStdString());
        ListFileSeeds(corpus, temp.path().toStdString());
        StyleSeeds([&](const std::string &target, const std::string &name, const Bytes &bytes) {
            corpus.Put(target, name, bytes);
        });
        std::printf("%d seed files in %s\n", corpus.Count(), argv[1]);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "fuzzseeds: %s\n", e.what());
        return 1;
    }
    return 0;
}
