// What a click into a bar of a staff hits: notes, symbols, texts, lyrics and chords.
#include "layout/elementhits.h"
#include "layout/linefixture.h"
#include "layout/printsection.h"
#include "platform/canvas/recordingcanvas.h"
#include "song/events/collections.h"
#include "song/events/midimsg.h"
#include "song/events/textcolls.h"

#include <gtest/gtest.h>

namespace {

// Texts ten pixels wide per character and twenty high.
class FakeServices : public TElementHitServices {
public:
    TGlyphRect MeasureCodedText(TWOX_Canvas &, std::string_view text, double zoom) override
    {
        const int32_t w = int32_t(10 * text.size() * zoom), h = int32_t(20 * zoom);
        return {0, -h, w, h};
    }
    TGlyphRect CenteredTextRect(TWOX_Canvas &, std::string_view text) override
    {
        const int32_t w = int32_t(10 * text.size());
        return {-(w / 2), 0, w, 20};
    }
    int32_t SemitoneShiftOffset(int32_t semitones) override { return semitones * 10; }
    bool ChordsInMusicFont() override { return true; }
    TFontSetting ChordSymbolFont() override
    {
        TFontSetting font;
        font.Name = "Vanto5a Chords";
        return font;
    }
    std::string FormatChordText(std::string_view text) override { return std::string(text) + "7"; }
};

class ElementHits : public ::testing::Test {
protected:
    ElementHits()
    {
        AddEmptyBarNotes(*f.Line);
        section.SetDefaults();
        part.Notes = &notes;
        part.Symbols = &partSymbols;
        part.Lyrics = &lyrics;
    }
    TElementHitTest Test(int bar, int staff = 0)
    {
        return {*f.Line, *f.Line->Bars->Bar(bar), *f.Line->Staff(staff), TLineFixture::Zoom};
    }
    // The pointer in layout units at the centre of a pixel rectangle.
    static double Px(const TRect &r) { return ((r.Left + r.Right) / 2 + 0.5) / TLineFixture::Zoom; }
    static double Py(const TRect &r) { return ((r.Top + r.Bottom) / 2 + 0.5) / TLineFixture::Zoom; }

    TLineFixture f;
    TPrintSectionData section{"Test"};
    TMidiCounterColl notes;
    TGraficCollection partSymbols;
    TStrCounterColl lyrics;
    TStaffPart part;
    FakeServices services;
    TRecording_Canvas canvas;
    TScoreHitRec hit;
};

}  // namespace

TEST_F(ElementHits, TheLaterVoiceWinsUnderTheSamePointer)
{
    TPageLineTrackObject &staff = *f.Line->Staff(0);
    TMidiMsg on(0x90, 71, 90, 0, nullptr);
    TNoteItem &upper = AddNote(*staff.BarNotes(1)[1], 71, 480, 96, 8);
    TNoteItem &lower = AddNote(*staff.BarNotes(2)[1], 71, 480, 96, 8);
    lower.Source = &on;
    TRect r;
    int32_t x = 0, y = 0;
    NoteHitRect(*f.Line->Bars->Bar(1), lower, r, TLineFixture::Zoom, y, x, f.Line->Top, staff, 2);
    auto test = Test(1);
    EXPECT_EQ(test.Notes(hit, &part, *staff.PrintTrack, Py(r), Px(r)), ssm_Noten);
    EXPECT_EQ(hit.NoteItem, &lower);
    EXPECT_EQ(hit.ListIndex, 2);
    EXPECT_EQ(hit.Key, 71);
    EXPECT_EQ(hit.Track, 3);
    EXPECT_EQ(hit.PartIndex, -1);
    EXPECT_EQ(hit.List, &notes);
    EXPECT_EQ(hit.Tick, 480);
    EXPECT_EQ(hit.Y, staff.yFirst);
    EXPECT_EQ(upper.Selected, 1) << "marked while its voice was scanned";
    EXPECT_EQ(lower.Selected, 1);
    EXPECT_EQ(test.Notes(hit, nullptr, *staff.PrintTrack, Py(r), Px(r)), ssm_None) << "no part";
}

TEST_F(ElementHits, HiddenAndFillerItemsAreNotHit)
{
    TPageLineTrackObject &staff = *f.Line->Staff(0);
    TNoteItem &hidden = AddNote(*staff.BarNotes(1)[1], 71, 480, 96, 8, nfHidden);
    AddNote(*staff.BarNotes(2)[1], 71, 480, 96, 8, nfNoHitTest);
    TRect r;
    int32_t x = 0, y = 0;
    NoteHitRect(*f.Line->Bars->Bar(1), hidden, r, TLineFixture::Zoom, y, x, f.Line->Top, staff, 1);
    EXPECT_EQ(Test(1).Notes(hit, &part, *staff.PrintTrack, Py(r), Px(r)), ssm_None);
}

TEST_F(ElementHits, HigherStepsLieHigherAndTheLowerStaffHasItsOwnClef)
{
    TPageLineTrackObject &grand = *f.Line->Staff(1);
    TNoteItem low(40, 0, 0, 96, 8, nfNoteStart, 0, 0), high(44, 0, 0, 96, 8, nfNoteStart, 0, 0);
    TRect a, b, lowerStaff;
    int32_t x = 0, y = 0;
    TBarInfoObject &bar = *f.Line->Bars->Bar(0);
    NoteHitRect(bar, low, a, 1.0, y, x, f.Line->Top, grand, 1);
    NoteHitRect(bar, high, b, 1.0, y, x, f.Line->Top, grand, 1);
    NoteHitRect(bar, low, lowerStaff, 1.0, y, x, f.Line->Top, grand, 5);
    EXPECT_EQ(a.Top - b.Top, 40) << "ten units a step";
    EXPECT_EQ(a.Bottom - a.Top, 20);
    EXPECT_EQ(a.Right - a.Left, 35);
    EXPECT_EQ(a.Top - lowerStaff.Top, 370 - (250 + grand.ySec)) << "the lower staff's base";
}

TEST_F(ElementHits, ClickingATiedNoteSelectsTheWholeTie)
{
    TPageLineTrackObject &staff = *f.Line->Staff(0);
    TNoteItem &first = AddNote(*staff.BarNotes(1)[0], 64, 288, 96, 8, nfNoteStart | nfTiedToNext);
    TNoteItem &second = AddNote(*staff.BarNotes(1)[1], 64, 384, 96, 8, nfTiedFromPrevious | nfTiedToNext);
    TNoteItem &third = AddNote(*staff.BarNotes(1)[2], 64, 768, 48, 13, nfTiedFromPrevious | nfLastPiece);
    TNoteItem &other = AddNote(*staff.BarNotes(1)[2], 67, 768, 48, 13, nfTiedFromPrevious);
    first.SourceTick = second.SourceTick = third.SourceTick = other.SourceTick = 288;
    TMidiMsg on(0x90, 64, 90, 0, nullptr);
    first.Source = &on;
    TRect r;
    int32_t x = 0, y = 0;
    NoteHitRect(*f.Line->Bars->Bar(1), second, r, TLineFixture::Zoom, y, x, f.Line->Top, staff, 1);
    EXPECT_EQ(Test(1).Notes(hit, &part, *staff.PrintTrack, Py(r), Px(r)), ssm_Noten);
    EXPECT_TRUE(hit.HasTieItems);
    EXPECT_EQ(hit.TieItems, (std::vector<TNoteItem *>{&first, &third}));
    EXPECT_EQ(first.Selected, 1);
    EXPECT_EQ(third.Selected, 1);
    EXPECT_EQ(other.Selected, 0);
    EXPECT_EQ(second.Source, &on) << "a piece without a source takes the tie's";
}

TEST_F(ElementHits, OverlappingTrackSymbolsReportTheLaterOne)
{
    TPrintTrackObject &track = *f.Line->Staff(0)->PrintTrack;
    track.TrackGraficList->AddSymbol(400, 0, 0, 61, 0, 10, 0, 0, nullptr);
    TGraficCharCounter *b = track.TrackGraficList->AddSymbol(400, 0, 0, 61, 0, 10, 0, 0, nullptr);
    const TPageLineTrackObject &staff = *f.Line->Staff(0);
    TGlyphRect g;
    b->GetGlyphRect(g, TLineFixture::Zoom);
    auto test = Test(1);
    const int32_t x = f.Line->Bars->Bar(1)->TickToX(400, false);
    TRect r;
    InitRect(r, int32_t(x * 0.5) + g.Left, int32_t(staff.yFirst * 0.5) + staff.Top - f.Line->Top + g.Top, 0, 0);
    r.Right = r.Left + g.Right;
    r.Bottom = r.Top + g.Bottom;
    EXPECT_EQ(test.StaffElements(canvas, services, section, hit, 0, nullptr, 0, track, Py(r), Px(r)),
              ssm_TrackSymbol);
    EXPECT_EQ(hit.Element, b);
    EXPECT_EQ(hit.Text, std::string(1, char(61)));
    EXPECT_EQ(hit.Track, 0);
    EXPECT_EQ(hit.PartIndex, -1);
}

TEST_F(ElementHits, PartSymbolsLyricsAndTrackTexts)
{
    TPrintTrackObject &track = *f.Line->Staff(0)->PrintTrack;
    const TPageLineTrackObject &staff = *f.Line->Staff(0);
    TBarInfoObject &bar = *f.Line->Bars->Bar(2);
    auto test = Test(2);
    // A part starting at tick 384: its symbol at 480 lies at song tick 864.
    part.StartTick = 384;
    TGraficCharCounter *first = partSymbols.AddSymbol(480, -30, 0, 70, 0, 10, 0, 0, nullptr);
    partSymbols.AddSymbol(480, -30, 0, 70, 0, 10, 0, 0, nullptr);
    TGlyphRect g;
    first->GetGlyphRect(g, 0.5);
    const int32_t sx = bar.TickToX(864, false);
    TRect r;
    InitRect(r, int32_t(sx * 0.5) + g.Left, int32_t((staff.yFirst - 30) * 0.5) + staff.Top - f.Line->Top + g.Top,
             0, 0);
    r.Right = r.Left + g.Right;
    r.Bottom = r.Top + g.Bottom;
    EXPECT_EQ(test.StaffElements(canvas, services, section, hit, 0, &part, 0, track, Py(r), Px(r)),
              ssm_PartSymbol);
    EXPECT_EQ(hit.Element, first) << "the earlier of two overlapping part symbols";
    EXPECT_EQ(hit.Tick, 864);
    EXPECT_EQ(hit.Track, 3);

    // A lyric syllable at 864 (part tick 480), line 1.
    partSymbols.ClearItems();
    lyrics.Add(TStrCounter::CreateText(480, "Lied", 0, 0, false));
    const int32_t yp = section.LyricLinesHeight(0, 0.5) + int32_t(std::nearbyint((staff.yFirst + staff.yText) * 0.5));
    InitRect(r, int32_t(sx * 0.5) - 20, yp + staff.Top - f.Line->Top, int32_t(sx * 0.5) + 20,
             yp + staff.Top - f.Line->Top + 20);
    EXPECT_EQ(test.StaffElements(canvas, services, section, hit, 0, &part, 0, track, Py(r), Px(r)), ssm_Lyric);
    EXPECT_EQ(hit.Text, "Lied");
    track.Strophen = false;
    EXPECT_EQ(test.StaffElements(canvas, services, section, hit, 0, &part, 0, track, Py(r), Px(r)), ssm_None)
        << "lyrics only on a staff that shows verses";

    // A free text at 864, 40 units above the top line.
    track.FreeTrackTextList->Add(TStrCounter::CreateText(864, "Fine", -40, 0, false));
    InitRect(r, int32_t(sx * 0.5), int32_t((staff.yFirst - 40) * 0.5) + staff.Top - f.Line->Top - 10,
             int32_t(sx * 0.5) + 20, int32_t((staff.yFirst - 40) * 0.5) + staff.Top - f.Line->Top);
    EXPECT_EQ(test.StaffElements(canvas, services, section, hit, 0, &part, 4, track, Py(r), Px(r)),
              ssm_TrackText);
    EXPECT_EQ(hit.Text, "Fine");
    EXPECT_EQ(hit.Track, 4);
    EXPECT_EQ(hit.Pos, -40);
}

TEST_F(ElementHits, GlobalSymbolsOnlyOnStavesThatShowThem)
{
    TPrintTrackObject &track = *f.Line->Staff(0)->PrintTrack;
    TGraficCollection symbols;
    symbols.AddSymbol(400, 0, 0, 90, 0, 10, 0, 0, nullptr);   // neither bar-wide nor a chord-line symbol
    TBarInfoObject &bar = *f.Line->Bars->Bar(1);
    auto test = Test(1);
    TGlyphRect g;
    symbols.Entry(0)->GetGlyphRect(g, 0.5);
    const int32_t x = int32_t((bar.Left - f.Line->Left) / 0.5);
    TRect r;
    InitRect(r, int32_t(x * 0.5) + g.Left, int32_t(f.Line->Staff(0)->yFirst * 0.5) + g.Top, 0, 0);
    r.Right = r.Left + g.Right;
    r.Bottom = r.Top + g.Bottom;
    EXPECT_EQ(test.GlobalSymbols(hit, symbols, track, Py(r), Px(r)), ssm_None) << "no voltas shown";
    track.Volten = true;
    EXPECT_EQ(test.GlobalSymbols(hit, symbols, track, Py(r), Px(r)), ssm_GlobalSymbol);
    EXPECT_EQ(hit.Track, -1);
    EXPECT_EQ(hit.Owner, -1);
    EXPECT_EQ(hit.AreaTop, f.Line->Staff(0)->Top);

    // A bar-wide symbol reaches over every staff of the system.
    symbols.ClearItems();
    symbols.AddSymbol(400, 0, 0, 127, 0, 10, 0, 0, nullptr);
    const TPageLineTrackObject &last = *f.Line->Staff(2);
    const int32_t span = last.Bottom - (f.Line->Top + int32_t(f.Line->Staff(0)->yFirst * 0.5)) -
                         int32_t(last.yNext * 0.5);
    symbols.Entry(0)->GetGlyphRect(g, 0.5);
    const int32_t rx = int32_t((bar.Right - f.Line->Left) / 0.5);
    InitRect(r, int32_t(rx * 0.5) + g.Left, int32_t(f.Line->Staff(0)->yFirst * 0.5) + g.Top + span, 0, 0);
    r.Right = r.Left + g.Right;
    r.Bottom = r.Top + 10;
    EXPECT_EQ(test.GlobalSymbols(hit, symbols, track, Py(r), Px(r)), ssm_GlobalSymbol);
    EXPECT_EQ(hit.Span, span);
    EXPECT_EQ(hit.AreaTop, f.Line->Top);
}

TEST_F(ElementHits, AChordOffTheGridBelongsToTheBarItsTickRoundsInto)
{
    TPrintTrackObject &track = *f.Line->Staff(0)->PrintTrack;
    const TPageLineTrackObject &staff = *f.Line->Staff(0);
    TStrCounterColl chords, karaoke;
    chords.Add(TStrCounter::CreateText(766, "G", 0, 0, false));   // rounds to 768, the start of bar 2
    TBarInfoObject &bar = *f.Line->Bars->Bar(2);
    const int32_t x = bar.TickToX(766, false);
    const int32_t y = int32_t((staff.yFirst - staff.yChord) * 0.5) + staff.Top - f.Line->Top;
    // "G7": 20 wide, 20 high; left -R(13) - round(0.18 x 20), top up by 2, height 14.
    TRect r;
    InitRect(r, int32_t(x * 0.5) - 6 - 4, y - 2, int32_t(x * 0.5) - 6 - 4 + 20, y - 2 + 14);
    EXPECT_EQ(Test(2).ChordsAndKaraoke(canvas, services, section, 7, hit, 0, 1, track, &karaoke, &chords, Py(r),
                                       Px(r)),
              ssm_Chord);
    EXPECT_EQ(hit.Tick, 766);
    EXPECT_EQ(hit.Text, "G7");
    EXPECT_EQ(hit.Owner, 7);
    EXPECT_EQ(hit.Track, 1);
    EXPECT_EQ(Test(1).ChordsAndKaraoke(canvas, services, section, 7, hit, 0, 1, track, &karaoke, &chords, Py(r),
                                       Px(r)),
              ssm_None)
        << "not in the bar its stored tick lies in";
    track.Chords = false;
    EXPECT_EQ(Test(2).ChordsAndKaraoke(canvas, services, section, 7, hit, 0, 1, track, &karaoke, &chords, Py(r),
                                       Px(r)),
              ssm_None)
        << "a staff without chords";
}

TEST_F(ElementHits, KaraokeTextsOnAStaffThatShowsLyrics)
{
    TPrintTrackObject &track = *f.Line->Staff(0)->PrintTrack;
    const TPageLineTrackObject &staff = *f.Line->Staff(0);
    track.Chords = false;
    TStrCounterColl chords, karaoke;
    karaoke.Add(TStrCounter::CreateText(480, "la", 0, 0, false));
    const int32_t x = f.Line->Bars->Bar(1)->TickToX(480, false);
    const int32_t y = int32_t((staff.yFirst + staff.yText) * 0.5) + staff.Top - f.Line->Top;
    TRect r;
    InitRect(r, int32_t(x * 0.5) - 10, y, int32_t(x * 0.5) + 10, y + 20);
    EXPECT_EQ(Test(1).ChordsAndKaraoke(canvas, services, section, 7, hit, 0, 2, track, &karaoke, &chords, Py(r),
                                       Px(r)),
              ssm_Karaoke);
    EXPECT_EQ(hit.Text, "la");
    EXPECT_EQ(hit.Track, 2);
    EXPECT_EQ(hit.GripChord, 0);
    track.Lyrics = false;
    EXPECT_EQ(Test(1).ChordsAndKaraoke(canvas, services, section, 7, hit, 0, 2, track, &karaoke, &chords, Py(r),
                                       Px(r)),
              ssm_None);
}
