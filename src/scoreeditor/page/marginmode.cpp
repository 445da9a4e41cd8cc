// The page editor's margin mode: the arrangement's page margins, head and
// foot heights, system distance and staff distances dragged on the pages
// (global margins), or one line's indent, width and bar widths (line
// margins), each release one undo step and a new layout; the margin lines,
// the bar-count boxes and the dragged line as overlay items. Pages are not
// mirrored: every page is a right-hand page.
#include "scoreeditor/page/scoreeditor.h"

#include "document/song.h"
#include "editing/songedit.h"
#include "editing/scorelayoutoperations.h"
#include "editing/undorecords.h"
#include "foundation/pageunits.h"
#include "layout/barspacing.h"
#include "layout/lineinfos.h"
#include "layout/pagelines.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "scoreeditor/scoreeditorhost.h"

#include <cmath>

namespace {

constexpr uint32_t MarginRed = 0x0000FF, MarginGreen = 0x008000, MarginStaffBlue = 0xC08040, MarginDragColour = 0x800080;
// The bar-count box in view pixels: "-" above, the count, "+" below, the lock beside the count.
constexpr int BarCountBoxWidth = 50, BarCountBoxHeight = 54;

int32_t MarginNearest(double v)
{
    return int32_t(std::nearbyint(v));
}

// The bar-count box's left edge: on the right margin line where the margin
// holds the box; else left of the line and clear of its grip, so that the
// box stays on the paper where it can be clicked.
int32_t BarCountBoxLeft(const TScoreData &score, double zoom)
{
    // The box has a fixed size in view pixels, so its size in page units grows as the zoom falls.
    // At zoom 0.1 it is 500 units wide: a right margin of 600 puts its left edge at PWith - 600, a
    // margin of 300 at PWith - 300 - 500 - 40 = PWith - 840. The lower limit on the zoom keeps the
    // division finite.
    const double z = std::max(zoom, 0.001);
    const int32_t box = MarginNearest(BarCountBoxWidth / z);
    if (score.RM > box)
        return score.PWith - score.RM;
    return score.PWith - score.RM - box - MarginNearest(4 / z);
}

// Codes whose line runs top to bottom and is dragged sideways: 3 and 4 the left and right page
// margins, 14 the line's start, 15 a bar's right edge, 16 the last bar's. The cursors and the
// direction of the drawn drag line depend on it, so a new sideways code has to be listed here as
// well.
bool MarginVertical(int code)
{
    return code == 3 || code == 4 || code == 14 || code == 15 || code == 16;
}

// Both ends are exclusive: for a line at 100 with 3 before and 2 after, 98 to 101 hit.
bool NearLine(int32_t v, int32_t line, int32_t before, int32_t after)
{
    return v > line - before && v < line + after;
}

// The global index of a line (the line infos are kept by it).
int MarginLineNumber(const TScorePages &pages, int page, int line)
{
    int number = line;
    for (int p = 1; p < page; ++p)
        number += pages.LineCount(p);
    return number;
}

// Finds the track by address, not by its number, and gives -1 when it is not in the list.
// margin_.Staff holds this position.
int PrintTrackIndex(const TScoreData &score, const TPrintTrackObject *track)
{
    const TPrintTrackList *list = score.PrintSection ? score.PrintSection->PrintTrackList.get() : nullptr;
    for (int i = 0; list && i < list->Count(); ++i)
        if (list->Track(i) == track)
            return i;
    return -1;
}

// The line infos a line edit needs on a score that keeps fewer than the
// line's number: one per laid-out line from the stored ones through the
// line, each as the layout shows its line (a staff it leaves out hidden), so
// the layout stays as it was. Appended to the song in a record of their own;
// null when the line has its info.
std::unique_ptr<TUndoBasisObject> MarginAddLineInfos(TTapeSong &song, int32_t arrangement, const TScoreData &score,
                                                    const TScorePages &pages, int lineIndex)
{
    const int stored = score.LineList ? score.LineList->Count() : 0;
    const TPrintTrackList *tracks = score.PrintSection ? score.PrintSection->PrintTrackList.get() : nullptr;
    if (lineIndex < stored || !tracks)
        return nullptr;
    std::vector<std::unique_ptr<TLineInfoObject>> infos;
    // number counts laid-out lines across the pages and ends one past lineIndex. If the pages run
    // out first it is still at or below lineIndex, which the check after the loops relies on.
    int number = 0;
    for (int p = 1; p <= pages.PageCount() && number <= lineIndex; ++p)
        for (int l = 0; l < pages.LineCount(p) && number <= lineIndex; ++l, ++number) {
            if (number < stored)
                continue;
            const TPageLineObject &line = pages.Line(p, l);
            auto info = std::make_unique<TLineInfoObject>();
            for (int t = 0; t < tracks->Count(); ++t) {
                TPrintTrackObject *track = tracks->Track(t);
                auto single = std::make_unique<TSingleLineInfoObject>(track->TrackNr);
                single->SetStaffHeight(track->TrackH);
                single->Visible = false;
                for (int i = 0; i < line.StaffCount() && !single->Visible; ++i)
                    single->Visible = line.Staff(i)->PrintTrack == track;
                info->Singles->Add(std::move(single));
            }
            infos.push_back(std::move(info));
        }
    if (number <= lineIndex)
        return nullptr;   // the line is not laid out
    return DoAddLineInfos(song, arrangement, std::move(infos));
}

// The record of the line edit with the infos it appended first; without a
// change the infos go again, the song as modified as it was before.
std::unique_ptr<TUndoBasisObject> MarginWithLineInfos(TTapeSong &song, std::unique_ptr<TUndoBasisObject> added,
                                                     std::unique_ptr<TUndoBasisObject> record, bool wasModified)
{
    // A null record and one without items both count as no change. The modified flag is put back
    // last, so that neither adding nor removing the infos leaves a mark on it.
    if (!record || record->Items.Count() == 0) {
        if (added) {
            ApplyLineInfosUndo(song, *added, true);
            song.Modified = wasModified;
        }
        return nullptr;
    }
    // The infos go to the front because the line edit was made on top of them; the record then
    // lists the steps in the order they were done.
    if (added)
        record->Items.Insert(0, std::move(added));
    return record;
}

// Moves the items from the front one by one, which keeps their order. A null source adds nothing,
// so the result of a follow-up change can be passed in directly.
void MarginTakeItems(TUndoBasisObject &into, std::unique_ptr<TUndoBasisObject> from)
{
    while (from && from->Items.Count() > 0)
        into.Items.Add(from->Items.Extract(0));
}

}  // namespace

// Switching either way resets margin_ as a whole, so no pressed line or hovered box of the earlier
// mode survives. With on false the given mode is ignored and smm_None is stored.
void TScoreEditor::SetMarginMode(TSubMarginMode mode, bool on)
{
    FScreenWorkMode = on ? swm_MarginMode : swm_SelectMode;
    UnmarkAll(false);
    ForgetSelection();
    FScreenMarginMode = on ? mode : smm_None;
    margin_ = {};
    feedback_.reset();
    HideValueHint();
    update();
}

// ---- Hit tests ----

int TScoreEditor::BarCountBoxAt(int page, int32_t x, int32_t y, int &line) const
{
    // The result is the part hit: 1 for "-", 2 for the lock, 3 for "+". line is set for any point
    // inside the box, so 0 with a line means on the box but on no button, and 0 with -1 means
    // beside every box.
    line = -1;
    if (!Pages() || !Score() || page < 1 || page > Pages()->PageCount())
        return 0;
    const double zoom = std::max(strip_.Zoom, 0.001);
    for (int l = 0; l < Pages()->LineCount(page); ++l) {
        const TPageLineObject &object = Pages()->Line(page, l);
        if (object.StaffCount() == 0)
            continue;
        const int32_t cornerX = BarCountBoxLeft(*Score(), zoom);
        const int32_t cornerY = Pages()->LineBox(page, l).Top +
                                MarginNearest(object.Staff(0)->yOffset * Pages()->NoteSize());
        // Back to view pixels from the box's corner, where the parts have fixed places. At zoom
        // 0.2 a point 150 units right of and 100 below the corner is at 30, 20, which is the lock.
        const double px = (x - cornerX) * zoom, py = (y - cornerY) * zoom;
        if (px < 0 || py < 0 || px >= BarCountBoxWidth || py >= BarCountBoxHeight)
            continue;
        line = l;
        if (px < 25 && py < 18)
            return 1;
        if (px >= 25 && py >= 18 && py < 36)
            return 2;
        if (px < 25 && py >= 36)
            return 3;
        return 0;   // the count itself
    }
    return 0;
}

// Finds the line under the pointer and moves x or y onto it. The codes: 1 top margin, 2 bottom
// margin, 3 left, 4 right, 5 the top of the first system, 7 the foot, 8 the distance between
// systems, 9 to 13 the staff distances. The first match wins, so page-wide lines go before the
// staves. margin_.Line and margin_.Staff are written for codes 8 and up and keep their earlier
// values otherwise.
int TScoreEditor::HitTestGlobalMargin(int page, int32_t &x, int32_t &y)
{
    if (!Pages() || !Score() || page < 1 || page > Pages()->PageCount())
        return 0;
    const TScoreData &s = *Score();
    const TPrintSectionData &section = *s.PrintSection;
    // The reach is three view pixels before and two after, turned into page units: at zoom 0.1 a
    // pixel is 10 units, so a line at 300 takes 271 to 319.
    const int32_t unit = std::max<int32_t>(1, MarginNearest(1 / std::max(strip_.Zoom, 0.001)));
    const int32_t t3 = unit * 3, t2 = unit * 2;
    const int lines = Pages()->LineCount(page);
    const int32_t firstTop = lines > 0 ? Pages()->LineBox(page, 0).Top : s.TM;
    const int32_t footer = s.PHeight - s.BM - section.FoodHigh;
    if (NearLine(y, s.TM, t3, t2)) {
        y = s.TM;
        return 1;
    }
    if (lines > 0 && NearLine(y, firstTop, t3, t2)) {
        y = firstTop;
        return 5;
    }
    if (NearLine(y, s.PHeight - s.BM, t3, t2)) {
        y = s.PHeight - s.BM;
        return 2;
    }
    if (NearLine(y, footer, t3, t2)) {
        y = footer;
        return 7;
    }
    if (NearLine(x, s.LM, t3, t2)) {
        x = s.LM;
        return 3;
    }
    if (NearLine(x, s.PWith - s.RM, t3, t2)) {
        x = s.PWith - s.RM;
        return 4;
    }
    if (y <= firstTop || y >= footer)
        return 0;
    // The staff zones of the line at the point.
    const double ns = Pages()->NoteSize();
    // Staff lines get a reach that grows with the note size: at 6, m is 300 and the reach 50 above
    // and 30 below, unless the pixel reach is larger.
    const int32_t m = MarginNearest(50 * ns), above = std::max<int32_t>(m / 6, t3), below = std::max<int32_t>(m / 10, t2);
    for (int l = 0; l < lines; ++l) {
        const TScorePages::TLineBox box = Pages()->LineBox(page, l);
        // The strip just above a box belongs to two systems; the upper one is tried first, and the
        // loop goes on to the lower when nothing matches.
        const int32_t nextTop = l + 1 < lines ? Pages()->LineBox(page, l + 1).Top : footer;
        if (y < box.Top - above || y >= nextTop)
            continue;
        // The line's bottom (the last staff's next-staff line) is the distance to the next system.
        if (NearLine(y, box.Bottom, above, below) && l + 1 < lines) {
            y = box.Bottom;
            margin_.Line = l;
            margin_.Staff = -1;
            return 8;
        }
        const TPageLineObject &line = Pages()->Line(page, l);
        for (int i = 0; i < line.StaffCount(); ++i) {
            const TPageLineTrackObject &staff = *line.Staff(i);
            if (!staff.PrintTrack)
                continue;
            // y0 is the staff's origin in the system, top its first staff, and base the staff from
            // which the next distance is counted: the second where there is one, else the first.
            const int32_t y0 = box.Top + MarginNearest(staff.yOffset * ns);
            const int32_t top = y0 + MarginNearest(staff.yFirst * ns);
            const bool second = StaffHasSecondStaff(staff.PrintTrack->KeyType);
            const int32_t base = second ? top + MarginNearest(staff.ySec * ns) : top;
            int code = 0;
            int32_t at = 0;
            // Tried in this order, so where reaches overlap the staff itself wins over its chord,
            // lyric, second-staff and next-staff lines. The chord distance is counted upwards from
            // the staff, hence yFirst - yChord.
            if (NearLine(y, top, above, below))
                code = 9, at = top;
            else if (staff.PrintTrack->Chords && NearLine(y, y0 + MarginNearest((staff.yFirst - staff.yChord) * ns), above, below))
                code = 12, at = y0 + MarginNearest((staff.yFirst - staff.yChord) * ns);
            else if (staff.PrintTrack->Lyrics && NearLine(y, y0 + MarginNearest((staff.yFirst + (staff.PrintTrack->KeyType == 1 ? staff.ySec : 0) + staff.yText) * ns), above, below))
                code = 13, at = y0 + MarginNearest((staff.yFirst + (staff.PrintTrack->KeyType == 1 ? staff.ySec : 0) + staff.yText) * ns);
            else if (second && NearLine(y, base, above, below))
                code = 10, at = base;
            else if (NearLine(y, base + MarginNearest(staff.yNext * ns), above, below))
                code = 11, at = base + MarginNearest(staff.yNext * ns);
            if (code) {
                y = at;
                margin_.Line = l;
                margin_.Staff = PrintTrackIndex(s, staff.PrintTrack);
                return code;
            }
        }
    }
    return 0;
}

// Resets the three target fields before anything else, so a caller that only wants the cursor must
// save them first, as MoveMargin does. A hit gives 14 for the first bar's left edge, 15 for a
// bar's right edge, 16 for the last bar's, and 9 for a staff.
int TScoreEditor::HitTestLineMargin(int page, int32_t &x, int32_t &y)
{
    margin_.Line = -1;
    margin_.Staff = -1;
    margin_.BarIndex = -1;
    if (!Pages() || page < 1 || page > Pages()->PageCount())
        return 0;
    const double ns = Pages()->NoteSize();
    const int32_t reach = std::max<int32_t>(MarginNearest(50 * ns) / 4, MarginNearest(3 / std::max(strip_.Zoom, 0.001)));
    for (int l = 0; l < Pages()->LineCount(page); ++l) {
        const TScorePages::TLineBox box = Pages()->LineBox(page, l);
        if (y < box.Top || y >= box.Bottom)
            continue;
        margin_.Line = l;
        const TPageLineObject &line = Pages()->Line(page, l);
        const int bars = line.Bars ? line.Bars->Count() : 0;
        // Bar edges go before staves, so a point near both starts a sideways drag. An edge between
        // two bars is credited to the bar on its left, the one whose width changes. In a line of
        // one bar the right edge is already code 16.
        for (int b = 0; b < bars; ++b) {
            const TBarInfoObject &bar = *line.Bars->Bar(b);
            const int32_t left = box.Left + MarginNearest(bar.X * ns);
            const int32_t right = box.Left + MarginNearest((bar.X + bar.TotalWidth) * ns);
            if (b == 0 && NearLine(x, left, reach, reach)) {
                x = left;
                margin_.BarIndex = b;
                return 14;
            }
            if (NearLine(x, right, reach, reach)) {
                x = right;
                margin_.BarIndex = b;
                return b == bars - 1 ? 16 : 15;
            }
        }
        for (int i = 0; i < line.StaffCount(); ++i) {
            const TPageLineTrackObject &staff = *line.Staff(i);
            const int32_t top = box.Top + MarginNearest((staff.yOffset + staff.yFirst) * ns);
            if (NearLine(y, top, reach, reach)) {
                y = top;
                // The line info keeps an entry per print track.
                margin_.Staff = Score() ? PrintTrackIndex(*Score(), staff.PrintTrack) : -1;
                return 9;
            }
        }
        return 0;
    }
    return 0;
}

// ---- Values ----

std::string TScoreEditor::MarginValueText(int code, int page, int32_t x, int32_t y) const
{
    (void)page;
    // Needs a score, which is read without a check here. Staff distances are kept before note
    // scaling, so the way dragged is divided by the note size: 60 units at size 6 add 10. The
    // system distance takes the way as it is. For global margins the limits are applied only on
    // release, so the text can run past them.
    const TScoreData &s = *Score();
    const int32_t d = Pages() ? MarginNearest((y - margin_.PressY) / Pages()->NoteSize()) : 0;
    const TPrintTrackObject *track =
        margin_.Staff >= 0 && s.PrintSection->PrintTrackList ? s.PrintSection->PrintTrackList->TrackAt(margin_.Staff) : nullptr;
    switch (code) {
    case 1: return UnitsToMmText(y) + "mm";
    case 2: return UnitsToMmText(s.PHeight - y) + "mm";
    case 3: return UnitsToMmText(x) + "mm";
    case 4: return UnitsToMmText(s.PWith - x) + "mm";
    case 5: return UnitsToMmText(y - s.TM) + "mm";
    case 7: return UnitsToMmText(s.PHeight - s.BM - y) + "mm";
    case 8: return std::to_string(s.PrintSection->yToNextSys - (y - margin_.PressY)) + "px";
    case 9: return track ? std::to_string(track->yFirst + d) + "px" : "error";
    case 10: return track ? std::to_string(track->ySec + d) + "px" : "error";
    case 11: return track ? std::to_string(track->yNext + d) + "px" : "error";
    case 12: return track ? std::to_string(track->yChord - d) + "px" : "error";
    case 13: return track ? std::to_string(track->yText + d) + "px" : "error";
    case 14: case 15: case 16:
        return std::to_string(Pages() ? MarginNearest((x - margin_.PressX) / Pages()->NoteSize()) : 0) + "px";
    default: return "error";
    }
}

// ---- Mouse ----

void TScoreEditor::PressMargin(int page, int32_t x, int32_t y)
{
    // Cleared first, so a press on a bar-count box returns with no drag under way. The hover
    // fields then hold the pressed part for ReleaseMargin to compare with.
    margin_.Code = 0;
    margin_.Page = page;
    if (FScreenMarginMode == smm_GlobalMargin) {
        int line = -1;
        margin_.HoverPart = BarCountBoxAt(page, x, y, line);
        margin_.HoverLine = line;
        margin_.HoverPage = page;
        // Any press on the box ends here, the count included, so that a margin line beneath it is
        // not grabbed.
        if (line >= 0)
            return;
    }
    const int code = FScreenMarginMode == smm_LineMargin ? HitTestLineMargin(page, x, y) : HitTestGlobalMargin(page, x, y);
    // The hit test has already moved x and y onto the line: pressing at 1002 for a line at 1000
    // stores 1000. X and Y start equal to the press point, which makes a click without movement a
    // drag of zero.
    margin_.PressX = margin_.X = x;
    margin_.PressY = margin_.Y = y;
    margin_.Code = code;
    if (!code)
        return;
    const QPoint at = ViewPointOf(page, x, y);
    ShowValueHint(at.x() + 12, MarginValueText(code, page, x, y), at.y() + 12);
    setCursor(MarginVertical(code) ? Qt::SplitHCursor : Qt::SplitVCursor);
    update();
}

void TScoreEditor::MoveMargin(int page, int32_t x, int32_t y, bool held)
{
    // A held move without a code, as after a press on a bar-count box, returns before the hover
    // fields are touched; they must still name the pressed part at release.
    if (held) {
        // Over another page the drag waits where it was.
        if (!margin_.Code || page != margin_.Page)
            return;
        margin_.X = x;
        margin_.Y = y;
        const QPoint at = ViewPointOf(page, x, y);
        ShowValueHint(at.x() + 12, MarginValueText(margin_.Code, page, x, y), at.y() + 12);
        update();
        return;
    }
    if (FScreenMarginMode == smm_GlobalMargin) {
        int line = -1;
        const int part = BarCountBoxAt(page, x, y, line);
        if (line != margin_.HoverLine || part != margin_.HoverPart || page != margin_.HoverPage) {
            margin_.HoverLine = line;
            margin_.HoverPart = line >= 0 ? part : 0;
            margin_.HoverPage = page;
            update();
        }
        if (line >= 0) {
            setCursor(Qt::ArrowCursor);
            return;
        }
    }
    // Both hit tests write their target into margin_, but a hover needs only the code for the
    // cursor, so the fields are put back.
    const int saveLine = margin_.Line, saveStaff = margin_.Staff, saveBar = margin_.BarIndex;
    const int code = FScreenMarginMode == smm_LineMargin ? HitTestLineMargin(page, x, y) : HitTestGlobalMargin(page, x, y);
    margin_.Line = saveLine, margin_.Staff = saveStaff, margin_.BarIndex = saveBar;
    if (!code)
        setCursor(Qt::ArrowCursor);
    else
        setCursor(MarginVertical(code) ? Qt::SizeHorCursor : Qt::SizeVerCursor);
}

void TScoreEditor::ReleaseMargin(int page, int32_t x, int32_t y)
{
    // The release works on this copy. Clearing the code ends the drag, so MarginOverlays stops
    // drawing its line even when the change is refused.
    const TMarginDrag drag = margin_;
    margin_.Code = 0;
    HideValueHint();
    unsetCursor();
    if (FScreenMarginMode == smm_GlobalMargin && drag.HoverLine >= 0 && !drag.Code) {
        int line = -1;
        // Works like a button: the click counts only when press and release are on the same part
        // of the same box, so sliding off cancels it.
        const int part = BarCountBoxAt(page, x, y, line);
        if (page == drag.HoverPage && line == drag.HoverLine && part == drag.HoverPart && part != 0)
            ApplyBarCountClick(page, line, part);
        update();
        return;
    }
    // Released on another page, or beside every page: the drag is dropped.
    if (!drag.Code || page != drag.Page) {
        update();
        return;
    }
    // Both paths use the last point of a held move, not the release point. The signs differ:
    // FinishLineMarginDrag forms current minus press, while ApplyMarginChange gets press minus
    // current, positive for up and left.
    if (FScreenMarginMode == smm_LineMargin) {
        margin_.Line = drag.Line, margin_.Staff = drag.Staff, margin_.BarIndex = drag.BarIndex;
        FinishLineMarginDrag(drag.Code, page, drag.PressX, drag.PressY, drag.X, drag.Y);
    } else {
        ApplyMarginChange(drag.Code, page, drag.PressY - drag.Y, drag.PressX - drag.X, drag.Line, drag.Staff);
    }
    update();
}

// ---- Changes ----

bool TScoreEditor::ApplyMarginChange(int code, int page, int32_t dy, int32_t dx, int line, int staff)
{
    (void)line;
    if (!Song() || !Score() || !Pages())
        return false;
    const TScoreData &s = *Score();
    const TPrintSectionData &section = *s.PrintSection;
    // The first head height rules page 1 and, when the first page is empty, page 2 too.
    const bool firstHead = page == 1 || (page == 2 && section.FirstEmpty);
    const int32_t head = firstHead ? section.FirstHH : section.NextHH;
    const int32_t third = s.PHeight / 3;
    const int32_t footMost = MarginNearest(s.PHeight / 1.6);
    const double ns = Pages()->NoteSize();
    // dy stays in page units for the page-wide values; d is the same way in the staves' own
    // measure. Dragging up 60 units at note size 6 gives dy = 60 and d = 10.
    const int32_t d = MarginNearest(dy / ns);
    const TPrintTrackObject *track =
        staff >= 0 && section.PrintTrackList ? section.PrintTrackList->TrackAt(staff) : nullptr;
    int32_t value = 0, old = 0;
    uint8_t recorded = uint8_t(code);
    switch (code) {
    // A step that leaves the range is dropped whole, not cut to the limit. On a page 7016 high the
    // limit is 2338: with head 600 and TM 300, up by 100 gives TM 200, while up by 1000 would make
    // the sum -100 and so changes nothing.
    case 1:
        if (head + s.TM - dy < 0 || head + s.TM - dy > third)
            dy = 0;
        old = s.TM, value = s.TM - dy;
        break;
    case 2:
        if (section.FoodHigh + s.BM + dy < 0 || section.FoodHigh + s.BM + dy > footMost)
            dy = 0;
        old = s.BM, value = s.BM + dy;
        break;
    case 3:
        // Cut to at most a third of the paper's width. A margin dragged to the edge or beyond
        // comes out as 0 and is refused, so the old one stays.
        old = s.LM, value = std::clamp<int32_t>(s.LM - dx, 0, s.PWith / 3);
        if (value < 1)
            return false;
        break;
    case 4:
        old = s.RM, value = std::clamp<int32_t>(s.RM + dx, 0, s.PWith / 3);
        if (value < 1)
            return false;
        break;
    // Code 5 stands for two stored heights: recorded becomes 6 when the page uses the following
    // pages' head. The outer max keeps the upper limit from falling below the lower one, which
    // std::clamp does not allow: a third of 2338 and a TM of 2300 leave 38, so a first head takes
    // 180.
    case 5:
        if (dy >= third)
            return false;
        recorded = firstHead ? 5 : 6;
        // A head never takes more than a third of the page.
        old = head, value = std::clamp<int32_t>(head - dy, firstHead ? 180 : 40, std::max(firstHead ? 180 : 40, third - s.TM));
        break;
    case 7:
        old = section.FoodHigh, value = std::clamp<int32_t>(section.FoodHigh + dy, 40, footMost);
        break;
    case 8:
        old = section.yToNextSys, value = section.yToNextSys - dy;
        value = value < 0 ? 20 : std::min<int32_t>(value, 1000);
        break;
    case 9:
        if (!track)
            return false;
        old = track->yFirst, value = std::clamp<int32_t>(track->yFirst - d, 20, 1000);
        break;
    case 10:
        if (!track)
            return false;
        old = track->ySec, value = std::clamp<int32_t>(track->ySec - d, 120, 500);
        break;
    case 11:
        if (!track)
            return false;
        old = track->yNext, value = std::clamp<int32_t>(track->yNext - d, 80, 1000);
        break;
    // Upwards is more here, so d is added. The cap at yFirst keeps the chord line from rising
    // above the staff's origin: with yFirst 100 and yChord 90, 20 up gives 100.
    case 12:
        if (!track)
            return false;
        old = track->yChord, value = std::min<int32_t>(std::min<int32_t>(track->yChord + d, 400), track->yFirst);
        break;
    case 13:
        if (!track)
            return false;
        old = track->yText, value = std::clamp<int32_t>(track->yText - d, -300, 300);
        break;
    default:
        return false;
    }
    // An unchanged value records nothing.
    if (value == old)
        return false;
    TSongEdit edit(*Song(), nullptr);
    TTapeSong &song = edit.Song();
    // For page-wide codes margin_.Staff may still name an earlier hit, so -1 goes in its place.
    auto record = DoChangeScoreMargin(song, recorded, arrangement_, value, code >= 9 ? staff : -1);
    if (!record || record->Items.Count() == 0)
        return false;
    // Keeps yChord at or below yFirst, as code 12 does, when the staff moves up: yFirst from 100
    // to 60 with yChord 80 brings yChord to 60 in the same undo step.
    if (code == 9 && track && track->yChord > value)
        MarginTakeItems(*record, DoChangeScoreMargin(song, liStaffChord, arrangement_, value, staff));
    // The distances are read here, after the change above, so forming the sum any earlier would
    // use the old ones. 60 + 100, with a second staff at 120, gives a height of 280.
    if (code >= 9 && code <= 11 && track) {
        // The staff's height follows its distances in the same step.
        const int32_t height = track->yFirst + track->yNext + (StaffHasSecondStaff(track->KeyType) ? track->ySec : 0);
        if (height != track->TrackH)
            MarginTakeItems(*record, DoChangeScoreMargin(song, liStaffHeight, arrangement_, height, staff));
    }
    edit.Adopt(std::move(record));
    return edit.Commit();
}

bool TScoreEditor::FinishLineMarginDrag(int code, int page, int32_t pressX, int32_t pressY, int32_t x, int32_t y)
{
    if (!Song() || !Score() || !Pages() || margin_.Line < 0 || page < 1 || page > Pages()->PageCount() ||
        margin_.Line >= Pages()->LineCount(page))
        return false;
    // Both are taken before any edit: the number rests on the layout as it stands, and the flag
    // has to be the one from before line infos are added.
    const int lineIndex = MarginLineNumber(*Pages(), page, margin_.Line);
    const bool modified = Song()->Modified;
    const double ns = Pages()->NoteSize();
    TSongEdit edit(*Song(), nullptr);
    TTapeSong &song = edit.Song();
    std::unique_ptr<TUndoBasisObject> record, added;
    if (code >= 9 && code <= 13) {
        const int32_t d = MarginNearest((y - pressY) / ns);
        if (d == 0 || margin_.Staff < 0 || !Score()->PrintSection->PrintTrackList ||
            margin_.Staff >= Score()->PrintSection->PrintTrackList->Count())
            return false;
        added = MarginAddLineInfos(song, arrangement_, *Score(), *Pages(), lineIndex);
        record = DoShiftLineLayout(song, uint8_t(code), arrangement_, d, margin_.Staff, lineIndex);
    } else {
        const TPageLineObject &line = Pages()->Line(page, margin_.Line);
        const int bars = line.Bars ? line.Bars->Count() : 0;
        if (margin_.BarIndex < 0 || margin_.BarIndex >= bars)
            return false;
        // The last bar's edge released where it was pressed resets its width mark.
        if (code == 16 && x == pressX)
            code = 15;
        // The line's indent and end in page units, a bar's width mark in the score's.
        const int32_t d = code == 15 ? MarginNearest((x - pressX) / ns) : x - pressX;
        // A bar's width mark is addressed by the bar's start tick, so no line infos are added
        // first. A zero shift is let through here, unlike for codes 14 and 16, because it resets
        // the mark.
        if (code == 15) {
            const int32_t tick = line.Bars->Bar(margin_.BarIndex)->StartTick;
            record = DoShiftLineLayout(song, liBreakMark, arrangement_, d, tick, lineIndex);
        } else {
            if (d == 0)
                return false;
            added = MarginAddLineInfos(song, arrangement_, *Score(), *Pages(), lineIndex);
            record = DoShiftLineLayout(song, uint8_t(code), arrangement_, d, 0, lineIndex);
        }
    }
    record = MarginWithLineInfos(song, std::move(added), std::move(record), modified);
    if (!record)
        return false;
    edit.Adopt(std::move(record));
    return edit.Commit();
}

bool TScoreEditor::ApplyBarCountClick(int page, int line, int part)
{
    if (!Song() || !Score() || !Pages() || page < 1 || page > Pages()->PageCount() || line < 0 ||
        line >= Pages()->LineCount(page))
        return false;
    const int lineIndex = MarginLineNumber(*Pages(), page, line);
    const bool modified = Song()->Modified;
    TSongEdit edit(*Song(), nullptr);
    TTapeSong &song = edit.Song();
    // The infos have to be added before LineList is read: on a score with too few of them, the
    // entry for this line exists only afterwards.
    auto added = MarginAddLineInfos(song, arrangement_, *Score(), *Pages(), lineIndex);
    const TLineInfoList *infos = Score()->LineList.get();
    if (!infos || lineIndex >= infos->Count())
        return false;   // the line is not laid out
    const TLineInfoObject &info = *infos->Line(lineIndex);
    const TPageLineObject &object = Pages()->Line(page, line);
    const int32_t bars = object.Bars ? object.Bars->Count() : 0;
    std::unique_ptr<TUndoBasisObject> record;
    switch (part) {
    // At least one bar has to stay in the line, and a fixed count must be released before it can
    // be stepped.
    case 1:
        if (info.Locked == 0 && bars > 1)
            record = DoChangeLineBarCount(song, liLineBarFewer, arrangement_, 0, lineIndex);
        break;
    // The lock toggles: a locked line is given 0, which frees it, an unlocked one the number of
    // bars it shows now.
    case 2:
        if (info.Locked != 0)
            record = DoChangeLineBarCount(song, liLineBarsFixed, arrangement_, 0, lineIndex);
        else if (bars + info.BarDif >= 0)
            record = DoChangeLineBarCount(song, liLineBarsFixed, arrangement_, bars, lineIndex);
        break;
    case 3:
        if (info.Locked == 0)
            record = DoChangeLineBarCount(song, liLineBarMore, arrangement_, 0, lineIndex);
        break;
    default:
        break;
    }
    // A part that changed nothing leaves the record null and the added infos are removed again, so
    // "-" on a line of one bar leaves the song as it was.
    record = MarginWithLineInfos(song, std::move(added), std::move(record), modified);
    if (!record)
        return false;
    edit.Adopt(std::move(record));
    return edit.Commit();
}

// ---- Overlay items ----

void TScoreEditor::MarginOverlays(std::vector<TScoreOverlay> &items) const
{
    if (FScreenWorkMode != swm_MarginMode || !Pages() || !Score())
        return;
    const TScoreData &s = *Score();
    const TPrintSectionData &section = *s.PrintSection;
    const double ns = Pages()->NoteSize();
    // Strip positions count from 0 and pages from 1, hence i + 1 below. The starting values form
    // an empty range.
    int first = 0, last = -1;
    strip_.VisiblePages(first, last);
    // The ends are given as exclusive; a QRect built from two corners includes both, so 1 is taken
    // off: x1 = 300 and x2 = 301 give a width of one unit.
    const auto line = [&](int page, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour) {
        items.push_back({TScoreOverlay::MarginLine, page, QRect(QPoint(x1, y1), QPoint(x2 - 1, y2 - 1)), colour});
    };
    for (int i = first; i <= last && i < Pages()->PageCount(); ++i) {
        const int page = i + 1;
        const int lines = Pages()->LineCount(page);
        if (FScreenMarginMode == smm_GlobalMargin) {
            line(page, 0, s.TM, s.PWith, s.TM + 1, MarginRed);
            line(page, 0, s.PHeight - s.BM, s.PWith, s.PHeight - s.BM + 1, MarginRed);
            line(page, s.LM, 0, s.LM + 1, s.PHeight, MarginRed);
            line(page, s.PWith - s.RM, 0, s.PWith - s.RM + 1, s.PHeight, MarginRed);
            const bool firstHead = page == 1 || (page == 2 && section.FirstEmpty);
            const int32_t headLine = s.TM + (firstHead ? section.FirstHH : section.NextHH);
            line(page, 0, headLine, s.PWith, headLine + 1, MarginGreen);
            const int32_t foot = s.PHeight - s.BM - section.FoodHigh;
            line(page, 0, foot, s.PWith, foot + 1, MarginGreen);
            for (int l = 0; l < lines; ++l) {
                const TScorePages::TLineBox box = Pages()->LineBox(page, l);
                const TPageLineObject &object = Pages()->Line(page, l);
                for (int st = 0; st < object.StaffCount(); ++st) {
                    const int32_t top = box.Top + MarginNearest((object.Staff(st)->yOffset + object.Staff(st)->yFirst) * ns);
                    line(page, box.Left, top, box.Right, top + 1, MarginStaffBlue);
                }
                if (object.StaffCount() == 0)
                    continue;
                const int lineIndex = MarginLineNumber(*Pages(), page, l);
                const TLineInfoObject *info =
                    s.LineList && lineIndex < s.LineList->Count() ? s.LineList->Line(lineIndex) : nullptr;
                // The rectangle carries just the corner, since the box is painted in view pixels
                // from one point. The corner has to agree with the one in BarCountBoxAt, or clicks
                // would miss the drawn buttons.
                TScoreOverlay box2{TScoreOverlay::BarCountBox, page,
                                   QRect(BarCountBoxLeft(s, strip_.Zoom), box.Top + MarginNearest(object.Staff(0)->yOffset * ns), 1, 1),
                                   0x808080};
                box2.Locked = info && info->Locked != 0;
                box2.Value = box2.Locked ? info->Locked : (object.Bars ? object.Bars->Count() : 0);
                box2.Part = margin_.HoverPage == page && margin_.HoverLine == l ? uint8_t(margin_.HoverPart) : 0;
                items.push_back(box2);
            }
        } else if (FScreenMarginMode == smm_LineMargin) {
            for (int l = 0; l < lines; ++l) {
                const TScorePages::TLineBox box = Pages()->LineBox(page, l);
                const TPageLineObject &object = Pages()->Line(page, l);
                const int bars = object.Bars ? object.Bars->Count() : 0;
                // Draws the same edges that HitTestLineMargin offers: green for the two ends of
                // the line, red for the edges between bars.
                for (int b = 0; b < bars; ++b) {
                    const TBarInfoObject &bar = *object.Bars->Bar(b);
                    if (b == 0) {
                        const int32_t left = box.Left + MarginNearest(bar.X * ns);
                        line(page, left, box.Top, left + 1, box.Bottom, MarginGreen);
                    }
                    const int32_t right = box.Left + MarginNearest((bar.X + bar.TotalWidth) * ns);
                    line(page, right, box.Top, right + 1, box.Bottom, b == bars - 1 ? MarginGreen : MarginRed);
                }
            }
        }
    }
    if (margin_.Code && margin_.Page >= 1) {
        // The dragged line across the page, at the pointer.
        if (MarginVertical(margin_.Code))
            items.push_back({TScoreOverlay::MarginDrag, margin_.Page, QRect(QPoint(margin_.X, 0), QPoint(margin_.X, s.PHeight - 1)),
                             MarginDragColour});
        else
            items.push_back({TScoreOverlay::MarginDrag, margin_.Page, QRect(QPoint(0, margin_.Y), QPoint(s.PWith - 1, margin_.Y)),
                             MarginDragColour});
    }
}

// Draws the box in view pixels from its top-left corner: a left column of three parts, each 25 by
// 18, and the lock beside the middle one. BarCountBoxAt tests these same places, so both must be
// changed together.
void TScoreEditor::PaintBarCountBox(TWOX_Canvas &canvas, QPoint at, const TScoreOverlay &box)
{
    const bool dark = palette().color(QPalette::Window).lightness() < 128;
    const uint32_t face = dark ? 0x505050 : 0xC0C0C0, pressed = dark ? 0x303030 : 0x909090;
    const uint32_t frame = dark ? 0xA0A0A0 : 0x606060, ink = dark ? 0xF0F0F0 : 0x000000;
    // Face and frame first, then the text centred on them: a text 7 wide in a part 25 wide starts
    // 9 pixels in.
    const auto button = [&](int x, int y, int w, int h, bool down, const std::string &text, int size, uint8_t style,
                            uint32_t colour) {
        canvas.SetPen(1, psSolid, frame);
        canvas.SetBrush(bsSolid, down ? pressed : face);
        canvas.Rectangle(at.x() + x, at.y() + y, at.x() + x + w, at.y() + y + h);
        canvas.SetFont("Arial", size, colour, style);
        const int32_t tw = canvas.TextWidth(text), th = canvas.TextHeight(text);
        canvas.TextOut(at.x() + x + (w - tw) / 2, at.y() + y + (h - th) / 2, text);
    };
    button(0, 0, 25, 18, box.Part == 1, "-", 12, 1, ink);
    button(0, 18, 25, 18, false, std::to_string(box.Value), 10, 0, dark ? 0xB0B0B0 : 0x808080);
    button(0, 36, 25, 18, box.Part == 3, "+", 12, 1, ink);
    // The lock: closed while the line keeps a fixed bar count.
    button(25, 18, 25, 18, box.Part == 2 || box.Locked, box.Locked ? "#" : "o", 12, 1, ink);
}
