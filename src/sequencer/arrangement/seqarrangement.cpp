// The sequencer form as the host of its part view and track column: the
// gestures' edits pushed as one undo step each, the track commands, the
// volume set in the column, the thru instrument and the palettes.
#include "sequencer/arrangement/sequenzerform.h"

#include "controls/dialogs/messagedlg.h"
#include "controls/buttons/speedbttn.h"
#include "dialogs/pickers/prgchgwahldlg.h"
#include "document/song.h"
#include "foundation/codepage.h"
#include "foundation/settingsids.h"
#include "editing/tape/arrangementedits.h"
#include "editing/noteplayer.h"
#include "sequencer/midichannel.h"
#include "sequencer/arrangement/partroll.h"
#include "sequencer/arrangement/seqpalettes.h"
#include "sequencer/seqsettings.h"
#include "sequencer/tapeform.h"
#include "sequencer/arrangement/trackdialog.h"
#include "editing/songedit.h"
#include "editing/tape/tracksettings.h"
#include "song/document/track.h"
#include "song/instruments/instrlib.h"
#include "song/instruments/midisetup.h"

#include <QLineEdit>

namespace {

// Handed to TrackCommand by ChooseChannel once a new channel has been committed.
constexpr uint8_t TrackChannelCommand = 8;
constexpr int32_t NoRoomForPartText = 4035;

}  // namespace

TArrangementHost::~TArrangementHost() = default;

// The form keeps the pointer as well as passing it on. It may be null: ChooseChannel then offers
// every channel, while TrackVolumeSet and ThruFollows leave the player alone.
void TSequenzerForm::SetLibrary(const TInstrLib *library)
{
    library_ = library;
    PartView->SetLibrary(library);
    TrackColumn->SetLibrary(library);
}

// Runs the operation on the song held by a TSongEdit that starts without an undo record, then
// adopts the record the operation returns. A null record ends the method before FollowCurrentPart
// and Commit, so an operation that has changed the song must return a record.
void TSequenzerForm::PushArrangementEdit(
    const std::function<std::unique_ptr<TUndoBasisObject>(TTapeSong &)> &operation)
{
    if (!Song)
        return;
    TSongEdit edit(*Song, std::unique_ptr<TUndoBasisObject>());
    std::unique_ptr<TUndoBasisObject> record = operation(edit.Song());
    if (!record)
        return;
    edit.Adopt(std::move(record));
    // Parts moved, resized or gone: every view follows the change report.
    FollowCurrentPart();
    // Comes after FollowCurrentPart, so that CurrentPart already names a part of the song, or
    // none, when the edit is committed.
    edit.Commit();
}

// A part moved to another track takes the editors with it; one taken out of
// the song (deleted, swallowed, replaced by a merge) leaves them.
void TSequenzerForm::FollowCurrentPart()
{
    const TPart *part = PartView->CurrentPart;
    // The usual case: the part is still in its track and nothing has to be told.
    if (!part || !Song || Song->PartInTrack(PartView->CurrentTrack, part))
        return;
    // Tracks count from 1. The part is looked for by its pointer, so a part that an edit replaced
    // by a new object counts as gone.
    for (int t = 1; t <= TTapeSong::TrackCount; ++t)
        if (Song->PartInTrack(t, part)) {
            PartView->CurrentTrack = t;
            if (tape_)
                tape_->NotifyPartChanged(part, t, 3);
            return;
        }
    // In no track any more: the pointer is cleared before the tape view is told, while
    // CurrentTrack stays, so the editors remain on that track without a part.
    PartView->CurrentPart = nullptr;
    if (tape_) {
        tape_->NotifyPartChanged(nullptr, PartView->CurrentTrack, 2);
        tape_->SetCurrentPart(PartView->CurrentTrack, nullptr);
    }
}

// ---- The palettes ----------------------------------------------------------------------

void TSequenzerForm::ShowPartPalette(QPoint screenPoint)
{
    // Built on first use and kept until it is closed. The close handler clears the pointer, so the
    // next call builds a new palette and the other methods see that none is open.
    if (!partPalette_) {
        partPalette_ = new TSeqPartToolDlg(this);
        connect(partPalette_, &TToolFormBaseDlg::OnCloseToolDlg, this, [this] {
            // Deleted later, not at once, because the palette is still emitting the signal that
            // led here.
            partPalette_->deleteLater();
            partPalette_ = nullptr;
        });
        connect(partPalette_, &TToolFormBaseDlg::OnBttnMessage, this,
                [this](QObject *, int, int button) { PartPaletteButton(button); });
    }
    partPalette_->TranslateCaptions();
    partPalette_->move(screenPoint);
    partPalette_->show();
    UpdatePartPalette();
}

void TSequenzerForm::UpdatePartPalette()
{
    if (!partPalette_ || !Song)
        return;
    // CountSelectedParts fills this in through its reference parameter; it stays null if the call
    // sets nothing.
    const TPart *last = nullptr;
    const int count = Song->CountSelectedParts(last);
    // A clip length of 0 or more means there is a part clip to insert; ClipPartLength gives -1
    // when there are no edits to ask.
    partPalette_->UpdatePartPalette(count, last, ClipPartLength() >= 0);
}

// The track passed in has no effect: the buttons follow the tracks selected in the song, which
// UpdateTrackPalette reads afresh.
void TSequenzerForm::ShowTrackPalette(QPoint screenPoint, int track)
{
    if (!trackPalette_) {
        trackPalette_ = new TSeqTrackToolDlg(this);
        connect(trackPalette_, &TToolFormBaseDlg::OnCloseToolDlg, this, [this] {
            trackPalette_->deleteLater();
            trackPalette_ = nullptr;
        });
        connect(trackPalette_, &TToolFormBaseDlg::OnBttnMessage, this,
                [this](QObject *, int, int button) { TrackPaletteButton(button); });
    }
    trackPalette_->TranslateCaptions();
    trackPalette_->move(screenPoint);
    trackPalette_->show();
    (void)track;
    UpdateTrackPalette();
}

void TSequenzerForm::UpdateTrackPalette()
{
    if (!trackPalette_ || !Song)
        return;
    const TSelectedTrackInfo info = Song->SelectedTrackInfo();
    int track = -1;
    // Stops at the first track that is both selected and in use. With an unused track 3 and a used
    // track 5 selected, the result is 5; with only track 3 selected it stays -1.
    for (int t = 1; t <= TTapeSong::TrackCount && track < 0; ++t)
        if (Song->Track(t)->Selected && !Song->Track(t)->IsUnused())
            track = t;
    trackPalette_->EnableTrackButtons(info.UnusedSelected, track, edits_ && edits_->HasTrackClip());
}

void TSequenzerForm::TrackPaletteButton(int button)
{
    if (!Song)
        return;
    switch (button) {
    case tpbProperties: {
        // A result below 1 means no track is selected, and no dialog opens.
        const int track = Song->NextSelectedTrack(1);
        if (track >= 1)
            EditTrackProperties(track, Song->Track(track)->IsUnused());
        break;
    }
    case tpbExport: ExportTrack(); break;
    case tpbImport: ImportTrack(); break;
    case tpbCopy:
    case tpbInsert:
    case tpbDelete:
    case tpbTranspose:
        if (edits_)
            PushArrangementEdit([&](TTapeSong &song) {
                return edits_->TrackCommand(song, button, Song->NextSelectedTrack(1));
            });
        break;
    default: break;
    }
    UpdateTrackPalette();
}

// The same edit as the palette's delete button, but usable while the palette is closed;
// UpdateTrackPalette then returns at once.
void TSequenzerForm::DeleteSelectedTracks()
{
    if (Song && edits_)
        PushArrangementEdit([&](TTapeSong &song) {
            return edits_->TrackCommand(song, tpbDelete, Song->NextSelectedTrack(1));
        });
    UpdateTrackPalette();
}

// Also reached without a palette, from DeleteSelectedParts and ClipSelectedParts, so each use of
// partPalette_ in here is checked first.
void TSequenzerForm::PartPaletteButton(int button)
{
    switch (button) {
    case ppbTransparent:
        if (partPalette_) {
            const bool on = partPalette_->TransparentBttn->Down();
            PartView->SetTransparent(on);
            SetSeqBoolSetting(sidPartsTransparent, on);
        }
        break;
    case ppbInsert:
        // The mode is reset first, so that a clip that does not fit, or no clip at all, leaves the
        // view in mode 0 and not in an earlier drag mode.
        PartView->SetDragMode(0);
        if (Song && edits_ && edits_->PartClipFits(*Song))
            PartView->SetDragMode(dmLineTrack);
        break;
    case ppbCut:
    case ppbCopy:
    case ppbClipCut:
    case ppbDelete:
    case ppbTranspose:
    case ppbRename:
        if (Song && edits_) {
            PartView->SetDragMode(0);
            // Read before the edit starts; empty when no palette is open.
            const std::string name =
                partPalette_ ? FromQString(partPalette_->PTool_NameEdit->text()) : std::string();
            PushArrangementEdit([&](TTapeSong &song) { return edits_->PartCommand(song, button, name); });
        }
        break;
    default: break;   // the "..." button and the name field's changes
    }
    UpdatePartPalette();
}

void TSequenzerForm::ClickAt(int32_t bar, int track)
{
    if (!tape_)
        return;
    // A track below 1 keeps the tape view's current track and only moves the bar.
    if (track >= 1)
        tape_->SetCurrentTrack(track);
    tape_->ShowBarInScore(std::max(0, bar));
}

// A drag that ends where it began does nothing, even with copy set, so no copy is laid over its
// original.
void TSequenzerForm::MoveSelectedParts(int trackDelta, int32_t barDelta, bool copy)
{
    if (Song && edits_ && (trackDelta != 0 || barDelta != 0))
        PushArrangementEdit(
            [&](TTapeSong &song) { return edits_->MoveSelectedParts(song, trackDelta, barDelta, copy); });
}

void TSequenzerForm::DeleteSelectedParts()
{
    PartPaletteButton(ppbDelete);
}

// The two unnamed ticks of the drag are ignored; only whole bars count. startBar counts from 0
// while BarToTick counts from 1: startBar 4 with 2 bars runs from the start of bar 5 to the last
// tick before bar 7.
void TSequenzerForm::NewPartInTrack(int track, int32_t, int32_t, int32_t startBar, int32_t bars)
{
    if (!Song || !edits_ || bars <= 0)
        return;
    // The part covers whole bars: those bars must be free, not only the dragged beats.
    const int32_t from = Song->TaktArtList.BarToTick(startBar + 1);
    // The last tick belongs to the part, whereas TrackRangeFree below is given the tick after it.
    const int32_t last = Song->TaktArtList.BarToTick(startBar + bars + 1) - 1;
    if (!Song->TrackRangeFree(track, from, last + 1)) {
        ShowMessageBoxById(this, 12150, NoRoomForPartText, 0);
        return;
    }
    PartView->DeselectAllParts(false);
    // Set inside the operation, because PushArrangementEdit does not report whether anything was
    // done.
    bool made = false;
    PushArrangementEdit([&](TTapeSong &song) {
        auto record = edits_->NewPart(song, track, from, last, startBar, bars);
        made = record != nullptr;
        return record;
    });
    if (!made)
        return;
    const TPart *part = nullptr;
    int index = -1;
    // NewPart returns only the undo record, so the new part is found again by its first tick, then
    // made current here and in the tape view.
    if (Song->Track(track)->PartAtTick(from, part, index)) {
        PartView->CurrentPart = part;
        PartView->CurrentTrack = track;
        if (tape_)
            tape_->SetCurrentPart(track, part);
    }
    UpdatePartPalette();
}

// Null goes back to the form's own edits, which must exist by then. Ask and PlayPosition are
// filled in only where empty, so hooks set by the caller stay. The ones set here capture this form
// and must not be called after it is gone.
void TSequenzerForm::SetArrangementEdits(TArrangementEdits *edits)
{
    edits_ = edits ? edits : ownEdits_.get();
    if (!edits_->Ask)
        edits_->Ask = [this](int32_t caption, int32_t text, uint8_t kind) {
            return ShowMessageBoxById(this, caption, text, kind);
        };
    if (!edits_->PlayPosition)
        edits_->PlayPosition = [this] { return tape_ ? tape_->GetPlayPosition() : 0; };
}

void TSequenzerForm::ResizeSelectedParts(int32_t barDelta)
{
    if (Song && edits_ && barDelta != 0)
        PushArrangementEdit([&](TTapeSong &song) { return edits_->ResizeSelectedParts(song, barDelta); });
}

void TSequenzerForm::PasteClipAt(int32_t bar, int track)
{
    if (Song && edits_)
        PushArrangementEdit([&](TTapeSong &song) { return edits_->PasteClip(song, bar, track); });
}

void TSequenzerForm::PasteClipHere()
{
    if (!Song || !edits_)
        return;
    // The play position gives the bar; a negative one, or no tape view, counts as tick 0.
    const int32_t bar = Song->TaktArtList.BarAtTick(std::max<int32_t>(0, tape_ ? tape_->GetPlayPosition() : 0));
    const int marked = Song->NextSelectedTrack(1);
    // A selected track goes before the track the clip names; if neither is at least 1, nothing is
    // pasted.
    const int track = marked >= 1 ? marked : edits_->ClipTrack();
    if (track >= 1)
        PasteClipAt(bar, track);
}

void TSequenzerForm::ClipSelectedParts(bool cut)
{
    // Cutting sends ppbClipCut, a separate command from the palette's ppbCut.
    PartPaletteButton(cut ? ppbClipCut : ppbCopy);
}

int32_t TSequenzerForm::ClipPartLength() const
{
    return edits_ ? edits_->ClipPartLength() : -1;
}

void TSequenzerForm::MoveTrack(int source, int target, bool copy)
{
    if (Song && edits_ && source != target)
        PushArrangementEdit([&](TTapeSong &song) { return edits_->MoveTrack(song, source, target, copy); });
}

void TSequenzerForm::EditTrackProperties(int track, bool newTrack)
{
    if (!Song || track < 1 || track > TTapeSong::TrackCount)
        return;
    const TTrackHeader &header = *Song->Track(track);
    // The dialog shows a copy: a new track's proposals change the song only on OK.
    auto shown = TTrackHeader::CreateCopy(header);
    if (newTrack) {
        // A new track starts from volume 100 and a free channel, which the library may then change
        // to suit the track's instrument.
        shown->HdrVolume = shown->CurVolume = 100;
        shown->MidiChannel = Song->FreeMidiChannel();
        if (library_ && shown->InstrDef)
            shown->MidiChannel = library_->AdjustChannel(*shown->InstrDef, shown->MidiChannel);
    }
    TTrackDialog dialog(this, library_);
    dialog.PickInstrument = [this](TInstrDef &names, int &kind, const std::string &name, int number, int channel) {
        return PickInstrumentNames(this, library_, names, kind, name, number, uint8_t(channel));
    };
    dialog.Setup(*shown, track);
    // RunTrackDialog, when set, stands in for the modal exec. Any result but Accepted drops the
    // copy and leaves the song as it was.
    if ((RunTrackDialog ? RunTrackDialog(dialog) : dialog.exec()) != QDialog::Accepted)
        return;
    dialog.Apply(*shown);
    TSongEdit edit(*Song, std::unique_ptr<TUndoBasisObject>());
    edit.Adopt(SetTrackProperties(edit.Song(), track, *shown, newTrack, library_));
    edit.Commit();
}

void TSequenzerForm::TrackVolumeSet(int track, uint8_t volume, uint8_t volumeAtPress)
{
    if (!Song || track < 1 || track > TTapeSong::TrackCount)
        return;
    TSongEdit edit(*Song, std::unique_ptr<TUndoBasisObject>());
    edit.Adopt(SetTrackHeaderVolume(edit.Song(), track, volume, volumeAtPress));
    edit.Commit();
    // Sent after the commit; without a player or a library only the song changes.
    if (TNotePlayer *player = NotePlayer(); player && library_)
        player->SendVolume(*Song->Track(track), *library_, volume);
}

void TSequenzerForm::TrackCommand(uint8_t command, int track)
{
    if (tape_)
        tape_->TrackCommand(command, track, true);
    // Repainted even without a tape view, so the column shows the track's new state in either
    // case.
    TrackColumn->RepaintTrack(track);
}

void TSequenzerForm::ChooseChannel(int track, QPoint screenPoint)
{
    if (!Song || track < 1 || track > TTapeSong::TrackCount)
        return;
    const TTrackHeader &header = *Song->Track(track);
    TMIDIChannel popup(this, true);
    popup.PlaceAtPointer(screenPoint);
    popup.SetChannel(header.MidiChannel);
    // The mask has one bit per channel; 0xFFFF allows all 16 when no library or instrument
    // definition limits them.
    popup.EnableChannels(library_ && header.InstrDef ? library_->ChannelMask(*header.InstrDef) : 0xFFFF);
    const int result = RunChannelPopup ? RunChannelPopup(popup) : popup.exec();
    // Choosing the channel the track already has leaves no undo step.
    if (result != QDialog::Accepted || popup.GetChannel() == header.MidiChannel)
        return;
    TSongEdit edit(*Song, std::unique_ptr<TUndoBasisObject>());
    edit.Adopt(SetTrackChannel(edit.Song(), track, popup.GetChannel()));
    edit.Commit();
    // Only after the commit, so that the tape view and the column find the new channel in the
    // track header.
    TrackCommand(TrackChannelCommand, track);
}

// Part marks are cleared only with tellPartView, but either flag moves the tape view to the track.
// With false and true the marks stay and the current track still changes.
void TSequenzerForm::TrackSelected(int track, bool tellPartView, bool tellTapeView)
{
    if (tellPartView)
        PartView->DeselectAllParts(false);
    if ((tellPartView || tellTapeView) && tape_)
        tape_->SetCurrentTrack(track);
}

void TSequenzerForm::ThruFollows(int track)
{
    TNotePlayer *player = NotePlayer();
    if (!library_ || !ThruInstrument || !player)
        return;
    // The order of the tests matters: the track is looked up only once its number is at least 1
    // and a song is there. An unused track counts as none, and the player then gets null.
    const bool none = track < 1 || !Song || Song->Track(track)->IsUnused();
    player->ThruFollows(none ? nullptr : Song->Track(track), *library_);
}
