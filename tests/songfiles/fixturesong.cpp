// The event headers come first: they name a variable as Qt's "slots" keyword.
#include "layout/scoredata.h"
#include "song/events/collections.h"
#include "song/events/counters.h"
#include "songfiles/fixturesong.h"

#include "document/files/songfile.h"
#include "document/song.h"
#include "document/songscores.h"
#include "foundation/tickresolution.h"
#include "song/partkinds.h"

#include <QCoreApplication>
#include <QDir>

#include <csignal>
#include <fstream>
#include <sstream>

namespace {

// The pointer is taken before the entry moves into the list, which owns it from then on. The
// result is valid only while the list keeps the entry.
TMetaStrCounter *AddMeta(TMetaStrCounterColl &metas, int32_t tick, uint8_t type, const std::string &text)
{
    auto entry = std::make_unique<TMetaStrCounter>(tick, type, reinterpret_cast<const uint8_t *>(text.data()),
                                                   int32_t(text.size()));
    TMetaStrCounter *result = entry.get();
    int index = -1;
    metas.InsertEntry(std::move(entry), index);
    return result;
}

void AddSysex(TSysexCounterColl &list, int32_t tick, std::initializer_list<uint8_t> bytes)
{
    // The bytes go into a vector first, which supplies the pointer and length the message is made
    // from. They include the opening 0xF0 and the closing 0xF7.
    const std::vector<uint8_t> data(bytes);
    list.AddSysex(tick, TSysexMsg::CreateFromBytes(data.data(), int32_t(data.size())), false);
}

// Needs a counter with at least one message, since an empty one would give index -1. The notes
// fetched this way each stand alone at their tick, so the last message is the one just added.
TMidiMsg *LastMsg(TMidiCounter *counter) { return counter->Msgs.Msg(counter->Msgs.Count() - 1); }

void FillMelodyTrack(TTapeSong &song)
{
    TTrackHeader &track = *song.Track(2);
    track.Setup("Melody", 2, 1, 0, 90, 0, nullptr, true);
    track.Transpose = -2;
    int index = -1;
    // The end is the part's last tick, hence the - 1: four bars of 384 ticks reach from 0 to 1535.
    TPart *part = track.CreatePart("Verse", 0, 4 * 384 - 1, song.BeatStyle, 4, 1, index);
    // Each note is a pair of messages, on with 0x90 and off with 0x80. The first sounds from tick
    // 0 to 90, the second from 96 to 180.
    TMidiMsg *first = LastMsg(part->Notes->AddMsg(0, 0x90, 60, 100, 0, nullptr));
    first->SetVoice(0, 1, true);
    first->SetArtik(0, 2);
    part->Notes->AddMsg(90, 0x80, 60, 0, 0, nullptr);
    TMidiMsg *second = LastMsg(part->Notes->AddMsg(96, 0x90, 64, 90, 0, nullptr));
    second->SetTab(0, 3);
    part->Notes->AddMsg(180, 0x80, 64, 0, 0, nullptr);
    part->Ctrls->AddMsg(0, 0xB0, 7, 100, 0, nullptr);
    part->Ctrls->AddMsg(0, 0xC0, 5, 0, 0, nullptr);
    part->Symbols->AddSymbol(0, 40, 0, 'p', 0, 10, 2, 0, nullptr);
    part->Lyrics->AddText(0, 0, "Hel-", false);
    part->Lyrics->AddText(96, 1, "lo", false);
    AddMeta(*part->Metas, 0, TMetaStrCounterColl::TrackNameType, "Melody");
    AddSysex(*part->Sysex, 0, {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7});
}

void FillDrumTrack(TTapeSong &song)
{
    TTrackHeader &track = *song.Track(10);
    track.Setup("Drums", 1, 9, 0, 110, 0, nullptr, true);
    track.KeyTyp = 8;
    int index = -1;
    // The part covers bars 2 and 3, ticks 384 to 1151. The ticks of its notes count from the start
    // of the part, so the loop places four beats at 0, 192, 384 and 576, each held for 48 ticks.
    TPart *part = track.CreatePart("Beat", 384, 3 * 384 - 1, song.BeatStyle, 2, 2, index);
    for (int32_t tick = 0; tick < 768; tick += 192) {
        part->Notes->AddMsg(tick, 0x90, 36, 120, 0, nullptr);
        part->Notes->AddMsg(tick + 48, 0x80, 36, 0, 0, nullptr);
    }
}

} // namespace

std::unique_ptr<TTapeSong> BuildFixtureSong(const std::string &name)
{
    // The song's time map is built before the song sets the resolution.
    TickerResolution.SetPPQ(96);
    auto song = std::make_unique<TTapeSong>(name);
    TTapeSong &s = *song;
    s.MasterTempo = 132;
    s.BeatStyle = 3;
    s.SwingOne = true;
    s.SwingType = 1;
    s.NotenMin = 3;
    s.NotenIdeal = 2;
    s.MasterDelta = -5;
    // The signature changes at tick 1536, after four bars of 384 ticks. The key below changes at
    // bar 3, which starts after two bars at tick 768.
    s.TaktArtList.SetSignatureAt(4 * 384, MakeFieldStyle(3, 4));
    s.TuneList.SetKeyAtBar(3, 2 * 384, 9);
    s.KaraokeList.AddText(0, 0, "Hel-", false);
    s.KaraokeList.AddText(96, 0, "lo", false);
    s.ChordList.AddText(0, 0, "C", false);
    s.ChordList.AddText(384, 0, "G7", false);
    AddMeta(s.MetaEvents, 0, TMetaStrCounterColl::MarkerType, "Intro");
    AddMeta(s.MetaEvents, 768, TMetaStrCounterColl::TextType, "Solo");
    AddSysex(s.SysExColl, 0, {0xF0, 0x41, 0x10, 0x42, 0x12, 0xF7});
    s.GlobalCtrlColl.AddTempo(0, 132);
    s.GlobalCtrlColl.AddTempo(768, 100);
    FillMelodyTrack(s);
    FillDrumTrack(s);
    // The default arrangement is built from the song, so the tracks have to be filled before this
    // call. It must also come before the next step, which copies the score of entry 0.
    BuildDefaultArrangement(s, s.ArrangeList, name, {});
    // The second arrangement gets its own score data, so a change in one does not show in the
    // other.
    auto chorus = TScoreData::CreateCopy(*s.ArrangeList.Entry(0)->Score);
    s.ArrangeList.Add(std::make_unique<TRegisterObject>("Chorus", std::move(chorus), rkScore));
    // As a song read from a file holds them: the time map's ticks computed
    // for the resolution, the record track shown in the score.
    s.TaktArtList.RecalcTicks(s.ppQTickerRes);
    s.Track(1)->ShowInMainScore = true;
    return song;
}

std::string JoinLines(const std::vector<std::string> &lines)
{
    std::string text;
    for (const std::string &line : lines)
        text += line + "\n";
    return text;
}

std::string TextDump(const TTapeSong &song)
{
    std::vector<std::string> lines;
    WriteText(song, lines);
    return JoinLines(lines);
}

TTestFolder::TTestFolder()
{
    static int counter = 0;
    // The process number keeps test programs running side by side apart, and the counter separates
    // the folders within one process.
    path_ = QDir::tempPath().toStdString() + "/sonavia-songfiles-" + std::to_string(QCoreApplication::applicationPid()) +
            "-" + std::to_string(++counter);
    QDir().mkpath(QString::fromStdString(path_));
}

TTestFolder::~TTestFolder()
{
    // Everything below the folder goes with it, so a test need not delete the files it wrote.
    QDir(QString::fromStdString(path_)).removeRecursively();
}

std::string FileBytes(const std::string &path)
{
    // Binary mode keeps line ends as they are on disk, which byte comparisons need. A file that
    // cannot be opened gives an empty string, the same as an empty file.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void PutFileBytes(const std::string &path, const std::string &bytes)
{
    // An existing file is replaced completely, so a shorter content leaves no old tail behind. The
    // data is on its way to disk once the stream closes at the end of the function.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

