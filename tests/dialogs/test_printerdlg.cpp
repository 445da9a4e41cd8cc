// The print dialog driven by keys and clicks: set-up and print mode, the
// printer list with the file printer, the page range and copies read back
// and clamped, typed and pasted text the fields refuse, the copies buttons
// and collation, the stored printer, the queue's jobs as a print server of
// the test's own counts them, and how it looks.
#include "dialogs/printing/printerdlg.h"
#include "dialogs/printing/printers.h"

#include "controls/basiccontrol.h"
#include "controls/buttons/bitbttn.h"
#include "controls/buttons/checkbox.h"
#include "controls/edits/combobox.h"
#include "controls/panels/groupbox.h"
#include "controls/buttons/radiobttn.h"
#include "controls/buttons/speedbttn.h"
#include "controls/buttons/textbttn.h"
#include "foundation/codepage.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/translate.h"
#include "platform/canvas/recordingcanvas.h"
#include "desktoppalettes.h"
#include "support/golden.h"

#include <QApplication>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <cups/cups.h>

namespace {

// The slash is added here, so file names are appended to the folder directly.
const std::string PrinterProgramFolder = std::string(SONAVIA_PROGRAM_DIR) + "/";

// Each test runs with a font, palette, settings file and language file of its own. SetUp puts the
// program-wide ones aside and TearDown hands them back, so a test may write settings or change the
// look without touching the next one.
class PrinterDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedFont_ = QApplication::font();
        savedPalette_ = QApplication::palette();
        // Control sizes follow the application font, and the golden recording compares sizes in
        // pixels, so family and point size are fixed here before a dialog is built.
        QFont font(QStringLiteral("Liberation Sans"));
        font.setPointSize(8);
        QApplication::setFont(font);
        QApplication::setPalette(LightDesktopPalette());
        // The move leaves the global pointer empty until its replacement is made below; nothing
        // may read a setting or a text in between.
        savedSettings_ = std::move(SettingsFile);
        savedLanguage_ = std::move(LanguageFile);
        SettingsFile = std::make_unique<TConfigFile>(dir.path().toStdString() + "/settings.cfd", SettingsFileVersion);
        LanguageFile = std::make_unique<TConfigFile>(PrinterProgramFolder + "s_vanto_gb.cfd", LanguageFileVersion);
        // The texts must be loaded before a dialog is set up, since the tests compare captions
        // with TranslateE and with English wording.
        LanguageFile->Load();
        // No print server unless a test starts its own.
        cupsSetServer(dir.filePath(QStringLiteral("no-server.sock")).toLocal8Bit().constData());
    }
    void TearDown() override
    {
        // A null name puts CUPS back to its default server, so neither the dead socket nor a
        // test's own server stays chosen.
        cupsSetServer(nullptr);
        QApplication::setFont(savedFont_);
        QApplication::setPalette(savedPalette_);
        // Assigning destroys the test's TConfigFile while dir still exists; the folder goes later,
        // with the fixture object.
        SettingsFile = std::move(savedSettings_);
        LanguageFile = std::move(savedLanguage_);
    }
    // Replaces the text of a field by key strokes. QLineEdit::setText would bypass a validator,
    // while keys pass through it one by one, so a refused character is dropped and the rest still
    // arrives. An empty text leaves the field empty.
    static void Type(QLineEdit *edit, const QString &text)
    {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
    }
    // Holds the settings file and the socket path that nobody listens on. It is declared before
    // the saved members and therefore destroyed after them.
    QTemporaryDir dir;

private:
    QFont savedFont_;
    QPalette savedPalette_;
    std::unique_ptr<TConfigFile> savedSettings_;
    std::unique_ptr<TConfigFile> savedLanguage_;
};

TEST_F(PrinterDlgTest, SetupModeShowsOnlyThePrinter)
{
    TWOXPrinterDlg dlg;
    dlg.Setup(0);
    dlg.show();
    EXPECT_FALSE(dlg.PrintPanel->isVisible());
    EXPECT_FALSE(dlg.NumPanel->isVisible());
    EXPECT_EQ(dlg.PrintBtn->Caption(), TranslateE(12964));
    // Both buttons share one row, which has moved up to 146 because the panels above it are gone.
    EXPECT_EQ(dlg.PrintBtn->y(), dlg.AbortBttn->y());
    EXPECT_EQ(dlg.PrintBtn->y(), 146);
    // Hiding the panels is not enough: the form has to end above the place where the print panel's
    // lower edge would be.
    EXPECT_LT(dlg.height(), dlg.PrintPanel->y() + dlg.PrintPanel->height());
    // Titled as the item that opens it.
    EXPECT_EQ(FromQString(dlg.windowTitle()), TranslateE(1016));

    // This dialog is never shown; Setup alone has to give the caption and the title.
    TWOXPrinterDlg print;
    print.Setup(1);
    EXPECT_EQ(print.PrintBtn->Caption(), TranslateE(12963));
    EXPECT_EQ(FromQString(print.windowTitle()), TranslateE(12950));
}

TEST_F(PrinterDlgTest, ThePrinterListEndsWithTheFilePrinter)
{
    TWOXPrinterDlg dlg;
    // The path has to be set before the file printer is picked, because the pick fills
    // StandortLabel with it.
    PlatformPrinter().SetFileOutput(dir.filePath("out.pdf").toStdString());
    dlg.Setup(1);
    const TPlatformPrinter &printer = PlatformPrinter();
    ASSERT_GE(printer.Count(), 1);
    EXPECT_EQ(printer.Names().back(), TranslateE(12967));
    // The list index and the printer index are the same number, so the last item is the file
    // printer.
    dlg.ComboBox->PickItem(printer.Count() - 1);
    EXPECT_EQ(printer.Index(), printer.Count() - 1);
    // The fixture points CUPS at a socket without a server, so the second half of the line reports
    // that instead of a job count.
    EXPECT_EQ(FromQString(dlg.StatusLabel->text()), "Ready / no print server answers");
    EXPECT_EQ(FromQString(dlg.StatusText->text()), "Status:");
    EXPECT_EQ(FromQString(dlg.ComboBox->accessibleName()), "Printer");
    EXPECT_EQ(FromQString(dlg.PrinterLabel->text()), "PDF");
    EXPECT_EQ(dlg.StandortLabel->text(), dir.filePath("out.pdf"));
    EXPECT_EQ(dlg.PrinterName(), TranslateE(12967));
    // PlatformPrinter() is one object shared by the whole program, so the path is cleared for the
    // tests that follow.
    PlatformPrinter().SetFileOutput({});

    // The state lines of a queue.
    struct Case {
        // Jobs is -1 when there is no count to show. Then the text stops after the state, as in
        // "Ready".
        int Status, Jobs;
        const char *Text;
    };
    // One job takes the singular. Status 5 gives "No status" alone, although a job is counted.
    for (const Case &c : {Case{0, 3, "Ready / 3 jobs in queue"}, Case{0, 1, "Ready / 1 job in queue"},
                          Case{128, 0, "Offline / 0 jobs in queue"},
                          Case{5, 1, "No status"}, Case{0, -1, "Ready"}})
        EXPECT_EQ(PrinterStatusText({"q", "", "", c.Status, c.Jobs}), c.Text);
    // The last value says whether a server answered. With false the missing count is explained in
    // words, where the case above with -1 just leaves it out.
    EXPECT_EQ(PrinterStatusText({"q", "", "", 128, -1, false}), "Offline / no print server answers");
}

// A print server (cupsd) of the test's own in a temporary folder, listening
// on a socket there, with a stopped queue that keeps its jobs and an idle
// one. Stopped with the object; the folder goes with it.
class TLocalPrintServer {
public:
    // Writes the three configuration files, starts the server and waits until it takes a
    // connection. The constructor does not fail a test: when something goes wrong Ready() stays
    // false and Why() holds the reason, for the caller to skip with.
    TLocalPrintServer()
    {
        const QString root = folder_.path();
        socket_ = root + QStringLiteral("/cups.sock");
        // The folders come first, since QFile does not create a missing folder when Write opens a
        // file in conf.
        for (const char *sub : {"conf", "spool", "cache", "state", "log"})
            QDir(root).mkpath(QString::fromLatin1(sub));
        const QString log = root + QStringLiteral("/log/");
        // No authentication is asked for and every operation is allowed, so the test can queue
        // jobs under whatever user it runs as. The socket is the single Listen line, so no network
        // port is opened.
        Write(QStringLiteral("conf/cupsd.conf"),
              QStringLiteral("Listen %1\nLogLevel warn\nBrowsing No\nWebInterface No\nDefaultAuthType None\n"
                             "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                             "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n")
                  .arg(socket_));
        // All that the server writes goes below the temporary folder, away from an installed print
        // server. The second argument already ends in a slash, so %2error_log becomes the
        // error_log file in the log folder.
        Write(QStringLiteral("conf/cups-files.conf"),
              QStringLiteral("ServerRoot %1/conf\nRequestRoot %1/spool\nCacheDir %1/cache\nStateDir %1/state\n"
                             "TempDir %1/spool\nServerBin /usr/lib/cups\nDataDir /usr/share/cups\nFileDevice Yes\n"
                             "ErrorLog %2error_log\nAccessLog %2access_log\nPageLog %2page_log\n")
                  .arg(root, log));
        // The queue "held" is stopped but still accepting: jobs are taken and never printed, which
        // keeps the count steady. An active queue would send them to /dev/null and the count would
        // drop while the test reads it.
        Write(QStringLiteral("conf/printers.conf"),
              QStringLiteral("<Printer held>\nDeviceURI file:///dev/null\nState Stopped\nAccepting Yes\n</Printer>\n"
                             "<Printer idle>\nDeviceURI file:///dev/null\nState Idle\nAccepting Yes\n</Printer>\n"));
        process_.setProgram(QString::fromLatin1(Program));
        // With -f cupsd stays in the foreground, so process_ is the server itself. Otherwise it
        // would detach, and terminate() in the destructor would not reach it.
        process_.setArguments({QStringLiteral("-f"), QStringLiteral("-c"), root + QStringLiteral("/conf/cupsd.conf"),
                               QStringLiteral("-s"), root + QStringLiteral("/conf/cups-files.conf")});
        // Error output is merged in so that readAll() below can put it into the reason.
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start();
        // This only tells that the program was launched; the socket appears later, hence the loop
        // below.
        if (!process_.waitForStarted(5000)) {
            why_ = "cupsd did not start: " + process_.errorString().toStdString();
            return;
        }
        // Ready when the socket takes a connection.
        const QDeadlineTimer deadline(10000);
        // Ends on the first connection, after ten seconds, or as soon as the server has exited,
        // for instance over a bad configuration.
        while (!deadline.hasExpired() && process_.state() == QProcess::Running) {
            if (http_t *http = Connect()) {
                httpClose(http);
                ready_ = true;
                return;
            }
            // qWait runs the event loop, which lets QProcess notice that the server has ended; a
            // plain sleep could leave state() at Running.
            QTest::qWait(50);
        }
        QFile errors(log + QStringLiteral("error_log"));
        errors.open(QIODevice::ReadOnly);
        why_ = "cupsd did not answer: " + QString::fromLocal8Bit(process_.readAll() + errors.readAll()).toStdString();
    }
    // The server is stopped here, before the members are destroyed, so it no longer writes into
    // the folder when that is removed. It gets five seconds to end by itself and is killed after
    // that.
    ~TLocalPrintServer()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.terminate();
            if (!process_.waitForFinished(5000))
                process_.kill();
            // Collects the process after a kill; when it has already finished this returns at
            // once.
            process_.waitForFinished(2000);
        }
    }
    // Public and static, so a test can look for the program before it builds a server.
    static constexpr const char *Program = "/usr/sbin/cupsd";
    bool Ready() const { return ready_; }
    const std::string &Why() const { return why_; }
    // Returned by value: a pointer taken from it with constData() is good only until the end of
    // the calling statement.
    QByteArray Socket() const { return socket_.toLocal8Bit(); }
    // A job into the queue; its number, 0 when refused.
    int Print(const char *queue)
    {
        const QString file = folder_.path() + QStringLiteral("/page.txt");
        Write(QStringLiteral("page.txt"), QStringLiteral("one page\n"));
        http_t *http = Connect();
        if (!http)
            return 0;
        // Sends the file over the connection opened here, so the job reaches this server whatever
        // cupsSetServer names.
        const int job = cupsPrintFile2(http, queue, file.toLocal8Bit().constData(), "page", 0, nullptr);
        httpClose(http);
        return job;
    }

private:
    http_t *Connect() const
    {
        // CUPS takes a host that starts with a slash as the path of a local socket, so the port is
        // 0. The call blocks for at most 1000 ms and gives null when nobody answers.
        return httpConnect2(socket_.toLocal8Bit().constData(), 0, nullptr, AF_UNSPEC, HTTP_ENCRYPTION_NEVER, 1, 1000,
                            nullptr);
    }
    // The name is relative to the temporary folder. An existing file is overwritten, as page.txt
    // is by a second Print.
    void Write(const QString &name, const QString &text)
    {
        QFile file(folder_.path() + QLatin1Char('/') + name);
        if (file.open(QIODevice::WriteOnly))
            file.write(text.toUtf8());
    }
    // Declared first and so destroyed last, after process_.
    QTemporaryDir folder_;
    QString socket_;
    QProcess process_;
    bool ready_ = false;
    std::string why_;
};

TEST_F(PrinterDlgTest, TheStatusCountsTheQueuedJobsOfTheChosenPrinter)
{
    // A machine without cupsd skips the test instead of failing it, and the same goes for a server
    // that does not come up.
    if (!QFileInfo(QString::fromLatin1(TLocalPrintServer::Program)).isExecutable())
        GTEST_SKIP() << "no print server program here (" << TLocalPrintServer::Program
                     << ", Debian package cups-daemon): the job count is not tried against a real server";
    auto server = std::make_unique<TLocalPrintServer>();
    if (!server->Ready())
        GTEST_SKIP() << server->Why();
    // Replaces the dead socket of the fixture. It has to happen before Setup, which lists the
    // printers of the server that is set at that time.
    cupsSetServer(server->Socket().constData());
    // Two jobs go into the stopped queue, and they are the 2 expected below. A refused job returns
    // 0 and stops the test here.
    ASSERT_GT(server->Print("held"), 0) << cupsLastErrorString();
    ASSERT_GT(server->Print("held"), 0) << cupsLastErrorString();

    TWOXPrinterDlg dlg;
    dlg.Setup(1);
    dlg.show();
    const TPlatformPrinter &printer = PlatformPrinter();
    struct Case {
        std::string Queue, Status;
    };
    // The file printer has no queue on the server, yet it shows 0 jobs as long as the server
    // answers.
    for (const Case &c : {Case{"held", "Offline / 2 jobs in queue"}, Case{"idle", "Ready / 0 jobs in queue"},
                          Case{TranslateE(12967), "Ready / 0 jobs in queue"}}) {
        // The queues are looked up by name, as their place in the list is not given. The distance
        // from the start is then the item to pick.
        const auto at = std::find(printer.Names().begin(), printer.Names().end(), c.Queue);
        ASSERT_NE(at, printer.Names().end()) << c.Queue;
        dlg.ComboBox->PickItem(int(at - printer.Names().begin()));
        EXPECT_EQ(FromQString(dlg.StatusLabel->text()), c.Status) << c.Queue;
    }

    // The server gone: the dialog goes on and says so.
    server.reset();
    // The loop ended on the file printer, so the same choice now goes from "0 jobs in queue" to
    // the missing server.
    dlg.ComboBoxChange();   // the file printer asked again
    EXPECT_EQ(FromQString(dlg.StatusLabel->text()), "Ready / no print server answers");
}

// Each case gets a fresh dialog, types into its fields and reads the settings back. The fields
// only filter characters; fitting the range to the document happens in GetPrintSettings, which is
// told the last page.
TEST_F(PrinterDlgTest, TheRangeAndCopiesComeBackClamped)
{
    struct Case {
        bool All;
        const char *From, *To, *Copies;
        int32_t LastPage;
        int32_t WantFrom, WantTo, WantCopies;
    };
    // To is fitted to 1..LastPage, and From may not exceed To: 5 to 3 gives 3 to 3. In the case
    // with "1.5" the field reads 15, which comes down to 2 because To is 2. Copies stay within
    // 1..999; of the long row of nines only three digits remain. With all pages chosen both ends
    // are -1.
    const Case cases[] = {
        {true, "2", "3", "1", 10, -1, -1, 1},
        {false, "5", "3", "2", 10, 3, 3, 2},
        {false, "0", "0", "1", 10, 1, 1, 1},
        {false, "4", "20", "1", 10, 4, 10, 1},
        {false, "12", "15", "1", 10, 10, 10, 1},    // past the end: the last page
        {false, "3", "2", "1", 4, 2, 2, 1},         // 3 to 2 prints page 2
        {false, "1", "1", "0", 10, 1, 1, 1},        // no copy: one
        {false, "-3", "a7", "-3", 10, 3, 7, 3},     // signs and letters refused
        {false, "1.5", "2", "1.5", 10, 2, 2, 15},   // a point refused
        {false, "99999999999", "1", "99999999999", 10, 1, 1, 999},
        {false, "1", "1", "", 0, 1, 1, 1},          // no pages
    };
    for (const Case &c : cases) {
        TWOXPrinterDlg dlg;
        dlg.Setup(1);
        // The values are print all, from, to, copies and collate, in that order.
        dlg.SetPrintSettings({1, 1, 1, 1, 0});
        dlg.show();
        if (c.All)
            QTest::mouseClick(dlg.PrintAllCheck, Qt::LeftButton);
        else
            QTest::mouseClick(dlg.PrintPageCheck, Qt::LeftButton);
        // The range fields are enabled only while the page choice is on, so they are typed into
        // only in that case.
        EXPECT_EQ(dlg.FromPageEdit->isEnabled(), !c.All);
        if (!c.All) {
            Type(dlg.FromPageEdit, QString::fromLatin1(c.From));
            Type(dlg.ToPageEdit, QString::fromLatin1(c.To));
        }
        Type(dlg.PrintNumberEdit, QString::fromLatin1(c.Copies));
        TPrintJobSettings settings;
        dlg.GetPrintSettings(settings, c.LastPage);
        EXPECT_EQ(settings.PrintAll, c.All ? 1 : 0) << c.From;
        EXPECT_EQ(settings.FromPage, c.WantFrom) << c.From << "-" << c.To;
        EXPECT_EQ(settings.ToPage, c.WantTo) << c.From << "-" << c.To;
        EXPECT_EQ(settings.Copies, c.WantCopies) << c.Copies;
    }
}

// Pasting differs from typing: a clip is taken whole or not at all. Typed, "1.5" becomes 15;
// pasted, it leaves the old number standing.
TEST_F(PrinterDlgTest, ARefusedPasteChangesNothing)
{
    TWOXPrinterDlg dlg;
    dlg.Setup(1);
    dlg.SetPrintSettings({0, 2, 4, 7, 1});
    dlg.show();
    // "1234" consists of digits but is one too long for the field, and it is refused rather than
    // cut to 123.
    for (const char *clip : {"1.5", "-3", "abc", "1234"}) {
        QApplication::clipboard()->setText(QString::fromLatin1(clip));
        dlg.PrintNumberEdit->setFocus();
        // With everything selected an accepted clip would replace the 7, so a 7 afterwards proves
        // the refusal.
        dlg.PrintNumberEdit->selectAll();
        QTest::keyClick(dlg.PrintNumberEdit, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(dlg.PrintNumberEdit->text(), QStringLiteral("7")) << clip;
    }
    TPrintJobSettings settings;
    // The other values given to SetPrintSettings come back unchanged, with 2 to 4 lying inside the
    // ten pages.
    dlg.GetPrintSettings(settings, 10);
    EXPECT_EQ(settings.FromPage, 2);
    EXPECT_EQ(settings.ToPage, 4);
    EXPECT_EQ(settings.Collate, 1);
}

TEST_F(PrinterDlgTest, CopiesButtonsAndCollation)
{
    TWOXPrinterDlg dlg;
    dlg.Setup(1);
    dlg.SetPrintSettings({1, 1, 1, 1, 0});
    dlg.show();
    // Collating needs at least two copies, so the box is disabled at one and follows the number
    // from then on.
    EXPECT_FALSE(dlg.SortCheckBox->isEnabled());
    // One is the lower stop; the button leaves the number there.
    QTest::mouseClick(dlg.nPageDownBttn, Qt::LeftButton);
    EXPECT_EQ(dlg.PrintNumberEdit->text(), QStringLiteral("1"));
    QTest::mouseClick(dlg.nPageUpBttn, Qt::LeftButton);
    EXPECT_EQ(dlg.PrintNumberEdit->text(), QStringLiteral("2"));
    EXPECT_TRUE(dlg.SortCheckBox->isEnabled());
    EXPECT_TRUE(dlg.UnSortedImage->isVisible());
    // Ticking the box swaps the two pictures, and one of them is visible at a time.
    QTest::mouseClick(dlg.SortCheckBox, Qt::LeftButton);
    EXPECT_TRUE(dlg.SortCheckBox->Checked());
    EXPECT_TRUE(dlg.SortedImage->isVisible());
    EXPECT_FALSE(dlg.UnSortedImage->isVisible());
    // Down from 2 to 1, which has to disable the box again although it is ticked.
    QTest::mouseClick(dlg.nPageDownBttn, Qt::LeftButton);
    EXPECT_FALSE(dlg.SortCheckBox->isEnabled());
    // 999 is the upper stop, the largest number that the three digits can hold.
    dlg.SetPrintSettings({1, 1, 1, 999, 1});
    QTest::mouseClick(dlg.nPageUpBttn, Qt::LeftButton);
    EXPECT_EQ(dlg.PrintNumberEdit->text(), QStringLiteral("999"));
}

TEST_F(PrinterDlgTest, PrintStoresTheChosenPrinterAndEscapeCancels)
{
    // The same object the dialogs work on, so their effect can be read from it directly.
    TPlatformPrinter &printer = PlatformPrinter();
    printer.SetIndex(0);
    {
        TWOXPrinterDlg dlg;
        dlg.Setup(1);
        dlg.show();
        dlg.ComboBox->PickItem(printer.Count() - 1);
        QTest::keyClick(&dlg, Qt::Key_Escape);
        EXPECT_EQ(dlg.result(), int(QDialog::Rejected));
        // The choice took effect; only the setting waits for the print button.
        EXPECT_EQ(printer.Index(), printer.Count() - 1);
    }
    // With one printer Count() - 1 is 0, the very index stored beforehand, and the check at the
    // end would pass even if nothing had been written.
    if (printer.Count() < 2)
        GTEST_SKIP() << "only the file printer is installed: the stored index cannot change";
    // The cancelled dialog left the last printer chosen, so both the choice and the setting start
    // again from 0.
    printer.SetIndex(0);
    SettingsFile->SetInteger(sidPrinterIndex, 0);
    TWOXPrinterDlg dlg;
    dlg.Setup(1);
    dlg.show();
    dlg.ComboBox->PickItem(printer.Count() - 1);
    QTest::mouseClick(dlg.PrintBtn, Qt::LeftButton);
    EXPECT_EQ(dlg.result(), int(QDialog::Accepted));
    // The fallback -1 is no printer index, so a missing entry cannot pass for a stored one.
    EXPECT_EQ(SettingsFile->GetInteger(sidPrinterIndex, -1), printer.Count() - 1);
}

// The dialog in both modes as the recording surface lists its controls, and
// as pictures to look at (SONAVIA_SAVE_GRABS=folder).
TEST_F(PrinterDlgTest, ControlsMatchTheGoldenRecording)
{
    // One canvas collects both modes, print mode first, and the text is compared once at the end.
    // Changing the order of the modes changes the recording.
    TRecording_Canvas canvas;
    for (uint8_t mode : {uint8_t(1), uint8_t(0)}) {
        TWOXPrinterDlg dlg;
        dlg.Setup(mode);
        dlg.SetPrintSettings({0, 2, 3, 2, 1});
        // The file printer, the one every machine has.
        dlg.ComboBox->PickItem(PlatformPrinter().Count() - 1);
        dlg.show();
        (void)QTest::qWaitForWindowExposed(&dlg);
        canvas.Note("mode " + std::to_string(mode) + " " + FromQString(dlg.windowTitle()) + " size " +
                    std::to_string(dlg.width()) + "x" + std::to_string(dlg.height()));
        // The widgets come in the order of the object tree, so creating controls in another order
        // alters the recording even when nothing moves.
        for (QWidget *w : dlg.findChildren<QWidget *>()) {
            // Leaves out what the mode hides, and the helper widgets that Qt places inside a line
            // edit.
            if (!w->isVisibleTo(&dlg) || qobject_cast<QLineEdit *>(w->parentWidget()))
                continue;
            // Positions are measured from the dialog's corner, also for controls nested in panels.
            const QPoint at = w->mapTo(&dlg, QPoint(0, 0));
            std::string what = w->metaObject()->className();
            // The tests below do not exclude each other: a widget that fits several of them gets a
            // part from each.
            if (auto *label = qobject_cast<QLabel *>(w))
                what += " '" + FromQString(label->text()) + "'";
            if (auto *edit = qobject_cast<QLineEdit *>(w))
                what += " '" + FromQString(edit->text()) + "'" + (edit->isEnabled() ? "" : " disabled");
            if (auto *control = dynamic_cast<TC2_BasicControl *>(w))
                what += " '" + control->Caption() + "'" + (control->isEnabled() ? "" : " disabled");
            if (auto *button = qobject_cast<TC2_BitBttn *>(w))
                what += " '" + button->Caption() + "'";
            if (auto *group = qobject_cast<QGroupBox *>(w))
                what += " '" + FromQString(group->title()) + "'";
            canvas.Note(what + " at " + std::to_string(at.x()) + "," + std::to_string(at.y()) + " size " +
                        std::to_string(w->width()) + "x" + std::to_string(w->height()));
        }
        // The pictures are an extra for the eye; nothing compares them and the recording does not
        // depend on them.
        if (qEnvironmentVariableIsSet("SONAVIA_SAVE_GRABS")) {
            const QString folder = qEnvironmentVariable("SONAVIA_SAVE_GRABS");
            // Two palettes and two sizes make four pictures for each mode. Font and palette are
            // set before the dialog is built, so that it is laid out with them.
            for (bool dark : {false, true})
                for (int ratio : {1, 2}) {
                    QApplication::setPalette(dark ? DarkDesktopPalette() : LightDesktopPalette());
                    QFont font(QStringLiteral("Liberation Sans"));
                    font.setPointSize(8 * ratio);   // twice the form font: the form at 200 %
                    QApplication::setFont(font);
                    TWOXPrinterDlg shown;
                    shown.Setup(mode);
                    shown.SetPrintSettings({0, 2, 3, 2, 1});
                    shown.ComboBox->PickItem(PlatformPrinter().Count() - 1);
                    shown.show();
                    (void)QTest::qWaitForWindowExposed(&shown);
                    // Mode 1, dark, at double size is saved as print_dialog_1_dark_2.png.
                    shown.grab().save(folder + QStringLiteral("/print_dialog_%1_%2_%3.png")
                                                   .arg(mode)
                                                   .arg(dark ? "dark" : "light")
                                                   .arg(ratio));
                }
            // The loops end with the dark palette and a 16 point font. Without this reset the next
            // mode would be recorded at double size and miss the golden text.
            QFont small(QStringLiteral("Liberation Sans"));
            small.setPointSize(8);
            QApplication::setFont(small);
            QApplication::setPalette(LightDesktopPalette());
        }
    }
    EXPECT_TRUE(MatchesGoldenText(canvas.Text(), SONAVIA_TEST_DATA "/print_dialog.txt"));
}

} // namespace
