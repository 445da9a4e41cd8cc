// What the page editor paints after the commands on marked notes: a bar of
// four quarters given another head, an accidental, flipped stems, a second
// voice and a slur, one change on top of the other. The engine's recording
// of the line is the golden file; the pictures (ratio 1 and 2, light and
// dark) are written for viewing.
#include "test_scorecommandsfixture.h"

#include "layout/barspacing.h"
#include "layout/pagelines.h"
#include "platform/canvas/recordingcanvas.h"
#include "scoreeditor/commands/commandsupport.h"
#include "scoreeditor/commands/scorecommands.h"
#include "scoreeditor/page/scoreeditor.h"
#include "engine/scorepages.h"
#include "song/document/part.h"
#include "song/document/undostore.h"
#include "support/golden.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <sstream>

namespace {

// The operations of a recording that start inside the page's x range.
std::string OperationsBetween(const std::string &text, int32_t left, int32_t right)
{
    std::istringstream lines(text);
    std::string kept, line;
    while (std::getline(lines, line)) {
        const size_t at = line.find(' ');
        int32_t x = 0;
        if (at != std::string::npos && std::sscanf(line.c_str() + at + 1, "%d,", &x) == 1 && x >= left && x <= right)
            kept += line + "\n";
    }
    return kept;
}

TEST(ScoreCommandPictures, NotesAfterHeadAccidentalStemVoiceAndSlurChanges)
{
    std::string recorded;
    for (const bool dark : {false, true}) {
        mousetest::TSession s("bach_846.mid", 0, dark);
        TTapeSong &song = *s.Song;
        TScoreEditor &e = s.E();
        const int32_t q = song.ppQTickerRes;
        const int32_t track = cmdtest::TrackWithNotes(e, 4);
        const int32_t base = 4 * q;   // the second bar
        const int keys[] = {60, 61, 64, 65};
        std::vector<cmdtest::TPlainNote> plain;
        std::vector<cmdtest::TNoteRef> notes;
        for (int i = 0; i < 4; ++i) {
            plain.push_back({base + i * q, keys[i], q});
            notes.push_back({track, 0, song.GetPart(track, 0)->PartStart + base + i * q, keys[i]});
        }
        cmdtest::PutNotes(song, track, 0, base - 4 * q, base + 8 * q, plain);
        e.Relayout();
        const auto mark = [&](std::vector<int> which) {
            e.UnmarkAll(false);
            for (int i : which)
                cmdtest::MarkNote(e, notes[size_t(i)]);
        };
        const struct {
            const char *Name;
            std::function<void()> Change;
        } steps[] = {
            {"plain", [] {}},
            {"diamond heads", [&] { mark({0, 1, 2, 3}); ApplyNoteAttribute(e, 2, 3); }},
            {"the second spelt as a flat", [&] { mark({1}); ApplyNoteAttribute(e, 3, 0); }},
            {"stems flipped", [&] { mark({0, 1, 2, 3}); ApplyNoteAttribute(e, 1, 0); }},
            {"the last two in voice 2", [&] { mark({2, 3}); ApplyNoteAttribute(e, 0, 2); }},
            {"a slur over the first two", [&] { mark({0, 1}); SlurMarkedNotes(e, 0); }},
        };
        for (const auto &step : steps) {
            SCOPED_TRACE(step.Name);
            const bool first = std::string(step.Name) == "plain";
            step.Change();
            e.UnmarkAll(false);
            EXPECT_EQ(song.UndoStore.CanUndo(), !first);
            // The line that shows the bar.
            const mousetest::TStaffSpot spot = mousetest::SpotOfStaff(e, CommandStaffOfTrack(e, track), 1, 0);
            if (!dark) {
                // What the line paints within the changed bar.
                TRecording_Canvas recording(TScoreEditorBase::LayoutDpi);
                e.Pages()->PaintLine(recording, spot.Page, spot.Line);
                const TPageLineObject &line = e.Pages()->Line(spot.Page, spot.Line);
                const TBarInfoObject &bar = *line.Bars->Bar(spot.Bar);
                const double left = e.Pages()->LineBox(spot.Page, spot.Line).Left, ns = e.Pages()->NoteSize();
                recorded += std::string("# ") + step.Name + "\n" +
                            OperationsBetween(recording.Text(), int32_t(left + bar.X * ns),
                                              int32_t(left + (bar.X + bar.TotalWidth) * ns));
            }
            if (!editortest::WritingPictures())
                continue;
            mousetest::ShowSpot(e, spot);
            for (const double ratio : {1.0, 2.0})
                editortest::WritePicture(e.Grab(ratio), std::string("commands_") +
                                                            std::to_string(&step - steps) + "_" +
                                                            (dark ? "dark" : "light") + (ratio > 1 ? "_2x" : "_1x"));
        }
    }
    EXPECT_TRUE(MatchesGoldenText(recorded, std::string(SONAVIA_TEST_DATA) + "/commands_notes.txt"));
}

}  // namespace
