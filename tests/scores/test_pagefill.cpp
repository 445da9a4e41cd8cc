// Piano pages filled as an engraver fills them: a page takes one more system
// where the room its systems' ink leaves between them covers what the system
// lacks, the gaps closing evenly; the pieces keep their page counts and the
// Clair de lune's first page its four systems.
#include "document/midifiles/smfimport.h"
#include "document/song.h"
#include "engine/scorepages.h"
#include "layout/pagelines.h"
#include "layout/scoredata.h"
#include "support/fixedmetrics.h"
#include "support/golden.h"
#include "support/pagespictures.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace {

std::unique_ptr<TLaidOutScore> Read(const std::string &name)
{
    const std::string path = std::string(SONAVIA_TEST_DATA) + "/" + name;
    auto r = std::make_unique<TLaidOutScore>();
    r->Song = std::make_unique<TTapeSong>(path);
    TSmfImport reader(*r->Song, TSmfImportOptions{}, nullptr);
    if (!reader.ImportFile(path).Ok())
        throw std::runtime_error("cannot read " + name);
    r->Song->EnsureScoreData();
    if (!(r->Score = r->Song->GetScoreData(0)))
        throw std::runtime_error("no score in " + name);
    return r;
}

std::unique_ptr<TScorePages> LayOut(TLaidOutScore &r)
{
    return std::make_unique<TScorePages>(*r.Song, *r.Score, 96, r.Measure);
}

}  // namespace

TEST(PageFill, PianoPiecesKeepTheirPageCountsAndTheirFirstPagesTheirSystems)
{
    const struct {
        const char *File;
        int MostPages;
        int FirstPageLines;   // 0: any
        int FirstPageBars;    // at least; 0: any
    } cases[] = {
        // Four systems on the first page, the fourth in the room the
        // sparse first systems leave.
        {"clair_de_lune.mid", 7, 4, 0},
        {"bach_846.mid", 3, 0, 0},
        {"bach_847.mid", 5, 0, 0},
        {"bach_850.mid", 3, 0, 0},
        {"doctor_gradus.mid", 8, 0, 0},
        {"the_entertainer.mid", 8, 0, 0},
        {"serenade_for_the_doll.mid", 7, 0, 0},
        {"menuet.mid", 10, 0, 0},
        // A Baroque dance's first page holds more than eight bars.
        {"passepied.mid", 12, 0, 12},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.File);
        auto r = Read(c.File);
        r->Pages = LayOut(*r);
        const TScorePages &pages = *r->Pages;
        EXPECT_LE(pages.PageCount(), c.MostPages) << pages.Summary();
        if (c.FirstPageLines > 0)
            EXPECT_EQ(pages.LineCount(1), c.FirstPageLines) << pages.Summary();
        int bars = 0;
        for (int l = 0; l < pages.LineCount(1); ++l)
            bars += pages.Line(1, l).Bars->Count();
        EXPECT_GE(bars, c.FirstPageBars) << pages.Summary();
        // The page's last line stands on the paper.
        const TScorePages::TLineBox last = pages.LineBox(1, pages.LineCount(1) - 1);
        EXPECT_LE(last.Bottom, r->Score->PHeight) << pages.Summary();
    }
}

TEST(PageFill, ClairDeLunesFirstPageAgainstItsRecording)
{
    auto r = Read("clair_de_lune.mid");
    r->Pages = LayOut(*r);
    TFixedMetricsRecording canvas;
    std::string text;
    r->Pages->PaintPages(
        1, 1, [&](int) -> TWOX_Canvas & { return canvas; }, [&](int) { text = canvas.Text(); });
    EXPECT_TRUE(MatchesGoldenText(r->Pages->Summary() + text, SONAVIA_TEST_DATA "/clair_de_lune_page1.txt"));
}
