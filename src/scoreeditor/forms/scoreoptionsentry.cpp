// The score form's ways into the score options: a new extract, and the
// options of the arrangement shown.
#include "controls/dialogs/messagedlg.h"
#include "document/arrangement.h"
#include "document/pagehead.h"
#include "document/song.h"
#include "document/songscores.h"
#include "editing/arrangementrecords.h"
#include "editing/followstaves.h"
#include "editing/globaloperations.h"
#include "editing/scorelayoutoperations.h"
#include "editing/scoreoptionsrecord.h"
#include "editing/songedit.h"
#include "editing/tape/tapeformedits.h"
#include "layout/barranges.h"
#include "layout/layoutpresets.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "layout/scorepresets.h"
#include "scoreeditor/forms/scoreeditorform.h"
#include "scoreeditor/forms/scoreform.h"
#include "settings/scoreoptionsdlg.h"
#include "settings/scoreoptionswork.h"
#include "song/document/track.h"
#include "song/instruments/instrlib.h"
#include "song/maps/keysigmap.h"
#include "song/partkinds.h"

// Runs the score options dialog in two ways: on a layout built from a preset, which becomes a new
// arrangement, and on the arrangement shown. Both ways fill the dialog with Prepare, show it
// through RunOptions, and open a TSongEdit only once it was accepted, so a cancelled dialog makes
// no song edit. A new extract is put together outside the song and handed over whole, while the
// second way lets the dialog write into the edit and then adds track, key and name changes to it.
// RunScoreOptions, when set, takes the place of the dialog's own exec.
std::function<int(TScoreOptionsDlg &)> TScoreForm::RunScoreOptions;

namespace {

constexpr int32_t NewExtractText = 13257;
constexpr int32_t ScoreOptionsText = 1465;
constexpr const char *NewExtractName = "NewArrange";

// The function object is tested first because calling an empty std::function throws.
int RunOptions(TScoreOptionsDlg &dialog)
{
    return TScoreForm::RunScoreOptions ? TScoreForm::RunScoreOptions(dialog) : dialog.exec();
}

// The defaults of a new staff from a preset's System block.
TNewTrackDefaults DefaultsOfPreset(const TLayoutSystemValues &record)
{
    // The names cross: ShowKaraoke feeds Lyrics, while ShowLyrics feeds Strophen.
    TNewTrackDefaults d;
    d.Lyrics = record.ShowKaraoke;
    d.Chords = record.ShowChords;
    d.Strophen = record.ShowLyrics;
    d.GlobSymb = record.ShowPart;
    d.FromMeta = record.TakePartFromMeta;
    d.Volten = record.ShowVolten;
    d.yFirst = record.TopSpacing;
    d.yNext = record.BottomSpacing;
    d.ySec = record.SplitSpacing;
    d.yText = record.TextSpacing;
    d.yChord = record.ChordSpacing;
    return d;
}

// Pan, reverb and chorus of the record that differ from the track's as
// controller events at the start of the track; 255 ("none") writes nothing.
void WriteTrackEffects(TSongEdit &edit, const TArrangeTrackRec &record, const TInstrLib *library)
{
    TTapeSong &song = edit.Song();
    const TTrackHeader *track = song.Track(record.TrackNr);
    if (!track)
        return;
    // Entries 1 to 3 are the controllers for pan, reverb and chorus; entry 0 is only passed on to
    // DoTrackStartController. Without a library the fixed numbers hold, so pan goes to controller
    // 10.
    const std::array<uint8_t, 4> numbers =
        library ? library->GetMixerControllerNumbers(record.DeviceName) : std::array<uint8_t, 4>{7, 10, 91, 93};
    const std::pair<uint8_t, uint8_t> effects[] = {
        {numbers[1], record.Pan}, {numbers[2], record.Reverb}, {numbers[3], record.Chorus}};
    for (const auto &[controller, value] : effects) {
        // Leaves out values and controller numbers above 127 and values the track already has: a
        // pan of 255 is skipped by the first test, a pan of 64 on a track that already stands at
        // 64 by the last.
        if (value > 127 || controller > 127 || track->GetControllerState(controller, -1).Value == value)
            continue;
        DoTrackStartController(edit.Record(), song, record.TrackNr, controller, value, numbers[0]);
    }
}

}   // namespace

// True only when an arrangement was added; no song, a cancelled dialog or an extract without
// staves gives false.
bool TScoreForm::NewArrangement(int presetIndex)
{
    if (!song_)
        return false;
    editorForm_->SavePageViewState();
    // A layout of the preset, without staves: the user picks them.
    auto score = std::make_unique<TScoreData>(5);
    TLayoutPresetFile presets = TLayoutPresetFile::Program();
    presets.EnsureLayoutFile();
    TLayoutSystemValues record;
    LoadLayoutPreset(presets, presetIndex, *score, record);
    if (score->PrintSection && score->PrintSection->PrintTrackList)
        score->PrintSection->PrintTrackList->ClearItems();
    if (score->PrintSection)
        score->PrintSection->InsertTempo(song_->TempoAt(0));
    // Needs a print section on both sides; otherwise the new layout keeps the Ti1 and head lines
    // that came with its preset.
    if (const TScoreData *main = song_->GetScoreData(0); main && main->PrintSection && score->PrintSection) {
        TPrintSectionData &s = *score->PrintSection;
        const TPrintSectionData &m = *main->PrintSection;
        s.Ti1 = m.Ti1;
        // The preset's comment lines the song's own, as the main score has them.
        THeadLines head = HeadLinesOf(s);
        FinishTakenHead(*song_, HeadLinesOf(m), head);
        PutHeadLines(s, head);
    }
    // The extract is the one after the last: its notes' voices go there.
    const int added = song_->ArrangeList.Count();
    TScoreOptionsDlg dialog(this);
    dialog.Work().Defaults = DefaultsOfPreset(record);
    dialog.SetTracksEditable(false);
    dialog.Prepare(*song_, NewExtractName, *score, added, 0, false, false, false, editorForm_->AuditionLibrary());
    if (RunOptions(dialog) != QDialog::Accepted)
        return false;
    const std::string name = dialog.TakeOverInto(*score);
    // Also guards the code below, which uses PrintSection without testing it again.
    if (!score->PrintSection || score->PrintSection->PrintTrackList->Count() == 0)
        return false;
    score->PrintSection->PartNr = added;
    // Up to the bar of the last note-off; a song without notes keeps its bars.
    const int32_t lastBar = LastSoundingBar(*song_);
    score->FieldList->ClearItems();
    // A last sounding bar of 12 gives 12 bars; 0 falls back to the song's bar count, and an empty
    // song still gets one bar.
    score->FieldList->AddBars(0, std::max<int32_t>(1, lastBar > 0 ? lastBar : song_->BarCount()));
    // Collected now because score is moved into the register object below and is null from then
    // on.
    std::vector<std::pair<int32_t, uint8_t>> splits;
    for (int i = 0; i < score->PrintSection->PrintTrackList->Count(); ++i)
        if (const TPrintTrackObject &staff = *score->PrintSection->PrintTrackList->Track(i); staff.KeyType == 1)
            splits.emplace_back(staff.TrackNr, staff.SplitKey);
    TSongEdit edit(*song_, nullptr);
    edit.Adopt(DoAddArrangement(edit.Song(), std::make_unique<TRegisterObject>(name, std::move(score), rkScore), -1,
                                NewExtractText));
    // Runs after the arrangement was added, since the voices are assigned to its number, and
    // before Commit, so that both belong to one edit.
    for (const auto &[track, splitKey] : splits)
        AssignVoiceBelowSplit(edit.Song(), edit.Record(), track, added, splitKey);
    edit.Commit();
    editorForm_->RefreshArrangementBox();
    return true;
}

// Does nothing without a song, a score or a current arrangement. The page is checked before the
// dialog is built, so a page from ShownPages on only brings the message.
void TScoreForm::EditScoreOptions(int page, int trackIndex)
{
    const int arrangement = CurrentArrangement();
    const TScoreData *score = CurrentScoreData();
    if (!song_ || !score || arrangement < 0)
        return;
    // The titles and page set-up pages come later.
    if (page >= TScoreOptionsDlg::ShownPages) {
        ShowMessageBoxById(this, 12150, 12217, 0);
        return;
    }
    TScoreOptionsDlg dialog(this);
    dialog.SetTrackIndex(trackIndex);
    dialog.Prepare(*song_, song_->ArrangeList.Entry(arrangement)->Name, *score, arrangement, page, true, viewMode_ == 3,
                   editorForm_->LineEditor() != nullptr, editorForm_->AuditionLibrary());
    if (RunOptions(dialog) != QDialog::Accepted)
        return;
    TSongEdit edit(*song_, ScoreOptionsText);
    // Must be read before TakeOver changes the score: FollowMainScoreWithFlags gets the tracks the
    // main score had until now. Arrangements other than 0 pass an empty list.
    const std::vector<int32_t> mainTracks = arrangement == 0 ? MainScoreTracks(*song_) : std::vector<int32_t>{};
    const uint8_t key = dialog.Work().SongKey;
    std::string name;
    bool tracksChanged = false;
    dialog.TakeOver(edit, name, tracksChanged);
    if (tracksChanged)
        for (const TArrangeTrackRec &r : dialog.Work().Records)
            if (r.Changed) {
                DoChangeTrackSettings(edit, {r.TrackNr, r.TrackName, r.MidiChannel, r.HdrVolume, r.Condition, r.KeyTyp,
                                             r.TrackType, r.DeviceName, r.FamilyName, r.InstrumentName,
                                             r.NewInstrument});
                // A track flagged for deletion gets no controller events.
                if (!(r.Condition & NTC_DeleteTrack))
                    WriteTrackEffects(edit, r, dialog.Work().Library);
            }
    // A track whose staff left the main score is no longer shown there.
    FollowMainScoreWithFlags(edit, mainTracks);
    // The key is written only if it differs from the song's first key, so accepting the dialog
    // unchanged adds no key change.
    if (key != song_->TuneList.GetFirstKey())
        edit.Take(DoChangeTonart(edit.Song(), 0, -1, key));
    // An empty name counts as no new name, and the arrangement keeps its own.
    if (!name.empty() && name != song_->ArrangeList.Entry(arrangement)->Name)
        edit.Take(DoRenameArrangement(edit.Song(), arrangement, name));
    if (edit.Commit())
        editorForm_->RefreshArrangementBox();
}
