// The page editor's clicks that open the form's popup menus: what lies under
// the pointer (a hidden-bars marker, a break, a bar-settings symbol, a marked
// item, selected bars) decides the menu and what it enables.
#include "scoreeditor/page/scoreeditor.h"

#include "document/markedlist.h"
#include "scoreeditor/scoreeditorhost.h"

namespace {

// The marked kinds whose items have the object menu: page objects, texts,
// part and staff symbols, staff texts and macros, arrangement symbols.
bool HasObjectMenu(uint8_t kind)
{
    return kind == mkFreeObject || (kind >= mkChordText && kind <= 9) || kind == 11;
}

}  // namespace

bool TScoreEditor::PopupAt(QPoint view, Qt::MouseButton button)
{
    int page = 0;
    int32_t x = 0, y = 0;
    if (thumbnail_ || !Pages() || !PageAtPoint(view, page, x, y))
        return false;
    TScorePopupRequest request;
    request.Screen = mapToGlobal(view);
    int32_t count = 0;
    int place = 0;
    const bool onHidden = HiddenBarsMarkerAt(page, x, y, count, place);
    if (button == Qt::LeftButton) {
        if (onHidden) {
            request.Kind = TScorePopupRequest::HiddenBars;
            request.Count = count;
            request.Place = place;
        } else if (BarSettingsMarkerAt(page, x, y)) {
            request.Kind = TScorePopupRequest::BarInfo;
        } else if (bool hit = false; BreakMarkerAt(page, x, y, hit)) {
            request.Kind = TScorePopupRequest::HiddenBars;
            request.Place = 4;
        } else {
            return false;
        }
        host_.ShowPopup(request);
        return true;
    }
    if (onHidden) {
        request.OnHiddenBars = true;
        host_.ShowPopup(request);
        return true;
    }
    bool hit = false;
    request.BarHasBreak = BreakMarkerAt(page, x, y, hit);
    request.BarFound = request.BarHasBreak || LocateStaffAt(page, x, y);
    for (const TMarkShown &mark : marks_)
        if (mark.Page == page && mark.Area.contains(x, y))
            for (int i = 0; i < FSelection.Count(); ++i)
                if (MarkedObjectOf(*FSelection.Marked(i)) == mark.Object && HasObjectMenu(FSelection.Marked(i)->Kind)) {
                    request.Kind = TScorePopupRequest::Object;
                    host_.ShowPopup(request);
                    return true;
                }
    if (FScreenSubSelectMode != ssm_Bars && FScreenSubSelectMode != ssm_SystemBars)
        return false;
    host_.ShowPopup(request);
    return true;
}
