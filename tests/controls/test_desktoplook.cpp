// The controls in the desktop's light and dark palettes: a golden recording
// of each control kind in its states in both palettes, and the contrast of
// every text on what it is drawn on, measured from the drawn pixels.
#include "controlfixture.h"
#include "controls/sliders/alscrollbar.h"
#include "controls/buttons/bitbttn.h"
#include "controls/buttons/checkbox.h"
#include "controls/edits/combobox.h"
#include "controls/panels/farbverlauf.h"
#include "controls/edits/fontcombobox.h"
#include "controls/panels/groupbox.h"
#include "controls/displays/ledcontrols.h"
#include "controls/lists/listboxheader.h"
#include "controls/panels/menutoolbox.h"
#include "controls/buttons/radiobttn.h"
#include "controls/sliders/scrollcomponent.h"
#include "controls/buttons/speedbttn.h"
#include "controls/edits/spinedit.h"
#include "controls/panels/tabcontrol.h"
#include "controls/buttons/text2bttn.h"
#include "controls/buttons/textbttn.h"
#include "controls/buttons/toolbttn.h"
#include "controls/pictures/toolpictures.h"
#include "controls/displays/tunegroup.h"
#include "foundation/colors.h"
#include "support/golden.h"

#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace controltest;

namespace {

// The name becomes part of the recorded section titles, the contrast table and the names of saved
// pictures, so renaming a look changes the golden files.
struct TLook {
    const char *name;
    QPalette palette;
};

std::vector<TLook> Looks()
{
    // Light comes before dark, and the golden texts hold their sections and rows in this order.
    return {{"light", LightDesktopPalette()}, {"dark", DarkDesktopPalette()}};
}

// A state: its name and how the control enters it (from the state before).
struct TState {
    // States build on each other: what one sets stays in force until a later one undoes it.
    // Inserting or reordering states therefore changes what the following ones show.
    std::string name;
    // The function usually holds a plain pointer to the control, so it may run only while the form
    // that owns the control exists.
    std::function<void()> enter;
};

// Each state of the control recorded in both palettes, one section each.
std::string RecordedInBothPalettes(const std::function<QWidget *(QWidget &form)> &make,
                                   const std::function<std::vector<TState>(QWidget *)> &states,
                                   const std::function<void(QWidget *, TWOX_Canvas &)> &paint)
{
    // Each palette gets its own form, control and canvas, so nothing left over from the light run,
    // such as a disabled control, reaches the dark one. The two recordings are joined into one
    // text, light first.
    std::string text;
    for (const TLook &look : Looks()) {
        ShownForm form(look.palette);
        QWidget *control = make(form);
        // Qt keeps a child created in an already visible parent hidden until it is shown itself.
        control->show();
        TRecording_Canvas canvas;
        for (const TState &state : states(control)) {
            // The state is entered first, then its title is noted and then the control is painted,
            // so each title stands ahead of the drawing it belongs to.
            state.enter();
            canvas.Note(std::string(look.name) + ": " + state.name);
            // The control paints directly onto the recording canvas, so its drawing calls are
            // compared rather than the pixels of a grab.
            paint(control, canvas);
        }
        text += canvas.Text();
    }
    return text;
}

// The usual states of a control that takes input.
std::vector<TState> InputStates(QWidget *control, std::function<void()> on = nullptr)
{
    // The sequence is normal, mouse over, focused, disabled and, if a function is given, on. Each
    // step takes back what the one before it did, so that only one condition is in force at a
    // time.
    std::vector<TState> states = {{"normal", [] {}},
                                  {"mouse over", [control] { Enter(*control); }},
                                  {"focused", [control] {
                                       // Without the leave, the focused state would still carry
                                       // the mouse-over look from the step before.
                                       Leave(*control);
                                       control->setFocus();
                                   }},
                                  {"disabled", [control] {
                                       // Focus is given up before disabling, because Qt otherwise
                                       // tries to pass the focus of a disabled widget on to the
                                       // next one in the window.
                                       control->clearFocus();
                                       control->setEnabled(false);
                                   }}};
    // An empty function, the default, leaves the list at four states.
    if (on)
        states.push_back({"on", [control, on] {
                              // The previous state left the control disabled, so it is enabled
                              // again before the extra step acts on it.
                              control->setEnabled(true);
                              on();
                          }});
    return states;
}

// One control kind as a recipe. The make function creates the control as a child of the given
// form, and the other two cast the plain widget pointer back to the same class. That cast is not
// checked at run time, so all three functions of an entry must agree on the class.
struct TKindLook {
    // The stem of the golden file's name: "slider" is compared with slider.txt in the palettes
    // folder.
    const char *file;
    std::function<QWidget *(QWidget &)> make;
    std::function<std::vector<TState>(QWidget *)> states;
    std::function<void(QWidget *, TWOX_Canvas &)> paint;
};

// Works for a class whose Paint can be called from outside with a canvas. Entries that spell out
// the lambda themselves do the same thing.
template <class Control>
std::function<void(QWidget *, TWOX_Canvas &)> PaintOf()
{
    return [](QWidget *w, TWOX_Canvas &canvas) { static_cast<Control *>(w)->Paint(canvas); };
}

// Nothing is created while the list is built; the functions run later, once for each palette.
// Since each kind has a golden file of its own, the order of the entries does not affect the
// recordings.
std::vector<TKindLook> Kinds()
{
    std::vector<TKindLook> kinds;
    kinds.push_back({"push_button", [](QWidget &form) {
                         auto *b = new TC2_TextBttn(&form);
                         b->setGeometry(10, 10, 80, 25);
                         b->SetCaption("&Hilfe");
                         return b;
                     },
                     [](QWidget *w) {
                         auto *b = static_cast<TC2_TextBttn *>(w);
                         // The extra state sets the button down by program, without a mouse press,
                         // so neither mouse over nor focus takes part in it.
                         return InputStates(b, [b] { b->setDown(true); });
                     },
                     PaintOf<TC2_TextBttn>()});
    kinds.push_back({"glyph_button", [](QWidget &form) {
                         auto *b = new TC2_BitBttn(&form);
                         b->setGeometry(10, 10, 120, 25);
                         b->SetCaption("Ein sehr langer &Titel");
                         return b;
                     },
                     [](QWidget *w) { return InputStates(w); }, PaintOf<TC2_BitBttn>()});
    kinds.push_back({"speed_button", [](QWidget &form) {
                         auto *b = new TC2_SpeedBttn(&form);
                         b->setGeometry(10, 10, 60, 24);
                         b->SetCaption("Solo");
                         b->SetGroupIndex(1);
                         b->SetTabStop(true);
                         return b;
                     },
                     [](QWidget *w) {
                         auto *b = static_cast<TC2_SpeedBttn *>(w);
                         return InputStates(b, [b] { b->SetDown(true); });
                     },
                     PaintOf<TC2_SpeedBttn>()});
    // One recipe yields two kinds with separate golden files. The flag is captured by value
    // because the make function runs long after this loop has ended.
    for (bool flat : {false, true})
        kinds.push_back({flat ? "text_button_flat" : "text_button", [flat](QWidget &form) {
                             auto *b = new TC2_Text2Bttn(&form);
                             b->setGeometry(10, 10, 90, 23);
                             b->SetCaption("&Suchen");
                             b->SetAlignment(TAlignment::taCenter);
                             b->SetFlatButton(flat);
                             return b;
                         },
                         [](QWidget *w) {
                             auto *b = static_cast<TC2_Text2Bttn *>(w);
                             // Here the extra state is a real press at (5, 5) that is not
                             // released. It has to be the last state, since the button would
                             // remain held in any that followed.
                             return InputStates(b, [b] {
                                 Enter(*b);
                                 QTest::mousePress(b, Qt::LeftButton, {}, QPoint(5, 5));
                             });
                         },
                         PaintOf<TC2_Text2Bttn>()});
    kinds.push_back({"check_box", [](QWidget &form) {
                         auto *b = new TC2_CheckBox(&form);
                         b->setGeometry(10, 10, 120, 17);
                         // The umlaut is written as one byte, not as UTF-8. The escape ends at the
                         // h, which is not a hexadecimal digit.
                         b->SetCaption("&Metronom beim Einz\xe4hlen");
                         return b;
                     },
                     [](QWidget *w) {
                         auto *b = static_cast<TC2_CheckBox *>(w);
                         return InputStates(b, [b] { b->SetChecked(true); });
                     },
                     PaintOf<TC2_CheckBox>()});
    kinds.push_back({"radio_button", [](QWidget &form) {
                         auto *b = new TC2_RadioBttn(&form);
                         b->setGeometry(10, 10, 90, 17);
                         b->SetCaption("&Takt");
                         return b;
                     },
                     [](QWidget *w) {
                         auto *b = static_cast<TC2_RadioBttn *>(w);
                         return InputStates(b, [b] { b->SetChecked(true); });
                     },
                     PaintOf<TC2_RadioBttn>()});
    kinds.push_back({"combo_box", [](QWidget &form) {
                         auto *b = new TC2_ComboBox(&form);
                         b->setGeometry(10, 10, 120, 21);
                         b->SetItems({"Klavier", "Gitarre"});
                         b->SetItemIndex(1);
                         b->SetAlignment(TAlignment::taRightJustify);
                         return b;
                     },
                     [](QWidget *w) {
                         auto *b = static_cast<TC2_ComboBox *>(w);
                         // For this control the section titled "on" records the parent colour
                         // setting, not a checked or pressed state.
                         return InputStates(b, [b] { b->SetParentColor(true); });
                     },
                     [](QWidget *w, TWOX_Canvas &c) { static_cast<TC2_ComboBox *>(w)->Paint(c); }});
    kinds.push_back({"spin_edit", [](QWidget &form) {
                         auto *b = new TC2_SpinEdit(&form);
                         b->setGeometry(10, 10, 64, 21);
                         b->SetAlignment(TAlignment::taRightJustify);
                         b->SetMaxValue(127);
                         b->SetValue(64);
                         return b;
                     },
                     [](QWidget *w) { return InputStates(w); },
                     [](QWidget *w, TWOX_Canvas &c) { static_cast<TC2_SpinEdit *>(w)->Paint(c); }});
    kinds.push_back({"slider", [](QWidget &form) {
                         auto *b = new TScrollComponent(&form);
                         b->setGeometry(10, 10, 160, 19);
                         b->SetValue(100);
                         return b;
                     },
                     [](QWidget *w) { return InputStates(w); },
                     [](QWidget *w, TWOX_Canvas &c) { static_cast<TScrollComponent *>(w)->Paint(c); }});
    kinds.push_back({"led_number", [](QWidget &form) {
                         auto *b = new TLEDNumComponent(&form);
                         b->setGeometry(10, 10, 30, 20);
                         b->SetLedValue(42);
                         return b;
                     },
                     [](QWidget *w) { return InputStates(w); }, PaintOf<TLEDNumComponent>()});
    kinds.push_back({"led_meter", [](QWidget &form) {
                         auto *b = new TLEDComponent(&form);
                         b->setGeometry(10, 10, 100, 12);
                         return b;
                     },
                     [](QWidget *w) {
                         auto *b = static_cast<TLEDComponent *>(w);
                         // The second state changes only the enabled flag and sets no new level,
                         // so it follows directly on the display of 117.
                         return std::vector<TState>{{"at 117", [b] { b->ShowLevel(117); }},
                                                    {"disabled", [b] { b->setEnabled(false); }}};
                     },
                     PaintOf<TLEDComponent>()});
    kinds.push_back({"tab_control", [](QWidget &form) {
                         auto *b = new TC2_WOXTabControl(&form);
                         b->setGeometry(10, 10, 260, 21);
                         b->SetTabs({"Seite 1", "Seite 2", "Seite 3"});
                         b->SetTabWidth(-1);
                         b->SetTabHeight(-1);
                         // The active tab is chosen after the tabs have been set, so there is a
                         // second tab to select.
                         b->SetActivTab(2);
                         return b;
                     },
                     [](QWidget *w) {
                         auto *b = static_cast<TC2_WOXTabControl *>(w);
                         return std::vector<TState>{{"tab 2 active", [] {}},
                                                    {"hover over tab 3, focused", [b] {
                                                         Enter(*b);
                                                         // The point has to fall on the third tab. A change
                                                         // to the width of 260 or to the captions can move
                                                         // the tabs, and then the state would no longer show
                                                         // what its title says.
                                                         QTest::mouseMove(b, QPoint(220, 5));
                                                         b->setFocus();
                                                     }}};
                     },
                     PaintOf<TC2_WOXTabControl>()});
    kinds.push_back({"tool_strip", [](QWidget &form) {
                         auto *b = new TC2_MultiToolBttn(&form);
                         b->move(10, 10);
                         b->SetToolBttnKind(bkCheckBttn);
                         b->SetAllowAllUp(false);
                         b->SetBitmap(ToolStripIcons(1), ToolStripIcons(2));
                         b->SetnBttn(4);
                         b->SetnColl(4);
                         // Called last, when kind, bitmaps and counts have been set; a further
                         // property belongs ahead of it.
                         b->Loaded();
                         return b;
                     },
                     [](QWidget *w) {
                         auto *b = static_cast<TC2_MultiToolBttn *>(w);
                         return std::vector<TState>{{"button 1 checked", [] {}}, {"focused", [b] { b->setFocus(); }}};
                     },
                     [](QWidget *w, TWOX_Canvas &c) { static_cast<TC2_MultiToolBttn *>(w)->Paint(c); }});
    kinds.push_back({"list_box_header", [](QWidget &form) {
                         auto *b = new TC2_ListBoxHeader(&form);
                         b->setGeometry(10, 10, 330, 16);
                         b->Borders = {100, 160, 210, 280};
                         // The borders are assigned directly, so the columns are laid out
                         // afterwards to take up the new positions.
                         b->LayoutColumns();
                         return b;
                     },
                     [](QWidget *w) {
                         return std::vector<TState>{{"sorted by name", [] {}}, {"focused", [w] { w->setFocus(); }}};
                     },
                     PaintOf<TC2_ListBoxHeader>()});
    kinds.push_back({"scroll_bar", [](QWidget &form) {
                         auto *b = new TALScrollBar(&form);
                         b->setGeometry(10, 10, 150, 18);
                         b->SetPosition(30);
                         return b;
                     },
                     [](QWidget *w) {
                         auto *b = static_cast<TALScrollBar *>(w);
                         return std::vector<TState>{{"at 30", [] {}},
                                                    {"focused", [b] { b->setFocus(); }},
                                                    {"disabled", [b] {
                                                         // As in the common input states, focus goes first.
                                                         // The control is then disabled through its own
                                                         // SetEnabled instead of the Qt function.
                                                         b->clearFocus();
                                                         b->SetEnabled(false);
                                                     }}};
                     },
                     PaintOf<TALScrollBar>()});
    kinds.push_back({"group_box", [](QWidget &form) {
                         auto *b = new TC2_WOXGroupBox(&form);
                         b->setGeometry(10, 10, 150, 60);
                         b->SetCaption("Tempo und Taktart des Liedes");
                         return b;
                     },
                     [](QWidget *) { return std::vector<TState>{{"black border, long caption", [] {}}}; },
                     PaintOf<TC2_WOXGroupBox>()});
    kinds.push_back({"caption_bar", [](QWidget &form) {
                         auto *b = new TWOXFarbverlauf(&form);
                         b->setGeometry(10, 10, 130, 16);
                         b->SetCaption("Sequenzer");
                         b->SetColor(6247578);
                         b->SetColor2(9739680);
                         return b;
                     },
                     [](QWidget *w) {
                         auto *b = static_cast<TWOXFarbverlauf *>(w);
                         return std::vector<TState>{{"gradient, active", [] {}},
                                                    {"gradient, inactive", [b] { b->SetActive(false); }},
                                                    {"flat, inactive, rounded", [b] {
                                                         // The bar is inactive here only because the state
                                                         // before switched it off; this step adds the flat
                                                         // and rounded look.
                                                         b->SetGrafic(true);
                                                         b->SetRoundet(true);
                                                     }}};
                     },
                     PaintOf<TWOXFarbverlauf>()});
    kinds.push_back({"tool_box", [](QWidget &form) {
                         auto *b = new TWOXMenuToolBox(&form);
                         b->setGeometry(10, 10, 90, 60);
                         b->SetPanelType(ptTopMoveHeader);
                         b->HeaderColor = 6247578;
                         b->SetCaption("Noten");
                         return b;
                     },
                     [](QWidget *w) {
                         return std::vector<TState>{{"open", [] {}}, {"focused", [w] { w->setFocus(); }}};
                     },
                     PaintOf<TWOXMenuToolBox>()});
    kinds.push_back({"staff_display", [](QWidget &form) {
                         auto *b = new TTuneGroup(&form);
                         b->setGeometry(10, 10, 150, 80);
                         b->SetAllValues(1, true, 0, 5, 6, true, true);
                         b->SetNote(72, 0, false);
                         return b;
                     },
                     [](QWidget *) { return std::vector<TState>{{"treble, C sharp major", [] {}}}; },
                     PaintOf<TTuneGroup>()});
    return kinds;
}

}  // namespace

TEST(DesktopLook, EachKindMatchesItsGoldenRecordingInBothPalettes)
{
    // A mismatch is reported with the kind's file name and the loop goes on, so one run shows all
    // the kinds that differ.
    for (const TKindLook &kind : Kinds()) {
        // Both palettes are recorded before anything is compared, and they end up in the same
        // golden file.
        const std::string recorded = RecordedInBothPalettes(kind.make, kind.states, kind.paint);
        EXPECT_TRUE(MatchesGoldenText(recorded, std::string(SONAVIA_TEST_DATA "/palettes/") + kind.file + ".txt"))
            << kind.file;
    }
}

namespace {

// The contrast of a text with what is behind it, from two pictures of the
// control, with and without its text: among the pixels the text changed,
// the one that differs most from the same pixel without text.
struct TMeasured {
    // Both colours stay invalid and the ratio stays 0 if no pixel counts as text. Such a result
    // falls below the required contrast, so a text that was not drawn at all fails the test
    // instead of passing unnoticed.
    QColor text, behind;
    double ratio = 0;
};

// Both pictures must have the same size, because the loops run over the first and read the second
// at the same positions. Apart from the text they should show the same thing, since any other
// difference would be measured as if it were text.
TMeasured MeasureText(const QImage &withText, const QImage &without, const QColor &focusMark)
{
    TMeasured best;
    for (int y = 0; y < withText.height(); ++y)
        for (int x = 0; x < withText.width(); ++x) {
            const QRgb a = withText.pixel(x, y), b = without.pixel(x, y);
            // The focus mark frames the text and moves with it; it is no text.
            if (a == b || QColor(a) == focusMark)
                continue;
            // Pixels at the rim of a letter are often a blend of text and background and give a
            // lower ratio than the core of a stroke. Taking the largest ratio therefore finds the
            // real text colour: from 3, 11 and 7 in scan order, 11 is kept.
            const double ratio = ContrastRatio(WinFromColor(QColor(a)), WinFromColor(QColor(b)));
            // On equal ratios the pixel found first stays, scanning row by row from the top left,
            // so the colours in the table do not vary between runs.
            if (ratio > best.ratio)
                best = {QColor(a), QColor(b), ratio};
        }
    return best;
}

// Unlike the recording above, a grab also draws child widgets, such as the line edit inside a spin
// edit. Dropping alpha makes the later pixel comparison one of colours only.
QImage Grabbed(QWidget &control)
{
    return control.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// A text-bearing control: how to make it, set and clear its text, and the
// states to measure in.
struct TTextKind {
    // Appears in the table rows and in the names of saved pictures.
    const char *name;
    std::function<QWidget *(QWidget &)> make;
    // Called once for each control, before it is shown. With false it must remove only the text
    // and leave everything else as it was, since the comparison takes any other change for text.
    std::function<void(QWidget *, bool withText)> text;
    std::function<std::vector<TState>(QWidget *)> states;
};

// The returned function keeps only the pointer to the caption, so the caption has to outlive it;
// string literals do.
template <class Control>
std::function<void(QWidget *, bool)> CaptionOf(const char *caption)
{
    return [caption](QWidget *w, bool on) { static_cast<Control *>(w)->SetCaption(on ? caption : ""); };
}

std::vector<TTextKind> TextKinds()
{
    std::vector<TTextKind> kinds;
    // Takes a control and returns the step that puts it under the mouse and holds the button down
    // at (5, 5). The press is not released, so the step belongs at the end of a list of states.
    auto pressed = [](QWidget *w) {
        return [w] {
            Enter(*w);
            QTest::mousePress(w, Qt::LeftButton, {}, QPoint(5, 5));
        };
    };
    kinds.push_back({"push button", [](QWidget &f) { auto *b = new TC2_TextBttn(&f); b->setGeometry(10, 10, 80, 25); return b; },
                     [](QWidget *w, bool on) { static_cast<TC2_TextBttn *>(w)->SetCaption(on ? "&Hilfe" : ""); },
                     [](QWidget *w) {
                         return InputStates(w, [w] { static_cast<TC2_TextBttn *>(w)->setDown(true); });
                     }});
    kinds.push_back({"glyph button", [](QWidget &f) { auto *b = new TC2_BitBttn(&f); b->setGeometry(10, 10, 90, 25); return b; },
                     [](QWidget *w, bool on) { static_cast<TC2_BitBttn *>(w)->SetCaption(on ? "&Notiz" : ""); },
                     [](QWidget *w) { return InputStates(w, [w] { static_cast<TC2_BitBttn *>(w)->setDown(true); }); }});
    kinds.push_back({"speed button", [](QWidget &f) { auto *b = new TC2_SpeedBttn(&f); b->setGeometry(10, 10, 64, 25); b->SetGroupIndex(1); b->SetTabStop(true); return b; },
                     CaptionOf<TC2_SpeedBttn>("Solo"),
                     [](QWidget *w) { return InputStates(w, [w] { static_cast<TC2_SpeedBttn *>(w)->SetDown(true); }); }});
    for (bool flat : {false, true})
        kinds.push_back({flat ? "flat text button" : "text button",
                         [flat](QWidget &f) { auto *b = new TC2_Text2Bttn(&f); b->setGeometry(10, 10, 90, 23); b->SetFlatButton(flat); b->SetAlignment(TAlignment::taCenter); return b; },
                         CaptionOf<TC2_Text2Bttn>("Suchen"), [pressed](QWidget *w) { return InputStates(w, pressed(w)); }});
    // The extra state is a held mouse button here, whereas the recorded check box above is set to
    // checked by program.
    kinds.push_back({"check box", [](QWidget &f) { auto *b = new TC2_CheckBox(&f); b->setGeometry(10, 10, 100, 17); return b; },
                     CaptionOf<TC2_CheckBox>("Metronom"), [pressed](QWidget *w) { return InputStates(w, pressed(w)); }});
    kinds.push_back({"radio button", [](QWidget &f) { auto *b = new TC2_RadioBttn(&f); b->setGeometry(10, 10, 100, 17); return b; },
                     CaptionOf<TC2_RadioBttn>("Takt"), [pressed](QWidget *w) { return InputStates(w, pressed(w)); }});
    // As in the recording, the extra state of this kind is the parent colour, which changes the
    // ground the text is read on.
    kinds.push_back({"combo box", [](QWidget &f) { auto *b = new TC2_ComboBox(&f); b->setGeometry(10, 10, 120, 21); return b; },
                     CaptionOf<TC2_ComboBox>("Harmonika"),
                     [](QWidget *w) { return InputStates(w, [w] { static_cast<TC2_ComboBox *>(w)->SetParentColor(true); }); }});
    // The field's caret and selection are the line edit's own: no focused state.
    kinds.push_back({"spin edit", [](QWidget &f) { auto *b = new TC2_SpinEdit(&f); b->setGeometry(10, 10, 64, 21); b->SetMaxValue(127); return b; },
                     [](QWidget *w, bool on) { static_cast<TC2_SpinEdit *>(w)->Edit()->setText(on ? "88" : ""); },
                     [](QWidget *w) {
                         return std::vector<TState>{{"normal", [] {}},
                                                    {"mouse over", [w] { Enter(*w); }},
                                                    {"disabled", [w] { w->setEnabled(false); }}};
                     }});
    kinds.push_back({"tab control", [](QWidget &f) { auto *b = new TC2_WOXTabControl(&f); b->setGeometry(10, 10, 240, 21); b->SetTabWidth(-1); b->SetTabHeight(-1); return b; },
                     [](QWidget *w, bool on) {
                         auto *b = static_cast<TC2_WOXTabControl *>(w);
                         // The picture without text still has three tabs, with empty captions.
                         // Without any tabs their outlines would be missing too, and would then be
                         // measured as text.
                         b->SetTabs(on ? std::vector<std::string>{"Seite 1", "Seite 2", "Seite 3"} : std::vector<std::string>{"", "", ""});
                         b->SetActivTab(2);
                     },
                     [](QWidget *w) {
                         // The move to x = 200 of 240 has to reach the third tab in both controls,
                         // with and without captions, so that the highlight is the same in both
                         // pictures.
                         return std::vector<TState>{{"normal", [] {}},
                                                    {"hover over tab 3", [w] { Enter(*w); QTest::mouseMove(w, QPoint(200, 5)); }}};
                     }});
    kinds.push_back({"list box header", [](QWidget &f) { auto *b = new TC2_ListBoxHeader(&f); b->setGeometry(10, 10, 330, 16); b->Borders = {100, 160, 210, 280}; return b; },
                     [](QWidget *w, bool on) {
                         auto *b = static_cast<TC2_ListBoxHeader *>(w);
                         // The literal is split before the last letter because e is a hexadecimal
                         // digit and would otherwise be read as part of the escape in front of it.
                         b->Captions = on ? std::array<std::string, 5>{"Name", "Gr\xf6\xdf" "e", "Typ", "Datum", "Attr"}
                                          : std::array<std::string, 5>{};
                         // Borders and captions are both in place by now, so one layout call
                         // covers them. The make function leaves it out because the text function
                         // runs for each control anyway.
                         b->LayoutColumns();
                     },
                     [](QWidget *) { return std::vector<TState>{{"normal", [] {}}}; }});
    kinds.push_back({"group box", [](QWidget &f) { auto *b = new TC2_WOXGroupBox(&f); b->setGeometry(10, 10, 150, 60); b->SetBorderColor(9739680); return b; },
                     CaptionOf<TC2_WOXGroupBox>("Importfilter"), [](QWidget *) { return std::vector<TState>{{"normal", [] {}}}; }});
    kinds.push_back({"caption bar", [](QWidget &f) { auto *b = new TWOXFarbverlauf(&f); b->setGeometry(10, 10, 130, 16); b->SetColor(6247578); b->SetColor2(9739680); return b; },
                     CaptionOf<TWOXFarbverlauf>("Sequenzer"),
                     [](QWidget *w) {
                         auto *b = static_cast<TWOXFarbverlauf *>(w);
                         // The four states pass through each pairing of gradient or flat with
                         // active or inactive, changing one setting at a time. The last is flat
                         // only because the third state made it so.
                         return std::vector<TState>{{"gradient, active", [] {}},
                                                    {"gradient, inactive", [b] { b->SetActive(false); }},
                                                    {"flat, inactive", [b] { b->SetGrafic(true); }},
                                                    {"flat, active", [b] { b->SetActive(true); }}};
                     }});
    kinds.push_back({"tool box header", [](QWidget &f) { auto *b = new TWOXMenuToolBox(&f); b->setGeometry(10, 10, 90, 60); b->SetPanelType(ptTopMoveHeader); b->HeaderColor = 6247578; b->BorderColor = 10331048; return b; },
                     CaptionOf<TWOXMenuToolBox>("Noten"), [](QWidget *) { return std::vector<TState>{{"open", [] {}}}; }});
    kinds.push_back({"font combo box", [](QWidget &f) { auto *b = new TFontComboBox(&f); b->setGeometry(10, 10, 150, 21); return b; },
                     [](QWidget *w, bool on) {
                         auto *b = static_cast<TFontComboBox *>(w);
                         b->clear();
                         // The entry is added even without text, so both controls hold exactly one
                         // item and differ only in what it says.
                         b->addItem(on ? QStringLiteral("Liberation Serif") : QString());
                     },
                     [](QWidget *w) {
                         return std::vector<TState>{{"normal", [] {}}, {"focused", [w] { w->setFocus(); }}, {"disabled", [w] {
                                                        // The state before gave the control the focus, so it
                                                        // is taken away again before disabling.
                                                        w->clearFocus();
                                                        w->setEnabled(false);
                                                    }}};
                     }});
    return kinds;
}

}  // namespace

// Every text of every control kind, in every state and both palettes, at
// least 4.5:1 on what it is drawn on. The table is written as a golden file.
TEST(DesktopLook, EveryTextReadsOnWhatItIsDrawnOn)
{
    // The columns match the order of the fields in the row format further down; both have to be
    // changed together.
    std::string table = "control\tstate\tpalette\ttext\tbehind\tcontrast\n";
    for (const TTextKind &kind : TextKinds())
        for (const TLook &look : Looks()) {
            ShownForm form(look.palette);
            // The form owns both controls, so the plain pointers are valid until the end of this
            // round. The controls may lie on top of each other, because each is grabbed by itself.
            std::vector<QWidget *> pair;   // with and without text
            // The order fixes the meaning of the indexes used below: 0 is the control with text, 1
            // the one without.
            for (bool withText : {true, false}) {
                QWidget *control = kind.make(form);
                kind.text(control, withText);
                control->show();
                pair.push_back(control);
            }
            // Each list is bound to its own control, so both controls have to be taken through the
            // same steps.
            const std::vector<TState> withStates = kind.states(pair[0]);
            const std::vector<TState> withoutStates = kind.states(pair[1]);
            // Both lists come from the same function, so they have equal length and one index
            // serves both.
            for (size_t i = 0; i < withStates.size(); ++i) {
                withStates[i].enter();
                // The first control is grabbed before the second enters its state. A window has
                // only one focus widget, so in the focused state the second control takes the
                // focus away from the first.
                const QImage withText = Grabbed(*pair[0]);
                withoutStates[i].enter();
                const QImage without = Grabbed(*pair[1]);
                // The highlight colour is handed over as the colour of the focus mark, so pixels
                // of exactly that colour are not counted as text.
                const TMeasured m = MeasureText(withText, without, ColorFromWin(ControlColors(pair[0]).Highlight));
                // Optional aid for looking at a result: the variable names a folder, which has to
                // exist already because saving does not create it. A pair of files is then called,
                // for example, "check box_focused_dark_text.png" and "check
                // box_focused_dark_none.png".
                if (qEnvironmentVariableIsSet("SONAVIA_SAVE_GRABS")) {
                    const QString base = qEnvironmentVariable("SONAVIA_SAVE_GRABS") + QLatin1Char('/') +
                                         QString::fromLatin1(kind.name) + QLatin1Char('_') +
                                         QString::fromStdString(withStates[i].name) + QLatin1Char('_') +
                                         QString::fromLatin1(look.name);
                    withText.save(base + QStringLiteral("_text.png"));
                    without.save(base + QStringLiteral("_none.png"));
                }
                // A row has to fit into 200 bytes with its line end and closing zero; snprintf
                // cuts off what is longer, and the next row would then continue on the same line.
                char line[200];
                // The table rounds to one decimal but the check below uses the exact ratio. A
                // value of 4.46 would be listed as 4.5 and still count as less than 4.5.
                std::snprintf(line, sizeof line, "%s\t%s\t%s\t%s\t%s\t%.1f\n", kind.name, withStates[i].name.c_str(),
                              look.name, qPrintable(m.text.name()), qPrintable(m.behind.name()), m.ratio);
                table += line;
                // A failure does not end the loops, so the table is complete when it is compared
                // at the end.
                EXPECT_GE(m.ratio, MinimumTextContrast) << line;
            }
        }
    // The comparison also reports colours that have changed while their contrast is still high
    // enough for the check above.
    EXPECT_TRUE(MatchesGoldenText(table, SONAVIA_TEST_DATA "/contrast.txt"));
}
