/*
 * Builds a window that shows the program's controls in rows, one cell per state, and renders the
 * same rows into an image. Build and BuildLargerControls create the controls and fill rows_; the
 * constructor then enlarges them for the font, places them and runs the Prepare steps that have no
 * Finish. A state meant to last only for its picture, such as keyboard focus, has both steps:
 * Sheet runs Prepare, grabs the control and runs Finish. grownRoom_ records the space a strip
 * needs when unfolded, so that the window and the sheet reserve the same room.
 */
#include "gallery.h"

#include "controls/buttons/bitbttn.h"
#include "controls/buttons/bitmapbttn.h"
#include "controls/buttons/checkbox.h"
#include "controls/edits/combobox.h"
#include "controls/pictures/controlpictures.h"
#include "controls/sliders/easyscroller.h"
#include "controls/flatpaint.h"
#include "controls/panels/groupbox.h"
#include "controls/displays/ledcontrols.h"
#include "controls/buttons/radiobttn.h"
#include "controls/sliders/scrollcomponent.h"
#include "controls/displays/sharedpainters.h"
#include "controls/buttons/speedbttn.h"
#include "controls/edits/spinedit.h"
#include "controls/displays/testpiano.h"
#include "controls/buttons/text2bttn.h"
#include "controls/buttons/textbttn.h"
#include "controls/sliders/alscrollbar.h"
#include "controls/panels/farbverlauf.h"
#include "controls/edits/fontcombobox.h"
#include "controls/lists/listboxheader.h"
#include "controls/panels/menutoolbox.h"
#include "controls/displays/printpaper.h"
#include "controls/lists/scrolllistbox.h"
#include "controls/panels/tabcontrol.h"
#include "controls/buttons/toolbttn.h"
#include "controls/pictures/toolpictures.h"
#include "controls/displays/tunegroup.h"
#include "foundation/colors.h"
#include "platform/canvas/supersampled.h"
#include "platform/canvas/surfaces.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QListWidget>
#include <QEnterEvent>
#include <QLabel>
#include <QMouseEvent>

#include <algorithm>

namespace {

// Both are sizes for a font scale of 1; the constructor passes them through ScaledPixels, so the
// title column and the label lines grow with the text in them.
constexpr int TitleWidth = 230;
constexpr int LabelHeight = 16;

// Sends the event straight to the widget, so the hover look needs no real pointer. Nothing here
// sends a leave event, so a cell prepared this way stays hovered unless the real pointer passes
// over it.
void Hover(QWidget *w)
{
    QEnterEvent event(QPointF(2, 2), QPointF(2, 2), w->mapToGlobal(QPointF(2, 2)));
    QApplication::sendEvent(w, &event);
}

void Mouse(QWidget *w, QEvent::Type type, QPoint p, Qt::MouseButton button = Qt::LeftButton)
{
    // Qt reports in buttons what is down after the event: a press of the left button gives
    // LeftButton, its release gives NoButton. Passing NoButton as the button, as the hover moves
    // do, leaves the set empty as well, so the control sees a free move and no drag.
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, QPointF(p), w->mapToGlobal(QPointF(p)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

// Raises a NoFocus policy to StrongFocus and leaves other policies alone; Unfocus does not put the
// old one back. Qt gives the focus only within the active window, which is why Sheet activates the
// gallery before it runs the cells that call this.
void Focus(QWidget *w)
{
    w->setFocusPolicy(w->focusPolicy() == Qt::NoFocus ? Qt::StrongFocus : w->focusPolicy());
    w->setFocus(Qt::TabFocusReason);
}

void Unfocus(QWidget *w)
{
    w->clearFocus();
}

// A glyph strip of cells 16 x 16 on magenta (transparent): a note in the
// colour of each cell; drawn at twice the size for a device pixel ratio from
// 1.5 on.
QImage NoteGlyph(std::initializer_list<uint32_t> colours)
{
    const int s = PictureScaleFor(qApp->devicePixelRatio());
    // Two colours at scale 2 make a strip of 64 x 32 pixels. The ratio set at the end makes it
    // count as 32 x 16 again, so the sizes the callers use hold at both scales.
    QImage strip(16 * s * int(colours.size()), 16 * s, QImage::Format_RGB32);
    strip.fill(Qt::magenta);
    int cell = 0;
    for (uint32_t colour : colours) {
        // The drawing uses coordinates up to 58 on a grid of 64 by 64. Size and factor keep that
        // grid constant: 16 x 1 x 4 at scale 1, 16 x 2 x 2 at scale 2. Because 4 / s is an integer
        // division, a scale of 3 would give a grid of 48 and cut the note.
        const QImage note = SupersampledPicture(QSize(16, 16) * s, 4 / s, [colour](TWOX_Canvas &canvas) {
            canvas.SetPen(1, psClear, 0);
            canvas.SetBrush(bsSolid, colour);
            canvas.Ellipse(8, 36, 36, 58);
            canvas.SetPen(6, psSolid, colour);
            canvas.MoveTo(33, 46);
            canvas.LineTo(33, 8);
            canvas.LineTo(52, 20);
        });
        // Copies only the pixels with an alpha above 110 and makes them opaque. A half-covered
        // edge pixel thus either counts as note or stays pure magenta; a blend of the two would no
        // longer match the transparent colour and would show as a pink rim.
        for (int y = 0; y < 16 * s; ++y)
            for (int x = 0; x < 16 * s; ++x)
                if (qAlpha(note.pixel(x, y)) > 110)
                    strip.setPixel(cell * 16 * s + x, y, note.pixel(x, y) | 0xFF000000u);
        ++cell;
    }
    strip.setDevicePixelRatio(s);
    return strip;
}

// The same note as an SVG drawing 16 x 16.
QByteArray NoteSvg()
{
    // The drawing leaves its background empty, so unlike the strip it needs no magenta.
    return QByteArrayLiteral(
        "<svg xmlns='http://www.w3.org/2000/svg' width='16' height='16' viewBox='0 0 16 16'>"
        "<ellipse cx='5.5' cy='11.7' rx='3.4' ry='2.6' fill='#2a3a8a' transform='rotate(-20 5.5 11.7)'/>"
        "<path d='M8.4 11.5 V2.2 L13 5' stroke='#2a3a8a' stroke-width='1.5' fill='none'/></svg>");
}

// A widget painting one of the free painters.
class PainterSample : public QWidget {
public:
    // The painter function is kept for the life of the widget and called from each paint event,
    // long after the code that made it has returned. It must therefore capture by value, or
    // through pointers that live as long as the gallery.
    PainterSample(QWidget *parent, QSize size, std::function<void(TWOX_Canvas &, int)> paint)
        : QWidget(parent), paint_(std::move(paint))
    {
        resize(size);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        TVcl_Canvas canvas(this);
        // Fills the whole widget first and reads the colours afresh, so the background follows the
        // palette. The brush still has the window colour when paint_ starts; a painter that needs
        // another sets its own, as the list items do.
        canvas.SetBrush(bsSolid, ControlColors(this).Window);
        canvas.FillRect(TRect{0, 0, width(), height()});
        paint_(canvas, PictureScaleFor(devicePixelRatioF()));
    }

private:
    std::function<void(TWOX_Canvas &, int)> paint_;
};

// The parent owns the control, so the cells can hold plain pointers and nothing here deletes them.
// The sizes are meant for a font scale of 1; GrowWithFont enlarges them afterwards where it
// applies.
template <class Control>
Control *Make(QWidget *parent, int w, int h)
{
    auto *control = new Control(parent);
    control->resize(w, h);
    return control;
}

}  // namespace

// The order of the steps matters. Build needs long_, which is therefore set in the initialiser
// list; GrowWithFont must come before the placing loop, which measures the controls; the Prepare
// steps come after both.
TGallery::TGallery(bool longCaptions) : long_(longCaptions)
{
    setAutoFillBackground(true);
    Build();
    GrowWithFont();
    const double k = FontScale(font());
    const int titleWidth = ScaledPixels(TitleWidth, k), labelHeight = ScaledPixels(LabelHeight, k);
    // Places every cell: titles on the left, state names under the controls.
    int y = 8;
    for (TGalleryRow &row : rows_) {
        auto *title = new QLabel(QString::fromStdString(row.Title), this);
        // Leaves room for two lines of the wrapped title. At scale 1 it spans x 8 to 226, just
        // short of the controls at 230, and its 32 pixels fit the row, which is 30 pixels higher
        // than its tallest control.
        title->setGeometry(8, y, titleWidth - 12, 2 * labelHeight);
        title->setWordWrap(true);
        int x = titleWidth, height = 0;
        for (TGalleryCell &cell : row.Cells) {
            const QFontMetrics metrics(this->font());
            const int labelWidth = metrics.horizontalAdvance(QString::fromStdString(cell.State));
            cell.Control->move(x, y);
            // Takes Room and not the bare size, so a strip that unfolds later already has its
            // place reserved beside and below it.
            const QSize room = Room(cell);
            auto *label = new QLabel(QString::fromStdString(cell.State), this);
            label->setGeometry(x, y + room.height() + 2, labelWidth + 4, labelHeight);
            // A cell is as wide as its control or its state name, whichever is wider, so a long
            // name does not run into the next cell. A 75-pixel button with a name of 50 pixels
            // moves x by 93; with a name of 110 pixels it moves x by 128.
            x += std::max(room.width(), labelWidth) + 18;
            height = std::max(height, room.height());
        }
        // The tallest cell sets the step: a row of 25-pixel buttons at scale 1 advances y by 25 +
        // 16 + 14 = 55, which leaves 12 pixels between its state names and the next row.
        y += height + labelHeight + 14;
        // Grows to the widest row seen so far; after the loop the window takes this minimum as its
        // width and the y reached as its height.
        setMinimumWidth(std::max(minimumWidth(), x + 8));
    }
    resize(minimumWidth(), y);
    // Lets a click on the empty area take the focus away from a control.
    setFocusPolicy(Qt::ClickFocus);
    // Runs only now because some steps read the final geometry, for instance width() - 8 for the
    // arrows of a spin edit. Cells that also have a Finish are left out: Sheet prepares those one
    // at a time, since only one widget can hold the focus.
    for (TGalleryRow &row : rows_)
        for (TGalleryCell &cell : row.Cells)
            if (cell.Prepare && !cell.Finish)
                cell.Prepare();
}

// In a typical block a local add makes the control, gives it the settings shared by the row and
// stores the cell; Prepare is only stored here, not run. The stored lambdas copy b and prepare
// because they outlive the block, while add itself can capture by reference, as it is called only
// inside it.
void TGallery::Build()
{
    // The number of colours has to agree with the count given to SetNumGlyphs: glyph2 goes with 2,
    // glyph4 with 4.
    const QImage glyph2 = NoteGlyph({0x1A7A2A, 0x808080});
    const QImage glyph4 = NoteGlyph({0x8A3A1A, 0x909090, 0x1A1AA0, 0x1A8A3A});

    {
        TGalleryRow row{"Push button (TC2_TextBttn)", {}};
        // The last argument decides when Prepare runs. With transient set, the cell gets Unfocus
        // as its Finish and waits for Sheet; otherwise Finish stays empty and the constructor
        // prepares the cell once.
        auto add = [&](const char *state, std::function<void(TC2_TextBttn *)> prepare, bool transient = false) {
            auto *b = Make<TC2_TextBttn>(this, 75, 25);
            b->SetCaption(Text("&Hilfe", "Einstellungen &speichern"));
            // The explicit std::function is needed in the conditional expression, because a lambda
            // and nullptr have no common type.
            row.Cells.push_back({state, b, [b, prepare] { prepare(b); },
                                 transient ? std::function<void()>([b] { Unfocus(b); }) : nullptr});
        };
        add("normal", [](TC2_TextBttn *) {});
        add("hover", [](TC2_TextBttn *b) { Hover(b); });
        add("down", [](TC2_TextBttn *b) { b->setDown(true); });
        add("focused", [](TC2_TextBttn *b) { Focus(b); }, true);
        add("disabled", [](TC2_TextBttn *b) { b->setEnabled(false); });
        rows_.push_back(row);
    }
    {
        TGalleryRow row{"Glyph button (TC2_BitBttn)", {}};
        auto add = [&](const char *state, std::function<void(TC2_BitBttn *)> prepare, bool transient = false) {
            auto *b = Make<TC2_BitBttn>(this, 90, 25);
            b->SetCaption(Text("&Notiz", "&Notiz zum Takt hinzuf\xfcgen"));
            b->SetGlyph(glyph2);
            b->SetNumGlyphs(2);
            row.Cells.push_back({state, b, [b, prepare] { prepare(b); },
                                 transient ? std::function<void()>([b] { Unfocus(b); }) : nullptr});
        };
        add("normal", [](TC2_BitBttn *) {});
        add("hover", [](TC2_BitBttn *b) { Hover(b); });
        add("down", [](TC2_BitBttn *b) { b->setDown(true); });
        add("focused", [](TC2_BitBttn *b) { Focus(b); }, true);
        add("disabled", [](TC2_BitBttn *b) { b->setEnabled(false); });
        add("glyph on top", [](TC2_BitBttn *b) {
            b->resize(60, 44);
            b->SetLayout(blGlyphTop);
        });
        // The two-cell strip from add is already set, so the count goes back to 1 for the single
        // drawing, which is asked for at its natural 16 x 16.
        add("SVG glyph", [](TC2_BitBttn *b) {
            b->SetNumGlyphs(1);
            b->SetGlyphSvg(NoteSvg(), QSize(16, 16));
        });
        rows_.push_back(row);
    }
    {
        TGalleryRow row{"Speed button (TC2_SpeedBttn)", {}};
        // The width is a parameter for the sake of the caption cell. Its 64 pixels also let it
        // pass the width test in GrowWithFont, which the 25-pixel glyph buttons fail.
        auto add = [&](const char *state, std::function<void(TC2_SpeedBttn *)> prepare, int w = 25) {
            auto *b = Make<TC2_SpeedBttn>(this, w, 25);
            b->SetGlyph(glyph4);
            b->SetNumGlyphs(4);
            row.Cells.push_back({state, b, [b, prepare] { prepare(b); }, nullptr});
        };
        add("normal", [](TC2_SpeedBttn *) {});
        add("hover", [](TC2_SpeedBttn *b) { Hover(b); });
        add("down", [](TC2_SpeedBttn *b) {
            b->SetGroupIndex(7);
            b->SetDown(true);
        });
        add("disabled", [](TC2_SpeedBttn *b) { b->setEnabled(false); });
        // Strip and count are replaced together; a one-cell strip read with the count of 4 from
        // add would be cut into quarters of the note.
        add("one glyph, disabled", [](TC2_SpeedBttn *b) {
            b->SetGlyph(NoteGlyph({0x8A3A1A}));
            b->SetNumGlyphs(1);
            b->setEnabled(false);
        });
        add("caption", [this](TC2_SpeedBttn *b) { b->SetCaption(Text("Solo", "Solo-Spur")); }, 64);
        rows_.push_back(row);
    }
    {
        TGalleryRow row{"Text button (TC2_Text2Bttn)", {}};
        auto add = [&](const char *state, std::function<void(TC2_Text2Bttn *)> prepare, bool transient = false) {
            auto *b = Make<TC2_Text2Bttn>(this, 80, 23);
            b->SetCaption(Text("Suchen", "Alle Spuren &stummschalten"));
            b->SetAlignment(TAlignment::taCenter);
            row.Cells.push_back({state, b, [b, prepare] { prepare(b); },
                                 transient ? std::function<void()>([b] { Unfocus(b); }) : nullptr});
        };
        add("normal", [](TC2_Text2Bttn *) {});
        add("hover", [](TC2_Text2Bttn *b) { Hover(b); });
        add("focused", [](TC2_Text2Bttn *b) { Focus(b); }, true);
        add("disabled", [](TC2_Text2Bttn *b) { b->setEnabled(false); });
        add("flat", [](TC2_Text2Bttn *b) { b->SetFlatButton(true); });
        add("flat, hover", [](TC2_Text2Bttn *b) {
            b->SetFlatButton(true);
            Hover(b);
        });
        // The press follows the hover, in the order a real mouse would give. There is no Finish
        // and nothing here sends a release, so the button is still held when Sheet grabs it.
        add("flat, down", [](TC2_Text2Bttn *b) {
            b->SetFlatButton(true);
            Hover(b);
            Mouse(b, QEvent::MouseButtonPress, QPoint(5, 5));
        });
        add("flat, focused", [](TC2_Text2Bttn *b) {
            b->SetFlatButton(true);
            Focus(b);
        }, true);
        add("flat, disabled", [](TC2_Text2Bttn *b) {
            b->SetFlatButton(true);
            b->setEnabled(false);
        });
        rows_.push_back(row);
    }
    {
        TGalleryRow row{"Check box (TC2_CheckBox)", {}};
        auto add = [&](const char *state, std::function<void(TC2_CheckBox *)> prepare, bool transient = false) {
            auto *b = Make<TC2_CheckBox>(this, 84, 17);
            b->SetCaption(Text("&Metronom", "&Metronom beim Einz\xe4hlen"));
            row.Cells.push_back({state, b, [b, prepare] { prepare(b); },
                                 transient ? std::function<void()>([b] { Unfocus(b); }) : nullptr});
        };
        add("normal", [](TC2_CheckBox *) {});
        add("checked", [](TC2_CheckBox *b) { b->SetChecked(true); });
        // The cross is a kind of check mark, so the box is checked as well to have one to show.
        add("cross", [](TC2_CheckBox *b) {
            b->SetChecked(true);
            b->SetCross(true);
        });
        add("hover", [](TC2_CheckBox *b) {
            b->SetChecked(true);
            Hover(b);
        });
        add("down", [](TC2_CheckBox *b) {
            Hover(b);
            Mouse(b, QEvent::MouseButtonPress, QPoint(5, 5));
        });
        add("focused", [](TC2_CheckBox *b) { Focus(b); }, true);
        add("disabled", [](TC2_CheckBox *b) {
            b->SetChecked(true);
            b->setEnabled(false);
        });
        add("right-aligned", [](TC2_CheckBox *b) { b->SetAlignment(TAlignment::taRightJustify); });
        rows_.push_back(row);
    }
    {
        TGalleryRow row{"Radio button (TC2_RadioBttn)", {}};
        // Gives each button a group of its own, 1 to 6 for the six cells. In one shared group,
        // checking a button would take the mark off the others, and three cells here have to be
        // checked at the same time.
        int group = 1;
        auto add = [&](const char *state, std::function<void(TC2_RadioBttn *)> prepare, bool transient = false) {
            auto *b = Make<TC2_RadioBttn>(this, 70, 17);
            b->SetCaption(Text("&Takt", "Ganzen &Takt markieren"));
            b->SetGroupIndex(group++);
            row.Cells.push_back({state, b, [b, prepare] { prepare(b); },
                                 transient ? std::function<void()>([b] { Unfocus(b); }) : nullptr});
        };
        add("normal", [](TC2_RadioBttn *) {});
        add("checked", [](TC2_RadioBttn *b) { b->SetChecked(true); });
        add("hover", [](TC2_RadioBttn *b) {
            b->SetChecked(true);
            Hover(b);
        });
        add("down", [](TC2_RadioBttn *b) {
            Hover(b);
            Mouse(b, QEvent::MouseButtonPress, QPoint(5, 5));
        });
        add("focused", [](TC2_RadioBttn *b) { Focus(b); }, true);
        add("disabled", [](TC2_RadioBttn *b) {
            b->SetChecked(true);
            b->setEnabled(false);
        });
        rows_.push_back(row);
    }
    {
        TGalleryRow row{"Combo box (TC2_ComboBox)", {}};
        auto add = [&](const char *state, std::function<void(TC2_ComboBox *)> prepare, bool transient = false) {
            auto *b = Make<TC2_ComboBox>(this, 110, 21);
            b->SetItems({"Klavier", "Gitarre", Text("Harmonika", "Steirische Harmonika in G-C-F")});
            // Counted from 0, so this picks the third entry, the one that goes through Text and so
            // can take the long form.
            b->SetItemIndex(2);
            b->SetAlignment(TAlignment::taRightJustify);
            row.Cells.push_back({state, b, [b, prepare] { prepare(b); },
                                 transient ? std::function<void()>([b] { Unfocus(b); }) : nullptr});
        };
        add("normal", [](TC2_ComboBox *) {});
        add("hover", [](TC2_ComboBox *b) { Hover(b); });
        add("focused", [](TC2_ComboBox *b) { Focus(b); }, true);
        add("disabled", [](TC2_ComboBox *b) { b->setEnabled(false); });
        add("flat button", [](TC2_ComboBox *b) { b->SetFlatButton(true); });
        add("buttons left", [](TC2_ComboBox *b) { b->SetAlignment(TAlignment::taLeftJustify); });
        rows_.push_back(row);
    }
    {
        TGalleryRow row{"Spin edit (TC2_SpinEdit)", {}};
        // Takes a Finish function instead of the flag used in the rows above, because this row has
        // two kinds of passing state: a held button that needs a release, and a focus that needs
        // Unfocus.
        auto add = [&](const char *state, std::function<void(TC2_SpinEdit *)> prepare,
                       std::function<void(TC2_SpinEdit *)> finish = nullptr) {
            auto *b = Make<TC2_SpinEdit>(this, 64, 21);
            b->SetAlignment(TAlignment::taRightJustify);
            b->SetMaxValue(127);
            b->SetValue(64);
            row.Cells.push_back({state, b, [b, prepare] { prepare(b); },
                                 finish ? std::function<void()>([b, finish] { finish(b); }) : nullptr});
        };
        add("normal", [](TC2_SpinEdit *) {});
        // The point lies 8 pixels from the right edge, at x = 56 of 64, and in the upper half of
        // the 21-pixel height, where the up arrow sits with the alignment set in add. It is worked
        // out from width() because the control may have grown since Build.
        add("hover", [](TC2_SpinEdit *b) {
            Hover(b);
            Mouse(b, QEvent::MouseMove, QPoint(b->width() - 8, 5), Qt::NoButton);
        });
        // The press lasts only from Prepare to Finish, so the control is not left held between two
        // sheets.
        add("up held", [](TC2_SpinEdit *b) {
            Hover(b);
            Mouse(b, QEvent::MouseMove, QPoint(b->width() - 8, 5), Qt::NoButton);
            Mouse(b, QEvent::MouseButtonPress, QPoint(b->width() - 8, 5));
        }, [](TC2_SpinEdit *b) { Mouse(b, QEvent::MouseButtonRelease, QPoint(b->width() - 8, 5)); });
        add("focused", [](TC2_SpinEdit *b) { Focus(b); }, [](TC2_SpinEdit *b) { Unfocus(b); });
        add("disabled", [](TC2_SpinEdit *b) { b->setEnabled(false); });
        add("flat buttons", [](TC2_SpinEdit *b) { b->SetFlatButton(true); });
        // Float mode is switched on before the fractional numbers arrive, and the range is
        // replaced before the value, so that 1.5 is set against 0.1 to 15 and not against the 127
        // from add.
        add("real, buttons left", [](TC2_SpinEdit *b) {
            b->SetAlignment(TAlignment::taLeftJustify);
            b->SetFloatValue(true);
            b->SetMinValue(0.1);
            b->SetMaxValue(15);
            b->SetValue(1.5);
        });
        rows_.push_back(row);
    }
    {
        TGalleryRow row{"Zoom slider (TC2_EasyScroller)", {}};
        // These cells have neither Prepare nor Finish: the whole state is set while the control is
        // made, and the constructor and Sheet take it as it stands. The thumb values 0 and 68 are
        // the two ends of the range; 45 and 20 lie inside it.
        auto add = [&](const char *state, bool horizontal, double thumb) {
            auto *b = Make<TC2_EasyScroller>(this, 80, 16);
            b->SetHorizStyle(horizontal);
            b->SetColors(0xD2D7DA, 0x6A6D6E, 0x6A6D6E, 0xFFFFFF);
            b->SetRangeFloat(0, 68, thumb);
            row.Cells.push_back({state, b, nullptr, nullptr});
        };
        add("horizontal, at 45", true, 45);
        add("at 0", true, 0);
        add("at 68", true, 68);
        add("vertical", false, 20);
        rows_.push_back(row);
    }
    {
        TGalleryRow row{"Slider (TScrollComponent)", {}};
        auto add = [&](const char *state, int w, int h, std::function<void(TScrollComponent *)> prepare) {
            auto *b = Make<TScrollComponent>(this, w, h);
            row.Cells.push_back({state, b, [b, prepare] { prepare(b); }, nullptr});
        };
        add("3-digit LED", 160, 19, [](TScrollComponent *b) { b->SetValue(100); });
        // Both bounds are set before the value, so that 2000 meets the range it belongs to. The
        // lower end, -8192, takes five places with its sign.
        add("5-digit LED", 180, 19, [](TScrollComponent *b) {
            b->SetMaxValue(8191);
            b->SetMinValue(-8192);
            b->SetValue(2000);
        });
        add("no LED", 120, 19, [](TScrollComponent *b) {
            b->SetLEDVisible(false);
            b->SetValue(40);
        });
        add("hex", 120, 19, [](TScrollComponent *b) {
            b->SetNumBase(nb_hex);
            b->SetValue(127);
        });
        // By its state name, 255 means that there is no value to show; the knob row below uses the
        // same number for it.
        add("no value", 120, 19, [](TScrollComponent *b) { b->SetValue(255); });
        add("vertical", 23, 110, [](TScrollComponent *b) {
            b->SetScrollKind(gkVerticalBar);
            b->SetValue(90);
        });
        add("round", 120, 24, [](TScrollComponent *b) {
            b->SetScrollKind(gkHorizontalRound);
            b->SetValue(64);
        });
        rows_.push_back(row);
    }
    {
        TGalleryRow row{"LED number and meter (TLEDNumComponent, TLEDComponent)", {}};
        auto number = [&](const char *state, bool focused) {
            auto *b = Make<TLEDNumComponent>(this, 30, 20);
            b->SetLedValue(42);
            // One flag yields both functions or neither, so the focused number is handled by Sheet
            // alone and the plain one needs no steps.
            row.Cells.push_back({state, b, focused ? std::function<void()>([b] { Focus(b); }) : nullptr,
                                 focused ? std::function<void()>([b] { Unfocus(b); }) : nullptr});
        };
        number("number", false);
        number("focused", true);
        auto meter = [&](const char *state, int w, int h, TLEDKind kind, int level, bool enabled) {
            auto *b = Make<TLEDComponent>(this, w, h);
            b->SetKind(kind);
            row.Cells.push_back({state, b, [b, level, enabled] {
                                     b->setEnabled(enabled);
                                     b->ShowLevel(level);
                                 },
                                 nullptr});
        };
        meter("meter at 100", 100, 12, gkHorizontalLED, 100, true);
        meter("at 117 (warning)", 100, 12, gkHorizontalLED, 117, true);
        meter("disabled", 100, 12, gkHorizontalLED, 80, false);
        meter("vertical", 12, 60, gkVerticalLED, 120, true);
        rows_.push_back(row);
    }
    {
        TGalleryRow row{"Test piano (TTestPiano)", {}};
        row.Cells.push_back({"161 x 29", Make<TTestPiano>(this, 161, 29), nullptr, nullptr});
        row.Cells.push_back({"narrower than its picture", Make<TTestPiano>(this, 60, 29), nullptr, nullptr});
        rows_.push_back(row);
    }
    {
        TGalleryRow row{"Rotary knobs (DrawRotaryButton)", {}};
        // The painter copies its arguments with [=], since the sample paints long after knob has
        // returned. Styles 1 and 3 share a dot colour, style 2 has its own. Each knob starts 2
        // pixels in from the left edge of a 40 x 52 sample.
        auto knob = [&](const char *state, int style, int value, bool strong, bool highlighted) {
            const uint32_t dot = style == 2 ? 0x2B89EE : 0x174DD9;
            row.Cells.push_back({state,
                                 new PainterSample(this, QSize(40, 52),
                                                   [=](TWOX_Canvas &canvas, int scale) {
                                                       DrawRotaryButton(canvas, 2, 0, style, value, false, strong,
                                                                        highlighted, dot, scale);
                                                   }),
                                 nullptr, nullptr});
        };
        knob("style 1, 0", 1, 0, false, false);
        knob("64", 1, 64, false, false);
        knob("127", 1, 127, false, false);
        knob("highlighted", 1, 100, false, true);
        knob("strong", 1, 30, true, false);
        knob("style 2", 2, 64, false, false);
        knob("style 2, highl.", 2, 20, false, true);
        knob("style 3", 3, 90, false, false);
        knob("no value", 1, 255, false, false);
        rows_.push_back(row);
    }
    {
        TGalleryRow row{"Skin and lock buttons (DrawSkinButton, DrawLockButton)", {}};
        auto sample = [&](const char *state, QSize size, std::function<void(TWOX_Canvas &, int)> paint) {
            row.Cells.push_back({state, new PainterSample(this, size, std::move(paint)), nullptr, nullptr});
        };
        const QImage glyph = NoteGlyph({0x303030});
        sample("normal", QSize(24, 18), [glyph](TWOX_Canvas &c, int s) { DrawSkinButton(c, 0, 0, 24, 18, glyph, false, false, s); });
        sample("active", QSize(24, 18), [glyph](TWOX_Canvas &c, int s) { DrawSkinButton(c, 0, 0, 24, 18, glyph, false, true, s); });
        sample("strong", QSize(24, 18), [glyph](TWOX_Canvas &c, int s) { DrawSkinButton(c, 0, 0, 24, 18, glyph, true, false, s); });
        sample("wide", QSize(60, 24), [](TWOX_Canvas &c, int s) { DrawSkinButton(c, 0, 0, 60, 24, QImage(), false, false, s); });
        // Read once while the gallery is built and copied into the painters below. A palette set
        // later still reaches the backgrounds, which PainterSample reads on each paint, but not
        // these faces, so the palette has to be in place before the gallery is made.
        const TControlColors colours = ControlColors(this);
        sample("lock open", QSize(25, 20), [colours](TWOX_Canvas &c, int s) { DrawLockButton(c, 0, 0, 25, 20, false, true, colours, s); });
        sample("closed", QSize(25, 20), [colours](TWOX_Canvas &c, int s) { DrawLockButton(c, 0, 0, 25, 20, false, false, colours, s); });
        sample("hot", QSize(25, 20), [colours](TWOX_Canvas &c, int s) { DrawLockButton(c, 0, 0, 25, 20, true, false, colours, s); });
        // Sets the font, the text mode and a white brush itself, since the canvas arrives with the
        // window colour as its brush. The two rows of 16 pixels fill the 32 of the sample.
        sample("list items", QSize(120, 32), [](TWOX_Canvas &c, int) {
            c.SetFontName("Liberation Sans");
            c.SetFontHeight(11);
            c.SetBkMode(bkTransparent);
            c.SetBrush(bsSolid, clWhite);
            DrawListItemText(c, 0, TRect{0, 0, 120, 16}, "Klavier", 0xC3CCD0);
            DrawListItemText(c, 1, TRect{0, 16, 120, 32}, "Gitarre (selected)", 0xC3CCD0);
        });
        // Four faces of 17 x 9 on a grid of 20 x 10: this leaves gaps of 3 and 1 pixels and ends
        // at 37 x 19, inside the sample of 40 x 20.
        sample("small faces", QSize(40, 20), [colours](TWOX_Canvas &c, int s) {
            DrawFlatButton(c, 0, 0, 17, 9, "", false, false, false, true, colours, s);
            DrawFlatButton(c, 0, 10, 17, 9, "", true, false, false, true, colours, s);
            DrawFlatButton(c, 20, 0, 17, 9, "", true, true, false, true, colours, s);
            DrawFlatButton(c, 20, 10, 17, 9, "-", false, false, false, true, colours, s);
        });
        rows_.push_back(row);
    }
    {
        TGalleryRow row{"Start buttons (TC2_BitmapBttn)", {}};
        auto add = [&](const char *state, const char *name, std::function<void(TC2_BitmapBttn *)> prepare) {
            auto *b = Make<TC2_BitmapBttn>(this, 64, 66);
            b->SetBitName(name);
            row.Cells.push_back({state, b, [b, prepare] { prepare(b); }, nullptr});
        };
        add("new", "START_NEW", [](TC2_BitmapBttn *) {});
        add("load, hover", "START_LOAD", [](TC2_BitmapBttn *b) { Hover(b); });
        add("last, pressed", "START_LAST", [](TC2_BitmapBttn *b) { Mouse(b, QEvent::MouseButtonPress, QPoint(5, 5)); });
        add("layout, checked", "START_LAYOUT", [](TC2_BitmapBttn *b) {
            b->SetCheckedKind(true);
            b->SetState(bkCheckedBtn);
        });
        // Disabled through the button's own state here, not through setEnabled as in the rows
        // above.
        add("disabled", "START_LAST", [](TC2_BitmapBttn *b) { b->SetState(bkDesabledBtn); });
        rows_.push_back(row);
    }
    {
        TGalleryRow row{"Group box and panel", {}};
        auto *group = Make<TC2_WOXGroupBox>(this, 150, 60);
        group->SetCaption(Text("Tempo", "Tempo und Taktart des Liedes"));
        row.Cells.push_back({"group box", group, nullptr, nullptr});
        auto *empty = Make<TC2_WOXGroupBox>(this, 100, 60);
        row.Cells.push_back({"without caption", empty, nullptr, nullptr});
        auto *panel = Make<TC2_WOXPanel>(this, 120, 60);
        row.Cells.push_back({"panel", panel, nullptr, nullptr});
        rows_.push_back(row);
    }
    // Called last so that its rows follow these; the constructor and Sheet then treat both sets
    // alike.
    BuildLargerControls();
}

namespace {

// Loaded has to come last: in the VCL it tells a component that its properties are complete, and
// here it is called by hand once the pictures, the button count and the columns are in. Unlike the
// controls from Make, the strips are given no size. Being a template, this serves both strip
// classes, which share the method names but need no common base for it.
template <class Strip>
void LoadStrip(Strip *strip, int buttons, int columns, TToolBttnKind kind)
{
    QImage state(26, 75, QImage::Format_RGB32);
    state.fill(Qt::white);
    strip->SetToolBttnKind(kind);
    strip->SetAllowAllUp(false);
    strip->SetBttnBitmap(state);
    strip->SetBitmap(ToolStripIcons(1), ToolStripIcons(2));
    strip->SetnBttn(buttons);
    strip->SetnColl(columns);
    strip->Loaded();
}

// Qt names no button as the cause of a move. Unlike Mouse, this helper therefore lets the caller
// say which buttons are held: none for a hover, LeftButton for the drag over the unfolded strip.
void Move(QWidget *w, QPoint p, Qt::MouseButtons buttons = Qt::NoButton)
{
    QMouseEvent event(QEvent::MouseMove, QPointF(p), w->mapToGlobal(QPointF(p)), Qt::NoButton, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

// Counts from 1, as the state names do: with a count of 3 and long captions the last tab reads
// "Seite 3 der Partitur".
std::vector<std::string> PageTabs(int count, bool longCaptions)
{
    std::vector<std::string> tabs;
    for (int i = 1; i <= count; ++i)
        tabs.push_back("Seite " + std::to_string(i) + (longCaptions ? " der Partitur" : ""));
    return tabs;
}

}  // namespace

void TGallery::BuildLargerControls()
{
    {
        TGalleryRow row{"Tool strip (TC2_MultiToolBttn)", {}};
        auto add = [&](const char *state, std::function<void(TC2_MultiToolBttn *)> prepare,
                       std::function<void(TC2_MultiToolBttn *)> finish = nullptr) {
            auto *b = new TC2_MultiToolBttn(this);
            // Eight buttons in four columns make two rows, and the points used below fall into the
            // second one: x = 40 in its second column is button 4 + 2 = 6, x = 60 in its third
            // column is button 7.
            LoadStrip(b, 8, 4, bkCheckBttn);
            row.Cells.push_back({state, b, [b, prepare] { prepare(b); },
                                 finish ? std::function<void()>([b, finish] { finish(b); }) : nullptr});
        };
        add("button 1 checked", [](TC2_MultiToolBttn *) {});
        add("hover over 6", [](TC2_MultiToolBttn *b) { Move(b, {40, 30}); });
        add("held on 7", [](TC2_MultiToolBttn *b) { Mouse(b, QEvent::MouseButtonPress, {60, 30}); },
            [](TC2_MultiToolBttn *b) { Mouse(b, QEvent::MouseButtonRelease, {60, 30}); });
        add("two columns", [](TC2_MultiToolBttn *b) {
            b->SetnColl(2);
            b->SetCheckedBttn(4);
        });
        rows_.push_back(row);
    }
    {
        TGalleryRow row{"Single tool strip (TC2_SingleToolBttn)", {}};
        auto add = [&](const char *state, std::function<void(TC2_SingleToolBttn *)> prepare,
                       std::function<void(TC2_SingleToolBttn *)> finish = nullptr) {
            auto *b = new TC2_SingleToolBttn(this);
            b->SetMovesPointer(true);
            LoadStrip(b, 6, 2, bkCheckBttn);
            b->SetCheckedBttn(3);
            row.Cells.push_back({state, b, [b, prepare] { prepare(b); },
                                 finish ? std::function<void()>([b, finish] { finish(b); }) : nullptr});
            // Asked for only after LoadStrip, when the button and column counts are set. The
            // constructor reserves this room for each cell of the row, although only the last one
            // unfolds.
            grownRoom_[b] = b->ExpandedSize();
        };
        add("3 chosen", [](TC2_SingleToolBttn *) {});
        add("hover", [](TC2_SingleToolBttn *b) { Hover(b); });
        // Presses near the corner and drags with the button down. With two columns, (30, 30) is
        // the second column of the second row, button 2 + 2 = 4. The position is read before the
        // press because unfolding can move the strip; Sheet draws the picture at pos(), so without
        // the move back it would land outside its cell.
        add("unfolded, held over 4", [](TC2_SingleToolBttn *b) {
            const QPoint at = b->pos();
            Mouse(b, QEvent::MouseButtonPress, {5, 5});
            Move(b, {30, 30}, Qt::LeftButton);
            b->move(at);   // the gallery shows the grid in the cell
        }, [](TC2_SingleToolBttn *b) { Mouse(b, QEvent::MouseButtonRelease, {30, 30}); });
        rows_.push_back(row);
    }
    {
        TGalleryRow row{"Tab control (TC2_WOXTabControl)", {}};
        auto add = [&](const char *state, std::function<void(TC2_WOXTabControl *)> prepare,
                       std::function<void(TC2_WOXTabControl *)> finish = nullptr, QSize size = {250, 21}) {
            auto *b = Make<TC2_WOXTabControl>(this, size.width(), size.height());
            b->SetTabs(PageTabs(3, long_));
            b->SetTabWidth(-1);
            b->SetTabHeight(-1);
            b->SetActivTab(2);
            row.Cells.push_back({state, b, [b, prepare] { prepare(b); },
                                 finish ? std::function<void()>([b, finish] { finish(b); }) : nullptr});
        };
        add("tab 2 active", [](TC2_WOXTabControl *) {});
        add("hover over tab 3", [](TC2_WOXTabControl *b) {
            Hover(b);
            Move(b, {200, 5});
        });
        // Tab 1 takes the place of tab 2 from add. The focus makes this the one cell of the row
        // with a Finish.
        add("gradient faces, focused", [](TC2_WOXTabControl *b) {
            b->SetTab3D(true);
            b->SetActivTab(1);
            Focus(b);
        }, [](TC2_WOXTabControl *b) { Unfocus(b); });
        add("tabs at the bottom", [](TC2_WOXTabControl *b) { b->SetTabPosition(tpBottom); });
        // Passes nullptr as Finish only to reach the size: tabs on the left get a tall box of 50 x
        // 60, where the other cells use 250 x 21.
        add("on the left", [](TC2_WOXTabControl *b) { b->SetTabPosition(tpLeft); }, nullptr, {50, 60});
        rows_.push_back(row);
    }
    {
        TGalleryRow row{"List-box header (TC2_ListBoxHeader)", {}};
        auto add = [&](const char *state, std::function<void(TC2_ListBoxHeader *)> prepare) {
            auto *b = Make<TC2_ListBoxHeader>(this, 330, 16);
            // Written in single-byte codes; F6 and DF are ö and ß in Latin-1. The literal is split
            // before the e because e is a hex digit: in one piece the escape would read as DFE,
            // which does not fit into a char.
            b->Captions = {"Name", "Gr\xf6\xdf" "e", "Typ", "Datum", "Attr"};
            // Four borders part five columns; the last one runs from 280 to the right edge at 330.
            // Captions and Borders are plain members, so LayoutColumns has to be called after they
            // are filled.
            b->Borders = {100, 160, 210, 280};
            b->LayoutColumns();
            row.Cells.push_back({state, b, [b, prepare] { prepare(b); }, nullptr});
        };
        add("sorted by name", [](TC2_ListBoxHeader *) {});
        // Columns count from 1 here, so 4 is Datum. The point x = 130 lies between the borders 100
        // and 160, in the second column, the size. By the state name, SortFlag false means rising.
        add("size hot, by date rising", [](TC2_ListBoxHeader *b) {
            b->SortColumn = 4;
            b->SortFlag = false;
            Move(b, {130, 5});
        });
        rows_.push_back(row);
    }
    {
        TGalleryRow row{"Scroll bar (TALScrollBar)", {}};
        auto add = [&](const char *state, std::function<void(TALScrollBar *)> prepare,
                       std::function<void(TALScrollBar *)> finish = nullptr, QSize size = {150, 18}) {
            auto *b = Make<TALScrollBar>(this, size.width(), size.height());
            // Taken while the gallery is built, so these colours too depend on the palette being
            // set beforehand.
            const TControlColors colours = ControlColors(b);
            b->SetColors(MixColor(colours.Window, colours.WindowText, 0.08), colours.FaceText, clBtnFace,
                         colours.Shadow, colours.Light);
            b->SetPosition(30);
            row.Cells.push_back({state, b, [b, prepare] { prepare(b); },
                                 finish ? std::function<void()>([b, finish] { finish(b); }) : nullptr});
        };
        add("at 30", [](TALScrollBar *) {});
        add("right arrow hot", [](TALScrollBar *b) { Move(b, {140, 5}); });
        // Where the thumb lies depends on the position and the size of the bar, so each event asks
        // AreaRect again instead of using a fixed point. The move comes before the press, as it
        // would with a real mouse, and Finish releases at the thumb's place at that moment.
        add("thumb held", [](TALScrollBar *b) {
            Move(b, {b->AreaRect(saScroller).Left + 3, 5});
            Mouse(b, QEvent::MouseButtonPress, {b->AreaRect(saScroller).Left + 3, 5});
        }, [](TALScrollBar *b) { Mouse(b, QEvent::MouseButtonRelease, {b->AreaRect(saScroller).Left + 3, 5}); });
        add("focused", [](TALScrollBar *b) { Focus(b); }, [](TALScrollBar *b) { Unfocus(b); });
        add("disabled", [](TALScrollBar *b) { b->SetEnabled(false); });
        add("vertical", [](TALScrollBar *b) {
            b->SetKind(sbVertical);
            b->SetPosition(70);
        }, nullptr, {18, 90});
        rows_.push_back(row);
    }
    {
        TGalleryRow row{"Page-layout preview (TPrintPaper)", {}};
        auto add = [&](const char *state, std::function<void(TPrintPaper *)> prepare, int w = 150, int h = 150) {
            auto *b = Make<TPrintPaper>(this, w, h);
            b->BorderColor = 0x808080;
            row.Cells.push_back({state, b, [b, prepare] { prepare(b); }, nullptr});
        };
        // Two of the numbers are the A4 sheet in tenths of a millimetre, 2100 x 2970. They stay
        // the same for landscape, where only the orientation changes from 0 to 1; layout 2 gives
        // the spread. The Prepare lambdas copy a4 because they are run after this block has ended.
        auto a4 = [](TPrintPaper *b, uint8_t orientation, int layout) {
            b->SetAllValues(orientation, 150, 150, 250, 150, 10, 100, 100, 100, 2100, 2970, layout, 3, true, false);
        };
        add("portrait", [a4](TPrintPaper *b) { a4(b, 0, 1); });
        add("landscape", [a4](TPrintPaper *b) { a4(b, 1, 1); });
        add("spread", [a4](TPrintPaper *b) { a4(b, 0, 2); }, 250);
        // Calls SetAllValues directly because it passes 1 where a4 has a fixed 3.
        add("title view", [](TPrintPaper *b) {
            b->SetAllValues(0, 150, 150, 250, 150, 10, 100, 100, 100, 2100, 2970, 1, 1, true, false);
            b->SetPageModus(1, true);
        }, 200, 250);
        // Starts from the portrait page, then switches the mode and adds two marks that differ in
        // position, flags and colour.
        add("help lines", [a4](TPrintPaper *b) {
            a4(b, 0, 1);
            b->SetPageModus(4, true);
            b->AddMark(300, true, true, 0x0000FF);
            b->AddMark(100, false, false, 0x00A000);
        });
        // The page size comes first, then the tracks. InsertFirstTrack opens the list and the
        // others follow in the order of the calls: Klavier, Gesang, Drums.
        add("staves", [](TPrintPaper *b) {
            b->SetPageSize(2100, 2970, 9);
            b->InsertFirstTrack("Klavier", 1, false, 100, 5);
            b->InsertNextTrack("Gesang", 0, false, 5);
            b->InsertNextTrack("Drums", 8, false, 1);
        }, 250);
        rows_.push_back(row);
    }
    {
        TGalleryRow row{"Caption bar (TWOXFarbverlauf)", {}};
        auto add = [&](const char *state, std::function<void(TWOXFarbverlauf *)> prepare) {
            auto *b = Make<TWOXFarbverlauf>(this, 130, 16);
            b->SetCaption(Text("Sequenzer", "Sequenzer mit allen Spuren"));
            // In hex, 6247578 is 5F549A and 9739680 is 949DA0. The first is also the header colour
            // of the tool boxes below.
            b->SetColor(6247578);
            b->SetColor2(9739680);
            row.Cells.push_back({state, b, [b, prepare] { prepare(b); }, nullptr});
        };
        add("gradient, active", [](TWOXFarbverlauf *) {});
        add("gradient, inactive", [](TWOXFarbverlauf *b) { b->SetActive(false); });
        // SetGrafic(true) selects the flat look; without it the bar shows the gradient, as in the
        // first two cells.
        add("flat, active", [](TWOXFarbverlauf *b) { b->SetGrafic(true); });
        add("flat, inactive", [](TWOXFarbverlauf *b) {
            b->SetGrafic(true);
            b->SetActive(false);
        });
        add("flat, rounded", [](TWOXFarbverlauf *b) {
            b->SetGrafic(true);
            b->SetRoundet(true);
        });
        rows_.push_back(row);
    }
    {
        TGalleryRow row{"Font combo box (TFontComboBox)", {}};
        auto add = [&](const char *state, std::function<void(TFontComboBox *)> prepare,
                       std::function<void(TFontComboBox *)> finish = nullptr) {
            auto *b = Make<TFontComboBox>(this, 150, 21);
            // findText gives -1 when the font is not in the list; max turns that into entry 0, so
            // the box shows another font and not an empty field.
            b->setCurrentIndex(std::max(0, b->findText(QStringLiteral("Liberation Serif"))));
            row.Cells.push_back({state, b, [b, prepare] { prepare(b); },
                                 finish ? std::function<void()>([b, finish] { finish(b); }) : nullptr});
        };
        add("closed", [](TFontComboBox *) {});
        add("focused", [](TFontComboBox *b) { Focus(b); }, [](TFontComboBox *b) { Unfocus(b); });
        add("disabled", [](TFontComboBox *b) { b->setEnabled(false); });
        // Rows of the drop-down list as the list draws them: two outline
        // fonts (the second chosen) and a name that is no outline font.
        auto *fonts = new TFontComboBox(this);
        // Without this the helper would appear in the window, as Qt shows the children along with
        // their parent. It only supplies the items and DrawItem for the sample below, which can
        // keep the pointer because the gallery owns both.
        fonts->hide();
        fonts->setFont(font());
        fonts->clear();
        fonts->addItems({QStringLiteral("Liberation Sans"), QStringLiteral("Liberation Serif"),
                         QStringLiteral("Bitmapschrift")});
        auto *rows = new PainterSample(this, QSize(150, 52), [fonts](TWOX_Canvas &canvas, int) {
            // The rows are 16 pixels high and start at y = 1, so the third spans 33 to 49 and ends
            // inside the 52 pixels of the sample.
            for (int i = 0; i < 3; ++i)
                fonts->DrawItem(canvas, i, TRect{1, 1 + 16 * i, 149, 17 + 16 * i},
                                i == 1 ? ControlColors(fonts).Highlight : ControlColors(fonts).Base,
                                i == 1 ? ControlColors(fonts).HighlightedText : ControlColors(fonts).Text);
        });
        row.Cells.push_back({"list rows", rows, nullptr, nullptr});
        rows_.push_back(row);
    }
    {
        TGalleryRow row{"Drag-to-move list (TWOXScrollListBox)", {}};
        auto add = [&](const char *state, std::function<void(TWOXScrollListBox *)> prepare) {
            auto *b = Make<TWOXScrollListBox>(this, 120, 80);
            b->SetItems({"Klavier", "Gitarre", "Bass", "Schlagzeug", "Harmonika"});
            row.Cells.push_back({state, b, [b, prepare] { prepare(b); }, nullptr});
        };
        // Qt counts list rows from 0, so row 1 is the second item.
        add("item 2 chosen", [](TWOXScrollListBox *b) { b->setCurrentRow(1); });
        add("without scroll bar", [](TWOXScrollListBox *b) {
            b->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            b->setCurrentRow(3);
        });
        // Each cursor is drawn into 32 x 32, whatever pixel size the picture has for the scale:
        // MOVE at x 4 to 36, COPY 44 pixels further at 48 to 80.
        auto *cursors = new PainterSample(this, QSize(90, 40), [](TWOX_Canvas &canvas, int scale) {
            for (int copy : {0, 1})
                canvas.StretchDraw(TRect{4 + 44 * copy, 4, 36 + 44 * copy, 36}, DragCursorPicture(copy == 1, scale));
        });
        row.Cells.push_back({"MOVE and COPY cursors", cursors, nullptr, nullptr});
        rows_.push_back(row);
    }
    {
        TGalleryRow row{"Tool box (TWOXMenuToolBox)", {}};
        auto add = [&](const char *state, TPanelType type, bool open, QSize size) {
            auto *b = Make<TWOXMenuToolBox>(this, size.width(), size.height());
            b->SetPanelType(type);
            b->ClosedSize = 20;
            // The open size is measured in the direction in which the box folds: the width for a
            // header on the left, the height otherwise. The grip on the left gets its height too,
            // which makes no difference at 70 x 70.
            b->OpendSize = type == ptLeftMoveHeader ? size.width() : size.height();
            b->BorderColor = 10331048;
            b->HeaderColor = 6247578;
            b->SetCaption(Text("Noten", "Notenwerte"));
            // Closes the box only after its type and both sizes are set, and here rather than in a
            // Prepare step, so that the placing loop measures it as it is when closed.
            if (!open)
                b->CloseTool();
            row.Cells.push_back({state, b, nullptr, nullptr});
        };
        add("grip on top", ptTopMoveLine, true, {90, 60});
        add("header, open", ptTopMoveHeader, true, {90, 60});
        add("header, closed", ptTopMoveHeader, false, {90, 60});
        add("grip on the left", ptLeftMoveLine, true, {70, 70});
        add("left header, open", ptLeftMoveHeader, true, {70, 70});
        add("left header, closed", ptLeftMoveHeader, false, {70, 70});
        rows_.push_back(row);
    }
    {
        TGalleryRow row{"Staff display (TTuneGroup)", {}};
        // By the state names, the first argument of SetAllValues gives the key, 1 for seven sharps
        // and 15 for seven flats. The third picks the clef: 0 treble, 1 grand staff, 2 bass, 6
        // alto, 8 percussion. The fourth is the number of staff lines, 5 or 1. The bass and grand
        // staff cells get a height of 110 instead of 80.
        auto add = [&](const char *state, std::function<void(TTuneGroup *)> prepare, int h = 80) {
            auto *b = Make<TTuneGroup>(this, 150, h);
            row.Cells.push_back({state, b, [b, prepare] { prepare(b); }, nullptr});
        };
        add("treble, 7 sharps, C", [](TTuneGroup *b) {
            b->SetAllValues(1, true, 0, 5, 6, true, true);
            b->SetAllaBreve(true, 1);
            b->SetNote(84, 0, false);
        });
        add("bass, 7 flats, cut time", [](TTuneGroup *b) {
            b->SetAllValues(15, true, 2, 5, 0, true, true);
            b->SetAllaBreve(true, 0);
            b->SetNote(45, 0, true);
        }, 110);
        add("grand staff, 3/4", [](TTuneGroup *b) {
            b->SetAllValues(3, true, 1, 5, 5, true, true);
            b->SetNote(60, 0, false);
        }, 110);
        add("alto clef, 12/8", [](TTuneGroup *b) {
            b->SetAllValues(4, true, 6, 5, 24, true, true);
            b->SetDisplay(true, true, true, true, false);
            b->SetTaktAufteilung("3+3+2");
        });
        add("percussion, one line", [](TTuneGroup *b) {
            b->SetAllValues(0, true, 8, 1, 6, true, true);
            b->SetNote(60, 0, false);
        });
        rows_.push_back(row);
    }
}

// Never shrinks: at a scale of 1 or below the sizes from Build stand. It multiplies the current
// size, so it must run only once and before the placing: at scale 2 a button of 75 x 25 becomes
// 150 x 50, and a second run would double it again.
void TGallery::GrowWithFont()
{
    const double k = FontScale(font());
    if (k <= 1.0)
        return;
    for (TGalleryRow &row : rows_)
        for (TGalleryCell &cell : row.Cells) {
            QWidget *w = cell.Control;
            // Picks the controls that show text by their type; a widget that matches no cast, such
            // as a painted sample, keeps its size. A new kind of text control has to be added here
            // to grow. The clause for speed buttons takes only those wider than 40 pixels, which
            // means the one with the caption. The zoom slider is held back below even if one of
            // the casts matches it.
            const bool text = dynamic_cast<TC2_BasicControl *>(w) || dynamic_cast<QAbstractButton *>(w) ||
                              dynamic_cast<QGroupBox *>(w) || dynamic_cast<TC2_WOXTabControl *>(w) ||
                              dynamic_cast<TWOXFarbverlauf *>(w) || dynamic_cast<QComboBox *>(w) ||
                              dynamic_cast<QListWidget *>(w) || dynamic_cast<TC2_ListBoxHeader *>(w) ||
                              (dynamic_cast<TC2_SpeedBttn *>(w) && w->width() > 40);
            if (text && !dynamic_cast<TC2_EasyScroller *>(w))
                w->resize(ScaledPixels(w->width(), k), ScaledPixels(w->height(), k));
        }
}

// expandedTo takes the larger value in each direction, so 50 x 70 against 30 x 80 gives 50 x 80.
// The recorded size dates from Build, and the control itself may have grown beyond it since.
QSize TGallery::Room(const TGalleryCell &cell) const
{
    const auto it = grownRoom_.find(cell.Control);
    return it == grownRoom_.end() ? cell.Control->size() : it->second.expandedTo(cell.Control->size());
}

// Can be called again and again: the passing states are undone cell by cell and the lasting ones
// are left alone. The gallery should be on the screen, since a hidden window cannot become active
// and the focus cells would then be grabbed without the focus.
QImage TGallery::Sheet()
{
    // Activation is only requested here; processEvents lets the answer arrive before the first
    // cell asks for the focus.
    activateWindow();
    QApplication::processEvents();
    const qreal ratio = devicePixelRatioF();
    // The image counts physical pixels while the canvas works in logical ones: at a ratio of 2, a
    // gallery of 900 x 600 gives 1800 x 1200 pixels, and pos() and size() can be used unchanged.
    // The ratio has to be set before the canvas opens on the image.
    QImage sheet(size() * ratio, QImage::Format_RGB32);
    sheet.setDevicePixelRatio(ratio);
    const TControlColors colours = ControlColors(this);
    sheet.fill(ColorFromWin(colours.Window));
    TBitmap_Canvas canvas(&sheet);
    SetControlFont(canvas, ControlFont(font()), colours.WindowText);
    canvas.SetBkMode(bkTransparent);
    canvas.SetTextAlign(taLeft | taTop);
    for (TGalleryRow &row : rows_) {
        for (TGalleryCell &cell : row.Cells) {
            // Only the cell that shows the focus has it.
            if (QWidget *focused = QApplication::focusWidget())
                focused->clearFocus();
            // The counterpart of the last loop in the constructor. A cell with Prepare alone was
            // prepared there and must not be prepared a second time.
            if (cell.Prepare && cell.Finish)
                cell.Prepare();
            const QImage image = cell.Control->grab().toImage();
            // Position and size are read before Finish, because a strip unfolded by Prepare may
            // fold back in it. The picture is a copy and does not change with the control.
            const QPoint at = cell.Control->pos();
            const QSize shown = cell.Control->size();
            if (cell.Finish)
                cell.Finish();
            canvas.StretchDraw(TRect{at.x(), at.y(), at.x() + shown.width(), at.y() + shown.height()}, image);
            // Room gives the same space as when the cells were placed, so the state name stands
            // below the unfolded grid although the strip may be folded again by now. The text is
            // written anew because only the controls are grabbed, not the labels of the window.
            const QSize room = Room(cell);
            canvas.SetFontColor(MixColor(colours.WindowText, colours.Window, 0.3));
            canvas.TextOut(at.x(), at.y() + room.height() + 2, cell.State);
        }
        canvas.SetFontColor(colours.WindowText);
        // Cuts the title before its bracket: "Push button (TC2_TextBttn)" becomes two lines, with
        // the class name one font height lower. A title without a bracket, such as "Group box and
        // panel", gives npos, so substr takes it whole and the second line is skipped. front()
        // needs at least one cell in each row.
        canvas.TextOut(8, row.Cells.front().Control->y(), row.Title.substr(0, row.Title.find(" (")));
        const auto open = row.Title.find(" (");
        if (open != std::string::npos)
            canvas.TextOut(8, row.Cells.front().Control->y() + QFontMetrics(font()).height(), row.Title.substr(open + 1));
    }
    // Ends the painting before the image is handed out, so that no painter is still active on it.
    canvas.EndPaint();
    return sheet;
}
