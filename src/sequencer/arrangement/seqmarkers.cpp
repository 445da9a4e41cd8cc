// The sequencer form's markers: the ruler's menu and double click, and the
// commands that insert, edit and delete a marker at the play position.
#include "sequencer/arrangement/sequenzerform.h"

#include "controls/dialogs/messagedlg.h"
#include "document/song.h"
#include "foundation/codepage.h"
#include "foundation/translate.h"
#include "sequencer/eventlist/eventdlg.h"
#include "sequencer/tapeform.h"
#include "song/events/counters.h"
#include "song/events/textcolls.h"

#include <QAction>
#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>

#include <algorithm>
#include <cstdlib>

namespace {

std::string Quoted(const std::string &text)
{
    return "\"" + text + "\"";
}

}  // namespace

// Gives null both without a song and when the song holds no marker to find, so callers need a
// single test.
const TMetaStrCounter *TSequenzerForm::NearestMarker() const
{
    const TMetaStrCounter *marker = nullptr;
    if (Song && Song->MetaEvents.NearestMarker(PlayPosition(), marker))
        return marker;
    return nullptr;
}

// Takes x and y in the ruler's own coordinates. The captions and enabled states are set afresh
// before each popup, because the nearest marker changes with the play position.
void TSequenzerForm::ShowMarkerMenu(int32_t x, int32_t y)
{
    if (!Song || (tape_ && tape_->IsPlaying()))
        return;
    const int32_t position = PlayPosition();
    if (const TMetaStrCounter *marker = NearestMarker()) {
        const std::string text = marker->GetText();
        DeleteMetaMarker->setText(ToQString(TranslateE(4051) + " " + Quoted(text) + " ..."));
        EditMetaMarker->setText(ToQString(TranslateE(4052) + " " + Quoted(text) + "..."));
        DeleteMetaMarker->setEnabled(true);
        EditMetaMarker->setEnabled(true);
        // A marker exactly on the play position blocks inserting there: with a marker at tick 384,
        // position 384 disables the command and 385 enables it.
        InsertMetaMarker->setEnabled(marker->Tick != position);
    } else {
        DeleteMetaMarker->setText(ToQString(TranslateE(4051) + "..."));
        EditMetaMarker->setText(ToQString(TranslateE(4052) + "..."));
        DeleteMetaMarker->setEnabled(false);
        EditMetaMarker->setEnabled(false);
        InsertMetaMarker->setEnabled(true);
    }
    PopupMarkerMenu(*MetaMarkerMenu, BarRuler->mapToGlobal(QPoint(x, y)));
}

void TSequenzerForm::RulerDoubleClick(int32_t, int32_t y)
{
    if (!Song)
        return;
    // Adding the ruler's top turns y into a form coordinate, which is what RulerLowerZone is
    // compared with. Below that line a double click edits a marker, above it playback starts.
    if (BarRuler->y() + y > RulerLowerZone) {
        const TMetaStrCounter *marker = NearestMarker();
        // The marker must lie less than four quarters away on either side. At 96 ticks per
        // quarter, a distance of 383 opens the editor and 384 does nothing. The 64-bit difference
        // cannot overflow.
        if (marker && std::abs(int64_t(marker->Tick) - PlayPosition()) < 4 * int64_t(Song->ppQTickerRes))
            EditMetaMarkerClick();
    } else if (tape_ && !tape_->IsPlaying()) {
        tape_->PressPlay();
    }
}

std::unique_ptr<TMetaStrCounter> TSequenzerForm::AskMarker(int32_t tick, const std::string &text)
{
    TEventDlg dialog(this);
    // The highest tick the dialog accepts, for example 4 * 96 * 10 = 3840 for ten bars. It is
    // computed in 64 bits and capped, since the dialog takes a 32-bit value.
    const int64_t limit = int64_t(4) * Song->ppQTickerRes * ReachedBars();
    dialog.SetupMarker(Song->TaktArtList, 0, int32_t(std::min<int64_t>(limit, INT32_MAX)), tick, text);
    const QPoint pointer = QCursor::pos();
    const QScreen *screen = QGuiApplication::screenAt(pointer);
    const int screenWidth = screen ? screen->geometry().width() : 1920;
    dialog.move(std::max(0, std::min(pointer.x(), screenWidth - dialog.width() - 40)), pointer.y() + 20);
    // Any result but 1 counts as cancelled, and callers then leave the song as it is.
    if (RunEventDialog(dialog) != 1)
        return nullptr;
    return dialog.GetMarker();
}

void TSequenzerForm::InsertMetaMarkerClick()
{
    if (!Song || (tape_ && tape_->IsPlaying()))
        return;
    auto marker = AskMarker(PlayPosition(), "");
    // The guard above lets a missing tape form through, so it is tested here, before the edit that
    // needs it.
    if (!marker || !tape_)
        return;
    tape_->DoMetaTextEdit(mtInsert, tpArrangement, std::move(marker), nullptr, nullptr, true);
    BarRuler->SetSong(Song);
}

void TSequenzerForm::EditMetaMarkerClick()
{
    if (!Song || (tape_ && tape_->IsPlaying()))
        return;
    const TMetaStrCounter *marker = NearestMarker();
    if (!marker)
        return;
    auto edited = AskMarker(marker->Tick, marker->GetDataText());
    if (!edited || !tape_)
        return;
    // Confirming the dialog without a change makes no edit. Both sides use GetDataText, the same
    // form of the text that was handed to the dialog.
    if (edited->Tick == marker->Tick && edited->GetDataText() == marker->GetDataText())
        return;
    // Starting from a copy of the old marker keeps whatever else it carries; the dialog's marker
    // supplies just the tick and the text.
    auto copy = TMetaStrCounter::CreateCopy(*marker);
    copy->Tick = edited->Tick;
    copy->SetDataText(edited->GetDataText());
    // The tick alone decides: 384 to 384 is a text change, 384 to 480 is a move. A move takes a
    // new text along, as the copy already holds it.
    const uint8_t op = copy->Tick == marker->Tick ? mtChangeText : mtMove;
    tape_->DoMetaTextEdit(op, tpArrangement, std::move(copy), marker, nullptr, true);
    BarRuler->SetSong(Song);
}

void TSequenzerForm::DeleteMetaMarkerClick()
{
    if (!Song || (tape_ && tape_->IsPlaying()))
        return;
    const TMetaStrCounter *marker = NearestMarker();
    if (!marker)
        return;
    const std::string question = TranslateE(4051) + " " + Quoted(marker->GetText());
    // Only the answer 1 deletes. The edit then gets no new marker, just the old one to remove.
    if (ShowMessageBox(this, TranslateE(12152), question, 4) != 1 || !tape_)
        return;
    tape_->DoMetaTextEdit(mtDelete, tpArrangement, nullptr, marker, nullptr, true);
    BarRuler->SetSong(Song);
}
