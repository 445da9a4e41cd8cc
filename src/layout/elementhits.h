#pragma once
// Which element of one bar of one staff lies under the pointer: part symbols,
// lyrics, free track texts and macros, track symbols, global symbols, chord
// symbols, karaoke texts and notes. Each test rebuilds the element's hit
// rectangle as the element is laid out for painting.
//
// The pointer is given in layout units relative to the line; rectangles are
// pixels relative to the line's top left.
#include "foundation/fontsetting.h"
#include "foundation/generalfuncs.h"
#include "song/events/graficcounter.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TBarInfoObject;
class TCounter;
class TGraficCollection;
class TMidiCounterColl;
class TNoteItem;
class TPageLineObject;
class TPageLineTrackObject;
class TPrintSectionData;
class TPrintTrackObject;
class TStrCounterColl;
class TWOX_Canvas;

// What a click or drag of the score editors refers to.
enum TSubSelectMode : uint8_t {
    ssm_None = 0,
    ssm_Chord = 20,
    ssm_Karaoke = 21,
    ssm_Lyric = 22,
    ssm_PartSymbol = 24,
    ssm_TrackSymbol = 25,
    ssm_MacroSymbol = 26,
    ssm_TrackText = 27,
    ssm_GlobalSymbol = 28,
    ssm_Noten = 29,
};

// The score editor's hit record; the fields marked "editor" are the editor's own.
struct TScoreHitRec {
    int32_t PositionKey = 0;   // the order of the selection's items
    int32_t Tick = 0;
    int32_t EditorA = 0, EditorB = 0;
    TCounter *Element = nullptr;   // the hit symbol or text entry; none for notes
    std::string Text;
    int32_t LyricLine = 0;
    int32_t Pos = 0;
    int32_t XDelta = 0;
    TNoteItem *NoteItem = nullptr;
    int32_t EditorC = 0, EditorD = 0;
    uint8_t Key = 0;
    int32_t Track = 0;
    int32_t PartIndex = 0;
    int32_t EditorE = 0;
    const void *List = nullptr;   // the list that holds the element
    int32_t ListIndex = 0;
    int32_t TickX = 0;
    int32_t X = 0, Y = 0;
    int32_t Owner = 0;
    // The note items of one tied note with the hit item; they stay owned by
    // their bar notes.
    std::vector<TNoteItem *> TieItems;
    bool HasTieItems = false;
    int32_t LineLeft = 0;
    int32_t AreaTop = 0;
    int32_t Span = 0;
    uint8_t GripChord = 0;
};

// The song part whose elements are tested: its start tick and lists.
struct TStaffPart {
    int32_t StartTick = 0;
    TGraficCollection *Symbols = nullptr;
    TStrCounterColl *Lyrics = nullptr;
    TMidiCounterColl *Notes = nullptr;
};

// What the tests take from the score rendering and the editor's settings,
// which lie above the layout model: text measuring with inline font codes,
// the shift of a transposed staff and the chord-symbol font.
class TElementHitServices {
public:
    virtual ~TElementHitServices() = default;
    // Boxes as left and top offsets with width and height as extents.
    virtual TGlyphRect MeasureCodedText(TWOX_Canvas &canvas, std::string_view text, double zoom) = 0;
    virtual TGlyphRect CenteredTextRect(TWOX_Canvas &canvas, std::string_view text) = 0;
    virtual int32_t SemitoneShiftOffset(int32_t semitones) = 0;
    // Chord symbols in the chord music font, and that font.
    virtual bool ChordsInMusicFont() = 0;
    virtual TFontSetting ChordSymbolFont() = 0;
    // The chord text as displayed.
    virtual std::string FormatChordText(std::string_view text) = 0;
};

// The hit rectangle of one note item (pixels relative to the line); x and y
// receive its anchor in layout units.
void NoteHitRect(TBarInfoObject &bar, const TNoteItem &item, TRect &rect, double zoom, int32_t &y, int32_t &x,
                 int32_t lineTop, const TPageLineTrackObject &staff, int voice);

struct TElementHitTest {
    const TPageLineObject &Line;
    TBarInfoObject &Bar;
    TPageLineTrackObject &Staff;
    double Zoom;

    uint8_t StaffElements(TWOX_Canvas &canvas, TElementHitServices &services, const TPrintSectionData &section,
                          TScoreHitRec &hit, int32_t owner, const TStaffPart *part, int32_t printTrackIndex,
                          TPrintTrackObject &printTrack, double py, double px);
    uint8_t GlobalSymbols(TScoreHitRec &hit, TGraficCollection &symbols, const TPrintTrackObject &printTrack,
                          double py, double px);
    uint8_t ChordsAndKaraoke(TWOX_Canvas &canvas, TElementHitServices &services, const TPrintSectionData &section,
                             int32_t owner, TScoreHitRec &hit, int32_t value, int32_t printTrackIndex,
                             const TPrintTrackObject &printTrack, TStrCounterColl *karaoke, TStrCounterColl *chords,
                             double py, double px);
    uint8_t Notes(TScoreHitRec &hit, const TStaffPart *part, const TPrintTrackObject &printTrack, double py,
                  double px);

private:
    int32_t T(double v) const;
    int32_t R(double v) const;
    int32_t StaffDY() const;
    int32_t TickX(int32_t tick);
    bool InBar(int32_t tick) const;
};
