/*
 * Edits a short text that is held either as plain code-page text or as bytes of the chord music
 * font. The edit's "music" property records which of the two forms it shows at the moment, and
 * ApplyFont converts the content through bytes whenever the check box says otherwise. Callers hand
 * bytes in with SetText and fetch them with GetText, so they never see the private glyph codes.
 * Typed characters pass through KeepCodes, while the note buttons insert glyph codes directly and
 * switch the music font on first.
 */
#include "settings/tempotextdlg.h"
#include "foundation/codepage.h"
#include "foundation/globals.h"
#include "foundation/translate.h"
#include "platform/canvas/musicfaces.h"
#include "settings/scoreoptionpage.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString ChordFace = QStringLiteral("Vanto5a Chords");

// Readers of the note buttons: what each picture shows.
constexpr std::array<const char *, 11> NoteNames = {
    "whole", "dotted half", "half", "dotted quarter", "quarter", "dotted eighth", "eighth", "sixteenth",
    "thirty-second", "two eighths", "triplet quarter and eighth"};

constexpr QSize NoteButtonSize(31, 34);
// The room a note button's frame leaves its glyph on each side.
constexpr int NoteButtonFrame = 4;

// The note font at its largest size up to 22 pixels whose glyph, centred in
// the button as the button centres its text, stays inside the frame (the
// triplet's bracket reaches far above a note).
QFont NoteButtonFont(QFont font, const QString &text)
{
    // The loop repeats the arithmetic of a centred label: with a font height of 26 and an ascent
    // of 20 in the 34-pixel button, the baseline lies at (34 - 26) / 2 + 20 = 24, so ink may rise
    // at most 20 pixels above it to stay 4 pixels from the edge.
    const int w = NoteButtonSize.width(), h = NoteButtonSize.height();
    for (int pixels = 22; pixels > 8; --pixels) {
        font.setPixelSize(pixels);
        const QFontMetrics metrics(font);
        const QRect ink = metrics.tightBoundingRect(text);
        const int baseline = (h - metrics.height()) / 2 + metrics.ascent();
        const int left = (w - metrics.horizontalAdvance(text)) / 2;
        if (baseline + ink.top() >= NoteButtonFrame && baseline + ink.bottom() < h - NoteButtonFrame &&
            left + ink.left() >= NoteButtonFrame && left + ink.right() < w - NoteButtonFrame)
            return font;
    }
    // Nothing fitted: the font leaves at 9 pixels, the last size tried, and its glyph may touch
    // the frame.
    return font;
}

}   // namespace

QString ShownMusicText(const std::string &codes)
{
    return MusicFontText(codes);
}

std::string MusicTextBytes(const QString &shown)
{
    // A glyph code loses its 0xF000 offset, so U+F05F gives the byte 0x5F. Any other character is
    // encoded by itself through the code page, which lets typed and glyph characters stand side by
    // side in one text.
    std::string bytes;
    for (QChar c : shown) {
        if (c.unicode() >= 0xF000 && c.unicode() <= 0xF0FF)
            bytes += char(c.unicode() - 0xF000);
        else
            bytes += FromQString(QString(c));
    }
    return bytes;
}

TTempoEingabeDlg::TTempoEingabeDlg(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("TempoEingabeDlg"));
    auto *layout = new QVBoxLayout(this);
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("C2_WOXPanel1"));
    auto *inner = new QVBoxLayout(panel);
    Edit = new QLineEdit(panel);
    Edit->setObjectName(QStringLiteral("Edit"));
    inner->addWidget(Edit);
    FontCheckBox = new QCheckBox(panel);
    FontCheckBox->setObjectName(QStringLiteral("FontCheckBox"));
    inner->addWidget(FontCheckBox);
    Label1 = new QLabel(panel);
    Label1->setObjectName(QStringLiteral("Label1"));
    inner->addWidget(Label1);
    auto *notes = new QHBoxLayout;
    notes->setSpacing(0);
    QFont noteFont = MakeCanvasFont(FromQString(ChordFace));
    noteFont.setPixelSize(22);
    for (int i = 0; i < 11; ++i) {
        auto *b = new QToolButton(panel);
        b->setObjectName(QStringLiteral("NoteBttn%1").arg(i + 1));
        const QString glyph(MusicFontChar(uint8_t(NoteChars[size_t(i)])));
        b->setFont(NoteButtonFont(noteFont, glyph));
        b->setText(glyph);
        b->setAccessibleName(QString::fromLatin1(NoteNames[size_t(i)]));
        b->setFixedSize(NoteButtonSize);
        b->setFocusPolicy(Qt::StrongFocus);
        NoteBttns[size_t(i)] = b;
        notes->addWidget(b);
        // The array counts from 0, the slot and the object names from 1.
        connect(b, &QToolButton::clicked, this, [this, i] { MultiToolBttnBttnChecked(i + 1); });
    }
    notes->addStretch();
    inner->addLayout(notes);
    layout->addWidget(panel);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    OkBtn = new QPushButton(this);
    OkBtn->setObjectName(QStringLiteral("OkBtn"));
    OkBtn->setDefault(true);
    CancelBtn = new QPushButton(this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    HelpBtn = new QPushButton(this);
    HelpBtn->setObjectName(QStringLiteral("HelpBtn"));
    // Without this the focused help button would become the default and take Enter away from OK.
    HelpBtn->setAutoDefault(false);
    for (QPushButton *b : {OkBtn, CancelBtn, HelpBtn})
        buttons->addWidget(b);
    layout->addLayout(buttons);
    connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(HelpBtn, &QPushButton::clicked, this, &TTempoEingabeDlg::HelpBtnClick);
    connect(FontCheckBox, &QCheckBox::toggled, this, &TTempoEingabeDlg::ApplyFont);
    // textEdited reports only the user's changes, so the setText calls in KeepCodes and in the
    // note buttons do not bring KeepCodes back in.
    connect(Edit, &QLineEdit::textEdited, this, &TTempoEingabeDlg::KeepCodes);
    Edit->clear();
    TranslateCaptions();
    // The toggled signal has not fired yet, so the face of the unchecked state has to be set by
    // hand.
    ApplyFont();
}

void TTempoEingabeDlg::TranslateCaptions()
{
    setWindowTitle(OptionText(7310));
    FontCheckBox->setText(OptionText(7311));
    Label1->setText(OptionText(7312, ":"));
    OkBtn->setText(OptionText(7100));
    CancelBtn->setText(OptionText(7101));
    HelpBtn->setText(OptionText(7106));
    QFont form = font();
    SetLanguageCharset(form, SettingsFile.get());
    setFont(form);
}

void TTempoEingabeDlg::ApplyFont()
{
    // Safe to call repeatedly: when the form has not changed, only the font is set again. The
    // property is unset at first and then reads as false, meaning plain text.
    const bool music = FontCheckBox->isChecked();
    // The text keeps its bytes; the edit shows them as glyphs or as text.
    const bool wasMusic = Edit->property("music").toBool();
    if (music != wasMusic) {
        const int caret = Edit->cursorPosition();
        const std::string bytes = wasMusic ? MusicTextBytes(Edit->text()) : FromQString(Edit->text());
        Edit->setText(music ? ShownMusicText(bytes) : ToQString(bytes));
        // setText moves the caret to the end, so the earlier position is put back.
        Edit->setCursorPosition(caret);
        Edit->setProperty("music", music);
    }
    QFont face = music ? MakeCanvasFont(FromQString(ChordFace)) : QFont(QStringLiteral("MS Sans Serif"));
    face.setPointSize(music ? 20 : 10);
    Edit->setFont(face);
}

void TTempoEingabeDlg::KeepCodes()
{
    if (!FontCheckBox->isChecked())
        return;
    // Going to bytes and back turns each typed character into glyph codes and leaves existing ones
    // alone. The comparison avoids a needless setText, which would clear the edit's undo history.
    const QString shown = ShownMusicText(MusicTextBytes(Edit->text()));
    if (shown != Edit->text()) {
        const int caret = Edit->cursorPosition();
        Edit->setText(shown);
        Edit->setCursorPosition(caret);
    }
}

void TTempoEingabeDlg::SetText(const std::string &text, bool musicFont)
{
    // The box and the form are settled before the text goes in. ApplyFont is called as well
    // because setChecked sends no signal when the state stays the same; whatever it converts is
    // overwritten by the next line.
    FontCheckBox->setChecked(musicFont);
    ApplyFont();
    Edit->setText(musicFont ? ShownMusicText(text) : ToQString(text));
}

void TTempoEingabeDlg::GetText(std::string &text, bool &musicFont) const
{
    musicFont = FontCheckBox->isChecked();
    text = musicFont ? MusicTextBytes(Edit->text()) : FromQString(Edit->text());
}

void TTempoEingabeDlg::MultiToolBttnBttnChecked(int n)
{
    if (n < 1 || n > int(NoteChars.size()))
        return;
    // This must come before the caret and text are read: checking the box runs ApplyFont, which
    // rewrites the existing text as glyphs. A glyph added to the text read earlier would be lost
    // or mixed with the plain form.
    if (!FontCheckBox->isChecked())
        FontCheckBox->setChecked(true);
    const int caret = Edit->cursorPosition();
    QString text = Edit->text();
    // Button 3 inserts the glyph of NoteChars[2], which is ']'. With the caret at 4 it lands at
    // index 4 and the caret moves to 5, so a second click continues behind it.
    text.insert(caret, MusicFontChar(uint8_t(NoteChars[size_t(n - 1)])));
    Edit->setText(text);
    Edit->setCursorPosition(caret + 1);
    Edit->setFocus();
}

void TTempoEingabeDlg::HelpBtnClick()
{
    ShowHelpPage("?3.3.6_0,a3,a3.3");
}
