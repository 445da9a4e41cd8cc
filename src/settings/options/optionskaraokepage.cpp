/*
 * Shows and edits the font and colours of the karaoke text and of the chords, in two blocks of
 * identical build that differ in their base key. The constructor creates the widgets, InitPage
 * fills in the texts and drops the store, and LoadFromWork then takes the working store and
 * displays both blocks, so loading has to follow InitPage. An edit reads its start values from the
 * store, runs a dialog, writes the result back and redraws the block from the store, which makes
 * the store the only holder of the settings.
 */
#include "settings/options/optionskaraokepage.h"
#include "foundation/codepage.h"
#include "foundation/colors.h"
#include "foundation/configfile.h"
#include "foundation/fontsetting.h"
#include "settings/fontdlg.h"
#include "settings/colordlg.h"
#include "settings/optionstore.h"
#include "settings/scoreoptionpage.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

// Replaceable hook, preset to the standard colour dialog. If it is emptied, EditColour returns
// without doing anything.
std::function<bool(QWidget *, uint32_t &)> TOption_Karaoke_Frame::PickColour = TDlg_Color::PickColour;
// Left empty, EditFont runs the dialog modally itself. A replacement must return QDialog::Accepted
// for the edit to be stored.
std::function<int(TFontV6Dlg &)> TOption_Karaoke_Frame::RunFontDialog;

namespace {

// Each block keeps its values at fixed offsets from its base: 0 face, 1 size, 2 bold, 3 italic, 4
// underline, 6 text colour, 7 background. The chord text colour is therefore key 3106. With bases
// ten apart, an offset above 9 in the karaoke block would run into the chord keys.
constexpr int32_t KaraokeBase = 3090, KaraokeChordBase = 3100;

// Works only on a widget that fills its own background, as BuildBlock arranges for both swatches;
// otherwise the Window colour would not be painted.
void ShowKaraokeColour(QWidget *panel, uint32_t colour)
{
    QPalette p = panel->palette();
    p.setColor(QPalette::Window, ColorFromWin(colour));
    panel->setPalette(p);
}

QLabel *KaraokeLabel(QWidget *parent, const QString &name)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    return label;
}

}   // namespace

// Both blocks must be built before anything else here, because the renaming, the layout and the
// connections all use the widgets BuildBlock creates.
TOption_Karaoke_Frame::TOption_Karaoke_Frame(QWidget *parent, TOptionsWork &work) : TOptionsPage(parent, work)
{
    setObjectName(QStringLiteral("Option_Karaoke_Frame"));
    auto *outer = new QVBoxLayout(this);
    BuildBlock(Karaoke, KaraokeBase, "");
    BuildBlock(Chord, KaraokeChordBase, "Chord");
    Karaoke.Box->setObjectName(QStringLiteral("KaraokeGroupBox"));
    Chord.Box->setObjectName(QStringLiteral("ChordGroupBox"));
    // The spec's names of the karaoke block's controls that do not follow the pattern.
    Karaoke.StaticText->setObjectName(QStringLiteral("KaraokeStaticText"));
    Karaoke.SizeText->setObjectName(QStringLiteral("KaraokeSizeText"));
    Karaoke.StyleText->setObjectName(QStringLiteral("KaraokeStyleText"));
    Karaoke.Sample->setObjectName(QStringLiteral("KaraokeText"));
    Karaoke.TextColor->setObjectName(QStringLiteral("TextColorKaraoke"));
    Chord.TextColor->setObjectName(QStringLiteral("ChordTextColor"));
    outer->addWidget(Karaoke.Box);
    outer->addWidget(Chord.Box);
    outer->addStretch();
    connect(Karaoke.FontBttn, &QPushButton::clicked, this, &TOption_Karaoke_Frame::FontBttnClick);
    connect(Karaoke.FontColorBttn, &QPushButton::clicked, this, &TOption_Karaoke_Frame::FontColorBttnClick);
    connect(Karaoke.BackGroundColorBttn, &QPushButton::clicked, this,
            &TOption_Karaoke_Frame::BackGroundColorBttnClick);
    connect(Chord.FontBttn, &QPushButton::clicked, this, &TOption_Karaoke_Frame::ChordFontBttnClick);
    connect(Chord.FontColorBttn, &QPushButton::clicked, this, &TOption_Karaoke_Frame::ChordFontColorBttnClick);
    connect(Chord.BackGroundColorBttn, &QPushButton::clicked, this,
            &TOption_Karaoke_Frame::ChordBackGroundColorBttnClick);
}

// Fills one block with widgets, all owned through the group box, which itself belongs to the page.
// The prefix keeps object names apart: an empty one gives "FontBttn", "Chord" gives
// "ChordFontBttn". The base stored here later tells ShowBlock and EditFont which keys and which
// default face apply.
void TOption_Karaoke_Frame::BuildBlock(TBlock &b, int32_t base, const char *prefix)
{
    const QString p = QString::fromLatin1(prefix);
    b.Base = base;
    b.Box = new QGroupBox(this);
    auto *grid = new QGridLayout(b.Box);
    b.SchriftLabel = KaraokeLabel(b.Box, p + QStringLiteral("SchriftLabel"));
    b.FarbeLabel = KaraokeLabel(b.Box, p + QStringLiteral("FarbeLabel"));
    b.HintergrundLabel = KaraokeLabel(b.Box, p + QStringLiteral("HintergrundLabel"));
    b.BeispielLabel = KaraokeLabel(b.Box, p + QStringLiteral("BeispielLabel"));
    b.FontLabel = KaraokeLabel(b.Box, p + QStringLiteral("FontLabel"));
    b.SizeLabel = KaraokeLabel(b.Box, p + QStringLiteral("SizeLabel"));
    b.StyleLabel = KaraokeLabel(b.Box, p + QStringLiteral("StyleLabel"));
    b.StaticText = KaraokeLabel(b.Box, p + QStringLiteral("StaticText"));
    b.SizeText = KaraokeLabel(b.Box, p + QStringLiteral("SizeText"));
    b.StyleText = KaraokeLabel(b.Box, p + QStringLiteral("StyleText"));
    b.Sample = KaraokeLabel(b.Box, p + QStringLiteral("Text"));
    // A label leaves its background unpainted by default, so without this the sample would not
    // show the chosen background colour.
    b.Sample->setAutoFillBackground(true);
    b.Sample->setMinimumHeight(48);
    b.Sample->setAlignment(Qt::AlignCenter);
    b.Sample->setFrameShape(QFrame::Box);
    const auto panel = [&b](const QString &name) {
        auto *w = new QWidget(b.Box);
        w->setObjectName(name);
        w->setFixedSize(40, 18);
        w->setAutoFillBackground(true);
        return w;
    };
    b.TextColor = panel(p + QStringLiteral("TextColor"));
    b.Background = panel(p + QStringLiteral("HintergrundPanel"));
    const auto button = [&b](const QString &name) {
        auto *w = new QPushButton(QStringLiteral("..."), b.Box);
        w->setObjectName(name);
        // Inside a dialog a push button is auto-default, and Enter could then open a font or
        // colour dialog instead of confirming.
        w->setAutoDefault(false);
        w->setFixedWidth(32);
        return w;
    };
    b.FontBttn = button(p + QStringLiteral("FontBttn"));
    b.FontColorBttn = button(p + QStringLiteral("FontColorBttn"));
    b.BackGroundColorBttn = button(p + QStringLiteral("BackGroundColorBttn"));

    // Font row: label, face, size, style letters, button; the column heads above.
    grid->addWidget(b.FontLabel, 0, 1);
    grid->addWidget(b.SizeLabel, 0, 2);
    grid->addWidget(b.StyleLabel, 0, 3);
    grid->addWidget(b.SchriftLabel, 1, 0);
    grid->addWidget(b.StaticText, 1, 1);
    grid->addWidget(b.SizeText, 1, 2);
    grid->addWidget(b.StyleText, 1, 3);
    grid->addWidget(b.FontBttn, 1, 4);
    grid->addWidget(b.FarbeLabel, 2, 0);
    grid->addWidget(b.TextColor, 2, 1);
    grid->addWidget(b.FontColorBttn, 2, 4);
    grid->addWidget(b.HintergrundLabel, 3, 0);
    grid->addWidget(b.Background, 3, 1);
    grid->addWidget(b.BackGroundColorBttn, 3, 4);
    grid->addWidget(b.BeispielLabel, 4, 0);
    // Spans columns 1 to 4, so the sample reaches from the face name to the buttons' right edge.
    grid->addWidget(b.Sample, 4, 1, 1, 4);
    grid->setColumnStretch(1, 1);
}

void TOption_Karaoke_Frame::InitPage()
{
    Karaoke.Box->setTitle(OptionText(1601));
    Chord.Box->setTitle(OptionText(1604));
    for (TBlock *b : {&Karaoke, &Chord}) {
        b->SchriftLabel->setText(OptionText(1603, ":"));
        b->FarbeLabel->setText(OptionText(1563, ":"));
        b->BeispielLabel->setText(OptionText(1602, ":"));
        b->HintergrundLabel->setText(OptionText(1605, ":"));
        b->FontLabel->setText(OptionText(1551));
        b->SizeLabel->setText(OptionText(1567));
        b->StyleLabel->setText(OptionText(1568));
    }
    Karaoke.Sample->setText(OptionText(1602) + QLatin1Char(' ') + OptionText(1601));
    Chord.Sample->setText(OptionText(1602) + QLatin1Char(' ') + OptionText(1604));
    // The buttons act only on a store the page was loaded with.
    store_ = nullptr;
}

void TOption_Karaoke_Frame::LoadFromWork()
{
    // Borrowed pointer; the work object keeps ownership. If it ever gets another store, the page
    // has to be loaded again before further edits. Without a store the blocks keep what they
    // showed and the buttons stay inert.
    store_ = Work.Store.get();
    if (!store_)
        return;
    ShowBlock(Karaoke);
    ShowBlock(Chord);
}

// Needs a non-null store_, which the callers check. It may also write to the store, see the chord
// colours below.
void TOption_Karaoke_Frame::ShowBlock(TBlock &b)
{
    TConfigFile &s = *store_;
    const std::string face = StoreString(s, b.Base, b.Base == KaraokeChordBase ? "Vanto5a Chords" : "Arial");
    // Sizes are stored in sixths of a point: the default 96 gives 16. The division truncates, so
    // 100 also shows as 16.
    const int32_t size = StoreInteger(s, b.Base + 1, 96) / 6;
    const bool bold = StoreBoolean(s, b.Base + 2, false);
    const bool italic = StoreBoolean(s, b.Base + 3, false);
    const bool underline = StoreBoolean(s, b.Base + 4, false);
    b.StaticText->setText(ToQString(face));
    b.SizeText->setText(QString::number(size));
    b.StyleText->setText(QString::fromLatin1(bold ? "F " : "") + QString::fromLatin1(italic ? "K " : "") +
                         QString::fromLatin1(underline ? "U" : ""));
    QFont font(ToQString(face));
    // Qt rejects point sizes of zero or less, and a stored value below 6 divides to 0. Only the
    // sample is clamped to 1; the size text shows the computed value.
    font.setPointSize(std::max(1, int(size)));
    font.setBold(bold);
    font.setItalic(italic);
    font.setUnderline(underline);
    b.Sample->setFont(font);
    uint32_t text = uint32_t(StoreInteger(s, b.Base + 6, 0));
    uint32_t back = uint32_t(StoreInteger(s, b.Base + 7, 0xFFFFFF));
    // The chord pair of equal colours, unreadable, becomes black on white in
    // the working store; the program's store waits for OK.
    if (b.Base == KaraokeChordBase && text == back) {
        // This runs on every redraw, so it also follows an edit: picking a chord background equal
        // to the text colour, say red on red, resets both to black on white. The karaoke block
        // keeps equal colours.
        text = 0;
        back = 0xFFFFFF;
        s.SetInteger(b.Base + 6, int32_t(text));
        s.SetInteger(b.Base + 7, int32_t(back));
    }
    QPalette p = b.Sample->palette();
    p.setColor(QPalette::WindowText, ColorFromWin(text));
    p.setColor(QPalette::Window, ColorFromWin(back));
    b.Sample->setPalette(p);
    ShowKaraokeColour(b.TextColor, text);
    ShowKaraokeColour(b.Background, back);
}

void TOption_Karaoke_Frame::EditFont(TBlock &b)
{
    if (!store_)
        return;
    TConfigFile &s = *store_;
    TFontV6Dlg dialog(this);
    // The size goes in as stored, undivided, with 6 as the units per point, so fractions of a
    // point are not lost on the way in. The defaults have to match those in ShowBlock, or the
    // dialog would open on a different font than the page displays.
    dialog.Setup(StoreString(s, b.Base, b.Base == KaraokeChordBase ? "Vanto5a Chords" : "Arial"),
                 StoreInteger(s, b.Base + 1, 96), 6);
    dialog.SetStyle(uint8_t((StoreBoolean(s, b.Base + 2, false) ? fsBold : 0) |
                            (StoreBoolean(s, b.Base + 3, false) ? fsItalic : 0) |
                            (StoreBoolean(s, b.Base + 4, false) ? fsUnderline : 0)));
    dialog.UpdateSample();
    // The dialog must have its final size before the move, since its width sets the left edge:
    // with the button at x 900 and a width of 400 it opens at 500.
    dialog.adjustSize();
    // Its right edge at the colour button's left, its top at the button's top.
    const QPoint at = b.FontColorBttn->mapToGlobal(QPoint(0, 0));
    dialog.move(at.x() - dialog.width(), at.y());
    // Any result but acceptance leaves before the first write, so a cancelled dialog changes
    // nothing in the store.
    if ((RunFontDialog ? RunFontDialog(dialog) : dialog.exec()) != QDialog::Accepted)
        return;
    const uint8_t style = dialog.Style();
    s.SetString(b.Base, dialog.Face());
    s.SetInteger(b.Base + 1, dialog.StoredSize());
    s.SetBoolean(b.Base + 2, style & fsBold);
    s.SetBoolean(b.Base + 3, style & fsItalic);
    s.SetBoolean(b.Base + 4, style & fsUnderline);
    ShowBlock(b);
}

// The offset is 6 for the text colour or 7 for the background, and it also selects the default,
// black or white.
void TOption_Karaoke_Frame::EditColour(TBlock &b, int32_t offset)
{
    if (!store_ || !PickColour)
        return;
    // Passed by reference: it carries the current colour into the dialog and the chosen one back
    // out.
    uint32_t colour = uint32_t(StoreInteger(*store_, b.Base + offset, offset == 7 ? 0xFFFFFF : 0));
    // Both colour buttons of a block open the dialog at its font-colour button.
    if (!PickColour(b.FontColorBttn, colour))
        return;
    store_->SetInteger(b.Base + offset, int32_t(colour));
    ShowBlock(b);
}
