// The editor base's tables and records: note-value tools at two
// resolutions, symbol buttons in and out of range, the modes the setters
// leave, the bar selection's ranges and the lyric syllables.
#include "editorfixture.h"

#include "foundation/tickresolution.h"
#include "scoreeditor/barselection.h"
#include "scoreeditor/editortools.h"
#include "scoreeditor/lyricsyllables.h"
#include "song/events/attributekinds.h"

#include <gtest/gtest.h>

namespace {

using editortest::TRecordingHost;

// Runs every tool at two resolutions, so a length fixed in ticks instead of derived from the
// quarter would fail at one of them. Tools 0, 18 and -3 are numbers without a value of their own:
// they fall back to a quarter on a half-quarter grid, the same result as tool 8.
TEST(EditorTools, NoteToolsSetLengthAndGridAtTheResolution)
{
    struct TCase {
        int Tool;
        double Length, Grid;   // in quarters
    };
    const TCase cases[] = {
        {1, 6, 0.5},         {2, 4, 0.5},         {3, 3, 0.5},         {4, 4.0 / 3, 2.0 / 3},
        {5, 2, 0.5},         {6, 1.5, 0.5},       {7, 2.0 / 3, 1.0 / 3}, {8, 1, 0.5},
        {9, 0.75, 0.25},     {10, 1.0 / 3, 1.0 / 3}, {11, 0.5, 0.25},  {12, 0.375, 0.125},
        {13, 1.0 / 6, 1.0 / 6}, {14, 0.25, 0.25}, {15, 0.125, 0.125},  {0, 1, 0.5},
        {18, 1, 0.5},        {-3, 1, 0.5},
    };
    for (int q : {96, 960}) {
        const TTickerResolution ticks(q);
        for (const TCase &c : cases) {
            const auto values = NoteToolValues(c.Tool, ticks);
            // Asserted, not expected, because the next lines dereference the result.
            ASSERT_TRUE(values) << c.Tool;
            // Adding 0.5 before the cast rounds to the nearest tick. The products are whole ticks
            // at both resolutions, but thirds and sixths are inexact in binary, and plain
            // truncation could turn 32 into 31.
            EXPECT_EQ(values->Length, int32_t(c.Length * q + 0.5)) << "tool " << c.Tool << " at " << q;
            EXPECT_EQ(values->Grid, int32_t(c.Grid * q + 0.5)) << "tool " << c.Tool << " at " << q;
        }
        // 16 and 17 give no values at all, unlike the fallback numbers, so a caller can tell "keep
        // what is set" from "use a quarter".
        EXPECT_FALSE(NoteToolValues(16, ticks));
        EXPECT_FALSE(NoteToolValues(17, ticks));
    }
}

TEST(EditorTools, SymbolButtonsGiveTheirGlyphs)
{
    struct TCase {
        TSymbolGroup Group;
        int Button;
        int Glyph;   // -1: unchanged
        TSubInsertMode Mode;
    };
    const TCase cases[] = {
        {TSymbolGroup::Arrange, 1, 130, sum_ArrangeSymbole},  {TSymbolGroup::Arrange, 15, 114, sum_ArrangeSymbole},
        {TSymbolGroup::Arrange, 16, 153, sum_ArrangeSymbole}, {TSymbolGroup::Arrange, 0, 114, sum_ArrangeSymbole},
        {TSymbolGroup::Dynamic, 1, 139, sum_GraficSymbole},   {TSymbolGroup::Dynamic, 9, 147, sum_GraficSymbole},
        {TSymbolGroup::Dynamic, 10, 161, sum_GraficInsertSymbole},
        {TSymbolGroup::Dynamic, 11, 162, sum_GraficInsertSymbole},
        {TSymbolGroup::Dynamic, 0, 139, sum_GraficSymbole},   // never the bar-settings glyph
        {TSymbolGroup::Symbol, 2, 62, sum_GraficSymbole},     {TSymbolGroup::Symbol, 1, 70, sum_GraficSymbole},
        {TSymbolGroup::Symbol, 16, 188, sum_GraficInsertSymbole}, {TSymbolGroup::Symbol, 99, 70, sum_GraficSymbole},
        {TSymbolGroup::Ornament, 1, 120, sum_GraficSymbole},  {TSymbolGroup::Ornament, 7, 219, sum_GraficSymbole},
        {TSymbolGroup::Ornament, 13, 230, sum_GraficSymbole}, {TSymbolGroup::Ornament, 22, 172, sum_GraficSymbole},
        {TSymbolGroup::Span, 1, 180, sum_GraficInsertSymbole}, {TSymbolGroup::Span, 19, 209, sum_GraficInsertSymbole},
        {TSymbolGroup::Span, 20, -1, sum_GraficInsertSymbole}, {TSymbolGroup::Line, 3, 157, sum_GraficSymbole},
        {TSymbolGroup::Line, 12, 156, sum_GraficInsertSymbole}, {TSymbolGroup::Line, 21, 41, sum_GraficSymbole},
        {TSymbolGroup::Line, 22, -1, sum_GraficSymbole},      {TSymbolGroup::Finger, 5, 32, sum_GraficSymbole},
    };
    for (const TCase &c : cases) {
        const TSymbolTool tool = SymbolToolOf(c.Group, c.Button);
        // An empty glyph is mapped to -1 so that "unchanged" can stand in the same table column as
        // real glyph numbers.
        EXPECT_EQ(tool.Glyph ? int(*tool.Glyph) : -1, c.Glyph) << int(c.Group) << " button " << c.Button;
        EXPECT_EQ(tool.Mode, c.Mode) << int(c.Group) << " button " << c.Button;
    }
    EXPECT_EQ(NoteHeadOfButton(2), 7);
    EXPECT_EQ(NoteHeadOfButton(12), 0);
    EXPECT_EQ(VoiceOfButton(3), 9);
    // The articulation is one less than its button up to 23; button 24 gives 0.
    EXPECT_EQ(ArticulationOfButton(23), 22);
    EXPECT_EQ(ArticulationOfButton(24), 0);
}

// All steps share one window, so each check also depends on what the earlier calls left behind;
// reordering them changes the expected values.
TEST(EditorTools, SettersLeaveTheirModes)
{
    TRecordingHost host;
    editortest::TEditorWindow window(host);
    TScoreEditor &e = window.Editor();
    EXPECT_EQ(e.ScreenWorkMode(), swm_SelectMode);
    EXPECT_EQ(e.NoteTool(), 8);
    // 96 ticks with a grid of 48 is tool 8's quarter and half quarter at 96 ticks per quarter.
    EXPECT_EQ(e.NoteLength(), 96);
    EXPECT_EQ(e.Grid(), 48);
    EXPECT_EQ(e.ScreenGraficSymbol(), 144);

    e.SelectTool(16, false);   // a tool that changes neither length nor grid
    EXPECT_EQ(e.ScreenWorkMode(), swm_InsertMode);
    EXPECT_EQ(e.ScreenSubInsertMode(), sum_Noten);
    EXPECT_EQ(e.NoteLength(), 96);
    e.SelectTool(0, false);
    EXPECT_EQ(e.NoteLength(), 96);
    EXPECT_EQ(e.Grid(), 48);

    e.SetSpanSymbolTool(20);   // keeps the glyph
    EXPECT_EQ(e.ScreenSubInsertMode(), sum_GraficInsertSymbole);
    // Still the glyph the editor started with: the tool switched the insert mode but had no glyph
    // to set.
    EXPECT_EQ(e.ScreenGraficSymbol(), 144);

    e.EnterPageObjectLayer();
    e.SetLineSymbolTool(3);   // the page-object layer stays
    EXPECT_EQ(e.EditLayer(), 2);
    EXPECT_EQ(e.ScoreColour(), 0x808080u);

    e.SetTextTool(3, 0);
    EXPECT_EQ(e.ScreenWorkMode(), swm_TextMode);
    EXPECT_EQ(e.TextKind(), 4);
    e.SetTextTool(7, 0);   // the free text keeps the text kind
    EXPECT_EQ(e.ScreenWorkMode(), swm_InsertMode);
    EXPECT_EQ(e.ScreenSubInsertMode(), sum_FreeTextMode);
    EXPECT_EQ(e.TextKind(), 4);

    e.SetGraceTool(3);
    EXPECT_EQ(e.ScreenWorkMode(), swm_SelectMode);
    // The kind is one less than the tool number, as with the articulation below. The mode check
    // counts here because the free text tool had left the insert mode on.
    EXPECT_EQ(e.GraceKind(), 2);
    e.SetArticulationTool(4);
    EXPECT_EQ(e.ScreenWorkMode(), swm_SelectMode);
    EXPECT_EQ(e.Articulation(), 3);
    EXPECT_EQ(e.MakeArticulationAttribute(0)->Artik, 3);

    e.SetWorkMode(swm_StepMode);
    EXPECT_EQ(e.ScreenSubSelectMode(), ssm_Bars);
    EXPECT_EQ(host.Calls.back(), "message 12150 12208");
}

// The range holds the first and last bar, then 0 for no bars, 1 for one staff or 2 for differing
// staves, then the first staff. Staves 2 to 4 give 2 there, so it is no count of staves.
TEST(BarSelection, RangesAndRemoval)
{
    TSelectedBarList bars;
    EXPECT_EQ(bars.GetRange(), (TSelectedBarList::TRange{-1, -1, 0, -1}));
    for (int b = 3; b <= 7; ++b)
        bars.Append({b, b + 1, 1});
    bars.FirstStaff = bars.LastStaff = 2;
    EXPECT_EQ(bars.GetRange(), (TSelectedBarList::TRange{3, 7, 1, 2}));
    bars.LastStaff = 4;
    EXPECT_EQ(bars.GetRange(), (TSelectedBarList::TRange{3, 7, 2, 2}));
    // The argument is a bar number, not an index: of bars 3 to 7, bars 3, 4 and 5 remain.
    bars.RemoveAfter(5);
    EXPECT_EQ(bars.BarCount(), 3);
    // Replaces the three bars left and also resets the staves, which were 2 and 4, to -1.
    bars.SelectSingle({9, 10, 2});
    EXPECT_EQ(bars.GetRange(), (TSelectedBarList::TRange{9, 9, 1, -1}));   // no staves: one and the same
}

// A separator stays at the end of the syllable it closes, and each position counts from 0 in the
// whole text: "ly-" fills 0 to 2, so "rics " starts at 3. Blanks alone give one empty syllable at
// the text's end, an empty text gives none.
TEST(LyricSyllables, SplitAtSeparators)
{
    struct TCase {
        std::string Text;
        std::vector<TTextItem> Syllables;
    };
    const TCase cases[] = {
        {"ly-rics a_b", {{"ly-", 0}, {"rics ", 3}, {"a_", 8}, {"b", 10}}},
        {"a-b", {{"a-", 0}, {"b", 2}}},
        {"a b-c", {{"a ", 0}, {"b-", 2}, {"c", 4}}},
        {"a_b-c", {{"a_", 0}, {"b-", 2}, {"c", 4}}},
        {"   ", {{"", 3}}},
        {"", {}},
    };
    for (const TCase &c : cases) {
        TMemoList list;
        list.SplitText(c.Text);
        std::vector<TTextItem> got;
        for (int i = 0; i < list.Count(); ++i)
            got.push_back(list.Item(i));
        EXPECT_EQ(got, c.Syllables) << '"' << c.Text << '"';
        // Splitting selects nothing; -1 means no current syllable.
        EXPECT_EQ(list.Current, -1);
    }
}

TEST(LyricSyllables, StepsThroughTheSyllables)
{
    TRecordingHost host;
    editortest::TEditorWindow window(host);
    TScoreEditor &e = window.Editor();
    e.SetLyricsText("ly-rics a_b", 99);   // beyond the text: the first syllable
    EXPECT_EQ(e.CurrentLyric(), "ly-");
    EXPECT_FALSE(e.CanUndoLyric());
    EXPECT_TRUE(e.NextLyric());
    EXPECT_EQ(e.CurrentLyric(), "rics ");
    int32_t start = 0, length = 0;
    // The selection covers the separator too: "rics " is four letters and the blank, hence length
    // 5.
    e.LyricSelection(start, length);
    EXPECT_EQ(start, 3);
    EXPECT_EQ(length, 5);
    EXPECT_TRUE(e.CanUndoLyric());
    std::string text;
    e.UndoLyric(text);
    EXPECT_EQ(text, "ly-");
    // Stepping back from the first syllable leaves none current, so the selection start becomes -1
    // instead of keeping the 3 read before.
    e.UndoLyric(text);   // at the first syllable: none left
    EXPECT_EQ(text, "");
    e.LyricSelection(start, length);
    EXPECT_EQ(start, -1);
    e.SetLyricsText("a-b", 2);
    EXPECT_EQ(e.CurrentLyric(), "a-");   // position 2 ends "a-" and starts "b"
    EXPECT_TRUE(e.NextLyric());
    EXPECT_FALSE(e.NextLyric());   // past the last
    EXPECT_EQ(e.CurrentLyric(), "");
    // The end is kept: the last syllable placed can be taken back.
    EXPECT_TRUE(e.CanUndoLyric());
    e.UndoLyric(text);
    EXPECT_EQ(text, "b");
    TMemoList list;
    list.SplitText("a-b");
    // Index 1 is the last of the two syllables, so the first step already reaches the end. The
    // second must not move further, or the single step back below would no longer land on "b".
    list.Current = 1;
    EXPECT_EQ(list.Next(), nullptr);
    EXPECT_EQ(list.Next(), nullptr);   // stays at the end
    list.Selection(start, length);
    EXPECT_EQ(start, -1);
    const TTextItem *back = list.Previous();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Text, "b");
}

}  // namespace
