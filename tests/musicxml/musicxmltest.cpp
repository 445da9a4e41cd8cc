/*
 * Builds small MusicXML scores as strings and turns the songs read from them into strings that
 * tests can compare. The builders nest: notes, rests and divisions go into a measure, measures
 * into a score, and the score's bytes into the importer. Text is joined as given without escaping,
 * so a caller may pass whole elements and has to keep them well formed. On the way back, notes are
 * taken from one melody part and texts from the karaoke list, both with their ticks.
 */
#include "musicxml/musicxmltest.h"

#include "document/files/songfile.h"
#include "document/song.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/events/collections.h"
#include "song/events/textcolls.h"
#include "support/songtext.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>

std::string TimewiseScore(const std::string &body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE score-timewise PUBLIC \"-//Recordare//DTD MusicXML 3.1 Timewise//EN\" "
           "\"http://www.musicxml.org/dtds/timewise.dtd\">\n"
           "<score-timewise version=\"3.1\">\n" +
           body + "</score-timewise>\n";
}

std::string Measure(int number, const std::string &part, const std::string &id)
{
    return "<measure number=\"" + std::to_string(number) + "\">\n<part id=\"" + id + "\">\n" + part +
           "</part>\n</measure>\n";
}

std::string Note(const std::string &pitch, int duration, const std::string &extra)
{
    // Takes the pitch apart from the left. "Bb4" gives step B, then b as alteration -1, then
    // octave 4. "C-1" has no alteration and gives octave -1, and "A" gets no octave element at
    // all.
    std::string step = pitch.substr(0, 1);
    std::string rest = pitch.substr(1);
    std::string alter;
    if (!rest.empty() && (rest[0] == 'b' || rest[0] == '#')) {
        alter = rest[0] == 'b' ? "<alter>-1</alter>" : "<alter>1</alter>";
        rest = rest.substr(1);
    }
    const std::string octave = rest.empty() ? "" : "<octave>" + rest + "</octave>";
    // A duration of 0 is still written. Below 0 the element is missing, which is how tests ask for
    // grace notes and notes without a length.
    const std::string length = duration < 0 ? "" : "<duration>" + std::to_string(duration) + "</duration>";
    return "<note>" + extra + "<pitch><step>" + step + "</step>" + alter + octave + "</pitch>" + length + "</note>\n";
}

std::string Rest(int duration)
{
    return "<note><rest/><duration>" + std::to_string(duration) + "</duration></note>\n";
}

std::string Divisions(int divisions)
{
    return "<attributes><divisions>" + std::to_string(divisions) + "</divisions></attributes>\n";
}

TMusicXmlImport ReadScore(const std::string &xml, const TMusicXmlProgress &progress)
{
    return ImportMusicXMLBytes(std::span(reinterpret_cast<const uint8_t *>(xml.data()), xml.size()), progress);
}

TPart *MelodyPart(TTapeSong &song)
{
    TPart *part = nullptr;
    // FindPartAtTick fills in the part and tells whether it found one. The result is null if there
    // is none.
    return song.Track(7)->Parts->FindPartAtTick(0, part) ? part : nullptr;
}

std::vector<std::string> NoteList(TTapeSong &song)
{
    std::vector<std::string> notes;
    TPart *part = MelodyPart(song);
    if (!part)
        return notes;
    // Collected as numbers and sorted before the text is made, because as text "192" would come
    // before "96".
    std::vector<std::array<int32_t, 3>> found;
    const TNoteCounterColl &coll = *part->Notes;
    for (int i = 0; i < coll.Count(); ++i) {
        const TMidiCounter *c = coll.Counter(i);
        for (int j = 0; j < c->Msgs.Count(); ++j) {
            const TMidiMsg *m = c->Msgs.Msg(j);
            // Note-offs get no entry of their own. The end of a note comes from the lookup by tick
            // and key below.
            if (m->EffectiveStatus() != 0x90)
                continue;
            const TMidiMsg *on = nullptr;
            const TMidiMsg *off = nullptr;
            int32_t onTick = 0, offTick = 0;
            coll.FindNoteStartingAt(c->Tick, m->Data1, on, off, onTick, offTick);
            found.push_back({c->Tick, m->Data1, offTick});
        }
    }
    std::sort(found.begin(), found.end());
    for (const auto &[start, key, end] : found)
        notes.push_back(std::to_string(start) + "-" + std::to_string(end) + ":" + std::to_string(key));
    return notes;
}

std::vector<std::string> KaraokeTexts(const TTapeSong &song)
{
    std::vector<std::string> texts;
    for (int i = 0; i < song.KaraokeList.Count(); ++i) {
        const TStrCounter *entry = song.KaraokeList.Entry(i);
        texts.push_back(std::to_string(entry->Tick) + ":" + entry->GetText());
    }
    return texts;
}

std::string TextDump(TTapeSong &song)
{
    return SongTextOf(song);
}

bool HasIssue(const TMusicXmlImport &import, TMusicXmlIssue issue)
{
    for (const TMusicXmlMessage &message : import.Messages)
        if (message.Issue == issue)
            return true;
    return false;
}

std::string FileBytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    // Stream buffer iterators copy the bytes unchanged, white space included. A file that cannot
    // be opened gives an empty string.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
