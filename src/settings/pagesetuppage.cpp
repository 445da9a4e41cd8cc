/*
 * Edits paper format, orientation, margins and distances beside a miniature of the page. After
 * InitPage has filled the lists, LoadFromConfig ties the page to a settings store that takes
 * changes at once, while LoadFromSection shows the score's values and leaves them alone until
 * SaveToSection. SetLength and Units carry a length through its millimetre text without losing the
 * exact units. Two flags steer the change handler: loading_ stops write-back and preview while the
 * page is filled, and guard_, when off, lets code set width and height without switching the
 * format to user-defined.
 */
#include "settings/pagesetuppage.h"
#include "controls/displays/printpaper.h"
#include "foundation/codepage.h"
#include "foundation/configfile.h"
#include "foundation/pageunits.h"
#include "foundation/settingsids.h"
#include "foundation/textfuncs.h"
#include "layout/printsection.h"
#include "settings/optionstore.h"
#include "settings/scoreoptionswork.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// One length: object names of edit and label, setting id, default in page units and caption
// number. Setting ids and caption numbers are separate series: 1624 is the setting of
// TitelAbstandEdit but the caption of KopfLabel.
struct TLengthDef {
    const char *Edit, *Label;
    int32_t SettingsId, Default, LabelText;
};
// Indexed by TLength, so the rows must stand in the order of that enumeration. The order on screen
// is set separately in the constructor.
constexpr std::array<TLengthDef, TScoreOption_Page_Frame::LengthCount> LengthDefs = {{
    {"RandObenEdit", "RandObenLabel", 1602, 236, 1620},
    {"RandUntenEdit", "RandUntenLabel", 1603, 236, 1621},
    {"RandLinksEdit", "RandLinksLabel", 1600, 354, 1622},
    {"RandRechtsEdit", "RandRechtsLabel", 1601, 236, 1623},
    {"KopfEdit", "KopfLabel", 1605, 590, 1624},
    {"KopfNextEdit", "KopfNextLabel", 1606, 236, 1625},
    {"FussEdit", "FussLabel", 1607, 236, 1626},
    {"TitelAbstandEdit", "TitelAbstandLabel", 1624, 0, 1628},
    {"CommentAbstandEdit", "KommentarLabel", 1623, 0, 1629},
    {"SystemAbstandEdit", "SystemLabel", 1608, 40, 1643},
    {"BreiteEdit", "BreiteLabel", 1612, 590, 1634},
    {"HoeheEdit", "HoeheLabel", 1613, 590, 1633},
}};

// idFormat holds the list index, 0 for a user-defined size and 1 to 5 for the named papers.
// idLayout holds the list index plus 1.
constexpr int32_t idPortrait = 1604, idFormat = 1611, idLayout = 1614;

// Formats after the user-defined entry, in portrait, in page units.
constexpr std::array<TPaperIndex, 5> FormatPapers = {paperA3, paperA4, paperA5, paperLetter, paperLegal};

// The units of a millimetre text; an empty text or no number reads 0.
int32_t TextUnits(const QString &text)
{
    // Units runs inside Qt signal handlers while the user types, and an exception must not leave
    // those, so a failed conversion ends here.
    try {
        return MmTextToUnits(FromQString(text));
    } catch (const std::exception &) {
        return 0;
    }
}

}   // namespace

// Creates the controls without captions; InitPage adds them. No length text is set here, so
// EditChanged cannot run before PrintPaper exists.
TScoreOption_Page_Frame::TScoreOption_Page_Frame(QWidget *parent, TScoreOptionsWork &work)
    : TScoreOptionPage(parent, work)
{
    setObjectName(QStringLiteral("ScoreOption_Page_Frame"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    PageGroupBox = new QGroupBox(this);
    PageGroupBox->setObjectName(QStringLiteral("PageGroupBox"));
    outer->addWidget(PageGroupBox);
    outer->addStretch();
    auto *columns = new QHBoxLayout(PageGroupBox);
    auto *grid = new QGridLayout;
    columns->addLayout(grid);
    const auto label = [this](const char *name) {
        auto *l = new QLabel(PageGroupBox);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };

    PapierLabel = label("PapierLabel");
    FormatComboBox = new QComboBox(PageGroupBox);
    FormatComboBox->setObjectName(QStringLiteral("FormatComboBox"));
    grid->addWidget(PapierLabel, 0, 0);
    grid->addWidget(FormatComboBox, 0, 1);
    HochCheck = new QRadioButton(PageGroupBox);
    HochCheck->setObjectName(QStringLiteral("HochCheck"));
    QuerCheck = new QRadioButton(PageGroupBox);
    QuerCheck->setObjectName(QStringLiteral("QuerCheck"));
    // In this exclusive group checking one button unchecks the other, so the rest of the code
    // reads the orientation from HochCheck alone.
    auto *turn = new QButtonGroup(this);
    turn->addButton(HochCheck);
    turn->addButton(QuerCheck);
    grid->addWidget(HochCheck, 1, 1);
    grid->addWidget(QuerCheck, 2, 1);

    // Width and height first, then margins, heads and distances.
    constexpr std::array<TLength, LengthCount> order = {lenWidth, lenHeight, lenTop, lenBottom, lenLeft, lenRight,
                                                        lenHead, lenNextHead, lenFoot, lenTitleDist, lenCommentDist,
                                                        lenSystemDist};
    // Rows 0 to 2 hold format and orientation. The twelve lengths take rows 3 to 14, which leaves
    // row at 15 for the layout list and 16 for the check box.
    int row = 3;
    for (TLength length : order) {
        const TLengthDef &def = LengthDefs[size_t(length)];
        // Labels and edits are stored by TLength, not by grid row, so the order above can change
        // without affecting load or save.
        labels_[size_t(length)] = label(def.Label);
        auto *edit = new QLineEdit(PageGroupBox);
        edit->setObjectName(QString::fromLatin1(def.Edit));
        // 9999.9 mm at most: the units stay far inside 32 bits.
        edit->setMaxLength(6);
        edits_[size_t(length)] = edit;
        grid->addWidget(labels_[size_t(length)], row, 0);
        grid->addWidget(edit, row, 1);
        // textChanged also fires for setText, so lengths filled in by code pass through
        // EditChanged as well; loading_ and guard_ tell it what to leave out then.
        connect(edit, &QLineEdit::textChanged, this, [this, length] { EditChanged(length); });
        ++row;
    }
    SeitenLabel = label("SeitenLabel");
    LayoutComboBox = new QComboBox(PageGroupBox);
    LayoutComboBox->setObjectName(QStringLiteral("LayoutComboBox"));
    grid->addWidget(SeitenLabel, row, 0);
    grid->addWidget(LayoutComboBox, row, 1);
    ersteSeiteLeerCheck = new QCheckBox(PageGroupBox);
    ersteSeiteLeerCheck->setObjectName(QStringLiteral("ersteSeiteLeerCheck"));
    grid->addWidget(ersteSeiteLeerCheck, row + 1, 0, 1, 2);

    // The named members point to the same widgets as the array entries. Code may use either, but
    // the loop above must have run first.
    RandObenEdit = edits_[lenTop];
    RandUntenEdit = edits_[lenBottom];
    RandLinksEdit = edits_[lenLeft];
    RandRechtsEdit = edits_[lenRight];
    KopfEdit = edits_[lenHead];
    KopfNextEdit = edits_[lenNextHead];
    FussEdit = edits_[lenFoot];
    TitelAbstandEdit = edits_[lenTitleDist];
    CommentAbstandEdit = edits_[lenCommentDist];
    SystemAbstandEdit = edits_[lenSystemDist];
    BreiteEdit = edits_[lenWidth];
    HoeheEdit = edits_[lenHeight];
    RandObenLabel = labels_[lenTop];
    RandUntenLabel = labels_[lenBottom];
    RandLinksLabel = labels_[lenLeft];
    RandRechtsLabel = labels_[lenRight];
    KopfLabel = labels_[lenHead];
    KopfNextLabel = labels_[lenNextHead];
    FussLabel = labels_[lenFoot];
    TitelAbstandLabel = labels_[lenTitleDist];
    KommentarLabel = labels_[lenCommentDist];
    SystemLabel = labels_[lenSystemDist];
    BreiteLabel = labels_[lenWidth];
    HoeheLabel = labels_[lenHeight];

    PrintPaper = new TPrintPaper(PageGroupBox);
    PrintPaper->setObjectName(QStringLiteral("PrintPaper"));
    PrintPaper->setMinimumSize(200, 240);
    // Lets eventFilter see when the miniature is resized.
    PrintPaper->installEventFilter(this);
    columns->addWidget(PrintPaper, 1);

    // activated and clicked do not fire for setCurrentIndex or setChecked, so loading does not run
    // these handlers. activated also fires when the current entry is chosen again, which applies
    // the format's size anew.
    connect(FormatComboBox, &QComboBox::activated, this, &TScoreOption_Page_Frame::FormatComboBoxChange);
    connect(LayoutComboBox, &QComboBox::activated, this, &TScoreOption_Page_Frame::LayoutComboBoxChange);
    connect(HochCheck, &QRadioButton::clicked, this, &TScoreOption_Page_Frame::HochCheckClick);
    connect(QuerCheck, &QRadioButton::clicked, this, &TScoreOption_Page_Frame::QuerCheckClick);
}

bool TScoreOption_Page_Frame::eventFilter(QObject *watched, QEvent *event)
{
    // The miniature's scale follows its size.
    if (watched == PrintPaper && event->type() == QEvent::Resize && !loading_)
        UpdatePreview();
    return TScoreOptionPage::eventFilter(watched, event);
}

// Must run before a load, because the loaders select entries in the lists filled here. It also
// drops the store of an earlier load, so edits are not written until LoadFromConfig names one.
void TScoreOption_Page_Frame::InitPage()
{
    PrintPaper->BorderColor = 0x00949DA0;   // RGB 160, 157, 148
    PageGroupBox->setTitle(OptionText(1642, ":"));
    for (size_t i = 0; i < LengthDefs.size(); ++i)
        labels_[i]->setText(OptionText(LengthDefs[i].LabelText, ":"));
    PapierLabel->setText(OptionText(1632, ":"));
    SeitenLabel->setText(OptionText(1635, ":"));
    HochCheck->setText(OptionText(1630));
    QuerCheck->setText(OptionText(1631));
    ersteSeiteLeerCheck->setText(OptionText(1636));
    // Caption pairs for the two side margins: entries 0 and 1, or 2 and 3 for layout index 1. The
    // second pair uses the same numbers, 1622 and 1623, as the rows in LengthDefs, so the captions
    // set above fit the layout selected below.
    sideTexts_ = {OptionText(1640, ":"), OptionText(1641, ":"), OptionText(1622, ":"), OptionText(1623, ":")};
    FormatComboBox->clear();
    // The position is the stored value: 0 is the user-defined size, and entries 1 to 5 match
    // FormatPapers at index minus 1. Reordering either list alone would pick the wrong paper.
    FormatComboBox->addItems({QStringLiteral("..."), QStringLiteral("A3"), QStringLiteral("A4"), QStringLiteral("A5"),
                              QStringLiteral("Letter"), QStringLiteral("Legal")});
    FormatComboBox->setCurrentIndex(1);
    LayoutComboBox->clear();
    LayoutComboBox->addItems({OptionText(1637), OptionText(1638), OptionText(1639)});
    LayoutComboBox->setCurrentIndex(1);
    store_ = nullptr;
    guard_ = true;
    settingsMode_ = false;
}

// Text and units are recorded before setText, because that call runs EditChanged at once. Units
// must already find the new pair there, or it would convert the rounded text instead of returning
// the exact value.
void TScoreOption_Page_Frame::SetLength(TLength length, int32_t units)
{
    shownText_[size_t(length)] = ToQString(UnitsToMmText(units));
    shownUnits_[size_t(length)] = units;
    edits_[size_t(length)]->setText(shownText_[size_t(length)]);
}

// A text equal to the one last filled in gives the remembered units; a different text is
// converted. Typing the shown text again therefore restores the exact value.
int32_t TScoreOption_Page_Frame::Units(TLength length) const
{
    const QString text = edits_[size_t(length)]->text();
    return text == shownText_[size_t(length)] ? shownUnits_[size_t(length)] : TextUnits(text);
}

// Cleans the text, then stores the length in settings mode, marks a changed paper size as
// user-defined and redraws the preview. An empty edit leaves the stored value as it was.
void TScoreOption_Page_Frame::EditChanged(TLength length)
{
    QLineEdit *edit = edits_[size_t(length)];
    const int caret = edit->cursorPosition();
    // An emptied edit stays empty: OK names it rather than taking 0.
    const QString clean = edit->text().isEmpty() ? QString() : ToQString(CleanNumberText(FromQString(edit->text())));
    if (clean != edit->text()) {
        // Without the blocker this setText would call the handler again from within itself. The
        // caret is put back because setText moves it to the end.
        const QSignalBlocker block(edit);
        edit->setText(clean);
        edit->setCursorPosition(std::min(caret, int(clean.size())));
    }
    // What the page fills in is not written back: a stored length keeps its units.
    if (settingsMode_ && store_ && !loading_ && !clean.isEmpty())
        store_->SetInteger(LengthDefs[size_t(length)].SettingsId, Units(length));
    // A width or height typed by the user no longer belongs to a named format, so the list goes to
    // entry 0. setCurrentIndex does not fire activated, so ApplyPaperFormat does not run and
    // replace the typed size.
    if ((length == lenWidth || length == lenHeight) && guard_ && !loading_)
        FormatComboBox->setCurrentIndex(0);
    if (!loading_)
        UpdatePreview();
}

// The store is borrowed and must stay alive as long as the page may write to it. A null store
// leaves the controls unchanged and turns writing off.
void TScoreOption_Page_Frame::LoadFromConfig(TConfigFile *store)
{
    store_ = store;
    settingsMode_ = true;
    if (!store)
        return;
    // While this is set, EditChanged neither writes the lengths back nor redraws; one
    // UpdatePreview at the end covers them all.
    loading_ = true;
    for (size_t i = 0; i < LengthDefs.size(); ++i)
        SetLength(TLength(i), StoreInteger(*store, LengthDefs[i].SettingsId, LengthDefs[i].Default));
    const bool portrait = StoreBoolean(*store, idPortrait, true);
    HochCheck->setChecked(portrait);
    QuerCheck->setChecked(!portrait);
    FormatComboBox->setCurrentIndex(StoreInteger(*store, idFormat, 2));
    // The store counts layouts from 1 and the list from 0, so a stored 2 selects index 1.
    // LayoutComboBoxChange adds the 1 again.
    LayoutComboBox->setCurrentIndex(StoreInteger(*store, idLayout, 2) - 1);
    guard_ = false;
    // Needs orientation and format to be set already. For a named paper it replaces the width and
    // height read above with the paper's own size; entry 0 reads them from the store again.
    ApplyPaperFormat();
    guard_ = true;
    loading_ = false;
    // The settings mode neither reads nor writes this option, so its check box is shown for a
    // score alone.
    ersteSeiteLeerCheck->hide();
    UpdatePreview();
}

// Shows the score's page from Work.Page and Work.Section, which must be set. Width and height are
// not filled with the other lengths, because ApplyPaperFormat sets them from the format.
void TScoreOption_Page_Frame::LoadFromSection()
{
    settingsMode_ = false;
    const TLayoutPageValues &page = Work.Page;
    const TPrintSectionData &s = *Work.Section;
    loading_ = true;
    SetLength(lenTop, page.TM);
    SetLength(lenBottom, page.BM);
    SetLength(lenLeft, page.LM);
    SetLength(lenRight, page.RM);
    SetLength(lenHead, s.FirstHH);
    SetLength(lenNextHead, s.NextHH);
    SetLength(lenFoot, s.FoodHigh);
    SetLength(lenTitleDist, s.SpaceTop);
    SetLength(lenCommentDist, s.SpaceBottom);
    SetLength(lenSystemDist, s.yToNextSys);
    HochCheck->setChecked(page.Portrait);
    QuerCheck->setChecked(!page.Portrait);
    if (page.Layout <= 2)
        LayoutComboBox->setCurrentIndex(page.Layout);
    // For a layout above 2 the list keeps its earlier selection. Remembering that index lets
    // SaveToSection tell a new choice from an untouched list.
    shownLayout_ = LayoutComboBox->currentIndex();
    // An index outside the list selects nothing. ApplyPaperFormat then takes A4, and SaveToSection
    // leaves page.PT alone.
    FormatComboBox->setCurrentIndex(page.PT);
    guard_ = false;
    ApplyPaperFormat();
    guard_ = true;
    // A format's size that shows as the score's own keeps the score's units.
    for (auto [length, units] : {std::pair{lenWidth, page.PWith}, std::pair{lenHeight, page.PHeight}})
        if (edits_[size_t(length)]->text() == ToQString(UnitsToMmText(units))) {
            // Otherwise saving an untouched page would replace the score's size with the format's
            // units, although both show the same text.
            shownText_[size_t(length)] = edits_[size_t(length)]->text();
            shownUnits_[size_t(length)] = units;
        }
    loading_ = false;
    ersteSeiteLeerCheck->setVisible(true);
    ersteSeiteLeerCheck->setChecked(s.FirstEmpty);
    UpdatePreview();
}

// Copies the controls into Work.Page and Work.Section. Untouched lengths come back with their
// exact units, while an empty edit would be saved as 0; EmptyLength finds such edits among paper
// size and margins.
void TScoreOption_Page_Frame::SaveToSection()
{
    TLayoutPageValues &page = Work.Page;
    TPrintSectionData &s = *Work.Section;
    page.TM = Units(lenTop);
    page.BM = Units(lenBottom);
    page.LM = Units(lenLeft);
    page.RM = Units(lenRight);
    s.FirstHH = Units(lenHead);
    s.NextHH = Units(lenNextHead);
    s.FoodHigh = Units(lenFoot);
    s.SpaceTop = Units(lenTitleDist);
    s.SpaceBottom = Units(lenCommentDist);
    s.yToNextSys = Units(lenSystemDist);
    page.PWith = Units(lenWidth);
    page.PHeight = Units(lenHeight);
    page.Portrait = HochCheck->isChecked();
    // A format index the list does not hold stays as the score has it.
    if (FormatComboBox->currentIndex() >= 0)
        page.PT = FormatComboBox->currentIndex();
    // A layout the list does not hold stays as the score has it until another is chosen.
    const int layout = LayoutComboBox->currentIndex();
    // A layout of 5 stays 5 while the list is untouched. Otherwise indexes 0 and 1 are stored as
    // they are and anything else, including no selection, as 2.
    if (page.Layout <= 2 || layout != shownLayout_)
        page.Layout = uint8_t(layout == 0 || layout == 1 ? layout : 2);
    s.FirstEmpty = ersteSeiteLeerCheck->isChecked();
}

void TScoreOption_Page_Frame::RestrictForTapePanel()
{
    HideAllControls(*PageGroupBox);
}

// Returns the first empty edit in screen order, or null if there is none. Paper size and the four
// margins are checked; heads and distances may stay empty and then count as 0.
QLineEdit *TScoreOption_Page_Frame::EmptyLength() const
{
    for (TLength length : {lenWidth, lenHeight, lenTop, lenBottom, lenLeft, lenRight})
        if (edits_[size_t(length)]->text().isEmpty())
            return edits_[size_t(length)];
    return nullptr;
}

// Finds the caption that belongs to an edit, such as one returned by EmptyLength, and drops one
// trailing colon so that it can stand in a message. An unknown edit gives an empty string.
QString TScoreOption_Page_Frame::LengthName(const QLineEdit *edit) const
{
    for (size_t i = 0; i < edits_.size(); ++i)
        if (edits_[i] == edit) {
            QString text = labels_[i]->text();
            if (text.endsWith(QLatin1Char(':')))
                text.chop(1);
            return text;
        }
    return {};
}

// Sets width and height from the chosen format and the orientation. Callers switch guard_ off
// first, because SetLength runs EditChanged, which would otherwise set the format to user-defined.
void TScoreOption_Page_Frame::ApplyPaperFormat()
{
    // A format the list does not hold takes the A4 size, as any other index.
    const int index = FormatComboBox->currentIndex() < 0 ? 2 : FormatComboBox->currentIndex();
    if (index == 0) {
        // A user-defined page keeps its size whatever the orientation.
        if (settingsMode_ && store_) {
            // 1612 and 1613 are the width and height settings of LengthDefs, with the same default
            // of 590.
            SetLength(lenWidth, StoreInteger(*store_, 1612, 590));
            SetLength(lenHeight, StoreInteger(*store_, 1613, 590));
        } else if (!settingsMode_) {
            // In score mode, choosing the user-defined entry brings back the score's own size, not
            // one typed since.
            SetLength(lenWidth, Work.Page.PWith);
            SetLength(lenHeight, Work.Page.PHeight);
        }
    } else {
        // Index 3 reads FormatPapers[2], which is A5. An index outside 1 to 5 reads element 1, A4.
        const TPaperSize paper =
            PaperSizeTable[FormatPapers[size_t(index >= 1 && index <= 5 ? index - 1 : 1)]];
        int32_t width = paper.Width, height = paper.Height;
        // Swaps the sides if the paper's shape does not fit the wanted orientation. A4 is higher
        // than wide, so with HochCheck off the test is false != true and the page becomes 297 mm
        // wide and 210 mm high.
        if (HochCheck->isChecked() != (height >= width))
            std::swap(width, height);
        SetLength(lenWidth, width);
        SetLength(lenHeight, height);
    }
    // Writes a format the user has chosen together with its size. A load also comes through here,
    // but loading_ keeps it from changing the store.
    if (settingsMode_ && store_ && !loading_) {
        store_->SetInteger(idFormat, FormatComboBox->currentIndex());
        store_->SetInteger(1612, Units(lenWidth));
        store_->SetInteger(1613, Units(lenHeight));
    }
}

// Each SetLength that changes a text redraws the preview, the first with the new width beside the
// old height. The last call shows the final state, also when neither text changed.
void TScoreOption_Page_Frame::FormatComboBoxChange()
{
    guard_ = false;
    ApplyPaperFormat();
    guard_ = true;
    UpdatePreview();
}

// Stores the layout counted from 1, then picks the caption pair for the side margins: entries 2
// and 3 of sideTexts_ for index 1, else 0 and 1.
void TScoreOption_Page_Frame::LayoutComboBoxChange()
{
    const int index = LayoutComboBox->currentIndex();
    if (settingsMode_ && store_)
        store_->SetInteger(idLayout, index + 1);
    RandLinksLabel->setText(sideTexts_[index == 1 ? 2 : 0]);
    RandRechtsLabel->setText(sideTexts_[index == 1 ? 3 : 1]);
    UpdatePreview();
}

// Turns a named paper by exchanging width and height, but not if they already fit the orientation
// or are equal.
void TScoreOption_Page_Frame::Turn(bool portrait)
{
    // guard_ stays on here, so setting the new width and height makes EditChanged switch the list
    // to entry 0. The index is kept to be put back afterwards.
    const int format = FormatComboBox->currentIndex();
    const int32_t width = Units(lenWidth), height = Units(lenHeight);
    // A user-defined page keeps its size.
    if (format != 0 && (portrait ? height < width : height > width)) {
        // Both texts are copied before either edit changes. The remembered texts and units are
        // exchanged before setText, so when EditChanged runs, Units finds the text that moved and
        // returns its exact units rather than a converted value.
        const QString widthText = BreiteEdit->text(), heightText = HoeheEdit->text();
        std::swap(shownText_[lenWidth], shownText_[lenHeight]);
        std::swap(shownUnits_[lenWidth], shownUnits_[lenHeight]);
        BreiteEdit->setText(heightText);
        HoeheEdit->setText(widthText);
    }
    // The swap went through the width and height handlers.
    FormatComboBox->setCurrentIndex(format);
    if (settingsMode_ && store_)
        store_->SetBoolean(idPortrait, portrait);
    // Must follow the restored format, because the preview is told whether the size is
    // user-defined.
    UpdatePreview();
}

void TScoreOption_Page_Frame::HochCheckClick()
{
    Turn(true);
}

void TScoreOption_Page_Frame::QuerCheckClick()
{
    Turn(false);
}

// Reads the controls rather than the store, so it works in both modes and also shows values not
// yet saved. The lengths are passed by position, with the next head before the first head and the
// system distance before the foot, unlike the order used for loading. An empty edit counts as 0.
void TScoreOption_Page_Frame::UpdatePreview()
{
    PrintPaper->SetAllValues(HochCheck->isChecked() ? 0 : 1, Units(lenTop), Units(lenBottom), Units(lenLeft),
                             Units(lenRight), Units(lenNextHead), Units(lenHead), Units(lenSystemDist), Units(lenFoot),
                             Units(lenWidth),
                             Units(lenHeight), LayoutComboBox->currentIndex(), 1, true,
                             FormatComboBox->currentIndex() == 0);
}
