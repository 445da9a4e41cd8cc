// The MIDI set-up dialogs' forms as laid out in English, each with its
// no-sequencer line where it plays, compared with their recorded layouts.
#include "dialogs/devices/devicelistdlg.h"
#include "dialogs/devices/devicewizdlg.h"
#include "dialogs/midisetup/metaeventdlg.h"
#include "dialogs/midisetup/metronomdlg.h"
#include "dialogs/midisetup/midiindlg.h"
#include "dialogs/midisetup/remotekeysdlg.h"
#include "dialogs/midisetup/thrudlg.h"
#include "dialogs/midisetup/timecodedlg.h"

#include "englishforms.h"
#include "song/instruments/devices.h"
#include "song/instruments/instrlib.h"
#include "song/instruments/metalib.h"
#include "song/instruments/midisetup.h"
#include "support/golden.h"

namespace {

using midisetup::TPortRow;

// The fixture holds the data that the forms show: a library with one device, one meta event, a
// thru instrument, a metronome, a sync and fixed port lists. The values are fixed so that the
// recorded layouts do not depend on the ports of the machine.
class MidiSetupLayoutTest : public EnglishFormTest {
protected:
    void SetUp() override
    {
        EnglishFormTest::SetUp();
        library_ = std::make_unique<TInstrLib>("Studio.lbr", 0);
        auto device = std::make_unique<TOutDevice>("General Midi", 1, dtGeneralMidi, false);
        device->AddGMFamilies();
        device->AddGMDrumset();
        // The port name matches the first output row below, so the device refers to a port that is
        // present.
        device->DevSzPName = "Synth";
        std::unique_ptr<TDevice> added = std::move(device);
        library_->AddDevice(added);
        metas_.Events.Add(TMetaEvent::Create("Text", 1, "FF[Meta]01[Type]01[Length]41[A]"));
    }

    std::unique_ptr<TInstrLib> library_;
    TMetaLibrary metas_{std::string()};
    TInDevice in_{"Midi In"};
    TThruInstr thru_;
    TMetronome metronome_;
    TMIDISync sync_;
    const std::vector<TPortRow> out_{{0, "Synth", false}, {1, "Cable:Out 1", true}};
    const std::vector<TPortRow> inPorts_{{0, "Cable:In 1", true}};
};

} // namespace

TEST_F(MidiSetupLayoutTest, EachFormKeepsItsLayout)
{
    // Both instruments exist in the library built by SetUp, so the forms show them and not their
    // fallbacks.
    thru_.Instr = TInstrDef("General Midi", "Piano", "acoustic Grand Piano");
    metronome_.Instr = TInstrDef("General Midi", "GM Drumset", "Side Stick");
    // The table holds functions and not finished forms, because a form is built once for the
    // checks here and the same function is passed on for the pictures.
    const std::pair<const char *, std::function<std::unique_ptr<QWidget>()>> forms[] = {
        {"midi_in", [this] {
             auto dialog = std::make_unique<TMidiInDlg>(*library_, inPorts_, nullptr, true);
             dialog->ShowDevice(in_);
             return std::unique_ptr<QWidget>(std::move(dialog));
         }},
        {"device_list",
         [this] { return std::unique_ptr<QWidget>(std::make_unique<TMIDIOutChangeDlg>(*library_, out_, nullptr, true)); }},
        {"device_wizard", [this] { return std::unique_ptr<QWidget>(std::make_unique<TDeviceWizDlg>(out_, nullptr, true)); }},
        {"midi_thru", [this] {
             auto dialog = std::make_unique<TMidiThruDlg>(library_.get(), nullptr, true);
             dialog->ShowThruInstrument(thru_);
             return std::unique_ptr<QWidget>(std::move(dialog));
         }},
        {"metronome", [this] {
             return std::unique_ptr<QWidget>(std::make_unique<TMetronomDlg>(library_.get(), metronome_, nullptr, true));
         }},
        {"meta_events", [this] { return std::unique_ptr<QWidget>(std::make_unique<TMetaEventDlg>(metas_)); }},
        {"time_code", [this] {
             auto dialog = std::make_unique<TMidiTimeCodeDlg>(out_, inPorts_, nullptr, true);
             dialog->ShowSync(sync_);
             return std::unique_ptr<QWidget>(std::move(dialog));
         }},
        {"remote_keys", [] { return std::unique_ptr<QWidget>(std::make_unique<TStepDlg>(nullptr, true)); }},
    };
    for (const auto &[name, make] : forms) {
        std::unique_ptr<QWidget> form = make();
        form->show();
        // The templates play nothing: no line there.
        auto *line = form->findChild<QLabel *>(QStringLiteral("NoSequencerLine"));
        // The test stops at the first mismatch. Each form but the meta events is built with its
        // no-sequencer line switched on, so it must have the label.
        ASSERT_EQ(line != nullptr, std::string(name) != "meta_events") << name;
        if (line) {
            EXPECT_TRUE(line->isVisible()) << name;
            // A line below the lower edge of the form would count as visible and still be cut off,
            // so its position is checked as well.
            EXPECT_LE(line->geometry().bottom(), form->height()) << name;
        }
        // The file name is put together from the form's name: "midi_in" is compared with
        // midisetup_midi_in_form.txt.
        EXPECT_TRUE(MatchesGoldenText(FormLayoutText(*form),
                                      SONAVIA_TEST_DATA "/midisetup_" + std::string(name) + "_form.txt"))
            << name;
        SaveFormGrabs(QString::fromLatin1(name), make);
    }
}
