// How the event list draws its rows: the position columns, the labels and
// values of every kind, their colours, selected rows, and the drawing of
// every row of the fixture song through the recording surface.
#include "eventlistfixture.h"
#include "seqfixture.h"

#include "controls/buttons/checkbox.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/translate.h"
#include "platform/canvas/recordingcanvas.h"
#include "platform/canvas/surfaces.h"
#include "sequencer/eventlist/eventform.h"
#include "sequencer/eventlist/eventrowpaint.h"
#include "support/golden.h"

#include <QImage>
#include <QListView>

#include <gtest/gtest.h>

using namespace evtest;

namespace {

// The text must match what Describe gives for the row. The first match wins, and the reference
// points into `rows`, so the vector has to outlive it. A text that matches nothing throws, so a
// mistyped case cannot be compared against some other row.
const TEditObj &RowOf(const std::vector<TEditObj> &rows, const std::string &text)
{
    for (const TEditObj &row : rows)
        if (Describe(row) == text)
            return row;
    throw std::runtime_error("no row " + text);
}

// Red sits in the lowest byte: Rgb(224, 222, 216) gives 0xD8DEE0.
constexpr uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) { return r | (g << 8) | (b << 16); }

// The program's English texts while it lives.
class TEnglishTexts {
public:
    // Moves the loaded texts out of the global, which stays empty until the body fills it; the
    // destructor moves them back and thereby frees the English file.
    TEnglishTexts() : saved_(std::move(LanguageFile))
    {
        LanguageFile = std::make_unique<TConfigFile>(std::string(SONAVIA_PROGRAM_DIR) + "/s_vanto_gb.cfd",
                                                     LanguageFileVersion);
        LanguageFile->Load();
    }
    ~TEnglishTexts() { LanguageFile = std::move(saved_); }

private:
    std::unique_ptr<TConfigFile> saved_;
};

class TNoHost : public TEventListHost {
public:
    bool IsSequencer() const override { return true; }
};

}  // namespace

TEST(EventRowPaint, PositionsShowBarBeatAndAtLeastThreeTickDigits)
{
    auto song = seqtest::PlainSong(96, 4 + 256 * 4);
    std::string bar, beat, rest;
    // A bar is 384 ticks and a beat 96, both counted from 1, so two bars, one beat and 5 ticks
    // read 3:2:005. At the finer resolution 1200 ticks are still inside the first beat, and the
    // four digits are kept whole.
    TEventRowPainter::PositionTexts(*song, 2 * 384 + 96 + 5, bar, beat, rest);
    EXPECT_EQ(bar + beat + rest, "3:2:005");
    auto fine = seqtest::PlainSong(3840, 4 + 256 * 4);
    TEventRowPainter::PositionTexts(*fine, 1200, bar, beat, rest);
    EXPECT_EQ(bar + beat + rest, "1:1:1200");
}

TEST(EventRowPaint, EveryKindShowsItsLabelValuesAndColours)
{
    auto song = EventSong();
    const std::vector<TEditObj> rows = BuildEventRows(*song, AllEventFilters).Rows;
    TEventRowPainter painter;
    // The cases name text ids rather than words, so they do not depend on which language file is
    // loaded.
    auto T = [](int32_t id) { return TranslateE(id); };
    struct Case {
        const char *row;
        uint32_t brush, font;
        std::string label, value1, value2, value3;
        bool track;
    };
    // Bends show the 14-bit value less 8192: bytes 0 and 64 make 64 * 128 - 8192 = 0, bytes 127
    // and 127 make 16383 - 8192 = 8191. A system exclusive message of 15 bytes is still written
    // out, while one of 16 gives way to text 6079. ShowTrack does not simply follow the row having
    // a track: the lone note-on and the part's meta event are on track 1 and expect false.
    const Case cases[] = {
        {"384 note 60 len 96 t1", Rgb(255, 255, 255), 0, T(6061), T(6056) + " 60 ", T(6057) + " 80 /10 ",
         T(6058) + " 96 ", true},
        {"480 note 60 len 96 t1", Rgb(255, 255, 255), 0, T(6061), T(6056) + " 60 ", T(6057) + " 81 ", T(6058) + " 96 ",
         true},
        {"584 lone-on 64 t1", Rgb(255, 0, 0), Rgb(255, 255, 255), T(6040), T(6056) + " 64 ", T(6057) + " 90 ", "",
         false},
        {"432 chord C@g1", Rgb(224, 222, 216), 0, T(6042), "C +" + T(6041), "", "", false},
        {"432 lyric la", Rgb(128, 128, 128), Rgb(255, 255, 255), T(6043), "la", "", "", false},
        {"432 tempo 100", Rgb(255, 0, 0), 0, T(6053), T(6046) + ":100", "", "", false},
        {"804 msg A0 60 50 t1", Rgb(128, 255, 128), 0, T(6048), T(6056) + ":60 ", T(6046) + ":50 ", "", true},
        {"432 msg B0 7 100 t1", Rgb(0, 255, 255), 0, T(6045), T(6045) + " #7   = " + T(6046) + ":100", "", "", true},
        {"432 msg B0 10 64 t1", Rgb(255, 255, 128), 0, T(6045), T(6045) + " #10  = " + T(6046) + ":64 ", "", "", true},
        {"484 msg C0 5 0 t1", Rgb(0, 128, 0), Rgb(255, 255, 255), T(6051), " = " + T(6046) + ":5  ", "", "", true},
        {"814 msg D0 30 0 t1", Rgb(128, 255, 128), 0, T(6049), T(6046) + ":30 ", "", "", true},
        {"784 msg E0 0 64 t1", Rgb(255, 0, 255), 0, T(6044), T(6046) + ": 0   ", "", "", true},
        {"794 msg E0 127 127 t1", Rgb(255, 0, 255), 0, T(6044), T(6046) + ": 8191", "", "", true},
        {"824 sysex 15 t1", Rgb(0, 255, 0), 0, T(6055), "F0 11 11 11 11 11 11 11 11 11 11 11 11 11 F7", "", "", true},
        {"834 sysex 16 t1", Rgb(0, 255, 0), 0, T(6055), T(6079), "", "", true},
        {"700 song-sysex 6", Rgb(0, 255, 0), 0, T(6055), "F0 11 11 11 11 F7", "", "", false},
        {"768 key 9", Rgb(0, 128, 128), 0, T(6080) + " G", "", "", "", false},
        {"500 meta 6", Rgb(0, 128, 128), Rgb(255, 255, 255), T(6060), T(6063), "", std::string(30, 'm'), false},
        {"600 meta 6", Rgb(0, 128, 128), Rgb(255, 255, 255), T(6060), T(6063), "", T(6079), false},
        {"384 meta 3 t1", Rgb(0, 128, 128), Rgb(255, 255, 255), T(6060), T(6065), "", "Piano", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.row);
        const TEventRowLook look = painter.Look(*song, RowOf(rows, c.row), nullptr);
        EXPECT_EQ(look.Brush, c.brush);
        EXPECT_EQ(look.Font, c.font);
        EXPECT_EQ(look.Label, c.label);
        EXPECT_EQ(look.Value1, c.value1);
        EXPECT_EQ(look.Value2, c.value2);
        EXPECT_EQ(look.Value3, c.value3);
        EXPECT_EQ(look.ShowTrack, c.track);
    }
}

TEST(EventRowPaint, EveryRowOfTheFixtureSelectedOrNot)
{
    // The golden text holds finished words, so the language must be fixed before anything is
    // painted and stay so until the end of the test.
    TEnglishTexts english;
    auto song = EventSong();
    const std::vector<TEditObj> rows = BuildEventRows(*song, AllEventFilters).Rows;
    TEventRowPainter painter;
    // Measuring gets a canvas of its own, whose recording is never read, so its calls stay out of
    // the golden text.
    TRecording_Canvas measure;
    painter.Measure(measure);
    std::string all;
    // The unselected pass comes first and both are joined into one text, so this order is part of
    // the golden file. A fresh canvas for each pass keeps the first recording from being added
    // twice.
    for (const bool selected : {false, true}) {
        TRecording_Canvas canvas;
        for (size_t i = 0; i < rows.size(); ++i) {
            // Written ahead of the row's drawing, so a difference in the golden text can be traced
            // to its row.
            canvas.Note(Describe(rows[i]) + (selected ? " selected" : ""));
            const int32_t top = int32_t(i) * TEventRowPainter::RowHeight;
            painter.Paint(canvas, *song, rows[i], TRect{0, top, 278, top + TEventRowPainter::RowHeight}, selected,
                          nullptr);
        }
        all += canvas.Text();
    }
    EXPECT_TRUE(MatchesGoldenText(all, SONAVIA_TEST_DATA "/eventlist_rows.txt"));

    // Pictures for looking at: the list at ratio 1 and 2, light and dark.
    if (!seqtest::WritingPictures())
        return;
    // Reached only when pictures are wanted. Two themes and two ratios give four files, from
    // eventlist_light_1 to eventlist_dark_2.
    for (const bool dark : {false, true}) {
        seqtest::THost host(dark, QSize(300, 520));
        TNoHost listHost;
        // Declared after the two hosts and so destroyed before them, while both still exist; the
        // song, made further up, outlives all three.
        TEventForm form(&host, listHost);
        form.setGeometry(0, 0, 283, 520);
        form.SetSong(song.get());
        form.SelectRows({3, 4, 9}, 3);
        host.show();
        for (const double ratio : {1.0, 2.0})
            seqtest::WritePicture(seqtest::Grab(form, ratio),
                                  std::string("eventlist_") + (dark ? "dark" : "light") + "_" +
                                      std::to_string(int(ratio)));
    }
}
