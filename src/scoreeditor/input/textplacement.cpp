// The text tool and the in-place text edit of the page editor: the next
// syllable placed as a chord, karaoke text or lyric at the time under the
// pointer, recorded by the release as one undo step; a marked chord, lyric or
// karaoke text edited over the score in a frameless line edit, written by
// Enter as one step (an emptied text is deleted), left by Escape or a click
// elsewhere without a change.
#include "document/markedlist.h"
#include "document/song.h"
#include "editing/globaloperations.h"
#include "editing/songedit.h"
#include "editing/staffflags.h"
#include "editing/textoperations.h"
#include "engine/rendercontext.h"
#include "layout/barspacing.h"
#include "layout/pagelines.h"
#include "layout/printsection.h"
#include "layout/scoredata.h"
#include "scoreeditor/page/scoreeditor.h"
#include "scoreeditor/scoreeditorhost.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/document/undostore.h"
#include "song/events/collections.h"
#include "song/events/counters.h"
#include "song/events/midimsg.h"

#include <QKeyEvent>
#include <QLineEdit>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

constexpr uint32_t TextFeedbackBlue = 0xFF0000;

// The note start of the part nearest the tick (part ticks) within the grid.
int32_t TextSnapToNoteStart(const TMidiCounterColl &notes, int32_t tick, int32_t grid)
{
    // The search starts at the full grid distance and compares strictly, so a note exactly one
    // grid away is not taken, and without a nearer note the tick comes back unchanged. With tick
    // 100, grid 24 and notes at 90 and 112, the result is 90; on a tie the earlier note wins.
    int32_t best = tick, distance = grid;
    for (int i = 0; i < notes.Count(); ++i) {
        const TMidiCounter &c = *notes.Counter(i);
        if (c.Tick < tick - grid)
            continue;
        // Stopping here relies on the counters being in ascending tick order.
        if (c.Tick > tick + grid)
            break;
        // A note-on with velocity 0 is a note-off in MIDI, so only a positive Data2 counts as a
        // start.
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
        // Both Enter keys are kept from QLineEdit, so its own handling of them, such as
        // returnPressed, does not run.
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
    void focusOutEvent(QFocusEvent *event) override
    {
        // A popup, such as the edit's context menu, also takes the focus but must not close the
        // edit. The visibility test keeps a hidden edit from calling leave again.
        QLineEdit::focusOutEvent(event);
        // Leaving the edit drops what was typed.
        if (isVisible() && event->reason() != Qt::PopupFocusReason)
            leave_();
    }

private:
    std::function<void()> commit_, leave_;
};

}  // namespace

// The edit is a child of the editor, so Qt deletes it with the editor. It starts hidden; the
// caller sets font, text and place before showing it.
QLineEdit *TScoreEditorBase::MakeInplaceEdit(std::function<void()> commit, std::function<void()> leave)
{
    auto *edit = new TInplaceLineEdit(this, std::move(commit), std::move(leave));
    edit->setObjectName("K_InplaceEdit");
    edit->setFrame(false);
    edit->hide();
    return edit;
}

// Returns a song tick, or -1 without song, geometry, staff or part. It reads FHit, so the staff
// must have been located for the same point first.
int32_t TScoreEditorBase::TextTickAtHit(int32_t x, bool snapToNotes) const
{
    TTapeSong *song = Song();
    if (!Geometry() || !song || !FHit.Found() || FHit.PartStart < 0)
        return -1;
    const TScorePages::TLineBox box = Geometry()->LineBox(FHit.Page, FHit.Line);
    TBarInfoObject &bar = *Geometry()->Line(FHit.Page, FHit.Line).Bars->Bar(FHit.BarIndex);
    // The grid is both the reach of the snap and the step back from the bar's end; without a set
    // grid a sixteenth serves.
    const int32_t grid = FGrid > 0 ? FGrid : Context()->Ticks().Sixteenth;
    // Page units become note size units counted from the line's left edge: x 250, left 100 and
    // note size 4 give 37.
    int32_t tick = bar.XToTick(int32_t(std::floor((x - box.Left) / Geometry()->NoteSize())), TBarInfoObject::NoGrid);
    // Notes carry part ticks, so the part's start is taken off for the search and added again
    // afterwards.
    if (snapToNotes)
        if (TPart *part = song->GetPartAtTick(FHit.Track, bar.StartTick); part && part->Notes)
            tick = TextSnapToNoteStart(*part->Notes, tick - part->PartStart, grid) + part->PartStart;
    // A tick on the bar's end belongs to the next bar. In a bar from 384 to 768 with grid 24, tick
    // 768 becomes 744, while a snap back to 380 is raised to 384 below.
    if (tick >= bar.EndTick())
        tick -= grid;
    return std::max(tick, bar.StartTick);
}

// Expects a song tick and returns true only when a step was committed. Chords and karaoke go in at
// the song tick, lyrics into the part that covers it.
bool TScoreEditorBase::CommitTextAt(const TScoreHit &hit, int32_t tick)
{
    TTapeSong *song = Song();
    if (!song || FCurrentLyric.empty() || !hit.Found())
        return false;
    auto entry = TStrCounter::CreateText(tick, FCurrentLyric, 0, 0, false);
    TSongEdit edit(*song, 13223);
    if (FTextKind == tkChords) {
        edit.Take(DoChordEdit(*song, 1, *entry, nullptr));
    } else if (FTextKind >= tkLyric1 && FTextKind <= tkLyric1 + 4) {
        TPart *part = nullptr;
        int index = -1;
        if (!song->Track(hit.Track) || !song->Track(hit.Track)->PartAtTick(tick, part, index))
            return false;
        // Lyrics count from their part's start: song tick 1000 in a part starting at 768 is stored
        // as 232. Without a part at the tick nothing is placed.
        entry->Tick = tick - part->PartStart;
        entry->SuffixCode = FTextKind - 2;
        edit.AddAlways(DoPartTextEdit(*song, 1, hit.Track, nullptr, *entry, index));
    } else {
        edit.Take(DoKaraokeEdit(*song, 1, *entry, nullptr, nullptr));
    }
    if (edit.Empty())
        return false;
    // The staff flags join the same step before it is committed, so one undo takes back both the
    // text and its display.
    TUndoBasisObject &step = edit.Record();
    // The staff shows what was placed on it.
    const uint8_t kind = FTextKind;
    const bool hidden = FTextFlag == 1;
    AddStaffFlags(step, hit.PrintTrack, [kind, hidden](TStaffFlags &f) {
        // The offset is set only when chords are first switched on; a staff already showing them
        // keeps its own.
        if (kind == tkChords) {
            if (!f.Chords) {
                f.Chords = true;
                f.ChordOffset = 35;
            }
        } else if (kind >= tkLyric1 && kind <= tkLyric1 + 4) {
            f.Strophen = true;
        } else {
            // NoSign can be switched on here but not off: a staff that already has it keeps it
            // whatever FTextFlag says.
            f.Lyrics = true;
            if (!f.NoSign)
                f.NoSign = hidden;
        }
    });
    edit.Commit();
    return true;
}

// Succeeds only for exactly one marked text. The object handed out identifies the entry, so that
// WriteMarkedText can tell whether the same one is still marked.
bool TScoreEditorBase::MarkedTextShown(std::string &shown, const void *&object) const
{
    if (FSelection.Count() != 1)
        return false;
    const TMarkedObjBase &item = *FSelection.Marked(0);
    if (item.Kind != mkChordText && item.Kind != mkLyric && item.Kind != mkKaraoke)
        return false;
    const auto *entry = static_cast<const TStrCounter *>(static_cast<const TMarkedStringObj &>(item).Hit.Element);
    if (!entry)
        return false;
    object = entry;
    shown = entry->GetText();
    // Only the part before '@' is shown: "Am@x" gives "Am". Without '@' find returns npos and the
    // whole text stays.
    if (item.Kind == mkChordText)
        shown = shown.substr(0, shown.find('@'));
    return true;
}

// The tick is the song tick of a chord or karaoke text, so that the caller can rebuild one bar. It
// stays -1 for a lyric, whose own tick counts from its part.
bool TScoreEditorBase::WriteMarkedText(const void *edited, std::string typed, int32_t &tick)
{
    TTapeSong *song = Song();
    tick = -1;
    if (!song || FSelection.Count() != 1 || !IsTextKind(FSelection.Marked(0)->Kind))
        return false;
    auto &item = static_cast<TMarkedStringObj &>(*FSelection.Marked(0));
    auto *entry = static_cast<TStrCounter *>(item.Hit.Element);
    // The mark may have changed since the edit was opened; the text is then dropped rather than
    // written to another entry.
    if (!entry || entry != edited)
        return false;
    if (item.Kind == mkChordText) {
        // The chord keeps what follows its name.
        const std::string &old = entry->GetText();
        // The hidden rest is put back: "Dm" typed over "Am@x" becomes "Dm@x". An empty text gets
        // no rest, as it must stay empty to delete the chord.
        const size_t at = old.find('@');
        if (!typed.empty() && at != std::string::npos)
            typed += old.substr(at);
    }
    // Compared after the rest is joined again, so an untouched chord makes no undo step.
    if (typed == entry->GetText())
        return false;
    TSongEdit edit(*song, 13303);
    // The change is made on a copy; the operations get the untouched entry as the old state. Code
    // 2 deletes, code 3 replaces.
    auto changed = TStrCounter::CreateCopy(*entry);
    changed->SetText(typed);
    if (item.Kind == mkLyric) {
        edit.AddAlways(typed.empty() ? DoPartTextEdit(*song, 2, item.Hit.Track, nullptr, *entry, item.Hit.PartIndex)
                                     : DoPartTextEdit(*song, 3, item.Hit.Track, changed.get(), *entry, item.Hit.PartIndex));
    } else if (item.Kind == mkChordText) {
        tick = entry->Tick;
        edit.Take(DoChordEdit(*song, typed.empty() ? 2 : 3, *entry, typed.empty() ? nullptr : changed.get()));
    } else {
        tick = entry->Tick;
        edit.Take(DoKaraokeEdit(*song, typed.empty() ? 2 : 3, *entry, nullptr,
                                typed.empty() ? nullptr : changed.get()));
    }
    // The marks hold raw pointers to song entries, so they go before the commit. Neither item nor
    // its hit may be used after this.
    ForgetMarkedObjects();
    return edit.Commit();
}

int32_t TScoreEditor::TextTickAt(int32_t x, bool snapToNotes) const
{
    return TextTickAtHit(x, snapToNotes);
}

// Without a syllable the tool falls back to selecting. Otherwise the press takes the same path as
// a move, so a click without movement can already be released; gesture_.Page must be set before.
void TScoreEditor::PressText(int page, int32_t x, int32_t y)
{
    ShowFeedbackAt(page, x, y, false);
    if (FCurrentLyric.empty()) {
        SetWorkMode(swm_SelectMode);
        return;
    }
    ForgetSelection();
    MoveText(page, x, y);
}

void TScoreEditor::MoveText(int page, int32_t x, int32_t y)
{
    // Cleared first, so that leaving the page or the staves makes a release place nothing.
    gesture_.TextReady = false;
    if (page == gesture_.Page && LocateStaffAt(page, x, y)) {
        const int32_t tick = TextTickAt(x, true);
        if (tick >= 0) {
            gesture_.TextReady = true;
            gesture_.TextTick = tick;
            // The hit is copied because FHit is overwritten by the next hit test.
            gesture_.TextHit = FHit;
            // The feedback stands at the snapped tick, not under the pointer, unless the tick has
            // no place on the line.
            const int32_t tx = TickToPageX(FHit.Page, FHit.Line, tick);
            ShowFeedbackAt(page, tx >= 0 ? tx : x, y, true);
            return;
        }
    }
    ShowFeedbackAt(page, x, y, false);
}

void TScoreEditor::ReleaseText()
{
    feedback_.reset();
    // The next syllable comes up only after a successful placement; a failed one keeps the current
    // syllable.
    if (gesture_.TextReady && CommitText())
        NextLyric();
    gesture_.TextReady = false;
    update();
}

bool TScoreEditor::CommitText()
{
    if (!Song() || !CommitTextAt(gesture_.TextHit, gesture_.TextTick))
        return false;
    const int32_t bar = Song()->TaktArtList.BarAtTick(gesture_.TextTick);
    // Changed staff flags affect more than the bar, so everything is laid out again; otherwise
    // rebuilding the one bar is enough.
    if (TakeStaffFlagsChanged())
        Relayout();
    else
        RebuildSongBars(bar, bar);
    return true;
}

QLineEdit *TScoreEditor::InplaceEdit() const
{
    return inplace_;
}

bool TScoreEditor::InplaceEditVisible() const
{
    return inplace_ && inplace_->isVisible();
}

void TScoreEditor::OpenInplaceEdit()
{
    std::string shown;
    const void *object = nullptr;
    if (marks_.empty() || !MarkedTextShown(shown, object))
        return;
    // The edit is made at first use and then reused, which is why inplace_ may be null elsewhere.
    if (!inplace_)
        inplace_ = MakeInplaceEdit([this] { CommitInplaceEdit(); }, [this] { HideInplaceEdit(); });
    inplaceKind_ = FSelection.Marked(0)->Kind;
    inplaceObject_ = object;
    const TMarkShown &mark = marks_.front();
    const QPoint at = ViewPointOf(mark.Page, mark.Area.left(), mark.Area.top());
    const int height = std::max(12, ViewPointOf(mark.Page, 0, mark.Area.bottom() + 1).y() - at.y());
    QFont font = inplace_->font();
    // The letters take the height divided by 1.6: 32 pixels give 20, and the least height of 12
    // gives 7, raised to 8.
    font.setPixelSize(std::max(8, int(height / 1.6)));
    inplace_->setFont(font);
    inplace_->setText(QString::fromStdString(shown));
    // Measured after font and text are set, since the width follows from both.
    inplace_->setGeometry(at.x() - 1, at.y() - 1, std::max(40, inplace_->fontMetrics().horizontalAdvance(inplace_->text()) + 20),
                          height + 2);
    inplace_->show();
    inplace_->raise();
    inplace_->setFocus();
    inplace_->selectAll();
}

// Enter, Escape and focus loss all end here, so a call on a hidden edit must do nothing.
void TScoreEditor::HideInplaceEdit()
{
    if (!inplace_ || !inplace_->isVisible())
        return;
    inplaceObject_ = nullptr;
    inplace_->hide();
    setFocus();
}

bool TScoreEditor::CommitInplaceEdit()
{
    if (!InplaceEditVisible() || !Song()) {
        HideInplaceEdit();
        return false;
    }
    // Object and text are taken before hiding, because HideInplaceEdit clears the object.
    const void *edited = inplaceObject_;
    const std::string typed = inplace_->text().toStdString();
    HideInplaceEdit();
    int32_t tick = -1;
    const bool written = WriteMarkedText(edited, typed, tick);
    // WriteMarkedText may have dropped the marks even if the commit then failed, so this runs
    // before the result is looked at.
    if (FSelection.Count() == 0)
        ForgetSelection();
    if (!written)
        return false;
    // A lyric reports no tick and needs the full layout; a chord or karaoke text needs only its
    // bar.
    if (tick >= 0)
        RebuildSongBars(Song()->TaktArtList.BarAtTick(tick), Song()->TaktArtList.BarAtTick(tick));
    else
        Relayout();
    return true;
}
