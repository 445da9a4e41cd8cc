// The single-event dialog's marker page: the position within its range, the
// text, and the keys that end it.
#include "seqfixture.h"

#include "controls/buttons/textbttn.h"
#include "foundation/tickresolution.h"
#include "foundation/translate.h"
#include "sequencer/eventlist/eventdlg.h"
#include "song/events/counters.h"
#include "song/events/textcolls.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace seqtest;

TEST(EventDlgTest, TheMarkerPage)
{
    auto song = MarkSong(96);   // 4/4 bars 1-4, 3/4 bars 5-8
    TEventDlg dialog;
    dialog.SetupMarker(song->TaktArtList, 0, BarTick(*song, 6), BarTick(*song, 5) + 96 + 10, "Vers");
    EXPECT_EQ(dialog.BarEditTop->text(), "5");
    EXPECT_EQ(dialog.BeatEditTop->text(), "2");
    EXPECT_EQ(dialog.TickerEditTop->text(), "10");
    // The words come from the language in use ("Bar", "Tick" in English).
    EXPECT_EQ(dialog.BarLabel->text(), QString::fromStdString(TranslateE(14970)) + ": 5:2:10");
    EXPECT_EQ(dialog.TickLabel->text(),
              QString::fromStdString(TranslateE(14972)) + ": " + QString::number(BarTick(*song, 5) + 106));
    // A position beyond the range is set back to its end when the edits are left.
    dialog.BarEditTop->setText("12");
    dialog.ApplyPositionEdits();
    EXPECT_EQ(dialog.EventTick, BarTick(*song, 6));
    EXPECT_EQ(dialog.BarEditTop->text(), "6");
    dialog.EditTextChord->setText("Refrain");
    auto marker = dialog.GetMarker();
    EXPECT_EQ(marker->Tick, BarTick(*song, 6));
    EXPECT_EQ(marker->MetaType, TMetaStrCounterColl::MarkerType);
    EXPECT_EQ(marker->GetDataText(), "Refrain");
    // Only digits go into the bar edit; a field that is no number ends the command.
    QTest::keyClicks(dialog.BarEditTop, "x7");
    EXPECT_EQ(dialog.BarEditTop->text(), "67");
    dialog.BeatEditTop->setText("-");
    EXPECT_THROW(dialog.GetEventTick(), std::exception);
}

TEST(EventDlgTest, EnterTakesItEscapeDropsIt)
{
    auto song = MarkSong(96);
    for (const auto &[key, result] : {std::pair{Qt::Key_Return, 1}, std::pair{Qt::Key_Escape, 3}}) {
        TEventDlg dialog;
        dialog.SetupMarker(song->TaktArtList, 0, 10000, 384, "A");
        QTimer::singleShot(0, [&dialog, key = key] { QTest::keyClick(&dialog, key); });
        EXPECT_EQ(dialog.exec(), result);
    }
}
