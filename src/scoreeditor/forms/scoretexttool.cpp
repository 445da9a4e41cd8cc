/*
 * Builds and runs a tool window for score text: a memo on top, a movable splitter below it, and a
 * row of buttons with a font box under that. SetTextKind says which text is edited and from which
 * print section font sizes come. Buttons, menu entries and the font box change no score text here;
 * they send an action number through OnBttnMessage for the receiver to act on. The event filter
 * catches the memo's keys and the splitter's mouse events. Vertical positions all follow from the
 * splitter's top, which LayoutForSplitter turns into the window's layout.
 */
#include "scoreeditor/forms/scoretexttool.h"

#include "controls/edits/combobox.h"
#include "controls/controlstyle.h"
#include "controls/buttons/speedbttn.h"
#include "controls/flatpaint.h"
#include "foundation/codepage.h"
#include "foundation/translate.h"
#include "layout/printsection.h"
#include "notation/harmonicalayout.h"
#include "platform/canvas/surfaces.h"

#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextCursor>

#include <algorithm>

namespace {

constexpr int MemoTop = 24;
constexpr int ButtonHeight = 25;
constexpr int WideButtonShift = 119;   // the auto-insert button stands beside the font box

// The small pictures of the icon buttons, in the text colour of the palette.
QByteArray TextToolGlyph(const char *path, const QColor &colour)
{
    return "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 16 16'><path d='" + QByteArray(path) +
           "' fill='none' stroke='" + colour.name().toLatin1() + "' stroke-width='1.4'/></svg>";
}

// Physical places of the number row and of comma, minus and period: the
// native scan codes of evdev keyboards (keycode + 8), and the key code an
// unshifted key of that place gives where there is none.
struct TAccordionKeyPlace {
    uint32_t ScanCode;
    int QtKey;
    int KeyCode;   // as ShiftedKeyChar counts them
};
// The key 1 has evdev keycode 2, hence scan code 10. The digits' key codes are the character codes
// of '1' to '9'.
constexpr TAccordionKeyPlace AccordionKeyPlaces[] = {
    {10, Qt::Key_1, 49}, {11, Qt::Key_2, 50}, {12, Qt::Key_3, 51}, {13, Qt::Key_4, 52},
    {14, Qt::Key_5, 53}, {15, Qt::Key_6, 54}, {16, Qt::Key_7, 55}, {17, Qt::Key_8, 56},
    {18, Qt::Key_9, 57}, {59, Qt::Key_Comma, 188}, {20, Qt::Key_Minus, 189}, {60, Qt::Key_Period, 190},
};

}  // namespace

// A native scan code, when there is one, decides alone, because Shift can change the key Qt
// reports: scan code 11 means the place of 2 whatever qtKey says. qtKey counts only when the scan
// code is 0. A place outside the table gives 0, meaning no character.
char AccordionShiftedChar(int qtKey, uint32_t nativeScanCode)
{
    for (const TAccordionKeyPlace &place : AccordionKeyPlaces)
        if (nativeScanCode != 0 ? place.ScanCode == nativeScanCode : place.QtKey == qtKey)
            return ShiftedKeyChar(place.KeyCode);
    return 0;
}

TScoreTextToolDlg::TScoreTextToolDlg(QWidget *owner) : TToolFormBaseDlg(owner)
{
    setObjectName(QStringLiteral("ScoreTextToolDlg"));
    LeftPanel->hide();
    CaptionStyle = 1;
    CloseFiresEvent = 1;
    SetCaption("ScoreTextToolDlg");

    TextMemo = new QPlainTextEdit(this);
    TextMemo->setObjectName(QStringLiteral("TextMemo"));
    TextMemo->setFrameStyle(QFrame::Box | QFrame::Plain);
    TextMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    TextMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    TextMemo->installEventFilter(this);

    SplitterPanel = new QFrame(this);
    SplitterPanel->setObjectName(QStringLiteral("SplitterPanel"));
    static_cast<QFrame *>(SplitterPanel)->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    SplitterPanel->setCursor(Qt::SplitVCursor);
    SplitterPanel->installEventFilter(this);

    // The top of 212 is provisional, as LayoutForSplitter moves the row. An action of 0 connects
    // nothing: ReadBackBtn and HelpBtn get their own handlers below.
    auto button = [this](const char *name, int left, int width, int action) {
        auto *b = new TC2_SpeedBttn(this);
        b->setObjectName(QLatin1String(name));
        b->setGeometry(left, 212, width, ButtonHeight);
        if (action > 0)
            connect(b, &TC2_SpeedBttn::OnClick, this, [this, action] { Report(action); });
        return b;
    };
    TakeTextBtn = button("TakeTextBtn", 2, 96, ttaTake);
    UndoLyricsBtn = button("UndoLyricsBtn", 97, 88, ttaUndoLyric);
    UndoLyricsBtn->setEnabled(false);
    AutoInsertBtn = button("AutoInsertBtn", 184, 120, ttaAutoInsert);
    FontComboBox = new TC2_ComboBox(this);
    FontComboBox->setObjectName(QStringLiteral("FontComboBox"));
    FontComboBox->setGeometry(184 + WideButtonShift, 212, 113, ButtonHeight);
    connect(FontComboBox, &TC2_ComboBox::OnChange, this, [this] { FontComboBoxChange(); });
    ReadBackBtn = button("ReadBackBtn", 302 + WideButtonShift, 40, 0);
    LoadTxtBtn = button("LoadTxtBtn", 342 + WideButtonShift, 40, ttaLoad);
    SaveTxtBtn = button("SaveTxtBtn", 382 + WideButtonShift, 40, ttaSave);
    HelpBtn = button("HelpBtn", 422 + WideButtonShift, 40, 0);
    CloseTextEditorBttn = button("CloseTextEditorBttn", 462 + WideButtonShift, 40, ttaClose);
    const QColor ink = palette().color(QPalette::ButtonText);
    ReadBackBtn->SetGlyphSvg(TextToolGlyph("M3 4 H13 M3 8 H10 M3 12 H8 M10 11 L12.5 13.5 L15 11", ink), QSize(16, 16));
    LoadTxtBtn->SetGlyphSvg(TextToolGlyph("M1.5 13.5 V3.5 H6 L7.5 5 H13.5 V13.5 Z M8 12 V7 M5.5 9.5 L8 7 L10.5 9.5", ink),
                            QSize(16, 16));
    SaveTxtBtn->SetGlyphSvg(TextToolGlyph("M2 2 H12 L14 4 V14 H2 Z M5 2 V6 H11 V2 M4.5 14 V9.5 H11.5 V14", ink),
                            QSize(16, 16));
    HelpBtn->SetGlyphSvg(TextToolGlyph("M5 6 C5 2.5 11 2.5 11 6 C11 8.5 8 8.5 8 11 M8 13 V14.5", ink), QSize(16, 16));
    CloseTextEditorBttn->SetGlyphSvg(TextToolGlyph("M4 4 L12 12 M12 4 L4 12", ink), QSize(16, 16));
    connect(HelpBtn, &TC2_SpeedBttn::OnClick, this, [] { ShowHelpPage("?3.5.2,a3,a3.5"); });

    FontPopupMenu = new QMenu(this);
    FontPopupMenu->setObjectName(QStringLiteral("FontPopupMenu"));
    KaraoketextMenu = FontPopupMenu->addAction(QString(), this, [this] { emit OnBttnMessage(this, 0, ttaKaraokeText); });
    KaraoketextMenu->setEnabled(false);
    // n is captured by value, so each entry keeps its own number: the third sends ttaVerseFirst +
    // 2.
    for (int n = 0; n < 5; ++n) {
        StropheMenus[size_t(n)] =
            FontPopupMenu->addAction(QString(), this, [this, n] { emit OnBttnMessage(this, 0, ttaVerseFirst + n); });
        StropheMenus[size_t(n)]->setEnabled(false);
    }
    connect(ReadBackBtn, &TC2_SpeedBttn::OnClick, this, [this] {
        FontPopupMenu->popup(ReadBackBtn->mapToGlobal(QPoint(0, ReadBackBtn->height())));
    });
    // Has to come last, since it reads the geometry of the buttons and font box made above.
    LayoutForSplitter(SplitterDefault);
}

void TScoreTextToolDlg::Report(int action)
{
    emit OnBttnMessage(this, 0, action);
}

int TScoreTextToolDlg::SplitterTop() const
{
    return SplitterPanel->y();
}

// Sets left edges, widths and heights but keeps each top. The window's width, the splitter and the
// memo only follow when LayoutForSplitter runs afterwards.
void TScoreTextToolDlg::ArrangeButtonRow()
{
    // Each button and the font box as wide as its text needs at least; the
    // picture buttons and the row's height grow with the font.
    const double scale = FontScale(font());
    const QFontMetrics metrics(ControlFont(font()));
    const int height = std::max(ScaledPixels(ButtonHeight, scale), metrics.height() + 8);
    const auto fit = [&](TC2_SpeedBttn *b, int design) {
        return std::max(design, metrics.horizontalAdvance(ToQString(b->Caption())) + 2 * (2 + FocusMarkWidth) + 4);
    };
    int x = 2;
    for (auto [button, design] : {std::pair{TakeTextBtn, 96}, std::pair{UndoLyricsBtn, 88}, std::pair{AutoInsertBtn, 120}}) {
        const int w = fit(button, design);
        button->setGeometry(x, button->y(), w, height);
        // Neighbours overlap by one pixel so that their borders fall together: at the design
        // widths the buttons start at 2, 97 and 184.
        x += w - 1;
    }
    int widest = 0;
    for (const std::string &item : FontComboBox->Items())
        widest = std::max(widest, metrics.horizontalAdvance(ToQString(item)));
    // A widest entry of 100 pixels gives 128; one of 80 would give 108, so the box stays at 113.
    const int comboWidth = std::max(113, widest + 28);
    FontComboBox->setGeometry(x + 1, FontComboBox->y(), comboWidth, height);
    x += comboWidth + 6;
    for (TC2_SpeedBttn *b : {ReadBackBtn, LoadTxtBtn, SaveTxtBtn, HelpBtn, CloseTextEditorBttn}) {
        const int w = ScaledPixels(40, scale);
        b->setGeometry(x, b->y(), w, height);
        x += w;
    }
}

// y is the splitter's top. The right edge of the close button sets the window's width, so the row
// must already be arranged across. With the constructor's sizes the width is 581 + 40 + 2 = 623,
// and the height is y + 6 + 25 + 2.
void TScoreTextToolDlg::LayoutForSplitter(int y)
{
    const int width = CloseTextEditorBttn->x() + CloseTextEditorBttn->width() + 2;
    SplitterPanel->setGeometry(0, y, width - 7, 4);
    for (TC2_SpeedBttn *b : {LoadTxtBtn, ReadBackBtn, TakeTextBtn, AutoInsertBtn, UndoLyricsBtn, SaveTxtBtn,
                             CloseTextEditorBttn, HelpBtn})
        b->move(b->x(), y + 6);
    // The memo begins below the caption bar, however tall that is, and its height stops at 0 when
    // the splitter stands too high.
    const int memoTop = std::max(MemoTop, CaptionBarHeight() + 5);
    TextMemo->setGeometry(0, memoTop, width - 7, std::max(0, y - memoTop - 1));
    // Follows the loop because it copies the top SaveTxtBtn has just been given.
    FontComboBox->setGeometry(FontComboBox->x(), SaveTxtBtn->y(), FontComboBox->width(), SaveTxtBtn->height());
    resize(width, CloseTextEditorBttn->y() + CloseTextEditorBttn->height() + 2);
}

// The face is remembered as well as shown: MemoKey compares it, and FontComboBoxChange falls back
// to it when there is no section.
void TScoreTextToolDlg::SetMemoFont(const std::string &face, int points)
{
    memoFace_ = face;
    QFont font(ToQString(face));
    font.setPointSize(points);
    TextMemo->setFont(font);
}

void TScoreTextToolDlg::SetTextKind(const std::string &caption, const std::string &fontName,
                                    TPrintSectionData *section, int kind, int lyricLine)
{
    textKind_ = kind;
    fontName_ = fontName;
    SetMemoFont(fontName, 12);
    // The pointer is kept and read again in FontComboBoxChange, so the section must outlive its
    // use here or be replaced by another call.
    printSection_ = section;
    int item = 0;
    switch (kind) {
    case 1: fontSize_ = section ? section->LHigh : 0; break;
    case 2: fontSize_ = section ? section->GetLyricFontHeight(lyricLine) : 0; break;
    // The comma ends the conditional expression, so item is set with or without a section; only
    // the size falls back to 0. Kinds 1 and 2 leave the box at entry 0, and an unknown kind also
    // keeps the former size.
    case 3: fontSize_ = section ? section->CHigh : 0, item = 3; break;
    case 4: fontSize_ = section ? section->FTkTHigh : 0, item = 1; break;
    case 5: fontSize_ = section ? section->FTHigh : 0, item = 2; break;
    default: break;
    }
    FontComboBox->SetItemIndex(item);
    SetCaption(caption);
}

// Turns the box entries 0, 1, 2 and 3 into the kinds 1, 4, 5 and 3, the reverse of SetTextKind.
// The report goes out last, so its receiver finds the new kind, font and size in place. An index
// outside the four changes and reports nothing. Without a section the font name and size stay as
// they were.
void TScoreTextToolDlg::FontComboBoxChange()
{
    const TPrintSectionData *s = printSection_;
    switch (FontComboBox->ItemIndex()) {
    case 0:
        // This entry takes the section's font name but a fixed size of 30, and the memo shows a
        // plain face instead of that font.
        if (s)
            fontName_ = s->MFonts, fontSize_ = 30;
        SetMemoFont("MS Sans Serif", 8);
        textKind_ = 1;
        break;
    case 1:
        if (s)
            fontName_ = s->FTkTFontName, fontSize_ = s->FTkTHigh;
        SetMemoFont(s ? fontName_ : memoFace_, 12);
        textKind_ = 4;
        break;
    case 2:
        if (s)
            fontName_ = s->FTFontName, fontSize_ = s->FTHigh;
        SetMemoFont(s ? fontName_ : memoFace_, 12);
        textKind_ = 5;
        break;
    case 3:
        if (s)
            fontName_ = s->CFontName, fontSize_ = s->CHigh;
        SetMemoFont(s ? fontName_ : memoFace_, 12);
        textKind_ = 3;
        break;
    default: return;
    }
    Report(ttaFontFirst + FontComboBox->ItemIndex());
}

// True means the key is used up and the memo never sees it; false leaves it to the memo's normal
// typing.
bool TScoreTextToolDlg::MemoKey(QKeyEvent &key)
{
    // Escape hides the window directly, without the ttaClose report the close button sends.
    if (key.key() == Qt::Key_Escape) {
        hide();
        return true;
    }
    char typed = 0;
    // Only kind 4 maps shifted keys by their place; a key outside the table leaves typed at 0 and
    // goes on to the test below.
    if (textKind_ == 4 && (key.modifiers() & Qt::ShiftModifier))
        typed = AccordionShiftedChar(key.key(), key.nativeScanCode());
    const QString text = key.text();
    // In this one face, a single character that converts to the byte E7 is entered as '$'. A
    // character already found by its place is not replaced.
    if (!typed && memoFace_ == "Vanto6 Harmonika" && text.size() == 1 && FromQString(text) == "\xE7")
        typed = '$';
    if (!typed)
        return false;
    // Goes in at the cursor and replaces a selection, as ordinary typing would.
    TextMemo->insertPlainText(ToQString(std::string(1, typed)));
    return true;
}

bool TScoreTextToolDlg::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == TextMemo && event->type() == QEvent::KeyPress)
        return MemoKey(static_cast<QKeyEvent &>(*event));
    if (watched != SplitterPanel)
        return TToolFormBaseDlg::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto &mouse = static_cast<QMouseEvent &>(*event);
        splitterDrag_ = mouse.button() == Qt::LeftButton;
        // The height at which the splitter was gripped, measured from its own top edge.
        splitterGrab_ = mouse.position().toPoint().y();
        return true;
    }
    case QEvent::MouseMove: {
        auto &mouse = static_cast<QMouseEvent &>(*event);
        if (splitterDrag_ && mouse.buttons() == Qt::LeftButton && mouse.modifiers() == Qt::NoModifier) {
            // The mouse position is relative to the splitter, which itself moves, so only the
            // distance from the grip is added: top 200, grip 1 and mouse 11 give 210, then held
            // between SplitterMin and SplitterMax.
            const int top = std::clamp(SplitterPanel->y() + mouse.position().toPoint().y() - splitterGrab_,
                                       SplitterMin, SplitterMax);
            // Only the splitter moves during the drag; memo, buttons and window size wait for the
            // release.
            SplitterPanel->move(SplitterPanel->x(), top);
        }
        return true;
    }
    case QEvent::MouseButtonRelease:
        // A release without a drag begun by the left button changes nothing. Otherwise the layout
        // is done before SplitterMoved goes out, so listeners find the window at its new size.
        if (splitterDrag_) {
            splitterDrag_ = false;
            const int top = SplitterPanel->y();
            LayoutForSplitter(top);
            emit SplitterMoved(top);
            update();
        }
        return true;
    default: return TToolFormBaseDlg::eventFilter(watched, event);
    }
}
