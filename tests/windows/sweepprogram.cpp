/*
 * Keeps one whole program running for all the sweep tests, with a song, chords, a second
 * arrangement and page objects prepared so that its windows can open. MeetWindow() brings up one
 * window through its entry's Open and hands it to the test from a timer, because a modal dialog
 * blocks the call that opened it. Through() does the same for a window that must stay open while
 * another is reached from it. A flag decides who answers message boxes: the guard timer between
 * meetings, the meeting's own timer during one.
 */
#include "sweepprogram.h"

#include "modaldriver.h"
#include "shellfixture.h"

#include "controls/buttons/speedbttn.h"
#include "controls/dialogs/messagedlg.h"
#include "document/files/songlist.h"
#include "desktoppalettes.h"
#include "document/song.h"
#include "foundation/codepage.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/settingsids.h"
#include "foundation/translate.h"
#include "sequencer/seqsettings.h"
#include "sequencer/tapeviewstate.h"
#include "sequencer/tapepanel.h"
#include "sequencer/eventlist/eventform.h"
#include "sequencer/arrangement/sequenzerform.h"
#include "shell/main/mainwindow.h"
#include "shell/main/programsession.h"
#include "shell/song/songform.h"
#include "shell/song/songview.h"
#include "shell/song/songscoreview.h"
#include "scoreeditor/forms/scoreform.h"
#include "editing/globaloperations.h"
#include "editing/pageobjects.h"
#include "layout/freedraw.h"
#include "notation/griplibrary.h"
#include "scoreeditor/forms/scoreeditorform.h"
#include "scoreeditor/page/scoreeditor.h"
#include "editing/songedit.h"
#include "song/events/counters.h"
#include "shell/song/tapeview.h"

#include "styles/model/stylefiles.h"
#include "stylemodel/bandfixture.h"

#include <QAction>
#include <QLabel>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <cxxabi.h>
#include <typeinfo>
#include <set>

struct TSweepProgram::TData {
    // Declared first and so destroyed last: the folder outlasts everything that uses files in it.
    QTemporaryDir Dir;
    // Closes a message box that comes while no window is being met, as a failure.
    QTimer Guard;
    std::unique_ptr<TScopedHome> Home;
    std::unique_ptr<TProgramSession> Session;
    std::unique_ptr<TVanto> Window;
    // Borrowed from the session's song list; stays null when the song did not open.
    TTapeSong *Song = nullptr;
};

namespace {

// A plain pointer, so that End() decides when the program goes: during the tests' teardown, while
// the application object still exists, not at static destruction.
TSweepProgram *program = nullptr;
// A window is being met: its own hook answers the message boxes.
bool meeting = false;

// Ends the program after the last test.
class TSweepEnd : public ::testing::Environment {
public:
    void TearDown() override { TSweepProgram::End(); }
};
// Google Test takes ownership of the environment. Registering it from a static initialiser puts it
// in place before the tests run.
const auto *const sweepEnd = ::testing::AddGlobalTestEnvironment(new TSweepEnd);

} // namespace

TSweepProgram &TSweepProgram::Get()
{
    // The pointer is set only after the constructor returns, so nothing called from the
    // constructor may use Get(). Later callers share the one program, with whatever state earlier
    // tests left in it.
    if (!program)
        program = new TSweepProgram;
    return *program;
}

void TSweepProgram::End()
{
    delete program;
    program = nullptr;
}

TSweepProgram::TSweepProgram() : d_(std::make_unique<TData>())
{
    // The timer also fires inside a message box's own event loop, which is how it can dismiss a
    // box whose caller is blocked.
    QObject::connect(&d_->Guard, &QTimer::timeout, [] {
        if (meeting)
            return;
        if (auto *box = qobject_cast<TWOXMessageDlg *>(QApplication::activeModalWidget())) {
            ADD_FAILURE() << "a message box came unasked: " << FromQString(box->windowTitle()) << ": "
                          << FromQString(box->findChild<QLabel *>() ? box->findChild<QLabel *>()->text() : QString());
            box->reject();
        }
    });
    d_->Guard.start(20);
    d_->Home = std::make_unique<TScopedHome>(d_->Dir.path());
    UseDesktop(9, false);
    TSessionOptions options;
    // The engine is started without ALSA, synthesizer audio or a sound font, so the sweep needs no
    // sound hardware.
    options.Engine.UseAlsa = false;
    options.Engine.SynthAudio = false;
    options.Engine.SoundFontPath.clear();
    d_->Session = std::make_unique<TProgramSession>(options);
    SettingsFile->SetString(sidLanguageLetter, "e");
    LoadLanguage();
    d_->Window = std::make_unique<TVanto>(*d_->Session);
    d_->Window->RefreshLanguage();
    // The band panel's style folder: a 4/4 and a 3/4 style.
    QDir().mkpath(Home("styles"));
    const std::string four = FromQString(Home("styles/four.sty")), three = FromQString(Home("styles/three.sty"));
    SaveStyleFile(four, *bandfixture::FixtureStyleInMemory(4));
    SaveStyleFile(three, *bandfixture::FixtureStyleInMemory(3));
    d_->Session->StyleDirList() = std::make_unique<TStyleDirList>(
        TStyleDirList{TStyleDir{"Band", FromQString(Home("styles")), false, {{"Four", four}, {"Three", three}}}});
    SetSeqIntSetting(sidBandStyleFolder, 0);
    SetSeqIntSetting(sidBandStyle, 0);

    SetSeqIntSetting(sidSongViewKind, 2);
    d_->Window->setWindowState(Qt::WindowNoState);
    const QRect screen = QApplication::primaryScreen()->availableGeometry();
    // Leaves 30 pixels free at the top and the bottom: an available area of 800 x 800 gives a
    // window of 800 x 740 at y 30.
    d_->Window->setGeometry(screen.adjusted(0, 30, 0, -30));
    d_->Window->show();
    // Runs the event loop until the window is ready; on a timeout the macro returns, and the rest
    // of the constructor is skipped.
    QTRY_VERIFY(d_->Window->Ready());
    QDir().mkpath(Home("Music"));
    const std::string song = FromQString(Home("Music/popsong.kar"));
    // Opened from a copy in the temporary folder, so the test data stays as it is.
    QFile::copy(ToQString(ScoresData("popsong.kar")), ToQString(song));
    {
        // The driver must exist before trigger(), which returns only after both dialogs have been
        // answered.
        TModalDriver driver({ChooseFile(song), ImportMidi()});
        d_->Window->Action("LadenMenu")->trigger();
        EXPECT_EQ(driver.Met(), (std::vector<std::string>{"QFileDialog", "TLoadSMFDlg"}));
    }
    if (d_->Session->Songs().Count() == 1)
        d_->Song = d_->Session->Songs().Song(0);
    if (!d_->Song) {
        ADD_FAILURE() << "popsong.kar did not open";
        return;
    }
    // What some windows need to open: chords, and a second arrangement to sort.
    {
        std::vector<std::unique_ptr<TStrCounter>> chords;
        // Four quarters to a bar: with a ppQTickerRes of 480 the chords fall on 0, 1920, 3840 and
        // 5760, since the list's size before each insertion is the bar's index.
        const int32_t bar = 4 * d_->Song->ppQTickerRes;
        for (const char *text : {"G", "Em7", "C", "D7"}) {
            chords.push_back(std::make_unique<TStrCounter>(int32_t(chords.size()) * bar));
            chords.back()->Text = text;
        }
        TSongEdit edit(*d_->Song, 13220);
        edit.Add(DoReplaceChordList(*d_->Song, std::move(chords)));
        edit.Commit();
    }
    // Opens the score if need be; the next line dereferences it.
    ScoreView();
    TScoreForm &score = *ScoreFormOf(SongForm().ScoreView());
    score.DuplicateArrangement("Band");
    score.SetArrangement(0);
    // A text box and a guitar grip on the first page.
    {
        TSongEdit edit(*d_->Song, 13250);
        auto text = std::make_unique<TFreeDrawTextObject>(1003, 307, 1201, 203, "Words and music\\#by J. Doe");
        text->SetFont("Arial", 62, 0x112233, 2);
        const uint8_t entries[] = {1, 1, gmCross, 2, 3, gmDot, 3, 2, gmDot, 4, 1, gmRing, 5, 1, gmDot, 6, 1, gmRing};
        // The entries are appended as a range, because the array has no terminating zero to stop
        // at.
        auto grip = std::make_unique<TFreeDrawGuitarObject>(
            900, 800, 200, 300, std::string("C\\#\x01") + std::string(std::begin(entries), std::end(entries)));
        edit.Add(DoInsertPageObject(*d_->Song, 0, 0, std::move(text), score.EditorForm()->PageCount()));
        edit.Add(DoInsertPageObject(*d_->Song, 0, 0, std::move(grip), score.EditorForm()->PageCount()));
        edit.Commit();
    }
    score.EditorForm()->PageEditor()->LayOutAll();
    Tape();
}

TSweepProgram::~TSweepProgram()
{
    // The window holds a reference to the session and goes before it; the home goes last, the
    // reverse of the order they were made in.
    d_->Window.reset();
    d_->Session.reset();
    d_->Home.reset();
}

TProgramSession &TSweepProgram::Session() { return *d_->Session; }
TVanto &TSweepProgram::Window() { return *d_->Window; }
TTapeSong &TSweepProgram::Song() { return *d_->Song; }

TSongForm &TSweepProgram::SongForm()
{
    // Needs an open song window, as do Tape(), ScoreView() and ShowView(), which go through here.
    return *dynamic_cast<TSongForm *>(d_->Window->SongWindow());
}

TTapeView &TSweepProgram::Tape()
{
    // Clicks the program's own button, and only when no tape view exists yet, so repeated calls
    // change nothing.
    if (!SongForm().TapeView())
        QTest::mouseClick(d_->Window->Button("ShowTapeBttn"), Qt::LeftButton);
    return *dynamic_cast<TTapeView *>(SongForm().TapeView()->Widget());
}

QWidget &TSweepProgram::ScoreView()
{
    if (!SongForm().ScoreView())
        QTest::mouseClick(d_->Window->Button("ShowScoreButton"), Qt::LeftButton);
    return *SongForm().ScoreView()->Widget();
}

void TSweepProgram::ShowView(int kind)
{
    // 3 is the score; every other kind gets the tape.
    if (kind == 3)
        ScoreView();
    else
        Tape();
    QApplication::processEvents();
}

QString TSweepProgram::Home(const QString &relative) const
{
    return relative.isEmpty() ? d_->Dir.path() : d_->Dir.path() + "/" + relative;
}

void TSweepProgram::UseDesktop(int points, bool dark)
{
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPointSize(points);
    QApplication::setFont(font);
    QApplication::setPalette(dark ? DarkDesktopPalette() : LightDesktopPalette());
    // Lets the widgets already open take in the new font and palette before the caller looks at
    // them.
    QApplication::processEvents();
}

namespace {

// The visible top-level windows but the main window.
std::set<QWidget *> ShownWindows()
{
    std::set<QWidget *> shown;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->isWindow())
            shown.insert(w);
    return shown;
}

// By its meta-object, or by its C++ type for a window class without one.
bool IsOfClass(QWidget &w, const std::string &name)
{
    if (w.inherits(name.c_str()))
        return true;
    // A class without Q_OBJECT reports its base's name, for example QDialog, so the C++ type name
    // is compared instead. The demangled string is allocated with malloc and must be freed with
    // free().
    int status = 0;
    char *type = abi::__cxa_demangle(typeid(w).name(), nullptr, nullptr, &status);
    const bool same = type && name == type;
    std::free(type);
    return same;
}

void CloseMet(QWidget &w)
{
    // reject() ends a dialog's exec(), so the call that opened it can return.
    if (auto *dialog = qobject_cast<QDialog *>(&w))
        dialog->reject();
    else
        w.close();
}

} // namespace

std::string MeetWindow(const TWindowEntry &entry, const std::function<void(QWidget &, int page)> &meet)
{
    // SONAVIA_SWEEP_ONLY=TFooDlg,TBarDlg meets only those windows (while mending one).
    const QString only = qEnvironmentVariable("SONAVIA_SWEEP_ONLY");
    // A window left out by the filter reports no trouble and so passes.
    if (!only.isEmpty() && !only.split(QLatin1Char(',')).contains(QString::fromStdString(entry.Name)))
        return {};
    // Windows already on screen are remembered, so that only new ones are judged or closed.
    const std::set<QWidget *> before = ShownWindows();
    std::string trouble;
    bool met = false;
    // A message box, or a window of another class, met before the window.
    const auto look = [&](bool final) {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (!w->isVisible() || before.count(w))
                continue;
            if (std::count(entry.Via.begin(), entry.Via.end(), w->metaObject()->className()))
                continue;
            auto *box = qobject_cast<TWOXMessageDlg *>(w);
            if (box && entry.Name != "TWOXMessageDlg") {
                // What the window's Cancel leads to is no trouble on the way to it.
                if (!met)
                    trouble += "a message box came: " + box->windowTitle().toStdString() + "; ";
                box->reject();
                continue;
            }
            if (met)
                continue;
            if (!IsOfClass(*w, entry.Name)) {
                // A modal stranger blocks the way and is closed at once. Any other may be passing,
                // so it is judged only in the final look.
                if (final || QApplication::activeModalWidget() == w) {
                    trouble += std::string("another window came: ") + w->metaObject()->className() + " " +
                               FromQString(w->objectName()) + " \"" + FromQString(w->windowTitle()) + "\"; ";
                    CloseMet(*w);
                }
                continue;
            }
            // Set before any events are processed: the timer can call look() again from in there,
            // and the window must not be met twice.
            met = true;
            QApplication::processEvents();
            // Without Turn the window is met once, as page 0. With it, pages go on until Turn
            // returns false: true for 0 and 1 and false for 2 means two calls of meet.
            for (int page = 0; !entry.Turn || entry.Turn(*w, page); ++page) {
                QApplication::processEvents();
                meet(*w, page);
                if (!entry.Turn)
                    break;
            }
            CloseMet(*w);
        }
    };
    if (qEnvironmentVariableIsSet("SONAVIA_SWEEP_TRACE"))
        fprintf(stderr, "meeting %s\n", entry.Name.c_str());
    TSweepProgram::Get().ShowView(entry.View);
    // Silences the guard timer; the small struct clears the flag again on every way out.
    meeting = true;
    struct TEndMeeting {
        ~TEndMeeting() { meeting = false; }
    } endMeeting;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { look(false); });
    timer.start(5);
    // For a modal window this returns only after look() has closed it from the timer.
    entry.Open(TSweepProgram::Get());
    timer.stop();
    QApplication::processEvents();
    // A window that is not modal may appear only after Open has returned, so one last look catches
    // it.
    look(true);
    QApplication::processEvents();
    if (!met)
        trouble += "the window did not come";
    return trouble;
}

void Through(const std::string &outer, const std::function<void()> &open, const std::function<void(QWidget &)> &inside)
{
    bool met = false;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (!met && w->isVisible() && IsOfClass(*w, outer)) {
                // Flag and timer are settled before inside() runs, since its event loops would
                // otherwise start it a second time.
                met = true;
                timer.stop();
                // inside() may lead to the window being deleted; the QPointer then turns null and
                // nothing is closed.
                QPointer<QWidget> window = w;
                QApplication::processEvents();
                inside(*w);
                if (window)
                    CloseMet(*window);
                return;
            }
    });
    timer.start(5);
    // The event loop has to run within open(), because the result is checked right after it
    // returns.
    open();
    if (!met)
        ADD_FAILURE() << outer << " did not come";
}

std::vector<int> MissingTextIds()
{
    std::vector<int> missing;
    if (!LanguageFile)
        return missing;
    // A fresh copy is loaded from disk and compared by id with the one in memory; what only memory
    // holds is missing from the file. Without a language file the result is empty.
    TConfigFile shipped(LanguageFileName, LanguageFileVersion);
    shipped.Load();
    std::set<int32_t> ids;
    for (int i = 0; i < shipped.Count(); ++i)
        ids.insert(shipped.Item(i)->Id);
    for (int i = 0; i < LanguageFile->Count(); ++i)
        if (!ids.count(LanguageFile->Item(i)->Id))
            missing.push_back(LanguageFile->Item(i)->Id);
    return missing;
}

TTapeViewKept::TTapeViewKept(TTapeView &tape)
    : tape_(tape), open_(SplitOpen(tape.Song().ViewState)), kind_(SplitKind(tape.Song().ViewState)),
      active_(tape.ActivePanel())
{
}

TTapeViewKept::~TTapeViewKept()
{
    // The split comes first and the active panel after it, so a change of panel caused by the
    // split calls is overridden.
    if (!open_)
        tape_.CloseSplitView(true);
    else
        tape_.ShowSplitView(kind_);
    tape_.SetActivePanel(active_);
    QApplication::processEvents();
}

TEventForm &OpenedEventList(TSweepProgram &program)
{
    TTapeView &tape = program.Tape();
    if (!tape.EventList())
        QTest::mouseClick(tape.Arrangement().OpenEventBtn, Qt::LeftButton, {}, QPoint(4, 4));
    auto *form = dynamic_cast<TEventForm *>(tape.EventList()->Widget());
    // Rebuilt on every call, as a list opened earlier may show an older state of the song.
    form->RebuildList();
    QApplication::processEvents();
    return *form;
}
