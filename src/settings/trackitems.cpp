/*
 * Paints a track row in two steps: ItemTrack gathers what the row shows into a TItemTrack, then
 * DrawTrackItem writes the text at the left and lets a TBarHeader draw the staff head beside it.
 * The data comes either from the track records or from the staves of the working section, and only
 * staves supply transposition, brackets and note size. ShowTrackItems ties a painter built on this
 * to a list widget.
 */
#include "settings/trackitems.h"

#include "dialogs/pickers/libraryrows.h"

#include "foundation/codepage.h"
#include "foundation/translate.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "platform/canvas/canvas.h"
#include "render/barheadpreview.h"
#include "render/keytables.h"
#include "settings/scoreoptionswork.h"
#include "song/maps/keysigmap.h"
#include "song/maps/timesigmap.h"
#include "song/partkinds.h"

#include <QListWidget>
#include <QPalette>

#include <string>

namespace {

constexpr uint32_t SelectedTrackItem = 0xD8DEE0;   // RGB (224, 222, 216)
constexpr uint32_t PlainTrackItem = 0xFFFFFF;
constexpr uint32_t DeletedTrackFont = 0x0000FF;    // red
constexpr int32_t TrackLabel = 1475;
constexpr int32_t BarHeadLeft = 70;

// What a row shows of its track.
struct TItemTrack {
    int32_t Number = 0;
    std::string Name;
    uint8_t Key = 0;
    int32_t StaffType = 0;
    int32_t Lines = 5;
    bool FromLast = false, ToNext = false, Small = false;
    uint32_t FontColour = 0;
    // Points into the work's Records, so an item is good only for the one drawing and must not
    // outlive a change to that vector.
    const TArrangeTrackRec *Record = nullptr;
};

std::string ShortItemName(const std::string &name)
{
    // The limit counts bytes: a name of 12 stays whole, while one of 13 is cut to the beginning
    // FirstBytesWhole gives for 11 bytes, plus two dots.
    return name.size() >= 13 ? FirstBytesWhole(name, 11) + ".." : name;
}

bool ItemTrack(const TScoreOptionsWork &work, int index, bool fromRecords, TItemTrack &item)
{
    // False means there is nothing to draw: the index is out of range, or the staff has no
    // matching record. Records show the song's key untransposed and keep the defaults of five
    // lines and no brackets.
    if (fromRecords) {
        if (index < 0 || size_t(index) >= work.Records.size())
            return false;
        const TArrangeTrackRec &record = work.Records[size_t(index)];
        item.Number = record.TrackNr;
        item.Name = record.TrackName;
        item.Key = work.SongKey;
        item.StaffType = record.KeyTyp;
        item.Record = &record;
        if (record.Condition & NTC_DeleteTrack)
            item.FontColour = DeletedTrackFont;
        return true;
    }
    const TPrintTrackObject *staff = work.Staff(index);
    const int r = staff ? work.FindTrackRecord(staff->TrackNr) : -1;
    if (r < 0)
        return false;
    item.Record = &work.Records[size_t(r)];
    item.Number = staff->TrackNr;
    item.Name = staff->TrackTitle;
    // A staff without signs is drawn with key 0, whatever the song's key and transposition are.
    item.Key = staff->NoSign ? 0 : TransposeKey(work.SongKey, staff->Transpose, staff->Enharm);
    item.StaffType = staff->KeyType;
    // For staff types 9 to 11 the line count is the first entry of TabArray, so a 6 there draws
    // six lines; other types get five.
    item.Lines = staff->KeyType >= 9 && staff->KeyType <= 11 ? staff->TabArray[0] : 5;
    item.FromLast = staff->FromLast;
    item.ToNext = staff->ToNext;
    item.Small = staff->SmallNote;
    return true;
}

// 0 without alla breve in the arrangement, 2 for its first sign, else 1.
int32_t AllaBreveState(const TScoreOptionsWork &work)
{
    if (!work.Section || !work.Section->AllaBreveOn)
        return 0;
    return work.Section->AllaBreve == 1 ? 2 : 1;
}

}  // namespace

void DrawTrackItem(TWOX_Canvas &canvas, const TScoreOptionsWork &work, int index, bool fromRecords, int count,
                   const TRect &rect, bool withDetails, bool selected)
{
    // The background is painted before the item is looked up, so a row without data still ends up
    // as blank paper and not as leftover pixels.
    canvas.SetBrush(bsSolid, selected ? SelectedTrackItem : PlainTrackItem);
    canvas.FillRect(rect);
    TItemTrack item;
    if (!ItemTrack(work, index, fromRecords, item))
        return;
    // These tell the bar head whether a neighbour exists: of three rows, the first has one only
    // after it, the middle one has both and the last only one before it.
    const bool before = index >= 1;
    const bool after = index < count - 1;

    canvas.SetBkMode(bkTransparent);
    canvas.SetTextAlign(taLeft | taTop);
    canvas.SetFont("MS Sans Serif", 8, item.FontColour, 0);
    const std::string name = ShortItemName(item.Name);
    if (withDetails) {
        canvas.TextOut(rect.Left + 2, rect.Top + 10, TranslateE(TrackLabel) + ": " + std::to_string(item.Number));
        canvas.TextOut(rect.Left + 2, rect.Top + 24, name);
        if (item.Record) {
            // Channels are stored from 0 and shown from 1, so a stored 9 reads as 10.
            canvas.TextOut(rect.Left + 62, rect.Top + 24, std::to_string(item.Record->MidiChannel + 1));
            // Either of the two hide flags is enough to give the "x".
            canvas.TextOut(rect.Left + 62, rect.Top + 10,
                           item.Record->Condition & (NTC_Hide | NTC_SoloHide) ? "x" : "o");
        }
    } else {
        canvas.TextOut(rect.Left + 2, rect.Top + 18, name);
    }

    TBarHeader header;
    header.Setup(&canvas, rect.Left + BarHeadLeft, rect.Top, rect.Bottom, 2, item.Small ? 3 : 1);
    header.SetFlags(true, true, before, after, item.FromLast, item.ToNext);
    const int32_t signature =
        TimeSignatureIndex(StyleNumerator(work.FirstBarStyle), StyleDenominator(work.FirstBarStyle));
    header.Paint(item.Key, 1, item.StaffType, item.Lines, signature, 0, 1, AllaBreveState(work));
}

// The painter moves into the delegate and runs whenever a row is painted, so whatever it captures
// has to live as long as the list.
void ShowTrackItems(QListWidget &list, std::function<void(TWOX_Canvas &, int, const TRect &, bool)> painter)
{
    // The rows draw a staff of fixed size: they keep its height.
    list.setItemDelegate(new TLibraryRowDelegate(&list, TrackItemHeight, std::move(painter), false));
    // The rows are paper; so is the list below them.
    QPalette paper = list.palette();
    paper.setColor(QPalette::Base, Qt::white);
    list.setPalette(paper);
}
