/*
 * Builds two floating button palettes, one for tracks and one for parts, from shared helpers that
 * stack buttons in a box. Each constructor places its controls at fixed sizes, fits the window,
 * sets the translated captions and then grows the palette, in that order, because the growth is
 * measured from the captions. A click leaves as a number, the button's array index plus one, and
 * the same numbers are used to reach the buttons for captions and enabling. Setting captions again
 * later does not resize the palette.
 */
#include "sequencer/arrangement/seqpalettes.h"

#include "controls/controlstyle.h"
#include "controls/flatpaint.h"
#include "controls/panels/menutoolbox.h"
#include "controls/buttons/speedbttn.h"
#include "controls/buttons/textbttn.h"
#include "foundation/codepage.h"
#include "foundation/settingsids.h"
#include "foundation/translate.h"
#include "sequencer/seqsettings.h"
#include "song/document/part.h"

#include <QFontMetrics>
#include <QLineEdit>

#include <algorithm>

namespace {

// Sizes in pixels before GrowPalette scales them with the font.
constexpr int PaletteButtonWidth = 118;
constexpr int PaletteButtonHeight = 21;

// A box of the left panel holding the buttons one below the other.
TWOXMenuToolBox *PaletteBox(QWidget *panel, int rows)
{
    auto *box = new TWOXMenuToolBox(panel);
    // Each row takes 22 pixels, a button and a gap of 1. Seven rows give 7 * 22 + 3 = 157, and the
    // last button ends at 155, which leaves the same 2 pixels below as above the first.
    box->setGeometry(0, 0, PaletteButtonWidth + 4, rows * (PaletteButtonHeight + 1) + 3);
    return box;
}

// The box is the button's Qt parent and deletes it. Rows count from 0, so row 3 starts at 2 + 3 *
// 22 = 68.
TC2_TextBttn *PaletteButton(QWidget *box, int row, const char *name)
{
    auto *button = new TC2_TextBttn(box);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(2, 2 + row * (PaletteButtonHeight + 1), PaletteButtonWidth, PaletteButtonHeight);
    return button;
}

std::string PaletteText(int32_t id, bool dots)
{
    return TranslateE(id) + (dots ? "..." : "");
}

// The palette ends 2 pixels right of and below its box.
void FitPaletteTo(TToolFormBaseDlg &palette, QWidget &box)
{
    // The box lies inside the left panel, so its corner is mapped to the palette's coordinates
    // before panel and window are sized by it.
    const int bottom = box.mapTo(&palette, QPoint(0, box.height())).y();
    const int right = box.mapTo(&palette, QPoint(box.width(), 0)).x();
    palette.LeftPanel->resize(right - palette.LeftPanel->x(), bottom - palette.LeftPanel->y());
    palette.resize(right + 2, bottom + 2);
}

// The palette grown with the font; its full-width buttons and fields as wide
// as the widest caption needs, the box with them.
void GrowPalette(TToolFormBaseDlg &palette, QWidget &box)
{
    // Scaling comes first, so the box width read below is already the scaled one.
    ScaleForm(&palette, FontScale(palette.font()));
    const QFontMetrics metrics(ControlFont(palette.font()));
    const int full = box.width() - 4;
    // Starting from the present width means the palette can widen but not shrink. Just the text
    // buttons that fill the row are measured, with one pixel of tolerance for rounding; the narrow
    // rename button is thereby left out.
    int widest = full;
    for (QWidget *w : box.findChildren<QWidget *>())
        if (auto *button = qobject_cast<TC2_TextBttn *>(w); button && button->width() >= full - 1)
            widest = std::max(widest, metrics.horizontalAdvance(ToQString(button->Caption())) + 2 * (3 + FocusMarkWidth));
    const int grow = widest - full;
    if (grow > 0) {
        // Controls at the left edge widen; one at the right of a row moves along.
        for (QWidget *w : box.findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            // Unscaled, with a growth of 22, the name field at x 2 widens from 87 to 109 and the
            // rename button moves from 90 to 112, so the gap between them stays.
            if (w->x() <= 4)
                w->resize(w->width() + grow, w->height());
            else
                w->move(w->x() + grow, w->y());
        }
        box.resize(box.width() + grow, box.height());
    }
    FitPaletteTo(palette, box);
}

}  // namespace

// ---- The track palette --------------------------------------------------------------------

TSeqTrackToolDlg::TSeqTrackToolDlg(QWidget *owner) : TToolFormBaseDlg(owner)
{
    setObjectName(QStringLiteral("TrackTool"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    static const char *const names[7] = {"TTool_TrackBttn",  "TTool_ExportBttn", "TTool_ImportBttn",
                                         "TTool_CopyBttn",   "TTool_InsertBttn", "TTool_DeleteBttn",
                                         "TTool_TransposeBttn"};
    QWidget *box = PaletteBox(LeftPanel, 7);
    for (int i = 0; i < 7; ++i) {
        buttons_[size_t(i)] = PaletteButton(box, i, names[i]);
        // The lambda keeps its own copy of i, so each button goes on sending its own number, 1 to
        // 7.
        connect(buttons_[size_t(i)], &TC2_TextBttn::OnClick, this, [this, i] { emit OnBttnMessage(this, 0, i + 1); });
    }
    FormCreate();
    FitPaletteTo(*this, *box);
    CaptionColor = PaletteCaptionColour;
    SetCaption("TrackTool");
    TranslateCaptions();
    GrowPalette(*this, *box);
}

void TSeqTrackToolDlg::TranslateCaptions()
{
    // Both tables run parallel to buttons_: entry 1, id 4005 with dots, belongs to button 2, the
    // export button. A new button needs an entry at the same index in each table and in the
    // constructor's names.
    static const int32_t ids[7] = {4001, 4005, 4004, 4007, 4003, 4006, 4000};
    static const bool dots[7] = {true, true, true, false, false, false, true};
    for (int i = 0; i < 7; ++i)
        buttons_[size_t(i)]->SetCaption(PaletteText(ids[i], dots[i]));
}

void TSeqTrackToolDlg::EnableTrackButtons(bool unusedTrackSelected, int track, bool trackClip)
{
    const bool used = track != -1;
    for (int b : {tpbCopy, tpbDelete, tpbTranspose, tpbExport})
        Button(b)->setEnabled(used);
    // Import needs an unused track and export a used one, so the two are not enabled together.
    Button(tpbImport)->setEnabled(!used && unusedTrackSelected);
    Button(tpbInsert)->setEnabled(trackClip);
    Button(tpbProperties)->setEnabled(true);
}

// ---- The part palette ---------------------------------------------------------------------

TSeqPartToolDlg::TSeqPartToolDlg(QWidget *owner) : TToolFormBaseDlg(owner)
{
    setObjectName(QStringLiteral("PartTool"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    // The second name is empty because number 2 is the transparent button, which is made
    // separately and gets its own name.
    static const char *const names[11] = {"PTool_CutBttn",   "",
                                          "SpeedButton1",    "PTool_SplitBttn",
                                          "PTool_GeneratorBttn", "PTool_HarmoniserBttn",
                                          "PTool_CopyBttn",  "PTool_InsertBttn",
                                          "PTool_DeleteBttn", "PTool_TransposeBttn",
                                          "PTool_InsNameBttn"};
    QWidget *box = PaletteBox(LeftPanel, 11);
    int row = 0;
    for (int i = 0; i < 11; ++i) {
        if (i == 1) {
            // This button is not put into buttons_, so entry 1 stays null and Button(2) must not
            // be used; go through TransparentBttn instead.
            TransparentBttn = new TC2_SpeedBttn(box);
            TransparentBttn->setObjectName(QStringLiteral("p_ToolTransparentBttn"));
            TransparentBttn->setGeometry(2, 2 + row * (PaletteButtonHeight + 1), PaletteButtonWidth,
                                         PaletteButtonHeight);
            TransparentBttn->SetGroupIndex(1);
            // As the sole button of its group it could not be released by a click without this;
            // with it, the button works as an on and off switch.
            TransparentBttn->SetAllowAllUp(true);
            connect(TransparentBttn, &TC2_SpeedBttn::OnClick, this, [this] { emit OnBttnMessage(this, 0, 2); });
            ++row;
            continue;
        }
        buttons_[size_t(i)] = PaletteButton(box, row++, names[i]);
        connect(buttons_[size_t(i)], &TC2_TextBttn::OnClick, this, [this, i] { emit OnBttnMessage(this, 0, i + 1); });
    }
    // The name field with the rename button at its right, on the last row.
    --row;
    // After the loop row stands at 11. One step back gives 10, the row of the rename button made
    // last, so the top is 2 + 10 * 22 = 222.
    const int nameTop = 2 + row * (PaletteButtonHeight + 1);
    PTool_NameEdit = new QLineEdit(box);
    PTool_NameEdit->setObjectName(QStringLiteral("PTool_NameEdit"));
    constexpr int renameWidth = 30;
    // The field is 118 - 30 - 1 = 87 wide and ends at 89; the rename button, cut down from full
    // width, starts at 90.
    PTool_NameEdit->setGeometry(2, nameTop, PaletteButtonWidth - renameWidth - 1, PaletteButtonHeight);
    buttons_[ppbRename - 1]->setGeometry(2 + PaletteButtonWidth - renameWidth, nameTop, renameWidth,
                                         PaletteButtonHeight);
    // textEdited comes from the user's typing and not from setText, so filling the field in
    // UpdatePartPalette sends no message.
    connect(PTool_NameEdit, &QLineEdit::textEdited, this, [this] { emit OnBttnMessage(this, 0, ppbNameChanged); });
    FormCreate();
    FitPaletteTo(*this, *box);
    CaptionColor = TSeqTrackToolDlg::PaletteCaptionColour;
    SetCaption("PartTool");
    TranslateCaptions();
    GrowPalette(*this, *box);
}

void TSeqPartToolDlg::TranslateCaptions()
{
    struct TCaption {
        int Number;
        int32_t Id;
        bool Dots;
    };
    // Each entry names its button by number, so the order here is free. The buttons with fixed
    // captions are set after the loop.
    static const TCaption captions[] = {{ppbCut, 4009, true},        {ppbSplitVoices, 4011, true},
                                        {ppbGenerator, 4012, true},  {ppbHarmoniser, 4013, true},
                                        {ppbCopy, 4007, false},      {ppbInsert, 4003, false},
                                        {ppbDelete, 4006, false},    {ppbTranspose, 4000, false}};
    for (const TCaption &c : captions)
        Button(c.Number)->SetCaption(PaletteText(c.Id, c.Dots));
    Button(ppbMore)->SetCaption("...");
    Button(ppbRename)->SetCaption("A..");
    Button(ppbRename)->setToolTip(ToQString(TranslateE(4014)));
    TransparentBttn->SetCaption(PaletteText(4010, false));
    // Also sets the switch back to the stored setting, so every call of this method brings the two
    // into line.
    TransparentBttn->SetDown(SeqBoolSetting(sidPartsTransparent));
}

void TSeqPartToolDlg::UpdatePartPalette(int selectedCount, const TPart *last, bool partClip)
{
    // Emptied and disabled first, so a name from an earlier selection cannot remain when nothing
    // is selected or no part is given.
    PTool_NameEdit->clear();
    PTool_NameEdit->setEnabled(false);
    if (selectedCount > 0 && last) {
        PTool_NameEdit->setText(ToQString(last->PartName));
        PTool_NameEdit->setEnabled(true);
        // With the whole name selected, typing replaces it.
        PTool_NameEdit->selectAll();
    }
    Button(ppbRename)->setEnabled(PTool_NameEdit->isEnabled());
    // The part clip takes every marked part.
    Button(ppbCopy)->setEnabled(selectedCount > 0);
    // Splitting voices, the generator and the harmoniser are not built yet.
    for (int b : {ppbSplitVoices, ppbGenerator, ppbHarmoniser})
        Button(b)->setEnabled(false);
    for (int b : {ppbDelete, ppbTranspose, ppbCut})
        Button(b)->setEnabled(selectedCount > 0);
    // Depends on the clip alone, as inserting needs no selected part.
    Button(ppbInsert)->setEnabled(partClip);
}
