/*
 * Builds the text lines for the MIDI analyser's pages from a song it only reads. The function at
 * the end picks one builder by category number. The builders take their facts from the song's
 * global lists, from the parts of the used tracks, or from both, and join them into
 * label-and-value lines. Two visitor templates walk the parts and their messages, so builders that
 * use them need only filter and count. The wording comes from translated patterns with numbered
 * places, and nothing is kept between calls.
 */
#include "shell/dialogs/midianalyserpages.h"

#include "document/song.h"
#include "editing/song/songanalysis.h"
#include "foundation/globals.h"
#include "foundation/translate.h"
#include "notation/chords.h"
#include "render/keytables.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/events/collections.h"
#include "song/events/counters.h"
#include "song/events/midimsg.h"
#include "song/events/textcolls.h"
#include "song/maps/keysigmap.h"
#include "song/maps/tempomap.h"
#include "song/maps/timesigmap.h"

#include <algorithm>
#include <array>
#include <map>

namespace {

// Ids for TranslateE. Those that go through Filled are patterns, so the order of the arguments at
// the call must match the numbers in the translated text.
enum : int32_t {
    txTrack = 17125,
    txBar = 17126,
    txTrackLine = 17127,
    txProgramLine = 17128,
    txControllerLine = 17129,
    txTempoLine = 17130,
    txNotesLine = 17131,
    txSyllables = 17132,
    txKaraoke = 17133,
    txSysexLine = 17134,
    txMetaLine = 17135,
    txNothing = 17136,
    txKeyLine = 17137,
    txNoName = 17138,
    txNoChord = 17139,
    txRemark = 17140,
};

// The text of the id with %1 .. %9 replaced by the arguments.
std::string Filled(int32_t id, const std::vector<std::string> &args)
{
    const std::string pattern = TranslateE(id);
    std::string text;
    for (size_t i = 0; i < pattern.size(); ++i) {
        // The zero stands for the missing character after the last one, so a % at the very end is
        // copied as it is.
        const char next = i + 1 < pattern.size() ? pattern[i + 1] : 0;
        // A place is replaced only if its argument exists: with two arguments, %2 becomes args[1]
        // while %3 stays as written. Inserted arguments are not scanned again, so a % inside a
        // track name or meta text is never taken for a place.
        if (pattern[i] == '%' && next >= '1' && next <= '9' && size_t(next - '1') < args.size()) {
            text += args[size_t(next - '1')];
            ++i;
        } else {
            text += pattern[i];
        }
    }
    return text;
}

// The separator is the single byte A6, not a UTF-8 sequence. Label A, value B and remark C give A,
// that byte, then "B /$C"; an empty remark leaves out the marker as well.
std::string Line(const std::string &label, const std::string &value, const std::string &remark = {})
{
    return label + "\xA6" + value + (remark.empty() ? std::string() : " /$" + remark);
}

std::string TrackLabel(int track)
{
    return Filled(txTrack, {std::to_string(track)});
}

// The tick must count from the start of the song, so callers add PartStart to the tick of an event
// held in a part.
std::string BarLabel(const TTapeSong &song, int32_t tick)
{
    return Filled(txBar, {std::to_string(song.TaktArtList.BarAtTick(tick))});
}

// Each used track with the part behind it, in track order.
template <class Visit> void ForEachPart(const TTapeSong &song, Visit visit)
{
    // Track numbers run from 1 to TrackCount inclusive. A track with an empty part list passes the
    // check but leads to no visit.
    for (int t = 1; t <= TTapeSong::TrackCount; ++t) {
        const TTrackHeader *track = song.Track(t);
        if (!track || track->IsUnused() || !track->Parts)
            continue;
        for (int i = 0; i < track->Parts->Count(); ++i)
            visit(t, *track->Parts->Part(i));
    }
}

// Every channel message of the part (its note list's and its controller list's) with its song tick.
template <class Visit> void ForEachMessage(const TPart &part, Visit visit)
{
    // The whole note list comes before the controller list, so ticks can jump back where the
    // second list begins. A visitor must not rely on one stream ordered by time.
    for (const TMidiCounterColl *list : {static_cast<const TMidiCounterColl *>(part.Notes.get()),
                                         static_cast<const TMidiCounterColl *>(part.Ctrls.get())}) {
        if (!list)
            continue;
        // Counter ticks are relative to the part: with PartStart 1920, a counter at 480 is
        // reported at 2400.
        for (const TMidiCounter *counter : *list)
            for (int j = 0; j < counter->Msgs.Count(); ++j)
                visit(part.PartStart + counter->Tick, *counter->Msgs.Msg(j));
    }
}

// Walks the tracks itself instead of using ForEachPart, so that a used track with an empty part
// list still gets its line, with 0 parts and 0 notes.
std::vector<std::string> TrackLines(const TTapeSong &song)
{
    std::vector<std::string> lines;
    for (int t = 1; t <= TTapeSong::TrackCount; ++t) {
        const TTrackHeader *track = song.Track(t);
        if (!track || track->IsUnused() || !track->Parts)
            continue;
        int notes = 0;
        // The comparison adds 1 or 0, so only messages with the effective status 0x90 raise the
        // count.
        for (int i = 0; i < track->Parts->Count(); ++i)
            ForEachMessage(*track->Parts->Part(i), [&](int32_t, const TMidiMsg &m) { notes += m.EffectiveStatus() == 0x90; });
        std::string name = track->TrackName;
        // For a name of spaces only, the search returns npos and the erase empties the string,
        // which then selects the no-name text below.
        name.erase(0, name.find_first_not_of(' '));
        // MidiChannel counts from 0 and is shown from 1, so a stored 9 reads as 10.
        lines.push_back(Line(TrackLabel(t), Filled(txTrackLine, {name.empty() ? TranslateE(txNoName) : name,
                                                                 std::to_string(track->MidiChannel + 1),
                                                                 std::to_string(track->Parts->Count()),
                                                                 std::to_string(notes)})));
    }
    return lines;
}

std::vector<std::string> ProgramLines(const TTapeSong &song)
{
    std::vector<std::string> lines;
    ForEachPart(song, [&](int track, const TPart &part) {
        // The bank selects standing before a program change name its bank.
        int msb = -1, lsb = -1;
        // Both bank values start anew at -1 for each part, so a bank select in an earlier part
        // does not carry over; -1 is shown as a dash. Within a part they stay in force after a
        // program change, and a second one without new selects shows the same bank.
        ForEachMessage(part, [&](int32_t tick, const TMidiMsg &m) {
            // Masking drops the channel: 0xC3 counts as 0xC0. The program number is shown from 1,
            // the bank bytes as stored.
            const uint8_t status = m.Status & 0xF0;
            if (status == 0xB0 && m.Data1 == 0)
                msb = m.Data2;
            else if (status == 0xB0 && m.Data1 == 32)
                lsb = m.Data2;
            else if (status == 0xC0)
                lines.push_back(Line(TrackLabel(track) + ", " + BarLabel(song, tick),
                                     Filled(txProgramLine, {std::to_string(m.Data1 + 1),
                                                            msb < 0 ? "-" : std::to_string(msb),
                                                            lsb < 0 ? "-" : std::to_string(lsb)})));
        });
    });
    return lines;
}

std::vector<std::string> ControllerLines(const TTapeSong &song)
{
    // How often each controller number is sent on each track.
    std::map<std::pair<int, int>, int> counts;
    ForEachPart(song, [&](int track, const TPart &part) {
        ForEachMessage(part, [&](int32_t, const TMidiMsg &m) {
            if ((m.Status & 0xF0) == 0xB0 && m.Data1 < 128)
                ++counts[{track, m.Data1}];
        });
    });
    std::vector<std::string> lines;
    // The map sorts by track, then by controller number. If track 2 sends controller 7 three times
    // and controller 10 once, it gets two lines with counts 3 and 1.
    for (const auto &[key, count] : counts)
        lines.push_back(
            Line(TrackLabel(key.first), Filled(txControllerLine, {std::to_string(key.second), std::to_string(count)})));
    return lines;
}

std::vector<std::string> TempoLines(const TTapeSong &song)
{
    // Each change of the tempo; a tempo sent again unchanged is none.
    std::vector<std::string> lines;
    // Holds the value listed last. The tempos 120, 120, 90, 120 give three lines, because the
    // return to 120 differs from the 90 before it.
    int shown = -1;
    for (const TMidiCounter *counter : song.GlobalCtrlColl)
        for (int j = 0; j < counter->Msgs.Count(); ++j) {
            const TMidiMsg *m = counter->Msgs.Msg(j);
            if (m->Status != TGlobalCtrlColl::TempoStatus || m->GetFlags() == shown)
                continue;
            shown = m->GetFlags();
            lines.push_back(Line(BarLabel(song, counter->Tick), Filled(txTempoLine, {std::to_string(shown)})));
        }
    return lines;
}

std::vector<std::string> SignatureLines(const TTapeSong &song)
{
    std::vector<std::string> lines;
    const TTaktArtListe &map = song.TaktArtList;
    for (int i = 0; i < map.Count(); ++i) {
        const TTaktArtFeld *field = map.Field(i);
        // The first entry has no predecessor and is always listed. For 4/4, 4/4, 3/4 only the
        // first and third entries appear.
        if (i > 0 && field->SameSignature(*map.Field(i - 1)))
            continue;
        lines.push_back(Line(Filled(txBar, {std::to_string(field->FirstNum)}),
                             std::to_string(field->Numerator) + "/" + std::to_string(field->Denominator)));
    }
    // Keys follow after all time signatures instead of being merged by bar, and a repeated key is
    // listed again.
    for (int i = 0; i < song.TuneList.Count(); ++i) {
        const TTonartObj *key = song.TuneList.Entry(i);
        lines.push_back(Line(BarLabel(song, key->Tick), Filled(txKeyLine, {KeyNameOf(key->Tonart, NoteBNamedH())})));
    }
    return lines;
}

std::vector<std::string> NoteLines(const TTapeSong &song)
{
    // The limits start outside 0 to 127, so the first note replaces them. Notes 60 and 64 with
    // second data bytes 80 and 50 give count 2, range 60 to 64 and 50 to 80.
    struct TRange {
        int Count = 0, Low = 128, High = -1, Soft = 128, Loud = -1;
    };
    std::map<int, TRange> tracks;
    ForEachPart(song, [&](int track, const TPart &part) {
        ForEachMessage(part, [&](int32_t, const TMidiMsg &m) {
            // Notes above 127 are left out here but not on the track page, so the two counts can
            // differ. A track's entry is created by its first accepted note; without one it gets
            // no line.
            if (m.EffectiveStatus() != 0x90 || m.Data1 > 127)
                return;
            TRange &r = tracks[track];
            ++r.Count;
            r.Low = std::min<int>(r.Low, m.Data1);
            r.High = std::max<int>(r.High, m.Data1);
            r.Soft = std::min<int>(r.Soft, m.Data2);
            r.Loud = std::max<int>(r.Loud, m.Data2);
        });
    });
    std::vector<std::string> lines;
    for (const auto &[track, r] : tracks)
        lines.push_back(Line(TrackLabel(track), Filled(txNotesLine, {std::to_string(r.Count), std::to_string(r.Low),
                                                                    std::to_string(r.High), std::to_string(r.Soft),
                                                                    std::to_string(r.Loud)})));
    return lines;
}

std::vector<std::string> LyricLines(const TTapeSong &song)
{
    std::vector<std::string> lines;
    if (song.KaraokeList.Count() > 0)
        lines.push_back(Line(TranslateE(txKaraoke), Filled(txSyllables, {std::to_string(song.KaraokeList.Count())})));
    // Sums over the parts so that a track appears once: parts with 12 and 8 lyric entries give 20.
    std::map<int, int> tracks;
    ForEachPart(song, [&](int track, const TPart &part) {
        if (part.Lyrics && part.Lyrics->Count() > 0)
            tracks[track] += part.Lyrics->Count();
    });
    for (const auto &[track, count] : tracks)
        lines.push_back(Line(TrackLabel(track), Filled(txSyllables, {std::to_string(count)})));
    return lines;
}

std::vector<std::string> ChordLines(const TTapeSong &song)
{
    std::vector<std::string> lines;
    for (int i = 0; i < song.ChordList.Count(); ++i) {
        const TStrCounter *entry = song.ChordList.Entry(i);
        const std::string text = entry->TextBeforeCode();
        // The remark test comes first, so a text that passes both tests is marked as a remark. A
        // recognised chord symbol gets an empty string, which makes Line omit the highlighted
        // part.
        const std::string remark = IsRemarkText(text)         ? TranslateE(txRemark)
                                   : IsChordSymbolText(text) ? std::string()
                                                             : TranslateE(txNoChord);
        lines.push_back(Line(BarLabel(song, entry->Tick), text, remark));
    }
    return lines;
}

// An entry without a message gives length 0 and no bytes. The length is that of the whole message,
// even when the hex text is cut.
std::string SysexValue(const TSysexCounter &entry)
{
    const int32_t length = entry.Msg ? entry.Msg->MessageLength() : 0;
    std::string bytes = entry.Msg ? entry.Msg->GetHexText() : std::string();
    if (bytes.size() > 48)
        bytes = bytes.substr(0, 48) + "...";
    return Filled(txSysexLine, {std::to_string(length), bytes});
}

// Song-wide entries come first, labelled by bar alone; those held in parts follow with their
// track, so the page as a whole is not in time order.
std::vector<std::string> SysexLines(const TTapeSong &song)
{
    std::vector<std::string> lines;
    for (const TSysexCounter *entry : song.SysExColl)
        lines.push_back(Line(BarLabel(song, entry->Tick), SysexValue(*entry)));
    ForEachPart(song, [&](int track, const TPart &part) {
        if (part.Sysex)
            for (const TSysexCounter *entry : *part.Sysex)
                lines.push_back(Line(TrackLabel(track) + ", " + BarLabel(song, part.PartStart + entry->Tick),
                                     SysexValue(*entry)));
    });
    return lines;
}

std::string MetaValue(const TMetaStrCounter &entry)
{
    std::string text = entry.GetDataText();
    // A text of exactly 60 bytes stays whole; one of 61 is cut to 60 and gets the dots.
    if (text.size() > 60)
        text = text.substr(0, 60) + "...";
    return Filled(txMetaLine, {std::to_string(entry.MetaType), text});
}

// Lists the same two sources in the same order as the sysex page. A part without a meta list adds
// nothing.
std::vector<std::string> MetaLines(const TTapeSong &song)
{
    std::vector<std::string> lines;
    for (const TMetaStrCounter *entry : song.MetaEvents)
        lines.push_back(Line(BarLabel(song, entry->Tick), MetaValue(*entry)));
    ForEachPart(song, [&](int track, const TPart &part) {
        if (part.Metas)
            for (const TMetaStrCounter *entry : *part.Metas)
                lines.push_back(Line(TrackLabel(track) + ", " + BarLabel(song, part.PartStart + entry->Tick),
                                     MetaValue(*entry)));
    });
    return lines;
}

} // namespace

std::vector<std::string> MidiAnalyserPageLines(const TTapeSong &song, int category)
{
    std::vector<std::string> lines;
    switch (category) {
    case 1: lines = TrackLines(song); break;
    case 2: lines = ProgramLines(song); break;
    case 3: lines = ControllerLines(song); break;
    case 4: lines = TempoLines(song); break;
    case 5: lines = SignatureLines(song); break;
    case 6: lines = NoteLines(song); break;
    case 7: lines = LyricLines(song); break;
    case 8: lines = ChordLines(song); break;
    case 9: lines = SysexLines(song); break;
    case 10: lines = MetaLines(song); break;
    default: break;
    }
    // An unknown category ends here too, so the result is never empty. The text is added without
    // Line because it is a plain message and not a label with a value.
    if (lines.empty())
        lines.push_back(TranslateE(txNothing));
    return lines;
}
