// The page editor's keys: after a key moved the marks, the view follows the
// first of them only when it left the view.
#include "scoreeditor/page/scoreeditor.h"

#include "document/markedlist.h"
#include "engine/scorepages.h"
#include "layout/pagelines.h"

namespace {

// How far a rectangle has to move to lie in the view (0 when it does), along one axis.
int PageKeysShift(int low, int high, int viewLow, int viewHigh)
{
    if (high - low > viewHigh - viewLow || low < viewLow)
        return low - viewLow;
    return high > viewHigh ? high - viewHigh : 0;
}

}  // namespace

void TScoreEditor::KeepMarksInView()
{
    QRect shown;
    if (!marks_.empty()) {
        const TMarkShown &mark = marks_.front();
        shown = QRect(ViewPointOf(mark.Page, mark.Area.left(), mark.Area.top()),
                      ViewPointOf(mark.Page, mark.Area.right(), mark.Area.bottom()));
    } else if (Geometry()) {
        // Marked on a page out of view: its line there.
        for (int i = 0; i < FSelection.Count() && shown.isNull(); ++i) {
            if (FSelection.Marked(i)->Kind != mkNote)
                continue;
            const auto &note = static_cast<const TMarkedNotenObj &>(*FSelection.Marked(i));
            const TBarPlace place = PlaceOfScoreBar(ScorePositionBar(note.SourceTick));
            if (!place.Page)
                continue;
            const TPageLineObject &line = Geometry()->Line(place.Page, place.Line);
            shown = QRect(ViewPointOf(place.Page, line.Left, line.Top), ViewPointOf(place.Page, line.Right, line.Bottom));
        }
    }
    if (shown.isNull())
        return;
    const QRect view = rect();
    const int dx = PageKeysShift(shown.left(), shown.right(), view.left(), view.right());
    const int dy = PageKeysShift(shown.top(), shown.bottom(), view.top(), view.bottom());
    if (dx != 0)
        SetScrollX(strip_.ScrollX + dx);
    if (dy != 0)
        SetScrollY(strip_.ScrollY + dy);
}
