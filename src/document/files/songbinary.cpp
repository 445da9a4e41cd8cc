// The song's binary forms: the record of header type 4 (written and read)
// and the older records of header types 1 and 2, and 3 (read).
#include "document/files/songfile.h"
#include "layout/scoredata.h"

#include "document/files/songload.h"
#include "document/song.h"
#include "document/songscores.h"
#include "foundation/codepage.h"
#include "foundation/errors.h"
#include "foundation/recordtags.h"
#include "foundation/stream.h"
#include "foundation/tickresolution.h"
#include "foundation/valuestream.h"
#include "foundation/woxlist.h"
#include "layout/printsection.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/document/startglobals.h"
#include "song/events/textcolls.h"
#include "song/listheader.h"
#include "song/maps/keysigmap.h"
#include "song/maps/tempomap.h"
#include "song/maps/timesigmap.h"

#include <algorithm>
#include <array>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

constexpr int SongNameChars = 31;
constexpr int32_t StoredTrackCount = 64;
// A stored track holds at least its name, five bytes, an integer and its part list.
constexpr int64_t MinTrackBytes = 12;

TSongScoreDefaults ScoreDefaults() { return TSongScoreDefaults::FromPrintInfos(DefaultPrintInfos); }

// A song as the readers start it: not the empty song of the constructor but
// the zero values of a record not yet read. The program-wide resolution is
// left as it was; only the type-4 reader sets it.
std::unique_ptr<TTapeSong> NewReadSong()
{
    const TTickerResolution resolution = TickerResolution;
    auto song = std::make_unique<TTapeSong>(std::string());
    TickerResolution = resolution;
    song->DisplayTitle.clear();
    song->MasterVolume = 0;
    song->BeatStyle = 0;
    return song;
}

std::string ReadSongName(ValueReader &reader)
{
    return ReadFormatString(reader, reader.Format().Versions[18], SongNameChars);
}

// The stored tracks become tracks firstNumber, firstNumber + 1, ...; those
// beyond 64 are dropped, a track of type 4 becomes an empty track, and
// numbers the file does not fill get empty tracks.
void ReadTracks(ValueReader &reader, TTapeSong &song, int32_t count, int firstNumber)
{
    CheckItemCount(reader, count, MinTrackBytes);
    std::array<bool, TTapeSong::TrackCount> filled{};
    for (int32_t i = 0; i < count; ++i) {
        std::unique_ptr<TTrackHeader> track = TTrackHeader::CreateFromReader(reader);
        const int64_t number = int64_t(firstNumber) + i;
        if (number > TTapeSong::TrackCount)
            continue;
        if (track->TrackType == 4)
            track = std::make_unique<TTrackHeader>(uint8_t(number));
        track->TrackNr = uint8_t(number);
        song.Tracks[size_t(number - 1)] = std::move(track);
        filled[size_t(number - 1)] = true;
    }
    for (int t = 1; t <= TTapeSong::TrackCount; ++t)
        if (!filled[size_t(t - 1)])
            song.Tracks[size_t(t - 1)] = std::make_unique<TTrackHeader>(uint8_t(t));
}

void ReadArrangements(ValueReader &reader, TTapeSong &song)
{
    std::unique_ptr<TRegisterCollection> list = TRegisterCollection::CreateFromReader(reader);
    song.ArrangeList.ClearItems();
    while (list->Count() > 0)
        song.ArrangeList.Add(list->Extract(0));
}

void TakeMarkers4(TRegisterCollection &list)
{
    std::string name;
    for (int i = list.Count() - 1; i >= 0; --i) {
        TRegisterObject *entry = list.Entry(i);
        if (entry->RegTyp == rkTape) {
            list.DeleteItem(i);
        } else if (entry->RegTyp == rkMarker && !entry->Score && i == 2) {
            name = entry->Name;
            list.DeleteItem(i);
        } else if (i == 0 && entry->RegTyp == rkScore) {
            entry->Name = name;
        }
    }
}

void TakeMarkers3(TRegisterCollection &list)
{
    if (list.Count() > 2 && list.Entry(1)->RegTyp == rkTape)
        list.DeleteItem(1);
    std::string name = "Main";
    if (list.Count() > 1 && list.Entry(1)->RegTyp == rkMarker) {
        name = list.Entry(1)->Name;
        list.DeleteItem(1);
    }
    if (list.Count() > 0)
        list.Entry(0)->Name = name;
}

void TakeMarkers12(TTapeSong &song)
{
    TRegisterCollection &list = song.ArrangeList;
    for (int k = 0; k < 2 && list.Count() > 0; ++k) {
        const uint8_t kind = list.Entry(0)->RegTyp;
        if (kind != rkTape && kind != rkMarker)
            break;
        list.DeleteItem(0);
    }
    if (list.Count() == 0)
        BuildDefaultArrangement(song, list, song.SongName, ScoreDefaults());
    else
        list.Entry(0)->Name = "Arrange";
}

// The working score from the tracks or the stored "$TS:" list; the tempo
// map's default is the song's tempo from here on.
void BuildWorkScore(TTapeSong &song)
{
    song.GlobalCtrlColl.DefaultTempo = song.MasterTempo;
    BuildScoreData(song, true, ScoreDefaults());
}

// The common end of the three readers.
void FinishBinarySong(TTapeSong &song, int32_t saveFormat)
{
    CheckSongListTicks(song);
    song.GlobalCtrlColl.DefaultTempo = song.MasterTempo;
    song.MinBarCount = 820;
    song.MinBarCount = song.BarCount();
    song.SoloTrackNr = -1;
    song.Modified = false;
    song.BackupPending = true;
    song.BandModified = false;
    song.MixerCtrl = 255;
    song.BrindoSong = false;
    song.HasStyleSections = false;
    ApplyMinNoteLength(song.NotenMin);
    song.SaveFormat = saveFormat;
}

// The older layouts know only 96 ticks per quarter. The time map's ticks
// are computed for it, whatever resolution the program works at; the
// program's resolution stays as it is.
void TakeOldResolution(TTapeSong &song)
{
    song.ppQTickerRes = 96;
    song.SwingType = 0;
    song.TaktArtList.RecalcTicks(96);
}

// The three bytes, the key map and the tempo map.
void ReadSongTail(ValueReader &reader, TTapeSong &song)
{
    song.SwingOne = reader.ReadByte() != 0;
    song.NotenMin = reader.ReadByte();
    song.NotenIdeal = reader.ReadByte();
    song.TuneList.ReadFrom(reader);
    song.GlobalCtrlColl.ReadFrom(reader);
    CheckSongListTicks(song);
}

// The record keeps a text entry's verse number as an "@" code behind its
// text, which a text holding an "@" code of its own hides from the reader.
bool VerseSurvives(const TStrCounter &entry)
{
    return entry.GetSuffixCode() == 0 || entry.GetText().find('@') == std::string::npos;
}

void CheckTexts(const TStrCounterColl &texts)
{
    for (int i = 0; i < texts.Count(); ++i) {
        const TStrCounter &entry = *texts.Entry(i);
        if (!VerseSurvives(entry))
            throw ERangeError(ErrorText(14230,
                                        "Die Binärform kann die Strophe %1 des Textes '%2' bei Tick %3 nicht "
                                        "speichern; der Song bleibt ungespeichert (Textform wählen).",
                                        std::to_string(entry.GetSuffixCode()), CodePageToUtf8(entry.TextBeforeCode()),
                                        std::to_string(entry.Tick)));
    }
}

// The record's reader refuses a track channel or staff kind above 15, which
// the text form lets through: such a song would give a file that no longer opens.
void CheckTrack(const TTrackHeader &track)
{
    if (track.MidiChannel > 15 || track.KeyTyp > 15)
        throw ERangeError(ErrorText(14231,
                                    "Spur %1: MIDI-Kanal %2 oder Notensystem %3 außerhalb von 0..15; die Binärform "
                                    "kann den Song nicht speichern.",
                                    std::to_string(track.TrackNr), std::to_string(track.MidiChannel),
                                    std::to_string(track.KeyTyp)));
}

// The entries of a list copied in their order.
template <class List> void AddCopies(List &into, const List &from)
{
    for (const auto *entry : from)
        into.Add(std::remove_cvref_t<decltype(*entry)>::CreateCopy(*entry));
}

// A copy of the song holding what the default arrangement's build reads and
// what the record and its text form hold: the build changes the copy alone.
// Without parts, the copy's tracks are headers with empty part lists.
std::unique_ptr<TTapeSong> CopyToBuildOn(const TTapeSong &song, bool withParts)
{
    const TTickerResolution resolution = TickerResolution;
    auto copy = std::make_unique<TTapeSong>(song.SongName);
    TickerResolution = resolution;
    copy->MasterTempo = song.MasterTempo;
    copy->MasterVolume = song.MasterVolume;
    copy->BeatStyle = song.BeatStyle;
    copy->SwingOne = song.SwingOne;
    copy->SwingType = song.SwingType;
    copy->NotenMin = song.NotenMin;
    copy->NotenIdeal = song.NotenIdeal;
    copy->MasterDelta = song.MasterDelta;
    copy->ppQTickerRes = song.ppQTickerRes;
    copy->BrindoSong = song.BrindoSong;
    copy->FromMidiFile = song.FromMidiFile;
    copy->TaktArtList.CopyFrom(song.TaktArtList);
    copy->TuneList.CopyFrom(song.TuneList);
    copy->GlobalCtrlColl.ClearItems();
    AddCopies<TMidiCounterColl>(copy->GlobalCtrlColl, song.GlobalCtrlColl);
    copy->GlobalCtrlColl.DefaultTempo = song.GlobalCtrlColl.DefaultTempo;
    AddCopies(copy->KaraokeList, song.KaraokeList);
    AddCopies(copy->ChordList, song.ChordList);
    AddCopies(copy->DisplayChordList, song.DisplayChordList);
    AddCopies(copy->MetaEvents, song.MetaEvents);
    AddCopies(copy->SysExColl, song.SysExColl);
    for (size_t t = 0; t < song.Tracks.size(); ++t) {
        copy->Tracks[t] = withParts ? TTrackHeader::CreateCopy(*song.Tracks[t])
                                    : TTrackHeader::CreateHeaderCopy(*song.Tracks[t]);
        copy->Tracks[t]->ShowInMainScore = song.Tracks[t]->ShowInMainScore;
    }
    if (song.WorkScore)
        copy->WorkScore = TScoreData::CreateCopy(*song.WorkScore);
    return copy;
}

// The part lists of a song's tracks lent to a copy of its headers, taken
// back from the copy before the copy goes (or when the build fails). A
// track whose notes the build changes gets a copy of its own in between.
class TLentParts {
public:
    TLentParts() = default;
    TLentParts(const TLentParts &) = delete;
    TLentParts &operator=(const TLentParts &) = delete;
    ~TLentParts() { TakeBack(); }

    void Lend(const TTapeSong &from, TTapeSong &to)
    {
        to_ = &to;
        for (size_t t = 0; t < from.Tracks.size(); ++t) {
            to.Tracks[t]->Parts = std::unique_ptr<TPartList>(const_cast<TPartList *>(from.Tracks[t]->Parts.get()));
            lent_[t] = true;
        }
    }
    void TakeBack() noexcept
    {
        if (!to_)
            return;
        for (size_t t = 0; t < lent_.size(); ++t)
            if (lent_[t]) {
                (void)to_->Tracks[t]->Parts.Take().release();
                lent_[t] = false;
            }
        to_ = nullptr;
    }
    std::array<bool, TTapeSong::TrackCount> &Lent() { return lent_; }

private:
    TTapeSong *to_ = nullptr;
    std::array<bool, TTapeSong::TrackCount> lent_{};
};

// The song as the record stores it, made without touching the song: each
// track's header copied with the working score's settings; for a song
// without arrangements, its default arrangement built on a copy. The copy
// reads the song's own parts where the build leaves a track's notes as they
// are, and holds a copy of a track's parts whose notes the build gives
// voices.
class TStoredSong {
public:
    explicit TStoredSong(const TTapeSong &song) : source_(song)
    {
        if (song.ArrangeList.Count() == 0) {
            if (BuildKeepsParts(song)) {
                BuildOnLentParts(song);
            } else {
                built_ = CopyToBuildOn(song, true);
                BuildDefaultArrangement(*built_, built_->ArrangeList, song.SongName, ScoreDefaults());
            }
            if (song.WorkScore)
                ApplyScoreTrackSettings(*song.WorkScore, *built_, false);
            return;
        }
        for (size_t t = 0; t < song.Tracks.size(); ++t) {
            headers_[t] = TTrackHeader::CreateHeaderCopy(*song.Tracks[t]);
            if (song.WorkScore)
                ApplyScoreTrackSettings(*song.WorkScore, *headers_[t], false);
        }
    }

    // The song whose values the record holds: the song itself or its copy.
    const TTapeSong &Song() const { return built_ ? *built_ : source_; }
    // The control texts come from the song's own working score.
    const TScoreData *WorkScore() const { return source_.WorkScore.get(); }
    // A track's header as stored; its parts are those of Song()'s track.
    const TTrackHeader &Header(int trackNr) const
    {
        return built_ ? *built_->Track(trackNr) : *headers_[size_t(trackNr - 1)];
    }
    const TPartList &Parts(int trackNr) const { return *Song().Track(trackNr)->Parts; }

private:
    // The build on a copy of the headers that reads the song's own parts;
    // a track whose notes it gives voices gets a copy of its parts first.
    void BuildOnLentParts(const TTapeSong &song)
    {
        built_ = CopyToBuildOn(song, false);
        lent_.Lend(song, *built_);
        TKeptNoteAttributes copyOnChange(lent_.Lent());
        BuildDefaultArrangement(*built_, built_->ArrangeList, song.SongName, ScoreDefaults(), &copyOnChange);
    }

    const TTapeSong &source_;
    std::unique_ptr<TTapeSong> built_;
    // Declared after built_: the parts go back before the copy is freed.
    TLentParts lent_;
    std::array<std::unique_ptr<TTrackHeader>, TTapeSong::TrackCount> headers_;
};

// Refuses a song the binary form would not hold whole, before anything is written.
void CheckBinaryFormHolds(const TStoredSong &stored)
{
    const TTapeSong &song = stored.Song();
    for (int t = 1; t <= TTapeSong::TrackCount; ++t)
        CheckTrack(stored.Header(t));
    CheckTexts(song.KaraokeList);
    CheckTexts(song.ChordList);
    for (const auto &track : song.Tracks)
        for (int i = 0; i < track->Parts->Count(); ++i)
            CheckTexts(*track->Parts->Part(i)->Lyrics);
    for (int i = 0; i < song.ArrangeList.Count(); ++i) {
        const TRegisterObject *entry = song.ArrangeList.Entry(i);
        if (!entry->Score || !entry->Score->PrintSection || !entry->Score->PrintSection->PrintTrackList)
            continue;
        const TPrintTrackList &list = *entry->Score->PrintSection->PrintTrackList;
        for (int k = 0; k < list.Count(); ++k)
            CheckTexts(*list.Track(k)->FreeTrackTextList);
    }
}

// The arrangements with the marker entries the record carries only in the
// file after the first one: a tape entry and a marker of its name.
void WriteArrangements(const TRegisterCollection &list, ValueWriter &writer)
{
    const TRegisterObject &first = *list.Entry(0);
    WriteListHeader(writer, list.Count() + 2);
    first.WriteTo(writer);
    TRegisterObject("Tape", nullptr, rkTape).WriteTo(writer);
    TRegisterObject(first.Name, nullptr, rkMarker).WriteTo(writer);
    for (int i = 1; i < list.Count(); ++i)
        list.Entry(i)->WriteTo(writer);
}

// The meta list with the control texts the record carries at its start.
void WriteMetaEvents(const TStoredSong &stored, ValueWriter &writer)
{
    const TTapeSong &song = stored.Song();
    TMetaStrCounterColl metas;
    AddCopies(metas, song.MetaEvents);
    if (stored.WorkScore())
        stored.WorkScore()->WriteSongMetaTexts(metas);
    metas.SetTickResolution(song.ppQTickerRes);
    metas.WriteTo(writer);
}

// Track 1 as reading will set it up (see RecordTrackAsStored).
void WriteRecordTrack(const TStoredSong &stored, ValueWriter &writer)
{
    std::unique_ptr<TTrackHeader> track = TTrackHeader::CreateHeaderCopy(stored.Header(1));
    track->ShowInMainScore = false;
    if (stored.Parts(1).Count() == 0)
        SetUpRecordTrack(*track);
    track->WriteTo(writer, stored.Parts(1));
}

void WriteRecord(const TStoredSong &stored, ValueWriter &writer)
{
    CheckBinaryFormHolds(stored);
    const TTapeSong &song = stored.Song();
    writer.WriteWord(rtTapeSong);
    WriteFormatString(writer, song.SongName, SongNameChars);
    WriteVersionedInt(writer, song.MasterTempo);
    // Stored as reading leaves it (normalised: the last field open to the
    // end), the song's own map untouched.
    {
        TMemoryStream bytes;
        {
            ValueWriter copyWriter(bytes);
            song.TaktArtList.WriteTo(copyWriter);
        }
        bytes.Seek(0);
        ValueReader copyReader(bytes);
        TTaktArtListe stored(1028, song.TaktArtList.TicksPerQuarter());
        stored.ReadFrom(copyReader);
        stored.WriteTo(writer);
    }
    WriteArrangements(song.ArrangeList, writer);
    WriteVersionedInt(writer, StoredTrackCount);
    WriteRecordTrack(stored, writer);
    for (int t = 2; t <= TTapeSong::TrackCount; ++t)
        stored.Header(t).WriteTo(writer, stored.Parts(t));
    song.KaraokeList.WriteTo(writer, true);
    song.ChordList.WriteTo(writer, true);
    WriteMetaEvents(stored, writer);
    song.SysExColl.WriteTo(writer);
    writer.WriteByte(song.SwingOne ? 1 : 0);
    writer.WriteByte(song.NotenMin);
    writer.WriteByte(song.NotenIdeal);
    song.TuneList.WriteTo(writer);
    song.GlobalCtrlColl.WriteTo(writer);
    writer.WriteByte(song.SwingType);
    writer.WriteInt32Raw(song.MasterDelta);
}

} // namespace

void WriteBinary(const TTapeSong &song, ValueWriter &writer)
{
    const TStoredSong stored(song);
    WriteRecord(stored, writer);
}

std::unique_ptr<TTapeSong> CreateFromReader4(ValueReader &reader)
{
    const int layout = reader.Format().Versions[2];
    auto song = NewReadSong();
    reader.ReadWord();   // record tag
    song->SongName = ReadSongName(reader);
    song->MasterTempo = ReadFileWidthInt(reader);
    CheckMasterTempo(song->MasterTempo);
    song->TaktArtList.ReadFrom(reader);
    ReadArrangements(reader, *song);
    ReadTracks(reader, *song, ReadFileWidthInt(reader), 1);
    song->KaraokeList.ReadFrom(reader, true);
    song->ChordList.ReadFrom(reader, true);
    song->MetaEvents.ReadFrom(reader);
    song->SysExColl.ReadFrom(reader);
    ReadSongTail(reader, *song);
    if (layout >= 8) {
        song->SwingType = reader.ReadByte();
        if (layout == 8) {
            uint8_t skipped[24];
            reader.Read(skipped, sizeof skipped);
        } else {
            song->MasterDelta = reader.ReadInt32Raw();
        }
    }
    TakeMarkers4(song->ArrangeList);
    BuildWorkScore(*song);
    TakeSongResolution(*song, song->MetaEvents.GetTickResolution());
    song->MetaEvents.RemoveControlTexts();
    FinishBinarySong(*song, 4);
    return song;
}

std::unique_ptr<TTapeSong> CreateFromReader3(ValueReader &reader)
{
    auto song = NewReadSong();
    reader.ReadWord();
    song->SongName = ReadSongName(reader);
    song->MasterTempo = ReadFileWidthInt(reader);
    CheckMasterTempo(song->MasterTempo);
    song->TaktArtList.ReadFrom(reader);
    ReadArrangements(reader, *song);
    ReadTracks(reader, *song, ReadFileWidthInt(reader), 1);
    song->KaraokeList.ReadFrom(reader, true);
    song->ChordList.ReadFrom(reader, true);
    song->MetaEvents.ReadFrom(reader);
    ReadSongTail(reader, *song);
    TakeMarkers3(song->ArrangeList);
    TakeOldResolution(*song);
    BuildWorkScore(*song);
    song->MetaEvents.RemoveControlTexts();
    FinishBinarySong(*song, 3);
    return song;
}

std::unique_ptr<TTapeSong> CreateFromReader12(ValueReader &reader)
{
    const int v = reader.Format().Versions[2];
    auto song = NewReadSong();
    reader.ReadWord();
    song->SongName = ReadSongName(reader);
    const uint8_t initialKey = reader.ReadByte();
    if (v < 3)
        reader.ReadByte();
    song->MasterTempo = v <= 4 ? reader.ReadByte() : ReadFileWidthInt(reader);
    CheckMasterTempo(song->MasterTempo);
    reader.ReadWord();
    song->BeatStyle = reader.ReadByte();
    if (song->BeatStyle > 12)
        song->BeatStyle = 2;
    song->TaktArtList.ReadFrom(reader);
    int32_t trackCount = v == 3 ? 64 : 18;
    if (v >= 4) {
        ReadArrangements(reader, *song);
        trackCount = ReadFileWidthInt(reader);
    }
    ReadTracks(reader, *song, trackCount, v <= 2 ? 2 : 1);
    if (v != 1) {
        song->KaraokeList.ReadFrom(reader, true);
        song->ChordList.ReadFrom(reader, true);
    }
    if (v >= 5) {
        ReadSongTail(reader, *song);
    } else {
        song->SwingOne = false;
        song->NotenMin = 2;
        song->NotenIdeal = 1;
    }
    const uint8_t key = UpgradeKeyIndex(initialKey);
    if (song->TuneList.Count() == 0)
        song->TuneList.Add(std::make_unique<TTonartObj>(1, 0, key));
    else
        song->TuneList.SetFirstKey(key);
    if (v >= 4)
        TakeMarkers12(*song);
    TakeOldResolution(*song);
    BuildWorkScore(*song);
    FinishBinarySong(*song, 2);
    return song;
}

namespace {

// The song's stored form, a failure to build it raised as a write error.
std::unique_ptr<TStoredSong> StoredForm(const TTapeSong &song, const std::string &fileName)
{
    try {
        return std::make_unique<TStoredSong>(song);
    } catch (const EWriteError &) {
        throw;
    } catch (const std::exception &e) {
        throw EWriteError(fileName + ": " + e.what());
    }
}

// Room for the record in memory: a tick's record takes 12 bytes and 9 for
// each message, so 48 hold up to four messages. The ticks are counted, not
// the messages (that would walk every one); room not written is never
// touched, so the estimate is generous.
std::vector<uint8_t> RecordRoom(const TTapeSong &song)
{
    constexpr size_t BytesPerTick = 48;
    size_t ticks = 0;
    for (const auto &track : song.Tracks)
        for (int i = 0; i < track->Parts->Count(); ++i) {
            const TPart &part = *track->Parts->Part(i);
            ticks += size_t(part.Notes->Count()) + size_t(part.Ctrls->Count());
        }
    std::vector<uint8_t> room;
    room.reserve(256 * 1024 + ticks * BytesPerTick);
    return room;
}

// The record of header type 4 with its file header, built in memory: a song
// the binary form cannot hold stops here, before any file is touched.
void WriteRecordBytes(const TStoredSong &stored, TMemoryStream &bytes, const std::string &fileName)
{
    try {
        ValueWriter writer(bytes, TFileFormat::Of(4));
        TFileHeader header(SongFileKind, 4);
        header.WriteTo(writer);
        WriteRecord(stored, writer);
        writer.Flush();
    } catch (const EWriteError &) {
        throw;
    } catch (const std::exception &e) {
        throw EWriteError(fileName + ": " + e.what());
    }
}

// What the record lost: the song read back from the bytes against the song
// as stored, by their text forms (which hold each track's header with the
// working score's settings already). A record that does not read back
// raises EWriteError.
std::vector<std::string> RecordLosses(const TStoredSong &stored, TMemoryStream &bytes, const std::string &fileName)
{
    const TTapeSong &song = stored.Song();
    const TTickerResolution resolution = TickerResolution;
    std::unique_ptr<TTapeSong> back;
    try {
        bytes.Seek(0);
        back = ReadBinarySong(bytes, song.SongName);
    } catch (const SonaviaError &e) {
        TickerResolution = resolution;
        throw EWriteError(SaveRefusal(fileName, ErrorText(14197, "der Song würde aus seiner binären Form nicht "
                                                                 "wieder gelesen (%1)",
                                                          e.what())));
    }
    TickerResolution = resolution;
    back->SongName = song.SongName;   // the file's own name
    return TextFormDifferences(song, *back);
}

} // namespace

std::vector<std::string> BinaryFormLosses(const TTapeSong &song, std::string *eightBit)
{
    const std::unique_ptr<TStoredSong> stored = StoredForm(song, song.SongName);
    TMemoryStream bytes(RecordRoom(song));
    WriteRecordBytes(*stored, bytes, song.SongName);
    // Tagged texts go out in UTF-8: a mark in the record stands in a text
    // the form keeps as bytes.
    if (eightBit) {
        const std::vector<uint8_t> &record = bytes.Bytes();
        *eightBit = ForeignCharacters(std::string_view(reinterpret_cast<const char *>(record.data()), record.size()));
    }
    return RecordLosses(*stored, bytes, song.SongName);
}

std::string BinaryLossMessage(const std::vector<std::string> &losses)
{
    if (losses.empty())
        return {};
    std::string names;
    for (const std::string &key : losses)
        names += (names.empty() ? "" : ", ") + key;
    return "The binary form does not keep every value of the song; it was saved without: " + names +
           " (the text form keeps them).";
}

std::string SaveSongBinary(const std::string &fileName, const TTapeSong &song)
{
    TMemoryStream bytes(RecordRoom(song));
    std::vector<std::string> lost;
    {
        const std::unique_ptr<TStoredSong> stored = StoredForm(song, fileName);
        WriteRecordBytes(*stored, bytes, fileName);
        // What the form could not hold is known before the file is touched;
        // a record that does not read back is not written.
        lost = RecordLosses(*stored, bytes, fileName);
    }
    const std::vector<uint8_t> &record = bytes.Bytes();
    WriteFileAtomically(fileName, std::string_view(reinterpret_cast<const char *>(record.data()), record.size()));
    return BinaryLossMessage(lost);
}
