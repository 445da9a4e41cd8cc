// What the MIDI set-up dialogs show in full: the output device list's line
// about the missing ALSA sequencer, the library dialogs' titles with the
// library's file name rather than its path, and the meta-event library's
// type captions, in English at the form font and at a 13-point font.
#include "dialogs/devices/devicelistdlg.h"
#include "dialogs/midisetup/metaeventdlg.h"
#include "dialogs/midisetup/midiindlg.h"

#include "controls/buttons/radiobttn.h"
#include "englishforms.h"
#include "song/instruments/devices.h"
#include "song/instruments/instrlib.h"
#include "song/instruments/metalib.h"
#include "song/instruments/midisetup.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>

namespace {

using midisetup::TPortRow;

class MidiSetupDetails : public EnglishFormTest {
protected:
    void SetUp() override
    {
        EnglishFormTest::SetUp();
        library_ = std::make_unique<TInstrLib>("/home/musician/Documents/sonavia/My Studio.lbr", 0);
        auto device = std::make_unique<TOutDevice>("General Midi", 1, dtGeneralMidi, false);
        device->AddGMFamilies();
        device->AddGMDrumset();
        std::unique_ptr<TDevice> added = std::move(device);
        library_->AddDevice(added);
    }
    // The desktop font of the points, as the forms take it when they are made.
    static void UseFont(int points)
    {
        QFont font(QStringLiteral("Liberation Sans"));
        font.setPointSize(points);
        QApplication::setFont(font);
    }

    std::unique_ptr<TInstrLib> library_;
    const std::vector<TPortRow> out_{{0, "Synth", false}, {1, "Cable:Out 1", true}};
    const std::vector<TPortRow> in_{{0, "Cable:In 1", true}};
};

} // namespace

TEST_F(MidiSetupDetails, TheOutputDevicesLineAboutTheSequencerShowsWhole)
{
    for (int points : {8, 13}) {
        SCOPED_TRACE(std::to_string(points) + " points");
        UseFont(points);
        TMIDIOutChangeDlg dialog(*library_, out_, nullptr, true);
        dialog.show();
        QLabel &line = *dialog.NoSequencerLine;
        ASSERT_TRUE(line.isVisible());
        // Wide enough or wrapped into lines it has the height for, and inside the form.
        EXPECT_GE(line.height(), line.heightForWidth(line.width())) << line.width() << "x" << line.height();
        const QFontMetrics metrics(line.font());
        const int longestWord = metrics.horizontalAdvance(QStringLiteral("synthesizer"));
        EXPECT_GE(line.width(), longestWord);
        EXPECT_LE(line.geometry().right(), dialog.width());
        EXPECT_LE(line.geometry().bottom(), dialog.height());
        // Nothing else of the form lies under it.
        for (QWidget *other : dialog.findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (other != &line && other->isVisible())
                EXPECT_FALSE(other->geometry().intersects(line.geometry())) << other->metaObject()->className();
    }
}

TEST_F(MidiSetupDetails, LibraryDialogsNameTheLibraryByItsFileName)
{
    TMIDIOutChangeDlg out(*library_, out_, nullptr, true);
    EXPECT_EQ(out.windowTitle().toStdString(), out.BaseCaption + " - My Studio.lbr");
    EXPECT_EQ(out.windowFilePath().toStdString(), library_->LibName);
    TInDevice device("Midi In");
    TMidiInDlg in(*library_, in_, nullptr, true);
    in.ShowDevice(device);
    EXPECT_EQ(in.windowTitle().toStdString(), in.BaseCaption + " - My Studio.lbr");
}

TEST_F(MidiSetupDetails, TheMetaEventTypesShowTheirWholeCaptions)
{
    TMetaLibrary metas{std::string()};
    metas.Events.Add(TMetaEvent::Create("Text", 1, "FF[Meta]01[Type]01[Length]41[A]"));
    for (int points : {8, 13}) {
        SCOPED_TRACE(std::to_string(points) + " points");
        UseFont(points);
        TMetaEventDlg dialog(metas);
        dialog.show();
        std::vector<TC2_RadioBttn *> buttons(std::begin(dialog.MetaInfoTyp), std::end(dialog.MetaInfoTyp));
        buttons.push_back(dialog.MetaInfoTyp_Spez);
        for (size_t i = 0; i < buttons.size(); ++i) {
            const TC2_RadioBttn &button = *buttons[i];
            SCOPED_TRACE(button.Caption());
            EXPECT_GE(button.width(), button.sizeHint().width());
            EXPECT_LE(button.geometry().right(), dialog.GroupBox13->width());
            EXPECT_LE(button.geometry().bottom(), dialog.GroupBox13->height());
            for (size_t j = 0; j < i; ++j)
                EXPECT_FALSE(button.geometry().intersects(buttons[j]->geometry())) << buttons[j]->Caption();
        }
        // The own type's button and its number beside the others.
        for (const TC2_RadioBttn *button : buttons) {
            EXPECT_FALSE(button->geometry().intersects(dialog.MetaInfoTyp_User->geometry())) << button->Caption();
            EXPECT_FALSE(button->geometry().intersects(dialog.MetaTypeScroller->geometry())) << button->Caption();
        }
        EXPECT_LE(dialog.MetaTypeScroller->geometry().right(), dialog.GroupBox13->width());
        EXPECT_LE(dialog.MetaTypeScroller->geometry().bottom(), dialog.GroupBox13->height());
    }
}
