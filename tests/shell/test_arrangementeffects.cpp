// Pan, reverb and chorus of the score options' arrangement page on a real
// song: the scrollers moved by keys in the real dialog, reached from the
// Notation menu of the score view; OK writes each changed effect as a
// controller event at the start of the track, in the one step of the
// dialog; the mixer shows the values; undo gives the saved bytes, redo the
// edited ones, and the saved song reopens with them.
#include "globalctrlfixture.h"
#include "modaldriver.h"

#include "settings/arrangepage.h"
#include "settings/scoreoptionsdlg.h"
#include "settings/scoreoptionswork.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/events/collections.h"
#include "song/partkinds.h"

#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QSlider>

namespace {

class ArrangementEffects : public GlobalCtrlTest {
protected:
    void SetUp() override
    {
        GlobalCtrlTest::SetUp();
        OpenPanel(glMixer, "popsong.kar");
        if (HasFatalFailure())
            return;
        for (int t = 2; t <= TTapeSong::TrackCount && !track; ++t)
            if (!song->Track(t)->IsUnused() && song->Track(t)->Parts->Count() > 0 && song->Track(t)->MidiChannel != 9)
                track = t;
        ASSERT_GT(track, 0);
        // The score view, where the options are, makes the song's score first.
        song->EnsureScoreData();
    }
    // The first controller event of the track: its tick and value (-1 none).
    std::pair<int32_t, int> FirstEvent(const TTapeSong &in, uint8_t controller) const
    {
        const TTrackHeader &header = *in.Track(track);
        std::pair<int32_t, int> first{-1, -1};
        for (int i = 0; i < header.Parts->Count(); ++i) {
            const TPart &part = *header.Parts->Part(i);
            const TMidiMsg *msg = nullptr;
            int32_t at = 0;
            if (part.Ctrls->FindNext(0xB0, controller, -1, 0, msg, at) == 1 &&
                (first.first < 0 || part.PartStart + at < first.first))
                first = {part.PartStart + at, msg->Data2};
        }
        return first;
    }
    int32_t TrackStart() const
    {
        const TTrackHeader &header = *song->Track(track);
        int32_t start = header.Parts->Part(0)->PartStart;
        for (int i = 1; i < header.Parts->Count(); ++i)
            start = std::min(start, header.Parts->Part(i)->PartStart);
        return start;
    }
    // The score options of the score view, driven by the step.
    void RunOptions(std::function<void(TScoreOptionsDlg &, TScoreOption_Arrange_Frame &)> act)
    {
        form->SwitchView(3);
        QAction *item = window_->findChild<QAction *>(QStringLiteral("Einstellungen"));
        ASSERT_NE(item, nullptr);
        TModalDriver driver({[&](QWidget &widget) {
            auto *dialog = qobject_cast<TScoreOptionsDlg *>(&widget);
            ASSERT_NE(dialog, nullptr);
            auto *page = dialog->findChild<TScoreOption_Arrange_Frame *>();
            ASSERT_NE(page, nullptr);
            act(*dialog, *page);
        }});
        item->trigger();
        EXPECT_TRUE(driver.Done());
    }
    static void SelectSongTrack(TScoreOptionsDlg &dialog, TScoreOption_Arrange_Frame &page, int trackNr)
    {
        const int row = dialog.Work().FindTrackRecord(trackNr);
        ASSERT_GE(row, 0) << "track " << trackNr << " is not listed";
        QListWidget *list = page.AlleSpurenListe;
        list->scrollToItem(list->item(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
        ASSERT_EQ(page.SelectedRecordIndex(), row);
    }

    int track = 0;
};

}  // namespace

TEST_F(ArrangementEffects, TheScrollersBecomeControllerEventsAtTheTrackStartInOneStep)
{
    const int steps = UndoSteps();
    const std::string before = Saved();
    const std::array<uint8_t, 4> numbers = panel->Mixer()->ControllerNumbers(track);
    const int oldPan = FirstEvent(*song, numbers[1]).second;
    const int oldReverb = FirstEvent(*song, numbers[2]).second;
    const int oldChorus = FirstEvent(*song, numbers[3]).second;
    // Pan to the right end, reverb three steps and chorus two steps up from
    // where they stand (0 without an event).
    const int reverb = std::max(oldReverb, 0) + 3;
    const int chorus = std::max(oldChorus, 0) + 2;
    RunOptions([&](TScoreOptionsDlg &dialog, TScoreOption_Arrange_Frame &page) {
        SelectSongTrack(dialog, page, track);
        for (QSlider *scroller : {page.PanpotScroller, page.ReverbScroller, page.ChorusScroller})
            EXPECT_TRUE(scroller->isEnabled());
        EXPECT_EQ(page.PanpotScroller->value(), std::max(oldPan, 0));
        // Tab walks from the volume to pan, reverb and chorus.
        page.VolScroller->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(page.VolScroller->hasFocus());
        for (QSlider *next : {page.PanpotScroller, page.ReverbScroller, page.ChorusScroller}) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            EXPECT_TRUE(next->hasFocus()) << next->objectName().toStdString();
        }
        QTest::keyClick(page.PanpotScroller, Qt::Key_End);
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(page.ReverbScroller, Qt::Key_Right);
        QTest::keyClick(page.ChorusScroller, Qt::Key_Right);
        QTest::keyClick(page.ChorusScroller, Qt::Key_Right);
        dialog.OkBtnClick();
    });
    ASSERT_EQ(UndoSteps(), steps + 1) << "the page's changes are one step";
    const struct {
        const char *Name;
        uint8_t Controller;
        int Old, New;
    } effects[] = {{"pan", numbers[1], oldPan, 127}, {"reverb", numbers[2], oldReverb, reverb},
                   {"chorus", numbers[3], oldChorus, chorus}};
    for (const auto &e : effects) {
        const auto [tick, value] = FirstEvent(*song, e.Controller);
        EXPECT_EQ(value, e.New) << e.Name;
        if (e.Old < 0)
            EXPECT_EQ(tick, TrackStart()) << e.Name << ": a new event where the track starts";
    }

    // The tape view's mixer shows them (the view was made anew).
    form->SwitchView(2);
    tape = dynamic_cast<TTapeView *>(form->View()->Widget());
    ASSERT_NE(tape, nullptr);
    QTest::mouseClick(tape->Arrangement().ShowCtrlBttn, Qt::LeftButton);
    if (!dynamic_cast<TGlobalCtrlForm *>(tape->LowerPanel()))
        QTest::mouseClick(tape->Arrangement().ShowCtrlBttn, Qt::LeftButton);
    auto *shown = dynamic_cast<TGlobalCtrlForm *>(tape->LowerPanel());
    ASSERT_NE(shown, nullptr);
    ASSERT_NE(shown->Mixer(), nullptr);
    const TTrackHeader &header = *song->Track(track);
    EXPECT_EQ(header.CtrlStates[0].Value, 127);
    EXPECT_EQ(header.CtrlStates[1].Value, reverb);
    EXPECT_EQ(header.CtrlStates[2].Value, chorus);

    // Saved and opened again, the events are there.
    const std::string path = dir_.filePath(QStringLiteral("effects.tsn")).toStdString();
    SaveAndReadBytes(path, *song);
    const TOpenResult reopened = session_->OpenFile(path);
    ASSERT_TRUE(reopened.Song) << reopened.Error;
    for (const auto &e : effects)
        EXPECT_EQ(FirstEvent(*reopened.Song, e.Controller).second, e.New) << e.Name;

    form->UndoRedo(true);
    EXPECT_TRUE(Saved() == before) << "undo gives the saved song byte for byte";
    form->UndoRedo(false);
    for (const auto &e : effects)
        EXPECT_EQ(FirstEvent(*song, e.Controller).second, e.New) << e.Name;
}

TEST_F(ArrangementEffects, AScrollerMovedThereAndBackWritesNothing)
{
    const int steps = UndoSteps();
    const std::string before = Saved();
    RunOptions([&](TScoreOptionsDlg &dialog, TScoreOption_Arrange_Frame &page) {
        SelectSongTrack(dialog, page, track);
        // There and back: the value the track has.
        QTest::keyClick(page.PanpotScroller, Qt::Key_Right);
        QTest::keyClick(page.PanpotScroller, Qt::Key_Left);
        dialog.OkBtnClick();
    });
    EXPECT_EQ(UndoSteps(), steps);
    EXPECT_TRUE(Saved() == before);
}

TEST_F(ArrangementEffects, ANewSongTrackGetsOnlyTheEffectsItsScrollersSet)
{
    const int steps = UndoSteps();
    const std::string before = Saved();
    int made = 0;
    RunOptions([&](TScoreOptionsDlg &dialog, TScoreOption_Arrange_Frame &page) {
        const size_t records = dialog.Work().Records.size();
        QTest::mouseClick(page.InsInstrBtn, Qt::LeftButton);
        ASSERT_EQ(dialog.Work().Records.size(), records + 1);
        made = dialog.Work().Records.back().TrackNr;
        ASSERT_EQ(page.SelectedRecordIndex(), int(records));
        EXPECT_EQ(page.PanpotScroller->value(), 0);
        QTest::keyClick(page.PanpotScroller, Qt::Key_End);
        dialog.OkBtnClick();
    });
    ASSERT_GT(made, 0);
    ASSERT_EQ(UndoSteps(), steps + 1);
    const TTrackHeader &header = *song->Track(made);
    ASSERT_GT(header.Parts->Count(), 0) << "a part holds the pan event";
    const int previous = track;
    track = made;
    EXPECT_EQ(FirstEvent(*song, 10), (std::pair<int32_t, int>{header.Parts->Part(0)->PartStart, 127}));
    EXPECT_EQ(FirstEvent(*song, 91).second, -1) << "no reverb event";
    EXPECT_EQ(FirstEvent(*song, 93).second, -1) << "no chorus event";
    track = previous;
    form->UndoRedo(true);
    EXPECT_TRUE(Saved() == before) << "undo gives the saved song byte for byte";
}
