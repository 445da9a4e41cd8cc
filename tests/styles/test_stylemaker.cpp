// The style maker as the user meets it, on the own-style fixture: patterns
// in the note editor and the event list, placement codes, the note-flag
// buttons, pattern commands with their write-back, its own undo beside a
// song opened through the program's open path, new, save, load and the
// discard question, one bar through the part clipboard at another
// resolution, the preview on the engine's memory port and the program-wide
// tick resolution around it all.
#include "shell/song/enginestylesound.h"
#include "drumrows.h"
#include "stylemodel/bandfixture.h"

#include "desktoppalettes.h"
#include "platform/canvas/recordingcanvas.h"
#include "support/golden.h"

#include "controls/displays/ledcontrols.h"
#include "controls/sliders/alscrollbar.h"
#include "dialogs/songdialogs/deleteinsertbarsdlg.h"
#include "document/song.h"
#include "editing/noteoperations.h"
#include "foundation/codepage.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/settingsids.h"
#include "foundation/tickresolution.h"
#include "foundation/translate.h"
#include "platform/midi/memoryport.h"
#include "platform/midi/midiapi.h"
#include "platform/midishared/midiclock.h"
#include "platform/midi/midiengine.h"
#include "sequencer/noteeditor/drumgrid.h"
#include "sequencer/noteeditor/editorform.h"
#include "sequencer/eventlist/eventform.h"
#include "sequencer/noteeditor/multigridform.h"
#include "shell/main/programsession.h"
#include "song/document/clips.h"
#include "song/document/part.h"
#include "song/document/startglobals.h"
#include "song/document/track.h"
#include "song/events/midimsg.h"
#include "styles/windows/stylemaker.h"
#include "styles/model/stylepreviewplayer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <map>

using namespace bandfixture;
using namespace std::chrono_literals;

namespace {

// The notes of a collection as (tick, key, flags) of each note-on.
struct MakerNote {
    int32_t Tick;
    int Key;
    uint16_t Flags;
    // The comparison covers these three fields, so two lists can be equal while velocity, length
    // or channel differ. A test that cares for those has to look at the messages itself.
    bool operator==(const MakerNote &) const = default;
};
// The notes come out in the order the collection holds them, counter by counter and, within one
// tick, message by message. Comparing two lists therefore also compares the order of notes that
// share a tick.
std::vector<MakerNote> NotesOf(const TMidiCounterColl &notes)
{
    std::vector<MakerNote> list;
    for (int i = 0; i < notes.Count(); ++i) {
        const TMidiCounter &counter = *notes.Counter(i);
        for (int k = 0; k < counter.Msgs.Count(); ++k) {
            const TMidiMsg &msg = *counter.Msgs.Msg(k);
            // The mask drops the channel, so note-ons of all sixteen channels count. A note-on
            // with velocity 0 is a note-off by MIDI convention and is left out, or such a note
            // would be listed twice.
            if ((msg.Status & 0xF0) == 0x90 && msg.Data2 > 0)
                list.push_back({counter.Tick, msg.Data1, msg.Flags});
        }
    }
    return list;
}

// Runs one dialog against a real program session whose engine sends to a memory port and takes its
// time from a hand-moved clock. A test sets up services_ and style_, calls Open(), then works the
// dialog with mouse and keys. Questions and file names come from the queues answers_ and names_,
// and what was asked is kept in asked_ and the counters.
class StyleMaker : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        const QString home = dir_.path();
        // The folders are redirected before the session is built, so settings and data it looks up
        // through these variables land in the temporary folder and not in the account running the
        // tests.
        for (const auto &[name, value] : std::map<std::string, QString>{
                 {"HOME", home}, {"XDG_CONFIG_HOME", home + "/.config"}, {"XDG_DATA_HOME", home + "/.local/share"},
                 {"XDG_RUNTIME_DIR", home + "/run"}, {"XDG_DOCUMENTS_DIR", home + "/Documents"}}) {
            // qgetenv gives a null array for a variable that is not set and an empty one for a
            // variable set to nothing. TearDown relies on that difference to decide between
            // unsetting and restoring.
            saved_[name] = qgetenv(name.c_str());
            qputenv(name.c_str(), value.toUtf8());
        }
        QDir().mkpath(home + "/run");
        // The XDG rules ask for a runtime folder that its owner alone can enter, mode 0700, and Qt
        // complains about one with wider rights.
        QFile::setPermissions(home + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        TSessionOptions options;
        // With ALSA and the synthesizer's audio off, the run needs no sound hardware. The memory
        // port logs what would have been sent, and the manual clock makes the timing depend on
        // Advance() instead of the machine's speed.
        options.Engine.UseAlsa = false;
        options.Engine.SynthAudio = false;
        options.Engine.SoundFontPath.clear();
        options.Engine.MemoryPort = true;
        options.Engine.Clock = &clock_;
        session_ = std::make_unique<TProgramSession>(options);
        session_->StartEngine();
        ASSERT_TRUE(MidiEngine());
        // The output set holds the memory port alone and the input set is empty, so everything the
        // preview plays ends up in the log that Sent() reads.
        TMidiPortSet out{};
        MidiPortSetInclude(out, MidiEngine()->MemoryPortNumber());
        ASSERT_TRUE(MidiOpenPorts(out, {}, -1));

        dataFolder_ = FromQString(home) + "/data/";
        QDir().mkpath(ToQString(dataFolder_));
        dirs_ = LoadStyleDirectory(dataFolder_, ProgramFolder);
        // The services are filled in here and adjusted by the tests before they call Open().
        // StyleDirs is a pointer to the fixture's own list, and the callbacks capture the fixture,
        // so both must outlive the dialog.
        services_.Sound = ProgramStyleSound();
        services_.Port = uint8_t(MidiEngine()->MemoryPortNumber());
        services_.StyleDirs = &dirs_;
        services_.DataFolder = dataFolder_;
        services_.Rhythms = Rhythms;
        // Each question is logged as caption, text and kind joined by bars, then answered from the
        // queue. With the queue empty the answer is 3, which the tests below use as Cancel, so a
        // question nobody expected stops the action and still shows in asked_.
        services_.Ask = [this](QWidget *, const std::string &caption, const std::string &text, uint8_t kind) {
            asked_.push_back(caption + "|" + text + "|" + std::to_string(kind));
            if (answers_.empty())
                return 3;
            const int answer = answers_.front();
            answers_.pop_front();
            return answer;
        };
        // The call is counted before the queue is looked at, so chosen_ includes requests that
        // were turned down. An empty queue returns false and leaves path as it was, which stands
        // for a cancelled file dialog.
        services_.ChooseSaveName = [this](QWidget *, const std::string &, std::string &path) {
            ++chosen_;
            if (names_.empty())
                return false;
            path = names_.front();
            names_.pop_front();
            return true;
        };
        services_.StyleListsChanged = [this] { ++listsChanged_; };
        style_ = FixtureStyle(4);
    }
    // The dialog goes first because it works on the session's engine and, in some tests, its
    // library. The environment is put back last, so that both are taken down while the variables
    // still point into the temporary folder.
    void TearDown() override
    {
        dialog_.reset();
        session_.reset();
        for (const auto &[name, value] : saved_)
            value.isNull() ? qunsetenv(name.c_str()) : qputenv(name.c_str(), value);
    }

    // The new dialog is constructed before the assignment destroys an old one. Tests that open a
    // second time therefore call dialog_.reset() first, or two makers would be alive at once and
    // their hold on the program-wide tick resolution would overlap.
    TStyleMakerDlg &Open()
    {
        dialog_ = std::make_unique<TStyleMakerDlg>(nullptr, *style_, services_);
        dialog_->resize(1200, 760);
        dialog_->show();
        dialog_->activateWindow();
        // Keyboard tests need the window to be active, as focus and shortcuts depend on it. EXPECT
        // is used because ASSERT returns without a value and does not compile in a function that
        // returns a reference.
        EXPECT_TRUE(QTest::qWaitForWindowActive(dialog_.get()));
        return *dialog_;
    }
    TStyleMakerDlg &D() { return *dialog_; }
    void SelectInstrument(int row)
    {
        // Item views take mouse events on their viewport, and visualItemRect is given in viewport
        // coordinates, so the click goes there and not to the list itself. There is no scrolling
        // here: the instrument row has to be in view already.
        QListWidget *list = D().InstrumentList();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
    }
    void ClickRow(QListWidget *list, int row)
    {
        // A row outside the visible part has its rectangle outside the viewport, and a click there
        // would miss it. Scrolling first makes rows such as the tenth pattern reachable.
        list->scrollToItem(list->item(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
    }
    static void Click(QWidget *widget) { QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center()); }
    // A note added as the key grid adds one: one edit of the working song.
    void AddNote(int32_t tick, uint8_t key, int32_t length = 48)
    {
        // The note travels in a list that is moved into the editor, which owns it from then on.
        // The default length of 48 ticks is half a quarter at the maker's resolution of 96. The
        // edit reaches the working part at once, while the pattern gets it at the next write-back.
        TNoteList notes;
        notes.push_back(std::make_unique<TNoteMsg>(key, 100, 0, tick, length, 0, nullptr, 0));
        D().Editor()->DoPartNoteEdit(neInsert, 9, D().CurrentInstrNo(), *D().WorkPart(), std::move(notes));
    }
    // Each row adds the result of the comparison, 1 for a note and 0 for any other kind, so
    // controllers and other rows in the event list do not disturb the count.
    int NoteRows() const
    {
        int rows = 0;
        for (const TEditObj &row : dialog_->EventList()->Rows())
            rows += row.Kind == erNote;
        return rows;
    }
    // The tests do not run the event loop, so events posted to the dialog wait until they are sent
    // here. Just the dialog's own events are delivered, not those of its child widgets, and no
    // timers fire.
    void Deliver() { QCoreApplication::sendPostedEvents(dialog_.get()); }
    // The order matters: the clock moves first, so what falls due in that time can be posted, and
    // then the dialog receives it. Advance(0ms) lets no time pass and is used after a stop to
    // bring in what is still waiting.
    void Advance(std::chrono::milliseconds by)
    {
        clock_.Advance(by);
        Deliver();
    }
    // The result is a copy of the whole log so far. Since the log grows at its end, a size taken
    // earlier serves as the index of the first later message.
    std::vector<TMidiLogEntry> Sent() const { return MidiEngine()->MemoryPort()->Entries(); }

    // Members are destroyed in reverse order of declaration. The clock stands before the session
    // because the engine holds its address, and the dialog stands last because it refers to the
    // style, the services and the session.
    TManualMidiClock clock_;
    QTemporaryDir dir_;
    std::map<std::string, QByteArray> saved_;
    std::unique_ptr<TProgramSession> session_;
    std::string dataFolder_;
    TStyleDirList dirs_;
    TStyleMakerServices services_;
    std::unique_ptr<TStyleObject> style_;
    std::unique_ptr<TStyleMakerDlg> dialog_;
    std::vector<std::string> asked_;
    std::deque<int> answers_;
    std::deque<std::string> names_;
    int chosen_ = 0;
    int listsChanged_ = 0;
};

// ---- Patterns in the editor and the event list ----------------------------------------------

TEST_F(StyleMaker, EachPatternFillsTheNoteEditorAndTheEventList)
{
    Open();
    // Instrument numbers start at 1, while list rows and the Instruments vector start at 0. Row 1
    // of the list is thus Instruments[1] with number 2, and the grid's current track carries the
    // same number.
    EXPECT_EQ(D().CurrentInstrNo(), 1);
    EXPECT_EQ(D().PatternList()->count(), int(style_->Instruments[0]->Patterns.size()));
    // The fixture style was made with 4 beats, and at 96 ticks a quarter the bar is 4 * 96 = 384
    // ticks.
    EXPECT_EQ(D().PatternBarLength(), 384);
    TMultiGridForm *grid = D().Editor()->GridForm();
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->CurrentPart(), D().WorkPart());
    EXPECT_EQ(grid->CurrentTrack(), 1);
    EXPECT_EQ(NotesOf(*D().WorkPart()->Notes), NotesOf(style_->Instruments[0]->Patterns[0]->Notes));
    // The event list shows a note as one row, not as separate on and off rows, so its note rows
    // can be compared with the number of note-ons.
    EXPECT_EQ(NoteRows(), 4);
    EXPECT_FALSE(D().RhythmList()->isVisible()) << "drums have no chord rhythm";

    // The bass, then its third pattern, by the mouse.
    SelectInstrument(1);
    EXPECT_EQ(D().CurrentInstrNo(), 2);
    EXPECT_TRUE(D().RhythmList()->isVisible());
    EXPECT_EQ(D().PatternList()->count(), int(style_->Instruments[1]->Patterns.size()));
    ClickRow(D().PatternList(), 2);
    const TPattern &third = *style_->Instruments[1]->Patterns[2];
    EXPECT_EQ(NotesOf(*D().WorkPart()->Notes), NotesOf(third.Notes));
    EXPECT_EQ(NoteRows(), int(NotesOf(third.Notes).size()));
    EXPECT_EQ(grid->CurrentTrack(), 2);
    // Switching instruments and patterns reloads the working part, but looking around is no edit
    // and must not lead to a discard question later.
    EXPECT_FALSE(D().WorkStyle().Modified);
}

// ---- Codes -------------------------------------------------------------------------------------

// Where the label column names a key, the drum grid draws and writes that
// key: the pattern's hits lie on their labels' rows, and a click on the
// first, a middle and the last row shown writes the key its label names,
// before and after scrolling.
TEST_F(StyleMaker, TheDrumGridWritesAndDrawsTheKeyItsLabelNames)
{
    // The program's first library, with its General MIDI device.
    session_->LoadLibrary();
    // SetUp leaves the library out, so tests that need real instrument definitions load it
    // themselves. Both the library and the instrument name below are set before Open().
    services_.Library = session_->Library();
    ASSERT_TRUE(services_.Library);
    // Drums of a kit the library has, as the shipped styles name theirs.
    style_->Instruments[0]->Instrument->InstrName = "Bass Drum 1";
    Open();
    SelectInstrument(0);
    // The lambda looks the working part up at each call instead of handing over one reference
    // taken before the clicks edit it.
    CheckDrumRowsAgree(*D().Editor()->GridForm(), [this]() -> TPart & { return *D().WorkPart(); });
}

TEST_F(StyleMaker, RuleListsFollowSectionAndKind)
{
    struct Case {
        uint8_t kind;
        int section;
        size_t rules;
        const char *last;
    };
    // Kind 1 is a drum pattern and kind 2 a chord-following one, as the codes test below confirms.
    // Checking the count together with the last text catches a list that is cut short as well as
    // one filled from the wrong section.
    for (const Case &c : {Case{1, 0, 7, "to Part"}, Case{1, 1, 12, "to Fine"}, Case{1, 2, 10, "last in Chorus"},
                          Case{2, 0, 7, "to Part"}, Case{2, 1, 10, "to Fine"}, Case{2, 2, 8, "last in Chorus"}}) {
        const std::vector<std::string> texts = StyleRuleTexts(c.kind, c.section);
        EXPECT_EQ(texts.size(), c.rules) << int(c.kind) << " " << c.section;
        EXPECT_EQ(texts.back(), c.last) << int(c.kind) << " " << c.section;
    }
}

TEST_F(StyleMaker, CodesRenameThePatternAtOnceAndANewSectionPicksRuleZero)
{
    Open();
    SelectInstrument(2);   // piano, a harmony instrument
    ClickRow(D().PatternList(), 9);
    // The reference stays on the same pattern while its codes change, so the checks show that the
    // clicks alter the pattern itself and not just the lists.
    TPattern &pattern = *D().CurrentPattern();
    ClickRow(D().RuleList(), 3);
    // For a harmony instrument one number holds both section and rule: rule row 3 in the first
    // section gives 3, and row 0 in the second section gives 20. The chord rhythm goes into
    // DetailCode on its own.
    EXPECT_EQ(pattern.SectionCode, 3);
    ClickRow(D().RhythmList(), 4);
    EXPECT_EQ(pattern.DetailCode, 4);
    EXPECT_TRUE(D().WorkStyle().Modified);
    // Section "First/Last": the rule list is refilled and its first rule taken.
    ClickRow(D().SectionList(), 1);
    // The count agrees with the table in the test above, where kind 2 in section 1 has 10 rules.
    EXPECT_EQ(D().RuleList()->count(), 10);
    EXPECT_EQ(D().RuleList()->currentRow(), 0);
    EXPECT_EQ(pattern.SectionCode, 20);
    EXPECT_EQ(pattern.Kind, 2);
    EXPECT_EQ(D().PatternList()->currentItem()->text(), ToQString(pattern.Name));
    // The name is built from the codes, so it has to be made anew whenever one changes. Here that
    // is kind 2, section code 20 and rhythm 4 with the pattern's present priority.
    EXPECT_EQ(pattern.Name, PatternName(2, 20, 4, pattern.Priority, Rhythms));
    // The priority follows the keys as well as the mouse.
    D().PriorityScroll()->setFocus();
    // The starting value comes from the fixture pattern, so the check is relative. It needs a
    // value above the scroll bar's minimum, or the left key would have nowhere to go.
    const int before = D().PriorityScroll()->value();
    QTest::keyClick(D().PriorityScroll(), Qt::Key_Left);
    EXPECT_EQ(D().PriorityScroll()->value(), before - 1);
    EXPECT_EQ(pattern.Priority, before - 1);
    EXPECT_EQ(D().PatternList()->currentItem()->text(), ToQString(pattern.Name));

    // A drum pattern: section and rule are its codes.
    SelectInstrument(0);
    TPattern &drum = *D().CurrentPattern();
    ClickRow(D().SectionList(), 2);
    // Row 9 is the last of the ten drum rules in this section. Drums have no chord rhythm, so the
    // section number goes into SectionCode by itself, here 2, and the rule into DetailCode, here
    // 9.
    ClickRow(D().RuleList(), 9);
    EXPECT_EQ(drum.Kind, 1);
    EXPECT_EQ(drum.SectionCode, 2);
    EXPECT_EQ(drum.DetailCode, 9);
}

// ---- Note flags ------------------------------------------------------------------------------

TEST_F(StyleMaker, TheSixFlagButtonsSetAndClearTheirBitOnTheMarkedNote)
{
    Open();
    SelectInstrument(3);   // single-note instrument: every button enabled
    const MakerNote first = NotesOf(*D().WorkPart()->Notes).front();
    // The flag buttons act on the marked notes. The check that exactly one note is marked, and
    // that it is the first, comes before any click so that a later failure points at the buttons.
    D().Editor()->MarkNoteAt(first.Tick, first.Key);
    TNoteList marked;
    ASSERT_TRUE(D().Editor()->GetMarkedNotes(marked));
    ASSERT_EQ(marked.size(), 1u);
    EXPECT_EQ(marked[0]->StartTick, first.Tick);
    struct Case {
        int button;
        int bit;
        bool set;
    };
    // Two buttons share each bit: 0 and 1 bit 11, 2 and 3 bit 13, 4 and 5 bit 10. Each pair is
    // clicked in the order set, then clear, so the clearing button finds a bit to clear. In the
    // last pair it is the lower button that sets. Button 3, for example, must turn on 0x2000 and
    // button 2 turn it off again.
    const Case cases[] = {{1, 11, true}, {0, 11, false}, {3, 13, true}, {2, 13, false}, {4, 10, true}, {5, 10, false}};
    for (const Case &c : cases) {
        QRadioButton *button = D().NoteFlagButtons()[size_t(c.button)];
        ASSERT_TRUE(button->isEnabled()) << c.button;
        // On the indicator: a radio button takes clicks on its indicator and caption only.
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
        // The flags are read from the working part after every click, because that is where the
        // buttons write. The pattern itself is not looked at here.
        const uint16_t flags = NotesOf(*D().WorkPart()->Notes).front().Flags;
        EXPECT_EQ((flags >> c.bit) & 1, c.set ? 1 : 0) << c.button;
    }
    // The first pattern's other notes are untouched.
    EXPECT_EQ(NotesOf(*D().WorkPart()->Notes)[1].Flags, KeepKey);
    // Drums: no flag buttons.
    SelectInstrument(0);
    for (QRadioButton *button : D().NoteFlagButtons())
        EXPECT_FALSE(button->isEnabled());
    // The bass: chord or single note is not its choice.
    SelectInstrument(1);
    EXPECT_TRUE(D().NoteFlagButtons()[0]->isEnabled());
    EXPECT_FALSE(D().NoteFlagButtons()[4]->isEnabled());
}

// ---- Pattern commands ---------------------------------------------------------------------

TEST_F(StyleMaker, InsertCopyAndDeleteWriteThePatternBackFirst)
{
    Open();
    SelectInstrument(1);
    TStyleInstr &bass = *D().CurrentInstr();
    const size_t count = bass.Patterns.size();
    // Patterns are held by pointer, so this one stays valid when the vector grows and its
    // neighbours shift.
    TPattern *original = D().CurrentPattern();
    AddNote(300, 70);
    EXPECT_TRUE(D().WorkStyle().Modified);
    // The added note has already marked the style as modified. Clearing the mark lets the later
    // check show that the copy command sets it by itself.
    D().WorkStyle().Modified = false;

    // The copy holds the newest note, and so does the pattern it was made from.
    Click(D().InsCopyPatternBttn());
    ASSERT_EQ(bass.Patterns.size(), count + 1);
    EXPECT_EQ(D().CurrentPatternIndex(), 1);
    EXPECT_EQ(NotesOf(D().CurrentPattern()->Notes), NotesOf(original->Notes));
    EXPECT_NE(NotesOf(original->Notes).end(),
              std::find(NotesOf(original->Notes).begin(), NotesOf(original->Notes).end(), MakerNote{300, 70, 0}));
    EXPECT_TRUE(D().WorkStyle().Modified);

    // A new pattern: empty, with the codes of the current one.
    AddNote(0, 40);
    Click(D().InsNewPatternBttn());
    ASSERT_EQ(bass.Patterns.size(), count + 2);
    EXPECT_EQ(D().CurrentPatternIndex(), 2);
    EXPECT_TRUE(D().CurrentPattern()->Notes.Count() == 0);
    EXPECT_EQ(D().CurrentPattern()->SectionCode, original->SectionCode);
    const std::vector<MakerNote> copyNotes = NotesOf(bass.Patterns[1]->Notes);
    EXPECT_NE(std::find(copyNotes.begin(), copyNotes.end(), MakerNote{0, 40, 0}), copyNotes.end());

    // Deleting the current pattern drops its edits: the next one takes nothing of them.
    AddNote(96, 50);
    // The order is now original, copy, new pattern, then the old second pattern at index 3. Its
    // notes are taken before the deletion, after which it moves to index 2 and becomes current. If
    // the command wrote the working part back after removing the pattern, the note at tick 96
    // would turn up here.
    const std::vector<MakerNote> next = NotesOf(bass.Patterns[3]->Notes);
    Click(D().DeletePatternBttn());
    ASSERT_EQ(bass.Patterns.size(), count + 1);
    EXPECT_EQ(D().CurrentPatternIndex(), 2);
    EXPECT_EQ(NotesOf(D().CurrentPattern()->Notes), next);
    EXPECT_EQ(NotesOf(*D().WorkPart()->Notes), next);

    // The last pattern of an instrument stays.
    ClickRow(D().PatternList(), 0);
    bass.Patterns.resize(2);
    SelectInstrument(0);
    SelectInstrument(1);
    Click(D().DeletePatternBttn());
    EXPECT_EQ(bass.Patterns.size(), 1u);
    // The first click took the instrument from two patterns to one. This second click must change
    // nothing, since an instrument without a pattern would leave the editor with nothing to show.
    Click(D().DeletePatternBttn());
    EXPECT_EQ(bass.Patterns.size(), 1u);
    EXPECT_EQ(D().PatternList()->count(), 1);
}

TEST_F(StyleMaker, TheInstrumentsDialogEditsACopyThatOkHandsBack)
{
    struct Case {
        bool ok;
        bool taken;
    };
    for (const Case &c : {Case{false, false}, Case{true, true}}) {
        services_.EditInstruments = [&](QWidget *, TStyleObject &style) {
            style.Instruments[1]->Volume = 55;
            style.Instruments[1]->Patterns.resize(3);
            return c.ok;
        };
        Open();
        SelectInstrument(1);
        AddNote(300, 71);
        D().WorkStyle().Modified = false;
        Click(D().InstrumentsBttn());
        // 100 is the volume the fixture gives the bass. It must survive a refusal, and after OK
        // the working song's track header has to follow the style, as checked below for track 2.
        EXPECT_EQ(D().WorkStyle().Instruments[1]->Volume, c.taken ? 55 : 100) << c.ok;
        EXPECT_EQ(D().WorkStyle().Modified, c.taken);
        EXPECT_EQ(D().WorkSong().Track(2)->HdrVolume, c.taken ? 55 : 100);
        // The edited part was written back before the dialog saw the style.
        const std::vector<MakerNote> first = NotesOf(D().WorkStyle().Instruments[1]->Patterns[0]->Notes);
        // The write-back happens even when the instruments dialog is cancelled: it belongs to
        // opening that dialog, not to accepting its result.
        EXPECT_NE(std::find(first.begin(), first.end(), MakerNote{300, 71, 0}), first.end()) << c.ok;
        D().WorkStyle().Modified = false;
        dialog_.reset();
    }
    // Without the dialog the button is off.
    services_.EditInstruments = nullptr;
    Open();
    EXPECT_FALSE(D().InstrumentsBttn()->isEnabled());
}

// ---- Undo ----------------------------------------------------------------------------------------

TEST_F(StyleMaker, UndoInsideTheMakerLeavesTheSongWindowsStoreAlone)
{
    const std::string kar = std::string(SONAVIA_SCORES_DATA) + "/popsong.kar";
    const TOpenResult opened = session_->OpenFile(kar);
    ASSERT_TRUE(opened.Song) << opened.Error;
    TTapeSong &song = *opened.Song;
    // The song's store is measured after loading and compared again at the end. The maker keeps a
    // store of its own, so its edits, undo and redo must leave both counts and the song's modified
    // mark as they are.
    const int undo = song.UndoStore.UndoList().Count(), redo = song.UndoStore.RedoList().Count();
    const bool modified = song.Modified;

    Open();
    const std::vector<MakerNote> before = NotesOf(*D().WorkPart()->Notes);
    EXPECT_FALSE(D().UndoBttn()->isEnabled());
    AddNote(200, 60);
    EXPECT_TRUE(D().UndoBttn()->isEnabled());
    EXPECT_NE(NotesOf(*D().WorkPart()->Notes), before);
    Click(D().UndoBttn());
    EXPECT_EQ(NotesOf(*D().WorkPart()->Notes), before);
    EXPECT_EQ(NoteRows(), int(before.size()));
    EXPECT_TRUE(D().RedoBttn()->isEnabled());
    // The shortcut is sent to the pattern list and not to the note editor, which shows that undo
    // and redo work wherever in the dialog the focus happens to be.
    QTest::keyClick(D().PatternList(), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(NotesOf(*D().WorkPart()->Notes).size(), before.size() + 1);
    QTest::keyClick(D().PatternList(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(NotesOf(*D().WorkPart()->Notes), before);

    EXPECT_EQ(song.UndoStore.UndoList().Count(), undo);
    EXPECT_EQ(song.UndoStore.RedoList().Count(), redo);
    EXPECT_EQ(song.Modified, modified);
    // Another pattern starts with an empty store.
    AddNote(200, 60);
    ClickRow(D().PatternList(), 1);
    EXPECT_FALSE(D().UndoBttn()->isEnabled());
}

// ---- The program-wide resolution -----------------------------------------------------------

TEST_F(StyleMaker, TheProgramWideResolutionIs96WhileTheMakerRunsAndComesBackAfter)
{
    // A resolution other than the maker's 96 makes the switch visible. The shortest note length is
    // set separately, so the comparison at the end shows that the whole set of values is restored
    // and not just recalculated from the resolution.
    TickerResolution.SetPPQ(480);
    TickerResolution.MinNoteLength = TickerResolution.Eighth;
    const TTickerResolution before = TickerResolution;
    Open();
    EXPECT_EQ(TickerResolution.PPQ, 96);
    EXPECT_EQ(TickerResolution.Quarter, 96);
    // Destroying the dialog is what gives the old values back, so code that keeps a closed maker
    // alive also keeps the program at 96.
    dialog_.reset();
    EXPECT_EQ(TickerResolution.PPQ, 480);
    EXPECT_EQ(TickerResolution.MinNoteLength, before.MinNoteLength);
    EXPECT_EQ(TickerResolution.Quarter, before.Quarter);
    // Left by an exception too.
    try {
        // The guard is a local object, and unwinding destroys it before the handler runs, so the
        // resolution is already back when the exception is caught.
        TTickResolutionGuard guard(96);
        EXPECT_EQ(TickerResolution.PPQ, 96);
        throw std::runtime_error("left");
    } catch (const std::runtime_error &) {
    }
    EXPECT_EQ(TickerResolution.PPQ, 480);
    // TickerResolution is global and outlives this test. It is set back to 96 so that the tests
    // run after it in the same process do not start at 480.
    TickerResolution.SetPPQ(96);
}

// ---- Files ------------------------------------------------------------------------------------

TEST_F(StyleMaker, SafeFileNamesForStyles)
{
    // A slash, an equals sign, brackets and a line break each become an underscore, so a style
    // name cannot add a folder to the path. An empty name and the bare parent-folder name fall
    // back to Style. An ending already present is kept in whatever case it is written.
    const std::pair<const char *, const char *> cases[] = {
        {"My Style", "My Style.sty"}, {"a/../b", "a_.._b.sty"}, {"..", "Style.sty"}, {"", "Style.sty"},
        {"Walz.STY", "Walz.STY"},     {"x=y[z]", "x_y_z_.sty"}, {"line\nbreak", "line_break.sty"}};
    for (const auto &[name, file] : cases)
        EXPECT_EQ(StyleFileNameFor(name), file) << name;
}

TEST_F(StyleMaker, ANewStyleSavedAsksANameAndIsListedInUser)
{
    Open();
    answers_ = {};
    D().NewStyle(3);
    EXPECT_EQ(D().WorkStyle().Origin, 3);
    EXPECT_EQ(D().PatternBarLength(), 288);
    // PartEnd is the last tick that belongs to the part, not the first one after it: three
    // quarters are 3 * 96 = 288 ticks, numbered 0 to 287.
    EXPECT_EQ(D().WorkPart()->PartEnd, 287);
    AddNote(0, 36);
    const std::string user = dataFolder_ + "Styles/User/";
    // The chosen name has no ending. Saving adds .sty to the file, and the style takes its own
    // name from the file name, without the ending.
    names_ = {user + "Waltz"};
    EXPECT_TRUE(D().SaveStyle());
    EXPECT_EQ(chosen_, 1);
    EXPECT_TRUE(QFile::exists(ToQString(user + "Waltz.sty")));
    EXPECT_EQ(D().WorkStyle().Name, "Waltz");
    EXPECT_FALSE(D().WorkStyle().Modified);
    EXPECT_EQ(listsChanged_, 1);
    // The folders are read again from disk instead of using the fixture's dirs_, so the check
    // depends on the file that was really written.
    const TStyleDirList reread = LoadStyleDirectory(dataFolder_, ProgramFolder);
    const auto userDir = std::find_if(reread.begin(), reread.end(),
                                      [](const TStyleDir &d) { return d.Name == UserStyleFolderName; });
    ASSERT_NE(userDir, reread.end());
    ASSERT_EQ(userDir->Files.size(), 1u);
    EXPECT_EQ(userDir->Files[0], (TStyleFile{"Waltz", user + "Waltz.sty"}));
    // The saved style holds the note written before the save.
    std::unique_ptr<TStyleObject> saved;
    ASSERT_TRUE(LoadStyleFile(user + "Waltz.sty", saved, Rhythms));
    EXPECT_EQ(NotesOf(saved->Instruments[0]->Patterns[0]->Notes), (std::vector<MakerNote>{{0, 36, 0}}));

    // Saved again in place: no name asked. Under a taken name: asked, No asks a name again.
    AddNote(96, 38);
    EXPECT_TRUE(D().SaveStyle());
    // The style knows its file after the first save, so the count of name requests stays at 1.
    EXPECT_EQ(chosen_, 1);
    // The first name belongs to an existing file, so the overwrite question comes up. Its answer 7
    // means No and sends the maker back for the second name. Two more requests bring chosen_ from
    // 1 to 3.
    names_ = {user + "Waltz.sty", user + "Other"};
    answers_ = {7};
    EXPECT_TRUE(D().SaveStyleAs());
    EXPECT_EQ(chosen_, 3);
    // asked_ is not cleared in this test, so a count of one also shows that the new style and the
    // two earlier saves asked nothing.
    ASSERT_EQ(asked_.size(), 1u);
    EXPECT_NE(asked_[0].find(user + "Waltz.sty"), std::string::npos);
    EXPECT_TRUE(QFile::exists(ToQString(user + "Other.sty")));
    // Cancelled: nothing saved.
    EXPECT_FALSE(D().SaveStyleAs());
}

TEST_F(StyleMaker, LoadingAStyleAndTheDiscardQuestionsAnswers)
{
    // A shipped-folder style: saved into User under its name.
    const std::string shipped = FromQString(dir_.path()) + "/shipped.sty";
    SaveStyleFile(shipped, *style_);
    Open();
    ASSERT_TRUE(D().LoadStyle(shipped));
    EXPECT_EQ(D().WorkStyle().Origin, 2);
    EXPECT_EQ(D().PatternList()->count(), int(style_->Instruments[0]->Patterns.size()));
    // A file that is no style: said so, the working style stays.
    const std::string broken = FromQString(dir_.path()) + "/broken.sty";
    // The stream is a temporary that closes at the end of the statement, so the text is in the
    // file before the next line tries to load it.
    std::ofstream(broken) << "no style";
    EXPECT_FALSE(D().LoadStyle(broken));
    ASSERT_EQ(asked_.size(), 1u);
    EXPECT_NE(asked_[0].find(TranslateE(12249)), std::string::npos);
    EXPECT_EQ(D().WorkStyle().FileName, shipped);

    struct Case {
        std::deque<int> answers;
        bool goOn;
        bool saved;
    };
    // The style was loaded from outside the user folder. Its save goes to the user folder under a
    // file name made from the style's name, and this is the path the cases watch.
    const std::string inUser = dataFolder_ + "Styles/User/" + StyleFileNameFor(D().WorkStyle().Name);
    // 3 and 2 both hold the action back, 7 goes on without saving and 1 saves first. The saving
    // case stands last because the file it creates would make the earlier checks for a missing
    // file fail.
    for (const Case &c : {Case{{3}, false, false}, Case{{2}, false, false}, Case{{7}, true, false},
                          Case{{1}, true, true}}) {
        asked_.clear();
        // The key depends on the answer, 93, 92, 97 and 91 in turn, so every round inserts a note
        // that is not there yet and the style is really modified again.
        AddNote(10, uint8_t(90 + c.answers.front()));
        answers_ = c.answers;
        EXPECT_EQ(D().ConfirmDiscard(), c.goOn) << c.answers.front();
        EXPECT_EQ(asked_.size(), 1u);
        // Going on clears the modified mark even when the changes were not saved, so the same
        // changes are not asked about twice.
        EXPECT_EQ(D().WorkStyle().Modified, !c.goOn) << c.answers.front();
        EXPECT_EQ(QFile::exists(ToQString(inUser)), c.saved) << c.answers.front();
    }
    // Not modified: nothing asked.
    asked_.clear();
    EXPECT_TRUE(D().ConfirmDiscard());
    EXPECT_TRUE(asked_.empty());
    // Closing asks too; Cancel keeps the dialog open.
    AddNote(200, 100);
    answers_ = {3};
    D().reject();
    EXPECT_TRUE(D().isVisible());
    answers_ = {7};
    D().reject();
    EXPECT_FALSE(D().isVisible());
}

// ---- One bar through the part clipboard -----------------------------------------------------

TEST_F(StyleMaker, ABarCopiedAtAnotherResolutionIsPastedWhenItsLengthFits)
{
    Open();
    SelectInstrument(1);
    // A bar copied at 96 goes into another pattern unchanged.
    D().CopyBarIntoClipboard();
    ASSERT_TRUE(PartClipboard);
    EXPECT_EQ(PartClipboard->ClipLength, 384);
    const std::vector<MakerNote> copied = NotesOf(*PartClipboard->Notes);
    EXPECT_EQ(copied, NotesOf(D().CurrentPattern()->Notes));

    struct Case {
        int32_t ppq;
        int32_t length;
        bool fits;
    };
    // A bar fits when its length, scaled to 96 ticks a quarter, is exactly the pattern's 384. 1920
    // at 480 and 388 at 97 both give 384. 1440 at 480 gives 288, a bar of three quarters, and 390
    // at 97 gives just under 386, so even a small excess is refused.
    for (const Case &c : {Case{480, 1920, true}, Case{480, 1440, false}, Case{120, 480, true}, Case{97, 388, true},
                          Case{97, 390, false}}) {
        PartClipboard->Clear();
        PartClipboard->ClipTicksPerQuarter = c.ppq;
        PartClipboard->ClipLength = c.length;
        // The note starts one quarter into the bar and lasts half a quarter in the clipboard's own
        // ticks. Whatever the resolution, its start must come out at tick 96 after the paste.
        PartClipboard->Notes->AddMsg(c.ppq, 0x90, 77, 100, 0, nullptr);
        PartClipboard->Notes->AddMsg(c.ppq + c.ppq / 2, 0x80, 77, 0, 0, nullptr);
        // Into a new empty pattern.
        Click(D().InsNewPatternBttn());
        EXPECT_EQ(D().ClipboardBarFits(), c.fits) << c.ppq << " " << c.length;
        EXPECT_EQ(D().InsertBarFromClipboard(), c.fits);
        const std::vector<MakerNote> expected =
            c.fits ? std::vector<MakerNote>{{96, 77, 0}} : std::vector<MakerNote>{};
        // A refused bar must leave both the pattern and the working part empty. After a paste both
        // must hold the note, so the insertion writes it back without waiting for another command.
        EXPECT_EQ(NotesOf(D().CurrentPattern()->Notes), expected) << c.ppq << " " << c.length;
        EXPECT_EQ(NotesOf(*D().WorkPart()->Notes), expected);
        // The clipboard keeps its own resolution; the paste is one step of the maker's store.
        EXPECT_EQ(PartClipboard->ClipTicksPerQuarter, c.ppq);
        // The new pattern began with an empty undo store, so an enabled button can come from the
        // paste alone. One Undo must then remove all of it and one Redo bring it back.
        EXPECT_EQ(D().UndoBttn()->isEnabled(), c.fits);
        if (c.fits) {
            EXPECT_TRUE(D().Undo());
            EXPECT_TRUE(NotesOf(*D().WorkPart()->Notes).empty());
            EXPECT_TRUE(D().Redo());
            EXPECT_EQ(NotesOf(*D().WorkPart()->Notes), expected);
        }
    }
}

TEST_F(StyleMaker, ACopiedBarTakesTheControllersThePartCopyHasChosen)
{
    ASSERT_TRUE(SettingsFile);
    Open();
    SelectInstrument(1);
    // The edited pattern's controllers: a control change, a program change,
    // channel pressure and a pitch bend, on the pattern's own channel.
    TCtrlCounterColl &controllers = *D().WorkPart()->Ctrls;
    controllers.ClearItems();
    const uint8_t statuses[] = {0xB0, 0xC0, 0xD0, 0xE0};
    for (size_t i = 0; i < std::size(statuses); ++i)
        controllers.AddMsg(int32_t(i) * 96, statuses[i], 7, 64, 0, nullptr);
    struct Case {
        const char *what;
        std::vector<uint8_t> off;       // statuses the setting leaves out
        std::vector<uint8_t> copied;
    };
    const Case cases[] = {
        {"every status on", {}, {0xB0, 0xC0, 0xD0, 0xE0}},
        {"control changes off", {0xB0}, {0xC0, 0xD0, 0xE0}},
        {"all but the pitch bend off", {0xB0, 0xC0, 0xD0}, {0xE0}},
        {"another channel's control changes off", {0xB1}, {0xB0, 0xC0, 0xD0, 0xE0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The array is indexed by the full status byte, channel included. Turning off 0xB1
        // therefore leaves the 0xB0 messages of this pattern alone, which the last case checks.
        TBoolArray chosen{};
        chosen.fill(true);
        for (uint8_t status : c.off)
            chosen[status] = false;
        // The setting is changed while the dialog stays open, so each round also shows that the
        // copy reads it at the moment of copying and does not keep the value from when the maker
        // was opened.
        SettingsFile->SetBoolArray(sidPartCopyStatuses, chosen);
        D().CopyBarIntoClipboard();
        ASSERT_TRUE(PartClipboard);
        std::vector<uint8_t> copied;
        for (const TMidiCounter *counter : *PartClipboard->Ctrls)
            for (int m = 0; m < counter->Msgs.Count(); ++m)
                copied.push_back(counter->Msgs.Msg(m)->Status);
        EXPECT_EQ(copied, c.copied);
        EXPECT_EQ(NotesOf(*PartClipboard->Notes), NotesOf(D().CurrentPattern()->Notes)) << "every note goes along";
    }
    TBoolArray all{};
    all.fill(true);
    SettingsFile->SetBoolArray(sidPartCopyStatuses, all);
}

// ---- Preview ---------------------------------------------------------------------------------------

TEST_F(StyleMaker, PreviewLoopsWithBackgroundPatternsAndStopsEveryTrack)
{
    Open();
    TMultiGridForm &grid = *D().Editor()->GridForm();
    // Drums edited: the four others are offered in order, bass first.
    ASSERT_TRUE(grid.BackgroundCombo(0));
    EXPECT_EQ(grid.BackgroundLabel(0)->text(), QStringLiteral("Bass  "));
    // The first entry, shown as three dots, stands for no background pattern. The pattern at index
    // n is therefore item n + 1, and a 0 in BackgroundPatterns() means silence for that
    // instrument.
    EXPECT_EQ(grid.BackgroundCombo(0)->count(), int(style_->Instruments[1]->Patterns.size()) + 1);
    EXPECT_EQ(grid.BackgroundCombo(0)->itemText(0), QStringLiteral("..."));
    grid.BackgroundCombo(0)->setCurrentIndex(1);
    EXPECT_EQ(D().BackgroundPatterns(), (std::array<int, 4>{1, 0, 0, 0}));

    D().PatternList()->setFocus();
    QTest::keyClick(D().PatternList(), Qt::Key_Space);
    Deliver();
    ASSERT_TRUE(D().Previewing()) << D().PreviewError();
    EXPECT_FALSE(D().PlayBttn()->isEnabled());
    EXPECT_TRUE(D().StopBttn()->isEnabled());
    // Two loops of a bar at 120: 4 s.
    for (auto at = 0ms; at < 4100ms; at += 50ms)
        Advance(50ms);
    std::map<int, int> notesByChannel;
    for (const TMidiLogEntry &entry : Sent())
        if ((entry.Bytes[0] & 0xF0) == 0x90 && entry.Bytes[2] > 0)
            ++notesByChannel[entry.Bytes[0] & 0x0F];
    // Drums (channel 10): four notes a bar; the bass (channel 1) its pattern's two a bar.
    EXPECT_GE(notesByChannel[9], 8);
    EXPECT_GE(notesByChannel[0], 4);
    // Two channels and no more: the instruments whose background pattern was left at the dots must
    // not sound.
    EXPECT_EQ(notesByChannel.size(), 2u);

    const size_t before = Sent().size();
    Click(D().StopBttn());
    Advance(0ms);
    EXPECT_FALSE(D().Previewing());
    std::vector<int> allOff;
    // Controller 123 with value 0 is All Notes Off. The list takes it from the messages sent after
    // the stop and keeps their order: the edited drums on channel index 9, then the bass on 0. A
    // channel left out could keep a note hanging.
    for (size_t i = before; i < Sent().size(); ++i)
        if (Sent()[i].Bytes == std::vector<uint8_t>{uint8_t(0xB0 | (Sent()[i].Bytes[0] & 0x0F)), 123, 0})
            allOff.push_back(Sent()[i].Bytes[0] & 0x0F);
    EXPECT_EQ(allOff, (std::vector<int>{9, 0}));
    EXPECT_TRUE(D().PlayBttn()->isEnabled());
}

TEST_F(StyleMaker, ThePreviewSetsEachSoundingChannelUpBeforeItsFirstNote)
{
    // The program's first library: its General MIDI device selects banks
    // and programs as its definition says.
    session_->LoadLibrary();
    services_.Library = session_->Library();
    ASSERT_TRUE(services_.Library);
    style_->Instruments[0]->Instrument->InstrName = "Bass Drum 1";
    TStyleInstr &bass = *style_->Instruments[1];
    *bass.Instrument = TInstrDef(CurrentOutDeviceName, "Bass", "Acoustic Bass");
    // The volume differs from the drums' 100, so a preview that sent one fixed volume to every
    // channel would be noticed.
    bass.Volume = 90;
    Open();
    // The drums edited, the bass's first pattern behind them.
    D().Editor()->GridForm()->BackgroundCombo(0)->setCurrentIndex(1);
    const size_t before = Sent().size();
    Click(D().PlayBttn());
    ASSERT_TRUE(D().Previewing()) << D().PreviewError();
    for (auto at = 0ms; at < 500ms; at += 50ms)
        Advance(50ms);
    // What each channel got before the first note of any.
    std::map<int, std::vector<std::vector<uint8_t>>> setUp;
    bool noted = false;
    const std::vector<TMidiLogEntry> sent = Sent();
    // The loop ends at the first sounding note-on of any channel, not of each one. Both channels
    // must therefore be fully set up before either starts.
    for (size_t i = before; i < sent.size() && !noted; ++i) {
        const std::vector<uint8_t> &bytes = sent[i].Bytes;
        noted = (bytes[0] & 0xF0) == 0x90 && bytes[2] > 0;
        if (!noted)
            setUp[bytes[0] & 0x0F].push_back(bytes);
    }
    ASSERT_TRUE(noted) << "the preview played";
    struct Case {
        int Channel;
        int Volume;
        int Program;   // -1: the kit's own
    };
    // Program 32 is Acoustic Bass in General MIDI when programs are counted from 0, as they are on
    // the wire; printed lists show it as 33. The drum program is left open, though a program
    // change has to be there.
    for (const Case &c : {Case{9, 100, -1}, Case{0, 90, 32}}) {
        SCOPED_TRACE(c.Channel);
        const std::vector<std::vector<uint8_t>> &messages = setUp[c.Channel];
        const uint8_t control = uint8_t(0xB0 | c.Channel);
        auto has = [&](const std::vector<uint8_t> &message) {
            return std::find(messages.begin(), messages.end(), message) != messages.end();
        };
        EXPECT_TRUE(has({control, 121, 0})) << "every controller reset";
        EXPECT_TRUE(has({control, 7, uint8_t(c.Volume)})) << "the instrument's volume";
        EXPECT_TRUE(has({control, 10, 64})) << "the pan in the middle";
        const auto program = std::find_if(messages.begin(), messages.end(),
                                          [&](const auto &m) { return m[0] == uint8_t(0xC0 | c.Channel); });
        ASSERT_NE(program, messages.end()) << "a program change";
        if (c.Program >= 0)
            EXPECT_EQ((*program)[1], c.Program);
        // The program comes before the controllers are set.
        EXPECT_LT(program - messages.begin(), std::find(messages.begin(), messages.end(),
                                                        std::vector<uint8_t>{control, 121, 0}) - messages.begin());
    }
    // The cases above have already looked up channels 9 and 0, so a size of two means that no
    // third channel received anything.
    EXPECT_EQ(setUp.size(), 2u) << "only the sounding instruments' channels";
    Click(D().StopBttn());
    Advance(0ms);
}

TEST_F(StyleMaker, TempoStaysWithinItsLimitsAndRestartsAtTheStoppedTick)
{
    Open();
    struct Case {
        int value;
        int shown;
    };
    // Values outside 30 to 240 are brought to the nearer limit and not refused: 10 becomes 30 and
    // 400 becomes 240.
    for (const Case &c : {Case{10, 30}, Case{30, 30}, Case{240, 240}, Case{400, 240}, Case{100, 100}}) {
        D().SetTempo(c.value, false);
        EXPECT_EQ(D().PreviewTempo(), c.shown);
        EXPECT_EQ(D().TempoPanel()->text().toInt(), c.shown);
    }
    // Dragged with the mouse: half a step a pixel; the release applies it.
    D().SetTempo(120, true);
    QLabel *panel = D().TempoPanel();
    const QPoint start = panel->rect().center();
    QTest::mousePress(panel, Qt::LeftButton, {}, start);
    // The event is built by hand so that it reports the left button as held during the move. 600
    // pixels at half a step each add 300 to 120, and 420 is cut to 240.
    QMouseEvent move(QEvent::MouseMove, QPointF(start + QPoint(600, 0)), panel->mapToGlobal(QPointF(start + QPoint(600, 0))),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(panel, &move);
    EXPECT_EQ(D().PreviewTempo(), 240);
    // While dragging, the panel shows the new value but the song still has the old tempo. The
    // change waits for the release, so a running preview is not restarted at every pixel.
    EXPECT_EQ(D().WorkSong().TempoAt(0), 120);
    // The release lies at another place than the last move, so its own position has to count: 600
    // pixels to the left take 300 from 120, which is cut to 30.
    QTest::mouseRelease(panel, Qt::LeftButton, {}, start + QPoint(-600, 0));
    EXPECT_EQ(D().PreviewTempo(), 30);
    EXPECT_EQ(D().WorkSong().TempoAt(0), 30);

    D().SetTempo(240, true);
    Click(D().PlayBttn());
    ASSERT_TRUE(D().Previewing()) << D().PreviewError();
    for (auto at = 0ms; at < 700ms; at += 50ms)
        Advance(50ms);
    // Changing the tempo of a running preview stops it and starts it again where it stopped. The
    // pending events have to be delivered before the state is checked.
    D().SetTempo(30, true);
    Advance(0ms);
    EXPECT_TRUE(D().Previewing());
    EXPECT_EQ(D().WorkSong().TempoAt(0), 30);
    // 650 ms at 240 beats of 96 ticks: past the first half of the bar.
    EXPECT_GT(D().StartTick(), 192);
    EXPECT_LT(D().StartTick(), 384);
    Click(D().StopBttn());
    Advance(0ms);
}

TEST_F(StyleMaker, SpaceStartsThePreviewOutsideTextFieldsOnly)
{
    Open();
    // The field is a child of the event list, which deletes it along with itself. It stands for
    // any text field inside the dialog, where Space has to be typed and not taken as a command.
    auto *field = new QLineEdit(D().EventList());
    field->show();
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Space);
    Deliver();
    EXPECT_FALSE(D().Previewing());
    EXPECT_EQ(field->text(), QStringLiteral(" "));
    D().PatternList()->setFocus();
    QTest::keyClick(D().PatternList(), Qt::Key_Space);
    Deliver();
    EXPECT_TRUE(D().Previewing());
    QTest::keyClick(D().PatternList(), Qt::Key_Space);
    Advance(0ms);
    EXPECT_FALSE(D().Previewing());
}

TEST_F(StyleMaker, PreviewErrorsSayWhy)
{
    // A fault of the player ends the preview with its reason; a late bank is reported and played on.
    struct Case {
        int64_t param;
        bool playsOn;
    };
    Open();
    for (const Case &c : {Case{TPreviewPlayerEvent::UnknownRecord, false}, Case{TPreviewPlayerEvent::BankLate, true}}) {
        Click(D().PlayBttn());
        ASSERT_TRUE(D().Previewing());
        // The report is built here and sent straight to the dialog, in place of one from the
        // player, so the fault does not have to be provoked in a real playback.
        TPreviewPlayerEvent report(TPreviewPlayerEvent::CodeMessage, TPreviewPlayerEvent::RecordError, c.param);
        QApplication::sendEvent(&D(), &report);
        Advance(0ms);
        EXPECT_EQ(D().PreviewError(), PreviewErrorLine(report));
        EXPECT_EQ(D().StatusLabel()->text(), ToQString(D().PreviewError()));
        EXPECT_EQ(D().Previewing(), c.playsOn) << c.param;
        Click(D().StopBttn());
        Advance(0ms);
    }
    dialog_.reset();
    // Without an engine nothing starts, and the dialog says why.
    services_.Sound = nullptr;
    Open();
    Click(D().PlayBttn());
    EXPECT_FALSE(D().Previewing());
    EXPECT_EQ(D().PreviewError(), TranslateE(9367));
    EXPECT_EQ(D().StatusLabel()->text(), ToQString(D().PreviewError()));
}

}  // namespace

// ---- The look ------------------------------------------------------------------------------------

namespace {

// The named controls at a fixed size and font, recorded in the light palette;
// pictures of both palettes at ratio 1 and 2 for the eye.
TEST_F(StyleMaker, TheDialogMatchesItsGoldenRecording)
{
    const QPalette saved = QApplication::palette();
    const QFont savedFont = QApplication::font();
    // Widths, heights and positions in the recording depend on the font, so family and size are
    // fixed before the dialog is built. The earlier palette and font are kept, since both belong
    // to the whole application and would carry over into other tests.
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPointSize(9);
    QApplication::setFont(font);
    TRecording_Canvas canvas;
    for (const bool dark : {false, true}) {
        QApplication::setPalette(dark ? DarkDesktopPalette() : LightDesktopPalette());
        Open();
        D().resize(1074, 650);
        SelectInstrument(2);
        ClickRow(D().PatternList(), 7);
        D().Editor()->GridForm()->BackgroundCombo(0)->setCurrentIndex(3);
        // The resize and the clicks leave layout work waiting in the event queue. It has to be
        // finished before positions are read or pictures drawn.
        QApplication::processEvents();
        if (!dark) {
            canvas.Note("size " + std::to_string(D().width()) + "x" + std::to_string(D().height()));
            for (QWidget *control : D().findChild<QWidget *>(QStringLiteral("StylePanel"))->findChildren<QWidget *>()) {
                // Unnamed widgets and those whose names start with qt_ are parts Qt creates inside
                // its own controls. They can differ between Qt versions and would make the
                // recording fail without a change in the dialog.
                if (control->objectName().isEmpty() || control->objectName().startsWith(QStringLiteral("qt_")) ||
                    !control->isVisibleTo(&D()))
                    continue;
                // Positions are taken relative to the dialog, not to the direct parent, so moving
                // a control into another container does not change the recording as long as it
                // appears in the same place.
                const QPoint at = control->mapTo(&D(), QPoint(0, 0));
                std::string text;
                if (const auto *label = qobject_cast<QLabel *>(control))
                    text = " '" + FromQString(label->text()) + "'";
                else if (const auto *button = qobject_cast<QAbstractButton *>(control))
                    text = " '" + FromQString(button->text()) + "'" + (button->isChecked() ? " checked" : "");
                else if (const auto *list = qobject_cast<QListWidget *>(control))
                    text = " rows " + std::to_string(list->count()) + " current " + std::to_string(list->currentRow());
                else if (const auto *combo = qobject_cast<QComboBox *>(control))
                    text = " '" + FromQString(combo->currentText()) + "'";
                canvas.Note(FromQString(control->objectName()) + " at " + std::to_string(at.x()) + "," +
                            std::to_string(at.y()) + " size " + std::to_string(control->width()) + "x" +
                            std::to_string(control->height()) + text + (control->isEnabled() ? "" : " disabled"));
            }
        }
        // The pictures are written just when the variable names a folder. They are not compared
        // with anything, so a normal run depends on the text recording alone.
        if (const QString folder = qEnvironmentVariable("SONAVIA_PNG_DIR"); !folder.isEmpty())
            for (int ratio : {1, 2}) {
                // The image has ratio times as many pixels in each direction, and the device pixel
                // ratio tells the painter so. Drawing then still uses the dialog's own coordinates
                // but comes out sharper at ratio 2.
                QImage image(D().size() * ratio, QImage::Format_ARGB32);
                image.setDevicePixelRatio(ratio);
                image.fill(Qt::transparent);
                QPainter painter(&image);
                D().render(&painter);
                painter.end();
                image.save(folder + QStringLiteral("/style_maker_%1_x%2.png")
                                        .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"))
                                        .arg(ratio));
            }
        D().WorkStyle().Modified = false;
        dialog_.reset();
    }
    QApplication::setPalette(saved);
    QApplication::setFont(savedFont);
    EXPECT_TRUE(MatchesGoldenText(canvas.Text(), SONAVIA_TEST_DATA "/style_maker_dialog.txt"));
}

}  // namespace

// ---- Settings kept between runs, lamps and position ------------------------------------------

namespace {

TEST(StyleMakerPlacement, AStoredPlacementIsTakenOnlyWhenItLiesOnAScreen)
{
    const QList<QRect> screens = {QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};
    struct Case {
        QRect placement;
        bool fits;
    };
    // A placement fits when its top left corner lies on a screen and its size is no larger than
    // that screen. It may reach past the edge: 1000 + 1000 ends at 2000, beyond the first screen's
    // 1920, and is still taken. The second screen covers x from 1920 to 3199, so a start at 3200
    // is outside.
    for (const Case &c : {Case{QRect(0, 0, 1074, 650), true},
                          Case{QRect(-5, 0, 1074, 650), false},       // left of the first screen
                          Case{QRect(0, -1, 1074, 650), false},       // above it
                          Case{QRect(0, 0, 1921, 650), false},        // wider than any screen
                          Case{QRect(0, 0, 1074, 1081), false},       // taller than the first
                          Case{QRect(1000, 500, 1000, 700), true},    // starts on the screen, may stick out
                          Case{QRect(2000, 10, 1200, 1000), true},    // on the second screen
                          Case{QRect(3200, 0, 100, 100), false}}) {   // past the second screen's right edge
        EXPECT_EQ(StyleMakerPlacementFits(c.placement, screens), c.fits)
            << c.placement.x() << "," << c.placement.y() << " " << c.placement.width() << "x" << c.placement.height();
    }
    EXPECT_FALSE(StyleMakerPlacementFits(QRect(0, 0, 10, 10), {}));
}

TEST_F(StyleMaker, ChordBoxesButtonsAndPlacementAreKeptBetweenRuns)
{
    ASSERT_TRUE(SettingsFile);
    TConfigFile &store = *SettingsFile;
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // A fresh store: the boxes' first items, both buttons up; the default
    // placement maximises on a screen it does not fit.
    {
        Open();
        EXPECT_EQ(D().ActChordBox()->currentIndex(), 0);
        EXPECT_EQ(D().NextChordBox()->currentIndex(), 0);
        EXPECT_EQ(D().NextChordDelta()->currentIndex(), 0);
        EXPECT_FALSE(D().ChordHarmoniseBttn()->isChecked());
        EXPECT_FALSE(D().NoteToNextChordBttn()->isChecked());
        EXPECT_TRUE(D().NoteToNextChordBttn()->isHidden());
        // The expected state is worked out from the screen the test runs on, because a small
        // virtual screen may not have room for the default 1074 by 650.
        EXPECT_EQ(D().isMaximized(), !StyleMakerPlacementFits(QRect(0, 0, 1074, 650), {screen}));
        dialog_.reset();
    }
    // Stored items out of range leave a box at its first item.
    store.SetInteger(sidStyleMakerActChord, 13);
    store.SetInteger(sidStyleMakerNextChord, -1);
    store.SetInteger(sidStyleMakerNextDegree, 10);
    store.SetBoolean(sidStyleMakerHarmonise, true);
    store.SetBoolean(sidStyleMakerNoteToNext, true);
    store.SetWindow(sidStyleMakerPlacement, screen.x() + 10, screen.y() + 20, 200, 100, false);
    Open();
    EXPECT_EQ(D().ActChordBox()->currentIndex(), 0);
    EXPECT_EQ(D().NextChordBox()->currentIndex(), 0);
    EXPECT_EQ(D().NextChordDelta()->currentIndex(), 10);
    EXPECT_TRUE(D().ChordHarmoniseBttn()->isChecked());
    EXPECT_TRUE(D().NoteToNextChordBttn()->isChecked());
    EXPECT_FALSE(D().isMaximized());
    // Just the corner is compared, because Open() gives the dialog a size of its own after the
    // stored placement has been applied.
    EXPECT_EQ(D().geometry().topLeft(), screen.topLeft() + QPoint(10, 20));

    // The harmonise button, usable for a harmony instrument, is stored when
    // it is clicked; the boxes and the placement on closing.
    EXPECT_FALSE(D().ChordHarmoniseBttn()->isEnabled());
    SelectInstrument(2);
    ASSERT_TRUE(D().ChordHarmoniseBttn()->isEnabled());
    Click(D().ChordHarmoniseBttn());
    EXPECT_FALSE(GetBooleanSetting(store, sidStyleMakerHarmonise));
    D().ActChordBox()->setCurrentIndex(4);
    D().NextChordBox()->setCurrentIndex(12);
    D().NextChordDelta()->setCurrentIndex(7);
    D().setGeometry(QRect(screen.topLeft() + QPoint(30, 40), D().size()));
    const QRect shown = D().geometry();
    // The box already shows item 4, but the store still has the 13 written above. Box values and
    // placement are saved on closing, unlike the harmonise button, whose new state is stored at
    // the click.
    EXPECT_EQ(GetIntegerSetting(store, sidStyleMakerActChord), 13);
    D().WorkStyle().Modified = false;
    D().accept();
    EXPECT_EQ(GetIntegerSetting(store, sidStyleMakerActChord), 4);
    EXPECT_EQ(GetIntegerSetting(store, sidStyleMakerNextChord), 12);
    EXPECT_EQ(GetIntegerSetting(store, sidStyleMakerNextDegree), 7);
    const TConfigWindow &placement = *GetWindowSetting(store, sidStyleMakerPlacement);
    EXPECT_EQ(QRect(placement.Left, placement.Top, placement.Width, placement.Height), shown);
    EXPECT_EQ(shown.topLeft(), screen.topLeft() + QPoint(30, 40));
    EXPECT_FALSE(placement.Maximized);
    dialog_.reset();

    // A maximised placement opens maximised.
    store.SetWindow(sidStyleMakerPlacement, screen.x(), screen.y(), 200, 100, true);
    Open();
    EXPECT_TRUE(D().isMaximized());
    EXPECT_EQ(D().NextChordBox()->currentIndex(), 12);
}

TEST_F(StyleMaker, LampsAndPositionFollowThePreview)
{
    Open();
    const auto &lamps = D().InstrumentLamps();
    EXPECT_EQ(D().BarPosLabel()->text(), QStringLiteral("01:01:000"));
    EXPECT_TRUE(D().TimePosLabel()->text().startsWith(QStringLiteral("00:00:000")));
    // Drums edited with the bass's first pattern behind: their two lamps light, the others stay dark.
    D().Editor()->GridForm()->BackgroundCombo(0)->setCurrentIndex(1);
    Click(D().PlayBttn());
    ASSERT_TRUE(D().Previewing()) << D().PreviewError();
    for (auto at = 0ms; at < 1100ms; at += 50ms)
        Advance(50ms);
    std::array<int32_t, 5> levels{};
    for (size_t i = 0; i < lamps.size(); ++i)
        levels[i] = lamps[i]->Level();
    // The expected level is the lamp's scale applied to the value 117: segments per unit of value,
    // times 117, rounded to a whole segment. It is worked out from the lamp itself, so another
    // number of segments does not break the test.
    const int32_t lit = int32_t(std::nearbyint(double(lamps[0]->SegmentCount()) / lamps[0]->MaxValue() * 117));
    EXPECT_EQ(levels[0], lit);
    EXPECT_GT(levels[1], 0);
    EXPECT_EQ((std::array<int32_t, 3>{levels[2], levels[3], levels[4]}), (std::array<int32_t, 3>{}));
    EXPECT_NE(D().BarPosLabel()->text(), QStringLiteral("01:01:000"));

    // Each tick of the lamps' timer lowers them by two segments, down to dark.
    D().LampTimerTick();
    EXPECT_EQ(lamps[0]->Level(), lit - 2);
    // The bass lamp may have fewer than two segments lit at this point, so the expected value is
    // held at 0, as a level must not go negative.
    EXPECT_EQ(lamps[1]->Level(), std::max(0, levels[1] - 2));
    EXPECT_EQ(lamps[2]->Level(), 0);

    // A reported tick shows as bar position and time: bar 2, beat 2, tick 10 at 120 is 2552 ms.
    TPreviewPlayerEvent position(TPreviewPlayerEvent::CodeMessage, TPreviewPlayerEvent::Position, 4 * 96 + 96 + 10);
    QApplication::sendEvent(&D(), &position);
    EXPECT_EQ(D().BarPosLabel()->text(), QStringLiteral("02:02:010"));
    EXPECT_TRUE(D().TimePosLabel()->text().startsWith(QStringLiteral("00:02:552")));
    // Track bits 0..4 light lamps 1..5; higher tracks none.
    TPreviewPlayerEvent mask(TPreviewPlayerEvent::MaskMessage, 0b1110100, 0);
    QApplication::sendEvent(&D(), &mask);
    EXPECT_EQ(lamps[2]->Level(), lit);
    EXPECT_EQ(lamps[4]->Level(), lit);
    EXPECT_EQ(lamps[3]->Level(), 0);

    Click(D().StopBttn());
    Advance(0ms);
    // After a stop the lamps go dark at once. They do not wait for the timer to bring them down
    // two segments at a time, which is not called here.
    for (TLEDComponent *lamp : lamps)
        EXPECT_EQ(lamp->Level(), 0) << FromQString(lamp->objectName());
}

}  // namespace
