// The note editor's column of drum names follows the desktop's palette: on a
// light desktop each sound's colour kind keeps its grey, on a dark one the
// rows are dark, the kinds apart from each other, and every name reads on its
// row at least 4.5:1. Measured from the drawn pixels.
#include "seqfixture.h"
#include "tapefixture.h"

#include "controls/controlstyle.h"
#include "controls/lists/scrolllistbox.h"
#include "document/song.h"
#include "foundation/colors.h"
#include "sequencer/noteeditor/multigridform.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/instruments/instrdef.h"
#include "song/instruments/instrlib.h"
#include "song/instruments/instrlibfiles.h"

#include <QApplication>
#include <QImage>

#include <gtest/gtest.h>

using namespace seqtest;

namespace {

// Supplies the form with an instrument library and swallows note edits, as the test only looks at
// the drawing. It owns the library, so it has to outlive each form; in the test it is declared
// ahead of the windows for that reason.
class TDrumRowsHost : public TNoteEditorHost {
public:
    TDrumRowsHost() : library_(CreateGMInstrLib("", "test.lbr")) {}
    const TInstrLib *Library() const override { return library_.get(); }
    void ReplacePartNotes(uint8_t, int, const TPart &, TNoteList, TNoteList) override {}
    void DoPartNoteEdit(int, uint8_t, int, const TPart &, TNoteList) override {}

private:
    std::unique_ptr<TInstrLib> library_;
};

TEST(DrumNameRows, FollowThePaletteAndKeepTheKindsApart)
{
    std::unique_ptr<TTapeSong> song = tapetest::OpenScore("concerto_for_orchestra_1.mid");
    ASSERT_TRUE(song);
    int drumTrack = 0;
    TPart *drums = nullptr;
    for (int t = 1; t <= TTapeSong::TrackCount && !drums; ++t)
        if (TTrackHeader *track = song->Track(t); track && !track->IsUnused() && track->MidiChannel == 9)
            for (int i = 0; i < track->Parts->Count() && !drums; ++i)
                if (TPart *p = track->Parts->Part(i); p->Notes && p->Notes->Count() > 0)
                    drums = p, drumTrack = t;
    ASSERT_NE(drums, nullptr);
    // The kit is put on the track before the form loads it, so that the list has drum names to
    // show.
    song->Track(drumTrack)->InstrDef = TInstrDef::CreateDrums();
    song->Track(drumTrack)->TrackType = 1;
    song->SelectedParts.ClearItems();
    song->SelectedParts.Add(std::make_unique<TSelListObject>(drumTrack, drums));
    TDrumRowsHost host;
    // Expected grounds by kind, 0 to 3, from light to dark, in the integer form WinFromColor
    // returns. Since the last is dark even on a light desktop, its name has to be drawn light to
    // pass the contrast check.
    const uint32_t light[4] = {0xD8DEE0, 0xABB4B8, 0x6F7273, 0x3A3C3D};
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        THost window(dark, QSize(1250, 500));
        // The window is its Qt parent and deletes it at the end of each round, so there is no
        // delete here.
        auto *form = new TMultiGridForm(&window, host);
        form->setGeometry(0, 0, 1250, 500);
        form->show();
        double zoom = song->ppQTickerRes / 24.0;
        form->Load(song.get(), drumTrack, drums, zoom, drums->PartStart, false);
        TWOXListBox &list = form->DrumList();
        ASSERT_TRUE(list.isVisible());
        ASSERT_GT(list.count(), 5);
        // The first four rows as the four kinds; a row further down selected.
        list.scrollToTop();
        // Overwrites the kind stored in each row, so all four appear whatever kinds the kit gives
        // its first sounds.
        for (int kind = 0; kind < 4; ++kind)
            list.item(kind)->setData(Qt::UserRole, kind);
        // Row 5 is outside the four measured rows, which keeps the selection colour out of the
        // samples. The count check above makes sure that it exists.
        list.setCurrentRow(5);
        QApplication::processEvents();
        for (const double ratio : {1.0, 2.0}) {
            const QImage picture = Grab(list, ratio);
            WritePicture(picture, std::string("drumnames-") + (dark ? "dark" : "light") + "-x" +
                                      std::to_string(int(ratio)));
            std::vector<uint32_t> grounds;
            for (int kind = 0; kind < 4; ++kind) {
                // visualItemRect counts from the viewport while the picture shows the whole list,
                // so the viewport's offset is added.
                const QRect rect = list.visualItemRect(list.item(kind)).translated(list.viewport()->pos());
                // Widget coordinates become picture pixels: a row from 20 to 37 at ratio 2 is read
                // from 40 up to, but not including, 73.
                const int top = int(rect.top() * ratio), bottom = int(rect.bottom() * ratio) - 1;
                // Sampled close to the right edge, just below the row's top, where the ground is
                // expected to show without text.
                const uint32_t ground = WinFromColor(picture.pixelColor(int((rect.right() - 2) * ratio), top + 1));
                grounds.push_back(ground);
                if (dark) {
                    EXPECT_GT(ContrastRatio(ground, clWhite), ContrastRatio(ground, clBlack))
                        << "kind " << kind << std::hex << ": ground " << ground << " is light";
                } else {
                    EXPECT_EQ(ground, light[kind]) << "kind " << kind;
                }
                // 1 is the lowest contrast there is. Smoothed letter edges blend into the ground,
                // so the strongest pixel of the row stands for the text colour.
                double strongest = 1;
                for (int y = top; y < bottom; ++y)
                    for (int x = int(rect.left() * ratio); x < int((rect.right() - 4) * ratio); ++x)
                        strongest = std::max(strongest, ContrastRatio(WinFromColor(picture.pixelColor(x, y)), ground));
                EXPECT_GE(strongest, MinimumTextContrast) << "kind " << kind << " at ratio " << ratio;
            }
            // Compares each pair once, six for four kinds; any difference in colour is enough.
            for (size_t a = 0; a < grounds.size(); ++a)
                for (size_t b = a + 1; b < grounds.size(); ++b)
                    EXPECT_NE(grounds[a], grounds[b]) << "kinds " << a << " and " << b << " look alike";
        }
    }
}

} // namespace
