#include "document/midifiles/smfimport.h"

#include "document/keyfinder.h"
#include "document/lyricstaff.h"
#include "document/song.h"
#include "document/songscores.h"
#include "foundation/errors.h"
#include "foundation/stream.h"
#include "layout/scoredata.h"
#include "notation/chords.h"
#include "platform/resources/gmtables.h"
#include "song/document/startglobals.h"
#include "song/instruments/instrlib.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

namespace {

constexpr int ImportDrumChannel = 9;

std::string RightAligned(int64_t value, int width)
{
    char text[32];
    std::snprintf(text, sizeof text, "%*lld", width, static_cast<long long>(value));
    return text;
}

bool Contains(const std::string &text, const char *part) { return text.find(part) != std::string::npos; }

// The MIDI data inside a RIFF "RMID" wrapper, or the bytes as they stand.
std::span<const uint8_t> MidiData(std::span<const uint8_t> bytes)
{
    size_t offset = 0;
    uint32_t length = 0;
    if (!FindRiffMidiData(bytes, offset, length))
        return bytes;
    return bytes.subspan(offset, std::min<size_t>(length, bytes.size() - offset));
}

TSmfReadResult Refusal(TSmfIssue issue, std::string text)
{
    TSmfReadResult result;
    result.Refused = true;
    result.Messages.push_back(TSmfMessage{issue, std::move(text)});
    return result;
}

}   // namespace

TSmfChunkOutline OutlineSmfChunks(std::span<const uint8_t> bytes)
{
    TSmfChunkOutline outline;
    TSmfByteReader file(MidiData(bytes));
    std::string id;
    uint32_t length = 0;
    while (file.ReadChunkHeader(id, length)) {
        if (id == "MThd" && outline.Format < 0 && length >= 2 && file.Left() >= 2)
            outline.Format = ReadBE16(file.Here());
        else if (id == "MTrk")
            outline.TrackLengths.push_back(length);
        file.Skip(length);
    }
    return outline;
}

std::string TrackLogLine(int chunkNumber) { return "Track:" + RightAligned(chunkNumber, 3); }

std::string TrackDoneLogLine(int chunkNumber, const std::string &trackName, int64_t size)
{
    return TrackLogLine(chunkNumber) + "  " + trackName + "   Size:" + RightAligned(size, 6);
}

std::string CheckTrackLogLine(int trackNr) { return "Check Track :" + RightAligned(trackNr, 2); }

bool IsInfoLyric(const std::string &text)
{
    for (const char *mark : {"@", "%-", "%+", "DO NOT DUPL", "transmission of", "ALL rights res"})
        if (Contains(text, mark))
            return true;
    return false;
}

namespace {

// A lyric that is sung: no line or verse mark, lone hyphen or file information.
bool IsSungLyric(const std::string &text)
{
    return text.find_first_not_of(" -/\\\t\r\n_") != std::string::npos && !IsInfoLyric(text);
}

bool StartsLyricWord(const std::string &text)
{
    return !text.empty() && (text[0] == ' ' || text[0] == '/' || text[0] == '\\');
}

bool EndsLyricWord(const std::string &text)
{
    return !text.empty() && (text.back() == ' ' || text.back() == '\r' || text.back() == '\n');
}

// "Walk-": the syllable's word goes on in the next one.
bool EndsWithWordHyphen(const std::string &text)
{
    return text.size() > 1 && text.back() == '-' && text[text.size() - 2] != ' ';
}

// The middle of the track's key range; -1 without notes.
int VoiceMiddleKey(const TTrackHeader &track)
{
    int lowest = 127, highest = -1;
    for (int p = 0; p < track.Parts->Count(); ++p) {
        int low = 0, high = 0;
        if (track.Parts->Part(p)->KeyRange(low, high)) {
            lowest = std::min(lowest, low);
            highest = std::max(highest, high);
        }
    }
    return highest < 0 ? -1 : (lowest + highest) / 2;
}

// Where a syllable sung at the tick stands: at the onset nearest to it
// within a sixteenth, else at the tick; there at the nearest sixty-fourth,
// as the score measures and places its notes and karaoke syllables, so that
// a singer's timing in the file parts no syllable from its note.
int32_t SyllableTickNear(const std::vector<int32_t> &onsets, int32_t tick, int32_t quarter)
{
    const int32_t tolerance = std::max<int32_t>(1, quarter / 4);
    int32_t best = tick;
    int32_t distance = tolerance + 1;
    for (auto at = std::lower_bound(onsets.begin(), onsets.end(), tick - tolerance);
         at != onsets.end() && *at <= tick + tolerance; ++at)
        if (std::abs(*at - tick) < distance) {
            distance = std::abs(*at - tick);
            best = *at;
        }
    const double unit = std::max<int32_t>(1, quarter / 16);
    return int32_t(std::nearbyint(best / unit) * unit);
}

struct TVoiceSyllable {
    const TStrCounter *Source;
    int32_t Tick;       // song tick
    std::string Text;   // a verse syllable: "_" at the end when its word goes on
};

// One voice's lyric events (file order) as verse syllables. Words are marked
// as in karaoke files: a syllable ending with "-" or holding "_" goes on in
// the next one; otherwise a blank starts or ends a word, whichever the voice
// uses more often, and a lone "-" joins the syllables either side.
std::vector<TVoiceSyllable> VerseSyllablesOf(const std::vector<const TStrCounter *> &lyrics)
{
    int leading = 0, trailing = 0;
    for (const TStrCounter *entry : lyrics) {
        const std::string &text = entry->Text;
        if (text.size() < 2 || !IsSungLyric(text))
            continue;
        leading += StartsLyricWord(text) ? 1 : 0;
        trailing += EndsLyricWord(text) ? 1 : 0;
    }
    const bool marked = leading > 0 || trailing > 0;
    const bool byLeading = marked && leading >= trailing;
    std::vector<TVoiceSyllable> syllables;
    for (size_t i = 0; i < lyrics.size(); ++i) {
        const std::string &text = lyrics[i]->Text;
        if (!IsSungLyric(text)) {
            if (text.find('-') != std::string::npos && !IsInfoLyric(text) && !syllables.empty() &&
                syllables.back().Text.back() != '_')
                syllables.back().Text += '_';
            continue;
        }
        bool joins = text.find('_') != std::string::npos || EndsWithWordHyphen(text);
        const std::string *next = i + 1 < lyrics.size() ? &lyrics[i + 1]->Text : nullptr;
        if (!joins && marked && next && IsSungLyric(*next))
            joins = byLeading ? !StartsLyricWord(*next) : !EndsLyricWord(text);
        std::string shown = text;
        std::erase(shown, '_');
        if (EndsWithWordHyphen(shown))
            shown.pop_back();
        const size_t first = shown.find_first_not_of(" /\\\t\r\n");
        shown = shown.substr(first, shown.find_last_not_of(" \t\r\n") + 1 - first);
        syllables.push_back({lyrics[i], lyrics[i]->Tick, joins ? shown + '_' : shown});
    }
    if (!syllables.empty() && syllables.back().Text.back() == '_')
        syllables.back().Text.pop_back();
    return syllables;
}

}   // namespace

TSmfImport::TSmfImport(TTapeSong &song, const TSmfImportOptions &options, const TInstrLib *library)
    : TSmfReader(song, options.Read), importOptions_(options), library_(library)
{
}

TSmfReadResult TSmfImport::ImportFile(const std::string &path)
{
    // The song is named after the file, without its folder.
    const size_t slash = path.find_last_of('/');
    song_.SongName = slash == std::string::npos ? path : path.substr(slash + 1);
    song_.DisplayTitle = song_.SongName;
    std::unique_ptr<TFileBytes> file;
    try {
        file = std::make_unique<TFileBytes>(path, MaxMidiFileBytes);
    } catch (const SonaviaError &e) {
        log_.clear();
        ClearImportedSong(song_);
        const TSmfReadResult result =
            Refusal(TSmfIssue::NotFound, std::string("The MIDI file cannot be read: ") + e.what());
        LogMessages(result);
        return result;
    }
    return ImportMemory(file->Bytes());
}

TSmfReadResult TSmfImport::ImportMemory(std::span<const uint8_t> bytes)
{
    log_.clear();
    chunksDone_ = 0;
    trackLinePending_ = false;
    outline_ = OutlineSmfChunks(bytes);
    options_ = importOptions_.Read;
    OnLog = [this](const std::string &line) { AddReaderLog(line); };
    PrepareTracks();
    if (outline_.Format == 1) {
        trackLine_ = log_.size();
        trackLinePending_ = true;
        AddLog(TrackLogLine(1));
    }
    TSmfReadResult result;
    try {
        result = ReadMemory(bytes);
    } catch (...) {
        ClearImportedSong(song_);
        throw;
    }
    LogMessages(result);
    if (!result.Ok())
        ClearImportedSong(song_);
    return result;
}

void TSmfImport::PrepareTracks()
{
    for (int t = 1; t <= TTapeSong::TrackCount; ++t) {
        TTrackHeader &track = *song_.Track(t);
        if (track.Condition != TTrackHeader::NTC_NoneOnly)
            track.Setup("", 2, 0, TTrackHeader::NTC_NoneOnly, 0, 0, nullptr, true);
    }
    song_.Track(1)->Setup("RECORD", 0, 0, TTrackHeader::NTC_NoneOnly, 100, 0, nullptr, true);
}

void TSmfImport::AddLog(const std::string &line)
{
    SetLogLine(log_.size(), line);
}

// The lines of a chunk between track chunks go before the line of the track
// chunk still to come.
void TSmfImport::AddReaderLog(const std::string &line)
{
    if (!trackLinePending_ || trackLine_ + 1 != log_.size()) {
        AddLog(line);
        return;
    }
    const std::string pending = log_.back();
    SetLogLine(trackLine_, line);
    trackLine_ = log_.size();
    AddLog(pending);
}

void TSmfImport::SetTrackDoneLine(const std::string &line)
{
    if (trackLinePending_)
        SetLogLine(trackLine_, line);
    else
        AddLog(line);
    trackLinePending_ = false;
}

void TSmfImport::SetLogLine(size_t index, const std::string &line)
{
    if (index < log_.size())
        log_[index] = line;
    else
        log_.push_back(line);
    if (OnImportLog)
        OnImportLog(index, line);
}

void TSmfImport::LogMessages(const TSmfReadResult &result)
{
    for (const TSmfMessage &message : result.Messages)
        AddLog(message.Text);
}

void TSmfImport::FinishTrackChunk()
{
    TSmfReader::FinishTrackChunk();
    ++chunksDone_;
    if (!result_.HeaderRead || result_.Format != 1)
        return;
    const size_t index = size_t(chunksDone_ - 1);
    const int64_t size = index < outline_.TrackLengths.size() ? outline_.TrackLengths[index] : 0;
    SetTrackDoneLine(TrackDoneLogLine(chunksDone_, TrackNameText(ChunkTrack()), size));
    trackLine_ = log_.size();
    trackLinePending_ = true;
    AddLog(TrackLogLine(chunksDone_ + 1));
}

void TSmfImport::FinishSong()
{
    TSmfReader::FinishSong();
    if (result_.Format == 1) {
        SetTrackDoneLine(TrackDoneLogLine(chunksDone_ + 1, "", 0));
    } else if (result_.Format == 0) {
        for (int t = FirstTrack; t <= LastTrack; ++t)
            if (song_.Track(t)->Parts->Count() > 0)
                AddLog(CheckTrackLogLine(t));
    }
    AssignInstruments();
    if (song_.KaraokeList.Empty() && (KaraokeFile() || TextEventsAreLyrics(song_.ChordList, song_.ppQTickerRes))) {
        KaraokeFromTextEvents();
        song_.ChordList.ClearItems();
    } else if (!song_.KaraokeList.Empty()) {
        DropTextsDoublingLyrics();
    }
    TakeFileTextsFromLyrics();
    GiveVoicesTheirLyrics();
    TakeLyricMarks();
    if (importOptions_.DeleteInfoLyrics && !song_.KaraokeList.Empty())
        DeleteInfoLyrics();
    if (result_.Format == 0 && !song_.SysExColl.Empty()) {
        song_.MoveSongSysexToPart();
        song_.SysExColl.ClearItems();
    }
    LimexInstruments();
    if (!KeySignatureRead())
        KeysFromNotes();
    BuildWorkScore();
}

// A file without a key signature gets the keys its notes are in.
void TSmfImport::KeysFromNotes()
{
    const std::vector<TKeyAtBar> keys = FindKeys(song_, PitchedNotesOf(song_));
    if (keys.empty() || (keys.size() == 1 && keys.front().Key == 0))
        return;
    song_.TuneList.SetFirstKey(keys.front().Key);
    for (size_t i = 1; i < keys.size(); ++i)
        song_.TuneList.SetKeyAtBar(keys[i].Bar, song_.TaktArtList.BarToTick(keys[i].Bar), keys[i].Key);
    AddLog("No key signature in the file: " + std::to_string(keys.size()) + (keys.size() == 1 ? " key" : " keys") +
           " found from the notes.");
}

// Every track with a part, and every track up to the last one a channel or
// chunk opened, gets the program met (or 0), its instrument and a name.
void TSmfImport::AssignInstruments()
{
    const TOutDevice *device = library_ ? library_->CurrentOutDevice() : nullptr;
    for (int t = FirstTrack; t <= LastTrack; ++t) {
        TTrackHeader &track = *song_.Track(t);
        if (t > NextTrack() && track.Parts->Count() == 0)
            continue;
        const uint8_t program = TrackProgram(t) == Unset ? 0 : TrackProgram(t);
        track.SetupByte = program;
        if (device)
            track.AssignInstrumentFromProgram(program, *device);
        // A name made up here is the program's, which a MIDI file written
        // from the song leaves out; a name from the file is the track's.
        const bool unnamed = track.TrackName.empty();
        NameTrackAfterInstrument(t);
        if (unnamed)
            track.MadeUpName = track.TrackName;
    }
}

void TSmfImport::NameTrackAfterInstrument(int trackNr)
{
    TTrackHeader &track = *song_.Track(trackNr);
    if (!track.TrackName.empty() || track.Parts->Count() == 0)
        return;
    if (track.MidiChannel == ImportDrumChannel) {
        if (!track.InstrDef->FamilyName.empty()) {
            track.TrackName = track.InstrDef->FamilyName;
        } else {
            track.InstrDef = TInstrDef::CreateDrums();
            track.InstrDef->InstrName = track.InstrDef->FamilyName;
        }
        track.TrackType = 1;
        return;
    }
    // Without a device that names the program's instrument, its General MIDI name.
    const TOutDevice *device = library_ ? library_->CurrentOutDevice() : nullptr;
    const auto programs = GMPrograms();
    TInstrDef probe;
    if ((!device || !device->InstrDefForProgram(track.SetupByte, probe)) && track.SetupByte < programs.size()) {
        track.TrackName = programs[track.SetupByte];
        return;
    }
    track.TrackName = track.InstrDef->InstrName.empty() ? track.InstrDef->FamilyName : track.InstrDef->InstrName;
}

bool TextEventsAreLyrics(const TStrCounterColl &texts, int32_t quarter)
{
    // Syllables come many, short, at many ticks, a bar apart at most on
    // average, and mostly name no chord; section names, remarks and a chord
    // track's names are left as they are.
    constexpr int FewestSyllables = 8;
    constexpr size_t LongestAverage = 10;
    int syllables = 0, chordNames = 0, ticks = 0;
    size_t letters = 0;
    int32_t firstTick = -1, lastTick = -1;
    for (int i = 0; i < texts.Count(); ++i) {
        const TStrCounter &entry = *texts.Entry(i);
        if (entry.Tick == 0 || IsInfoLyric(entry.Text))
            continue;
        ++syllables;
        letters += entry.Text.size();
        chordNames += IsChordSymbolText(entry.Text) ? 1 : 0;
        ticks += entry.Tick != lastTick ? 1 : 0;
        if (firstTick < 0)
            firstTick = entry.Tick;
        lastTick = entry.Tick;
    }
    if (ticks < FewestSyllables || chordNames * 2 >= syllables || letters > LongestAverage * size_t(syllables))
        return false;
    const int64_t bars = (int64_t(lastTick) - firstTick) / (4 * int64_t(std::max<int32_t>(quarter, 1))) + 1;
    return syllables >= bars;
}

// A karaoke file without lyric events carries its syllables as text events;
// "@" and "%" texts are file information. In format 1 the syllables are the
// texts of the chunk that holds most of them: a text of another chunk (a
// note on the file at the start of its conductor) stays a text of the file,
// never sung.
void TSmfImport::KaraokeFromTextEvents()
{
    const auto information = [](const std::string &text) {
        return Contains(text, "@") || Contains(text, "%-") || Contains(text, "%+");
    };
    std::map<const TStrCounter *, int> chunkOf;
    std::map<int, int> textsOf;
    for (const TLyricSource &source : TextSources()) {
        chunkOf[source.Entry] = source.Track;
        if (!information(source.Entry->Text))
            ++textsOf[source.Track];
    }
    int words = -1, most = 0;
    for (const auto &[track, count] : textsOf)
        if (count > most) {
            words = track;
            most = count;
        }
    for (int i = 0; i < song_.ChordList.Count(); ++i) {
        const TStrCounter &entry = *song_.ChordList.Entry(i);
        if (information(entry.Text))
            continue;
        if (const auto chunk = chunkOf.find(&entry); chunk != chunkOf.end() && chunk->second != words) {
            int index = -1;
            song_.MetaEvents.InsertEntry(std::make_unique<TMetaStrCounter>(entry.Tick, uint8_t(0x01),
                                                                           reinterpret_cast<const uint8_t *>(entry.Text.data()),
                                                                           int32_t(entry.Text.size())),
                                         index);
            continue;
        }
        song_.KaraokeList.AddText(entry.Tick, 0, entry.Text, false);
    }
}

// A karaoke file may give its syllables twice, as lyric and as text events:
// a text at a syllable's tick saying the same is no chord name.
void TSmfImport::DropTextsDoublingLyrics()
{
    const auto bare = [](std::string text) {
        std::erase_if(text, [](char c) { return c == ' ' || c == '/' || c == '\\' || c == '\r' || c == '\n'; });
        return text;
    };
    TStrCounterColl &texts = song_.ChordList;
    for (int i = texts.Count() - 1; i >= 0; --i) {
        const TStrCounter &entry = *texts.Entry(i);
        const std::string said = bare(entry.Text);
        const TStrCounter *lyric = nullptr;
        int at = -1;
        if (said.empty() || song_.KaraokeList.FindFirstAtOrAfter(entry.Tick, lyric, at) < 0)
            continue;
        for (; at < song_.KaraokeList.Count() && song_.KaraokeList.Entry(at)->Tick == entry.Tick; ++at)
            if (bare(song_.KaraokeList.Entry(at)->Text) == said) {
                texts.DeleteItem(i);
                break;
            }
    }
}

namespace {

// A text of several words: a sentence, no sung syllable.
bool ReadsAsSentence(const std::string &text)
{
    int words = 0;
    bool inWord = false;
    for (const char c : text) {
        const bool blank = c == ' ' || c == '\t' || c == '/' || c == '\\' || c == '\r' || c == '\n';
        words += !blank && !inWord ? 1 : 0;
        inWord = !blank;
    }
    return words >= 3;
}

}  // namespace

// File information given as lyrics is no sung word: in format 1 the lyrics of
// a chunk that plays no notes beside the chunk holding most syllables (a note
// on the file in the conductor), and in any file a sentence before the first
// note. They become texts of the file, never syllables of the lyric row.
void TSmfImport::TakeFileTextsFromLyrics()
{
    TStrCounterColl &karaoke = song_.KaraokeList;
    if (karaoke.Empty())
        return;
    std::map<int, int> sungBy;
    for (const TLyricSource &source : LyricSources())
        if (IsSungLyric(source.Entry->Text))
            ++sungBy[source.Track];
    int words = -1, most = 0;
    for (const auto &[track, count] : sungBy)
        if (count > most) {
            words = track;
            most = count;
        }
    std::vector<const TStrCounter *> information;
    for (const TLyricSource &source : LyricSources())
        if (source.Track == FirstTrack && source.Track != words && TrackOnsetTicks(*song_.Track(source.Track)).empty())
            information.push_back(source.Entry);
    int32_t firstNote = INT32_MAX;
    for (int t = FirstTrack; t <= LastTrack; ++t)
        if (const std::vector<int32_t> onsets = TrackOnsetTicks(*song_.Track(t)); !onsets.empty())
            firstNote = std::min(firstNote, onsets.front());
    // Sung words may come a little early, never a quarter before their note.
    const int64_t before = int64_t(firstNote) - song_.ppQTickerRes;
    for (int i = 0; i < karaoke.Count() && karaoke.Entry(i)->Tick < before; ++i)
        if (ReadsAsSentence(karaoke.Entry(i)->Text) && !IsInfoLyric(karaoke.Entry(i)->Text))
            information.push_back(karaoke.Entry(i));
    std::sort(information.begin(), information.end());
    for (int i = karaoke.Count() - 1; i >= 0; --i) {
        const TStrCounter &entry = *karaoke.Entry(i);
        if (!std::binary_search(information.begin(), information.end(), &entry))
            continue;
        if (!IsInfoLyric(entry.Text)) {
            int index = -1;
            song_.MetaEvents.InsertEntry(
                std::make_unique<TMetaStrCounter>(entry.Tick, uint8_t(0x01),
                                                  reinterpret_cast<const uint8_t *>(entry.Text.data()),
                                                  int32_t(entry.Text.size())),
                index);
        }
        karaoke.DeleteItem(i);
    }
}

// Where several tracks with notes carry lyric events of their own (a choir,
// a duet), the top voice's words stay the karaoke line and every other
// voice's sung syllables become verse 1 of its own part, each under the note
// it is sung to; their line marks go, their information texts stay.
void TSmfImport::GiveVoicesTheirLyrics()
{
    std::map<int, std::vector<const TStrCounter *>> voices;
    for (const TLyricSource &source : LyricSources())
        voices[source.Track].push_back(source.Entry);
    std::erase_if(voices, [&](const auto &voice) {
        return TrackOnsetTicks(*song_.Track(voice.first)).empty() ||
               std::none_of(voice.second.begin(), voice.second.end(),
                            [](const TStrCounter *entry) { return IsSungLyric(entry->Text); });
    });
    if (voices.size() < 2)
        return;
    int melody = 0, melodyKey = -1;
    for (const auto &[track, lyrics] : voices)
        if (const int key = VoiceMiddleKey(*song_.Track(track)); key > melodyKey) {
            melody = track;
            melodyKey = key;
        }
    std::vector<const TStrCounter *> moved;
    for (const auto &[track, lyrics] : voices) {
        if (track == melody)
            continue;
        TTrackHeader &header = *song_.Track(track);
        const std::vector<int32_t> onsets = TrackOnsetTicks(header);
        for (const TVoiceSyllable &syllable : VerseSyllablesOf(lyrics)) {
            const int32_t tick = SyllableTickNear(onsets, syllable.Tick, song_.ppQTickerRes);
            TPart *part = nullptr;
            for (int p = 0; p < header.Parts->Count(); ++p)
                if (header.Parts->Part(p)->PartStart <= tick)
                    part = header.Parts->Part(p);
            if (!part)
                continue;   // before the voice's first part: it stays a karaoke syllable
            part->Lyrics->AddText(tick - part->PartStart, 1, syllable.Text, false);
            moved.push_back(syllable.Source);
        }
        for (const TStrCounter *entry : lyrics)
            if (!IsSungLyric(entry->Text) && !IsInfoLyric(entry->Text))
                moved.push_back(entry);
    }
    std::sort(moved.begin(), moved.end());
    TStrCounterColl &karaoke = song_.KaraokeList;
    for (int i = karaoke.Count() - 1; i >= 0; --i)
        if (std::binary_search(moved.begin(), moved.end(), karaoke.Entry(i)))
            karaoke.DeleteItem(i);
}

// The karaoke marks before a syllable, "/" a new line and "\\" a new verse,
// become line breaks of the lyrics; the syllable starts a word. A mark
// within a syllable is a blank.
void TSmfImport::TakeLyricMarks()
{
    TStrCounterColl &lyrics = song_.KaraokeList;
    for (int i = 0; i < lyrics.Count(); ++i) {
        TStrCounter &entry = *lyrics.Entry(i);
        std::string &text = entry.Text;
        if (text.empty() || IsInfoLyric(text))
            continue;
        std::replace_if(text.begin() + 1, text.end(), [](char c) { return c == '/' || c == '\\'; }, ' ');
        if (text[0] != '/' && text[0] != '\\')
            continue;
        const std::string mark = text[0] == '/' ? "\r" : "\n";
        if (text.size() == 1) {
            text = mark;
            continue;
        }
        text[0] = ' ';
        lyrics.Insert(i, TStrCounter::CreateText(entry.Tick, mark, 0, 0, false));
        ++i;
    }
}

void TSmfImport::DeleteInfoLyrics()
{
    TStrCounterColl &lyrics = song_.KaraokeList;
    int i = 0;
    while (i < lyrics.Count() && lyrics.Entry(i)->Tick == 0) {
        if (IsInfoLyric(lyrics.Entry(i)->Text))
            lyrics.DeleteItem(i);
        else
            ++i;
    }
}

// A file made for the style setup takes its instruments from the setup device.
void TSmfImport::LimexInstruments()
{
    if (!LimexSetup() || !library_)
        return;
    const TOutDevice *device = library_->FindStyleSetupDevice();
    if (!device)
        return;
    for (int t = FirstTrack; t <= LastTrack; ++t)
        song_.Track(t)->AssignInstrumentFromProgram(TrackProgram(t), *device);
}

void TSmfImport::BuildWorkScore()
{
    song_.WorkScore.reset();
    try {
        BuildScoreData(song_, true, TSongScoreDefaults::FromPrintInfos(DefaultPrintInfos));
    } catch (const SonaviaError &e) {
        Message(TSmfIssue::BadEventData, std::string("The working score could not be built: ") + e.what());
    }
}

void ClearImportedSong(TTapeSong &song)
{
    song.ppQTickerRes = 96;
    song.BeatStyle = 2;
    song.FromMidiFile = false;
    song.WorkScore.reset();
    song.MarkedList.UnmarkAll();
    song.SelectedParts.ClearItems();
    for (int i = 0; i < TTapeSong::TrackCount; ++i)
        song.Tracks[size_t(i)] = std::make_unique<TTrackHeader>(uint8_t(i + 1));
    song.Track(1)->Setup("RECORD", 2, 0, 0, 100, 0, nullptr, true);
    song.TaktArtList.ClearItems();
    song.TaktArtList.RecalcTicks(96);
    song.TaktArtList.Add(std::make_unique<TTaktArtFeld>(0, NoTick, 1028, 1, TTaktArtListe::LastBarBuilt, 0));
    song.TuneList.ClearItems();
    song.TuneList.Add(std::make_unique<TTonartObj>(1, 0, 0));
    song.GlobalCtrlColl.ClearItems();
    song.GlobalCtrlColl.DefaultTempo = song.MasterTempo;
    song.KaraokeList.ClearItems();
    song.ChordList.ClearItems();
    song.DisplayChordList.ClearItems();
    song.MetaEvents.ClearItems();
    song.SysExColl.ClearItems();
    song.StyleSections.reset();
    song.HasStyleSections = false;
}
