// The single-event dialog's pages on a real song and a small library: each
// page set up, typed into with keys, and its Get results, with the edge
// cases of positions, lengths, controllers, banks, tempos and system
// exclusive bytes.
#include "tapefixture.h"

#include "controls/basiccontrol.h"
#include "controls/buttons/bitbttn.h"
#include "desktoppalettes.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/settingsids.h"
#include "support/golden.h"

#include "controls/sliders/scrollcomponent.h"
#include "controls/buttons/textbttn.h"
#include "dialogs/pickers/devicewahl.h"
#include "dialogs/pickers/gitidlg.h"
#include "dialogs/midisetup/hexform.h"
#include "document/song.h"
#include "foundation/codepage.h"
#include "foundation/translate.h"
#include "sequencer/eventlist/eventdlg.h"
#include "song/document/track.h"
#include "song/events/counters.h"
#include "song/events/midimsg.h"
#include "song/instruments/instrcontrol.h"
#include "song/instruments/instrdef.h"
#include "song/instruments/instrfamily.h"
#include "song/instruments/instrsysex.h"
#include "song/instruments/instrument.h"
#include "song/instruments/metalib.h"
#include "notation/gripdiagram.h"
#include "song/maps/timesigmap.h"

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace tapetest;

namespace {

// Adds an instrument and fills in its numbers. AddNew hands the new item back through its second
// argument, and the cast to TInstrument is unchecked, so the family must be one whose items are
// instruments; the callers pass ftMelodic families. BankNr is one 16-bit number, not two bytes:
// 128 is what a bank message with the value 1 selects (1 * 128 + 0).
TInstrument *AddInstrument(TInstrFamily &family, const char *name, uint8_t program, uint16_t bank)
{
    TInstrItem *added = nullptr;
    family.AddNew(name, &added);
    auto *instrument = static_cast<TInstrument *>(added);
    instrument->PatchNr = program;
    instrument->BankNr = bank;
    return instrument;
}

// Builds a controller from the bare numbers and puts it at the end of the family's Items, which
// sets its row in the dialog's list. The value in pair holds two controller numbers, the first in
// the high byte: 0x0121 gives 1 and 33 (0x21), 0x6564 gives 101 and 100. A pair of 0 is passed for
// a controller with a single number.
TController *AddController(TInstrFamily &family, const char *name, uint8_t number, uint8_t type, uint8_t range,
                           uint16_t pair)
{
    auto controller = std::make_unique<TController>(name, number);
    controller->CtrlType = type;
    controller->CtrlRange = range;
    controller->CtrlRPN = pair;
    // Taken before the move, since the unique_ptr is empty afterwards.
    TController *kept = controller.get();
    family.Items.Add(std::move(controller));
    return kept;
}

// A synthesizer with two melodic banks, the default controllers plus a 14-bit
// pair on one and on two scrollers, an RPN, a second controller family, and
// system exclusive definitions of 6 and 300 bytes; a second device whose
// bank select takes two values.
std::unique_ptr<TInstrLib> FixtureLibrary()
{
    auto lib = std::make_unique<TInstrLib>("fixture.txt", 0);
    // Held as a TDevice pointer because AddDevice gets the variable itself below; a unique_ptr of
    // TOutDevice would not convert there. The plain pointer in the next line gives access to the
    // output device's own methods while it is being filled.
    std::unique_ptr<TDevice> synth = std::make_unique<TOutDevice>("Fixture Synth", 0, dtGeneralMidi, false);
    auto *device = static_cast<TOutDevice *>(synth.get());
    TInstrFamily *melodic = device->AddFamily("Keys", 0, ftMelodic);
    AddInstrument(*melodic, "Piano", 0, 0);
    // Same program as "Piano" and another bank, so only the bank can tell the two apart when a
    // program change is resolved.
    AddInstrument(*melodic, "Bright Piano", 0, 128);
    AddInstrument(*melodic, "Organ", 16, 0);
    // The family the device already has, with its default controllers. What is added here follows
    // Bank Select, Volume, PanPot, Reverb Depth and Chorus Depth in the dialog's list.
    TInstrFamily *controllers = device->GetFamilyOfType(0, ftControllers);
    // One scroller covers the 14-bit value, which is split for the two numbers on reading: 8192
    // becomes 64 for controller 1 and 0 for controller 33. The next one has the same type but
    // crMsbLsb, which gives the two halves a scroller apiece.
    AddController(*controllers, "Mod 14", 1, TController::ctMsbLsb, TController::cr16384, 0x0121);
    AddController(*controllers, "Breath pair", 2, TController::ctMsbLsb, TController::crMsbLsb, 0x0222);
    AddController(*controllers, "Bend range", 101, 3, TController::cr128, 0x6564);
    // A second controller family, so that the tests can see whether the list and the lookup go on
    // past the first one.
    TInstrFamily *more = device->AddFamily("More", 0, ftControllers);
    AddController(*more, "Sustain", 64, TController::ctMsb, TController::cr128, 0);
    device->AddSysex("GM On", "F0 7E 7F 09 01 F7");
    std::string long300 = "F0 ";
    // 298 inner bytes between F0 and F7 make 300, more than one byte can count.
    for (int i = 0; i < 298; ++i)
        long300 += "10 ";
    device->AddSysex("Bulk", long300 + "F7");
    lib->AddDevice(synth);
    std::unique_ptr<TDevice> other = std::make_unique<TOutDevice>("Other", 0, dtGS, false);
    auto *otherDevice = static_cast<TOutDevice *>(other.get());
    // The program change test expects this range back as the bank mode once an instrument of this
    // device is picked. The result of the lookup is used directly, so the device must come with a
    // controller of exactly this name.
    otherDevice->FindControllerByName("Bank Select")->CtrlRange = TController::cr128;
    AddInstrument(*otherDevice->AddFamily("Strings", 0, ftMelodic), "Violin", 40, 3);
    lib->AddDevice(other);
    return lib;
}

// Gives every test the same surroundings by swapping the global language file, instrument library
// and meta library, and the application's font and palette, for known ones. The previous values
// wait in the private members and are put back in TearDown, so tests that run later in the same
// process find what was there before.
class EventPagesTest : public ::testing::Test {
protected:
    // Everything global is saved before the song is opened. If the song fails to load, the fatal
    // assertion skips the test body, but TearDown still runs and finds every saved value in place.
    void SetUp() override
    {
        savedFont_ = QApplication::font();
        savedPalette_ = QApplication::palette();
        // Font and size are fixed because the recorded page text holds the pixel places and sizes
        // of the controls.
        QFont font(QStringLiteral("Liberation Sans"));
        font.setPointSize(8);
        QApplication::setFont(font);
        QApplication::setPalette(LightDesktopPalette());
        savedLanguage_ = std::move(LanguageFile);
        // The captions and messages the tests compare come from this file through TranslateE, and
        // some expected texts, such as "RPN MSB:", are written out in English.
        LanguageFile = std::make_unique<TConfigFile>(std::string(SONAVIA_PROGRAM_DIR) + "/s_vanto_gb.cfd",
                                                     LanguageFileVersion);
        LanguageFile->Load();
        savedLib_ = std::move(InstrLib);
        InstrLib = FixtureLibrary();
        savedMetas_ = std::move(MetaLibrary);
        // The path is not loaded; the library holds just the two events added below. The tests
        // rely on their order: row 0 is type 6, row 1 type 127.
        MetaLibrary = std::make_unique<TMetaLibrary>("/nonexistent/Metas.ini");
        MetaLibrary->Events.Add(TMetaEvent::Create("Marker", 6, TMetaEvent::NewTemplate));
        // The bracketed letters separate the bytes of the template and do not appear in the list,
        // where the row reads FF 7F 03 41 42 43. The first three are the event's head: FF, the
        // type 127 as 7F and the length 3.
        MetaLibrary->Events.Add(TMetaEvent::Create("Sequencer", 127, "FF[a]7F[b]03[c]41[d]42[e]43[f]"));
        song = OpenScore("popsong.kar");
        ASSERT_TRUE(song);
        // Puts track 1 on the fixture's device. The setups that take the song and a 1 then offer
        // this device's controllers and system exclusive definitions.
        song->Track(1)->InstrDef = TInstrDef::Create("Fixture Synth", "Keys", "Piano");
        map = &song->TaktArtList;
        // Lies inside the range 0 to 100000 that the setups use, so the dialog keeps it as the
        // event's position.
        tick = map->BarToTick(3);
    }
    // Each assignment also destroys the object made for the test. The song is a member and goes
    // only after this method, when the fixture itself is destroyed, so it outlives the fixture's
    // library.
    void TearDown() override
    {
        InstrLib = std::move(savedLib_);
        MetaLibrary = std::move(savedMetas_);
        LanguageFile = std::move(savedLanguage_);
        QApplication::setFont(savedFont_);
        QApplication::setPalette(savedPalette_);
    }
    // Looks in the library installed at the moment; the pointer belongs to it and must not be kept
    // beyond TearDown.
    TOutDevice *Device(const char *name) { return InstrLib->FindOutDevice(name); }

    std::unique_ptr<TTapeSong> song;
    // Points into the song, so it is valid only as long as the song is.
    TTaktArtListe *map = nullptr;
    int32_t tick = 0;

private:
    QFont savedFont_;
    QPalette savedPalette_;
    std::unique_ptr<TConfigFile> savedLanguage_;
    std::unique_ptr<TInstrLib> savedLib_;
    std::unique_ptr<TMetaLibrary> savedMetas_;
};

// Runs the dialog, doing what the test asks once it is shown, and gives its result.
int RunShown(TEventDlg &dialog, const std::function<void()> &actions)
{
    // exec() blocks, so the actions are queued first and run from the dialog's own event loop. If
    // they leave the dialog open, as when OK was refused, a further timer ends it with 3; a caller
    // can therefore tell 1, taken, from 3, still open.
    QTimer::singleShot(0, [&dialog, actions] {
        actions();
        if (dialog.isVisible())
            QTimer::singleShot(0, [&dialog] { dialog.done(3); });
    });
    return dialog.exec();
}

// One line per visible control of the dialog: class, caption or text, place and size.
std::string PageLayoutText(TEventDlg &dialog)
{
    // The first line gives title and size, then follows a line for each control in the order
    // findChildren returns them. That order is part of the recorded text, so creating the controls
    // in another order changes it as well.
    std::string text = FromQString(dialog.windowTitle()) + " size " + std::to_string(dialog.width()) + "x" +
                       std::to_string(dialog.height()) + "\n";
    for (QWidget *w : dialog.findChildren<QWidget *>()) {
        // isVisibleTo asks whether the control would show if the dialog did, which leaves out the
        // controls of the other pages. Qt's own inner widgets, the page stack and the bare page
        // containers are skipped, as they are only frames around the controls.
        if (!w->isVisibleTo(&dialog) || w->objectName().startsWith(QLatin1String("qt_")) ||
            qobject_cast<QStackedWidget *>(w) || w->parentWidget() == dialog.Pages)
            continue;
        // Measured from the dialog's corner, not the parent's, so a page that moves as a whole
        // shows up at each of its controls.
        const QPoint at = w->mapTo(&dialog, QPoint(0, 0));
        std::string what = w->metaObject()->className();
        if (!w->objectName().isEmpty())
            what += " " + FromQString(w->objectName());
        // The tests from here on do not exclude one another: a widget that fits several of them
        // gets each part appended in turn.
        if (auto *label = qobject_cast<QLabel *>(w))
            what += " '" + FromQString(label->text()) + "'";
        if (auto *edit = qobject_cast<QLineEdit *>(w))
            what += " '" + FromQString(edit->text()) + "'";
        if (auto *button = qobject_cast<TC2_BitBttn *>(w))
            what += " '" + button->Caption() + "'" + (button->isEnabled() ? "" : " disabled");
        if (auto *control = dynamic_cast<TC2_BasicControl *>(w))
            what += " '" + control->Caption() + "'";
        if (auto *scroller = qobject_cast<TScrollComponent *>(w))
            what += " " + std::to_string(scroller->MinValue()) + ".." + std::to_string(scroller->MaxValue()) + " = " +
                    std::to_string(scroller->GetValue());
        text += what + " at " + std::to_string(at.x()) + "," + std::to_string(at.y()) + " size " +
                std::to_string(w->width()) + "x" + std::to_string(w->height()) + "\n";
    }
    return text;
}

// The point comes from the row's place in the viewport, so the row must exist and be scrolled into
// view. The plain click comes first, as with a real mouse, and makes the row the current one
// before the double click arrives.
void DoubleClick(QListWidget *list, int row)
{
    const QPoint at = list->visualItemRect(list->item(row)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
}

}  // namespace

// Runs each Setup on a fresh dialog and checks page, window title and position. Several kinds of
// event share a page and differ only in the title: chord, lyric and marker use pgTextChord, and
// the statuses 0xA0 and 0xD0 both use pgPressure.
TEST_F(EventPagesTest, EachSetupShowsItsPage)
{
    struct Case {
        std::function<void(TEventDlg &)> setup;
        int page;
        int32_t caption;
    };
    // The 10 is a distance from the start position handed to SetupMetaEvent, not a position in the
    // song. That is why the meta page is expected at tick + 10 and the others at tick.
    TMetaStrCounter meta(10);
    meta.MetaType = 127;
    const Case cases[] = {
        {[&](TEventDlg &d) { d.SetupNote(*map, 0, 100000, tick, 96, 60, 100, 64); }, TEventDlg::pgNote, 7963},
        {[&](TEventDlg &d) { d.SetupProgramChange(*map, 0, 100000, tick, song.get(), 1, "Fixture Synth", 16, nullptr, nullptr); },
         TEventDlg::pgProgramChange, 7968},
        {[&](TEventDlg &d) { d.SetupPitchBend(*map, 0, 100000, tick, 0); }, TEventDlg::pgPitchBend, 7967},
        {[&](TEventDlg &d) { d.SetupChord(*map, 0, 100000, tick, "Am"); }, TEventDlg::pgTextChord, 7964},
        {[&](TEventDlg &d) { d.SetupLyric(*map, 0, 100000, tick, "la"); }, TEventDlg::pgTextChord, 7965},
        {[&](TEventDlg &d) { d.SetupMarker(*map, 0, 100000, tick, "Intro"); }, TEventDlg::pgTextChord, 7970},
        {[&](TEventDlg &d) { d.SetupTempo(*map, 0, 100000, tick, 120); }, TEventDlg::pgTempo, 7969},
        {[&](TEventDlg &d) { d.SetupMetaEvent(*map, tick, 100000, song.get(), meta); }, TEventDlg::pgMetaEvent, 7970},
        {[&](TEventDlg &d) { d.SetupController(*map, 0, 100000, tick, song.get(), 1, false, 7, 100); },
         TEventDlg::pgController, 7971},
        {[&](TEventDlg &d) { d.SetupKeySignature(*map, 0, 100000, tick, 3); }, TEventDlg::pgKey, 7974},
        {[&](TEventDlg &d) { d.SetupSysex(*map, 0, 100000, song.get(), 1, tick, nullptr); }, TEventDlg::pgSysex, 7966},
        {[&](TEventDlg &d) { d.SetupPressure(*map, 0, 100000, tick, 0xA0, 60, 30); }, TEventDlg::pgPressure, 7972},
        {[&](TEventDlg &d) { d.SetupPressure(*map, 0, 100000, tick, 0xD0, 30, 0); }, TEventDlg::pgPressure, 7973},
    };
    for (const Case &c : cases) {
        TEventDlg dialog;
        c.setup(dialog);
        EXPECT_EQ(dialog.CurrentPage(), c.page) << c.caption;
        EXPECT_EQ(FromQString(dialog.windowTitle()), TranslateE(c.caption));
        EXPECT_EQ(dialog.EventTick, c.page == TEventDlg::pgMetaEvent ? tick + 10 : tick);
    }
}

TEST_F(EventPagesTest, NotePitchBendTempoAndPressureTakeWhatIsTyped)
{
    {
        TEventDlg dialog;
        dialog.SetupNote(*map, 0, 100000, tick, 96, 60, 100, 64);
        // Without the selection the digits would be added to the 96 already there instead of
        // replacing it.
        dialog.LengthEdit->selectAll();
        QTest::keyClicks(dialog.LengthEdit, "48");
        // Right adds one, so key 60 becomes 61. Home goes to the scroller's lowest value, which
        // for the velocity is 1 and not 0. The release velocity of 64 is not touched and must come
        // back as it went in.
        QTest::keyClick(dialog.KeyScroller, Qt::Key_Right);
        QTest::keyClick(dialog.VelocityScroller, Qt::Key_Home);
        int32_t t, length, key, velocity, release;
        dialog.GetNoteValues(t, length, key, velocity, release);
        EXPECT_EQ(std::vector<int32_t>({t, length, key, velocity, release}),
                  std::vector<int32_t>({tick, 48, 61, 1, 64}));
    }
    {
        TEventDlg dialog;
        // Starts at the lowest bend and goes to the highest with End. The range is not symmetric:
        // -8192 to 8191, the 16384 values of a 14-bit number with the middle at 0.
        dialog.SetupPitchBend(*map, 0, 100000, tick, -8192);
        int32_t t, value;
        dialog.GetPitchBend(t, value);
        EXPECT_EQ(value, -8192);
        QTest::keyClick(dialog.PitchBendScroller, Qt::Key_End);
        dialog.GetPitchBend(t, value);
        EXPECT_EQ(value, 8191);
    }
    // A tempo outside the scroller's range comes back untouched.
    for (int32_t tempo : {20, 300, 120}) {
        TEventDlg dialog;
        dialog.SetupTempo(*map, 0, 100000, tick, tempo);
        int32_t t, value;
        dialog.GetTempo(t, value);
        EXPECT_EQ(value, tempo);
    }
    struct Pressure {
        uint8_t status;
        bool second;
        int32_t first, secondValue;
    };
    // The 3 in the low half of the status is the channel and must not affect which kind is
    // recognised. Status A carries a key and a pressure, so both scrollers show and the result is
    // 61 and 30. Status D carries one value: the second scroller is hidden, and 0 comes back
    // although 30 was passed in.
    for (const Pressure &p : {Pressure{0xA3, true, 61, 30}, Pressure{0xD3, false, 61, 0}}) {
        TEventDlg dialog;
        dialog.SetupPressure(*map, 0, 100000, tick, p.status, 60, 30);
        EXPECT_EQ(dialog.Press2Scroller->isVisibleTo(&dialog), p.second);
        QTest::keyClick(dialog.Press1Scroller, Qt::Key_Right);
        int32_t t, first, second;
        dialog.GetPressure(t, first, second);
        EXPECT_EQ(first, p.first);
        EXPECT_EQ(second, p.secondValue);
    }
}

// Checks how one number and value turn into one or two controller messages, depending on the
// controller's definition, and then how the list selects that definition. A second number of -1
// means there is no second message.
TEST_F(EventPagesTest, ControllerResults)
{
    struct Case {
        const char *what;
        int32_t number, value;
        bool existing;   // an existing single event: AdjustControllerScrollers
        int32_t expected[4];   // number, value, second number, second value
    };
    // 8192 on the single 14-bit scroller is 64 * 128 + 0, hence 64 for controller 1 and 0 for
    // controller 33. With two scrollers, or an RPN, the value passed in is expected in both
    // halves: 5 for controllers 2 and 34, 2 for 101 and 100.
    const Case cases[] = {
        {"volume", 7, 100, false, {7, 100, -1, 0}},
        {"a controller the device does not list keeps its number", 85, 40, false, {85, 40, -1, 0}},
        {"a new 14-bit pair on one scroller", 1, 8192, false, {1, 64, 33, 0}},
        {"an edited 14-bit controller stays one controller", 1, 90, true, {1, 90, -1, 0}},
        {"a pair on two scrollers", 2, 5, false, {2, 5, 34, 5}},
        {"an RPN", 101, 2, false, {0x65, 2, 0x64, 2}},
        {"in the second controller family", 64, 127, false, {64, 127, -1, 0}},
    };
    for (const Case &c : cases) {
        TEventDlg dialog;
        dialog.SetupController(*map, 0, 100000, tick, song.get(), 1, c.existing, c.number, c.value);
        // Needs the page already set up. In the existing case it keeps controller 1 as a single
        // message with the value 90, where a new event would yield 1 and 33.
        if (c.existing)
            dialog.AdjustControllerScrollers();
        int32_t t, result[4];
        dialog.GetController(t, result[0], result[1], result[2], result[3]);
        EXPECT_EQ(std::vector<int32_t>(result, result + 4), std::vector<int32_t>(c.expected, c.expected + 4))
            << c.what;
    }
    // Rows span every controller family; a click picks that row's controller.
    TEventDlg dialog;
    dialog.SetupController(*map, 0, 100000, tick, song.get(), 1, false, 7, 0);
    // The lambda is called on the spot, so the list can be const.
    const QStringList rows = [&] {
        QStringList texts;
        for (int i = 0; i < dialog.CtrlListBox->count(); ++i)
            texts << dialog.CtrlListBox->item(i)->text();
        return texts;
    }();
    EXPECT_EQ(rows.join(","),
              "Bank Select,Volume,PanPot,Reverb Depth,Chorus Depth,Mod 14,Breath pair,Bend range,Sustain");
    EXPECT_EQ(dialog.CtrlListBox->currentRow(), 1);
    EXPECT_EQ(dialog.CtrlNameLabel->text(), "Volume Nr:7");
    dialog.CtrlListBox->setFocus();
    // End reaches the only row of the second family and Up goes back over the border into the
    // first. CtrlDef must follow both ways, so a row may not be taken as an index into one family.
    QTest::keyClick(dialog.CtrlListBox, Qt::Key_End);
    EXPECT_EQ(dialog.CtrlDef->Name, "Sustain");
    QTest::keyClick(dialog.CtrlListBox, Qt::Key_Up);
    EXPECT_EQ(dialog.CtrlDef->Name, "Bend range");
    EXPECT_EQ(dialog.MsbLabel->text(), "RPN MSB:");
    EXPECT_TRUE(dialog.LsbScroller->isVisibleTo(&dialog));
    // A locked list is not changed by keys.
    TEventDlg locked;
    // Differs from the dialog above only in the flag for an existing event, and that alone
    // disables the list.
    locked.SetupController(*map, 0, 100000, tick, song.get(), 1, true, 7, 0);
    EXPECT_FALSE(locked.CtrlListBox->isEnabled());
}

// First resolves program and bank message to an instrument name for the track's device, then
// replaces the choice through the picker and checks that program, bank and bank mode come from the
// picked device.
TEST_F(EventPagesTest, ProgramChangeResolvesBanksAndTakesThePickedDevicesBankMode)
{
    struct Case {
        int32_t program;
        int msb;   // -1: no bank message
        const char *text;
        int32_t bank;
    };
    // The bank is the message's value times 128: with 1 it is 128, and program 0 is then "Bright
    // Piano" instead of "Piano". Program 99 is in no family, yet its number must survive the round
    // trip.
    const Case cases[] = {{0, -1, "Piano", 0}, {0, 1, "Bright Piano", 128}, {16, 0, "Organ", 0}, {99, -1, "", 0}};
    for (const Case &c : cases) {
        // The message is built in every case but handed over only when there is one. The max keeps
        // the -1 from turning into 255 in the cast.
        TMidiMsg msb(0xB0, 0, uint8_t(std::max(c.msb, 0)), 0, nullptr);
        TEventDlg dialog;
        dialog.SetupProgramChange(*map, 0, 100000, tick, song.get(), 1, "Fixture Synth", c.program,
                                  c.msb >= 0 ? &msb : nullptr, nullptr);
        EXPECT_EQ(dialog.InstrEdit->text(), c.text) << c.program;
        EXPECT_EQ(dialog.DeviceEdit->text(), "Fixture Synth");
        int32_t t, program, bank;
        uint8_t mode;
        dialog.GetProgramChange(t, program, bank, mode);
        EXPECT_EQ(program, c.program);
        EXPECT_EQ(bank, c.bank);
        // A case that names an instrument expects the range of the device's bank select; one
        // without a name expects 3.
        EXPECT_EQ(mode, *c.text ? TController::cr128 : 3);
    }
    TEventDlg dialog;
    dialog.SetupProgramChange(*map, 0, 100000, tick, song.get(), 1, "Fixture Synth", 0, nullptr, nullptr);
    TOutDevice *other = Device("Other");
    TInstrFamily *strings = other->FindFamily("Strings", ftMelodic);
    // Stands in for the picker window; returning true means a choice was made. The hook is static
    // and refers to locals of this test, so it has to be cleared after the click, before those
    // locals are gone.
    TEventDlg::PickInstrument = [&](TEventDlg &, TEventDlg::TPickedInstrument &picked) {
        picked = {other, strings, strings->FindInstrument("Violin")};
        return true;
    };
    QTest::mouseClick(dialog.PrgChnBttn, Qt::LeftButton);
    TEventDlg::PickInstrument = nullptr;
    int32_t t, program, bank;
    uint8_t mode;
    dialog.GetProgramChange(t, program, bank, mode);
    EXPECT_EQ(dialog.DeviceEdit->text(), "Other");
    EXPECT_EQ(dialog.InstrEdit->text(), "Violin");
    EXPECT_EQ(std::vector<int32_t>({program, bank, mode}), std::vector<int32_t>({40, 3, TController::cr128}));
}

// A refused OK must do three things: leave the dialog open, put the focus on the faulty field with
// its text selected, and show the message for that kind of field.
TEST_F(EventPagesTest, OkRefusesFieldsThatAreNoNumberAndStaysOpen)
{
    struct Case {
        const char *what;
        std::function<QLineEdit *(TEventDlg &)> field;
        const char *typed;
        int32_t message;
    };
    const Case cases[] = {
        {"a beat that is no number", [](TEventDlg &d) { return d.BeatEditTop; }, "x", 7986},
        {"a length of 0", [](TEventDlg &d) { return d.LengthEdit; }, "0", 7987},
        {"a length that is no number", [](TEventDlg &d) { return d.LengthEdit; }, "abc", 7987},
    };
    for (const Case &c : cases) {
        TEventDlg dialog;
        dialog.SetupNote(*map, 0, 100000, tick, 96, 60, 100, 64);
        QLineEdit *field = c.field(dialog);
        // Answers the message box with 1 and records its text. It has to exist before the dialog
        // runs, or the box would wait for a user.
        TBoxAnswers boxes({1});
        const int result = RunShown(dialog, [&] {
            // setText also puts in text that typed keys might not be able to enter, so the check
            // made by OK itself is reached.
            field->setText(QString::fromLatin1(c.typed));
            QTest::keyClick(dialog.EventOk, Qt::Key_Space);
            EXPECT_TRUE(dialog.isVisible()) << c.what;
            EXPECT_EQ(dialog.focusWidget(), field) << c.what;
            EXPECT_EQ(field->selectedText(), QString::fromLatin1(c.typed)) << c.what;
        });
        // The 3 comes from RunShown closing a dialog that was still open, not from the OK button.
        EXPECT_EQ(result, 3) << c.what;
        ASSERT_EQ(boxes.Shown().size(), 1u) << c.what;
        EXPECT_NE(boxes.Shown()[0].find(TranslateE(c.message)), std::string::npos) << c.what;
    }
}

// Covers the lyric's hex view, where the bytes typed become the text, and the chord's grip, which
// is kept beside the name and joined to it with an @ only in the result.
TEST_F(EventPagesTest, TheTextPagesHexViewAndGrip)
{
    {
        // An invalid group keeps the dialog open with that group selected.
        TEventDlg dialog;
        dialog.SetupLyric(*map, 0, 100000, tick, "Hi");
        EXPECT_EQ(dialog.HexMemo->text(), "48 69 ");
        TBoxAnswers boxes({1});
        const int result = RunShown(dialog, [&] {
            // The middle group has a single digit and is not a whole byte. It is reported and
            // selected together with the space after it.
            dialog.HexMemo->setText("41 4 42");
            QTest::keyClick(dialog.EditTextChord, Qt::Key_Return);
            EXPECT_TRUE(dialog.isVisible());
            EXPECT_EQ(dialog.HexMemo->selectedText(), "4 ");
            // Typed lower-case letters become digits; anything else is refused.
            dialog.HexMemo->setText("");
            // The g is dropped and the a becomes a capital, which leaves 41 6A, the letters "Aj".
            // The second Return is then accepted, so over the whole run just one message was
            // shown.
            QTest::keyClicks(dialog.HexMemo, "4g1 6a ");
            EXPECT_EQ(dialog.HexMemo->text(), "41 6A ");
            QTest::keyClick(dialog.EditTextChord, Qt::Key_Return);
        });
        EXPECT_EQ(result, 1);
        EXPECT_EQ(boxes.Shown().size(), 1u);
        int32_t t;
        std::string text;
        dialog.GetText(t, text);
        EXPECT_EQ(text, "Aj");
    }
    TEventDlg dialog;
    dialog.SetupChord(*map, 0, 100000, tick, "Am@x02210");
    EXPECT_EQ(dialog.EditTextChord->text(), "Am");
    EXPECT_EQ(dialog.GripCode, "x02210");
    EXPECT_TRUE(dialog.GripImage->isVisibleTo(&dialog));
    int32_t t;
    std::string text;
    dialog.GetChord(t, text);
    EXPECT_EQ(text, "Am@x02210");
    // Replaces the grip picker and must be cleared after the click, as the hook is shared by all
    // dialogs. The new code takes the place of the old one while the name "Am" stays.
    TEventDlg::PickGrip = [](TEventDlg &, std::string &code) {
        code = "320003";
        return true;
    };
    QTest::mouseClick(dialog.ChordChangeButton, Qt::LeftButton);
    TEventDlg::PickGrip = nullptr;
    dialog.GetChord(t, text);
    EXPECT_EQ(text, "Am@320003");
    QTest::mouseClick(dialog.ChordDeleteButton, Qt::LeftButton);
    dialog.GetChord(t, text);
    EXPECT_EQ(text, "Am");
}

// A grip chosen in the picker is the chord's grip: its code alone, after the
// name, and the diagram draws it.
TEST_F(EventPagesTest, AGripChosenInThePickerIsDrawnAndFollowsTheName)
{
    QTemporaryDir dir;
    auto savedSettings = std::move(SettingsFile);
    // The settings file lies in a temporary folder and names the two shipped grip libraries, so
    // the real picker has grips to offer whatever the surrounding settings say.
    SettingsFile = std::make_unique<TConfigFile>(dir.path().toStdString() + "/settings.cfd", SettingsFileVersion);
    SettingsFile->SetString(sidGripLibraryFile, std::string(SONAVIA_SHIPPED_DATA) + "/GitLib.glb");
    SettingsFile->SetString(sidUkuleleGripLibrary, std::string(SONAVIA_SHIPPED_DATA) + "/Ukulele.glb");
    std::string picked;
    // Runs in place of the picker's modal loop, on the real picker: it selects the third row and
    // notes the code the picker itself reports, so the test needs no fixed code.
    TGitiDlg::RunModal = [&picked](TGitiDlg &picker) {
        picker.AkkordBox->setCurrentRow(2);
        picked = picker.GetGripCode();
        return int(QDialog::Accepted);
    };
    TEventDlg dialog;
    dialog.SetupChord(*map, 0, 100000, tick, "C");
    QTest::mouseClick(dialog.ChordChangeButton, Qt::LeftButton);
    TGitiDlg::RunModal = nullptr;
    // Hook and settings are put back before the assertion below, because a fatal assertion leaves
    // the function at once.
    SettingsFile = std::move(savedSettings);
    ASSERT_GE(picked.size(), 2u) << "the picker offered no grip";
    EXPECT_EQ(dialog.GripCode, picked);
    int32_t t = 0;
    std::string text;
    dialog.GetChord(t, text);
    EXPECT_EQ(text, "C@" + picked);
    // Draws the same grip with the same call on a white image of the label's size. Both images
    // need the same format, since QImage's comparison also looks at the format and not only at the
    // pixels.
    QImage expected(dialog.GripImage->size(), QImage::Format_ARGB32_Premultiplied);
    expected.fill(Qt::white);
    DrawGuitarGripOnCanvas(&expected, 18, 62, picked, 0.5);
    EXPECT_EQ(dialog.GripImage->pixmap().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied), expected);
}

// A new message starts as F0 F7. From there the test goes through loading a definition, typing
// bytes with OK checking them, and passing on a message that came from the song.
TEST_F(EventPagesTest, SystemExclusiveMessages)
{
    TEventDlg dialog;
    dialog.SetupSysex(*map, 0, 100000, song.get(), 1, tick, nullptr);
    ASSERT_TRUE(dialog.HexEditor);
    EXPECT_EQ(dialog.HexEditor->Buffer().Bytes(), (std::vector<uint8_t>{0xF0, 0xF7}));
    ASSERT_EQ(dialog.SysexListBox->count(), 2);
    EXPECT_EQ(dialog.SysexListBox->item(0)->text(), "GM On\"F0 7E 7F 09 01 F7\"");
    // The 300-byte definition loads whole.
    DoubleClick(dialog.SysexListBox, 1);
    EXPECT_EQ(dialog.HexEditor->Buffer().Count(), 300);
    EXPECT_EQ(dialog.HexEditor->Buffer().Bytes().back(), 0xF7);

    // Typed bytes: F0 first, nothing above 7F inside; F7 is added at the end.
    struct Case {
        const char *typed;
        bool taken;
        const char *named;
        std::vector<uint8_t> message;
    };
    // The text named is the faulty byte and its place counted from 1: in F0 41 80 the 80 is the
    // third, in 41 00 the 41 is the first. 7F is the highest byte allowed inside, and an F7 that
    // was typed is not added a second time.
    const Case cases[] = {
        {"F0417F", true, "", {0xF0, 0x41, 0x7F, 0xF7}},
        {"F04180", false, " 80 (3)", {}},
        {"4100", false, " 41 (1)", {}},
        {"F041F7", true, "", {0xF0, 0x41, 0xF7}},
    };
    for (const Case &c : cases) {
        TEventDlg typed;
        typed.SetupSysex(*map, 0, 100000, song.get(), 1, tick, nullptr);
        TBoxAnswers boxes({1});
        const int result = RunShown(typed, [&] {
            // Removes the F0 F7 of the new message, so the buffer holds just what is typed.
            typed.HexEditor->Clear();
            QTest::keyClicks(typed.HexEditor->HexMemo, QString::fromLatin1(c.typed));
            QTest::keyClick(typed.EventOk, Qt::Key_Space);
        });
        EXPECT_EQ(result, c.taken ? 1 : 3) << c.typed;
        if (c.taken) {
            EXPECT_EQ(typed.GetSysex()->Msg->Data, c.message) << c.typed;
        } else {
            ASSERT_EQ(boxes.Shown().size(), 1u) << c.typed;
            EXPECT_NE(boxes.Shown()[0].find(TranslateE(7985) + c.named), std::string::npos) << boxes.Shown()[0];
        }
    }
    // A message loaded from the song passes unchanged, even with bytes above 7F.
    auto loaded = TSysexMsg::CreateFromBytes(std::vector<uint8_t>{0xF0, 0x43, 0x90, 0xF7}.data(), 4);
    TEventDlg unchanged;
    unchanged.SetupSysex(*map, 0, 100000, song.get(), 1, tick, loaded.get());
    EXPECT_EQ(RunShown(unchanged, [&] { QTest::keyClick(unchanged.EventOk, Qt::Key_Space); }), 1);
    EXPECT_EQ(unchanged.GetSysex()->Msg->Data, loaded->Data);
}

// Saves the editor's bytes under a new name and then under one already taken, each time through
// the real device chooser.
TEST_F(EventPagesTest, SavingAMessageAddsItToTheChosenDevice)
{
    TEventDlg dialog;
    dialog.SetupSysex(*map, 0, 100000, song.get(), 1, tick, nullptr);
    // Has no F7 at the end. The saved definition below has one, so saving completes the message
    // just as OK does.
    dialog.HexEditor->LoadBytes(std::vector<uint8_t>{0xF0, 0x41, 0x10});
    auto save = [&](const char *name) {
        TBoxAnswers boxes({1});
        // Queued before the click, because the click does not return until the chooser is closed.
        // The chooser is then found among the visible top-level windows. If it is still open after
        // Return, the name was refused, and it is closed with 3 so that the click can return.
        QTimer::singleShot(0, [name] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *chooser = qobject_cast<TDeviceWahl *>(w); chooser && chooser->isVisible()) {
                    QTest::keyClicks(chooser->Sysexname, QString::fromLatin1(name));
                    QTest::keyClick(chooser->Sysexname, Qt::Key_Return);
                    if (chooser->isVisible())
                        chooser->done(3);
                }
        });
        QTest::mouseClick(dialog.SysexSaveBtn, Qt::LeftButton);
        // The number of messages shown tells the caller the outcome: 0 for a name that was taken,
        // 1 for one that was refused.
        return boxes.Shown().size();
    };
    EXPECT_EQ(save("Mine"), 0u);
    TOutDevice *synth = Device("Fixture Synth");
    const auto *mine = dynamic_cast<const TSysex *>(synth->FindItemByName(ftSysex, "Mine"));
    ASSERT_TRUE(mine);
    EXPECT_EQ(mine->SysexData, "F0 41 10 F7 ");
    EXPECT_EQ(dialog.SysexListBox->count(), 3);
    EXPECT_TRUE(InstrLib->Modified);
    // A taken name is refused with a message and nothing is added.
    EXPECT_EQ(save("GM On"), 1u);
    EXPECT_EQ(dialog.SysexListBox->count(), 3);
}

// Follows one meta event through the dialog: selected by its type, its data replaced from a
// template, extended by keys and read back.
TEST_F(EventPagesTest, MetaEventTemplates)
{
    // The 24 counts from the start position given to the setup, which also becomes the lowest
    // position allowed.
    TMetaStrCounter entry(24);
    entry.MetaType = 127;
    entry.SetData(std::vector<uint8_t>{1, 2}.data(), 2);
    TEventDlg dialog;
    dialog.SetupMetaEvent(*map, tick, 100000, song.get(), entry);
    EXPECT_EQ(dialog.EventTick, tick + 24);
    EXPECT_EQ(dialog.MinTick, tick);
    ASSERT_EQ(dialog.MetaListBox->count(), 2);
    EXPECT_EQ(dialog.MetaListBox->item(1)->text(), "Sequencer(FF 7F 03 41 42 43)");
    dialog.SelectMetaType(entry);
    EXPECT_EQ(dialog.MetaListBox->currentRow(), 1);
    EXPECT_EQ(dialog.GetMetaType(), 127);
    // Selecting the row by type leaves the event's own data in the editor; only the double click
    // below replaces it with the template's. The template gives its data 41 42 43 without the head
    // FF 7F 03.
    EXPECT_EQ(dialog.HexEditor->Buffer().Bytes(), (std::vector<uint8_t>{1, 2}));
    DoubleClick(dialog.MetaListBox, 1);
    EXPECT_EQ(dialog.HexEditor->Buffer().Bytes(), (std::vector<uint8_t>{0x41, 0x42, 0x43}));
    // Puts the cursor behind the last byte, so the 44 is appended and does not land among the
    // template's bytes.
    QTest::keyClick(dialog.HexEditor->HexMemo, Qt::Key_End);
    QTest::keyClicks(dialog.HexEditor->HexMemo, "44");
    const auto result = dialog.GetMetaEvent();
    EXPECT_EQ(result->Tick, tick + 24);
    EXPECT_EQ(result->MetaType, 127);
    EXPECT_EQ(result->Data, (std::vector<uint8_t>{0x41, 0x42, 0x43, 0x44}));
    // The row clicked is kept for the next dialog.
    QTest::mouseClick(dialog.MetaListBox->viewport(), Qt::LeftButton, {},
                      dialog.MetaListBox->visualItemRect(dialog.MetaListBox->item(0)).center());
    EXPECT_EQ(dialog.GetMetaType(), 6);
}

// Compares one text made from all the pages with the recorded one, so the order of the list below
// is part of the recording. Images are written only when SONAVIA_SAVE_GRABS is set and do not take
// part in the comparison.
TEST_F(EventPagesTest, EveryPageLooksAsRecorded)
{
    TMetaStrCounter meta(0);
    meta.MetaType = 127;
    meta.SetData(std::vector<uint8_t>{0x41, 0x42}.data(), 2);
    const std::vector<std::pair<const char *, std::function<void(TEventDlg &)>>> pages = {
        {"note", [&](TEventDlg &d) { d.SetupNote(*map, 0, 100000, tick, 96, 60, 100, 64); }},
        {"program", [&](TEventDlg &d) { d.SetupProgramChange(*map, 0, 100000, tick, song.get(), 1, "Fixture Synth", 16, nullptr, nullptr); }},
        {"pitchbend", [&](TEventDlg &d) { d.SetupPitchBend(*map, 0, 100000, tick, 512); }},
        {"chord", [&](TEventDlg &d) { d.SetupChord(*map, 0, 100000, tick, "Am@x02210"); }},
        {"lyric", [&](TEventDlg &d) { d.SetupLyric(*map, 0, 100000, tick, "love"); }},
        {"marker", [&](TEventDlg &d) { d.SetupMarker(*map, 0, 100000, tick, "Chorus"); }},
        {"tempo", [&](TEventDlg &d) { d.SetupTempo(*map, 0, 100000, tick, 300); }},
        {"meta", [&](TEventDlg &d) { d.SetupMetaEvent(*map, tick, 100000, song.get(), meta); }},
        {"controller", [&](TEventDlg &d) { d.SetupController(*map, 0, 100000, tick, song.get(), 1, false, 2, 64); }},
        {"key", [&](TEventDlg &d) { d.SetupKeySignature(*map, 0, 100000, tick, 3); }},
        {"sysex", [&](TEventDlg &d) { d.SetupSysex(*map, 0, 100000, song.get(), 1, tick, nullptr); }},
        {"pressure", [&](TEventDlg &d) { d.SetupPressure(*map, 0, 100000, tick, 0xA0, 60, 30); }},
    };
    std::string text;
    for (const auto &[name, setup] : pages) {
        TEventDlg dialog;
        setup(dialog);
        dialog.show();
        text += std::string("== ") + name + "\n" + PageLayoutText(dialog);
        if (!qEnvironmentVariableIsSet("SONAVIA_SAVE_GRABS"))
            continue;
        // The start of a file name rather than a folder: the endings added below give three images
        // for a page.
        const QString folder = qEnvironmentVariable("SONAVIA_SAVE_GRABS") + "/event_" + name;
        dialog.grab().save(folder + ".png");
        for (bool dark : {false, true}) {
            // Palette and font are set before the dialog is built, so that it is created at the
            // large size.
            QApplication::setPalette(dark ? DarkDesktopPalette() : LightDesktopPalette());
            QFont font(QStringLiteral("Liberation Sans"));
            font.setPointSize(16);   // twice the form font: the form at 200 %
            QApplication::setFont(font);
            TEventDlg big;
            setup(big);
            big.show();
            big.grab().save(folder + (dark ? "_dark.png" : "_light.png"));
            // Back to the size and palette from SetUp; otherwise the next page would be measured
            // with the large font and its text would not match the recording.
            QFont small(QStringLiteral("Liberation Sans"));
            small.setPointSize(8);
            QApplication::setFont(small);
            QApplication::setPalette(LightDesktopPalette());
        }
    }
    EXPECT_TRUE(MatchesGoldenText(text, SONAVIA_TEST_DATA "/event_dialog_pages.txt"));
}
