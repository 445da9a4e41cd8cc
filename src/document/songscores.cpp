// The song's default score arrangement and its chord-text operations.
#include "document/songscores.h"

#include "foundation/errors.h"
#include "layout/printsection.h"
#include "notation/chords.h"
#include "notation/griplibrary.h"
#include "song/document/part.h"
#include "document/song.h"
#include "song/document/startglobals.h"
#include "song/document/track.h"
#include "song/maps/keysigmap.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace {

constexpr int DrumChannel = 9;

int32_t LastPartEndBar(const TTrackHeader &track)
{
    int32_t end = 0;
    for (int i = 0; i < track.Parts->Count(); ++i) {
        const TPart *part = track.Parts->Part(i);
        end = std::max(end, part->StartTaktNr + part->TaktNum);
    }
    return end;
}

std::string WithoutBlanksAndDots(const std::string &text)
{
    std::string result;
    for (char c : text)
        if (c != ' ' && c != '.')
            result += c;
    return result;
}

// The entry's chord transposed in the key; the text unchanged when its
// chord name is empty or does not parse.
void TransposeEntry(TStrCounter &entry, int32_t semitones, bool showH, uint8_t key)
{
    std::string name = ChordTextNamePart(entry.GetText());
    if (name.empty())
        return;
    TChordSymbolRec rec;
    std::string text = name;
    if (!ParseChordSymbol(rec, text, showH) || rec.NoChord)
        return;
    const int32_t step = (semitones % 12 + 12) % 12;
    TransposeChord(rec, text, 0, step, showH, KeyUsesSharps(key), key, 0, false);
    FormatChordSymbol(rec, text, false);
    entry.SetText(text);
}

const TPrintTrackList *Arrangement0Tracks(const TRegisterCollection &arrangements)
{
    const TRegisterObject *entry = arrangements.Count() > 0 ? arrangements.Entry(0) : nullptr;
    if (!entry || entry->RegTyp != rkScore || !entry->Score)
        return nullptr;
    return entry->Score->PrintSection->PrintTrackList.get();
}

} // namespace

TSongScoreDefaults TSongScoreDefaults::FromPrintInfos(const TPrintInfos &infos)
{
    TSongScoreDefaults d;
    d.yFirst = infos.TopSpacing;
    d.yNext = infos.BottomSpacing;
    d.ySec = infos.SplitSpacing;
    d.yText = infos.TextSpacing;
    d.yChord = infos.ChordSpacing;
    d.Lyrics = infos.ShowKaraoke;
    d.Chords = infos.ShowChords;
    d.Strophen = infos.ShowLyrics;
    return d;
}

TPrintTrackObject &AddPrintTrack(TScoreData &score, const TTrackHeader &track, uint8_t keyType, int32_t yFirst,
                                 int32_t yChord, int32_t yText, int32_t ySec, int32_t yNext, bool brindoSong,
                                 const TSongScoreDefaults &defaults)
{
    TPrintTrackSource source;
    source.TrackNr = track.TrackNr;
    source.LyricsOn = track.LyricsOn;
    source.ChordsOn = track.ChordsOn;
    source.GitiChordsOn = track.GitiChordsOn;
    source.Name = track.TrackName;
    source.Tuning = track.Tabs;
    source.TabIdx = track.TabIdx;
    source.Voices = track.Voices;
    auto created = std::make_unique<TPrintTrackObject>(&source, keyType, yFirst, yNext, ySec, yText, yChord);
    TPrintTrackObject &printTrack = *created;
    TPrintTrackList &list = *score.PrintSection->PrintTrackList;
    list.Add(std::move(created));

    printTrack.TrackTitle = track.TrackName;
    if (brindoSong) {
        printTrack.Lyrics = printTrack.Chords = printTrack.Strophen = true;
    } else if (list.Count() == 1) {
        printTrack.Lyrics = defaults.Lyrics;
        printTrack.Chords = defaults.Chords;
        printTrack.Strophen = defaults.Strophen;
    } else {
        printTrack.Lyrics = printTrack.Chords = printTrack.Strophen = false;
    }
    printTrack.GlobSymb = false;
    printTrack.Volten = false;
    printTrack.TrackH = printTrack.yFirst + printTrack.yNext;
    if (StaffHasSecondStaff(printTrack.KeyType))
        printTrack.TrackH += printTrack.ySec;
    score.LineList->AddTrack(track.TrackNr);
    return printTrack;
}

bool StaffFromNoteRange(TTrackHeader &track, const TPart &part, int32_t &yNext, int32_t &yFirst)
{
    int lowest = 0, highest = 0;
    if (!part.KeyRange(lowest, highest))
        return false;
    if (lowest > 44 || (highest >= 66 && track.KeyTyp == 1)) {
        if (highest < 84)
            yFirst = 80;
        if (lowest > 56)
            yNext = 120;
    } else if (highest < 66) {
        track.KeyTyp = 2;
        if (highest < 62)
            yFirst = 80;
        if (lowest > 38)
            yNext = 120;
    } else {
        track.SplitKey = 54;
        track.KeyTyp = 1;
        if (highest < 84)
            yFirst = 80;
        if (lowest > 38)
            yNext = 120;
    }
    return true;
}

TScoreData &BuildDefaultArrangement(TTapeSong &song, TRegisterCollection &arrangements, const std::string &fileName,
                                    const TSongScoreDefaults &defaults)
{
    auto score = std::make_unique<TScoreData>(rkScore);
    score->PrintSection->Ti1 = std::filesystem::path(fileName).stem().string();
    song.MasterTempo = song.TempoAt(0);

    int32_t endBar = 0;
    for (int t = 1; t <= TTapeSong::TrackCount; ++t) {
        TTrackHeader &track = *song.Track(t);
        const bool drum = track.MidiChannel == DrumChannel;
        if (drum)
            track.KeyTyp = 8;
        if (!track.ShowInMainScore)
            continue;
        if (track.Parts->Count() == 0) {
            track.ShowInMainScore = false;
            continue;
        }
        int32_t yFirst = drum ? 80 : defaults.yFirst;
        int32_t yNext = drum ? 120 : defaults.yNext;
        if (!drum)
            for (int i = 0; i < track.Parts->Count(); ++i)
                if (StaffFromNoteRange(track, *track.Parts->Part(i), yNext, yFirst))
                    break;
        AddPrintTrack(*score, track, track.KeyTyp, yFirst, defaults.yChord, defaults.yText, defaults.ySec, yNext,
                      false, defaults);
        endBar = std::max(endBar, LastPartEndBar(track));
    }

    if (score->PrintSection->PrintTrackList->Count() == 0) {
        // An empty song prints one instrument track with a part to write into.
        constexpr int FallbackTrack = 7;
        constexpr int32_t FallbackBars = 36;
        TTrackHeader &track = *song.Track(FallbackTrack);
        track.Setup("Instrument", 2, 1, 0, 100, 0, nullptr, true);
        if (track.Parts->Count() == 0) {
            int index = 0;
            track.CreatePart("A", 0, song.TaktArtList.BarToTick(FallbackBars + 1) - 1, song.BeatStyle, FallbackBars,
                             0, index);
        }
        AddPrintTrack(*score, track, track.KeyTyp, defaults.yFirst, defaults.yChord, defaults.yText, defaults.ySec,
                      defaults.yNext, false, defaults);
        endBar = LastPartEndBar(track);
    }

    score->SetNoteSizeForTrackCount();
    endBar = std::max<int32_t>(endBar, 10);
    score->FieldList->AddBars(0, endBar);

    TScoreData &result = *score;
    arrangements.Add(std::make_unique<TRegisterObject>("Arrange", std::move(score), rkScore));
    return result;
}

void TransposeChords(TTapeSong &song, int32_t semitones, int32_t from, bool showH, bool rangeMode, int32_t to)
{
    TStrCounterColl &chords = rangeMode ? song.ChordList : song.DisplayChordList;
    for (int i = 0; i < chords.Count(); ++i) {
        TStrCounter &entry = *chords.Entry(i);
        if (rangeMode && (entry.Tick < from || entry.Tick >= to))
            continue;
        uint8_t key = song.TuneList.KeyAtBar(song.TaktArtList.BarAtTick(entry.Tick));
        if (!rangeMode)
            key = TransposeKey(key, semitones, false);
        TransposeEntry(entry, semitones, showH, key);
    }
}

std::string GripLibraryFile(const std::string &guitarFile, const std::string &ukuleleFile, bool useUkulele,
                            const std::string &defaultGuitarFile)
{
    std::error_code error;
    const std::string &chosen = useUkulele ? ukuleleFile : guitarFile;
    if (!chosen.empty() && std::filesystem::is_regular_file(chosen, error))
        return chosen;
    if (std::filesystem::is_regular_file(defaultGuitarFile, error))
        return defaultGuitarFile;
    return {};
}

void AttachChordGrips(TStrCounterColl &chords, const TGripGrid &grid, bool showH)
{
    for (int i = 0; i < chords.Count(); ++i) {
        TStrCounter &entry = *chords.Entry(i);
        const std::string name = WithoutBlanksAndDots(ChordTextNamePart(entry.GetText()));
        TChordSymbolRec rec;
        std::string root = name;
        if (name.empty() || !ParseChordSymbol(rec, root, showH) || rec.NoChord)
            continue;
        const TGitiObject *grip = FindGripForChord(rec, grid);
        if (grip)
            entry.SetText(name + "@" + grip->GripCode());
    }
}

bool AnyPendingUnprinted(const TRegisterCollection &arrangements, const TPendingTracks &pending)
{
    const TPrintTrackList *printed = Arrangement0Tracks(arrangements);
    if (!printed)
        return false;
    for (int t = 2; t <= int(pending.size()); ++t)
        if (pending[size_t(t - 1)] && !printed->HasTrack(t))
            return true;
    return false;
}

void ClearPendingUnprinted(const TRegisterCollection &arrangements, TPendingTracks &pending)
{
    const TPrintTrackList *printed = Arrangement0Tracks(arrangements);
    if (!printed)
        return;
    for (int t = 1; t <= int(pending.size()); ++t)
        if (!printed->HasTrack(t))
            pending[size_t(t - 1)] = false;
}

void ApplyScoreTrackSettings(const TScoreData &workScore, TTapeSong &song, bool lineEditor)
{
    for (int t = 1; t <= TTapeSong::TrackCount; ++t)
        song.Track(t)->ShowInMainScore = false;
    const TPrintTrackList &list = *workScore.PrintSection->PrintTrackList;
    for (int i = 0; i < list.Count(); ++i) {
        const TPrintTrackObject &p = *list.Track(i);
        TTrackHeader *track = song.Track(p.TrackNr);
        if (!track)
            throw ERangeError("Print track of track " + std::to_string(p.TrackNr) + " outside 1..64");
        track->ShowInMainScore = true;
        track->KeyTyp = p.KeyType;
        track->SplitKey = p.SplitKey;
        track->Transpose = p.Transpose;
        track->ChordsOn = p.Chords;
        track->LyricsOn = p.Lyrics;
        if (lineEditor) {
            track->yFirst = p.LEyFirst;
            track->yNext = p.LEyNext;
            track->ySec = p.LEySec;
            track->yText = p.LEyText;
            track->yChord = p.LeyChord;
        } else {
            track->yFirst = p.yFirst;
            track->yNext = p.yNext;
            track->ySec = p.ySec;
            track->yText = p.yText;
            track->yChord = p.yChord;
        }
        track->MapNr = p.NoteMap && p.LegacyMapId != -1 ? p.LegacyMapId : -1;
        track->ShowNoteType = p.ShowNoteSymb;
        track->FromLastLine = p.FromLast;
        track->ToNextLine = p.ToNext;
        track->SmallNoten = p.SmallNote;
        track->ShowSingleNoten = p.SingleNote;
    }
}

void DetectBrindoSong(TTapeSong &song)
{
    for (int i = 0; i < song.MetaEvents.Count(); ++i) {
        std::string text = song.MetaEvents.Entry(i)->GetDataText();
        std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        if (text.find("brindo") != std::string::npos) {
            song.BrindoSong = true;
            return;
        }
    }
}

TScoreData *UpdateArrangementZero(TTapeSong &song, TRegisterCollection &arrangements, TPendingTracks &pending,
                                  const TSongScoreDefaults &defaults)
{
    if (!Arrangement0Tracks(arrangements))
        return nullptr;
    TScoreData &score = *arrangements.Entry(0)->Score;
    const int32_t oldEnd = score.FieldList->EndSongBar();
    int32_t endBar = oldEnd;
    bool added = false;
    for (int t = 2; t <= int(pending.size()); ++t) {
        if (!pending[size_t(t - 1)])
            continue;
        pending[size_t(t - 1)] = false;
        if (score.PrintSection->PrintTrackList->HasTrack(t))
            continue;
        TTrackHeader &track = *song.Track(t);
        AddPrintTrack(score, track, track.KeyTyp, defaults.yFirst, defaults.yChord, defaults.yText, defaults.ySec,
                      defaults.yNext, song.BrindoSong, defaults);
        endBar = std::max(endBar, LastPartEndBar(track));
        added = true;
    }
    if (endBar > oldEnd)
        score.FieldList->AddBars(oldEnd, endBar);
    if (added)
        score.SetNoteSizeForTrackCount();
    return &score;
}
