/*
 * Draws single note heads with DrawNoteHead on recording canvases and checks glyph codes,
 * positions or the whole recorded text. Draw turns a HeadCase into the three things the painter
 * reads: a message carrying the note attribute, a note item pointing to that message, and a
 * context for staff and chord. The note map test builds its note and context directly, because its
 * heads come from a map value instead. Each test calls SetupMusicFonts before it draws.
 */
#include "layout/noteitem.h"
#include "notation/notemap.h"
#include "platform/canvas/recordingcanvas.h"
#include "render/noteheads.h"
#include "render/scorefonts.h"
#include "song/events/attributekinds.h"
#include "song/events/attributes.h"
#include "song/events/midimsg.h"
#include "support/fixedmetrics.h"
#include "support/golden.h"
#include "support/renderfixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

// The defaults describe a plain note with its stem up, so a case names just what differs.
// Designated initializers must follow the declaration order, so moving a field breaks the tables
// below.
struct HeadCase {
    const char *what;
    uint8_t step;
    // As used in the tables: 0 dotted whole, 1 whole, 2 double-dotted half, 4 half, 6 dotted
    // quarter, 8 quarter.
    uint8_t valueCode;
    // Sign and column share one number: 1 sharp, 2 flat and 3 natural in column 0, then three more
    // for each further column, so a natural in column 2 is 3 + 2 * 3 = 9.
    uint8_t accidental = 0;
    uint16_t flags = nfNoteStart;
    uint8_t shape = 0;       // note attribute Header
    uint8_t headShift = 0;   // unison placement
    int32_t xShift = 0;
    uint8_t vor = 0;
    bool showSign = false;
    bool inClamp = false;
    // 1 is stem up, 2 is stem down.
    uint8_t direction = 1;
    int32_t displaced = 0;
    bool small = false;
    uint8_t staffKind = 0;
    bool tieNatural = false;
    bool alternate = false;
    // Height kept free for a slur between the note and an ornament above it.
    int32_t ornamentRoom = 0;
    THarmonicaHeadChars headChars{};
};

// The note points to the message without owning it, so the message has to live until DrawNoteHead
// returns; both are locals here.
void Draw(TRecording_Canvas &canvas, const HeadCase &c)
{
    auto msg = std::make_unique<TMidiMsg>(0x90, 60, 100, 0, nullptr);
    auto attr = std::make_unique<TNotenAttribut>(0);
    attr->Header = c.shape;
    attr->Vor = c.vor;
    attr->ShowSign = c.showSign;
    attr->InClamp = c.inClamp;
    msg->EnsureAttributes().Append(std::move(attr));
    // The pitch is 60 in every case; the height of the head follows from Step, set next.
    TNoteItem note(60, 0, 0, 95, c.valueCode, c.flags, c.accidental, 0);
    note.Step = c.step;
    note.HeadShift = c.headShift;
    note.HeadXShift = c.xShift;
    // Shape, grace sign and bracket flags reach the note solely through the message's attribute,
    // so it is attached and Source is set before CacheAttributes runs.
    note.Source = msg.get();
    note.CacheAttributes(1);
    TNoteHeadContext context;
    context.StaffKind = c.staffKind;
    context.StemDirection = c.direction;
    context.DisplacedHeads = c.displaced;
    context.Small = c.small;
    context.TieNatural = c.tieNatural;
    context.AlternateScore = c.alternate;
    context.OrnamentRoom = c.ornamentRoom;
    context.HeadChars = c.headChars;
    canvas.Note(c.what);
    DrawNoteHead(canvas, 200, 100, note, c.valueCode, context);
}

}  // namespace

TEST(NoteHead, HeadsAccidentalsBracketsGraceSignsAndDots)
{
    SetupMusicFonts(43, 115, 96, 1.0);
    // Even steps lie on lines and odd ones in spaces: with the staff top at 100, step 34 has its
    // baseline at 490 - 340 = 150 and its centre at 140, the middle line.
    const HeadCase cases[] = {
        {.what = "dotted whole on a line: head 4 left, dot on x + 21, raised a step", .step = 34, .valueCode = 0},
        {.what = "double-dotted half in a space", .step = 35, .valueCode = 2},
        {.what = "quarter with sharp, flat, natural in column 0", .step = 30, .valueCode = 8, .accidental = 1},
        {.what = "flat", .step = 30, .valueCode = 8, .accidental = 2},
        {.what = "natural in column 2", .step = 30, .valueCode = 8, .accidental = 9},
        {.what = "continuation: no accidental", .step = 30, .valueCode = 8, .accidental = 1,
         .flags = nfNoteStart | nfContinuation},
        {.what = "tie continuation: natural only with tie natural", .step = 30, .valueCode = 8, .accidental = 3,
         .flags = nfNoteStart | nfTiedFromPrevious, .tieNatural = true},
        {.what = "tie continuation: no sharp", .step = 30, .valueCode = 8, .accidental = 1,
         .flags = nfNoteStart | nfTiedFromPrevious},
        {.what = "bracketed accidental", .step = 30, .valueCode = 8, .accidental = 2, .showSign = true},
        {.what = "head in brackets, accidental plain", .step = 30, .valueCode = 8, .accidental = 1,
         .showSign = true, .inClamp = true},
        {.what = "whole head in brackets", .step = 30, .valueCode = 1, .inClamp = true},
        {.what = "shape 11 hides head and accidental", .step = 30, .valueCode = 8, .accidental = 1, .shape = 11},
        {.what = "shape 11 with a unison placement is drawn", .step = 30, .valueCode = 4, .accidental = 1,
         .shape = 11, .headShift = 2},
        {.what = "symbol head x, 7 higher", .step = 30, .valueCode = 8, .shape = 13},
        {.what = "stem down, displaced left, chord with displaced heads", .step = 30, .valueCode = 8,
         .accidental = 1, .xShift = -26, .direction = 2, .displaced = 1},
        {.what = "stem up, displaced right, dots move with the chord", .step = 31, .valueCode = 6, .xShift = 26,
         .displaced = 1},
        {.what = "grace before with accidental", .step = 30, .valueCode = 8, .accidental = 4, .vor = 1},
        {.what = "after sign on a dotted note", .step = 30, .valueCode = 6, .vor = 3},
        {.what = "turn sign", .step = 30, .valueCode = 8, .vor = 21},
        {.what = "small dotted quarter", .step = 31, .valueCode = 6, .accidental = 1, .small = true},
        {.what = "accordion staff, alternate score, sharp sign", .step = 30, .valueCode = 1, .accidental = 1,
         .staffKind = 12, .alternate = true},
        {.what = "accordion staff, half head O replaced", .step = 30, .valueCode = 4, .shape = 2, .staffKind = 12},
    };
    TRecording_Canvas canvas;
    // The rows share one recording, so adding or moving a row changes the golden text from that
    // place on.
    for (const HeadCase &c : cases)
        Draw(canvas, c);
    EXPECT_TRUE(MatchesGoldenText(canvas.Text(), SONAVIA_TEST_DATA "/note_heads.txt"));
}

// The head forms of push/pull accordion staves come from the head
// characters the painter is given (the score's settings).
TEST(NoteHead, AccordionHeadsAreTheHeadCharactersGiven)
{
    SetupMusicFonts(43, 115, 96, 1.0);
    const THarmonicaHeadChars chars{.HalfO = 'a', .HalfQ = 'b', .WholeO = 'c', .WholeQ = 'd', .SharpShape2 = 'e',
                                    .SharpOther = 'f'};
    // Recorded codes are hexadecimal, so the characters 'a' to 'f' given above appear as 61 to 66.
    const struct {
        const char *What;
        uint8_t Shape, ValueCode;
        bool Alternate;
        const char *Default, *Given;   // the code drawn
    } cases[] = {
        {"half O", 2, 4, false, "codes=6E", "codes=61"},   {"half Q", 1, 4, false, "codes=6F", "codes=62"},
        {"whole O", 2, 1, false, "codes=6E", "codes=63"},  {"whole Q", 1, 1, false, "codes=6F", "codes=64"},
        {"alternate sharp, shape 2", 2, 1, true, "codes=74", "codes=65"},
        {"alternate sharp, other", 0, 1, true, "codes=76", "codes=66"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        // The alternate forms belong to a sharp, so those rows need accidental 1; the others go
        // without, which keeps a sign's code out of the recording.
        HeadCase head{.what = c.What, .step = 30, .valueCode = c.ValueCode, .accidental = uint8_t(c.Alternate ? 1 : 0),
                      .shape = c.Shape, .staffKind = 12, .alternate = c.Alternate};
        // Separate canvases, so that a search for one code cannot hit the other drawing.
        TRecording_Canvas plain, given;
        Draw(plain, head);
        head.headChars = chars;
        Draw(given, head);
        EXPECT_NE(plain.Text().find(c.Default), std::string::npos) << plain.Text();
        EXPECT_NE(given.Text().find(c.Given), std::string::npos) << given.Text();
        // The default code must be gone, which shows that the given character replaces it and is
        // not drawn on top.
        EXPECT_EQ(given.Text().find(c.Default), std::string::npos) << given.Text();
    }
}

TEST(NoteHead, TurnsAndMordentsStandAboveTheNoteClearOfStaffStemAndSlur)
{
    // The sign's ink stays above the staff's top line, the head, an up stem
    // and the room kept for a slur, centred on the head. Staff top 100; a
    // head of step s has its baseline at 490 - 10 s and is 20 high.
    ASSERT_TRUE(RegisterTestFonts());
    SetupMusicFonts(43, 115, 96, 1.0);
    TRecording_Canvas canvas;
    struct Case {
        uint8_t step, direction;
        int32_t room;
    } cases[] = {{30, 1, 0}, {30, 2, 0}, {30, 2, 24}, {38, 1, 0}, {44, 2, 0}, {44, 2, 24}, {24, 1, 0}};
    // Each sign meets heads inside, above and below the staff, because a different obstacle sets
    // the limit each time: staff, head or stem.
    for (uint8_t vor : {21, 22, 23})
        for (const Case &c : cases) {
            SCOPED_TRACE("sign " + std::to_string(vor) + ", step " + std::to_string(c.step) + ", direction " +
                         std::to_string(c.direction) + ", room " + std::to_string(c.room));
            canvas.Clear();
            HeadCase head{.what = "ornament", .step = c.step, .valueCode = 8, .vor = vor, .direction = c.direction};
            head.ornamentRoom = c.room;
            Draw(canvas, head);
            const int32_t headBase = 490 - 10 * c.step;
            // y grows downwards, so the smaller value is the higher limit. Step 38 with stem up:
            // the baseline is 110, the head top 90, the stem end 110 - 82 = 28, so the sign must
            // end at 28 or above. Step 44 with stem down and room 24: the head top is 30, which
            // leaves 6.
            int32_t clear = std::min(100, headBase - 20);
            // A down stem runs away from the sign and sets no limit.
            if (c.direction == 1)
                clear = std::min(clear, headBase - 12 - 70);   // the end of an up stem
            clear -= c.room;
            const TRecordedOperation *sign = nullptr, *note = nullptr;
            for (const TRecordedOperation &op : canvas.Operations()) {
                // The sign is known by its font name and any other text output counts as the head.
                // This works because these cases have no accidental, dot or bracket.
                if (op.Line.find("Vanto6 Noten") != std::string::npos)
                    sign = &op;
                else if (op.Line.rfind("TextOut", 0) == 0)
                    note = &op;
            }
            ASSERT_TRUE(sign && note) << canvas.Text();
            EXPECT_LE(sign->Box.Bottom, clear) << sign->Line << " " << sign->Box.Top << ".." << sign->Box.Bottom;
            // Together with the check above this holds the sign's lower edge within 30 units of
            // the limit, so a sign thrown far off the note fails too.
            EXPECT_GT(sign->Box.Bottom, clear - 30) << sign->Line;   // not far off either
            EXPECT_NEAR((sign->Box.Left + sign->Box.Right) / 2.0, (note->Box.Left + note->Box.Right) / 2.0, 3)
                << sign->Line << "\n" << note->Line;
        }
}

TEST(NoteHead, NoteMapHeadsCirclesAndTexts)
{
    SetupMusicFonts(43, 115, 96, 1.0);
    // The context keeps pointers to the map and its values, so later changes to them apply to the
    // next drawing without setting the context up again.
    TNotenMap map;
    map.MapName = "Drums";
    map.NoteText = true;
    TMapValue cross;
    cross.Value = 13;
    cross.Color = 0x00FF00;
    cross.NColor = 0x808080;
    cross.Name = "HH";
    TMapValue circle;
    circle.Value = 12;
    circle.Color = 0x0000FF;
    TNoteItem note(42, 0, 0, 95, 8, nfNoteStart, 0, 0);
    note.Step = 38;
    TNoteHeadContext context;
    context.NoteMap = &map;
    context.MapValue = &cross;
    // The Brindo letters are placed by their measured width.
    TFixedMetricsRecording canvas;
    DrawNoteHead(canvas, 100, 100, note, 8, context);
    canvas.Note("filled circle, selected");
    context.MapValue = &circle;
    note.Selected = 1;
    DrawNoteHead(canvas, 200, 100, note, 8, context);
    canvas.Note("Brindo letters with octave marks");
    // The same map is renamed: under this name the painter draws the value's name as letters with
    // octave marks.
    map.MapName = "Brindo";
    note.Selected = 0;
    // The names cover marks before the letter, marks after it, a bare letter and two letters.
    for (const char *name : {"\"c", "'de", "fg:", "a", "b'", "cd"}) {
        cross.Name = name;
        // The circle was the last value drawn, so the context has to point back to the one whose
        // name changes here.
        context.MapValue = &cross;
        DrawNoteHead(canvas, 300, 100, note, 8, context);
    }
    EXPECT_TRUE(MatchesGoldenText(canvas.Text(), SONAVIA_TEST_DATA "/note_map_heads.txt"));
}
