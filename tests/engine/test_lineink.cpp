// The ink every system of every public score file measures, against the
// values recorded: the staves' distances it asks for, the highest and lowest
// ink per column that parts the systems, the rise of each bar number and the
// notes over the first staff. A change to how a line's ink is found keeps
// these numbers, and so the pages they place.
#include "document/midifiles/smfimport.h"
#include "document/song.h"
#include "engine/scorepages.h"
#include "foundation/filetypes.h"
#include "layout/pagelines.h"
#include "layout/scoredata.h"
#include "notation/midimapini.h"
#include "support/fixedmetrics.h"
#include "support/golden.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// The values of a list up to its last one that holds ink.
std::string InkList(const std::vector<int32_t> &values)
{
    size_t end = values.size();
    while (end > 0 && values[end - 1] == TPageLineObject::NoInk)
        --end;
    std::string text;
    for (size_t i = 0; i < end; ++i) {
        text += i ? "," : "";
        text += values[i] == TPageLineObject::NoInk ? "-" : std::to_string(values[i]);
    }
    return text;
}

std::string InkOfLine(const TPageLineObject &line)
{
    std::string text = "staves";
    for (int m = 0; m < line.StaffCount(); ++m) {
        const TPageLineTrackObject &staff = *line.Staff(m);
        text += " " + std::to_string(staff.PaintedDistance) + "/" + std::to_string(staff.yFirst) + "/" +
                std::to_string(staff.StaffHeight);
    }
    text += "\n  above " + (line.NotesAbove == TPageLineObject::NoInk ? std::string("-")
                                                                       : std::to_string(line.NotesAbove));
    text += "\n  numbers " + InkList(line.NumberRise);
    text += "\n  top " + InkList(line.TopInk);
    text += "\n  bottom " + InkList(line.BottomInk) + "\n";
    return text;
}

class LineInk : public ::testing::TestWithParam<const char *> {
protected:
    // Drum staves take their map from the program's note-map library, here
    // its default content written to a folder of the suite's own.
    static void SetUpTestSuite()
    {
        folder_ = std::make_unique<QTemporaryDir>();
        LoadMidiMapIni(folder_->filePath(MidiMapFileName).toStdString(), NoteMapLibrary);
    }
    static void TearDownTestSuite()
    {
        NoteMapLibrary.reset();
        folder_.reset();
    }
    static inline std::unique_ptr<QTemporaryDir> folder_;
};

TEST_P(LineInk, EverySystemMeasuresTheInkRecorded)
{
    const std::string name = GetParam();
    const std::string path = std::string(SONAVIA_TEST_DATA) + "/../../scores/data/" + name;
    TTapeSong song(path);
    TSmfImportOptions options;
    options.Read.KaraokeFile = FileTypeOfName(path) == ftKaraoke;
    TSmfImport reader(song, options, nullptr);
    ASSERT_TRUE(reader.ImportFile(path).Ok()) << name;
    song.EnsureScoreData();
    const TScoreData *score = song.GetScoreData(0);
    ASSERT_NE(score, nullptr) << name;
    TFixedMetricsRecording measure;
    TScorePages pages(song, *score, 96, measure);
    std::string text;
    for (int p = 1; p <= pages.PageCount(); ++p)
        for (int l = 0; l < pages.LineCount(p); ++l) {
            const TPageLineObject &line = pages.Line(p, l);
            text += "page " + std::to_string(p) + " line " + std::to_string(l) + " bar " +
                    std::to_string(line.Bars && line.Bars->Count() > 0 ? line.Bars->Bar(0)->Ordinal : 0) + " " +
                    InkOfLine(line);
        }
    const std::string golden = name.substr(0, name.find('.'));
    EXPECT_TRUE(MatchesGoldenText(text, std::string(SONAVIA_TEST_DATA) + "/line_ink/" + golden + ".txt"));
}

INSTANTIATE_TEST_SUITE_P(PublicScores, LineInk,
                         ::testing::Values("bach_846.mid", "bach_847.mid", "bach_850.mid", "big_band.mid",
                                           "chamber_septet.mid", "choir_hymn.mid", "clair_de_lune.mid",
                                           "concerto_for_orchestra_1.mid", "doctor_gradus.mid", "drum_groove.mid",
                                           "drum_setup.mid", "guitar_study.mid", "hymn_two_staves.mid",
                                           "jazz_combo.mid", "menuet.mid", "passepied.mid",
                                           "passepied_one_track.mid", "popsong.kar", "serenade_for_the_doll.mid",
                                           "the_entertainer.mid"),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                             std::string name = info.param;
                             return name.substr(0, name.find('.'));
                         });

}  // namespace
