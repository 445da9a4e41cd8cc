// The undo step of an edit in the event dialog names what it changed: a
// note's velocity or length "Change notes", a chord's name "Change chord",
// a note moved "Move notes", a controller's value "Change controllers" -
// never another kind's words. Through the list's button and the real dialog.
#include "eventlistfixture.h"
#include "seqfixture.h"

#include "controls/sliders/scrollcomponent.h"
#include "document/song.h"
#include "sequencer/eventlist/eventdlg.h"
#include "sequencer/eventlist/eventform.h"
#include "song/document/undostore.h"

#include <QLineEdit>
#include <QListView>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using namespace evtest;

namespace {

class TCaptionsHost : public TEventListHost {
public:
    bool IsSequencer() const override { return true; }
};

TEST(EventDialogCaptions, TheStepNamesWhatTheDialogChanged)
{
    const struct {
        const char *Row;   // as the fixture describes it
        std::function<void(TEventDlg &)> Change;
        int32_t Text;
    } cases[] = {
        {"note 70", [](TEventDlg &d) { d.VelocityScroller->SetValue(d.VelocityScroller->GetValue() + 1); }, 13314},
        {"note 70", [](TEventDlg &d) { d.LengthEdit->setText(QStringLiteral("30")); }, 13314},
        {"note 70", [](TEventDlg &d) { d.ShowPosition(d.GetEventTick() + 10); }, 17106},
        {"chord C@g1", [](TEventDlg &d) { d.EditTextChord->setText(QStringLiteral("Dm")); }, 13222},
        {"msg B0 7 100", [](TEventDlg &d) { d.MsbScroller->SetValue(90); }, 13342},
    };
    TCaptionsHost host;
    seqtest::THost window(false, QSize(300, 600));
    auto *form = new TEventForm(&window, host);
    form->setGeometry(0, 0, 283, 600);
    window.show();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Row);
        std::unique_ptr<TTapeSong> song = EventSong();
        form->SetSong(song.get());
        int row = -1;
        for (size_t i = 0; i < form->Rows().size() && row < 0; ++i)
            if (Describe(form->Rows()[i]).find(c.Row) != std::string::npos)
                row = int(i);
        ASSERT_GE(row, 0);
        QListView &list = *form->ListBox();
        const QModelIndex index = list.model()->index(row, 0);
        list.scrollTo(index);
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualRect(index).center());
        ASSERT_EQ(form->CurrentRow(), row);
        bool answered = false;
        QTimer::singleShot(0, [&] {
            TEventDlg *dialog = TEventForm::OpenDialog;
            ASSERT_NE(dialog, nullptr);
            answered = true;
            c.Change(*dialog);
            dialog->EventOkClick();
        });
        QTest::mouseClick(form->EditButton(), Qt::LeftButton, {}, QPoint(4, 4));
        ASSERT_TRUE(answered);
        ASSERT_EQ(song->UndoStore.UndoList().Count(), 1);
        EXPECT_EQ(song->UndoStore.UndoList().ItemAs<TUndoBasisObject>(0)->Description, GetUndoText(c.Text));
        form->SetSong(nullptr);
    }
    delete form;
}

} // namespace
