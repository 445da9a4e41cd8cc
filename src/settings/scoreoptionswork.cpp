/*
 * Keeps an editable copy of one arrangement's printed staves and of the song tracks behind them,
 * so a dialog can change both while the song stays as it is. Load must come first: it copies the
 * section, lines and page values and builds the records. Adding, removing or moving a staff
 * changes Section and Lines together and leaves the join flags in matching pairs. Operations on
 * song tracks change Records alone, and MarkChangedRecords compares these with the song at the
 * end.
 */
#include "settings/scoreoptionswork.h"
#include "document/arrangement.h"
#include "document/song.h"
#include "editing/scoreoptionsrecord.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/textfuncs.h"
#include "layout/lineinfos.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "settings/settingscommit.h"
#include "notation/midimapini.h"
#include "notation/notemap.h"
#include "song/document/track.h"
#include "song/instruments/instrdef.h"
#include "song/instruments/instrlib.h"
#include "song/maps/keysigmap.h"
#include "song/maps/timesigmap.h"
#include "song/partkinds.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace {

constexpr uint8_t NoEvent = 255;
constexpr int FirstNewTrack = 7;

// MIDI controllers end at 127, so for a higher number the track is not asked and the result is the
// 255 that records use for no event.
uint8_t ControllerValue(const TTrackHeader &track, uint8_t controller)
{
    return controller < 128 ? track.GetControllerState(controller, -1).Value : NoEvent;
}

}   // namespace

TScoreOptionsWork::TScoreOptionsWork() = default;
TScoreOptionsWork::~TScoreOptionsWork() = default;

// Later calls return the copy the first one made, so edits from several detail windows add up in
// it. Without a program store the copy starts empty.
TConfigFile &TScoreOptionsWork::WorkingSettings()
{
    if (!Settings)
        Settings = SettingsFile ? WorkingSettingsCopy(*SettingsFile)
                                : std::make_unique<TConfigFile>(std::string(), SettingsFileVersion);
    return *Settings;
}

// Load and MarkChangedRecords both build records here, so an untouched record compares equal to a
// fresh one. Both must use the same library: without one, pan, reverb and chorus stay at 255.
TArrangeTrackRec TScoreOptionsWork::RecordOf(const TTrackHeader &track, int32_t number, const TInstrLib *library)
{
    TArrangeTrackRec r;
    r.TrackName = track.TrackName;
    r.TrackNr = number;
    r.MidiChannel = track.MidiChannel;
    r.HdrVolume = track.HdrVolume;
    if (track.InstrDef) {
        r.DeviceName = track.InstrDef->DeviceName;
        r.FamilyName = track.InstrDef->FamilyName;
        r.InstrumentName = track.InstrDef->InstrName;
    }
    if (library) {
        const std::array<uint8_t, 4> numbers = library->GetMixerControllerNumbers(r.DeviceName);
        r.Pan = ControllerValue(track, numbers[1]);
        r.Reverb = ControllerValue(track, numbers[2]);
        r.Chorus = ControllerValue(track, numbers[3]);
    }
    r.Condition = track.Condition;
    r.KeyTyp = track.KeyTyp;
    r.TrackType = track.TrackType;
    return r;
}

void TScoreOptionsWork::Load(const TTapeSong &song, const TScoreData &score, int32_t arrangement,
                             const TInstrLib *library)
{
    Song = &song;
    Library = library;
    NoteMaps = NoteMapLibrary.get();
    Arrangement = arrangement;
    SongKey = song.TuneList.GetFirstKey();
    if (song.TaktArtList.Count() > 0)
        FirstBarStyle = song.TaktArtList.Field(0)->FieldStyle();
    Page = PageValuesOf(score);
    Section = score.PrintSection ? TPrintSectionData::CreateCopy(*score.PrintSection)
                                 : std::make_unique<TPrintSectionData>(std::string());
    if (!Section->PrintTrackList)
        Section->PrintTrackList = std::make_unique<TPrintTrackList>();
    // The distance fields edit the page set.
    Section->ApplyTrackOffsets(true);
    Lines = score.LineList ? TLineInfoList::CreateCopy(*score.LineList) : std::make_unique<TLineInfoList>();
    // Record indices are positions in this vector, not track numbers: with just tracks 2 and 5 in
    // use, record 1 is track 5.
    Records.clear();
    for (int t = 2; t <= TTapeSong::TrackCount; ++t) {
        const TTrackHeader *track = song.Track(t);
        if (track && !(track->Condition & NTC_None))
            Records.push_back(RecordOf(*track, t, library));
    }
}

int TScoreOptionsWork::FindTrackRecord(int32_t trackNr) const
{
    for (size_t i = 0; i < Records.size(); ++i)
        if (Records[i].TrackNr == trackNr)
            return int(i);
    return -1;
}

int TScoreOptionsWork::StaffCount() const
{
    return Section && Section->PrintTrackList ? Section->PrintTrackList->Count() : 0;
}

// An index out of range gives null, so callers can ask for the staff above the first or below the
// last without a bounds test.
TPrintTrackObject *TScoreOptionsWork::Staff(int index) const
{
    return index >= 0 && index < StaffCount() ? Section->PrintTrackList->Track(index) : nullptr;
}

// Writes the result to both halves of each pair, so one missing flag parts them: ToNext true above
// FromLast false leaves both false.
void TScoreOptionsWork::MatchPairs()
{
    const int count = StaffCount();
    for (int i = 0; i < count; ++i) {
        TPrintTrackObject &staff = *Staff(i);
        TPrintTrackObject *below = Staff(i + 1);
        const bool joined = below && staff.ToNext && below->FromLast;
        staff.ToNext = joined;
        if (below)
            below->FromLast = joined;
        if (i == 0)
            staff.FromLast = false;
    }
}

int32_t TScoreOptionsWork::RemoveStaff(int index)
{
    if (!Staff(index) || StaffCount() < 2)
        return 0;
    // Both flags must be read before DeleteItem takes the staff away. Of three joined staves,
    // removing the middle one finds both true and joins the outer two; removing the top one finds
    // joinedAbove false, so the next staff starts unjoined.
    const bool joinedAbove = Staff(index)->FromLast;
    const bool joinedBelow = Staff(index)->ToNext;
    Section->PrintTrackList->DeleteItem(index);
    Lines->RemoveTrack(index);
    // The neighbours stay joined when the staff stood inside their group.
    if (TPrintTrackObject *above = Staff(index - 1))
        above->ToNext = joinedAbove && joinedBelow;
    // After the deletion this index belongs to the staff that stood below.
    if (TPrintTrackObject *below = Staff(index))
        below->FromLast = joinedAbove && joinedBelow;
    MatchPairs();
    return 0;
}

int32_t TScoreOptionsWork::AddStaff(int r)
{
    if (!Song || r < 0 || r >= int(Records.size()))
        return 0;
    TArrangeTrackRec &record = Records[size_t(r)];
    const int32_t t = record.TrackNr;
    if (TapePanel && Section->PrintTrackList->HasTrack(t))
        return MsgAlreadyPrinted;
    record.Condition &= uint8_t(~NTC_DeleteTrack);
    const TTrackHeader *track = Song->Track(t);
    TPrintTrackSource source = track ? PrintTrackSourceOf(*track) : TPrintTrackSource{};
    source.TrackNr = uint8_t(t);
    auto staff = std::make_unique<TPrintTrackObject>(&source, record.KeyTyp, Defaults.yFirst, Defaults.yNext,
                                                     Defaults.ySec, Defaults.yText, Defaults.yChord);
    // Five of the defaults apply to the first staff alone and later staves start without them;
    // FromMeta is taken over for every new staff.
    const bool first = StaffCount() == 0;
    staff->Lyrics = first && Defaults.Lyrics;
    staff->Chords = first && Defaults.Chords;
    staff->Strophen = first && Defaults.Strophen;
    staff->GlobSymb = first && Defaults.GlobSymb;
    staff->Volten = first && Defaults.Volten;
    staff->FromMeta = Defaults.FromMeta;
    TPrintTrackObject *last = Staff(StaffCount() - 1);
    // The new staff continues a group when the last one is already joined upwards, or when
    // TAllways is set. Both halves are set, because MatchPairs would clear a join that one side
    // alone states.
    if (last && (last->FromLast || Section->TAllways)) {
        last->ToNext = true;
        staff->FromLast = true;
        staff->GlobSymb = false;
        staff->Volten = false;
    }
    staff->SecTrackNr = 0;
    staff->SplitKey = DefaultSplitKey;
    staff->Transpose = 0;
    staff->AbsTrans = 0;
    staff->NewInDialog = true;
    Section->PrintTrackList->Add(std::move(staff));
    Lines->AddTrack(t);
    TrackIndex = StaffCount() - 1;
    return 0;
}

// The staff keeps its place, joins and other settings; just its track number changes, so Lines
// needs no update.
int32_t TScoreOptionsWork::ExchangeStaff(int index, int r)
{
    TPrintTrackObject *staff = Staff(index);
    if (!staff || r < 0 || r >= int(Records.size()))
        return 0;
    TArrangeTrackRec &record = Records[size_t(r)];
    if (TapePanel && Section->PrintTrackList->HasTrack(record.TrackNr))
        return MsgAlreadyPrinted;
    // A printed track is no longer to be deleted.
    record.Condition &= uint8_t(~NTC_DeleteTrack);
    staff->TrackNr = uint8_t(record.TrackNr);
    return 0;
}

bool TScoreOptionsWork::MoveStaff(int from, int to)
{
    if (from == to || !Staff(from) || !Staff(to))
        return false;
    // The target counts in the list after extraction: with A, B, C, moving 0 to 2 leaves B, C and
    // inserts at the end, giving B, C, A. MatchPairs then drops joins whose halves no longer meet.
    Section->PrintTrackList->Insert(to, Section->PrintTrackList->Extract(from));
    Lines->MoveTrack(from, to);
    MatchPairs();
    return true;
}

int32_t TScoreOptionsWork::NewSongTrack()
{
    if (!Song)
        return 0;
    // The song does not know the tracks added here, so the records are searched too. If the song
    // offers 7 but a record already has it, the search goes on from 8.
    int t = Song->NextUnusedTrack(FirstNewTrack);
    while (t > 0 && FindTrackRecord(t) >= 0)
        t = Song->NextUnusedTrack(t + 1);
    if (t <= 0)
        return MsgNoFreeTrack;
    // The lowest channel no used track and no record has (never the drums').
    std::array<bool, 16> taken{};
    for (const TArrangeTrackRec &r : Records)
        if (!(r.Condition & NTC_None) && r.MidiChannel < 16)
            taken[r.MidiChannel] = true;
    uint8_t channel = 0;
    // Channels count from 0. With 0, 1 and 3 taken the result is 2; with all but 9 taken it stays
    // 0 and that channel is shared.
    for (uint8_t c = 0; c < 16; ++c)
        if (c != 9 && !taken[c]) {
            channel = c;
            break;
        }
    TArrangeTrackRec record;
    record.TrackName = "New";
    record.TrackNr = t;
    const TTrackHeader *track = Song->Track(t);
    if (track && track->InstrDef) {
        record.DeviceName = track->InstrDef->DeviceName;
        record.FamilyName = track->InstrDef->FamilyName;
        record.InstrumentName = track->InstrDef->InstrName;
        if (Library)
            channel = Library->AdjustChannel(*track->InstrDef, channel);
    }
    record.MidiChannel = channel;
    record.HdrVolume = 100;
    // No effect events until the scrollers move (they show 0): a new track is
    // not panned hard left.
    record.Pan = record.Reverb = record.Chorus = NoEvent;
    record.Condition = 0;
    // Makes MarkChangedRecords report the record without comparing it with a track.
    record.NewInstrument = true;
    record.KeyTyp = 0;
    record.TrackType = 2;
    Records.push_back(record);
    return 0;
}

int32_t TScoreOptionsWork::ToggleDeleteMark(int r)
{
    if (!Song || r < 0 || r >= int(Records.size()))
        return 0;
    TArrangeTrackRec &record = Records[size_t(r)];
    // The working section is asked as well as the song, since it may hold a staff added after
    // Load.
    if (Song->ArrangeList.TrackShown(record.TrackNr) || Section->PrintTrackList->HasTrack(record.TrackNr))
        return MsgTrackInUse;
    record.Condition ^= NTC_DeleteTrack;
    return 0;
}

void TScoreOptionsWork::SetSound(int r, bool on)
{
    if (r < 0 || r >= int(Records.size()))
        return;
    uint8_t &condition = Records[size_t(r)].Condition;
    // The deletion mark goes in both cases, so switching the sound of a marked track off unmarks
    // it too.
    condition &= uint8_t(~(NTC_Hide | NTC_SoloHide | NTC_DeleteTrack));
    if (!on)
        condition |= NTC_Hide;
}

bool TScoreOptionsWork::MarkChangedRecords(const TTapeSong &song) const
{
    bool any = false;
    for (TArrangeTrackRec &r : Records) {
        // Starting from a copy of r lets a record whose track the song lacks count as unchanged,
        // unless it is new. Changed is cleared on both sides because the comparison includes it.
        TArrangeTrackRec now = r;
        if (!r.NewInstrument)
            if (const TTrackHeader *track = song.Track(r.TrackNr))
                now = RecordOf(*track, r.TrackNr, Library);
        now.Changed = r.Changed = false;
        r.Changed = r.NewInstrument || !(now == r);
        any = any || r.Changed;
    }
    return any;
}

// Multiplying before dividing keeps whole units: 3/4 gives 12, 9, 6 and 3. Remainders are dropped,
// so 3/8 gives 6, 4, 3 and 1. A denominator of 0 is raised to 1 to avoid dividing by zero.
std::array<int32_t, 4> UnitsPerBar(uint16_t fieldStyle)
{
    const int32_t numerator = StyleNumerator(fieldStyle);
    const int32_t denominator = std::max<int32_t>(1, StyleDenominator(fieldStyle));
    return {numerator * 16 / denominator, numerator * 12 / denominator, numerator * 8 / denominator,
            numerator * 4 / denominator};
}

// With a maximum of 255, 1234 is cut to 123 and kept, while 999 is still too large at three digits
// and becomes 99.
int32_t ClampNumberText(const std::string &text, int32_t minimum, int32_t maximum)
{
    const std::string normal = NormalizeIntText(text);
    int64_t value = std::stoll(normal);
    if (value > maximum || value < minimum) {
        const size_t digits = std::to_string(std::abs(int64_t(maximum))).size();
        value = std::stoll(NormalizeIntText(normal.substr(0, digits)));
        if (value > maximum && digits > 1)
            value = std::stoll(NormalizeIntText(normal.substr(0, digits - 1)));
        value = std::clamp<int64_t>(value, minimum, maximum);
    }
    return int32_t(value);
}
