#include "document/midifiles/smfimport.h"

#include "document/keyfinder.h"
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
#include <cstdio>
#include <cstring>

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
    std::unique_ptr<TSmfFileBytes> file;
    try {
        file = std::make_unique<TSmfFileBytes>(path, MaxMidiFileBytes);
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
    const std::vector<TKeyChange> keys = FindKeys(song_, PitchedNotesOf(song_));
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
        NameTrackAfterInstrument(t);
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
// "@" and "%" texts are file information.
void TSmfImport::KaraokeFromTextEvents()
{
    for (int i = 0; i < song_.ChordList.Count(); ++i) {
        const TStrCounter &entry = *song_.ChordList.Entry(i);
        if (Contains(entry.Text, "@") || Contains(entry.Text, "%-") || Contains(entry.Text, "%+"))
            continue;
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
