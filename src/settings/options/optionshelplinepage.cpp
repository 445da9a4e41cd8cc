/*
 * Edits a working copy of the help-line layouts: a list of layouts with name and paper size, the
 * lines of the chosen layout, and a small paper that previews them. LoadFromWork makes the copy if
 * Work has none and selects the first layout; selecting a layout sets layout_ and refills the line
 * list, and selecting a line sets line_ and fills its fields. Edits go straight into these objects
 * and mark the library as changed. List rows and library positions must stay equal, since a row
 * number is used as the index for both layouts and lines.
 */
#include "settings/options/optionshelplinepage.h"
#include "controls/displays/printpaper.h"
#include "controls/widgethelpers.h"
#include "foundation/codepage.h"
#include "foundation/colors.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/pageunits.h"
#include "foundation/textfuncs.h"
#include "foundation/translate.h"
#include "notation/helplines.h"
#include "settings/colordlg.h"
#include "settings/scoreoptionpage.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <utility>

// ersteFarbeBttnClick does nothing while this is empty, as calling an empty std::function throws.
std::function<bool(QWidget *, uint32_t &)> TOption_HelpLine_Frame::PickColour = TDlg_Color::PickColour;

namespace {

// Sizes are given upright, width below height; ApplyPaperFormat swaps them for landscape. A layout
// stores its paper as a position in HelpPapers, so rows may be added at the end but not moved.
struct THelpPaper {
    const char *Name;
    double Width, Height;   // millimetres
};

// Index 0 is the layout's own size.
constexpr std::array<THelpPaper, 6> HelpPapers = {{
    {"...", 0, 0},
    {"A3", 297.0, 420.0},
    {"A4", 210.0, 297.0},
    {"A5", 148.0, 210.0},
    {"Letter", 215.9, 279.4},
    {"Legal", 215.9, 355.6},
}};

QString HelpMmText(double mm)
{
    // One decimal is enough for the table, as in 215.9. QString::number writes a point whatever
    // the locale, hence the separator is normalised afterwards.
    return ToQString(NormalizeDecimalSeparator(FromQString(QString::number(mm, 'f', 1))));
}

// The units of a millimetre text; no number reads 0.
int32_t HelpUnits(const QString &text)
{
    try {
        return MmTextToUnits(FromQString(text));
    } catch (const std::exception &) {
        // Turning a failure into 0 lets callers go without their own handler: HelplineSizeEditExit
        // refuses 0 as a size, while HelplineXPosEditExit takes it as position 0.
        return 0;
    }
}

// Shows through the Window role, so the panel needs autoFillBackground, which the constructor
// sets.
void ShowHelpColour(QWidget *panel, uint32_t colour)
{
    QPalette p = panel->palette();
    p.setColor(QPalette::Window, ColorFromWin(colour));
    panel->setPalette(p);
}

}   // namespace

// Creates, arranges and wires the widgets; texts and paper names come with InitPage, layouts with
// LoadFromWork. Parents own the widgets, so the raw pointers are not deleted here.
TOption_HelpLine_Frame::TOption_HelpLine_Frame(QWidget *parent, TOptionsWork &work) : TOptionsPage(parent, work)
{
    setObjectName(QStringLiteral("Option_HelpLine_Frame"));
    const auto label = [](QWidget *parent, const char *name) {
        auto *l = new QLabel(parent);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    const auto edit = [](QWidget *parent, const char *name) {
        auto *e = new QLineEdit(parent);
        e->setObjectName(QString::fromLatin1(name));
        return e;
    };
    const auto pushButton = [](QWidget *parent, const char *name) {
        auto *b = new QPushButton(parent);
        b->setObjectName(QString::fromLatin1(name));
        // In a dialog, Enter presses an auto-default button. Turning that off keeps Enter in a
        // line edit from inserting or deleting a layout or line.
        b->setAutoDefault(false);
        return b;
    };
    const auto radio = [](QWidget *parent, const char *name, QButtonGroup *group) {
        auto *r = new QRadioButton(parent);
        r->setObjectName(QString::fromLatin1(name));
        // The box with the line settings holds two independent choices under one parent. Without
        // separate groups, Qt's auto-exclusive radio buttons would allow a single one checked
        // among all four.
        group->addButton(r);
        return r;
    };

    HelplineLibraryBox = new QGroupBox(this);
    HelplineLibraryBox->setObjectName(QStringLiteral("HelplineLibraryBox"));
    auto *layouts = new QGridLayout(HelplineLibraryBox);
    HelpLineLayoutList = new QListWidget(HelplineLibraryBox);
    HelpLineLayoutList->setObjectName(QStringLiteral("HelpLineLayoutList"));
    layouts->addWidget(HelpLineLayoutList, 0, 0, 7, 1);
    HL_NameLabel = label(HelplineLibraryBox, "HL_NameLabel");
    HelpLineLayoutNameEdit = edit(HelplineLibraryBox, "HelpLineLayoutNameEdit");
    HL_PapierLabel = label(HelplineLibraryBox, "HL_PapierLabel");
    HilfsLineFormatComboBox = new QComboBox(HelplineLibraryBox);
    HilfsLineFormatComboBox->setObjectName(QStringLiteral("HilfsLineFormatComboBox"));
    HL_BreiteLabel = label(HelplineLibraryBox, "HL_BreiteLabel");
    HelplineBreiteEdit = edit(HelplineLibraryBox, "HelplineBreiteEdit");
    HL_HoeheLabel = label(HelplineLibraryBox, "HL_HoeheLabel");
    HelplineHoeheEdit = edit(HelplineLibraryBox, "HelplineHoeheEdit");
    auto *orientation = new QButtonGroup(HelplineLibraryBox);
    HL_HochCheck = radio(HelplineLibraryBox, "HL_HochCheck", orientation);
    HL_QuerCheck = radio(HelplineLibraryBox, "HL_QuerCheck", orientation);
    // Gives the orientation a definite start, because ApplyPaperFormat asks these buttons whether
    // to swap width and height.
    HL_HochCheck->setChecked(true);
    layouts->addWidget(HL_NameLabel, 0, 1);
    layouts->addWidget(HelpLineLayoutNameEdit, 0, 2);
    layouts->addWidget(HL_PapierLabel, 1, 1);
    layouts->addWidget(HilfsLineFormatComboBox, 1, 2);
    layouts->addWidget(HL_BreiteLabel, 2, 1);
    layouts->addWidget(HelplineBreiteEdit, 2, 2);
    layouts->addWidget(HL_HoeheLabel, 3, 1);
    layouts->addWidget(HelplineHoeheEdit, 3, 2);
    layouts->addWidget(HL_HochCheck, 4, 1);
    layouts->addWidget(HL_QuerCheck, 4, 2);
    InsertHelplineLayoutBttn = pushButton(HelplineLibraryBox, "InsertHelplineLayoutBttn");
    DeleteHelplineLayoutBttn = pushButton(HelplineLibraryBox, "DeleteHelplineLayoutBttn");
    auto *layoutButtons = new QHBoxLayout;
    layoutButtons->addWidget(InsertHelplineLayoutBttn);
    layoutButtons->addWidget(DeleteHelplineLayoutBttn);
    layouts->addLayout(layoutButtons, 7, 0);

    HelplineLayoutListBox = new QGroupBox(this);
    HelplineLayoutListBox->setObjectName(QStringLiteral("HelplineLayoutListBox"));
    auto *lines = new QGridLayout(HelplineLayoutListBox);
    HelpLineList = new QListWidget(HelplineLayoutListBox);
    HelpLineList->setObjectName(QStringLiteral("HelpLineList"));
    lines->addWidget(HelpLineList, 0, 0, 6, 1);
    HL_ZuordnungLabel = label(HelplineLayoutListBox, "HL_ZuordnungLabel");
    auto *types = new QButtonGroup(HelplineLayoutListBox);
    HelplinePageRadioBttn = radio(HelplineLayoutListBox, "HelplinePageRadioBttn", types);
    HelplineScoreRadioBttn = radio(HelplineLayoutListBox, "HelplineScoreRadioBttn", types);
    auto *alignments = new QButtonGroup(HelplineLayoutListBox);
    HelplineHorizontalRadioBttn = radio(HelplineLayoutListBox, "HelplineHorizontalRadioBttn", alignments);
    HelplineVertikalRadioBttn = radio(HelplineLayoutListBox, "HelplineVertikalRadioBttn", alignments);
    HelplineXposLabel = label(HelplineLayoutListBox, "HelplineXposLabel");
    HelplineXPosEdit = edit(HelplineLayoutListBox, "HelplineXPosEdit");
    HelpLineColorLabel = label(HelplineLayoutListBox, "HelpLineColorLabel");
    LineFarbePanel = new QWidget(HelplineLayoutListBox);
    LineFarbePanel->setObjectName(QStringLiteral("LineFarbePanel"));
    LineFarbePanel->setFixedSize(40, 18);
    LineFarbePanel->setAutoFillBackground(true);
    ersteFarbeBttn = new QToolButton(HelplineLayoutListBox);
    ersteFarbeBttn->setObjectName(QStringLiteral("ersteFarbeBttn"));
    ersteFarbeBttn->setText(QStringLiteral("..."));
    // With StrongFocus a click takes the focus from the position field, whose editingFinished then
    // stores a pending position before the colour dialog opens.
    ersteFarbeBttn->setFocusPolicy(Qt::StrongFocus);
    lines->addWidget(HL_ZuordnungLabel, 0, 1);
    lines->addWidget(HelplinePageRadioBttn, 0, 2);
    lines->addWidget(HelplineScoreRadioBttn, 0, 3);
    lines->addWidget(HelplineHorizontalRadioBttn, 1, 2);
    lines->addWidget(HelplineVertikalRadioBttn, 1, 3);
    lines->addWidget(HelplineXposLabel, 2, 1);
    lines->addWidget(HelplineXPosEdit, 2, 2);
    lines->addWidget(HelpLineColorLabel, 3, 1);
    lines->addWidget(LineFarbePanel, 3, 2);
    lines->addWidget(ersteFarbeBttn, 3, 3, Qt::AlignLeft);
    InsertHelplineBttn = pushButton(HelplineLayoutListBox, "InsertHelplineBttn");
    DeleteHelplineBttn = pushButton(HelplineLayoutListBox, "DeleteHelplineBttn");
    auto *lineButtons = new QHBoxLayout;
    lineButtons->addWidget(InsertHelplineBttn);
    lineButtons->addWidget(DeleteHelplineBttn);
    lines->addLayout(lineButtons, 6, 0);

    HelplinePrintPaper = new TPrintPaper(this);
    HelplinePrintPaper->setObjectName(QStringLiteral("HelplinePrintPaper"));
    HelplinePrintPaper->setFixedSize(150, 200);

    auto *outer = new QGridLayout(this);
    outer->addWidget(HelplineLibraryBox, 0, 0);
    outer->addWidget(HelplinePrintPaper, 0, 1, 2, 1, Qt::AlignTop);
    outer->addWidget(HelplineLayoutListBox, 1, 0);
    outer->setRowStretch(2, 1);

    // currentRowChanged also fires when code clears or refills a list. The methods below therefore
    // block the lists while changing them and call the click handler themselves, once, when data
    // and rows agree again.
    connect(HelpLineLayoutList, &QListWidget::currentRowChanged, this,
            &TOption_HelpLine_Frame::HelpLineLayoutListClick);
    connect(HelpLineList, &QListWidget::currentRowChanged, this, &TOption_HelpLine_Frame::HelpLineListClick);
    // textEdited reports typing and not setText, so showing a layout's name does not mark a
    // change. A keystroke goes at once into the layout and its row in the list.
    connect(HelpLineLayoutNameEdit, &QLineEdit::textEdited, this, [this](const QString &text) {
        Changed();
        if (!layout_)
            return;
        layout_->LayoutName = FromQString(text);
        if (QListWidgetItem *item = HelpLineLayoutList->currentItem())
            item->setText(text);
    });
    connect(HilfsLineFormatComboBox, &QComboBox::activated, this, &TOption_HelpLine_Frame::HilfsLineFormatComboBoxChange);
    for (QLineEdit *size : {HelplineBreiteEdit, HelplineHoeheEdit}) {
        connect(size, &QLineEdit::textEdited, this, [this, size] {
            Changed();
            // A typed size is no longer a named paper, so the format goes to index 0, the layout's
            // own size. setCurrentIndex does not emit activated, so HilfsLineFormatComboBoxChange
            // does not run and overwrite the text being typed.
            HilfsLineFormatComboBox->setCurrentIndex(0);
            CleanEditText(size);
        });
        // Sent on Enter or when the focus leaves. Checking the size here, not on each key, lets
        // the user empty the field and type a new number.
        connect(size, &QLineEdit::editingFinished, this, &TOption_HelpLine_Frame::HelplineSizeEditExit);
    }
    // clicked is not sent for setChecked, so the page can set radio buttons to show a line without
    // changing its data.
    connect(HL_HochCheck, &QRadioButton::clicked, this, &TOption_HelpLine_Frame::HL_HochCheckClick);
    connect(HL_QuerCheck, &QRadioButton::clicked, this, &TOption_HelpLine_Frame::HL_QuerCheckClick);
    connect(InsertHelplineLayoutBttn, &QPushButton::clicked, this,
            &TOption_HelpLine_Frame::InsertHelplineLayoutBttnChange);
    connect(DeleteHelplineLayoutBttn, &QPushButton::clicked, this,
            &TOption_HelpLine_Frame::DeleteHelplineLayoutBttnChange);
    // The arguments are type and alignment; -1 leaves that one as it is.
    connect(HelplinePageRadioBttn, &QRadioButton::clicked, this, [this] { SetLineKind(0, -1); });
    connect(HelplineScoreRadioBttn, &QRadioButton::clicked, this, [this] { SetLineKind(1, -1); });
    connect(HelplineHorizontalRadioBttn, &QRadioButton::clicked, this, [this] { SetLineKind(-1, 0); });
    connect(HelplineVertikalRadioBttn, &QRadioButton::clicked, this, [this] { SetLineKind(-1, 1); });
    connect(HelplineXPosEdit, &QLineEdit::textEdited, this, [this] {
        Changed();
        // With no line chosen the text is left as typed, and HelplineXPosEditExit ignores it too.
        if (line_ && HelpLineList->currentRow() >= 0)
            CleanEditText(HelplineXPosEdit);
    });
    connect(HelplineXPosEdit, &QLineEdit::editingFinished, this, &TOption_HelpLine_Frame::HelplineXPosEditExit);
    connect(ersteFarbeBttn, &QToolButton::clicked, this, &TOption_HelpLine_Frame::ersteFarbeBttnClick);
    connect(InsertHelplineBttn, &QPushButton::clicked, this, &TOption_HelpLine_Frame::InsertHelplineBttnChange);
    connect(DeleteHelplineBttn, &QPushButton::clicked, this, &TOption_HelpLine_Frame::DeleteHelplineBttnChange);
}

// Sets the captions and prepares paper list and preview. Texts 1957 and 1958 label the insert and
// delete buttons of both boxes, and the two lists are named for screen readers with the title of
// their box.
void TOption_HelpLine_Frame::InitPage()
{
    HelplineLibraryBox->setTitle(OptionText(1950));
    NameForReaders(*HelpLineLayoutList, 1950);
    HL_NameLabel->setText(OptionText(1951, ":"));
    HL_PapierLabel->setText(OptionText(1952, ":"));
    HL_BreiteLabel->setText(OptionText(1953, ":"));
    HL_HoeheLabel->setText(OptionText(1954, ":"));
    HL_HochCheck->setText(OptionText(1955));
    HL_QuerCheck->setText(OptionText(1956));
    InsertHelplineLayoutBttn->setText(OptionText(1957));
    InsertHelplineBttn->setText(OptionText(1957));
    DeleteHelplineLayoutBttn->setText(OptionText(1958));
    DeleteHelplineBttn->setText(OptionText(1958));
    HelplineLayoutListBox->setTitle(OptionText(1959));
    NameForReaders(*HelpLineList, 1959);
    HL_ZuordnungLabel->setText(OptionText(1960, ":"));
    HelplinePageRadioBttn->setText(OptionText(1961));
    HelplineScoreRadioBttn->setText(OptionText(1962));
    HelplineXposLabel->setText(OptionText(1963));
    HelplineHorizontalRadioBttn->setText(OptionText(1965));
    HelplineVertikalRadioBttn->setText(OptionText(1966));
    HelpLineColorLabel->setText(OptionText(1967, ":"));
    {
        const QSignalBlocker block(HilfsLineFormatComboBox);
        HilfsLineFormatComboBox->clear();
        for (const THelpPaper &paper : HelpPapers)
            HilfsLineFormatComboBox->addItem(QString::fromLatin1(paper.Name));
        // Index 2 is A4. It has to be selected before ApplyPaperFormat, which then fills the size
        // fields from the table without needing a layout.
        HilfsLineFormatComboBox->setCurrentIndex(2);
    }
    HelplinePrintPaper->TitleWord = TranslateE(8270);
    HelplinePrintPaper->InstrumentWord = TranslateE(8320);
    HelplinePrintPaper->InstrumentsWord = TranslateE(8321);
    HelplinePrintPaper->SetPageModus(4, false);
    HelplinePrintPaper->SetInstruments(1, false);
    ApplyPaperFormat();
}

void TOption_HelpLine_Frame::LoadFromWork()
{
    // Cleared first, because both may still point into a library that Work no longer holds.
    layout_ = nullptr;
    line_ = nullptr;
    // An existing working library is kept, so edits survive a second load. Otherwise the page
    // copies the program's library, leaving that one untouched by edits here, or builds one from
    // the file name in DataFolder if the program has none.
    if (!Work.HelpLines)
        Work.HelpLines = HelpLineLibrary ? THelpLineLibrary::CreateCopy(*HelpLineLibrary)
                                         : std::make_unique<THelpLineLibrary>(DataFolder + HelpLineFileName);
    {
        const QSignalBlocker block(HelpLineLayoutList);
        HelpLineLayoutList->clear();
        for (int i = 0; i < Work.HelpLines->Count(); ++i)
            HelpLineLayoutList->addItem(ToQString(Work.HelpLines->Layout(i)->LayoutName));
    }
    {
        const QSignalBlocker block(HelpLineList);
        HelpLineList->clear();
    }
    // An empty list keeps row -1, and the call below then clears layout_ and the preview marks.
    if (HelpLineLayoutList->count() > 0) {
        const QSignalBlocker block(HelpLineLayoutList);
        HelpLineLayoutList->setCurrentRow(0);
    }
    HelpLineLayoutListClick();
}

// Records that the working library differs from what was loaded. User edits call this; filling the
// page and selecting rows do not.
void TOption_HelpLine_Frame::Changed()
{
    Work.HelpLinesChanged = true;
}

// Replaces the text by its cleaned form while the user types. setText does not emit textEdited, so
// this cannot call itself again through the signal.
void TOption_HelpLine_Frame::CleanEditText(QLineEdit *edit)
{
    const int caret = edit->cursorPosition();
    const QString clean = ToQString(CleanNumberText(FromQString(edit->text())));
    // An emptied edit stays empty while typing; it is refused when left.
    if (edit->text().isEmpty() || clean == edit->text())
        return;
    edit->setText(clean);
    // setText moves the caret to the end, so it is put back, limited to the new length: caret 4 in
    // a text cut to 3 characters becomes 3.
    edit->setCursorPosition(std::min(caret, int(clean.size())));
}

// Takes size and orientation from the controls, not from layout_, so the preview also works while
// no layout is chosen.
void TOption_HelpLine_Frame::ShowPreviewSize()
{
    HelplinePrintPaper->SetPageSize(HelpUnits(HelplineBreiteEdit->text()), HelpUnits(HelplineHoeheEdit->text()), 1);
    HelplinePrintPaper->SetPageOrientation(HL_HochCheck->isChecked() ? 0 : 1, true);
}

// Fills the size fields and the preview from the chosen format: index 0 takes the layout's stored
// size, the others the paper table. It writes nothing into the layout; callers that want the
// result kept call StoreLayoutSize.
void TOption_HelpLine_Frame::ApplyPaperFormat()
{
    // No selection (-1) counts as index 1, and an index past the table is read as A4 further down.
    const int index = HilfsLineFormatComboBox->currentIndex() < 0 ? 1 : HilfsLineFormatComboBox->currentIndex();
    QString width, height;
    if (index == 0) {
        // An own size exists only in a layout, so without one the fields stay as they are.
        if (!layout_)
            return;
        width = ToQString(UnitsToMmText(layout_->Width));
        height = ToQString(UnitsToMmText(layout_->Height));
    } else {
        const THelpPaper &paper = index < int(HelpPapers.size()) ? HelpPapers[size_t(index)] : HelpPapers[2];
        width = HelpMmText(paper.Width);
        height = HelpMmText(paper.Height);
    }
    width = ToQString(FormatRealText(FromQString(width), 0, false));
    height = ToQString(FormatRealText(FromQString(height), 0, false));
    const int32_t w = HelpUnits(width), h = HelpUnits(height);
    // The orientation button decides, not the order of the numbers: A4 with HL_QuerCheck checked
    // turns 210 x 297 into 297 x 210. The texts are compared as units, and equal sides are left
    // alone.
    if ((HL_HochCheck->isChecked() && h < w) || (HL_QuerCheck->isChecked() && h > w))
        std::swap(width, height);
    HelplineBreiteEdit->setText(width);
    HelplineHoeheEdit->setText(height);
    ShowPreviewSize();
}

// Copies size and format from the controls into the layout, so the fields must already hold the
// wanted values. The caller names the orientation; the preview counts 0 as portrait and 1 as
// landscape.
void TOption_HelpLine_Frame::StoreLayoutSize(bool portrait)
{
    if (!layout_)
        return;
    HelplinePrintPaper->SetPageOrientation(portrait ? 0 : 1, true);
    layout_->Orientation = portrait;
    layout_->Width = HelpUnits(HelplineBreiteEdit->text());
    layout_->Height = HelpUnits(HelplineHoeheEdit->text());
    // The combo box reports -1 for no selection, which is stored as 0, the layout's own size.
    layout_->LayoutIdx = std::max(0, HilfsLineFormatComboBox->currentIndex());
}

// Makes the selected row the current layout and shows it with its first line. It also runs for an
// empty list or no selection, then dropping layout_ and clearing the marks.
void TOption_HelpLine_Frame::HelpLineLayoutListClick()
{
    {
        const QSignalBlocker block(HelpLineList);
        HelpLineList->clear();
    }
    // The old line belongs to the layout being left, so it is dropped before anything else can use
    // it; a layout with no lines then leaves it null.
    line_ = nullptr;
    const int row = HelpLineLayoutList->currentRow();
    THelpLineLayout *chosen = Work.HelpLines && row >= 0 && row < Work.HelpLines->Count()
                                  ? Work.HelpLines->Layout(row)
                                  : nullptr;
    if (!chosen) {
        layout_ = nullptr;
        DrawMarks();
        return;
    }
    HelpLineLayoutNameEdit->setText(ToQString(chosen->LayoutName));
    {
        const QSignalBlocker block(HilfsLineFormatComboBox);
        // A stored format outside the table shows as no selection, so the combo box is not asked
        // for a row it lacks.
        HilfsLineFormatComboBox->setCurrentIndex(chosen->LayoutIdx >= 0 && chosen->LayoutIdx < int(HelpPapers.size())
                                                     ? chosen->LayoutIdx
                                                     : -1);
    }
    // Set before ApplyPaperFormat, which for index 0 reads the size from layout_ and would
    // otherwise show the previous layout's.
    layout_ = chosen;
    ApplyPaperFormat();
    {
        const QSignalBlocker block(HelpLineList);
        for (int i = 0; i < layout_->Count(); ++i)
            HelpLineList->addItem(ToQString(layout_->Line(i)->GetCaption()));
        if (layout_->Count() > 0)
            HelpLineList->setCurrentRow(0);
    }
    // The selection above was made with signals blocked, so line_ and its fields are filled by
    // this call.
    if (layout_->Count() > 0)
        HelpLineListClick();
    DrawMarks();
}

// Sets line_ and shows its values. setText and setChecked trigger neither textEdited nor clicked,
// so showing a line does not mark the library as changed. An invalid row leaves line_ as it was.
void TOption_HelpLine_Frame::HelpLineListClick()
{
    const int row = HelpLineList->currentRow();
    if (!layout_ || row < 0 || row >= layout_->Count())
        return;
    line_ = layout_->Line(row);
    // The type decides what Pos means: for type 1 it is shown as a plain whole number, otherwise
    // as page units turned into millimetres. The label text changes along with it.
    if (line_->LineType == 1) {
        HelplineScoreRadioBttn->setChecked(true);
        HelplineXposLabel->setText(OptionText(1964));
        HelplineXPosEdit->setText(QString::number(line_->Pos));
    } else {
        HelplinePageRadioBttn->setChecked(true);
        HelplineXposLabel->setText(OptionText(1963));
        HelplineXPosEdit->setText(ToQString(UnitsToMmText(line_->Pos)));
    }
    (line_->Alignment == 1 ? HelplineVertikalRadioBttn : HelplineHorizontalRadioBttn)->setChecked(true);
    ShowHelpColour(LineFarbePanel, uint32_t(line_->Color));
}

// Rebuilds the marks from the whole layout, so it can be called after any change to its lines.
// With layout_ null the loop does not start and the paper is left without marks.
void TOption_HelpLine_Frame::DrawMarks()
{
    HelplinePrintPaper->ClearMarks();
    for (int i = 0; layout_ && i < layout_->Count(); ++i) {
        // Alignment 1 is a vertical line, and type 0 is one placed on the page.
        const THelpLine &l = *layout_->Line(i);
        HelplinePrintPaper->AddMark(l.Pos, l.Alignment == 1, l.LineType == 0, uint32_t(l.Color));
    }
    HelplinePrintPaper->update();
}

// The order matters: ApplyPaperFormat writes the new size into the fields, and StoreLayoutSize
// reads it from there. Reversed, the layout would get the new format with the old size.
void TOption_HelpLine_Frame::HilfsLineFormatComboBoxChange()
{
    Changed();
    ApplyPaperFormat();
    StoreLayoutSize(HL_HochCheck->isChecked());
}

// Accepts or refuses the size once an edit is left. Changed is not called here because the typing
// has already done so.
void TOption_HelpLine_Frame::HelplineSizeEditExit()
{
    if (!layout_)
        return;
    // A layout needs a page: an empty or zero size is refused and the
    // stored one shown again.
    if (HelpUnits(HelplineBreiteEdit->text()) <= 0 || HelpUnits(HelplineHoeheEdit->text()) <= 0) {
        {
            // Typing had moved the format to index 0, so the stored format is put back along with
            // the stored size.
            const QSignalBlocker block(HilfsLineFormatComboBox);
            HilfsLineFormatComboBox->setCurrentIndex(layout_->LayoutIdx);
        }
        HelplineBreiteEdit->setText(ToQString(UnitsToMmText(layout_->Width)));
        HelplineHoeheEdit->setText(ToQString(UnitsToMmText(layout_->Height)));
        ShowPreviewSize();
        return;
    }
    // Stored first, since for an own size ApplyPaperFormat reads the fields back from the layout
    // and would otherwise replace the typed numbers with the old ones.
    StoreLayoutSize(HL_HochCheck->isChecked());
    ApplyPaperFormat();
}

// Switches to portrait by swapping the sides if the page is wider than high: 297 x 210 becomes 210
// x 297. A page already upright or square keeps its size, so a second click does not turn it back.
void TOption_HelpLine_Frame::HL_HochCheckClick()
{
    Changed();
    if (HelpUnits(HelplineBreiteEdit->text()) > HelpUnits(HelplineHoeheEdit->text())) {
        const QString width = HelplineBreiteEdit->text();
        HelplineBreiteEdit->setText(HelplineHoeheEdit->text());
        HelplineHoeheEdit->setText(width);
    }
    StoreLayoutSize(true);
}

// The mirror of HL_HochCheckClick: 210 x 297 becomes 297 x 210, and a page already wide keeps its
// size.
void TOption_HelpLine_Frame::HL_QuerCheckClick()
{
    Changed();
    if (HelpUnits(HelplineHoeheEdit->text()) > HelpUnits(HelplineBreiteEdit->text())) {
        const QString width = HelplineBreiteEdit->text();
        HelplineBreiteEdit->setText(HelplineHoeheEdit->text());
        HelplineHoeheEdit->setText(width);
    }
    StoreLayoutSize(false);
}

// Adds a copy of the selected layout, or a new one named after the name field if no row is
// selected, and makes it current.
void TOption_HelpLine_Frame::InsertHelplineLayoutBttnChange()
{
    if (!Work.HelpLines)
        return;
    Changed();
    {
        const QSignalBlocker block(HelpLineList);
        HelpLineList->clear();
    }
    line_ = nullptr;
    const int row = HelpLineLayoutList->currentRow();
    std::unique_ptr<THelpLineLayout> made;
    if (row >= 0 && row < Work.HelpLines->Count()) {
        made = THelpLineLayout::CreateCopy(*Work.HelpLines->Layout(row));
    } else {
        made = std::make_unique<THelpLineLayout>(FromQString(HelpLineLayoutNameEdit->text()));
        made->Orientation = false;
        made->LayoutIdx = 2;
        made->Width = 1000;
        made->Height = 1400;
    }
    // Applies to both cases, so copying "Grid" gives "GridCopy" and copying that gives
    // "GridCopyCopy".
    made->LayoutName += "Copy";
    // Read before the move below, after which made is empty.
    const QString name = ToQString(made->LayoutName);
    Work.HelpLines->Add(std::move(made));
    {
        const QSignalBlocker block(HelpLineLayoutList);
        // The row goes to the end of the list, matching the layout added to the library, so row
        // and library position stay the same number.
        HelpLineLayoutList->addItem(name);
        HelpLineLayoutList->setCurrentRow(HelpLineLayoutList->count() - 1);
    }
    HelpLineLayoutListClick();
}

// Removes the layout from library and list together, adjusts the stored number of the shown layout
// and selects a neighbour.
void TOption_HelpLine_Frame::DeleteHelplineLayoutBttnChange()
{
    const int row = HelpLineLayoutList->currentRow();
    if (!Work.HelpLines || row < 0 || row >= Work.HelpLines->Count())
        return;
    Changed();
    {
        const QSignalBlocker block(HelpLineList);
        HelpLineList->clear();
    }
    // Both point into the layout about to be deleted, so they are cleared before it goes.
    line_ = nullptr;
    layout_ = nullptr;
    Work.HelpLines->DeleteItem(row);
    // The layout shown over the pages follows its place in the list.
    if (TConfigFile *store = Work.Store.get()) {
        // The stored number is a position, and positions behind the deleted one move up. Deleting
        // row 2 turns a shown 4 into 3, a shown 2 into -1, and leaves a shown 1 alone. This goes
        // into the working store at once.
        const int32_t shown = store->GetInteger(ShownLayoutId, 0);
        if (shown == row)
            store->SetInteger(ShownLayoutId, -1);
        else if (shown > row)
            store->SetInteger(ShownLayoutId, shown - 1);
    }
    {
        const QSignalBlocker block(HelpLineLayoutList);
        // takeItem hands the item to the caller, so it has to be deleted here.
        delete HelpLineLayoutList->takeItem(row);
        // The row that moved up is selected, or the new last one: deleting row 2 of 3 selects row
        // 1, deleting row 0 selects the new row 0.
        HelpLineLayoutList->setCurrentRow(HelpLineLayoutList->count() > 0 ? std::min(row, HelpLineLayoutList->count() - 1)
                                                                          : -1);
    }
    if (HelpLineLayoutList->count() > 0)
        HelpLineLayoutListClick();
    else
        DrawMarks();
}

// Takes the caption afresh from line_, so it must run after the line was changed and while the
// current row is still that line's.
void TOption_HelpLine_Frame::RewriteCaption()
{
    if (QListWidgetItem *item = HelpLineList->currentItem(); item && line_)
        item->setText(ToQString(line_->GetCaption()));
}

// Changes type or alignment of the current line; a negative argument keeps the present value.
void TOption_HelpLine_Frame::SetLineKind(int32_t type, int32_t alignment)
{
    Changed();
    if (!line_ || HelpLineList->currentRow() < 0)
        return;
    if (type >= 0)
        line_->LineType = type;
    if (alignment >= 0)
        line_->Alignment = alignment;
    RewriteCaption();
    // Pos keeps its number when the type changes but is read differently, so the label and the
    // field have to be filled again.
    HelpLineListClick();
    DrawMarks();
}

// Stores the typed position when the field is left, reading it by the type of the line, then shows
// it again in its normal form.
void TOption_HelpLine_Frame::HelplineXPosEditExit()
{
    if (!line_ || HelpLineList->currentRow() < 0)
        return;
    const std::string text = FromQString(HelplineXPosEdit->text());
    int32_t pos = 0;
    if (line_->LineType == 1) {
        // The position of such a line is a whole number, so the text is reduced to one and the
        // field shows what is really stored.
        const std::string whole = CleanIntText(text);
        HelplineXPosEdit->setText(ToQString(whole));
        pos = TextToInt(whole);
    } else {
        pos = HelpUnits(HelplineXPosEdit->text());
    }
    // Leaving the field without a new value should not mark the library as changed.
    if (pos != line_->Pos)
        Changed();
    line_->Pos = pos;
    RewriteCaption();
    HelpLineListClick();
    DrawMarks();
}

// Hands the line's colour to the dialog and stores the result after a true return, so cancelling
// neither changes the line nor marks the library.
void TOption_HelpLine_Frame::ersteFarbeBttnClick()
{
    if (!line_ || HelpLineList->currentRow() < 0 || !PickColour)
        return;
    uint32_t colour = uint32_t(line_->Color);
    if (!PickColour(ersteFarbeBttn, colour))
        return;
    Changed();
    line_->Color = int32_t(colour);
    ShowHelpColour(LineFarbePanel, colour);
    DrawMarks();
}

// Adds a line to the current layout, as a copy of the selected one or with fixed starting values,
// and selects it.
void TOption_HelpLine_Frame::InsertHelplineBttnChange()
{
    if (!layout_)
        return;
    Changed();
    std::unique_ptr<THelpLine> made;
    const int row = HelpLineList->currentRow();
    if (row >= 0 && row < layout_->Count()) {
        made = THelpLine::CreateCopy(*layout_->Line(row));
        // Shifts the copy so it does not lie exactly on its original: 20 becomes 30, in page units
        // or whole steps according to the line's type.
        made->Pos += 10;
    } else {
        made = std::make_unique<THelpLine>();
        made->LineType = 0;
        made->Alignment = 0;
        made->Pos = 20;
        made->Color = 0xC0C0C0;
    }
    // Read before the move into the layout, which leaves made empty.
    const QString caption = ToQString(made->GetCaption());
    layout_->Add(std::move(made));
    {
        const QSignalBlocker block(HelpLineList);
        HelpLineList->addItem(caption);
        HelpLineList->setCurrentRow(HelpLineList->count() - 1);
    }
    DrawMarks();
    // Selecting the row was blocked, so this call moves line_ to the new line; without it, edits
    // would still go to the old one.
    HelpLineListClick();
}

// Removes the line from layout and list at the same row, then selects the one that moved up or the
// new last one.
void TOption_HelpLine_Frame::DeleteHelplineBttnChange()
{
    const int row = HelpLineList->currentRow();
    if (!layout_ || !line_ || row < 0 || row >= layout_->Count())
        return;
    Changed();
    layout_->DeleteItem(row);
    // The line is gone from the layout, so the pointer must not outlive it. If no line is left it
    // stays null, and the handlers that edit a line then leave the data alone.
    line_ = nullptr;
    {
        const QSignalBlocker block(HelpLineList);
        delete HelpLineList->takeItem(row);
        HelpLineList->setCurrentRow(HelpLineList->count() > 0 ? std::min(row, HelpLineList->count() - 1) : -1);
    }
    if (HelpLineList->count() > 0)
        HelpLineListClick();
    DrawMarks();
}
