#include "gallery.h"

#include "controls/bitbttn.h"
#include "controls/bitmapbttn.h"
#include "controls/checkbox.h"
#include "controls/combobox.h"
#include "controls/controlpictures.h"
#include "controls/easyscroller.h"
#include "controls/flatpaint.h"
#include "controls/groupbox.h"
#include "controls/ledcontrols.h"
#include "controls/radiobttn.h"
#include "controls/scrollcomponent.h"
#include "controls/sharedpainters.h"
#include "controls/speedbttn.h"
#include "controls/spinedit.h"
#include "controls/testpiano.h"
#include "controls/text2bttn.h"
#include "controls/textbttn.h"
#include "foundation/colors.h"
#include "platform/canvas/supersampled.h"
#include "platform/canvas/surfaces.h"

#include <QApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QMouseEvent>

#include <algorithm>

namespace {

constexpr int TitleWidth = 230;
constexpr int LabelHeight = 16;

void Hover(QWidget *w)
{
    QEnterEvent event(QPointF(2, 2), QPointF(2, 2), w->mapToGlobal(QPointF(2, 2)));
    QApplication::sendEvent(w, &event);
}

void Mouse(QWidget *w, QEvent::Type type, QPoint p, Qt::MouseButton button = Qt::LeftButton)
{
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, QPointF(p), w->mapToGlobal(QPointF(p)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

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
// colour of each cell.
QImage NoteGlyph(std::initializer_list<uint32_t> colours)
{
    QImage strip(16 * int(colours.size()), 16, QImage::Format_RGB32);
    strip.fill(Qt::magenta);
    int cell = 0;
    for (uint32_t colour : colours) {
        const QImage note = SupersampledPicture(QSize(16, 16), 4, [colour](TWOX_Canvas &canvas) {
            canvas.SetPen(1, psClear, 0);
            canvas.SetBrush(bsSolid, colour);
            canvas.Ellipse(8, 36, 36, 58);
            canvas.SetPen(6, psSolid, colour);
            canvas.MoveTo(33, 46);
            canvas.LineTo(33, 8);
            canvas.LineTo(52, 20);
        });
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                if (qAlpha(note.pixel(x, y)) > 110)
                    strip.setPixel(cell * 16 + x, y, note.pixel(x, y) | 0xFF000000u);
        ++cell;
    }
    return strip;
}

// A widget painting one of the free painters.
class PainterSample : public QWidget {
public:
    PainterSample(QWidget *parent, QSize size, std::function<void(TWOX_Canvas &, int)> paint)
        : QWidget(parent), paint_(std::move(paint))
    {
        resize(size);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        TVcl_Canvas canvas(this);
        canvas.SetBrush(bsSolid, ctlBtnFace);
        canvas.FillRect(TRect{0, 0, width(), height()});
        paint_(canvas, PictureScaleFor(devicePixelRatioF()));
    }

private:
    std::function<void(TWOX_Canvas &, int)> paint_;
};

template <class Control>
Control *Make(QWidget *parent, int w, int h)
{
    auto *control = new Control(parent);
    control->resize(w, h);
    return control;
}

}  // namespace

TGallery::TGallery()
{
    setPalette(ControlPalette());
    setAutoFillBackground(true);
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSize(8);
    setFont(ControlFont(font));
    Build();
    // Places every cell: titles on the left, state names under the controls.
    int y = 8;
    for (TGalleryRow &row : rows_) {
        auto *title = new QLabel(QString::fromStdString(row.Title), this);
        title->setGeometry(8, y, TitleWidth - 12, 32);
        title->setWordWrap(true);
        int x = TitleWidth, height = 0;
        for (TGalleryCell &cell : row.Cells) {
            const QFontMetrics metrics(this->font());
            const int labelWidth = metrics.horizontalAdvance(QString::fromStdString(cell.State));
            cell.Control->move(x, y);
            auto *label = new QLabel(QString::fromStdString(cell.State), this);
            label->setGeometry(x, y + cell.Control->height() + 2, labelWidth + 4, LabelHeight);
            x += std::max(cell.Control->width(), labelWidth) + 18;
            height = std::max(height, cell.Control->height());
        }
        y += height + LabelHeight + 14;
        setMinimumWidth(std::max(minimumWidth(), x + 8));
    }
    resize(minimumWidth(), y);
    setFocusPolicy(Qt::ClickFocus);
    for (TGalleryRow &row : rows_)
        for (TGalleryCell &cell : row.Cells)
            if (cell.Prepare && !cell.Finish)
                cell.Prepare();
}

void TGallery::Build()
{
    const QImage glyph2 = NoteGlyph({0x1A7A2A, 0x808080});
    const QImage glyph4 = NoteGlyph({0x8A3A1A, 0x909090, 0x1A1AA0, 0x1A8A3A});

    {
        TGalleryRow row{"Push button (TC2_TextBttn)", {}};
        auto add = [&](const char *state, std::function<void(TC2_TextBttn *)> prepare, bool transient = false) {
            auto *b = Make<TC2_TextBttn>(this, 75, 25);
            b->SetCaption("&Hilfe");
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
            b->SetCaption("&Notiz");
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
        rows_.push_back(row);
    }
    {
        TGalleryRow row{"Speed button (TC2_SpeedBttn)", {}};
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
        add("one glyph, disabled", [](TC2_SpeedBttn *b) {
            b->SetGlyph(NoteGlyph({0x8A3A1A}));
            b->SetNumGlyphs(1);
            b->setEnabled(false);
        });
        add("caption", [](TC2_SpeedBttn *b) { b->SetCaption("Solo"); }, 64);
        rows_.push_back(row);
    }
    {
        TGalleryRow row{"Text button (TC2_Text2Bttn)", {}};
        auto add = [&](const char *state, std::function<void(TC2_Text2Bttn *)> prepare, bool transient = false) {
            auto *b = Make<TC2_Text2Bttn>(this, 80, 23);
            b->SetCaption("Suchen");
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
            b->SetCaption("Metronom");
            row.Cells.push_back({state, b, [b, prepare] { prepare(b); },
                                 transient ? std::function<void()>([b] { Unfocus(b); }) : nullptr});
        };
        add("normal", [](TC2_CheckBox *) {});
        add("checked", [](TC2_CheckBox *b) { b->SetChecked(true); });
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
        int group = 1;
        auto add = [&](const char *state, std::function<void(TC2_RadioBttn *)> prepare, bool transient = false) {
            auto *b = Make<TC2_RadioBttn>(this, 70, 17);
            b->SetCaption("Takt");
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
            b->SetItems({"Klavier", "Gitarre", "Harmonika"});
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
        add("hover", [](TC2_SpinEdit *b) {
            Hover(b);
            Mouse(b, QEvent::MouseMove, QPoint(b->width() - 8, 5), Qt::NoButton);
        });
        add("up held", [](TC2_SpinEdit *b) {
            Hover(b);
            Mouse(b, QEvent::MouseMove, QPoint(b->width() - 8, 5), Qt::NoButton);
            Mouse(b, QEvent::MouseButtonPress, QPoint(b->width() - 8, 5));
        }, [](TC2_SpinEdit *b) { Mouse(b, QEvent::MouseButtonRelease, QPoint(b->width() - 8, 5)); });
        add("focused", [](TC2_SpinEdit *b) { Focus(b); }, [](TC2_SpinEdit *b) { Unfocus(b); });
        add("disabled", [](TC2_SpinEdit *b) { b->setEnabled(false); });
        add("flat buttons", [](TC2_SpinEdit *b) { b->SetFlatButton(true); });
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
        sample("lock open", QSize(25, 20), [](TWOX_Canvas &c, int s) { DrawLockButton(c, 0, 0, 25, 20, false, true, s); });
        sample("closed", QSize(25, 20), [](TWOX_Canvas &c, int s) { DrawLockButton(c, 0, 0, 25, 20, false, false, s); });
        sample("hot", QSize(25, 20), [](TWOX_Canvas &c, int s) { DrawLockButton(c, 0, 0, 25, 20, true, false, s); });
        sample("list items", QSize(120, 32), [](TWOX_Canvas &c, int) {
            c.SetFontName("Liberation Sans");
            c.SetFontHeight(11);
            c.SetBkMode(bkTransparent);
            c.SetBrush(bsSolid, clWhite);
            DrawListItemText(c, 0, TRect{0, 0, 120, 16}, "Klavier", 0xC3CCD0);
            DrawListItemText(c, 1, TRect{0, 16, 120, 32}, "Gitarre (selected)", 0xC3CCD0);
        });
        sample("small faces", QSize(40, 20), [](TWOX_Canvas &c, int s) {
            DrawFlatButton(c, 0, 0, 17, 9, "", false, false, false, true, s);
            DrawFlatButton(c, 0, 10, 17, 9, "", true, false, false, true, s);
            DrawFlatButton(c, 20, 0, 17, 9, "", true, true, false, true, s);
            DrawFlatButton(c, 20, 10, 17, 9, "-", false, false, false, true, s);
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
        add("disabled", "START_LAST", [](TC2_BitmapBttn *b) { b->SetState(bkDesabledBtn); });
        rows_.push_back(row);
    }
    {
        TGalleryRow row{"Group box and panel", {}};
        auto *group = Make<TC2_WOXGroupBox>(this, 150, 60);
        group->SetCaption("Tempo");
        row.Cells.push_back({"group box", group, nullptr, nullptr});
        auto *empty = Make<TC2_WOXGroupBox>(this, 100, 60);
        row.Cells.push_back({"without caption", empty, nullptr, nullptr});
        auto *panel = Make<TC2_WOXPanel>(this, 120, 60);
        row.Cells.push_back({"panel", panel, nullptr, nullptr});
        rows_.push_back(row);
    }
}

QImage TGallery::Sheet()
{
    activateWindow();
    QApplication::processEvents();
    const qreal ratio = devicePixelRatioF();
    QImage sheet(size() * ratio, QImage::Format_RGB32);
    sheet.setDevicePixelRatio(ratio);
    sheet.fill(ColorFromWin(ctlBtnFace));
    TBitmap_Canvas canvas(&sheet);
    canvas.SetFontName("Liberation Sans");
    canvas.SetFontHeight(11);
    canvas.SetBkMode(bkTransparent);
    canvas.SetTextAlign(taLeft | taTop);
    for (TGalleryRow &row : rows_) {
        for (TGalleryCell &cell : row.Cells) {
            // Only the cell that shows the focus has it.
            if (QWidget *focused = QApplication::focusWidget())
                focused->clearFocus();
            if (cell.Prepare && cell.Finish)
                cell.Prepare();
            const QImage image = cell.Control->grab().toImage();
            if (cell.Finish)
                cell.Finish();
            const QPoint at = cell.Control->pos();
            canvas.StretchDraw(TRect{at.x(), at.y(), at.x() + cell.Control->width(), at.y() + cell.Control->height()},
                               image);
            canvas.SetFontColor(0x505050);
            canvas.TextOut(at.x(), at.y() + cell.Control->height() + 2, cell.State);
        }
        canvas.SetFontColor(clBlack);
        canvas.TextOut(8, row.Cells.front().Control->y(), row.Title.substr(0, row.Title.find(" (")));
        const auto open = row.Title.find(" (");
        if (open != std::string::npos)
            canvas.TextOut(8, row.Cells.front().Control->y() + 14, row.Title.substr(open + 1));
    }
    canvas.EndPaint();
    return sheet;
}
