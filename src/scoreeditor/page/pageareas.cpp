// The areas of a page a double click outside the notes opens the score
// options for: the top margin, the head, the staff names and below the lines.
#include "scoreeditor/page/scoreeditor.h"

#include "engine/scorepages.h"
#include "layout/barspacing.h"
#include "layout/pagelines.h"
#include "layout/printsection.h"
#include "layout/scoredata.h"

#include <cmath>

int TScoreEditor::HitTestPageArea(int page, int32_t x, int32_t y, int &staff) const
{
    staff = -1;
    const TScoreData *score = Score();
    const TScorePages *pages = Pages();
    if (!score || !pages || page < 1 || page > pages->PageCount())
        return 0;
    if (FreeObjectAt(page, x, y))
        return 5;
    if (y <= score->TM)
        return 1;
    const int lines = pages->LineCount(page);
    if (lines > 0 && y > pages->LineBox(page, lines - 1).Bottom)
        return 3;
    const double ns = pages->NoteSize();
    for (int l = 0; l < lines; ++l) {
        const TScorePages::TLineBox box = pages->LineBox(page, l);
        const TPageLineObject &line = pages->Line(page, l);
        if (y < box.Top || y > box.Bottom || !line.Bars || line.Bars->Count() == 0)
            continue;
        if (x >= box.Left + int32_t(std::lround(line.Bars->Bar(0)->X * ns)))
            break;
        // The last staff that begins at or above the point.
        staff = 0;
        for (int s = 0; s < line.StaffCount(); ++s)
            if (box.Top + int32_t(std::lround(line.Staff(s)->yOffset * ns)) <= y)
                staff = s;
        return 4;
    }
    const TPrintSectionData *section = score->PrintSection.get();
    if (section) {
        const bool firstHead = page == 1 || (page == 2 && section->FirstEmpty);
        if (y <= score->TM + (firstHead ? section->FirstHH : section->NextHH))
            return 2;
    }
    return 0;
}
