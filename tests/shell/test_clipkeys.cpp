// Ctrl+X, Ctrl+C and Ctrl+V cut, copy and paste what is marked in each view,
// on a song opened through the main window, pressed on the real widgets;
// each cut and paste is one undo step, and no other command sits on those keys.
#include "shellfixture.h"

#include "document/song.h"
#include "editing/tape/arrangementedits.h"
#include "sequencer/arrangement/partroll.h"
#include "sequencer/arrangement/seqpalettes.h"
#include "sequencer/arrangement/sequenzerform.h"
#include "controls/buttons/textbttn.h"
#include "shell/song/songform.h"
#include "shell/song/tapeview.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/document/undostore.h"
#include "support/songtext.h"

#include <QApplication>
#include <QCursor>
#include <QTest>

namespace {

// Each track's parts as "track:start-end".
std::vector<std::string> PartPlaces(TTapeSong &song)
{
    std::vector<std::string> places;
    for (int t = 1; t <= TTapeSong::TrackCount; ++t)
        for (int i = 0; song.Track(t)->Parts && i < song.Track(t)->Parts->Count(); ++i) {
            const TPart &part = *song.Track(t)->Parts->Part(i);
            places.push_back(std::to_string(t) + ":" + std::to_string(part.PartStart) + "-" +
                             std::to_string(part.PartEnd));
        }
    return places;
}

int MarkedParts(TTapeSong &song)
{
    TPart *last = nullptr;
    return song.CountSelectedParts(last);
}

} // namespace

class ClipKeys : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        song = OpenInWindow("bach_846.mid", "clip.tsn");
        ASSERT_NE(song, nullptr);
    }
    TSongForm &Form() { return *qobject_cast<TSongForm *>(window_->SongWindow()); }
    TTapeView &Tape()
    {
        if (!dynamic_cast<TTapeView *>(Form().View()->Widget()))
            Form().SwitchView(2);
        return *dynamic_cast<TTapeView *>(Form().View()->Widget());
    }
    int Steps() const { return song->UndoStore.UndoList().Count(); }
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        QApplication::setActiveWindow(window_.get());
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    }

    TTapeSong *song = nullptr;
};

TEST_F(ClipKeys, CtrlXInThePartViewCutsTheMarkedPartsAndCtrlVPastesThemWhileTheScissorsStillSplit)
{
    TSequenzerForm &arrangement = Tape().Arrangement();
    TPartRoll &parts = *arrangement.PartView;
    QApplication::setActiveWindow(window_.get());
    parts.setFocus(Qt::OtherFocusReason);
    // The first part of the first track with parts and the one below it.
    Key(Qt::Key_Home);
    const int firstTrack = parts.CurrentTrack;
    Key(Qt::Key_Down, Qt::ShiftModifier);
    ASSERT_EQ(MarkedParts(*song), 2);
    const std::vector<std::string> before = PartPlaces(*song);
    const std::string text = SongTextOf(*song);
    const int steps = Steps();

    TBoxAnswers boxes({});
    Key(Qt::Key_X, Qt::ControlModifier);
    EXPECT_TRUE(boxes.Shown().empty());
    EXPECT_EQ(Steps(), steps + 1);
    EXPECT_EQ(PartPlaces(*song).size(), before.size() - 2) << "cut, not split";
    EXPECT_GT(arrangement.ClipPartLength(), 0);

    // Pasted back at the first part's bar and track, both go back where they were.
    parts.CurrentTrack = firstTrack;
    Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Steps(), steps + 2);
    EXPECT_EQ(PartPlaces(*song), before);
    Form().UndoRedo(true);
    Form().UndoRedo(true);
    EXPECT_EQ(SongTextOf(*song), text);

    // The palette's scissors split the marked part at the play position.
    Key(Qt::Key_Home);
    const TPart &marked = *parts.CurrentPart;
    window_->LocatePlayer(*song, marked.PartStart + (marked.PartEnd - marked.PartStart) / 2);
    arrangement.ShowPartPalette(QCursor::pos());
    ASSERT_NE(arrangement.PartPalette(), nullptr);
    QTest::mouseClick(arrangement.PartPalette()->Button(ppbCut), Qt::LeftButton);
    EXPECT_TRUE(boxes.Shown().empty());
    EXPECT_EQ(PartPlaces(*song).size(), before.size() + 1);
}
