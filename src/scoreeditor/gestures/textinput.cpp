/*
 * Places the current syllable on the score with the pointer and edits one marked text in a line
 * edit laid over the page. The pointer path runs Press, Move, Release: Move turns the pointer into
 * a snapped tick and keeps it with a copy of the hit, and Release writes only while ready_ is set.
 * The edit path runs OpenEdit, then CommitEdit or HideEdit, with edited_ tying the open edit to
 * the entry it was opened for. Both paths gather their changes in one TSongEdit, so that one undo
 * takes them back.
 */
#include "document/markedlist.h"
#include "document/song.h"
#include "editing/globaloperations.h"
#include "editing/songedit.h"
#include "editing/staffflags.h"
#include "editing/events/textoperations.h"
#include "editing/undocaptions.h"
#include "engine/rendercontext.h"
#include "layout/barspacing.h"
#include "layout/pagelines.h"
#include "layout/printsection.h"
#include "layout/scoredata.h"
#include "scoreeditor/inputview.h"
#include "scoreeditor/gestures/textinput.h"
#include "scoreeditor/scoreeditorbase.h"
#include "scoreeditor/scoreeditorhost.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/document/undostore.h"
#include "song/events/collections.h"
#include "song/events/counters.h"
#include "song/events/midimsg.h"
#include "song/events/textcolls.h"

#include <QKeyEvent>
#include <QLineEdit>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

// The note start of the part nearest the tick (part ticks) within the grid.
int32_t TextSnapToNoteStart(const TMidiCounterColl &notes, int32_t tick, int32_t grid)
{
    // The distance starts at the grid and is compared with <, so a note a full grid away does not
    // attract the tick, and of two equally near notes the earlier wins. With tick 100 and grid 24,
    // notes at 90 and 110 give 90; without a note in reach the tick comes back as it was.
    int32_t best = tick, distance = grid;
    for (int i = 0; i < notes.Count(); ++i) {
        const TMidiCounter &c = *notes.Counter(i);
        if (c.Tick < tick - grid)
            continue;
        // Stopping here relies on the counters being in ascending tick order.
        if (c.Tick > tick + grid)
            break;
        for (int j = 0; j < c.Msgs.Count(); ++j)
            if (c.Msgs.Msg(j)->EffectiveStatus() == 0x90 && c.Msgs.Msg(j)->Data2 > 0 &&
                std::abs(c.Tick - tick) < distance) {
                distance = std::abs(c.Tick - tick);
                best = c.Tick;
            }
    }
    return best;
}

// Enter and Escape of the edit go to the editor; other keys to the edit.
class TInplaceLineEdit : public QLineEdit {
public:
    TInplaceLineEdit(QWidget *parent, std::function<void()> commit, std::function<void()> leave)
        : QLineEdit(parent), commit_(std::move(commit)), leave_(std::move(leave))
    {
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // Enter and Escape return without reaching QLineEdit, so the callbacks alone decide what
        // happens to the typed text.
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            commit_();
            return;
        }
        if (event->key() == Qt::Key_Escape) {
            leave_();
            return;
        }
        QLineEdit::keyPressEvent(event);
    }
    // A popup such as the edit's context menu also takes the focus; that loss is let through, or
    // choosing Paste there would close the edit. The visibility test keeps an already hidden edit
    // from calling leave_ again.
    void focusOutEvent(QFocusEvent *event) override
    {
        QLineEdit::focusOutEvent(event);
        // Leaving the edit drops what was typed.
        if (isVisible() && event->reason() != Qt::PopupFocusReason)
            leave_();
    }

private:
    std::function<void()> commit_, leave_;
};

}  // namespace

// The edit is also a child widget of the editor; deleting it here removes it from its parent, so
// Qt does not delete it a second time.
TTextInput::~TTextInput()
{
    // The edit calls back into this controller while it lives.
    delete edit_;
}

int32_t TTextInput::TickAtHit(int32_t x, bool snapToNotes) const
{
    const TTapeSong *song = editor_.Song();
    const TEditorGeometry *geometry = editor_.Geometry();
    const TScoreHit &hit = editor_.FHit;
    if (!geometry || !song || !hit.Found() || hit.PartStart < 0)
        return -1;
    const TScorePages::TLineBox box = geometry->LineBox(hit.Page, hit.Line);
    TBarInfoObject &bar = *geometry->Line(hit.Page, hit.Line).Bars->Bar(hit.BarIndex);
    const int32_t grid = editor_.FGrid > 0 ? editor_.FGrid : editor_.Context()->Ticks().Sixteenth;
    int32_t tick = bar.XToTick(int32_t(std::floor((x - box.Left) / geometry->NoteSize())), TBarInfoObject::NoGrid);
    // Note counters hold part ticks while the bar works in song ticks, so PartStart is taken off
    // for the search and added again after it.
    if (snapToNotes)
        if (const TPart *part = song->GetPartAtTick(hit.Track, bar.StartTick); part && part->Notes)
            tick = TextSnapToNoteStart(*part->Notes, tick - part->PartStart, grid) + part->PartStart;
    // A snap can land on a note in the next bar. It moves by less than one grid, so taking one
    // grid off returns to the hit bar: with an end at 1920 and grid 120, 1920 becomes 1800. A snap
    // back over the bar line is raised to the bar's start below.
    if (tick >= bar.EndTick())
        tick -= grid;
    return std::max(tick, bar.StartTick);
}

namespace {

// The text at the tick in the list (of the verse; -1 any), or null.
const TStrCounter *SyllableAt(const TStrCounterColl *list, int32_t tick, int32_t verse)
{
    if (!list)
        return nullptr;
    const TStrCounter *entry = nullptr;
    int index = -1;
    if (list->FindFirstAtOrAfter(tick, entry, index) < 0)
        return nullptr;
    // Several verses can share a tick, so the whole run of entries at this tick is searched, not
    // just the first.
    for (; index < list->Count() && list->Entry(index)->Tick == tick; ++index)
        if (verse < 0 || list->Entry(index)->SuffixCode == verse)
            return list->Entry(index);
    return nullptr;
}

} // namespace

bool TTextInput::CommitAt(const TScoreHit &hit, int32_t tick)
{
    const TTapeSong *song = editor_.Song();
    const std::string &lyric = editor_.FCurrentLyric;
    if (!song || lyric.empty() || !hit.Found())
        return false;
    auto entry = TStrCounter::CreateText(tick, lyric, 0, 0, false);
    const uint8_t kind = editor_.FTextKind;
    TSongEdit edit(*song, ucInsertText);
    if (kind == tkChords) {
        edit.Take(DoChordEdit(edit.Song(), leInsert, *entry, nullptr));
    } else if (kind >= tkLyric1 && kind <= tkLyric1 + 4) {
        const TPart *part = nullptr;
        int index = -1;
        if (!song->Track(hit.Track) || !song->Track(hit.Track)->PartAtTick(tick, part, index))
            return false;
        // Lyrics are stored in ticks of their part. The verse code set next must be in place
        // before SyllableAt, which compares with it to choose between change and insert.
        entry->Tick = tick - part->PartStart;
        entry->SuffixCode = kind - 2;
        // A note holds one syllable of a verse: one already there is replaced.
        if (const TStrCounter *there = SyllableAt(part->Lyrics.get(), entry->Tick, entry->SuffixCode))
            edit.AddAlways(DoPartTextEdit(edit.Song(), leChange, hit.Track, entry.get(), *there, index));
        else
            edit.AddAlways(DoPartTextEdit(edit.Song(), leInsert, hit.Track, nullptr, *entry, index));
    } else if (const TStrCounter *there = SyllableAt(&song->KaraokeList, tick, -1)) {
        edit.Take(DoKaraokeEdit(edit.Song(), leChange, *there, nullptr, entry.get()));
    } else {
        edit.Take(DoKaraokeEdit(edit.Song(), leInsert, *entry, nullptr, nullptr));
    }
    // Checked before the staff flags are added, as those alone would otherwise make an undo step
    // without any text.
    if (edit.Empty())
        return false;
    // The staff shows what was placed on it.
    const bool hidden = editor_.FTextFlag == 1;
    // The flags go into the same edit, so undo takes back text and display together. A staff
    // already showing chords keeps its own offset, and NoSign is only ever switched on here, not
    // off.
    editor_.AddStaffFlags(edit, hit.PrintTrack, [kind, hidden](TStaffFlags &f) {
        if (kind == tkChords) {
            if (!f.Chords) {
                f.Chords = true;
                f.ChordOffset = 35;
            }
        } else if (kind >= tkLyric1 && kind <= tkLyric1 + 4) {
            f.Strophen = true;
        } else {
            f.Lyrics = true;
            if (!f.NoSign)
                f.NoSign = hidden;
        }
    });
    edit.Commit();
    return true;
}

bool TTextInput::MarkedTextShown(std::string &shown, const void *&object) const
{
    const TMarkedList &selection = editor_.FSelection;
    if (selection.Count() != 1)
        return false;
    const TMarkedObjBase &item = *selection.Marked(0);
    if (item.Kind != mkChordText && item.Kind != mkLyric && item.Kind != mkKaraoke)
        return false;
    const auto *entry = static_cast<const TStrCounter *>(static_cast<const TMarkedStringObj &>(item).Hit.Element);
    if (!entry)
        return false;
    object = entry;
    shown = entry->GetText();
    // What follows '@' in a chord stays out of the edit: "Am@x" is shown as "Am". Without an '@'
    // find gives npos and substr keeps the whole text.
    if (item.Kind == mkChordText)
        shown = shown.substr(0, shown.find('@'));
    return true;
}

bool TTextInput::WriteMarkedText(const void *edited, std::string typed, int32_t &tick)
{
    const TTapeSong *song = editor_.Song();
    TMarkedList &selection = editor_.FSelection;
    tick = -1;
    if (!song || selection.Count() != 1 || !IsTextKind(selection.Marked(0)->Kind))
        return false;
    auto &item = static_cast<TMarkedStringObj &>(*selection.Marked(0));
    auto *entry = static_cast<TStrCounter *>(item.Hit.Element);
    // Only the addresses are compared; edited itself is not read. If another text was marked while
    // the edit was open, nothing is written.
    if (!entry || entry != edited)
        return false;
    if (item.Kind == mkChordText) {
        // The chord keeps what follows its name.
        const std::string &old = entry->GetText();
        const size_t at = old.find('@');
        // The hidden tail goes back on, so "Am@x" retyped as "Dm" becomes "Dm@x". Empty input
        // stays empty, since that is what asks for a deletion below.
        if (!typed.empty() && at != std::string::npos)
            typed += old.substr(at);
    }
    if (typed == entry->GetText())
        return false;
    TSongEdit edit(*song, ucEditScore);
    // The change is made on a copy, which keeps the entry's other values and leaves the song's own
    // entry to the edit.
    auto changed = TStrCounter::CreateCopy(*entry);
    changed->SetText(typed);
    if (item.Kind == mkLyric) {
        const int32_t track = item.Hit.Track, partIndex = item.Hit.PartIndex;
        edit.AddAlways(typed.empty() ? DoPartTextEdit(edit.Song(), leDelete, track, nullptr, *entry, partIndex)
                                     : DoPartTextEdit(edit.Song(), leChange, track, changed.get(), *entry, partIndex));
    } else if (item.Kind == mkChordText) {
        tick = entry->Tick;
        edit.Take(
            DoChordEdit(edit.Song(), typed.empty() ? leDelete : leChange, *entry,
                        typed.empty() ? nullptr : changed.get()));
    } else {
        tick = entry->Tick;
        edit.Take(DoKaraokeEdit(edit.Song(), typed.empty() ? leDelete : leChange, *entry, nullptr,
                                typed.empty() ? nullptr : changed.get()));
    }
    // item is a reference into the selection, so everything needed from it must be read before the
    // marks are dropped.
    editor_.ForgetMarkedObjects();
    return edit.Commit();
}

// ---- Placing ----

void TTextInput::Press(int page, QPoint at)
{
    ready_ = false;
    page_ = page;
    view_.ShowInputFeedback(page, at, false, true);
    if (editor_.FCurrentLyric.empty()) {
        editor_.SetWorkMode(swm_SelectMode);
        return;
    }
    view_.ForgetInputSelection();
    // A press without any later move must already have a place for Release.
    Move(page, at);
}

void TTextInput::Move(int page, QPoint at)
{
    // Cleared first, so a pointer that has left the press page or the staff makes Release place
    // nothing.
    ready_ = false;
    if (page == page_ && view_.LocateInputAt(page, at)) {
        const int32_t tick = TickAtHit(at.x(), true);
        if (tick >= 0) {
            ready_ = true;
            tick_ = tick;
            hit_ = editor_.FHit;
            const int32_t x = editor_.TickToPageX(hit_.Page, hit_.Line, tick);
            view_.ShowInputFeedback(page, QPoint(x >= 0 ? x : at.x(), at.y()), true, false);
            return;
        }
    }
    view_.ShowInputFeedback(page, at, false, false);
}

void TTextInput::Release()
{
    view_.ShowInputFeedback(page_, QPoint(), false, false);
    // NextLyric must follow CommitAt, which reads the current syllable; after a failed commit the
    // same syllable stays up for the next try.
    if (ready_ && CommitAt(hit_, tick_)) {
        view_.TextPlaced(tick_);
        editor_.NextLyric();
        editor_.Host().LyricPlaced();
    }
    ready_ = false;
    editor_.update();
}

// ---- The in-place edit ----

bool TTextInput::EditVisible() const
{
    return edit_ && edit_->isVisible();
}

void TTextInput::OpenEdit()
{
    std::string shown;
    const void *object = nullptr;
    QPoint at;
    int height = 0;
    if (!view_.MarkedTextPlace(at, height) || !MarkedTextShown(shown, object))
        return;
    // The edit is made once and then reused, so its callbacks must fit whichever text is open.
    if (!edit_) {
        edit_ = new TInplaceLineEdit(&editor_, [this] { CommitEdit(); }, [this] { HideEdit(); });
        edit_->setObjectName("K_InplaceEdit");
        edit_->setFrame(false);
    }
    edited_ = object;
    height = std::max(12, height);
    QFont font = edit_->font();
    // The font follows the text's height: 24 gives 15 pixels, while 12 would give 7 and is raised
    // to 8.
    font.setPixelSize(std::max(8, int(height / 1.6)));
    edit_->setFont(font);
    edit_->setText(QString::fromStdString(shown));
    edit_->setGeometry(at.x() - 1, at.y() - 1, std::max(40, edit_->fontMetrics().horizontalAdvance(edit_->text()) + 20),
                       height + 2);
    edit_->show();
    edit_->raise();
    edit_->setFocus();
    edit_->selectAll();
}

void TTextInput::HideEdit()
{
    // Without a visible edit nothing happens, so the focus is not pulled to the editor.
    if (!EditVisible())
        return;
    edited_ = nullptr;
    edit_->hide();
    editor_.setFocus();
}

bool TTextInput::CommitEdit()
{
    if (!EditVisible() || !editor_.Song()) {
        HideEdit();
        return false;
    }
    // Both values are taken before HideEdit, which clears edited_.
    const void *edited = edited_;
    const std::string typed = edit_->text().toStdString();
    HideEdit();
    int32_t tick = -1;
    const bool written = WriteMarkedText(edited, typed, tick);
    if (editor_.FSelection.Count() == 0)
        view_.ForgetInputSelection();
    if (written)
        view_.TextPlaced(tick);
    return written;
}
