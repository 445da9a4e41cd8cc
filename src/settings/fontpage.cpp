/*
 * Shows the fonts of the score's text classes as one list row each and edits them, in one of two
 * modes that share the Slots table. In settings mode Value and SetValue work on a store by id;
 * otherwise they work on the working section. InitPage has to come first, since it creates the
 * rows, and then LoadFromConfig or LoadFromSection picks the mode and fills them. Font edits,
 * lyric line flags and colours are written at once; SaveToConfig writes the alignments and frames
 * of the two free texts. Row texts are parts joined by "#" that DrawFontRow splits again.
 */
#include "settings/fontpage.h"

#include "controls/controlstyle.h"
#include "controls/widgethelpers.h"
#include "dialogs/pickers/libraryrows.h"
#include "foundation/codepage.h"
#include "foundation/colors.h"
#include "foundation/configfile.h"
#include "foundation/fontsetting.h"
#include "foundation/globals.h"
#include "foundation/settingsids.h"
#include "foundation/textfuncs.h"
#include "layout/printsection.h"
#include "platform/canvas/canvas.h"
#include "settings/colordlg.h"
#include "settings/fontdlg.h"
#include "settings/optionstore.h"
#include "settings/scoreoptionswork.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QFontInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QApplication>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

std::function<int(TFontV6Dlg &)> TScoreOption_Schriften_Frame::RunFontDialog;
std::function<bool(QWidget *, uint32_t &)> TScoreOption_Schriften_Frame::PickColour = TDlg_Color::PickColour;

namespace {

using S = TPrintSectionData;

// One row's place in both kinds of storage. Base is the id of the face; Base + 1 holds the size,
// Base + 2 to Base + 5 the bold, italic, underline and frame flags, and for lyric lines Base + 6
// the spacing. Face and Size are the defaults handed to the store's reads. Size is the stored
// size, Divisor times the shown one: 168 with 6 shows 28, 36 with 3 shows 12. The member pointers
// are null for lyric rows, so test IsLyric before using them.
struct TFontSlot {
    int LabelText;
    int32_t Base;
    const char *Face;   // nullptr: the global text face
    int32_t Size;
    int Divisor;
    std::string S::*FaceField;
    uint8_t S::*StyleField;
    int32_t S::*HighField;
};

// Rows 4 to 8 are lyric lines 1 to 5, kept in the section's arrays.
const std::array<TFontSlot, TScoreOption_Schriften_Frame::RowCount> Slots = {{
    {1552, 3010, nullptr, 168, 6, &S::MTFontName, &S::MTStyle, &S::MTHigh},
    {1556, 3020, nullptr, 72, 6, &S::KFontName, &S::KStyle, &S::KHigh},
    {1554, 3030, nullptr, 36, 3, &S::TkNFontName, &S::TkNStyle, &S::TkNHigh},
    {1557, 3050, nullptr, 30, 3, &S::LFontName, &S::LStyle, &S::LHigh},
    {1558, 3110, nullptr, 30, 3, nullptr, nullptr, nullptr},
    {1558, 3168, nullptr, 30, 3, nullptr, nullptr, nullptr},
    {1558, 3176, nullptr, 30, 3, nullptr, nullptr, nullptr},
    {1558, 3184, nullptr, 30, 3, nullptr, nullptr, nullptr},
    {1558, 3192, nullptr, 30, 3, nullptr, nullptr, nullptr},
    {1553, 3060, nullptr, 28, 3, &S::TNrFontName, &S::TNrStyle, &S::TNrHigh},
    {1559, 3070, nullptr, 30, 3, &S::FTkTFontName, &S::FTkTStyle, &S::FTkTHigh},
    {1560, 3080, nullptr, 30, 3, &S::FTFontName, &S::FTStyle, &S::FTHigh},
    {1575, 3120, nullptr, 36, 3, &S::PNFontName, &S::PNStyle, &S::PNHigh},
    {1555, 3040, "Vanto5a Chords", 42, 3, &S::CFontName, &S::CStyle, &S::CHigh},
    {1576, 3130, "Times New Roman", 24, 3, &S::FSetFont, &S::FSetStyle, &S::FSetHigh},
    {1579, 3150, "Arial", 24, 3, &S::TABFontName, &S::TABStyle, &S::TABHigh},
    {1577, 3160, "Vanto6 Harmonika", 30, 3, &S::HarmFontName, &S::HarmStyle, &S::HarmHigh},
    {1578, 3140, "Vanto6 Veldo", 30, 3, &S::MHEFontName, &S::MHEStyle, &S::MHEHigh},
}};

// The slot each of C2_TextBttn1 .. 14 edits.
constexpr std::array<int, 14> ButtonSlots = {0, 1, 2, 3, 4, 9, 10, 11, 12, 13, 14, 15, 16, 17};
constexpr int FirstLyricSlot = 4;
// These are the slots whose Face is nullptr, so a new slot of that kind must go before the ones
// with a face of their own.
constexpr int GlobalRows = 13;   // rows 0 to 12 take the global face
constexpr int RowHeight = 22;
// 3075 is also slot 10's frame flag, its Base 3070 plus 5, so check box and row share one setting.
// The free text's 3088 is separate from slot 11's flag at 3085.
constexpr int32_t idTrackTextFrame = 3075, idTrackTextAlign = 3076, idFreeTextAlign = 3086,
                  idFreeTextFrame = 3088;

bool IsLyric(int slot)
{
    return slot >= FirstLyricSlot && slot < FirstLyricSlot + 5;
}

} // namespace

// The factor does not fall below 1: rows of 44 pixels double the offsets, rows of 18 keep them.
int FontRowColumn(int column, int rowHeight)
{
    // Laid out for rows of 22 pixels; wider as the rows grow with the font.
    constexpr std::array<int, 5> columns = {5, 130, 284, 330, 385};
    return ScaledPixels(columns[size_t(std::clamp(column, 0, 4))], std::max(1.0, rowHeight / double(RowHeight)));
}

// A row of the list: label, face, shown size, style letters and spacing,
// split at "#", in columns on the list's own colours.
void DrawFontRow(TWOX_Canvas &canvas, const TRect &r, const QString &text, bool last, const QPalette &palette)
{
    // The list is disabled, so its current colour group would give greyed text; naming the Active
    // group keeps the rows readable.
    canvas.SetBrush(bsSolid, WinFromColor(palette.color(QPalette::Active, QPalette::Base)));
    canvas.FillRect(r);
    // The desktop's font as high as the dialog's texts show it, in the
    // canvas's points of a 96-dpi screen.
    const QFont font = QApplication::font();
    // A point is 96 / 72 pixels here, so 16 pixels become 12 points; the lower bound keeps the
    // size at 1 or more.
    canvas.SetFont(FromQString(font.family()), std::max(1, int(std::lround(QFontInfo(font).pixelSize() * 0.75))),
                   WinFromColor(palette.color(QPalette::Active, QPalette::Text)), 0);
    canvas.SetBkMode(bkTransparent);
    canvas.SetTextAlign(taLeft | taTop);
    // Parts are counted by position, so a label or face must not hold a "#" itself, or what
    // follows slides one column on.
    const QStringList parts = text.split(QLatin1Char('#'));
    const int top = r.Top + std::max(0, (r.Bottom - r.Top - canvas.TextHeight("Ag")) / 2);
    for (int i = 0; i < parts.size() && i < 5; ++i) {
        if (parts[i].trimmed().isEmpty())
            continue;
        std::string part = FromQString(parts[i]);
        if (i == 4)
            part += '%';
        canvas.TextOut(r.Left + FontRowColumn(i, r.Bottom - r.Top), top, part);
    }
    if (!last)
        canvas.DrawLine(r.Left, r.Bottom - 1, r.Right, r.Bottom - 1, 0x00949DA0);   // RGB 160, 157, 148
}

namespace {

QToolButton *RowButton(QWidget *parent, const QString &name, const QString &text)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(text);
    // Bold: the dots of "..." are thin enough to blur otherwise.
    QFont bold = b->font();
    bold.setBold(true);
    b->setFont(bold);
    b->setFixedSize(RowHeight + 4, RowHeight);
    b->setFocusPolicy(Qt::StrongFocus);
    return b;
}

// The header's labels above the columns of the face, size, style and spacing.
constexpr std::array<int, 4> HeaderColumns = {1, 2, 3, 4};

}   // namespace

TScoreOption_Schriften_Frame::TScoreOption_Schriften_Frame(QWidget *parent, TScoreOptionsWork &work)
    : TScoreOptionPage(parent, work)
{
    setObjectName(QStringLiteral("ScoreOption_Schriften_Frame"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    SchriftenGroupBox = new QGroupBox(this);
    SchriftenGroupBox->setObjectName(QStringLiteral("SchriftenGroupBox"));
    outer->addWidget(SchriftenGroupBox);
    auto *box = new QVBoxLayout(SchriftenGroupBox);

    header_ = new QWidget(SchriftenGroupBox);
    header_->setFixedHeight(18);
    const auto headerLabel = [this](const char *name) {
        auto *l = new QLabel(header_);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    FontLabel = headerLabel("FontLabel");
    SizeLabel = headerLabel("SizeLabel");
    StyleLabel = headerLabel("StyleLabel");
    AbstandLabel = headerLabel("AbstandLabel");
    box->addWidget(header_);

    auto *rows = new QHBoxLayout;
    rows->setSpacing(2);
    FontListBox = new QListWidget(SchriftenGroupBox);
    FontListBox->setObjectName(QStringLiteral("FontListBox"));
    // The delegate paints from the item's text, so changing that text is enough to update a row.
    // The item is looked up at paint time and may be absent.
    FontListBox->setItemDelegate(new TLibraryRowDelegate(
        FontListBox, RowHeight, [this](TWOX_Canvas &canvas, int row, const TRect &rect, bool) {
            if (QListWidgetItem *item = FontListBox->item(row))
                DrawFontRow(canvas, rect, item->text(), row + 1 == FontListBox->count(), FontListBox->palette());
        }));
    FontListBox->setUniformItemSizes(true);
    FontListBox->setEnabled(false);
    FontListBox->setFrameShape(QFrame::NoFrame);
    FontListBox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FontListBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    rows->addWidget(FontListBox, 1, Qt::AlignTop);
    // One button (two for lyric lines 2 to 5) beside each row, a row apart.
    rowButtons_ = new QGridLayout;
    rowButtons_->setSpacing(0);
    rowButtons_->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < 14; ++i)
        TextBttns[size_t(i)] = RowButton(SchriftenGroupBox, QStringLiteral("C2_TextBttn%1").arg(i + 1),
                                         QStringLiteral("..."));
    for (int k = 2; k <= 5; ++k) {
        PlusStrBttns[size_t(k - 2)] = RowButton(SchriftenGroupBox, QStringLiteral("C2_PlusStr%1Bttn").arg(k),
                                                QStringLiteral("+"));
        MinusStrBttns[size_t(k - 2)] = RowButton(SchriftenGroupBox, QStringLiteral("C2_MinusStr%1Bttn").arg(k),
                                                 QStringLiteral("-"));
    }
    // next counts only the rows with a "..." button: rows 0 to 4 take buttons 0 to 4, rows 5 to 8
    // take plus and minus, and row 9 goes on with button 5. ButtonSlots must list the same
    // pairing, as its entry 5 is 9.
    for (int row = 0, next = 0; row < RowCount; ++row) {
        if (row >= 5 && row <= 8) {
            rowButtons_->addWidget(PlusStrBttns[size_t(row - 5)], row, 0);
            rowButtons_->addWidget(MinusStrBttns[size_t(row - 5)], row, 1);
        } else {
            rowButtons_->addWidget(TextBttns[size_t(next++)], row, 0);
        }
    }
    // The extra row takes up spare height, which would otherwise spread the buttons away from
    // their list rows.
    rowButtons_->setRowStretch(RowCount, 1);
    rows->addLayout(rowButtons_);
    box->addLayout(rows);
    auto *actions = new QHBoxLayout;
    GlobalFontBttn = new QPushButton(SchriftenGroupBox);
    GlobalFontBttn->setObjectName(QStringLiteral("GlobalFontBttn"));
    ResetBttn = new QPushButton(SchriftenGroupBox);
    ResetBttn->setObjectName(QStringLiteral("ResetBttn"));
    for (QPushButton *b : {GlobalFontBttn, ResetBttn})
        b->setAutoDefault(false);
    actions->addWidget(GlobalFontBttn);
    actions->addStretch();
    actions->addWidget(ResetBttn);
    box->addLayout(actions);

    // The free track text and the free text: settings mode only.
    const auto freeBox = [this, outer](const char *name, QLabel *&alignLabel, QToolButton *&left,
                                       QToolButton *&centre, QToolButton *&right, QCheckBox *&frame,
                                       const char *prefix, const char *frameName, QLabel *&colourLabel,
                                       QWidget *&colour, QToolButton *&colourButton, const char *colourName,
                                       const char *buttonName) {
        auto *group = new QGroupBox(this);
        group->setObjectName(QString::fromLatin1(name));
        auto *line = new QHBoxLayout(group);
        alignLabel = new QLabel(group);
        line->addWidget(alignLabel);
        // Exclusive by default, so checking one alignment releases the others. SetAlignment finds
        // this group again through the left button.
        auto *exclusive = new QButtonGroup(group);
        const auto alignButton = [&](const char *which) {
            auto *b = new QToolButton(group);
            b->setObjectName(QStringLiteral("%1%2Bttn").arg(QString::fromLatin1(prefix), QString::fromLatin1(which)));
            b->setCheckable(true);
            b->setFocusPolicy(Qt::StrongFocus);
            exclusive->addButton(b);
            line->addWidget(b);
            return b;
        };
        left = alignButton("Left");
        centre = alignButton("Center");
        right = alignButton("Right");
        colourLabel = new QLabel(group);
        line->addWidget(colourLabel);
        colour = new QWidget(group);
        colour->setObjectName(QString::fromLatin1(colourName));
        colour->setFixedSize(24, 16);
        // ShowColour sets only the palette's window colour, which a plain widget paints only with
        // this on.
        colour->setAutoFillBackground(true);
        line->addWidget(colour);
        colourButton = RowButton(group, QString::fromLatin1(buttonName), QStringLiteral("..."));
        line->addWidget(colourButton);
        frame = new QCheckBox(group);
        frame->setObjectName(QString::fromLatin1(frameName));
        line->addWidget(frame);
        line->addStretch();
        outer->addWidget(group);
        group->hide();
        return group;
    };
    freierSpurtextBox = freeBox("freierSpurtextBox", AusrichtungTrackTextLabel, LeftBttn, CenterBttn, RightBttn,
                                TextFrameCheck, "", "TextFrameCheck", TextColorLabel, TextColor, C2_TextBttn17,
                                "TextColor", "C2_TextBttn17");
    AusrichtungTrackTextLabel->setObjectName(QStringLiteral("AusrichtungTrackTextLabel"));
    freierTextBox = freeBox("freierTextBox", AusrichtungFreeTextLabel, FreeLeftBttn, FreeCenterBttn, FreeRightBttn,
                            FreeTextFrameCheck, "Free", "FreeTextFrameCheck", FreeTextColorLabel, FreeTextColor,
                            C2_TextBttn16, "FreeTextColor", "C2_TextBttn16");
    TextColorLabel->setObjectName(QStringLiteral("TextColorLabel"));
    FreeTextColorLabel->setObjectName(QStringLiteral("FreeTextColorLabel"));
    connect(C2_TextBttn17, &QToolButton::clicked, this, &TScoreOption_Schriften_Frame::C2_TextBttn17Click);
    connect(C2_TextBttn16, &QToolButton::clicked, this, &TScoreOption_Schriften_Frame::C2_TextBttn16Change);
    AusrichtungFreeTextLabel->setObjectName(QStringLiteral("AusrichtungFreeTextLabel"));
    outer->addStretch();

    // The slot differs from the button index after the lyric rows: button 5 edits slot 9.
    for (int i = 0; i < 14; ++i)
        connect(TextBttns[size_t(i)], &QToolButton::clicked, this, [this, i] { EditRow(ButtonSlots[size_t(i)]); });
    for (int k = 2; k <= 5; ++k) {
        connect(PlusStrBttns[size_t(k - 2)], &QToolButton::clicked, this, [this, k] { EditLyricLine(k); });
        connect(MinusStrBttns[size_t(k - 2)], &QToolButton::clicked, this, [this, k] { ClearLyricLine(k); });
    }
    connect(GlobalFontBttn, &QPushButton::clicked, this, &TScoreOption_Schriften_Frame::GlobalFontBttnClick);
    connect(ResetBttn, &QPushButton::clicked, this, &TScoreOption_Schriften_Frame::ResetBttnClick);
    // The frame of the free track text is the frame bit of its font: the row follows the check box.
    connect(TextFrameCheck, &QCheckBox::toggled, this, [this](bool on) {
        // The box is also set from LoadFromConfig and EditRow. If that changes its state, the
        // handler writes back the value just read or stored, then redraws row 10 from the store.
        if (!settingsMode_ || !store_)
            return;
        store_->SetBoolean(idTrackTextFrame, on);
        SetRow(10, Value(10));
    });
    FitRows();
}

int TScoreOption_Schriften_Frame::RowStep() const
{
    // As the list's delegate makes its rows.
    return ScaledPixels(RowHeight, FontScale(FontListBox->font()));
}

// Derives list height, button sizes and grid rows from one row step, because the buttons line up
// with the list rows only if all use the same height. InitPage and changeEvent run it again when
// captions or fonts change.
void TScoreOption_Schriften_Frame::FitRows()
{
    const int step = RowStep();
    FontListBox->setFixedHeight(RowCount * step);
    FontListBox->setMinimumWidth(FontRowColumn(4, step) + 75 * step / RowHeight);
    for (QToolButton *b : TextBttns)
        b->setFixedSize(step + 4, step);
    for (size_t k = 0; k < PlusStrBttns.size(); ++k) {
        PlusStrBttns[k]->setFixedSize(step + 4, step);
        MinusStrBttns[k]->setFixedSize(step + 4, step);
    }
    for (int row = 0; row < RowCount; ++row)
        rowButtons_->setRowMinimumHeight(row, step);
    rowButtons_->setColumnMinimumWidth(0, step + 4);
    rowButtons_->setColumnMinimumWidth(1, step + 4);
    // The header's labels over their columns.
    int high = 0;
    const std::array<QLabel *, 4> heads = {FontLabel, SizeLabel, StyleLabel, AbstandLabel};
    for (size_t i = 0; i < heads.size(); ++i) {
        heads[i]->adjustSize();
        // The size is right-aligned over its numbers.
        const int x = FontRowColumn(HeaderColumns[i], step) - (heads[i] == SizeLabel ? 12 * step / RowHeight : 0);
        heads[i]->move(x, 0);
        high = std::max(high, heads[i]->height());
    }
    header_->setFixedHeight(std::max(18, high));
}

// A new font changes RowStep, and the fixed sizes set in FitRows would not follow by themselves.
void TScoreOption_Schriften_Frame::changeEvent(QEvent *event)
{
    TScoreOptionPage::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        FitRows();
}

// Sets the captions and rebuilds the rows with labels only, then drops the store and the mode.
// Until a load function runs, the page counts as being in section mode, so one of them must follow
// before anything is edited.
void TScoreOption_Schriften_Frame::InitPage()
{
    SchriftenGroupBox->setTitle(OptionText(1550));
    NameForReaders(*FontListBox, 1550);
    FontLabel->setText(OptionText(1551));
    SizeLabel->setText(OptionText(1567));
    StyleLabel->setText(OptionText(1568));
    AbstandLabel->setText(OptionText(1606));
    FitRows();
    ResetBttn->setText(OptionText(1600));
    GlobalFontBttn->setText(OptionText(1551, "..."));
    freierSpurtextBox->setTitle(OptionText(1574) + QStringLiteral(": ") + OptionText(1559));
    freierTextBox->setTitle(OptionText(1574) + QStringLiteral(": ") + OptionText(1560));
    AusrichtungTrackTextLabel->setText(OptionText(1561, ":"));
    AusrichtungFreeTextLabel->setText(OptionText(1561, ":"));
    TextColorLabel->setText(OptionText(1563, ":"));
    FreeTextColorLabel->setText(OptionText(1563, ":"));
    TextFrameCheck->setText(OptionText(1562, ":"));
    FreeTextFrameCheck->setText(OptionText(1562, ":"));
    for (QToolButton *b : {LeftBttn, FreeLeftBttn})
        b->setText(OptionText(1564));
    for (QToolButton *b : {CenterBttn, FreeCenterBttn})
        b->setText(OptionText(1565));
    for (QToolButton *b : {RightBttn, FreeRightBttn})
        b->setText(OptionText(1566));
    FontListBox->clear();
    for (int row = 0; row < RowCount; ++row) {
        if (row == FirstLyricSlot)
            labels_[size_t(row)] = OptionText(1558) + QStringLiteral(" (S1..Sx):");
        else if (IsLyric(row))
            labels_[size_t(row)] = QStringLiteral("... :");
        else
            labels_[size_t(row)] = OptionText(Slots[size_t(row)].LabelText, ":");
        FontListBox->addItem(labels_[size_t(row)]);
    }
    store_ = nullptr;
    settingsMode_ = false;
}

std::string TScoreOption_Schriften_Frame::GlobalFace()
{
    return TextFontName.empty() ? std::string("Times New Roman") : TextFontName;
}

// Reads a slot's font from whichever storage the mode selects. In settings mode without a store it
// returns a default TFontValue. Slot 0, for instance, has its face at 3010, size at 3011 and style
// flags at 3012 to 3015.
TScoreOption_Schriften_Frame::TFontValue TScoreOption_Schriften_Frame::Value(int slot)
{
    const TFontSlot &def = Slots[size_t(slot)];
    TFontValue v;
    if (settingsMode_) {
        if (!store_)
            return v;
        TConfigFile &s = *store_;
        v.Face = StoreString(s, def.Base, def.Face ? std::string(def.Face) : GlobalFace());
        v.Size = StoreInteger(s, def.Base + 1, def.Size);
        v.Style = uint8_t((StoreBoolean(s, def.Base + 2, false) ? fsBold : 0) |
                          (StoreBoolean(s, def.Base + 3, false) ? fsItalic : 0) |
                          (StoreBoolean(s, def.Base + 4, false) ? fsUnderline : 0) |
                          (StoreBoolean(s, def.Base + 5, false) ? fsStrikeOut : 0));
        // Only lyric slots may read Base + 6: for slots 10 and 11 that id, 3076 and 3086, is the
        // text alignment.
        if (IsLyric(slot))
            v.Spacing = StoreInteger(s, def.Base + 6, 100);
        return v;
    }
    const TPrintSectionData &s = *Work.Section;
    if (IsLyric(slot)) {
        const size_t i = size_t(slot - FirstLyricSlot);
        return {s.SLFontNameArray[i], s.SLHighArray[i], s.SLStyleArray[i], s.SLFactorArray[i]};
    }
    // A spacing of -1 stands for none; SetRow leaves that column empty and SetValue does not write
    // it.
    return {s.*def.FaceField, s.*def.HighField, s.*def.StyleField, -1};
}

// The counterpart of Value; it changes the storage alone, and the caller has to refresh the rows.
void TScoreOption_Schriften_Frame::SetValue(int slot, const TFontValue &v)
{
    const TFontSlot &def = Slots[size_t(slot)];
    if (settingsMode_) {
        if (!store_)
            return;
        TConfigFile &s = *store_;
        s.SetString(def.Base, v.Face);
        s.SetInteger(def.Base + 1, v.Size);
        s.SetBoolean(def.Base + 2, v.Style & fsBold);
        s.SetBoolean(def.Base + 3, v.Style & fsItalic);
        s.SetBoolean(def.Base + 4, v.Style & fsUnderline);
        s.SetBoolean(def.Base + 5, v.Style & fsStrikeOut);
        if (IsLyric(slot) && v.Spacing > 0)
            s.SetInteger(def.Base + 6, v.Spacing);
        return;
    }
    TPrintSectionData &s = *Work.Section;
    if (IsLyric(slot)) {
        const size_t i = size_t(slot - FirstLyricSlot);
        s.SLFontNameArray[i] = v.Face;
        s.SLHighArray[i] = v.Size;
        s.SLStyleArray[i] = v.Style;
        if (v.Spacing > 0)
            s.SLFactorArray[i] = v.Spacing;
        return;
    }
    s.*def.FaceField = v.Face;
    s.*def.HighField = v.Size;
    s.*def.StyleField = v.Style;
}

bool TScoreOption_Schriften_Frame::LineSet(int line)
{
    if (line == 1)
        return true;
    if (settingsMode_)
        return store_ && StoreBoolean(*store_, LyricLineSetId(line), false);
    return Work.Section->SLIsSetArray[size_t(line - 1)];
}

void TScoreOption_Schriften_Frame::SetLineSet(int line, bool set)
{
    if (settingsMode_) {
        if (store_)
            store_->SetBoolean(LyricLineSetId(line), set);
    } else {
        Work.Section->SLIsSetArray[size_t(line - 1)] = set;
    }
}

// The size is divided without rounding, so 100 with divisor 6 reads 16, as in the dialog. Rows
// that do not exist yet are ignored.
void TScoreOption_Schriften_Frame::SetRow(int row, const TFontValue &v)
{
    if (row < 0 || row >= FontListBox->count())
        return;
    const int divisor = Slots[size_t(row)].Divisor;
    const QString text = labels_[size_t(row)] + QLatin1Char('#') + ToQString(v.Face) + QLatin1Char('#') +
                         QString::number(v.Size / divisor) + QLatin1Char('#') +
                         ToQString(FontStyleLetters(v.Style & fsBold, v.Style & fsItalic, v.Style & fsUnderline,
                                                    v.Style & fsStrikeOut)) +
                         QLatin1Char('#') + (v.Spacing == -1 ? QString() : QString::number(v.Spacing));
    FontListBox->item(row)->setText(text);
}

void TScoreOption_Schriften_Frame::FillLyricRows()
{
    const QString lyric = OptionText(1558);
    // Writes a group into the row of its first line, whose font the whole group shows. A group of
    // one line is labelled without a range.
    const auto group = [&](int first, int last) {
        const int row = first + FirstLyricSlot - 1;
        labels_[size_t(row)] = first == last ? lyric + QStringLiteral(" (S%1):").arg(first)
                                             : lyric + QStringLiteral(" (S%1..S%2):").arg(first).arg(last);
        SetRow(row, Value(row));
    };
    int first = 1;
    for (int k = 2; k <= 5; ++k) {
        const int row = k + FirstLyricSlot - 1;
        // Only now is the previous group's last line known, namely k - 1.
        if (LineSet(k)) {
            group(first, k - 1);
            MinusStrBttns[size_t(k - 2)]->show();
            first = k;
            if (k == 5)
                group(5, 5);
        } else {
            labels_[size_t(row)] = QStringLiteral("...");
            // Bypasses SetRow because the line's stored font still exists but is not in use; the
            // blank parts draw nothing.
            FontListBox->item(row)->setText(QStringLiteral("...# # #"));
            MinusStrBttns[size_t(k - 2)]->hide();
            if (k == 5)
                group(first, 5);
        }
    }
}

void TScoreOption_Schriften_Frame::FillRows()
{
    for (int row = 0; row < RowCount; ++row)
        if (!IsLyric(row))
            SetRow(row, Value(row));
    FillLyricRows();
}

// Needs store_ to be set. An exclusive group refuses to release its checked button, so exclusivity
// is lifted while all three are cleared; a stored value outside 0 to 2 then leaves none checked.
void TScoreOption_Schriften_Frame::SetAlignment(int id, QToolButton *left, QToolButton *centre, QToolButton *right)
{
    const int value = StoreInteger(*store_, id, 0);
    QButtonGroup *group = left->group();
    group->setExclusive(false);
    for (QToolButton *b : {left, centre, right})
        b->setChecked(false);
    group->setExclusive(true);
    if (value >= 0 && value <= 2)
        std::array<QToolButton *, 3>{left, centre, right}[size_t(value)]->setChecked(true);
}

// Mode and store are set before anything else because FillRows, SetAlignment and the frame check
// box's handler use them. The page keeps the pointer and edits through it later, so the store has
// to outlive the editing. A null store shows the two boxes and loads nothing.
void TScoreOption_Schriften_Frame::LoadFromConfig(TConfigFile *store)
{
    settingsMode_ = true;
    store_ = store;
    freierSpurtextBox->show();
    freierTextBox->show();
    if (!store)
        return;
    FillRows();
    SetAlignment(idTrackTextAlign, LeftBttn, CenterBttn, RightBttn);
    TextFrameCheck->setChecked(StoreBoolean(*store, idTrackTextFrame, false));
    SetAlignment(idFreeTextAlign, FreeLeftBttn, FreeCenterBttn, FreeRightBttn);
    FreeTextFrameCheck->setChecked(StoreBoolean(*store, idFreeTextFrame, false));
    ShowColour(TextColor, uint32_t(StoreInteger(*store, 3077, 0)));
    ShowColour(FreeTextColor, uint32_t(StoreInteger(*store, 3087, 0)));
}

void TScoreOption_Schriften_Frame::ShowColour(QWidget *panel, uint32_t colour)
{
    QPalette p = panel->palette();
    p.setColor(QPalette::Window, ColorFromWin(colour));
    panel->setPalette(p);
}

void TScoreOption_Schriften_Frame::EditColour(int32_t id, QWidget *panel, QToolButton *button)
{
    // Settings mode only, with a store and the host's colour dialog.
    if (!settingsMode_ || !store_ || !PickColour)
        return;
    uint32_t colour = uint32_t(StoreInteger(*store_, id, 0));
    if (!PickColour(button, colour))
        return;
    store_->SetInteger(id, int32_t(colour));
    ShowColour(panel, colour);
}

void TScoreOption_Schriften_Frame::C2_TextBttn17Click()
{
    EditColour(3077, TextColor, C2_TextBttn17);
}

void TScoreOption_Schriften_Frame::C2_TextBttn16Change()
{
    EditColour(3087, FreeTextColor, C2_TextBttn16);
}

void TScoreOption_Schriften_Frame::SaveToConfig()
{
    if (!store_)
        return;
    // Right is 2, centre 1, and anything else, even no checked button, 0.
    const int track = RightBttn->isChecked() ? 2 : CenterBttn->isChecked() ? 1 : 0;
    store_->SetInteger(idTrackTextAlign, track);
    store_->SetBoolean(idTrackTextFrame, TextFrameCheck->isChecked());
    // Here no checked button takes over the track text's alignment instead of 0: with the track
    // text centred, the free text is saved as 1.
    store_->SetInteger(idFreeTextAlign, FreeRightBttn->isChecked()    ? 2
                                        : FreeCenterBttn->isChecked() ? 1
                                        : FreeLeftBttn->isChecked()   ? 0
                                                                      : track);
    store_->SetBoolean(idFreeTextFrame, FreeTextFrameCheck->isChecked());
}

// Work.Section must point to a section, as Value reads it without a test. The free text boxes are
// hidden because this page edits them only through a store.
void TScoreOption_Schriften_Frame::LoadFromSection()
{
    settingsMode_ = false;
    freierSpurtextBox->hide();
    freierTextBox->hide();
    FillRows();
}

// Call it after loading: LoadFromConfig shows the two boxes again, and FillLyricRows can show
// minus buttons.
void TScoreOption_Schriften_Frame::RestrictForTapePanel()
{
    HideAllControls(*SchriftenGroupBox);
    freierSpurtextBox->hide();
    freierTextBox->hide();
}

// The size is settled before the move, since the left edge is the button's minus the dialog's
// width: a button at x 600 and a dialog 400 wide give 200. A function in RunFontDialog replaces
// the modal run and must return the same result codes.
bool TScoreOption_Schriften_Frame::RunDialog(TFontV6Dlg &dialog, const QString &caption, QWidget *anchor)
{
    dialog.GroupBox1->setTitle(caption);
    dialog.adjustSize();
    // The dialog's top-right corner at the button's bottom-left corner.
    const QPoint corner = anchor->mapToGlobal(QPoint(0, anchor->height()));
    dialog.move(corner.x() - dialog.width(), corner.y());
    return (RunFontDialog ? RunFontDialog(dialog) : dialog.exec()) == QDialog::Accepted;
}

// Runs the dialog for one slot and returns true only when it was confirmed and the result handed
// to SetValue. Starting from Value keeps whatever the dialog does not offer, such as the missing
// spacing of a plain row.
bool TScoreOption_Schriften_Frame::EditRow(int slot)
{
    if (settingsMode_ && !store_)
        return false;
    TFontValue v = Value(slot);
    TFontV6Dlg dialog(this);
    dialog.Setup(v.Face, v.Size, Slots[size_t(slot)].Divisor);
    dialog.SetStyle(v.Style);
    if (IsLyric(slot))
        dialog.ShowSpacing(v.Spacing);
    QWidget *anchor = IsLyric(slot) ? TextBttns[4] : TextBttns[size_t(std::find(ButtonSlots.begin(),
                                                                              ButtonSlots.end(), slot) -
                                                                    ButtonSlots.begin())];
    if (!RunDialog(dialog, OptionText(Slots[size_t(slot)].LabelText), anchor))
        return false;
    v.Face = dialog.Face();
    v.Size = dialog.StoredSize();
    v.Style = dialog.Style();
    if (IsLyric(slot))
        v.Spacing = dialog.SpacingValue();
    SetValue(slot, v);
    // The frame bit may have changed in the row's font, so the check box has to show it too;
    // otherwise SaveToConfig would write the old state back over it.
    if (slot == 10 && settingsMode_)
        TextFrameCheck->setChecked(v.Style & fsStrikeOut);
    // A lyric row's label depends on its neighbours, so the five are rewritten together. A line
    // that is not set yet keeps its dots at this point.
    if (IsLyric(slot))
        FillLyricRows();
    else
        SetRow(slot, Value(slot));
    return true;
}

// The flag is set only after a confirmed dialog, so cancelling leaves an unset line in its group.
// EditRow refreshed the rows before the flag was set, hence the second refresh.
void TScoreOption_Schriften_Frame::EditLyricLine(int line)
{
    if (EditRow(line + FirstLyricSlot - 1)) {
        SetLineSet(line, true);
        FillLyricRows();
    }
}

void TScoreOption_Schriften_Frame::ClearLyricLine(int line)
{
    // The line's font stays stored and counts again when the line is set anew.
    SetLineSet(line, false);
    FillLyricRows();
}

// Gives rows 0 to 12 one face and leaves their sizes and styles alone; the rows after them keep
// their own faces. Row 0's face stands for the current one.
void TScoreOption_Schriften_Frame::GlobalFontBttnClick()
{
    if (settingsMode_ && !store_)
        return;
    const std::string current = settingsMode_ ? StoreString(*store_, Slots[0].Base, "Arial")
                                              : Work.Section->MTFontName;
    TFontV6Dlg dialog(this);
    dialog.Setup(current, 0, 1);
    dialog.ShowSizeAndStyle(false);
    // Confirming the face unchanged writes nothing, so rows with differing faces are not levelled
    // by a mere OK.
    if (!RunDialog(dialog, QStringLiteral("Global"), TextBttns[0]) || dialog.Face() == current)
        return;
    const std::string &face = dialog.Face();
    if (settingsMode_) {
        for (int slot = 0; slot < GlobalRows; ++slot)
            store_->SetString(Slots[size_t(slot)].Base, face);
    } else {
        TPrintSectionData &s = *Work.Section;
        s.MFonts = face;
        for (int slot = 0; slot < GlobalRows; ++slot)
            if (IsLyric(slot))
                s.SLFontNameArray[size_t(slot - FirstLyricSlot)] = face;
            else
                s.*Slots[size_t(slot)].FaceField = face;
    }
    FillRows();
}

// In settings mode the store gets its default font settings and the page is loaded from it again.
// In section mode each slot is copied from the program's settings into the section, with the Slots
// defaults for entries the settings lack.
void TScoreOption_Schriften_Frame::ResetBttnClick()
{
    if (settingsMode_) {
        if (!store_)
            return;
        WriteDefaultFontSettings(*store_);
        LoadFromConfig(store_);
        return;
    }
    // The program's defaults, read from a copy: the live store gains no items from a dialog.
    const std::unique_ptr<TConfigFile> program =
        SettingsFile ? TConfigFile::CreateCopy(*SettingsFile) : std::make_unique<TConfigFile>("", SettingsFileVersion);
    // The reads below repeat Value's settings branch on this store, since Value itself would read
    // the section in this mode.
    TConfigFile &store = *program;
    TPrintSectionData &s = *Work.Section;
    for (int slot = 0; slot < RowCount; ++slot) {
        const TFontSlot &def = Slots[size_t(slot)];
        TFontValue v;
        v.Face = StoreString(store, def.Base, def.Face ? std::string(def.Face) : GlobalFace());
        v.Size = StoreInteger(store, def.Base + 1, def.Size);
        v.Style = uint8_t((StoreBoolean(store, def.Base + 2, false) ? fsBold : 0) |
                          (StoreBoolean(store, def.Base + 3, false) ? fsItalic : 0) |
                          (StoreBoolean(store, def.Base + 4, false) ? fsUnderline : 0) |
                          (StoreBoolean(store, def.Base + 5, false) ? fsStrikeOut : 0));
        const int line = slot - FirstLyricSlot + 1;
        if (IsLyric(slot) && line >= 2) {
            v.Spacing = StoreInteger(store, def.Base + 6, 100);
            s.SLIsSetArray[size_t(line - 1)] = StoreBoolean(store, LyricLineSetId(line), false);
        }
        SetValue(slot, v);
    }
    LoadFromSection();
}
