/*
 * Ties one open song to the view that shows it and to the host around it. The view pointer is the
 * state nearly everything depends on: SwitchView stores and frees the old view before it makes the
 * next, and the forwarders go through TapeView or ScoreView, which give null for another kind, so
 * a call without its view does nothing or returns a default. A newly opened song passes through
 * AttachSong and PrepareSong, which make the view; a window that was hidden passes through
 * ShowAgain, which keeps it. Values the engine played are written to the song's tracks first, and
 * the tape view is then told to refresh.
 */
#include "shell/song/songform.h"
#include "shell/song/focusclipkey.h"

#include "controls/dialogs/messagedlg.h"
#include "document/song.h"
#include "document/stylesections.h"
#include "editing/songedit.h"
#include "editing/undoapply.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/translate.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "notation/midimapini.h"
#include "notation/notemap.h"
#include "platform/midi/midiapi.h"
#include "shell/song/songformhost.h"
#include "song/instruments/instrlib.h"

#include <QVBoxLayout>

#include <algorithm>

namespace {

// Settings of the MIDI menu's update items and the mixer's extra controller.
constexpr int32_t sidUpdateVolume = 7010;
constexpr int32_t sidUpdateTempo = 7011;
constexpr int32_t sidUpdateCtrl = 7012;
constexpr int32_t sidMixerExtraCtrl = 1240;

// The bar items with their design texts and their texts for a range of a part.
struct TBarItemText {
    std::string_view Id;
    int32_t Design, PartMode;
};
// InsertMenu stands here and in ClipKeyItems. BarCaption tries the clip key's text first, so 1106
// or 1118 is reached when the key has no text and no notes are marked.
constexpr TBarItemText BarItemTexts[] = {{"InsertMenu", 1106, 1118},     {"InsertEmptyBarsMenu", 1108, 1119},
                                         {"DeleteBarsMenu", 1107, 1120}, {"InsertBeatsMenu", 1110, 1112},
                                         {"DeleteBeatsMenu", 1111, 1113}};
// The Edit menu's items of the clip keys.
constexpr std::pair<std::string_view, TClipKey> ClipKeyItems[] = {
    {"CopyMenu", TClipKey::Copy}, {"DeleteCopyMenu", TClipKey::Cut}, {"InsertMenu", TClipKey::Paste}};

} // namespace

TSongFormHost::~TSongFormHost() = default;

// The host is kept by reference and must outlive the window. No view exists yet: PrepareSong makes
// it, so whatever runs before that has to cope with a null view.
TSongForm::TSongForm(TTapeSong &song, TSongFormHost &host, QWidget *parent) : TSongWindow(song, parent), host_(host)
{
    setObjectName(QStringLiteral("SongForm"));
    setFocusPolicy(Qt::StrongFocus);
    // Constructed with the window as parent, the layout belongs to Qt, so the plain pointer is not
    // deleted here.
    layout_ = new QVBoxLayout(this);
    // The view's place: left 1, top 0, width - 4, height - 4.
    layout_->setContentsMargins(1, 0, 3, 4);
    layout_->setSpacing(0);
    ReadMenuCaptions();
    commands_ = MakeCommandTable();
    connect(this, &TSongForm::SongChanged, this, [this] { playback_.ScheduleSnapshotUpdate(); });
    played_ = song.Changes.Subscribe([this](const TSongChange &change) { HearPlayedChange(change); });
    ListenToSongs();
}

// The explicit reset matters: left to themselves, members go in reverse order of declaration, and
// playback_, edits_ and commands_ would be gone before view_.
TSongForm::~TSongForm()
{
    CloseKeyboardLayout(false);
    // The view goes first: it may still ask the window while it is freed.
    view_.reset();
}

// ---- Life cycle ----

void TSongForm::ReadMenuCaptions()
{
    deleteQuestion_ = TranslateE(1190);
    deleteCaption_ = TranslateE(1191);
}

void TSongForm::AttachSong(const std::string &name, bool bandSplit)
{
    TTapeSong &song = Document();
    fileText_ = name;
    SetTitle(name);
    host_.SetCaption(name);
    // Set before PrepareSong makes a view, and again in ShowAgain, because another song's
    // resolution may have been current in between.
    song.MakeResolutionCurrent();
    if (bandSplit) {
        pathText_ = song.SongName;
        // The split is written into the song's view state, so a view that PrepareSong makes later
        // opens with it. A tape view that exists already is told to read the state again.
        SetSplit(song.ViewState, true, 5);
        if (TSongView *tape = TapeView())
            tape->RestoreViewState();
    }
    PrepareSong();
}

void TSongForm::ShowAgain(const std::string &name)
{
    fileText_ = name;
    SetTitle(name);
    host_.SetCaption(name);
    Document().MakeResolutionCurrent();
    ReadMidiMenuSettings();
    if (TapeView()) {
        ApplyTapeMenus();
    } else if (ScoreView()) {
        ApplyScoreMenus();
    } else {
        if (Song().ViewState.ViewKind == 4)
            host_.SetViewButtons(4);
        host_.CommandStatesChanged();
    }
    // The arrangements changed while hidden, shown now the main window's commands are this song's.
    if (heldScoreMenu_) {
        heldScoreMenu_ = false;
        host_.RebuildScoreMenu(Song());
    }
    UpdateUndoCaptions();
    // The player goes to where the view is scrolled, so the view stays there.
    const int32_t first = view_ ? view_->FirstShownTick() : -1;
    // With a view whose first shown tick is 1920 this seeks to 1920. A negative first tick turns
    // the seek off, and without a view SetPosition does nothing.
    SetPosition(first, first >= 0);
}

void TSongForm::PrepareSong()
{
    TTapeSong &song = Document();
    if (InstrLib) {
        song.RemapMissingInstruments(*InstrLib, -1);
        song.UpdateMixerValues(*InstrLib, 0);
    }
    ReadMidiMenuSettings();
    UpdateUndoCaptions();
    AddDrumNoteMaps();
    if (!view_) {
        // A stored kind 1 shows the tape view, as any kind but the score view's.
        const uint8_t stored = song.ViewState.ViewKind;
        // Forced, because a song stored with kind 2 asks for kind 2 again; an unforced switch
        // would take that for no change and return without making a view.
        SwitchView(stored == 3 ? 3 : 2, true);
    }
    if (TSongView *tape = TapeView()) {
        host_.SetViewButtons(2);
        tape->RestoreViewState();
        tape->Widget()->show();
    }
    SetPosition(-1, false);
}

void TSongForm::AddDrumNoteMaps()
{
    // Every drum staff of every score arrangement draws through a note map.
    if (!NoteMapLibrary || NoteMapLibrary->Count() == 0)
        return;
    const TNotenMap *first = NoteMapLibrary->GetMap(0);
    TTapeSong &song = Document();
    for (int a = 0; a < song.ArrangeList.Count(); ++a) {
        TRegisterObject *entry = song.ArrangeList.Entry(a);
        if (!entry || !entry->Score || !entry->Score->PrintSection)
            continue;
        TPrintTrackList &tracks = *entry->Score->PrintSection->PrintTrackList;
        for (int t = 0; t < tracks.Count(); ++t) {
            TPrintTrackObject *track = tracks.ItemAs<TPrintTrackObject>(t);
            // A staff that has a map keeps it, so running this again adds nothing.
            if (track->KeyType != 8 || track->NoteMap)
                continue;
            // Each staff gets its own copy of the library's first map, and the kind below is taken
            // from the same entry 0, so the two belong together.
            track->NoteMap = first->CreateCopy();
            track->MapTyp = NoteMapLibrary->MapKind(0);
        }
    }
}

void TSongForm::ReadMidiMenuSettings()
{
    TTapeSong &song = Document();
    if (!SettingsFile)
        return;
    // Update items without a stored setting count as on. Without a settings file the function has
    // returned already and the song keeps its values.
    song.UpdateVolume = SettingsFile->GetBoolean(sidUpdateVolume, true);
    song.UpdateTempo = SettingsFile->GetBoolean(sidUpdateTempo, true);
    song.UpdateCtrl = SettingsFile->GetBoolean(sidUpdateCtrl, true);
    // The default 255 lies above the highest controller number, 127, so ControllerPlayed matches
    // no extra controller until one is set.
    song.MixerCtrl = SettingsFile->GetInteger(sidMixerExtraCtrl, 255);
}

// Changes the song's flags alone. ShowAgain reads the settings again and overwrites them, so a
// choice that is to last must be in the settings too.
void TSongForm::SetSendUpdates(bool volumes, bool tempi, bool controllers)
{
    TTapeSong &song = Document();
    song.UpdateVolume = volumes;
    song.UpdateTempo = tempi;
    song.UpdateCtrl = controllers;
}

void TSongForm::StoreToolState()
{
    if (view_)
        view_->StoreToolState();
}

void TSongForm::StoreViewState(bool releaseInput)
{
    // Input and playback end before the view stores its state. SwitchView passes false, so
    // changing the view does not stop playback here.
    if (releaseInput)
        ReleaseInput();
    if (view_)
        view_->StoreViewState();
}

void TSongForm::ReleaseInput()
{
    // Step mode is held both by playback_ and by the MIDI layer; both are reset together, here and
    // in SwitchView, so they cannot disagree.
    if (playback_.StepMode() != 0) {
        playback_.SetStepMode(0);
        MidiSetStepMode(0);
    }
    if (playback_.Playing())
        host_.StopPlayback();
}

void TSongForm::FormActivate()
{
    host_.SetMainState(playback_.Playing() ? 2 : 1);
    UpdateUndoCaptions();
    const TTapeSong &song = Song();
    host_.ShowTempo(song.TempoAt(host_.PlayPosition()), false);
    host_.SetCaption(GetTitle());
    host_.RebuildScoreMenu(song);
    host_.RebuildWindowMenu();
    UpdateMenusForPanel();
}

void TSongForm::TranslateCaptions()
{
    // The delete texts are kept as translated strings, so they must be read again when the
    // language changes.
    ReadMenuCaptions();
    if (view_)
        view_->TranslateCaptions();
}

void TSongForm::ApplyOptionsToViews()
{
    if (view_)
        view_->ApplyOptions();
}

// ---- Views ----

TSongView *TSongForm::TapeView() const
{
    // Callers use the result as both the test and the access. It asks the view itself for its
    // kind, not the song's stored ViewKind, which can name a kind while no view exists.
    return view_ && view_->Kind() == 2 ? view_.get() : nullptr;
}

TSongView *TSongForm::ScoreView() const
{
    return view_ && view_->Kind() == 3 ? view_.get() : nullptr;
}

bool TSongForm::IsPageEditor() const
{
    return ScoreView() && ScoreView()->ScoreMode() == 4;
}

bool TSongForm::BandSplitOpen() const
{
    return TapeView() && SplitOpen(Song().ViewState) && SplitKind(Song().ViewState) == 5;
}

bool TSongForm::BandPanelActive() const
{
    return BandSplitOpen() && TapeView()->ActivePanel() == apBand;
}

bool TSongForm::CanPrint() const
{
    if (ScoreView())
        return true;
    // The kind of the split is enough here; unlike BandSplitOpen, this does not ask whether the
    // split is open.
    return TapeView() && SplitKind(Song().ViewState) == 5;
}

void TSongForm::SwitchView(int kind, bool force)
{
    TTapeSong &song = Document();
    if (!force && kind == song.ViewState.ViewKind)
        return;
    // Must come before CloseView, since the state is taken from the view that is about to be
    // freed.
    StoreViewState(false);
    if (playback_.StepMode() != 0) {
        playback_.SetStepMode(0);
        MidiSetStepMode(0);
    }
    CloseKeyboardLayout(false);
    CloseView();
    // Changed between closing and creating: the old view is closed under its own kind, and the new
    // one finds its kind in the song.
    song.ViewState.ViewKind = uint8_t(kind);
    if (kind == 2) {
        CreateView(2);
        if (view_)
            view_->RestoreViewState();
        ApplyTapeMenus();
    } else if (kind == 3) {
        CreateView(3);
        ApplyScoreMenus();
    } else {
        if (kind == 4)
            host_.SetViewButtons(4);
        host_.CommandStatesChanged();
    }
    // The song's undo history outlives its views; the new view's own buttons follow it.
    UpdateUndoCaptions();
}

// Frees the view, after a question when the tape view leaves tracks unscored. The destructor
// resets the view directly and so does not ask.
void TSongForm::CloseView()
{
    if (!view_)
        return;
    TTapeSong &song = Document();
    if (TapeView()) {
        // New tracks of the tape view that the main score does not show yet.
        bool unscored = false;
        // Track numbers start at 1 and ScorePending at 0, so track 2 is entry 1. Track 1 is left
        // out of the question.
        for (int track = 2; track <= TTapeSong::TrackCount; ++track)
            unscored = unscored || (song.ScorePending[size_t(track - 1)] && !song.ArrangeList.TrackShown(track));
        // Answer 1 leaves the pending marks as they are. Another answer clears them for the tracks
        // not shown, so those tracks do not raise the question again unless they are marked anew.
        if (unscored && ShowMessageBoxById(this, 12152, 12237, 4) != 1) {
            for (int track = 2; track <= TTapeSong::TrackCount; ++track)
                if (!song.ArrangeList.TrackShown(track))
                    song.ScorePending[size_t(track - 1)] = false;
        }
    }
    view_.reset();
}

void TSongForm::CreateView(int kind)
{
    // The factory may give no view; the callers therefore test view_ again before using it.
    view_ = CreateSongView(kind, *this, Document());
    if (!view_)
        return;
    layout_->addWidget(view_->Widget());
    view_->Widget()->show();
}

void TSongForm::ApplyTapeMenus()
{
    host_.SetViewButtons(2);
    host_.CommandStatesChanged();
}

void TSongForm::ApplyScoreMenus()
{
    if (view_)
        view_->Widget()->setFocus();
    host_.SetViewButtons(3);
    UpdateMenusForPanel();
}

// ---- Menus ----

void TSongForm::UpdateMenusForPanel()
{
    host_.CommandStatesChanged();
}

// Goes from the most specific text to the most general: the focused panel's clip key, then marked
// notes, then the bar texts. CopyMenu with neither focus text nor marked notes gives text 1104
// with dots; with marked notes it gives 15763 without them.
std::string TSongForm::BarCaption(std::string_view id) const
{
    // The clip keys' items name what the key does where the focus is (parts, notes).
    for (const auto &[item, key] : ClipKeyItems)
        if (id == item)
            if (const int32_t text = FocusClipKeyText(*this, key))
                return TranslateE(text);
    // Cut, copy and paste name notes while the page editor acts on marked notes.
    const bool notes = NoteClipEditor() != nullptr;
    if (id == "CopyMenu")
        return notes ? TranslateE(15763) : TranslateE(1104) + "...";
    if (id == "DeleteCopyMenu")
        return notes ? TranslateE(15764) : TranslateE(1105) + "...";
    if (id == "InsertMenu" && notes)
        return TranslateE(15765);
    // The bar items name a range of the current part in the note editor, bars elsewhere.
    const bool partMode = BarMenus().Mode == 2;
    // In mode 2 DeleteBarsMenu takes text 1120, in the other modes 1107. An id not in the table
    // falls through to the empty string.
    for (const TBarItemText &item : BarItemTexts)
        if (item.Id == id)
            return TranslateE(partMode ? item.PartMode : item.Design) + "...";
    return {};
}

bool TSongForm::GetBarSelectionState(bool &hasBars, bool &severalStaves) const
{
    hasBars = severalStaves = false;
    if (!view_)
        return false;
    // Fills both flags for either view. The score view's own answer is returned as it is; the tape
    // view's is replaced by the test for an active score panel with several staves.
    const bool whole = view_->BarSelection(hasBars, severalStaves);
    if (TapeView())
        return view_->ActivePanel() == apScorePanel && severalStaves;
    return whole;
}

void TSongForm::UpdateEditMenus()
{
    host_.CommandStatesChanged();
}

// ---- Forwarders ----

void TSongForm::SetPosition(int32_t tick, bool seek)
{
    if (view_)
        view_->SetPosition(tick, playback_.Playing(), seek);
}

void TSongForm::TimerTick(int32_t tick)
{
    SetPosition(tick, false);
    DecayMeters();
    if (TSongView *tape = TapeView())
        tape->DrainActivityRing();
    // Runs whatever view is open, while the meter calls above need the tape view.
    playback_.FollowTrackChanges();
}

void TSongForm::DecayMeters()
{
    if (TSongView *tape = TapeView())
        tape->DecayMeters();
}

void TSongForm::ClearMeters()
{
    if (TSongView *tape = TapeView())
        tape->ClearMeters();
}

void TSongForm::ShowInputActivity(int level)
{
    if (TSongView *tape = TapeView())
        tape->ShowInputActivity(level);
}

void TSongForm::UpdateTrackVolumes(int32_t tick)
{
    if (!InstrLib)
        return;
    // What the engine played: the tracks' current volumes.
    TTapeSong &song = Document();
    for (int n = 1; n <= TTapeSong::TrackCount; ++n) {
        TTrackHeader *track = song.Track(n);
        if (!track || track->IsUnused() || track->Parts->Count() == 0)
            continue;
        const uint8_t volume = track->VolumeAt(*InstrLib, tick);
        // An unchanged volume is skipped, so a timer-driven caller refreshes just the tracks that
        // moved. The new value is stored even without a tape view.
        if (volume == track->CurVolume)
            continue;
        track->CurVolume = volume;
        if (TSongView *tape = TapeView())
            tape->RefreshTrackVolume(n);
    }
}

void TSongForm::ControllerPlayed(int trackNr, int controller, int value)
{
    TTrackHeader *track = Document().Track(trackNr);
    if (!track || controller < 0 || controller > 127 || value < 0 || value > 127)
        return;
    // The track's instrument may put a function on a number of its own; the standard MIDI number
    // serves as the fallback.
    const auto number = [&](std::string_view name, uint8_t standard) {
        return InstrLib ? track->CtrlNumberByName(*InstrLib, name, standard) : standard;
    };
    TSongView *tape = TapeView();
    // Volume returns early because it lives in CurVolume, not among the CtrlStates.
    if (controller == number("Volume", 7)) {
        track->CurVolume = uint8_t(value);
        if (tape)
            tape->RefreshTrackVolume(trackNr);
        return;
    }
    // The order of the track's mixer values.
    const int mixer[] = {number("PanPot", 10), number("Reverb Depth", 91), number("Chorus Depth", 93),
                         Song().MixerCtrl};
    // The place in the array is the place in CtrlStates, so the order must not change. With
    // standard numbers, controller 91 at value 64 sets CtrlStates[1] to 64. The first match wins:
    // an extra controller equal to the pan number writes to the pan's slot.
    for (size_t i = 0; i < std::size(mixer); ++i)
        if (controller == mixer[i]) {
            track->CtrlStates[i].Value = uint8_t(value);
            break;
        }
    // Reached also when no slot matched.
    if (tape)
        tape->RefreshMixerController(trackNr, value);
}

void TSongForm::ShowTempoAtPosition()
{
    const int32_t tick = host_.PlayPosition();
    const int32_t tempo = Song().TempoAt(tick);
    host_.ShowTempo(tempo, false);
    host_.ShowPlayPosition(tempo, tick, Song());
}

void TSongForm::SetStartPosition(int32_t tick)
{
    host_.SetPlayStart(tick);
}

int32_t TSongForm::GetStartPosition() const
{
    return host_.PlayStart();
}

void TSongForm::ZoomIn()
{
    if (TSongView *score = ScoreView())
        score->ZoomIn();
}

void TSongForm::ZoomOut()
{
    if (TSongView *score = ScoreView())
        score->ZoomOut();
}

void TSongForm::ZoomInMenu()
{
    if (TSongView *score = ScoreView())
        score->ZoomInMenu();
}

void TSongForm::ZoomOutMenu()
{
    if (TSongView *score = ScoreView())
        score->ZoomOutMenu();
}

void TSongForm::ShowToolPanel(bool top, bool shown)
{
    if (view_)
        view_->ShowToolPanel(top, shown);
}

void TSongForm::ShowArrangementTools(bool shown)
{
    if (TSongView *tape = TapeView())
        tape->ShowArrangementTools(shown);
}

int TSongForm::PrintPageCount() const
{
    return ScoreView() ? ScoreView()->PrintPageCount() : 0;
}

bool TSongForm::PrintFlag() const
{
    // True without a score view, unlike ScoreFlag, which is false then.
    return ScoreView() ? ScoreView()->PrintFlag() : true;
}

int TSongForm::CurrentArrangement() const
{
    return ScoreView() ? ScoreView()->CurrentArrangement() : -1;
}

std::string TSongForm::ScoreTitleText() const
{
    return ScoreView() ? ScoreView()->ScoreTitleText() : std::string();
}

bool TSongForm::ScoreFlag() const
{
    return ScoreView() && ScoreView()->ScoreFlag();
}

void TSongForm::NewArrangement(int presetIndex)
{
    TSongView *score = ScoreView();
    // The score view is asked first, and the menu is rebuilt whether or not it made an
    // arrangement. The click must follow the rebuild, since it names the new last item: with three
    // arrangements now in the list, item 2.
    const bool made = score && score->NewArrangement(presetIndex);
    host_.RebuildScoreMenu(Song());
    if (made)
        host_.ClickScoreMenuItem(Song().ArrangeList.Count() - 1);
}
