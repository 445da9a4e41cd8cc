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

#include <algorithm>
#include <array>
#include <optional>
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

// Refuses a song the binary form would not hold whole, before anything is written.
void CheckBinaryFormHolds(const TTapeSong &song)
{
    for (const auto &track : song.Tracks)
        CheckTrack(*track);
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

// Inserts the entries the record carries only in the file and takes them
// out again, also when writing fails.
class StoredMarkers {
public:
    explicit StoredMarkers(TRegisterCollection &list) : list_(list)
    {
        const std::string name = list.Entry(0)->Name;
        list.Insert(1, std::make_unique<TRegisterObject>("Tape", nullptr, rkTape));
        list.Insert(2, std::make_unique<TRegisterObject>(name, nullptr, rkMarker));
    }
    ~StoredMarkers()
    {
        list_.DeleteItem(2);
        list_.DeleteItem(1);
    }
    StoredMarkers(const StoredMarkers &) = delete;
    StoredMarkers &operator=(const StoredMarkers &) = delete;

private:
    TRegisterCollection &list_;
};

// The control texts the record carries at the start of the meta list, taken
// out again afterwards: only the entries added, so that texts of the song's
// own that look like them stay.
class StoredControlTexts {
public:
    explicit StoredControlTexts(TTapeSong &song) : metas_(song.MetaEvents)
    {
        for (int i = 0; i < metas_.Count(); ++i)
            own_.push_back(metas_.Entry(i));
        if (song.WorkScore)
            song.WorkScore->WriteSongMetaTexts(metas_);
        metas_.SetTickResolution(song.ppQTickerRes);
    }
    ~StoredControlTexts()
    {
        for (int i = metas_.Count() - 1; i >= 0; --i)
            if (std::find(own_.begin(), own_.end(), metas_.Entry(i)) == own_.end())
                metas_.DeleteItem(i);
    }
    StoredControlTexts(const StoredControlTexts &) = delete;
    StoredControlTexts &operator=(const StoredControlTexts &) = delete;

private:
    TMetaStrCounterColl &metas_;
    std::vector<const TMetaStrCounter *> own_;
};

// A copy of the track's header that holds the track's own parts until
// GiveBackParts.
std::unique_ptr<TTrackHeader> HeaderCopyWithParts(TTrackHeader &track)
{
    std::unique_ptr<TPartList> parts = track.Parts.Take();
    track.Parts = std::make_unique<TPartList>();
    std::unique_ptr<TTrackHeader> copy;
    try {
        copy = TTrackHeader::CreateCopy(track);
    } catch (...) {
        track.Parts = std::move(parts);
        throw;
    }
    copy->Parts = std::move(parts);
    return copy;
}

void GiveBackParts(TTrackHeader &copy, TTrackHeader &track) { track.Parts = copy.Parts.Take(); }

// The song as the record stores it, for as long as the object lives: the
// track headers replaced by copies that take the working score's settings,
// and a song without arrangements given its default one, built on those
// copies. The copies hold the song's own parts, whose notes the build gives
// voices with their attributes kept; where the build would change parts
// otherwise, the copies hold copies of the parts. The song's own tracks,
// note attributes, empty arrangement list and tempo come back unchanged
// afterwards, also when writing fails: a save never changes the song.
class StoredForm {
public:
    explicit StoredForm(TTapeSong &song) : song_(song), masterTempo_(song.MasterTempo)
    {
        try {
            const bool build = song.ArrangeList.Count() == 0;
            sharedParts_ = !build || BuildKeepsParts(song);
            for (size_t t = 0; t < song.Tracks.size(); ++t) {
                TTrackHeader &track = *song.Tracks[t];
                std::unique_ptr<TTrackHeader> copy =
                    sharedParts_ ? HeaderCopyWithParts(track) : TTrackHeader::CreateCopy(track);
                copy->ShowInMainScore = track.ShowInMainScore;
                own_[t] = std::exchange(song.Tracks[t], std::move(copy));
            }
            if (build) {
                builtArrangement_ = true;
                BuildDefaultArrangement(song, song.ArrangeList, song.SongName, ScoreDefaults(),
                                        sharedParts_ ? &keptNotes_ : nullptr);
            }
            if (song.WorkScore)
                ApplyScoreTrackSettings(*song.WorkScore, song, false);
        } catch (...) {
            Restore();
            throw;
        }
    }
    ~StoredForm() { Restore(); }
    StoredForm(const StoredForm &) = delete;
    StoredForm &operator=(const StoredForm &) = delete;

private:
    void Restore() noexcept
    {
        keptNotes_.Restore();
        for (size_t t = 0; t < own_.size(); ++t)
            if (own_[t]) {
                if (sharedParts_)
                    GiveBackParts(*song_.Tracks[t], *own_[t]);
                song_.Tracks[t] = std::move(own_[t]);
            }
        if (builtArrangement_)
            song_.ArrangeList.ClearItems();
        song_.MasterTempo = masterTempo_;
    }

    TTapeSong &song_;
    std::array<std::unique_ptr<TTrackHeader>, TTapeSong::TrackCount> own_;
    TKeptNoteAttributes keptNotes_;
    int32_t masterTempo_;
    bool sharedParts_ = false;
    bool builtArrangement_ = false;
};

// The record of a song in its stored form (StoredForm alive).
void WriteRecord(TTapeSong &song, ValueWriter &writer)
{
    CheckBinaryFormHolds(song);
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
    {
        StoredMarkers markers(song.ArrangeList);
        song.ArrangeList.WriteTo(writer);
    }
    WriteVersionedInt(writer, StoredTrackCount);
    RecordTrackAsStored(*song.Track(1))->WriteTo(writer);
    for (int t = 2; t <= TTapeSong::TrackCount; ++t)
        song.Track(t)->WriteTo(writer);
    song.KaraokeList.WriteTo(writer, true);
    song.ChordList.WriteTo(writer, true);
    {
        StoredControlTexts controls(song);
        song.MetaEvents.WriteTo(writer);
    }
    song.SysExColl.WriteTo(writer);
    writer.WriteByte(song.SwingOne ? 1 : 0);
    writer.WriteByte(song.NotenMin);
    writer.WriteByte(song.NotenIdeal);
    song.TuneList.WriteTo(writer);
    song.GlobalCtrlColl.WriteTo(writer);
    writer.WriteByte(song.SwingType);
    writer.WriteInt32Raw(song.MasterDelta);
}

void MarkWritten(TTapeSong &song)
{
    song.SaveFormat = 4;
    song.Modified = false;
    song.BandModified = false;
}

} // namespace

void WriteBinary(TTapeSong &song, ValueWriter &writer)
{
    {
        StoredForm stored(song);
        WriteRecord(song, writer);
    }
    MarkWritten(song);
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
void EnterStoredForm(std::optional<StoredForm> &stored, TTapeSong &song, const std::string &fileName)
{
    try {
        stored.emplace(song);
    } catch (const EWriteError &) {
        throw;
    } catch (const std::exception &e) {
        throw EWriteError(fileName + ": " + e.what());
    }
}

// Room for the record in memory: its messages take some 20 bytes each;
// room not written is never touched, so the estimate is generous.
std::vector<uint8_t> RecordRoom(const TTapeSong &song)
{
    constexpr size_t BytesPerMessage = 32;
    std::vector<uint8_t> room;
    room.reserve(256 * 1024 + PartMessageCount(song) * BytesPerMessage);
    return room;
}

// The record of header type 4 with its file header, built in memory: a song
// the binary form cannot hold stops here, before any file is touched.
void WriteRecordBytes(TTapeSong &song, TMemoryStream &bytes, const std::string &fileName)
{
    try {
        ValueWriter writer(bytes, TFileFormat::Of(4));
        TFileHeader header(SongFileKind, 4);
        header.WriteTo(writer);
        WriteRecord(song, writer);
        writer.Flush();
    } catch (const EWriteError &) {
        throw;
    } catch (const std::exception &e) {
        throw EWriteError(fileName + ": " + e.what());
    }
}

// What the record lost: the song read back from the bytes against the song
// written (in its stored form), by their text forms. A record that does not
// read back raises EWriteError.
std::vector<std::string> RecordLosses(TTapeSong &song, TMemoryStream &bytes, const std::string &fileName)
{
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

std::vector<std::string> BinaryFormLosses(TTapeSong &song, std::string *eightBit)
{
    std::optional<StoredForm> stored;
    EnterStoredForm(stored, song, song.SongName);
    TMemoryStream bytes(RecordRoom(song));
    WriteRecordBytes(song, bytes, song.SongName);
    // Tagged texts go out in UTF-8: a mark in the record stands in a text
    // the form keeps as bytes.
    if (eightBit) {
        const std::vector<uint8_t> &record = bytes.Bytes();
        *eightBit = ForeignCharacters(std::string_view(reinterpret_cast<const char *>(record.data()), record.size()));
    }
    return RecordLosses(song, bytes, song.SongName);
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

std::string SaveSongBinary(const std::string &fileName, TTapeSong &song)
{
    TMemoryStream bytes(RecordRoom(song));
    std::vector<std::string> lost;
    {
        std::optional<StoredForm> stored;
        EnterStoredForm(stored, song, fileName);
        WriteRecordBytes(song, bytes, fileName);
        // What the form could not hold is known before the file is touched;
        // a record that does not read back is not written.
        lost = RecordLosses(song, bytes, fileName);
    }
    const std::vector<uint8_t> &record = bytes.Bytes();
    WriteFileAtomically(fileName, std::string_view(reinterpret_cast<const char *>(record.data()), record.size()));
    MarkWritten(song);
    return BinaryLossMessage(lost);
}
