#pragma once
// How the controls meet the desktop: their colours come from the palette,
// text stays readable on what it is written on, one focus mark for all, and
// forms grow with the font.
#include <cstdint>
#include <functional>

class QFont;
class QFontMetrics;
class QPalette;
class QString;
class QColor;
class QEvent;
class QWidget;
class TWOX_Canvas;
struct TRect;

// The palette's colours as the controls draw with them ($00BBGGRR).
struct TControlColors {
    uint32_t Window = 0, WindowText = 0;             // forms and what is written on them
    uint32_t Face = 0, FaceText = 0;                 // button faces
    uint32_t Base = 0, Text = 0;                     // fields and lists
    uint32_t Highlight = 0, HighlightedText = 0;     // selection, hover and focus; the highlight
                                                     // darkened (or lightened) where its text needs it
    uint32_t GrayText = 0;                           // disabled text, readable on Window, Face and Base
    uint32_t Shadow = 0, Light = 0;                  // sunken and raised edges
    uint32_t Frame = 0;                              // outlines of boxes, circles and fields
    bool Dark = false;                               // light text on dark forms
};

TControlColors ControlColors(const QPalette &palette);
// The colours of the widget's palette (the desktop's unless a form set its own).
TControlColors ControlColors(const QWidget *widget);

// A colour value as drawn: a system colour code ($800000nn) becomes the
// matching colour of the palette; plain values pass unchanged.
uint32_t ResolvedColor(uint32_t colour, const TControlColors &colours);

// Contrast of two colours as the accessibility guidelines define it (1 to 21).
double ContrastRatio(uint32_t a, uint32_t b);
constexpr double MinimumTextContrast = 4.5;
// The contrast the controls choose their text colours for: antialiased
// small text shows a little less than its colour has.
constexpr double TextContrastGoal = 5.0;
// The colour a + (b - a) x t, channel by channel.
uint32_t MixColor(uint32_t a, uint32_t b, double t);
// The text colour when it reaches the minimum contrast on the background;
// otherwise moved towards black or white, whichever reads better, just far
// enough.
uint32_t ReadableOn(uint32_t text, uint32_t background, double minimum = TextContrastGoal);

// The rows of a drum-sound list, filled by the sound's colour kind (0
// standard, 1 mid 1, 2 mid 2, 3 dark): light greys darkening with the kind
// on a light desktop; on a dark one steps from the list's ground toward its
// text, each kind apart from the others. The text reads on every ground.
struct TRowColours {
    uint32_t Ground = 0, Text = 0;
};
TRowColours DrumSoundRowColours(int kind, const TControlColors &colours);

// The focus mark of every control: a frame FocusMarkWidth pixels wide just
// inside the box, in the palette's highlight colour.
constexpr int FocusMarkWidth = 2;
void DrawFocusMark(TWOX_Canvas &canvas, const TRect &box, uint32_t colour);

// The palette of a form with a light colour of its own: what it inherits from
// its parent (the desktop's for a window), with the light colour as the window
// colour on a light desktop only, so that a dark desktop keeps its own pair of
// window and text colours.
QPalette FormPalette(const QWidget *form, uint32_t lightColour);
// For a form's changeEvent: runs apply when the form moved to another
// parent, the desktop's palette changed, or its own palette was changed by
// anything but apply itself (applying marks that apply runs).
void FollowPaletteChange(const QEvent &event, bool &applying, const std::function<void()> &apply);

// Keeps the widget's text (its foreground role) readable on the colour of the
// ground role of the palette it inherits, through every change of the palette:
// the text colour moved toward black or white just far enough.
void KeepTextReadable(QWidget *widget, int groundRole);
// Shows the widget's text in the colour (a warning's red, a success's green),
// moved just far enough toward black or white to read on its ground in the
// palette it has now; an invalid colour gives the palette's text colour back.
void SetTextColour(QWidget &widget, const QColor &colour);

// Text too wide for the room, shortened at its end with an ellipsis.
QString ElidedText(const QFontMetrics &metrics, const QString &text, int room);

// The factor by which a form laid out for 13-pixel text (the 8-point form
// font at 96 dpi) grows for the font; never below 1.
double FontScale(const QFont &font);
int ScaledPixels(int designPixels, double scale);
// FontScale, at most as far as a form of the design size, with the desktop's
// frame around it, still fits the screen it shows on; never below 1.
double FontScaleOnScreen(const QWidget &form, int designWidth, int designHeight);
// Moves and sizes every descendant of the form, and the form, by the factor.
void ScaleForm(QWidget *form, double scale);
