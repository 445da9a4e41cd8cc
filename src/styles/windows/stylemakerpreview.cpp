// The style maker's preview (the pattern in a loop with the background
// patterns of the other instruments), its tempo, and one bar through the
// part clipboard.
#include "styles/windows/stylemaker.h"

#include "dialogs/songdialogs/deleteinsertbarsdlg.h"
#include "document/song.h"
#include "editing/events/eventoperations.h"
#include "editing/noteoperations.h"
#include "controls/displays/ledcontrols.h"
#include "editing/songedit.h"
#include "foundation/codepage.h"
#include "foundation/configfile.h"
#include "foundation/generalfuncs.h"
#include "foundation/globals.h"
#include "foundation/translate.h"
#include "sequencer/noteeditor/editorform.h"
#include "song/document/clips.h"
#include "song/document/part.h"
#include "song/document/startglobals.h"
#include "song/document/track.h"
#include "song/partkinds.h"
#include "styles/model/stylepreviewplayer.h"
#include "styles/model/stylesound.h"

#include <QComboBox>
#include <QCursor>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

#include <algorithm>
#include <cmath>

namespace {

// The controller statuses a copied bar takes: those the part copy of the
// bar dialogs has chosen, every one without a choice.
TByteTable BarCopyStatuses()
{
    TBoolArray chosen{};
    chosen.fill(true);
    if (SettingsFile)
        SettingsFile->GetBoolArray(sidPartCopyStatuses, chosen);
    TByteTable statuses{};
    for (size_t i = 0; i < statuses.size(); ++i)
        statuses[i] = chosen[i] ? 1 : 0;
    return statuses;
}

constexpr int MinPreviewTempo = 30;
constexpr int MaxPreviewTempo = 240;
constexpr int PasteBarText = 9363;
constexpr int LitLampLevel = 117;
constexpr int LampFall = 2;

}  // namespace

// ---- Background patterns -------------------------------------------------------------------

void TStyleMakerDlg::FillBackgroundPatterns()
{
    // The list keeps its full length: slots past the last instrument stay unused and without
    // patterns. currentInstrNo_ counts from 1, the index handed to the editor from 0.
    std::vector<TBackgroundSlot> entries(InstrumentTracks);
    for (size_t i = 0; i < entries.size() && i < workStyle_->Instruments.size(); ++i) {
        const TStyleInstr &instrument = *workStyle_->Instruments[i];
        entries[i].Used = true;
        entries[i].Name = instrument.Name;
        for (const auto &pattern : instrument.Patterns)
            entries[i].Patterns.push_back(pattern->Name);
    }
    editor_->FillBackgroundPatterns(entries, currentInstrNo_ - 1);
}

std::array<int, 4> TStyleMakerDlg::BackgroundPatterns() const { return editor_->GetBackgroundPatterns(); }

// Fills the other instruments' work tracks with the chosen background patterns and leaves the
// current track's content alone. The choices hold no entry for the current instrument, so selector
// advances only on the other tracks: with instrument 2 current, tracks 1, 3 and 4 read choices 0,
// 1 and 2. Four choices suffice only while InstrumentTracks is at most five.
void TStyleMakerDlg::SetupPreviewTracks()
{
    const std::array<int, 4> chosen = BackgroundPatterns();
    int selector = 0;
    for (int nr = 1; nr <= InstrumentTracks; ++nr) {
        TTrackHeader &track = *workSong_->Track(nr);
        if (nr == currentInstrNo_) {
            track.Condition = 0;
            continue;
        }
        const int item = chosen[size_t(selector++)];
        TPart &part = *track.Parts->Part(0);
        const TStyleInstr *instrument =
            nr - 1 < int(workStyle_->Instruments.size()) ? workStyle_->Instruments[size_t(nr - 1)].get() : nullptr;
        // Choice 0 means no pattern and 1 the first one, hence item - 1 below. A missing
        // instrument or a number past its patterns switches the track off through Condition.
        if (!instrument || item <= 0 || item > int(instrument->Patterns.size())) {
            track.Condition = NTC_None;
            continue;
        }
        const TPattern &pattern = *instrument->Patterns[size_t(item - 1)];
        // The track gets copies, so changes to the work song do not reach the stored background
        // pattern.
        part.Notes = TNoteCounterColl::CreateCopy(pattern.Notes);
        part.Ctrls = TCtrlCounterColl::CreateCopy(pattern.Controllers);
        track.MidiChannel = instrument->Channel;
        track.Condition = 0;
        if (services_.Sound && instrument->Instrument)
            track.InstrDef = TInstrDef::CreateCopy(*instrument->Instrument);
    }
}

// Needs services_.Sound, which PlayBttnClick checks beforehand. It must follow SetupPreviewTracks,
// which sets the Condition, channel and instrument read here.
void TStyleMakerDlg::SetUpPreviewChannels()
{
    // A style instrument has no pan of its own: the middle.
    constexpr uint8_t CentrePan = 64;
    for (int nr = 1; nr <= InstrumentTracks; ++nr) {
        const TTrackHeader &track = *workSong_->Track(nr);
        if (track.Condition == 0 && track.InstrDef)
            services_.Sound->SetUpChannel(services_.Port, track.MidiChannel, *track.InstrDef, services_.Library,
                                          track.CurVolume, CentrePan);
    }
}

// ---- Preview -------------------------------------------------------------------------------------

bool TStyleMakerDlg::Previewing() const { return player_ && player_->Playing(); }

// Does nothing while a preview plays or without a pattern. The tracks are filled before Prepare
// because the preview works on workSong_ and would otherwise meet the background patterns of the
// play before.
void TStyleMakerDlg::PlayBttnClick()
{
    if (Previewing() || !currentPattern_)
        return;
    if (!services_.Sound) {
        ShowPreviewError(TranslateE(9367));
        return;
    }
    previewError_.clear();
    statusLabel_->clear();
    SetupPreviewTracks();
    SetUpPreviewChannels();
    if (!preview_)
        preview_ = std::make_unique<TStylePreview>(*workSong_);
    if (!player_)
        player_ = std::make_unique<TStylePreviewPlayer>(*services_.Sound, this);
    player_->ResetBanks();
    TPreviewSetup setup;
    setup.Tempo = workSong_->TempoAt(startTick_);
    setup.TicksPerQuarter = WorkTicksPerQuarter;
    setup.StartTick = startTick_;
    setup.BarLength = patternBarLength_;
    setup.Current = ParseSlotChord(PreviewChordText(actChordBox_->currentIndex()), 0);
    setup.Next = ParseSlotChord(PreviewNextChordText(nextChordBox_->currentIndex(), nextChordDelta_->currentIndex()), 0);
    setup.Harmonise = harmoniseBttn_->isChecked();
    for (size_t i = 0; i < setup.GeneratorTypes.size() && i < workStyle_->Instruments.size(); ++i)
        setup.GeneratorTypes[i] = workStyle_->Instruments[i]->GeneratorType;
    preview_->Prepare(setup);
    StartPreview(*preview_, *player_, services_.Port);
    // StartPreview's outcome is read from the player's state. The buttons change only once it
    // really plays.
    if (!player_->Playing()) {
        ShowPreviewError(TranslateE(9368));
        return;
    }
    playBttn_->setEnabled(false);
    stopBttn_->setEnabled(true);
}

void TStyleMakerDlg::StopBttnClick()
{
    if (!Previewing())
        return;
    player_->Stop();
    // All notes off on each sounding track's channel.
    for (int nr = 1; nr <= InstrumentTracks; ++nr) {
        const TTrackHeader &track = *workSong_->Track(nr);
        // Controller 123 is All Notes Off in the MIDI standard. The status byte is 0xB0 with the
        // channel in its low four bits, so channel 9 gives 0xB9.
        if (track.Condition == 0 && track.Parts->Count() > 0)
            services_.Sound->SendShort(services_.Port, uint8_t(0xB0 | (track.MidiChannel & 0x0F)), 123, 0);
    }
    PreviewStopped();
}

// Resets buttons and lamps only; it does not stop the player. Null widgets are skipped.
void TStyleMakerDlg::PreviewStopped()
{
    if (stopBttn_)
        stopBttn_->setEnabled(false);
    if (playBttn_)
        playBttn_->setEnabled(true);
    for (TLEDComponent *lamp : lamps_)
        if (lamp)
            lamp->ClearLevel();
}

void TStyleMakerDlg::LampTimerTick()
{
    for (TLEDComponent *lamp : lamps_)
        lamp->DecayLevel(LampFall);
}

// The 64-bit time is limited to 0..INT32_MAX before it is narrowed, since a longer one would not
// fit the 32-bit argument.
void TStyleMakerDlg::ShowPreviewPosition(int32_t tick)
{
    const int64_t ms = workSong_->GlobalCtrlColl.TickToMs(workSong_->MasterTempo, tick);
    barPosLabel_->setText(ToQString(workSong_->TaktArtList.PositionText(tick)));
    timePosLabel_->setText(ToQString(MsToTimeText(int32_t(std::clamp<int64_t>(ms, 0, INT32_MAX)))));
}

void TStyleMakerDlg::ShowPreviewError(const std::string &why)
{
    previewError_ = why;
    statusLabel_->setText(ToQString(why));
}

// Takes the player's reports and passes other events on to QDialog. Lamp masks come before the
// check for player and preview, as they need neither; the remaining reports are swallowed if one
// of the two is missing.
bool TStyleMakerDlg::event(QEvent *event)
{
    if (event->type() != TPreviewPlayerEvent::EventType())
        return QDialog::event(event);
    const auto &report = static_cast<const TPreviewPlayerEvent &>(*event);
    // A Code of 5 is binary 101 and lights the first and the third lamp.
    if (report.Message == TPreviewPlayerEvent::MaskMessage) {
        // The low mask's bits 0..4: tracks 1..5 sent a note or a controller.
        for (size_t i = 0; i < lamps_.size(); ++i)
            if (report.Code & (1 << i))
                lamps_[i]->ShowLevel(LitLampLevel);
        return true;
    }
    if (!player_ || !preview_)
        return true;
    switch (report.Code) {
    case TPreviewPlayerEvent::Stopped:
        PreviewStopped();
        startTick_ = 0;
        break;
    case TPreviewPlayerEvent::Refill:
        RefillPreview(*preview_, *player_, int(report.Param), services_.Port);
        break;
    case TPreviewPlayerEvent::RecordError:
        // A late bank is played when it comes; any other fault ends the preview.
        ShowPreviewError(PreviewErrorLine(report));
        if (report.Param != TPreviewPlayerEvent::BankLate) {
            StopBttnClick();
            startTick_ = 0;
        }
        break;
    case TPreviewPlayerEvent::Position:
        editor_->SetPlayPosition(int32_t(report.Param), true);
        ShowPreviewPosition(int32_t(report.Param));
        break;
    // Play resumes at the tick in Param. startTick_ must be set before PlayBttnClick, which takes
    // both the start position and the tempo from it.
    case TPreviewPlayerEvent::TempoStop:
        PreviewStopped();
        startTick_ = int32_t(report.Param);
        PlayBttnClick();
        break;
    default: break;
    }
    return true;
}

// Limits the value to 30..240, so 20 becomes 30 and 300 becomes 240. Without apply only the panel
// and previewTempo_ follow; the song and a running preview keep their tempo.
void TStyleMakerDlg::SetTempo(int value, bool apply)
{
    value = std::clamp(value, MinPreviewTempo, MaxPreviewTempo);
    tempoPanel_->setText(QString::number(value));
    previewTempo_ = value;
    if (!apply)
        return;
    workSong_->SetTempo(0, value);
    // A running preview got its tempo in PlayBttnClick, so it is halted here; event() starts it
    // again on a TempoStop report.
    if (Previewing())
        player_->Stop(true);
}

// ---- One bar through the part clipboard ------------------------------------------------

void TStyleMakerDlg::ShowGridMenu(int32_t, int32_t)
{
    TakeOverPart();
    QMenu menu(this);
    QAction *copy = menu.addAction(ToQString(TranslateE(9362)));
    QAction *paste = menu.addAction(ToQString(TranslateE(PasteBarText)));
    paste->setEnabled(ClipboardBarFits());
    connect(copy, &QAction::triggered, this, [this] { CopyBarIntoClipboard(); });
    connect(paste, &QAction::triggered, this, [this] { InsertBarFromClipboard(); });
    menu.exec(QCursor::pos());
}

// TakeOverPart goes first because the bar is read from the pattern, not from the part under edit.
// The clipboard is created if there is none and emptied before the copy, so its former content
// goes even when the bar holds nothing.
void TStyleMakerDlg::CopyBarIntoClipboard()
{
    if (!currentPattern_)
        return;
    TakeOverPart();
    if (!PartClipboard)
        PartClipboard = std::make_unique<TPartClip>();
    TPartClip &clip = *PartClipboard;
    clip.Clear();
    // Notes are copied without a filter; the saved choice of statuses applies to controllers only.
    TByteTable every{};
    every.fill(1);
    CopyCountersInRange(currentPattern_->Notes, 0, patternBarLength_, every, *clip.Notes);
    CopyCountersInRange(currentPattern_->Controllers, 0, patternBarLength_, BarCopyStatuses(), *clip.Ctrls);
    clip.ClipLength = patternBarLength_;
    clip.ClipTicksPerQuarter = WorkTicksPerQuarter;
    NotifyClipsChanged();
}

// True when the clip, converted to the work resolution, is exactly one pattern bar long. A clip of
// 384 ticks at 96 per quarter is four quarters; with a WorkTicksPerQuarter of 480 that would be
// 1920 ticks. The division is done in double, so a partial quarter is not cut off, and a
// resolution of 0 or less is refused before it can divide.
bool TStyleMakerDlg::ClipboardBarFits() const
{
    if (!PartClipboard || PartClipboard->ClipTicksPerQuarter <= 0 || !currentPattern_)
        return false;
    const TPartClip &clip = *PartClipboard;
    const double length = std::nearbyint(double(clip.ClipLength) / clip.ClipTicksPerQuarter * WorkTicksPerQuarter);
    return int32_t(length) == patternBarLength_;
}

// Returns false with the part untouched when there is no work part or the clip does not fit.
bool TStyleMakerDlg::InsertBarFromClipboard()
{
    TPart *part = WorkPart();
    if (!part || !ClipboardBarFits())
        return false;
    const TPartClip &source = *PartClipboard;
    // The clipboard stays as it was copied; a copy is brought to the pattern's resolution.
    TPartClip clip;
    clip.Notes = TNoteCounterColl::CreateCopy(*source.Notes);
    clip.Ctrls = TCtrlCounterColl::CreateCopy(*source.Ctrls);
    clip.ClipLength = patternBarLength_;
    clip.ClipTicksPerQuarter = source.ClipTicksPerQuarter;
    if (clip.ClipTicksPerQuarter != WorkTicksPerQuarter)
        clip.Rescale(WorkTicksPerQuarter);
    {
        // Notes and controllers share one edit and so are recorded together. Edited is called only
        // if Commit answers true. The block ends the edit before TakeOverPart runs and the views
        // are refreshed.
        TSongEdit edit(*workSong_, PasteBarText);
        PasteNotesToPart(edit.Record(), edit.Song(), currentInstrNo_, part->PartStart, clip, *part);
        PasteCtrlsToPart(edit.Record(), edit.Song(), currentInstrNo_, part->PartStart, clip, *part);
        if (edit.Commit())
            Edited();
    }
    TakeOverPart();
    editor_->RefreshViews(0, true);
    return true;
}
