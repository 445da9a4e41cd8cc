// The page editor's page objects: the insert modes, the objects made at a
// release, and the marked objects moved, copied, resized, reordered,
// edited and deleted, each one undo step through the page-object
// operations. Pages are 1-based here and 0-based in the song's stored pages.
#include "scoreeditor/page/scoreeditor.h"

#include "dialogs/scoredialogs/globalsymbdlg.h"
#include "dialogs/scoredialogs/globalsymbol2.h"
#include "document/markedlist.h"
#include "document/song.h"
#include "editing/pageobjects.h"
#include "editing/scoresymbols.h"
#include "editing/songedit.h"
#include "editing/undocaptions.h"
#include "editing/undorecords.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/settingsids.h"
#include "layout/freedraw.h"
#include "layout/scoredata.h"
#include "render/scorefonts.h"
#include "scoreeditor/gestures/selectdraginput.h"
#include "scoreeditor/scoreeditorhost.h"
#include "song/events/textcolls.h"

#include <QFileInfo>

#include <cmath>

namespace {

// Changes the song's page objects and keeps the selection in step with them. A new object starts
// in an insert mode, whose file or chord waits in insertText_ until the mouse release calls an
// Insert method; PlaceNewObject then stores the object, commits the step and marks it. Work on
// marked objects collects them from FSelection, lets a page-object operation build an undo record,
// and commits that through a TSongEdit. Dialogs edit an object not yet in the song, or a copy of
// one that is. Marks hold plain pointers to objects, so they must be dropped or redirected when an
// object leaves its page.
int32_t PageObjectSetting(int32_t id, int32_t fallback)
{
    return SettingsFile ? SettingsFile->GetInteger(id, fallback) : fallback;
}

bool PageObjectFlag(int32_t id, bool fallback)
{
    return SettingsFile ? SettingsFile->GetBoolean(id, fallback) : fallback;
}

std::string PageObjectFace()
{
    return SettingsFile ? SettingsFile->GetString(3080, "Arial") : std::string("Arial");
}

// The cast lets other kinds of object pass untouched. Call this after a text box's size or content
// changes, as resizing and EditMarkedObject do, or the lines wrapped for the old box would stay.
void ForgetWrappedLines(TFreeDrawMainObject &object)
{
    // The engine wraps a text box's lines again when it next paints it.
    if (auto *text = dynamic_cast<TFreeDrawTextObject *>(&object))
        text->TextLines.clear();
}

}  // namespace

// ---- Insert modes ----

void TScoreEditor::BeginInsertPicture(const std::string &file)
{
    // Held until the release, when ReleaseObjectInsert passes it to InsertPicture with the press
    // point and fit set.
    insertText_ = file;
    SetWorkMode(swm_InsertMode);
    FScreenSubInsertMode = sum_GlobalGraficSymbole;
    ApplyEditLayer(2, true);
}

// Unlike BeginInsertPicture, the picture lands where the mouse is released, not where it was
// pressed, and takes its size from a stored percentage instead of being fitted into the page.
void TScoreEditor::BeginInsertPianoPicture(const std::string &file)
{
    insertText_ = file;
    SetWorkMode(swm_InsertMode);
    FScreenSubInsertMode = sum_GlobalPianoSymbole;
    ApplyEditLayer(2, true);
}

// The grip is placed at the press point, so dragging has no effect on it. An empty chord is
// refused only at the release, by InsertGrip.
void TScoreEditor::BeginInsertGrip(const std::string &chord)
{
    insertText_ = chord;
    SetWorkMode(swm_InsertMode);
    FScreenSubInsertMode = sum_GlobalChordSymbole;
    ApplyEditLayer(2, true);
}

// insertText_ is left alone here: the text is asked for in the dialog that InsertTextBox opens
// after the box is drawn out.
void TScoreEditor::BeginInsertTextBox()
{
    SetWorkMode(swm_InsertMode);
    FScreenSubInsertMode = sum_GlobalTextSymbole;
    ApplyEditLayer(2, true);
}

void TScoreEditor::BeginInsertPaintBox()
{
    SetWorkMode(swm_InsertMode);
    FScreenSubInsertMode = sum_GlobalInsertSymbole;
    SetEditLayer(2);
}

void TScoreEditor::BeginSelectFreeObjects()
{
    SetWorkMode(swm_SelectMode);
    FScreenSubSelectMode = ssm_Global;
}

// The range test relies on the order in which the enum declares its values. A page-object mode
// declared outside these two bounds would not count here, and EdgeDragActive would not scroll the
// view for it.
bool TScoreEditor::PageObjectInsertMode() const
{
    return FScreenWorkMode == swm_InsertMode && FScreenSubInsertMode >= sum_GlobalGraficSymbole &&
           FScreenSubInsertMode <= sum_GlobalPianoSymbole;
}

// ---- Objects made ----

void TScoreEditor::NormalizeDragRect(int32_t &x, int32_t &y, int32_t &width, int32_t &height)
{
    // Dragging left or up gives a negative size, which moves the origin and flips the sign: at 500
    // with size -80 becomes at 420 with size 80. A plain click gives size 0, which becomes 4 with
    // the origin unchanged, so the object still has an extent.
    const auto normal = [](int32_t &at, int32_t &size) {
        if (size < 0) {
            at += size;
            size = -size;
        } else if (size == 0) {
            size = 4;
        }
    };
    normal(x, width);
    normal(y, height);
}

void TScoreEditor::PageObjectsChanged(int page)
{
    (void)page;
    // Objects may have moved between pages: every page is painted again.
    pictures_.DropAll();
    recordings_.clear();
    if (Pages())
        Pages()->ForgetDrawings();
    update();
}

// Unmarks page objects that are no longer in their page's list. The marked pointers are only
// compared, not followed, because the objects behind them may already be gone.
void TScoreEditor::RefreshAfterClear()
{
    // Runs backwards because UnmarkAt removes entries: the indices still to be visited stay valid.
    for (int i = FSelection.Count() - 1; i >= 0; --i) {
        if (FSelection.Marked(i)->Kind != mkFreeObject)
            continue;
        const auto &item = static_cast<const TMarkedFreeGlobalObj &>(*FSelection.Marked(i));
        // Without a song or a list for the page, nothing counts as held and the mark goes.
        const TFreeDrawList *list = Song() ? PageObjects(*Song(), arrangement_, item.GroupKey) : nullptr;
        bool held = false;
        for (int j = 0; list && j < list->Count() && !held; ++j)
            held = list->Object(j) == item.Object;
        if (!held)
            FSelection.UnmarkAt(i);
    }
    FSelection.UpdateFrame();
    PageObjectsChanged(currentPage_);
}

// Takes ownership of the record, so callers test it for null first. The edit must be the one whose
// Song() was handed to the operation that built the record.
void TScoreEditor::CommitPageObjectStep(TSongEdit &edit, std::unique_ptr<TUndoBasisObject> record, int page)
{
    (void)page;   // every page is painted again from the change report
    edit.Adopt(std::move(record));
    edit.Commit();
}

void TScoreEditor::MarkFreeObject(int page, TFreeDrawMainObject *object, bool add)
{
    if (!add)
        ForgetSelection();
    // Marks of other kinds go even when adding, so page objects are not mixed with notes or texts
    // here. DeleteSelection depends on this, as it looks only at the first mark to choose its way.
    FSelection.UnmarkAllButKind(mkFreeObject);
    FSelection.ToggleFreeObject(page - 1, false, object);
    FScreenSubSelectMode = ssm_Global;
    update();
}

// Searches from the end of the list, so where objects overlap the later one is taken. Returns null
// for a page without a list.
TFreeDrawMainObject *TScoreEditor::FreeObjectAt(int page, int32_t x, int32_t y) const
{
    const TFreeDrawList *list = Song() ? PageObjects(*Song(), arrangement_, page - 1) : nullptr;
    if (!list)
        return nullptr;
    for (int i = list->Count() - 1; i >= 0; --i) {
        TFreeDrawMainObject *o = list->Object(i);
        // An object may have a negative extent: x 300 with w -100 covers 200 to 300. Both edges
        // count as inside, so an object of zero width can still be hit exactly on its x.
        const int32_t left = std::min(o->x, o->x + o->w), right = std::max(o->x, o->x + o->w);
        const int32_t top = std::min(o->y, o->y + o->h), bottom = std::max(o->y, o->y + o->h);
        if (x >= left && x <= right && y >= top && y <= bottom)
            return o;
    }
    return nullptr;
}

namespace {

// A page outside 1 to pages gives null, and the object is then destroyed with its pointer. The
// subtraction below turns the page into the stored, 0-based index.
std::unique_ptr<TUndoBasisObject> InsertOnPage(TTapeSong &song, int arrangement, int page, int pages,
                                               std::unique_ptr<TFreeDrawMainObject> object)
{
    if (page < 1 || page > pages)
        return nullptr;
    return DoInsertPageObject(song, arrangement, page - 1, std::move(object), pages);
}

}  // namespace

// Requires Song() and Pages() to be present; the Insert methods check both before calling.
bool TScoreEditor::PlaceNewObject(int page, std::unique_ptr<TFreeDrawMainObject> object)
{
    // Taken before ownership moves on, since the object itself stays at the same address and must
    // be marked after the commit.
    TFreeDrawMainObject *made = object.get();
    TSongEdit edit(*Song(), nullptr);
    auto record = InsertOnPage(edit.Song(), arrangement_, page, Pages()->PageCount(), std::move(object));
    if (!record)
        return false;
    CommitPageObjectStep(edit, std::move(record), page);
    MarkFreeObject(page, made, false);
    return true;
}

bool TScoreEditor::InsertGrip(int page, int32_t x, int32_t y, const std::string &chord)
{
    if (chord.empty() || !Song() || !Pages())
        return false;
    auto grip = std::make_unique<TFreeDrawGuitarObject>(x, y, 200, 200, chord);
    grip->s = PageObjectSetting(1440, 15);
    // Must follow the assignment of s, so that the grip's extent fits the size from the settings
    // and not the 200 by 200 given to the constructor. EditPageObject does the same after a
    // changed size.
    grip->UpdateSize();
    return PlaceNewObject(page, std::move(grip));
}

bool TScoreEditor::InsertPicture(int page, int32_t x, int32_t y, bool fit, const std::string &file)
{
    if (file.empty() || !QFileInfo(QString::fromStdString(file)).isFile() || !Song() || !Pages())
        return false;
    std::unique_ptr<TFreeDrawPictureObject> picture;
    if (fit) {
        // The picture's own size, fitted into the page.
        picture = std::make_unique<TFreeDrawPictureObject>(x, y, Score()->PWith, Score()->PHeight, file);
    } else {
        // Starts without an extent; LoadSize fills it in from the file at the stored percentage.
        // If it stays zero, the test below rejects the picture before the song is touched.
        picture = std::make_unique<TFreeDrawPictureObject>(x, y, 0, 0, file);
        picture->Kind = fdPicturePercent;
        picture->PicPercent = PageObjectSetting(1441, 100);
        picture->LoadSize(picture->PicPercent);
    }
    if (picture->w <= 0 || picture->h <= 0)
        return false;   // not a picture the program reads
    return PlaceNewObject(page, std::move(picture));
}

bool TScoreEditor::InsertTextBox(int page, int32_t x, int32_t y, int32_t width, int32_t height)
{
    // InsertOnPage tests the page too, but only after the dialog. Testing here keeps the user from
    // typing text for a page that cannot take it.
    if (!Song() || !Pages() || page < 1 || page > Pages()->PageCount())
        return false;
    NormalizeDragRect(x, y, width, height);
    auto box = std::make_unique<TFreeDrawTextObject>(x, y, width, height, std::string());
    // Three separate flags are packed into one style byte: with the first and third set, the style
    // is 1 + 4 = 5.
    uint8_t style = 0;
    if (PageObjectFlag(3082, false))
        style |= 1;
    if (PageObjectFlag(3083, false))
        style |= 2;
    if (PageObjectFlag(3084, false))
        style |= 4;
    box->SetFont(PageObjectFace(), PageObjectSetting(3081, 60), uint32_t(PageObjectSetting(3087, 0)), style);
    box->Font.Frame = PageObjectSetting(3088, 0) > 0;
    // The box is not yet in the song, so cancelling or leaving the text empty just discards it and
    // makes no undo step.
    if (!EditPageObject(*box) || box->Name.empty())
        return false;
    return PlaceNewObject(page, std::move(box));
}

// No dialog follows: the style comes from the settings, and a click without a drag leaves a box of
// 4 by 4. The page's range is checked in InsertOnPage.
bool TScoreEditor::InsertPaintBox(int page, int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (!Song() || !Pages())
        return false;
    NormalizeDragRect(x, y, width, height);
    auto box = std::make_unique<TFreeDrawPaintBoxObject>(x, y, width, height, std::string());
    box->SetStyle(PageObjectSetting(1425, 0), PageObjectSetting(1426, 0), PageObjectFlag(1427, true),
                  PageObjectSetting(1428, 0), PageObjectSetting(1429, 0));
    return PlaceNewObject(page, std::move(box));
}

// ---- The properties dialogs ----

std::function<int(QDialog &dialog)> TScoreEditor::RunObjectDialog;

namespace {

// RunObjectDialog, when set, replaces the modal loop and must answer as exec() does.
// QDialog::Accepted is 1, so callers comparing with either form agree.
int RunPageObjectDialog(QDialog &dialog)
{
    return TScoreEditor::RunObjectDialog ? TScoreEditor::RunObjectDialog(dialog) : dialog.exec();
}

// The font of the next free text: face, size, bold, italic, underline and frame.
void StoreFreeTextFont(const TFontSetting &font)
{
    if (!SettingsFile)
        return;
    SettingsFile->SetString(sidFreeTextFont, font.Name);
    SettingsFile->SetInteger(sidFreeTextFont + 1, font.Size);
    // Bits 0 to 2 go to the three settings after the size: style 5 stores true, false, true.
    for (int bit = 0; bit < 3; ++bit)
        SettingsFile->SetBoolean(sidFreeTextFont + 2 + bit, (font.Style >> bit) & 1);
    SettingsFile->SetBoolean(sidFreeTextFont + 5, font.Frame);
}

}  // namespace

// Edits the first marked track text, whatever else is marked. Returns true only when a changed
// text was committed.
bool TScoreEditor::EditMarkedFreeText()
{
    TMarkedStringObj *text = nullptr;
    for (int i = 0; i < FSelection.Count() && !text; ++i)
        if (FSelection.Marked(i)->Kind == mkTrackText)
            text = static_cast<TMarkedStringObj *>(FSelection.Marked(i));
    auto *entry = text ? static_cast<TStrCounter *>(text->Hit.Element) : nullptr;
    const TTapeSong *song = Song();
    if (!entry || !song)
        return false;
    TGlobalSymbDlg dialog(this);
    dialog.SetupFreeText(entry->GetText(), LoadFreeTextFontSetting());
    const bool ok = RunPageObjectDialog(dialog) == QDialog::Accepted;
    update();
    if (!ok)
        return false;
    // Stored on acceptance even if the text turns out unchanged, so the dialog can also be used
    // just to choose the font for the next text.
    StoreFreeTextFont(dialog.FreeTextFont());
    const std::string coded = dialog.GetCodedText();
    // An emptied text leaves the entry as it was; it does not delete it.
    if (coded.empty() || coded == entry->GetText())
        return false;
    // The entry in the song is const here, so the new text is set on a copy, which this method
    // owns until it returns.
    auto changed = TStrCounter::CreateCopy(*entry);
    changed->SetText(coded);
    changed->UpdateMacro();
    TSongEdit edit(*song, ucEditScore);
    TakeRecordItems(edit.Record(),
                    DoFreeTrackText(edit.Song(), eaChangeText, EditArrangement(), *entry, text->Hit.EditorE,
                                    changed.get()));
    if (!edit.Commit())
        return false;
    // The mark still refers to the entry as it was before the edit, so it is dropped.
    ForgetSelection();
    return true;
}

// An empty result means either a cancelled dialog or an empty text; the caller cannot tell them
// apart. The chosen font is stored in the second case too.
std::string TScoreEditor::AskFreeText()
{
    TGlobalSymbDlg dialog(this);
    dialog.SetupFreeText({}, LoadFreeTextFontSetting());
    const bool ok = RunPageObjectDialog(dialog) == QDialog::Accepted;
    update();
    if (!ok)
        return {};
    StoreFreeTextFont(dialog.FreeTextFont());
    return dialog.GetCodedText();
}

// Writes straight into the object, without an undo step, so pass one that is outside the song.
// True means the dialog was accepted, not that anything changed; EditMarkedObject compares the
// result itself.
bool TScoreEditor::EditPageObject(TFreeDrawMainObject &object)
{
    switch (object.Kind) {
    case fdText:
    case fdPaintBox:
    case fdLine: {
        TGlobalSymbDlg dialog(window());
        dialog.SetupFromObject(object);
        if (RunPageObjectDialog(dialog) != 1)
            return false;
        dialog.ApplyToObject(object);
        return true;
    }
    case fdGuitar: {
        auto &grip = static_cast<TFreeDrawGuitarObject &>(object);
        TGlobalSymbol2 dialog(window());
        dialog.SetupGrip(grip, PageObjectSetting(1440, 20));
        if (RunPageObjectDialog(dialog) != 1)
            return false;
        // Read before ApplyGrip overwrites it, so that the size is worked out again only when s
        // really changed.
        const int32_t size = grip.s;
        dialog.ApplyGrip(grip);
        if (SettingsFile)
            SettingsFile->SetInteger(1440, grip.s);
        if (grip.s != size)
            grip.UpdateSize();
        return true;
    }
    case fdPicture:
    case fdPicturePercent: {
        auto &picture = static_cast<TFreeDrawPictureObject &>(object);
        // Fitted and zoomed pictures remember their last percentage under separate settings, so
        // one does not change the other's default.
        const int32_t setting = object.Kind == fdPicture ? 1442 : 1441;
        TGlobalSymbol2 dialog(window());
        dialog.SetupPicture(picture, PageObjectSetting(setting, 100));
        if (RunPageObjectDialog(dialog) != 1)
            return false;
        // The old zoom and file name are kept because ApplyPicture overwrites both, and the test
        // below needs them.
        const int32_t zoom = picture.PicPercent;
        const std::string file = picture.Name;
        dialog.ApplyPicture(picture);
        if (SettingsFile)
            SettingsFile->SetInteger(setting, picture.PicPercent);
        // A fitted picture keeps its box; a zoomed one takes the file's size
        // at a new zoom or of a new file.
        if (object.Kind == fdPicturePercent && (picture.PicPercent != zoom || picture.Name != file))
            picture.LoadSize(picture.PicPercent);
        return true;
    }
    default:
        return false;
    }
}

// ---- Marked objects ----

namespace {

// The marked page objects, last marked first, with their pages (0-based).
std::vector<TMarkedFreeGlobalObj *> MarkedPageObjects(TMarkedList &selection)
{
    std::vector<TMarkedFreeGlobalObj *> items;
    // With this order, front() is the object marked last and back() the one marked first; the
    // callers below choose their page or object by that.
    for (int i = selection.Count() - 1; i >= 0; --i)
        if (selection.Marked(i)->Kind == mkFreeObject)
            items.push_back(static_cast<TMarkedFreeGlobalObj *>(selection.Marked(i)));
    return items;
}

}  // namespace

// When erasing, only the marks count: snap, page, dx and dy are ignored. When moving, page is the
// target under the pointer, and the difference from the press page shifts all marked objects:
// pressed on page 2 and released on page 4, they move two pages on.
void TScoreEditor::EditMarkedFreeObjects(bool erase, bool snap, int page, int32_t dx, int32_t dy)
{
    const auto items = MarkedPageObjects(FSelection);
    if (items.empty() || !Song())
        return;
    TSongEdit edit(*Song(), ucDeletePageObjects);
    if (erase) {
        // Each page's marked objects from that page: a selection may span pages.
        std::vector<int32_t> pages;
        for (const TMarkedFreeGlobalObj *item : items)
            if (std::find(pages.begin(), pages.end(), item->GroupKey) == pages.end())
                pages.push_back(item->GroupKey);
        for (int32_t p : pages) {
            std::vector<const TFreeDrawMainObject *> objects;
            for (const TMarkedFreeGlobalObj *item : items)
                if (item->GroupKey == p)
                    objects.push_back(item->Object);
            // Each page yields its own step. Its items are handed over one by one, in order, to
            // the shared record, so that a single undo brings back the objects of all pages.
            if (auto step = DoDeletePageObjects(edit.Song(), arrangement_, p, objects))
                while (step->Items.Count() > 0)
                    edit.Record().Items.Add(step->Items.Extract(0));
        }
        // The marks go before the commit, while they would otherwise point to objects no longer on
        // their pages. If nothing was deleted, they stay.
        if (!edit.Empty())
            ForgetSelection();
    } else {
        // The operation takes the vertical distance before the horizontal one, the reverse of this
        // method's parameters.
        edit.Take(DoMovePageObjects(edit.Song(), arrangement_, page - gesture_.Page, dy, dx, snap, FSelection,
                                    Pages() ? Pages()->PageCount() : 0));
    }
    edit.Commit();
    FSelection.UpdateFrame();
    update();
}

// Uses gesture_.Page as the page the distance starts from, so it has to be called while the press
// is still on record. Returns false, with nothing committed, if the operation yields no record.
bool TScoreEditor::CopyMarkedFreeObjects(int page, int32_t dx, int32_t dy)
{
    if (MarkedPageObjects(FSelection).empty() || !Song())
        return false;
    TSongEdit edit(*Song(), nullptr);
    auto record = DoCopyPageObjects(edit.Song(), arrangement_, page - gesture_.Page, dy, dx, FSelection,
                                    Pages() ? Pages()->PageCount() : 0);
    if (!record)
        return false;
    CommitPageObjectStep(edit, std::move(record), page);
    return true;
}

bool TScoreEditor::ResizeMarkedFreeObjects(int handle, int32_t dx, int32_t dy)
{
    const auto items = MarkedPageObjects(FSelection);
    if (items.empty() || !Song() || !FSelection.FramePresent)
        return false;
    // The distances are negated just as in DragPageObjects, so the result matches the ghost frame
    // shown during the drag.
    const TResize resize = FSelection.CalcResize(-dx, -dy, handle);
    // A drag that ends at the original size leaves no undo step.
    if (!resize.HasAnchor || (resize.XScale == 1.0 && resize.YScale == 1.0))
        return false;
    // Resizing covers one page, that of the object marked last; marked objects on other pages keep
    // their size.
    const int32_t page = items.front()->GroupKey;
    std::vector<TFreeDrawMainObject *> objects;
    for (TMarkedFreeGlobalObj *item : items)
        if (item->GroupKey == page)
            objects.push_back(item->Object);
    TSongEdit edit(*Song(), nullptr);
    auto record = DoResizePageObjects(edit.Song(), nullptr, arrangement_, resize.YScale, resize.XScale, resize.AnchorY,
                                      resize.AnchorX, objects, page);
    if (!record)
        return false;
    // Done before the commit, so that a repaint it sets off already wraps the text to the new
    // width.
    for (TFreeDrawMainObject *object : objects)
        ForgetWrappedLines(*object);
    CommitPageObjectStep(edit, std::move(record), page + 1);
    FSelection.UpdateFrame();
    return true;
}

// A positive direction counts as 1, and zero or a negative one as -1. Marked objects on other
// pages than the chosen one keep their place.
bool TScoreEditor::ReorderMarkedObjects(int direction)
{
    const auto items = MarkedPageObjects(FSelection);
    if (items.empty() || !Song())
        return false;
    // The objects of the page the first of them lies on.
    const int32_t page = items.back()->GroupKey;
    std::vector<const TFreeDrawMainObject *> objects;
    for (const TMarkedFreeGlobalObj *item : items)
        if (item->GroupKey == page)
            objects.push_back(item->Object);
    TSongEdit edit(*Song(), nullptr);
    auto record = DoReorderPageObjects(edit.Song(), arrangement_, page, direction > 0 ? 1 : -1, objects);
    if (!record)
        return false;
    CommitPageObjectStep(edit, std::move(record), page + 1);
    return true;
}

bool TScoreEditor::EditMarkedObject()
{
    TMarkedFreeGlobalObj *item = FSelection.CommonKind() == mkFreeObject ? FSelection.SingleFreeObject() : nullptr;
    if (!item || !Song())
        item = nullptr;
    if (!item) {
        // All marked page objects of one object kind: the first of them.
        const auto items = MarkedPageObjects(FSelection);
        if (items.empty() || FSelection.CommonKind() != mkFreeObject)
            return false;
        // Marks of differing kinds, such as a text and a picture, are refused. If the kinds agree,
        // only the object marked first is edited.
        for (const TMarkedFreeGlobalObj *other : items)
            if (other->Object->Kind != items.back()->Object->Kind)
                return false;
        item = items.back();
    }
    const TFreeDrawMainObject &object = *item->Object;
    // The dialog edits a copy (every kind has one, lines too); the copy takes
    // the object's place in the step, which holds the object as it was.
    std::unique_ptr<TFreeDrawMainObject> edited = object.CreateCopy();
    // Accepting the dialog without a change ends here too, so it leaves no undo step.
    if (!edited || !EditPageObject(*edited) || object.SameStoredData(*edited))
        return false;
    // Taken before the copy is moved into the step, because the mark must be pointed at it
    // afterwards.
    TFreeDrawMainObject *placed = edited.get();
    TSongEdit edit(*Song(), nullptr);
    auto record = DoReplacePageObject(edit.Song(), arrangement_, item->GroupKey, &object, std::move(edited));
    if (!record)
        return false;
    // The mark follows the object to the copy before the views hear of it.
    item->Object = placed;
    ForgetWrappedLines(*placed);
    CommitPageObjectStep(edit, std::move(record), item->GroupKey + 1);
    FSelection.UpdateFrame();
    return true;
}

void TScoreEditor::DeleteSelection()
{
    if (FSelection.Count() == 0)
        return;
    // The first mark decides for the whole selection. The page and distances passed below have no
    // effect when erasing.
    if (FSelection.Marked(0)->Kind == mkFreeObject) {
        EditMarkedFreeObjects(true, false, currentPage_, 0, 0);
        return;
    }
    // Notes, texts and symbols go as one step; the note after the last
    // marked one on its track (else the one before) is marked next.
    const TMarkedNotenObj *note = FSelection.LastMarkedNote();
    // Copied out now, because the deletion may destroy the note and ForgetSelection drops its
    // mark.
    const int32_t track = note ? note->Hit.Track : -1, from = note ? note->SourceTick : 0;
    // The marked notes' items are painted plain while they still exist.
    if (note)
        FSelection.ClearNoteHighlights();
    int32_t first = 0, last = -1;
    const bool deleted = DeleteMarkedObjects(first, last);
    ForgetSelection();
    // The selection is already cleared at this point, even when nothing could be deleted.
    if (!deleted)
        return;
    int32_t tick = 0;
    int key = -1;
    // Without a marked note, track is -1 and nothing is marked anew; the same holds when no note
    // is found nearby.
    if (track > 0 && NoteNear(track, from, tick, key))
        MarkNoteAt(track, tick, key);
}
