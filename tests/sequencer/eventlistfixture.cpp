/*
 * Builds a small song whose events cover the pairings and row kinds the event list has to tell
 * apart, and turns the resulting rows into short strings that a test can compare. EventSong fills
 * two parts, hands them to their tracks and then adds the events of the song as a whole. Ticks
 * inside a part count from the part's start, while those of the song's own lists count from the
 * song's start. PartA, PartB and SelectOnly work on the built song, and the Describe functions
 * only read rows.
 */
#include "eventlistfixture.h"

#include "seqfixture.h"

#include "song/document/part.h"
#include "song/document/track.h"
#include "song/events/collections.h"

#include <cstdio>

namespace evtest {

namespace {

// The length counts the opening F0 and the closing F7: 6 gives F0, four bytes of 11, and F7. It
// must be at least 2 for both ends to fit.
std::unique_ptr<TSysexMsg> SysexOfLength(int length)
{
    std::vector<uint8_t> bytes(size_t(length), 0x11);
    bytes.front() = 0xF0;
    bytes.back() = 0xF7;
    return TSysexMsg::CreateFromBytes(bytes.data(), int32_t(bytes.size()));
}

std::unique_ptr<TMetaStrCounter> Meta(int32_t tick, uint8_t type, const std::string &text)
{
    return std::make_unique<TMetaStrCounter>(tick, type, reinterpret_cast<const uint8_t *>(text.data()),
                                             int32_t(text.size()));
}

void Note(TPart &part, int32_t on, int32_t off, uint8_t key, uint8_t velocity = 80)
{
    part.Notes->AddMsg(on, 0x90, key, velocity, 0, nullptr);
    part.Notes->AddMsg(off, 0x80, key, 0, 0, nullptr);
}

}  // namespace

std::unique_ptr<TTapeSong> EventSong()
{
    // 4 + 256 * 4 puts a 4 in both bytes of the style, which gives 4/4. At 96 ticks a quarter a
    // bar is 384 ticks, the base of the positions below.
    auto song = seqtest::PlainSong(96, 4 + 256 * 4);
    for (int t : {1, 2}) {
        song->Track(t)->Condition = 0;
        // Channels are stored from 0, so track 1 gets 0 and track 2 gets 1.
        song->Track(t)->MidiChannel = uint8_t(t - 1);
    }
    auto a = std::make_unique<TPart>("A", 384, 1535, 0, 2, 4, 2);
    TMidiCounterColl &n = *a->Notes;
    n.AddMsg(0, 0x90, 60, 80, 0, nullptr);
    n.AddMsg(96, 0x80, 60, 10, 0, nullptr);   // off stored first where the next note starts
    n.AddMsg(96, 0x90, 60, 81, 0, nullptr);
    n.AddMsg(192, 0x80, 60, 0, 0, nullptr);
    n.AddMsg(0, 0x90, 62, 70, 0, nullptr);
    n.AddMsg(96, 0x90, 62, 71, 0, nullptr);   // on stored first
    n.AddMsg(96, 0x80, 62, 0, 0, nullptr);
    n.AddMsg(192, 0x80, 62, 0, 0, nullptr);
    // A second note-on of key 64 follows at 250 before any note-off, and the one note-off at 300
    // has to serve for both.
    n.AddMsg(200, 0x90, 64, 90, 0, nullptr);
    Note(*a, 250, 300, 64);
    Note(*a, 280, 305, 65);
    n.AddMsg(310, 0x80, 65, 0, 0, nullptr);
    n.AddMsg(320, 0x80, 66, 0, 0, nullptr);
    n.AddMsg(330, 0x90, 67, 60, 0, nullptr);
    // By the MIDI standard a note-on with velocity 0 ends the note.
    n.AddMsg(360, 0x90, 67, 0, 0, nullptr);
    Note(*a, 48, 60, 70);
    TMidiCounterColl &c = *a->Ctrls;
    c.AddMsg(48, 0xB0, 7, 100, 0, nullptr);
    c.AddMsg(48, 0xB0, 10, 64, 0, nullptr);
    c.AddMsg(96, 0xB0, 0, 1, 0, nullptr);
    c.AddMsg(98, 0xB0, 32, 2, 0, nullptr);
    c.AddMsg(100, 0xC0, 5, 0, 0, nullptr);
    // The low seven bits come first: 00 40 is 64 * 128 = 8192, the centre, and 7F 7F is 16383, the
    // highest bend.
    c.AddMsg(400, 0xE0, 0x00, 0x40, 0, nullptr);
    c.AddMsg(410, 0xE0, 0x7F, 0x7F, 0, nullptr);
    c.AddMsg(420, 0xA0, 60, 50, 0, nullptr);
    c.AddMsg(430, 0xD0, 30, 0, 0, nullptr);
    a->Sysex->AddSysex(440, SysexOfLength(15), false);
    a->Sysex->AddSysex(450, SysexOfLength(16), false);
    int index = -1;
    a->Metas->InsertEntry(Meta(0, 3, "Piano"), index);
    index = -1;
    a->Selected = true;
    // Taken before the move, which leaves a empty; the selection entry further down is made from
    // this pointer while the track owns the part.
    TPart *partA = a.get();
    song->Track(1)->Parts->Add(std::move(a));

    auto b = std::make_unique<TPart>("B", 768, 1535, 0, 2, 4, 3);
    Note(*b, 0, 96, 48);
    b->Selected = true;
    TPart *partB = b.get();
    song->Track(2)->Parts->Add(std::move(b));
    // Selection is kept twice, as the flag on the part and as an entry in this list, so both are
    // set for each part.
    song->SelectedParts.Add(std::make_unique<TSelListObject>(1, partA));
    song->SelectedParts.Add(std::make_unique<TSelListObject>(2, partB));

    song->GlobalCtrlColl.AddTempo(0, 120);
    // Song tick 432 is tick 48 of part A (432 - 384), where its note of key 70 and two controllers
    // also lie. 100 quarters a minute are 60000000 / 100 = 600000 microseconds each.
    song->GlobalCtrlColl.AddTempo(432, 100);
    song->GlobalCtrlColl.SetTempoMicros(432, 600000);   // its exact value beside it
    // Bar 30 begins after 29 bars of 384 ticks, at 11136, far behind the end of both parts at
    // 1535.
    song->GlobalCtrlColl.AddTempo(384 * 29, 90);
    song->TuneList.SetKeyAtBar(3, 768, 9);
    song->ChordList.InsertSorted(TStrCounter::CreateText(432, "C@g1", 0, 0, false));
    song->ChordList.InsertSorted(TStrCounter::CreateText(384 * 9, "G", 0, 0, false));
    song->KaraokeList.InsertSorted(TStrCounter::CreateText(432, "la", 0, 0, false));
    index = -1;
    song->MetaEvents.InsertEntry(Meta(500, 6, std::string(30, 'm')), index);
    index = -1;
    song->MetaEvents.InsertEntry(Meta(600, 6, std::string(31, 'n')), index);
    song->SysExColl.AddSysex(700, SysexOfLength(6), false);
    return song;
}

TPart &PartA(TTapeSong &song)
{
    return *song.GetPart(1, 0);
}

TPart &PartB(TTapeSong &song)
{
    return *song.GetPart(2, 0);
}

// Empties the list and clears the flag of every part before setting either again, so the two agree
// afterwards. The track must be the one holding the part, as it goes into the list entry
// unchecked.
void SelectOnly(TTapeSong &song, int track, TPart *part)
{
    song.SelectedParts.ClearItems();
    for (int t = 1; t <= TTapeSong::TrackCount; ++t)
        for (int i = 0; song.Track(t) && i < song.Track(t)->Parts->Count(); ++i)
            song.Track(t)->Parts->Part(i)->Selected = false;
    if (part) {
        part->Selected = true;
        song.SelectedParts.Add(std::make_unique<TSelListObject>(track, part));
    }
}

// Gives the tick, the kind with its values, and the track if above 0: a note of key 60 from 384 to
// 480 on track 1 reads "384 note 60 len 96 t1". Each kind reads its own pointer, such as Text or
// Key, which must be set for that kind.
std::string Describe(const TEditObj &row)
{
    char hex[16];
    std::string s = std::to_string(row.Tick) + " ";
    switch (row.Kind) {
    case erNote:
        // A negative OffTick means the note has no end, and its length reads "none".
        s += "note " + std::to_string(row.Data1) + " len " +
             (row.OffTick >= 0 ? std::to_string(row.OffTick - row.Tick) : std::string("none"));
        break;
    case erLoneOn: s += "lone-on " + std::to_string(row.Data1); break;
    case erLoneOff: s += "lone-off " + std::to_string(row.Data1); break;
    case erChord: s += "chord " + row.Text->Text; break;
    case erLyric: s += "lyric " + row.Text->Text; break;
    case erKey: s += "key " + std::to_string(row.Key->Tonart); break;
    case erMeta: s += "meta " + std::to_string(row.Meta->MetaType); break;
    case erPartSysex: s += "sysex " + std::to_string(row.Sysex->Msg->MessageLength()); break;
    case erSongSysex: s += "song-sysex " + std::to_string(row.Sysex->Msg->MessageLength()); break;
    default:
        // Tempo rows have no case of their own, so they are picked out here before the rest are
        // printed as raw bytes, such as "msg B0 7 100".
        if (row.IsTempo()) {
            s += "tempo " + std::to_string(row.Msg->GetFlags());
            break;
        }
        std::snprintf(hex, sizeof hex, "%02X %d %d", row.Status, row.Data1, row.Data2);
        s += std::string("msg ") + hex;
        break;
    }
    if (row.Track > 0)
        s += " t" + std::to_string(row.Track);
    return s;
}

// Both limits are included, and the rows keep their order.
std::vector<std::string> Describe(const std::vector<TEditObj> &rows, int32_t from, int32_t to)
{
    std::vector<std::string> out;
    for (const TEditObj &row : rows)
        if (row.Tick >= from && row.Tick <= to)
            out.push_back(Describe(row));
    return out;
}

}  // namespace evtest
