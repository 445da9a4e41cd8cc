/*
 * Exceptions thrown from event handlers and queued commands go through the real event loop here,
 * and the tests check that their texts are shown and that later events still run. The first two
 * tests share a fixture that collects the texts through an error shower; the last one removes the
 * shower so that the program's message box appears. Work is queued first, then exec is entered,
 * and a call to quit ends it.
 */
#include "controls/dialogs/messagedlg.h"
#include "foundation/errors.h"
#include "shell/application.h"

#include <QEvent>
#include <QLabel>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

TSonaviaApplication &App()
{
    // The cast holds because main makes the application object a TSonaviaApplication before the
    // tests run.
    return *static_cast<TSonaviaApplication *>(QCoreApplication::instance());
}

const QEvent::Type ThrowEvent = QEvent::Type(QEvent::User + 1);
const QEvent::Type CountEvent = QEvent::Type(QEvent::User + 2);

// An object whose handler throws on one event type and counts another.
class Thrower : public QObject {
public:
    bool event(QEvent *event) override
    {
        if (event->type() == ThrowEvent)
            throw EReadError();
        if (event->type() == CountEvent) {
            ++Handled;
            return true;
        }
        return QObject::event(event);
    }
    int Handled = 0;
};

// Runs the event loop until the commands queued before have run.
void RunQueuedCommands()
{
    QTimer::singleShot(0, &App(), [] { QCoreApplication::quit(); });
    EXPECT_EQ(QCoreApplication::exec(), 0);
}

class EventLoopCatch : public ::testing::Test {
protected:
    void SetUp() override
    {
        App().SetErrorShower([this](const std::string &text) { Shown.push_back(text); });
    }
    // The shower captures this fixture, so it must be taken off before the fixture is destroyed.
    void TearDown() override { App().SetErrorShower(nullptr); }
    std::vector<std::string> Shown;
};

} // namespace

TEST_F(EventLoopCatch, AnEventHandlersExceptionIsShownAndTheNextEventArrives)
{
    Thrower target;
    QCoreApplication::postEvent(&target, new QEvent(ThrowEvent));
    QCoreApplication::postEvent(&target, new QEvent(CountEvent));
    RunQueuedCommands();
    EXPECT_EQ(Shown, std::vector<std::string>{"Stream-Lesefehler"});
    EXPECT_EQ(target.Handled, 1);
}

TEST_F(EventLoopCatch, ACommandThatThrowsEndsAloneAndTheLoopGoesOn)
{
    struct Case {
        std::function<void()> command;
        std::string text;
    };
    const Case cases[] = {
        {[] { throw ERangeError("Wert passt nicht"); }, "Wert passt nicht"},
        {[] { throw EInvalidValue(); }, "Ungültiger Eigenschaftswert"},
        {[] { throw std::out_of_range("Index 7"); }, "Index 7"},
    };
    // The queue alternates a throwing and a counting command, so a count of 3 proves that the loop
    // went on after each exception, the last one included.
    int laterCommands = 0;
    for (const Case &c : cases) {
        QTimer::singleShot(0, &App(), c.command);
        QTimer::singleShot(0, &App(), [&] { ++laterCommands; });
    }
    RunQueuedCommands();
    std::vector<std::string> expected;
    for (const Case &c : cases)
        expected.push_back(c.text);
    EXPECT_EQ(Shown, expected);
    EXPECT_EQ(laterCommands, 3);
}

TEST(EventLoopCatchBox, TheProgramsMessageBoxShowsTheText)
{
    App().SetErrorShower(nullptr);   // the message box
    QString shownText;
    bool shownModal = false;
    int after = 0;
    int ticks = 0;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        // The timer keeps firing while the box is open. One tick records and rejects the box, and
        // a later one, finding the text recorded, quits the loop. If no box appears, tick 5001
        // quits it, so the test fails instead of hanging.
        if (WOXMessageDlg && WOXMessageDlg->isVisible()) {
            shownText = WOXMessageDlg->Text1->text();
            shownModal = WOXMessageDlg->isModal();
            WOXMessageDlg->reject();
        } else if (!shownText.isEmpty() || ++ticks > 5000) {
            closer.stop();
            QCoreApplication::quit();
        }
    });
    QTimer::singleShot(0, &App(), [] { throw EInvalidValue(); });
    QTimer::singleShot(0, &App(), [&] { ++after; });
    closer.start(1);
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_EQ(shownText, QStringLiteral("Ungültiger Eigenschaftswert"));
    EXPECT_TRUE(shownModal);
    EXPECT_EQ(after, 1);
}
