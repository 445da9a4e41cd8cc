/*
 * Edits the entries of a channel table list one at a time, through a working copy. Activating a
 * row in the list box leads to SelectEntry, which fills copy_ and the controls; the controls write
 * their changes into copy_, and CtabSaveBttnChange carries them back to the list. While an entry
 * is open the list and the layout conversion are disabled, so the row index and the copy stay
 * matched. Code that fills controls sets filling_ first, since Qt reports those changes with the
 * same signals as the user's. One set of rule controls serves the plain table, the three ranges
 * and the extension bytes.
 */
#include "styles/windows/stylesectioneditor.h"

#include "controls/controlstyle.h"
#include "controls/dialogs/dialogcolours.h"
#include "controls/widgethelpers.h"
#include "document/stylesections.h"
#include "foundation/codepage.h"
#include "foundation/colors.h"
#include "foundation/styletables.h"
#include "foundation/translate.h"
#include "platform/canvas/canvas.h"
#include "platform/canvas/surfaces.h"
#include "styles/windows/stylesectiondlgs.h"
#include "styles/model/stylesectionrules.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabBar>

#include <algorithm>

namespace {

enum : int32_t {
    txFormEditorCaption = 12850,
    txFormSaveCtab = 12851,
    txFormChordMute = 12855,
    txFormNoteMute = 12856,
    txFormSaveAndClose = 12857,
    txFormAbort = 12858,
};

// The rule fields in the order of a range block.
enum : int { rfNTR, rfNTT, rfHighestKey, rfLowLimit, rfHighLimit, rfRTR };

// Counted from 0, behind the three range tabs whose indices address copy_->Ranges directly.
constexpr int CasmExtensionTab = 3;
constexpr int CasmListWidth = 860;

QString CasmUiText(int32_t id)
{
    return ToQString(TranslateE(id));
}

QString CasmBytes(const std::string &text)
{
    return ToQString(text);
}

// Replaces the items with the first count names. Clearing and adding change the current index and
// emit its signal, so once the handlers are connected the caller must have filling_ set.
template <size_t N>
void CasmSetItems(QComboBox &combo, const std::array<const char *, N> &names, size_t count = N)
{
    combo.clear();
    for (size_t i = 0; i < std::min(count, N); ++i)
        combo.addItem(QString::fromLatin1(names[i]));
}

// A byte shown in a list: 0 outside it (the byte itself stays).
void CasmShowIndex(QComboBox &combo, int value)
{
    combo.setCurrentIndex(value >= 0 && value < combo.count() ? value : 0);
}

// The lists' small font, 10 pixels high.
void CasmSetCanvasFont(TWOX_Canvas &canvas, const QWidget &widget, uint32_t colour)
{
    canvas.SetFont(FromQString(widget.font().family()), 8, colour, 0);
    canvas.SetFontHeight(10);
}

// A text wider than its room, cut and ended in an ellipsis.
std::string CasmFitted(TWOX_Canvas &canvas, std::string text, int room)
{
    if (canvas.TextWidth(text) <= room)
        return text;
    static const std::string ellipsis = Utf8ToCodePage("\u2026");
    // The ellipsis is measured along with the text. If even one letter does not fit, the loop ends
    // on an empty text and the ellipsis alone is returned.
    while (!text.empty() && canvas.TextWidth(text + ellipsis) > room)
        text.pop_back();
    return text + ellipsis;
}

// The room kept free before the next column.
constexpr int CasmColumnGap = 6;

// X is the left edge of the text, or its right edge when Right is set.
struct TCasmHeaderText {
    int X;
    bool Right;
    const char *Text;
};

constexpr TCasmHeaderText CasmHeaderTexts[] = {
    {5, false, "Section"}, {72, true, "Src"},   {100, true, "Dst"},   {112, false, "Name"},  {172, false, "Root"},
    {196, false, "Type"},  {232, false, "NTR"}, {268, false, "NTT"},  {318, false, "RTR"},   {386, false, "Key"},
    {414, false, "Low"},   {460, false, "High"}, {506, false, "LoMid"}, {546, false, "HiMid"}, {584, false, "Ext"},
    {690, false, "NMute"}, {730, false, "CMute"}, {770, false, "Cntt"}, {793, false, "Auto"},  {821, false, "Edit"},
};

void CasmRowTextOut(TWOX_Canvas &canvas, int x, bool right, int baseline, const std::string &text)
{
    canvas.SetTextAlign(uint16_t((right ? taRight : taLeft) | taBaseline));
    canvas.TextOut(x, baseline, text);
}

} // namespace

// ---- Header ----

TCasmListHeader::TCasmListHeader(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CASMListHeader"));
}

void TCasmListHeader::Paint(TWOX_Canvas &canvas)
{
    CasmSetCanvasFont(canvas, *this, WinFromColor(palette().color(QPalette::WindowText)));
    canvas.SetBkMode(1);
    for (const TCasmHeaderText &column : CasmHeaderTexts)
        CasmRowTextOut(canvas, column.X, column.Right, height() - 3, column.Text);
}

void TCasmListHeader::paintEvent(QPaintEvent *)
{
    TVcl_Canvas canvas(this);
    Paint(canvas);
}

// ---- List box ----

TCasmListBox::TCasmListBox(QWidget *parent) : QAbstractScrollArea(parent)
{
    setObjectName(QStringLiteral("CASMListBox"));
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setBackgroundRole(QPalette::Base);
    verticalScrollBar()->setSingleStep(1);
}

// No list counts as an empty one, so the other methods need no null check before they ask for a
// row.
int TCasmListBox::Count() const
{
    return list_ ? list_->Count() : 0;
}

// The list is not copied, so it must live as long as it is shown here. The first row becomes
// current, or -1 when there is none.
void TCasmListBox::SetList(const TCASM_CtabList *list)
{
    list_ = list;
    current_ = Count() > 0 ? 0 : -1;
    UpdateScrollRange();
    viewport()->update();
}

void TCasmListBox::UpdateScrollRange()
{
    // Only whole rows count, and at least one, so a very low viewport still gives a page step.
    // With 30 entries and 13 rows shown, the scroll bar runs from 0 to 17.
    const int shown = std::max(1, viewport()->height() / RowHeight);
    verticalScrollBar()->setPageStep(shown);
    verticalScrollBar()->setRange(0, std::max(0, Count() - shown));
}

// Makes a row current and scrolls just far enough to show it. With rows 5 to 17 visible, row 18
// sets the scroll bar to 6 and row 3 sets it to 3.
void TCasmListBox::SetCurrentRow(int row)
{
    // Needed before the clamp, whose upper bound would be -1 on an empty list.
    if (Count() == 0)
        return;
    // The clamp lets the key handler pass rows beyond either end, such as -1 for Up on the first
    // row.
    current_ = std::clamp(row, 0, Count() - 1);
    const int first = verticalScrollBar()->value();
    const int shown = std::max(1, viewport()->height() / RowHeight);
    if (current_ < first)
        verticalScrollBar()->setValue(current_);
    else if (current_ >= first + shown)
        verticalScrollBar()->setValue(current_ - shown + 1);
    viewport()->update();
}

int TCasmListBox::RowAt(QPoint p) const
{
    const int row = verticalScrollBar()->value() + p.y() / RowHeight;
    // The sign of y is tested separately because the division rounds towards zero: a point just
    // above the viewport would otherwise count as the first visible row.
    return p.y() >= 0 && row < Count() ? row : -1;
}

QRect TCasmListBox::RowRect(int row) const
{
    // In viewport coordinates, so a row scrolled out above has a negative top.
    return {0, (row - verticalScrollBar()->value()) * RowHeight, viewport()->width(), RowHeight};
}

// To be called after the entries of the list were changed from outside. A current row that no
// longer exists moves to the last one, or to -1 in an empty list.
void TCasmListBox::Repaint()
{
    if (current_ >= Count())
        current_ = Count() - 1;
    UpdateScrollRange();
    viewport()->update();
}

void TCasmListBox::Paint(TWOX_Canvas &canvas, int width, int height)
{
    const QPalette &colours = palette();
    // The list is disabled while an entry is edited, and the greyed colours show it.
    const QPalette::ColorGroup group = isEnabled() ? QPalette::Active : QPalette::Disabled;
    const uint32_t base = WinFromColor(colours.color(group, QPalette::Base));
    const uint32_t text = WinFromColor(colours.color(group, QPalette::Text));
    const uint32_t line = WinFromColor(colours.color(group, QPalette::Mid));
    canvas.SetBrush(0, base);
    canvas.FillRect({0, 0, width, height});
    canvas.SetBkMode(1);
    // The scroll bar counts rows, not pixels, so its value is the first row to draw. The loop
    // stops at the first row that starts below the area; a row cut by the lower edge is still
    // drawn.
    for (int row = verticalScrollBar()->value(); row < Count(); ++row) {
        const int top = (row - verticalScrollBar()->value()) * RowHeight;
        if (top >= height)
            break;
        const int bottom = top + RowHeight;
        const bool selected = row == current_;
        if (selected) {
            canvas.SetBrush(0, 0x000000);
            canvas.FillRect({0, top, width, bottom});
        }
        // Set for each row, because the text colour is part of the font setting and the current
        // row is white on black.
        CasmSetCanvasFont(canvas, *this, selected ? 0xFFFFFF : text);
        const std::vector<TCasmRowText> cells = CasmRowTexts(*list_->Entry(row));
        for (size_t i = 0; i < cells.size(); ++i) {
            // A text stops short of the next column.
            const int room =
                i + 1 < cells.size() && !cells[i].Right ? cells[i + 1].X - cells[i].X - CasmColumnGap : width;
            // A left-aligned text at 112 with its neighbour at 172 gets 54 pixels. Right-aligned
            // texts and the last one are measured against the whole width.
            CasmRowTextOut(canvas, cells[i].X, cells[i].Right, bottom - 2, CasmFitted(canvas, cells[i].Text, room));
        }
        canvas.SetBrush(0, base);
        canvas.DrawLine(0, bottom - 1, width, bottom - 1, line);
    }
}

void TCasmListBox::paintEvent(QPaintEvent *)
{
    TVcl_Canvas canvas(viewport());
    Paint(canvas, viewport()->width(), viewport()->height());
}

void TCasmListBox::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    // The number of whole rows depends on the viewport's height, so page step and range are worked
    // out again.
    UpdateScrollRange();
}

void TCasmListBox::mousePressEvent(QMouseEvent *event)
{
    if (const int row = RowAt(event->position().toPoint()); row >= 0)
        SetCurrentRow(row);
}

void TCasmListBox::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (const int row = RowAt(event->position().toPoint()); row >= 0) {
        // The row becomes current before the signal goes out, so the highlight stands on the entry
        // the form opens.
        SetCurrentRow(row);
        Q_EMIT Activated(row);
    }
}

void TCasmListBox::keyPressEvent(QKeyEvent *event)
{
    const int page = std::max(1, viewport()->height() / RowHeight);
    switch (event->key()) {
    case Qt::Key_Up: SetCurrentRow(current_ - 1); break;
    case Qt::Key_Down: SetCurrentRow(current_ + 1); break;
    case Qt::Key_PageUp: SetCurrentRow(current_ - page); break;
    case Qt::Key_PageDown: SetCurrentRow(current_ + page); break;
    case Qt::Key_Home: SetCurrentRow(0); break;
    case Qt::Key_End: SetCurrentRow(Count() - 1); break;
    // Handled here, Enter does not travel on to the dialog as a press of its default button. On an
    // empty list current_ is -1 and nothing is activated.
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (current_ >= 0)
            Q_EMIT Activated(current_);
        break;
    // The base class leaves keys it does not use to the parent, which is how Escape still reaches
    // the dialog.
    default: QAbstractScrollArea::keyPressEvent(event); return;
    }
}

// ---- The editor ----

TCASMForm::TCASMForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CASMForm"));
    setWindowTitle(CasmUiText(txFormEditorCaption));
    ApplyDialogColours(*this);
    BuildControls();
    // Only possible once the controls exist: it empties and disables them until an entry is
    // opened.
    SelectEntry(-1);
}

TCASMForm::~TCASMForm()
{
    // The controls go after the form: the focus leaving them as they are
    // freed must not reach the form's handlers.
    for (QWidget *control : findChildren<QWidget *>())
        control->blockSignals(true);
}

// Creates every control once, including those that share a place; FillRuleLists and ShowRules
// later decide which are visible. The signals are connected after the lists are filled, so filling
// them here reaches no handler.
void TCASMForm::BuildControls()
{
    auto label = [this](const char *name, const QString &text, int x, int y, int w) {
        auto *l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(name));
        l->setGeometry(x, y, w, 18);
        return l;
    };
    auto combo = [this](const char *name, int x, int y, int w) {
        auto *c = new QComboBox(this);
        c->setObjectName(QString::fromLatin1(name));
        c->setGeometry(x, y, w, 24);
        return c;
    };
    auto spin = [this](const char *name, int x, int y, int w, int maximum) {
        auto *s = new QSpinBox(this);
        s->setObjectName(QString::fromLatin1(name));
        s->setGeometry(x, y, w, 24);
        s->setRange(0, maximum);
        return s;
    };
    auto button = [this](const char *name, const QString &text, int x, int y, int w) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(x, y, w, 26);
        // Push buttons in a dialog are auto-default otherwise, and Enter in the name field would
        // press one of them.
        b->setAutoDefault(false);
        return b;
    };
    auto check = [this](const char *name, const char *text, int x, int y, int w) {
        auto *c = new QCheckBox(QString::fromLatin1(text), this);
        c->setObjectName(QString::fromLatin1(name));
        c->setGeometry(x, y, w, 22);
        return c;
    };

    // The entry: section, name, channels and the chord it was recorded in.
    sektionName_ = label("SektionName", QString(), 8, 12, 90);
    label("NameLabel", QStringLiteral("Name"), 104, 12, 40);
    nameEdit_ = new QLineEdit(this);
    nameEdit_->setObjectName(QStringLiteral("NameEdit"));
    nameEdit_->setGeometry(146, 9, 90, 24);
    nameEdit_->setMaxLength(8);
    label("SourceChnLabel", QStringLiteral("Source"), 246, 12, 50);
    sourceChnCombo_ = combo("SourceChnCombo", 298, 9, 56);
    label("OutChnLabel", QStringLiteral("Out"), 362, 12, 30);
    outChnBox_ = combo("OutChnBox", 394, 9, 56);
    // The items read 1 to 16 while the stored byte is the index: channel 10 is kept as 9.
    for (int c = 1; c <= 16; ++c) {
        sourceChnCombo_->addItem(QString::number(c));
        outChnBox_->addItem(QString::number(c));
    }
    label("ChordRootLabel", QStringLiteral("Root"), 460, 12, 36);
    chordRootCombo_ = combo("ChordRootCombo", 498, 9, 60);
    CasmSetItems(*chordRootCombo_, CasmNoteNames);
    label("ChordTypeLabel", QStringLiteral("Type"), 568, 12, 36);
    chordTypeCombo_ = combo("ChordTypeCombo", 606, 9, 120);
    chordTypeCombo_->clear();
    // Added in table order, so the index in the box is the chord type byte itself.
    for (size_t type = 0; type < CasmChordTypeNames.size(); ++type)
        chordTypeCombo_->addItem(CasmChordTypeText(type));
    ctabPanel_ = label("CtabPanel", QString(), 740, 12, 50);
    ctabPanel_->setAlignment(Qt::AlignCenter);
    ctabPanel_->setFrameShape(QFrame::Panel);
    ctabPanel_->setFrameShadow(QFrame::Sunken);

    // The rules of the Ctab block or of the active Ctb2 range.
    ctabTabControl_ = new QTabBar(this);
    ctabTabControl_->setObjectName(QStringLiteral("CtabTabControl"));
    // The order matters: the first three indices select copy_->Ranges, the fourth is
    // CasmExtensionTab.
    for (const char *tab : {"Ctb2 lo", "Ctb2 mid", "Ctb2 hi", "Extension"})
        ctabTabControl_->addTab(QString::fromLatin1(tab));
    ctabTabControl_->setGeometry(8, 40, 420, 26);
    changeCtabBttn_ = button("ChangeCtabBttn", QStringLiteral("Ctab <-> Ctb2"), 740, 40, 112);
    constexpr int ruleX[6] = {8, 120, 260, 380, 470, 560};
    for (int i = 0; i < 6; ++i)
        ruleLabels_[size_t(i)] = label(("RuleLabel" + std::to_string(i + 1)).c_str(), QString(), ruleX[i], 72, 86);
    ntrComboBox_ = combo("NTRComboBox", ruleX[0], 90, 104);
    nttComboBox_ = combo("NTTComboBox", ruleX[1], 90, 132);
    rtrComboBox_ = combo("RTRComboBox", ruleX[2], 90, 112);
    highestKeyComboBox_ = combo("HighestKeyComboBox", ruleX[3], 90, 80);
    CasmSetItems(*highestKeyComboBox_, CasmNoteNames);
    // The four byte fields lie exactly where the four rule boxes are, and ShowRules shows one
    // group or the other. Their names become Byte40Spin to Byte43Spin.
    for (int i = 0; i < 4; ++i)
        byteSpins_[size_t(i)] = spin(("Byte4" + std::to_string(i) + "Spin").c_str(), ruleX[i], 90, 80, 255);
    // These two limits stay visible on the Extension tab, where they hold the fifth and sixth
    // extension byte.
    highLimitSpin_ = spin("HighLimitSpin", ruleX[4], 90, 80, 127);
    lowLimitSpin_ = spin("LowLimitSpin", ruleX[5], 90, 80, 127);
    bassOnCheckBox_ = check("BassOnCheckBox", "Bass on", 8, 120, 100);
    loMidLabel_ = label("LoMidLabel", QStringLiteral("Lo mid note"), 660, 72, 86);
    hiMidLabel_ = label("HiMidLabel", QStringLiteral("Hi mid note"), 756, 72, 86);
    ctb2LoSpin_ = spin("Ctb2LoSpin", 660, 90, 80, 127);
    ctb2HiSpin_ = spin("Ctb2HiSpin", 756, 90, 80, 127);

    // Mutes, flags and the entry's buttons.
    noteMuteBttn_ = button("NoteMuteBttn", CasmUiText(txFormNoteMute) + QStringLiteral("..."), 8, 150, 120);
    chordBttn_ = button("ChordBttn", CasmUiText(txFormChordMute) + QStringLiteral("..."), 136, 150, 120);
    autostartCheckBox_ = check("AutostartCheckBox", "Autostart", 270, 152, 100);
    editableCheckBox_ = check("EditableCheckBox", "Editable", 374, 152, 90);
    label("CnttLabel", QStringLiteral("Cntt"), 470, 155, 34);
    cnttSpin_ = spin("CnttSpin", 506, 151, 64, 255);
    ctabSaveBttn_ = button("CtabSaveBttn", CasmUiText(txFormSaveCtab), 640, 150, 104);
    ctabAbortBttn_ = button("CtabAbortBttn", CasmUiText(txFormAbort), 752, 150, 104);

    header_ = new TCasmListHeader(this);
    header_->setGeometry(8, 186, CasmListWidth, 16);
    listBox_ = new TCasmListBox(this);
    listBox_->setGeometry(8, 202, CasmListWidth, 13 * 20 + 4);
    totalLabel_ = label("TotalLabel", QString(), 8, 480, 480);
    QPushButton *close = button("CloseBttn", CasmUiText(txFormSaveAndClose), 640, 476, 112);
    QPushButton *abort = button("AbortBttn", CasmUiText(txFormAbort), 760, 476, 108);
    setFixedSize(CasmListWidth + 16, 512);
    // A screen lower than the form with its frame shortens the list by whole
    // rows, which then scroll.
    if (const int lack = height() - WindowRoomOnScreen(*this).height(); lack > 0) {
        // Rounded up to whole rows of 20: a lack of 45 pixels takes off 3 rows, 60 pixels. At most
        // 8 rows go, which leaves 104 of the list's 264 pixels.
        const int less = std::min(8, (lack + 19) / 20) * 20;
        listBox_->resize(listBox_->width(), listBox_->height() - less);
        for (QWidget *below : std::initializer_list<QWidget *>{totalLabel_, close, abort})
            below->move(below->x(), below->y() - less);
        setFixedSize(width(), height() - less);
    }

    connect(listBox_, &TCasmListBox::Activated, this, [this](int row) { SelectEntry(row); });
    connect(nameEdit_, &QLineEdit::editingFinished, this, &TCASMForm::NameEditExit);
    // The handlers from here on write to the working copy only. They do nothing without an open
    // entry or during filling, and they skip index -1, which a combo box reports when it is
    // cleared.
    connect(outChnBox_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (copy_ && !filling_ && index >= 0)
            copy_->OutChn = uint8_t(index);
    });
    connect(chordRootCombo_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (copy_ && !filling_ && index >= 0)
            copy_->ChordRoot = uint8_t(index);
    });
    connect(chordTypeCombo_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (copy_ && !filling_ && index >= 0)
            copy_->ChordType = uint8_t(index);
    });
    connect(ctb2LoSpin_, &QSpinBox::valueChanged, this, [this](int value) {
        if (copy_ && !filling_)
            copy_->LoMidNote = uint8_t(value);
    });
    connect(ctb2HiSpin_, &QSpinBox::valueChanged, this, [this](int value) {
        if (copy_ && !filling_)
            copy_->HiMidNote = uint8_t(value);
    });
    for (size_t i = 0; i < byteSpins_.size(); ++i)
        connect(byteSpins_[i], &QSpinBox::valueChanged, this, [this, i](int value) {
            if (copy_ && !filling_)
                copy_->Extension[i] = uint8_t(value);
        });
    connect(highLimitSpin_, &QSpinBox::valueChanged, this, [this](int value) { RuleChanged(rfHighLimit, value); });
    connect(lowLimitSpin_, &QSpinBox::valueChanged, this, [this](int value) { RuleChanged(rfLowLimit, value); });
    connect(ntrComboBox_, &QComboBox::currentIndexChanged, this, [this](int index) { RuleChanged(rfNTR, index); });
    // The NTT box and the bass tick share one handler because both end up in the same byte.
    connect(nttComboBox_, &QComboBox::currentIndexChanged, this, [this] { NTTChanged(); });
    connect(bassOnCheckBox_, &QCheckBox::toggled, this, [this] { NTTChanged(); });
    connect(rtrComboBox_, &QComboBox::currentIndexChanged, this, [this](int index) { RuleChanged(rfRTR, index); });
    connect(highestKeyComboBox_, &QComboBox::currentIndexChanged, this,
            [this](int index) { RuleChanged(rfHighestKey, index); });
    // Changing the tab only needs a new display: each edit was stored in the copy when it was
    // made, so nothing has to be saved from the old tab.
    connect(ctabTabControl_, &QTabBar::currentChanged, this, [this] {
        if (copy_ && !filling_)
            ShowRules();
    });
    connect(noteMuteBttn_, &QPushButton::clicked, this, &TCASMForm::NoteMuteBttnClick);
    connect(chordBttn_, &QPushButton::clicked, this, &TCASMForm::ChordBttnClick);
    connect(ctabSaveBttn_, &QPushButton::clicked, this, &TCASMForm::CtabSaveBttnChange);
    connect(ctabAbortBttn_, &QPushButton::clicked, this, &TCASMForm::CtabAbortBttnChange);
    connect(changeCtabBttn_, &QPushButton::clicked, this, &TCASMForm::ChangeCtabBttnClick);
    connect(close, &QPushButton::clicked, this, &TCASMForm::CloseBttnClick);
    // The result alone tells the caller of the abort: entries saved earlier and a conversion
    // already stand in the list by then.
    connect(abort, &QPushButton::clicked, this, [this] { done(3); });

    // Read-only: the source channel, the editable byte and the editor's count
    // are shown, never changed.
    sourceChnCombo_->setEnabled(false);
    editableCheckBox_->setEnabled(false);
    cnttSpin_->setEnabled(false);
    // The form grows with the font as far as the screen holds it.
    ScaleForm(this, FontScaleOnScreen(*this, width(), height()));
}

// The form works directly on the list given here, so it must outlive the form's use of it; null
// empties the form. An entry still open from the previous list is dropped unsaved, as its index
// would not fit the new one.
void TCASMForm::SetCtabList(TCASM_CtabList *list)
{
    list_ = list;
    FillRuleLists(list_ && list_->CtabType != 0);
    SelectEntry(-1);
    listBox_->SetList(list_);
    ShowTotal();
}

void TCASMForm::ShowTotal()
{
    // A list marked as mixed gets a red message in place of the count. The colour is set in both
    // branches, because the label may still be red from an earlier list.
    if (list_ && list_->CtabType == TCASM_CtabList::MixedKinds) {
        totalLabel_->setText(ToQString(TranslateE(17141)));
        SetTextColour(*totalLabel_, QColor(255, 0, 0));
    } else {
        totalLabel_->setText(ToQString(TranslateE(17142)).arg(list_ ? list_->Count() : 0));
        SetTextColour(*totalLabel_, QColor());
    }
}

// Sets the rule controls up for one layout: the choices in the lists, the captions and what is
// visible. It leaves the range view showing, not the extension bytes; with an entry open,
// ShowRules has to follow to match the active tab.
void TCASMForm::FillRuleLists(bool ctb2)
{
    // The old value is put back at the end instead of false, because SelectEntry calls this while
    // it is filling itself and must stay guarded afterwards.
    const bool was = std::exchange(filling_, true);
    ctabPanel_->setText(QString::fromLatin1(ctb2 ? "Ctb2" : "Ctab"));
    // A Ctb2 table offers three NTR choices, a plain one only the first two.
    CasmSetItems(*ntrComboBox_, NTRNames, ctb2 ? 3 : 2);
    if (ctb2)
        CasmSetItems(*nttComboBox_, Ctb2NTTNames);
    else
        CasmSetItems(*nttComboBox_, CtabNTTNames);
    CasmSetItems(*rtrComboBox_, RTRNames);
    for (QWidget *control : std::initializer_list<QWidget *>{ctabTabControl_, loMidLabel_, hiMidLabel_, ctb2LoSpin_,
                                                             ctb2HiSpin_, bassOnCheckBox_})
        control->setVisible(ctb2);
    static constexpr const char *names[6] = {"NTR", "NTT", "RTR", "HighestKey", "HighLimit", "LowLimit"};
    for (size_t i = 0; i < 6; ++i)
        ruleLabels_[i]->setText(QString::fromLatin1(names[i]));
    for (QSpinBox *byte : byteSpins_)
        byte->setVisible(false);
    for (QWidget *rule : std::initializer_list<QWidget *>{ntrComboBox_, nttComboBox_, rtrComboBox_, highestKeyComboBox_})
        rule->setVisible(true);
    filling_ = was;
}

int TCASMForm::ActiveTab() const
{
    // A tab bar without a current tab reports -1, which must not become an array index.
    return std::max(0, ctabTabControl_->currentIndex());
}

bool TCASMForm::OnExtensionTab() const
{
    // The layout is tested as well: the tab bar is merely hidden for a plain table and may still
    // stand on the fourth tab from an earlier entry.
    return copy_ && copy_->IsCtb2 && ActiveTab() == CasmExtensionTab;
}

// Brings the rule controls in line with the copy and the active tab. It runs when an entry opens,
// when the tab changes and when the NTR of a Ctb2 range changes; it only displays, the copy is not
// altered.
void TCASMForm::ShowRules()
{
    if (!copy_)
        return;
    const bool was = std::exchange(filling_, true);
    const bool ctb2 = copy_->IsCtb2;
    const bool extension = OnExtensionTab();
    for (QWidget *rule : std::initializer_list<QWidget *>{ntrComboBox_, nttComboBox_, rtrComboBox_, highestKeyComboBox_})
        rule->setVisible(!extension);
    for (QSpinBox *byte : byteSpins_)
        byte->setVisible(extension);
    bassOnCheckBox_->setVisible(ctb2 && !extension);
    if (extension) {
        for (size_t i = 0; i < 6; ++i)
            ruleLabels_[i]->setText(QStringLiteral("Byte %1").arg(40 + i));
        for (size_t i = 0; i < byteSpins_.size(); ++i)
            byteSpins_[i]->setValue(copy_->Extension[i]);
        // The maximum has to rise before the value is set, since a spin box clamps and 128 would
        // appear as 127.
        highLimitSpin_->setMaximum(128);
        highLimitSpin_->setValue(copy_->Extension[4]);
        lowLimitSpin_->setValue(copy_->Extension[5]);
    } else {
        static constexpr const char *names[6] = {"NTR", "NTT", "RTR", "HighestKey", "HighLimit", "LowLimit"};
        for (size_t i = 0; i < 6; ++i)
            ruleLabels_[i]->setText(QString::fromLatin1(names[i]));
        const TShownRange shown = ctb2 ? ShownCtb2Range(*copy_, ActiveTab()) : ShownCtabRange(*copy_);
        if (ctb2) {
            // The NTT choices depend on the range shown, so the list is rebuilt on each call,
            // before its index is set below.
            if (shown.Guitar)
                CasmSetItems(*nttComboBox_, GuitarNTTNames);
            else
                CasmSetItems(*nttComboBox_, Ctb2NTTNames);
            bassOnCheckBox_->setChecked(shown.BassOn);
        }
        CasmShowIndex(*ntrComboBox_, shown.NTR);
        CasmShowIndex(*nttComboBox_, shown.NTT);
        CasmShowIndex(*rtrComboBox_, shown.RTR);
        CasmShowIndex(*highestKeyComboBox_, shown.HighestKey);
        // Lowering the maximum can itself change a 128 left from the Extension tab and emit
        // valueChanged; filling_ keeps that from being written into the range now shown.
        highLimitSpin_->setMaximum(127);
        highLimitSpin_->setValue(RuleByte(rfHighLimit));
        lowLimitSpin_->setValue(RuleByte(rfLowLimit));
    }
    filling_ = was;
}

// Returns a reference into the copy, so it serves for reading and for writing; an entry must be
// open. The callers rule out the Extension tab first, and the limit of 2 keeps the index within
// the three ranges in any case.
uint8_t &TCASMForm::RuleByte(int field)
{
    TCtabRange &r = copy_->IsCtb2 ? copy_->Ranges[size_t(std::min(ActiveTab(), 2))] : copy_->Ctab;
    switch (field) {
    case rfNTR: return r.NTR;
    case rfNTT: return r.NTT;
    case rfHighestKey: return r.HighestKey;
    case rfLowLimit: return r.LowLimit;
    case rfHighLimit: return r.HighLimit;
    default: return r.RTR;
    }
}

void TCASMForm::RuleChanged(int field, int value)
{
    if (!copy_ || filling_ || value < 0)
        return;
    // On the Extension tab only the two limit boxes come through here with something to store; the
    // other four bytes have their own handlers.
    if (OnExtensionTab()) {
        if (field == rfHighLimit)
            copy_->Extension[4] = uint8_t(value);
        else if (field == rfLowLimit)
            copy_->Extension[5] = uint8_t(value);
        return;
    }
    RuleByte(field) = uint8_t(value);
    // The NTT list follows the NTR of a Ctb2 range.
    if (field == rfNTR && copy_->IsCtb2)
        ShowRules();
}

void TCASMForm::NTTChanged()
{
    if (!copy_ || filling_ || OnExtensionTab() || nttComboBox_->currentIndex() < 0)
        return;
    // Bass on adds 128 to the list index: choice 3 is stored as 3 without it and as 131 with it. A
    // plain table has no such flag.
    const int bass = copy_->IsCtb2 && bassOnCheckBox_->isChecked() ? 128 : 0;
    RuleByte(rfNTT) = uint8_t(nttComboBox_->currentIndex() + bass);
}

// Switches between two states: either the entry's controls are usable, or the list and the
// conversion button are. Converting with an entry open would leave the copy in the old layout.
void TCASMForm::EnableEntryControls(bool on)
{
    for (QWidget *control : std::initializer_list<QWidget *>{
             nameEdit_, outChnBox_, chordRootCombo_, chordTypeCombo_, ctabTabControl_, ntrComboBox_, nttComboBox_,
             rtrComboBox_, highestKeyComboBox_, highLimitSpin_, lowLimitSpin_, bassOnCheckBox_, ctb2LoSpin_,
             ctb2HiSpin_, noteMuteBttn_, chordBttn_, autostartCheckBox_, ctabSaveBttn_, ctabAbortBttn_})
        control->setEnabled(on);
    for (QSpinBox *byte : byteSpins_)
        byte->setEnabled(on);
    changeCtabBttn_->setEnabled(!on && list_);
    listBox_->setEnabled(!on);
}

// Opens the entry at the index for editing. Any index outside the list, such as -1, closes the
// editing instead and drops the copy without saving, so callers that want to keep it must store it
// first.
void TCASMForm::SelectEntry(int index)
{
    const bool was = std::exchange(filling_, true);
    if (!list_ || index < 0 || index >= list_->Count()) {
        editIndex_ = -1;
        copy_.reset();
        sektionName_->clear();
        nameEdit_->clear();
        for (QComboBox *list : {sourceChnCombo_, outChnBox_, chordRootCombo_, chordTypeCombo_})
            list->setCurrentIndex(0);
        autostartCheckBox_->setChecked(false);
        editableCheckBox_->setChecked(false);
        cnttSpin_->setValue(0);
        FillRuleLists(list_ && list_->CtabType != 0);
        EnableEntryControls(false);
        filling_ = was;
        listBox_->viewport()->update();
        // The list was enabled again just above, and a disabled widget could not take the focus.
        // During construction the form is not visible yet and the focus is left alone.
        if (isVisible())
            listBox_->setFocus();
        return;
    }
    editIndex_ = index;
    // From here on the edits go into this copy, and the list keeps its old values until the entry
    // is saved.
    copy_ = WholeCopy(*list_->Entry(index));
    // The entry's own layout decides here, not the marker of the list, which says nothing about a
    // single entry when the kinds are mixed.
    FillRuleLists(copy_->IsCtb2 != 0);
    sektionName_->setText(QString::fromLatin1(CasmSectionNames[std::min<size_t>(copy_->SectionIndex, NoSection)]));
    nameEdit_->setText(CasmBytes(std::string(copy_->Name.begin(), copy_->Name.end())));
    nameEdit_->setModified(false);
    CasmShowIndex(*sourceChnCombo_, copy_->SourceChn);
    CasmShowIndex(*outChnBox_, copy_->OutChn);
    CasmShowIndex(*chordRootCombo_, copy_->ChordRoot);
    CasmShowIndex(*chordTypeCombo_, copy_->ChordType);
    // Autostart is one bit of the first chord mute byte. The box has no handler of its own; it is
    // read when the entry is saved.
    autostartCheckBox_->setChecked(copy_->ChordMute[0] & AutostartBit);
    // The byte works in reverse: 0 is shown as ticked.
    editableCheckBox_->setChecked(copy_->Editable == 0);
    cnttSpin_->setValue(copy_->Cntt);
    ctb2LoSpin_->setValue(copy_->LoMidNote);
    ctb2HiSpin_->setValue(copy_->HiMidNote);
    EnableEntryControls(true);
    // Needs the copy and the lists in place. The tab bar is not reset, so a Ctb2 entry opens on
    // the tab used last.
    ShowRules();
    filling_ = was;
    listBox_->viewport()->update();
    nameEdit_->setFocus();
}

// Takes the typed name over into the copy. A name that was not touched is left alone, so its
// original bytes do not go through the text conversion and back.
void TCASMForm::NameEditExit()
{
    if (!copy_ || !nameEdit_->isModified())
        return;
    nameEdit_->setModified(false);
    // Cut again after the conversion, because the edit field limits characters while the name
    // holds code page bytes.
    const std::string typed = FromQString(nameEdit_->text()).substr(0, 8);
    // A shorter name is padded with blanks: no letter of the old one stays behind it.
    copy_->Name.fill(' ');
    std::copy(typed.begin(), typed.end(), copy_->Name.begin());
}

// Writes the copy back into its entry and closes the editing. Only the fields the form lets the
// user change are carried over; section, source channel and Cntt stay as the list has them.
void TCASMForm::CtabSaveBttnChange()
{
    if (copy_ && list_ && editIndex_ >= 0 && editIndex_ < list_->Count()) {
        // Picks up a name whose editingFinished has not arrived yet, for instance when saving is
        // triggered without the focus leaving the field.
        NameEditExit();
        TCtab_Data &entry = *list_->Entry(editIndex_);
        // The bit is cleared first and then set from the box, so the Autostart box has the last
        // word whatever the mute dialog left in that byte.
        uint8_t first = uint8_t(copy_->ChordMute[0] & ~AutostartBit);
        if (autostartCheckBox_->isChecked())
            first |= AutostartBit;
        copy_->ChordMute[0] = first;
        entry.Name = copy_->Name;
        entry.OutChn = copy_->OutChn;
        entry.Editable = copy_->Editable;
        entry.NoteMute = copy_->NoteMute;
        entry.ChordMute = copy_->ChordMute;
        entry.ChordRoot = copy_->ChordRoot;
        entry.ChordType = copy_->ChordType;
        entry.Ctab = copy_->Ctab;
        // The note borders, the ranges and the extension bytes are written to Ctb2 entries only.
        if (entry.IsCtb2) {
            entry.HiMidNote = copy_->HiMidNote;
            entry.LoMidNote = copy_->LoMidNote;
            entry.Ranges = copy_->Ranges;
            std::copy_n(copy_->Extension.begin(), 6, entry.Extension.begin());
        }
        listBox_->Repaint();
    }
    SelectEntry(-1);
}

void TCASMForm::CtabAbortBttnChange()
{
    SelectEntry(-1);
}

// Asks, then converts the whole list in place. This is refused while an entry is open, even if the
// call does not come from the button.
void TCASMForm::ChangeCtabBttnClick()
{
    if (!list_ || copy_)
        return;
    TCtabChangeDlg dialog(this);
    dialog.Setup(list_->CtabType);
    if (dialog.exec() != 1)
        return;
    {
        // After the conversion the rules start on the first range again; the flag keeps the tab
        // change from being handled as the user's.
        const bool was = std::exchange(filling_, true);
        ctabTabControl_->setCurrentIndex(0);
        filling_ = was;
    }
    ConvertStyleSections(*list_);
    // The marker is read anew, because the conversion changes the list's layout and with it the
    // choices to offer.
    FillRuleLists(list_->CtabType != 0);
    SelectEntry(-1);
    listBox_->Repaint();
    ShowTotal();
}

// The dialog writes into the working copy, so its result reaches the list only when the entry is
// saved and is lost when the entry is aborted. The dialog is modal, so the copy stays in place
// while it is open.
void TCASMForm::OpenMuteDialog(int mode)
{
    if (!copy_)
        return;
    TCASMMuteFrom dialog(this);
    dialog.Setup(*copy_, mode);
    dialog.exec();
}

void TCASMForm::NoteMuteBttnClick()
{
    OpenMuteDialog(TCASMMuteFrom::NoteMode);
}

void TCASMForm::ChordBttnClick()
{
    OpenMuteDialog(TCASMMuteFrom::ChordMode);
}

void TCASMForm::CloseBttnClick()
{
    // The entry being edited is saved too: closing never drops what was typed.
    if (copy_)
        CtabSaveBttnChange();
    // Result 1 stands for closing with the changes kept, against 3 from Abort and Escape.
    done(1);
}

// Escape and the window's close button count as Abort: an entry still being edited is not written
// to the list.
void TCASMForm::reject()
{
    done(3);
}
