// The start form in the main window: where its controls go, what the recent
// list draws and marks, the search typed from anywhere, the removal of
// missing files, the commands by button and key, and the news page.
#include "shellfixture.h"
#include "savegrabs.h"
#include "modaldriver.h"

#include "controls/buttons/bitmapbttn.h"
#include "desktoppalettes.h"
#include "foundation/codepage.h"
#include "foundation/globals.h"
#include "foundation/recentfiles.h"
#include "foundation/settingsids.h"
#include "foundation/configfile.h"
#include "foundation/translate.h"
#include "platform/canvas/recordingcanvas.h"
#include "shell/dialogs/auswahlform.h"
#include "shell/dialogs/loaddlg.h"
#include "shell/song/songwindow.h"
#include "support/golden.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

namespace {

// One window width and the sizes expected for it. The side panel and content widths always add up
// to the window: 2 * 376 + 1248 = 2000.
struct LayoutCase {
    int width;
    int side, content, lastFile;
};

} // namespace

// Checks StartFormLayout as plain arithmetic at a height of 700, with no window or form involved.
// The table covers both rules: side panels pinned at one pixel, and content pinned at 1248 with
// the rest split between the sides, as in (1300 - 1248) / 2 = 26.
TEST(StartFormLayout, SidePanelsCentreTheContentFromTheWidthOn1024)
{
    const LayoutCase cases[] = {
        {900, 1, 898, 455},      // narrow: side panels of one pixel
        {1024, 1, 1022, 519},
        {1300, 26, 1248, 637},   // wide: at most 1248 in the middle
        {2000, 376, 1248, 637},
    };
    for (const LayoutCase &c : cases) {
        const TStartFormLayout layout = StartFormLayout(c.width, 700);
        EXPECT_EQ(layout.SidePanel, c.side) << c.width;
        EXPECT_EQ(layout.Content, c.content) << c.width;
        EXPECT_EQ(layout.LastFileWidth, c.lastFile) << c.width;
        // The right edge of the open-song list is tied to the content width, not to the window: at
        // 900 it must fall on 898 - 23 + 15 = 890.
        EXPECT_EQ(layout.OpenSongLeft + layout.OpenSongWidth, layout.Content - 23 + 15) << c.width;
        EXPECT_LE(2 * layout.SidePanel + layout.Content, c.width) << c.width;
    }
}

TEST(StartFormRecentList, LongPathsAreShortenedInTheirFolderPart)
{
    const std::string folder40 = "/home/user/Documents/sonavia/Songs/2026/";   // 40 characters
    ASSERT_EQ(folder40.size(), 40u);
    const std::string name40(36, 'n');
    // 40 characters of folder, 36 of name and 4 of extension make 80, which is 20 over the limit
    // of 60 used below.
    const std::string path80 = folder40 + name40 + ".tsn";
    const std::string shown = ShortenedRecentPath(path80, 60);
    // The cut keeps the first 6 characters of the folder ("/home/") and everything from position
    // 23 on, so 17 characters go and three dots come in. The file name is never touched.
    EXPECT_EQ(shown, folder40.substr(0, 6) + "..." + folder40.substr(23) + name40 + ".tsn");
    // 80 - 17 + 3 = 66, so the result may be longer than the limit passed in. The limit decides
    // how much is cut and is not a hard maximum for the text.
    EXPECT_EQ(shown.size(), 66u);
    // Paths that must come back unchanged. The first and third are over the limit, but nearly all
    // their length is in the file name, so the folder has no room for the cut.
    const struct {
        std::string path;
        int limit;
    } whole[] = {
        {"/ab/" + std::string(90, 'x') + ".tsn", 60},   // folder part of 4 characters
        {"/home/user/short.tsn", 60},                    // within the limit
        {"/home/" + std::string(70, 'y') + ".mid", 60},  // the cut would reach into the folder's start
    };
    for (const auto &c : whole)
        EXPECT_EQ(ShortenedRecentPath(c.path, c.limit), c.path) << c.path;
}

TEST(StartFormRecentList, SearchMarksByTheNameOnlyWithOneCaseFolding)
{
    // The rule depends on the length of the search text: one or two letters must match the start
    // of the file name, three or more may match anywhere in it. An empty search marks nothing.
    const struct {
        const char *search;
        const char *path;
        bool marked;
    } cases[] = {
        {"A", "/music/Alpha.tsn", true},
        {"A", "/music/banana.tsn", false},      // one letter: the start only
        {"SO", "/music/song.tsn", true},
        {"SO", "/music/mysong.tsn", false},
        {"SON", "/music/mysong.tsn", true},     // three letters: anywhere
        {"SON", "/sonaten/bach.tsn", false},    // the folder does not count
        {"Ä", "/music/ärger.mid", true},        // letters beyond a-z fold too
        {"ä", "/music/ÄRGER.mid", true},
        {"", "/music/song.tsn", false},
    };
    // Paths and search texts are UTF-8 in the source, so both go through fromUtf8. Otherwise the
    // umlaut rows would compare broken characters instead of testing the case folding.
    for (const auto &c : cases)
        EXPECT_EQ(RecentNameMarked(QString::fromUtf8(c.path), QString::fromUtf8(c.search)), c.marked)
            << c.search << " " << c.path;
}

// Fixture with a known history and a shown start form. The row numbers and counts in the tests
// below rest on the order FillHistory builds: Bach at 0, then the names in array order from 1 to
// 7.
class StartForm : public ShellTest {
protected:
    // Eight entries: two missing, one beyond the hundred kept, the first the Bach prelude.
    void FillHistory()
    {
        QDir().mkpath(Home("Music"));
        bach_ = FromQString(Home("Music/bach_846.mid"));
        QFile::copy(ToQString(ScoresData("bach_846.mid")), ToQString(bach_));
        const char *names[] = {"Alpha.tsn", "song.tsn", "mysong.tsn", "ärger.mid", "gone.tsn", "lost.mid", "old.tsn"};
        for (const char *name : names) {
            QFile file(Home("Music/") + QString::fromUtf8(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        FileHistory->ClearItems();
        // Each AddToTop pushes the earlier entries down, so the names are added from last to first
        // to end up in array order. Bach is added after them and lands at row 0.
        for (int i = int(std::size(names)) - 1; i >= 0; --i)
            FileHistory->AddToTop(FromQString(Home("Music/") + QString::fromUtf8(names[i])));
        FileHistory->AddToTop(bach_);
        // The two files are deleted only after they have entered the history. RefreshStatus then
        // finds them gone, which gives the two missing entries that the removal test counts.
        QFile::remove(Home("Music/gone.tsn"));
        QFile::remove(Home("Music/lost.mid"));
        FileHistory->RefreshStatus();
        // Eight entries never reach the limit, so the status is put on the last one, old.tsn, by
        // hand. This comes after RefreshStatus, which works on the statuses itself.
        FileHistory->Entry(7)->Status = fhsBeyondLimit;
        FileHistory->Entry(7)->FileDate = TranslateE(12903);
    }
    // Finds the form inside the window's start page, or gives null when no start page is shown.
    // Tests that switch to a song and back call it again instead of keeping the earlier pointer.
    TAuswahlForm *Form() const
    {
        return window_->StartForm() ? window_->StartForm()->findChild<TAuswahlForm *>() : nullptr;
    }
    void ShowWindow()
    {
        Start();
        // The language is set and loaded before FillHistory, because that stores a translated text
        // in an entry, and before the window is shown. Later checks rely on it too, such as the
        // English "Welcome" and the page name ending in _gb.
        SettingsFile->SetString(sidLanguageLetter, "e");
        LoadLanguage();
        FillHistory();
        window_->resize(1100, 700);
        window_->show();
        QTRY_VERIFY(window_->Ready());
        window_->SongList().ShowStartForm();
        ASSERT_NE(Form(), nullptr);
        // Fills the lists explicitly once the form is there, so that they show the history built
        // above.
        Form()->FillLists();
    }
    std::string bach_;
};

TEST_F(StartForm, TheRecentListDrawsStatusColoursAndTheSearchMarkOnEveryDesktop)
{
    ShowWindow();
    // Font and palette belong to the whole application, so they are saved here and put back at the
    // end. Only EXPECT checks stand in between, so a failed comparison still reaches the restoring
    // lines.
    const QFont savedFont = QApplication::font();
    const QPalette savedPalette = QApplication::palette();
    // A fixed font and size keep text measurements, and with them the recorded drawing,
    // independent of the desktop's own settings.
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPointSize(9);
    QApplication::setFont(font);
    for (const auto &[look, palette] : {std::pair{"light", LightDesktopPalette()}, {"dark", DarkDesktopPalette()}}) {
        QApplication::setPalette(palette);
        // A new form is built for each palette, after the palette is set, so the drawing cannot
        // carry colours over from the other desktop.
        TAuswahlForm form(nullptr);
        form.resize(1024, 700);
        // Fixed dates and paths: the recording does not follow the day or the home folder.
        std::vector<TRecentListBox::TEntry> entries{
            {"01.02.26", "01.02.26 10:11", "/home/user/Music/bach_846.mid", fhsExists},
            {"01.02.26", "File missing", "/home/user/Music/gone.tsn", fhsMissing},
            {"..", "not checked", "/home/user/Music/old.tsn", fhsBeyondLimit},
            {"03.04.26", "03.04.26 12:00", "/home/user/Music/mysong.tsn", fhsExists}};
        form.LastFileListBox->SetEntries(entries);
        // Of the four names only mysong.tsn contains "SON", so the search mark belongs on the last
        // row alone. The other rows show the existing, missing and beyond-limit states without it.
        form.LastFileListBox->SetSearchText(QStringLiteral("SON"));
        TRecording_Canvas canvas;
        const int h = form.LastFileListBox->ItemHeight();
        // Rows are drawn directly into the recording canvas, stacked by the list's own item
        // height. The form need not be visible, and only the first row is passed true as its last
        // argument.
        for (int row = 0; row < 4; ++row)
            form.LastFileListBox->DrawItem(canvas, row, TRect{0, row * h, 520, (row + 1) * h}, row == 0);
        EXPECT_TRUE(MatchesGoldenText(canvas.Text(), std::string(SONAVIA_TEST_DATA) + "/startform_recent_" + look + ".txt"));
        // Pictures are an extra for looking at. The form is shown only after the comparison, so
        // saving them cannot change the recorded text.
        if (SavingGrabs()) {
            form.show();
            (void)QTest::qWaitForWindowExposed(&form);
            SaveGrabs(form, QStringLiteral("startform_%1").arg(look));
        }
    }
    QApplication::setFont(savedFont);
    QApplication::setPalette(savedPalette);
}

TEST_F(StartForm, TypingAPrintableCharacterAnywhereStartsTheSearch)
{
    ShowWindow();
    TAuswahlForm *form = Form();
    TRecentListBox *list = form->LastFileListBox;
    list->setFocus();
    QApplication::processEvents();
    // Keys that type nothing leave the search alone and work in the list.
    for (Qt::Key key : {Qt::Key_F1, Qt::Key_Home, Qt::Key_Down, Qt::Key_Up}) {
        QTest::keyClick(list, key);
        EXPECT_TRUE(form->SearchEdit->text().isEmpty()) << key;
        EXPECT_TRUE(list->hasFocus()) << key;
    }
    QTest::keyClick(list, Qt::Key_A);
    EXPECT_TRUE(form->SearchEdit->hasFocus());
    EXPECT_EQ(form->SearchEdit->text(), QStringLiteral("a"));
    // The edit field keeps the text as typed, while the list receives it in upper case: "a"
    // becomes "A", and "lp" typed after it gives "ALP".
    EXPECT_EQ(list->SearchText(), QStringLiteral("A"));
    QTest::keyClicks(form->SearchEdit, QStringLiteral("lp"));
    EXPECT_EQ(list->SearchText(), QStringLiteral("ALP"));
    form->SearchEdit->clear();
    // The event has key code 0 and carries only its text, as a character without a key constant of
    // its own would. It must still reach the list, folded to upper case.
    QKeyEvent umlaut(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromUtf8("ä"));
    QApplication::sendEvent(form->SearchEdit, &umlaut);
    EXPECT_EQ(list->SearchText(), QString::fromUtf8("Ä"));
    // The main window hands typing on its toolbar to the form as well.
    QWidget *toolbarButton = window_->Button("NewBttn");
    toolbarButton->setFocus();
    QApplication::processEvents();
    QTest::keyClick(toolbarButton, Qt::Key_B);
    // The field still held the umlaut before this key. The expected text is "b" alone, so typing
    // from outside the field starts a new search and does not add to the old one.
    EXPECT_EQ(form->SearchEdit->text(), QStringLiteral("b"));
    EXPECT_TRUE(form->SearchEdit->hasFocus());
}

TEST_F(StartForm, RemovingMissingFilesAsksOnceAndOnlyWhenThereAreAny)
{
    ShowWindow();
    TAuswahlForm *form = Form();
    ASSERT_EQ(form->MissingCount(), 2);
    {
        // Each block has its own TBoxAnswers, so Shown() counts only the boxes of that one click.
        // After No the history must still hold all 8 entries.
        TBoxAnswers answers({7});   // No
        form->DeleteFilesBttnClick();
        ASSERT_EQ(answers.Shown().size(), 1u);
        EXPECT_NE(answers.Shown()[0].find("2 "), std::string::npos) << answers.Shown()[0];
    }
    EXPECT_EQ(FileHistory->Count(), 8);
    {
        TBoxAnswers answers({1});   // Yes
        form->DeleteFilesBttnClick();
        EXPECT_EQ(answers.Shown().size(), 1u);
    }
    // Only the two missing entries go: 8 - 2 = 6. The beyond-limit entry is not counted as missing
    // and stays. History and list box must agree afterwards.
    EXPECT_EQ(FileHistory->Count(), 6);
    EXPECT_EQ(form->LastFileListBox->Count(), 6);
    EXPECT_EQ(form->MissingCount(), 0);
    {
        // No answer is prepared because no box may appear: with nothing missing, the click must
        // end without a question.
        TBoxAnswers answers({});
        form->DeleteFilesBttnClick();
        EXPECT_TRUE(answers.Shown().empty());
    }
    // A file gone since is found by the check and offered again.
    QFile::remove(Home("Music/song.tsn"));
    form->CheckAllFilesClick();
    EXPECT_EQ(form->MissingCount(), 1);
    EXPECT_TRUE(form->DeleteFilesBttn->isVisible());
}

TEST_F(StartForm, EnterInTheRecentListOpensTheChosenFileThroughTheOpenPath)
{
    ShowWindow();
    TAuswahlForm *form = Form();
    form->LastFileListBox->setFocus();
    // Home selects row 0, which is Bach because FillHistory added it last.
    QTest::keyClick(form->LastFileListBox, Qt::Key_Home);
    EXPECT_EQ(form->LastFileName(), bach_);
    EXPECT_TRUE(form->LastBttn->isEnabled());
    // The driver has to exist before Return is pressed, since it answers the import dialog that
    // opening a MIDI file brings up.
    TModalDriver driver({ImportMidi()});
    QTest::keyClick(form->LastFileListBox, Qt::Key_Return);
    QTRY_VERIFY(window_->SongWindow());
    EXPECT_EQ(driver.Met(), (std::vector<std::string>{"TLoadSMFDlg"}));
    EXPECT_EQ(window_->SongWindow()->Song().SongName, bach_);
}

TEST_F(StartForm, EachButtonPostsItsCommandAndTheMainWindowCarriesItOut)
{
    ShowWindow();
    // The button pointers are taken once, before the loop. That works because every dialog is
    // cancelled and the start form stays in place throughout.
    struct {
        QWidget *button;
        const char *dialog;
    } cases[] = {
        {Form()->NeuBttn, "TSongWizardDlg"},
        {Form()->LoadBttn, "TLoadDlg"},
        {Form()->LayoutBttn, "QFileDialog"},
    };
    for (const auto &c : cases) {
        TModalDriver driver({CancelDialog()});
        QTest::mouseClick(c.button, Qt::LeftButton);
        QTRY_VERIFY(driver.Done());
        EXPECT_EQ(driver.Met(), (std::vector<std::string>{c.dialog}));
        EXPECT_NE(window_->StartForm(), nullptr);
    }
    // Code 5: the open song of the double-clicked row.
    const TOpenResult opened = session_->OpenFile(ScoresData("bach_846.mid"));
    ASSERT_TRUE(opened.Song);
    window_->ShowSong(*opened.Song);
    window_->SongList().ShowStartForm();
    TAuswahlForm *form = Form();
    ASSERT_EQ(form->OpenSongListBox->count(), 1);
    form->OpenSongListBox->setCurrentRow(0);
    form->OpenSongListBoxDblClick();
    QTRY_VERIFY(window_->SongWindow());
    // Addresses are compared, not names: the double click must show the song object that is
    // already open instead of loading the file a second time.
    EXPECT_EQ(&window_->SongWindow()->Song(), opened.Song);
}

TEST_F(StartForm, TheNewsAsksNoServerByDefaultAndAFailedFetchKeepsThePage)
{
    // The flag that the news was already asked for is static and outlives a single test, so it is
    // reset before the form is first shown.
    TAuswahlForm::ResetNewsFlag();
    ShowWindow();
    TAuswahlForm *form = Form();
    EXPECT_FALSE(form->FetchingNews());
    EXPECT_TRUE(form->InfoListBox->toPlainText().contains(QStringLiteral("Welcome")))
        << form->InfoListBox->toPlainText().toStdString();

    // A server that answers slowly, then with an error: the window answers
    // meanwhile, and the shipped page stays.
    QTcpServer server;
    // Listening without a port number lets the system choose a free one, which is then built into
    // the address. Client and server share this thread, so both move on only while the event loop
    // runs, as it does inside QTRY_VERIFY.
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    int requests = 0;
    QTcpSocket *client = nullptr;
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        client = server.nextPendingConnection();
        ++requests;
    });
    TAuswahlForm::NewsAddress = QStringLiteral("http://127.0.0.1:%1/news7").arg(server.serverPort());
    TAuswahlForm::ResetNewsFlag();
    // A song is shown first so that the start form is left and then shown anew, which is the
    // moment it asks for news.
    window_->ShowSong(*session_->OpenFile(ScoresData("bach_846.mid")).Song);
    window_->SongList().ShowStartForm();
    form = Form();
    EXPECT_TRUE(form->FetchingNews());
    QTRY_VERIFY(client && client->bytesAvailable() > 0);
    EXPECT_TRUE(form->isVisible());
    QTest::keyClick(form->SearchEdit, Qt::Key_S);   // the form takes keys while it waits
    EXPECT_FALSE(form->SearchEdit->text().isEmpty());
    // The length of 0 tells the client that the answer is complete although the connection stays
    // open. Without it the fetch could go on waiting for more data.
    client->write("HTTP/1.1 500 Broken\r\nContent-Length: 0\r\n\r\n");
    client->flush();
    QTRY_VERIFY(!form->FetchingNews());
    EXPECT_TRUE(form->InfoListBox->toPlainText().contains(QStringLiteral("Welcome")));
    // Asked once per run: the next showing asks no more.
    window_->ShowSong(*session_->Songs().Song(0));
    window_->SongList().ShowStartForm();
    EXPECT_FALSE(Form()->FetchingNews());
    EXPECT_EQ(requests, 1);
    // The address is static as well, so it is cleared to keep later tests from asking this server,
    // which ends with the test.
    TAuswahlForm::NewsAddress.clear();
}

// A news server of the test's own on the loopback: it answers each request
// with the page, or keeps the connection open and says nothing.
class TLocalNewsServer {
public:
    explicit TLocalNewsServer(QByteArray answer) : answer_(std::move(answer))
    {
        server_.listen(QHostAddress::LocalHost);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *client = server_.nextPendingConnection()) {
                // Counts connections. That equals the number of requests here, because an answered
                // connection is closed straight away and cannot carry a second one.
                ++Requests;
                QObject::connect(client, &QTcpSocket::readyRead, client, [this, client] {
                    Asked += client->readAll();
                    // A request may arrive in several pieces, so the text is gathered and answered
                    // only once the blank line that ends the HTTP header is there. With an empty
                    // answer nothing is ever sent, and the client has to give up by itself.
                    if (!answer_.isEmpty() && Asked.contains("\r\n\r\n")) {
                        client->write(answer_);
                        client->disconnectFromHost();
                    }
                });
            }
        });
    }
    QString Address() const { return QStringLiteral("http://127.0.0.1:%1/news7").arg(server_.serverPort()); }
    int Requests = 0;
    QByteArray Asked;

private:
    QTcpServer server_;
    QByteArray answer_;
};

// Builds a complete answer around the body. The length counts bytes, as HTTP requires: the 62-byte
// page in the next test gives Content-Length: 62.
QByteArray HttpAnswer(const QByteArray &body)
{
    return "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " + QByteArray::number(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

TEST_F(StartForm, TheServersNewsIsShownAsPlainTextAndKeptForTheRun)
{
    const QByteArray page = "<b>Concert</b> tonight & <a href=\"http://example.org\">more</a>";
    TLocalNewsServer server(HttpAnswer(page));
    // Address and flag are set before ShowWindow, since the form starts its fetch when it is
    // shown.
    TAuswahlForm::NewsAddress = server.Address();
    TAuswahlForm::ResetNewsFlag();
    ShowWindow();
    TAuswahlForm *form = Form();
    QTRY_VERIFY(!form->FetchingNews());
    // The address is only the front part of the name: the form adds the language ending and .htm,
    // so /news7 is requested as /news7_gb.htm. The same name is used for the saved copy.
    EXPECT_TRUE(server.Asked.startsWith("GET /news7_gb.htm ")) << server.Asked.left(80).toStdString();
    EXPECT_EQ(form->InfoListBox->toPlainText(), QString::fromUtf8(page)) << "markup shown as text, no link";
    EXPECT_EQ(ReadFileBytes(AppDataFolder + "news7_gb.htm"), page.toStdString());
    if (SavingGrabs()) {
        const QPalette saved = QApplication::palette();
        for (const auto &[look, palette] : {std::pair{"light", LightDesktopPalette()}, {"dark", DarkDesktopPalette()}}) {
            QApplication::setPalette(palette);
            QApplication::processEvents();
            SaveGrabs(*form, QStringLiteral("startform_news_%1").arg(look));
        }
        QApplication::setPalette(saved);
    }
    // Shown again in this run: the saved page, no second request.
    window_->ShowSong(*session_->OpenFile(ScoresData("bach_846.mid")).Song);
    window_->SongList().ShowStartForm();
    EXPECT_FALSE(Form()->FetchingNews());
    EXPECT_EQ(Form()->InfoListBox->toPlainText(), QString::fromUtf8(page));
    EXPECT_EQ(server.Requests, 1);
    TAuswahlForm::NewsAddress.clear();
}

TEST_F(StartForm, OfflineTheNewsShowsAndSaysNothing)
{
    const int timeout = TAuswahlForm::NewsTimeoutMs;
    // A short timeout keeps the silent server case quick. The value is static, so the old one is
    // restored at the end.
    TAuswahlForm::NewsTimeoutMs = 300;
    TLocalNewsServer silent{QByteArray()};
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    // The port was free a moment ago and is closed again below, so a connection to it is refused
    // at once. The silent server instead accepts and never answers, which leaves only the timeout
    // to end the fetch.
    const QString refused = QStringLiteral("http://127.0.0.1:%1/news7").arg(closed.serverPort());
    closed.close();   // nobody listens there now
    ShowWindow();
    TTapeSong *shownSong = session_->OpenFile(ScoresData("bach_846.mid")).Song;
    ASSERT_NE(shownSong, nullptr);
    for (const QString &address : {silent.Address(), refused}) {
        SCOPED_TRACE(address.toStdString());
        TBoxAnswers boxes({});
        window_->ShowSong(*shownSong);
        TAuswahlForm::NewsAddress = address;
        TAuswahlForm::ResetNewsFlag();
        window_->SongList().ShowStartForm();
        TAuswahlForm *form = Form();
        ASSERT_TRUE(form->FetchingNews());
        // The page is noted while the fetch is still running and compared when it has ended, so a
        // failure may not alter the text, open a box or leave a saved file.
        const QString shown = form->InfoListBox->toPlainText();
        EXPECT_TRUE(shown.contains(QStringLiteral("Welcome")));
        QTRY_VERIFY_WITH_TIMEOUT(!form->FetchingNews(), 3000);
        EXPECT_EQ(form->InfoListBox->toPlainText(), shown);
        EXPECT_TRUE(boxes.Shown().empty());
        EXPECT_FALSE(QFile::exists(ToQString(AppDataFolder + "news7_gb.htm")));
    }
    TAuswahlForm::NewsTimeoutMs = timeout;
    TAuswahlForm::NewsAddress.clear();
}

TEST_F(StartForm, TheNewsPageFetchesNothingItNamesAndRunsNoScript)
{
    // The browser is tested by itself, without the main window or a form.
    Start(false);
    TNewsBrowser browser(nullptr);
    browser.setHtml(QStringLiteral("<p>News</p><script>document.write('ran')</script>"
                                   "<img src=\"http://127.0.0.1:1/picture.png\"><a href=\"file:///etc/passwd\">x</a>"));
    // The word "ran" occurs only inside the script, so this fails both if the script is carried
    // out and if its source is displayed as text.
    EXPECT_FALSE(browser.toPlainText().contains(QStringLiteral("ran")));
    EXPECT_FALSE(browser.loadResource(QTextDocument::ImageResource, QUrl(QStringLiteral("http://127.0.0.1:1/p.png"))).isValid());
    // Emitting the signal stands in for a click on the link. A file address must not be passed on
    // for opening, so the list of opened links stays empty.
    emit browser.anchorClicked(QUrl(QStringLiteral("file:///etc/passwd")));
    EXPECT_TRUE(browser.OpenedLinks.empty());
}
