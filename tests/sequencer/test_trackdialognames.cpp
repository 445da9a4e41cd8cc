// The track dialog's names: the number it offers for an unused track and the
// instrument's name it puts in while the user has not typed one are the
// program's; a name the user types, or one the track had, is the track's.
#include "sequencer/arrangement/trackdialog.h"

#include "controls/buttons/textbttn.h"
#include "song/document/track.h"
#include "song/instruments/instrdef.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

TEST(TrackDialogNames, TheNamesTheDialogPutsInAreThePrograms)
{
    struct Case {
        const char *what;
        bool unused;              // the track is unused: the dialog offers "Instr 3"
        std::string madeUp;       // the track's name was made up before
        bool pickInstrument;      // an instrument is chosen, named "Vibraphone"
        const char *typed;        // what the user types over the name; null: nothing
        std::string name;         // the track's name after OK
        bool nameMadeUp;
    };
    const Case cases[] = {
        {"an unused track's number", true, "", false, nullptr, "Instr 3", true},
        {"an unused track named after its instrument", true, "", true, nullptr, "Vibraphone", true},
        {"a name the user typed", true, "", true, "Solo", "Solo", false},
        {"a made-up name left as it was", false, "Piano", true, nullptr, "Piano", true},
        {"a name of the user's left as it was", false, "", true, nullptr, "Piano", false},
        {"a made-up name typed over", false, "Piano", false, "Lead", "Lead", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TTrackHeader track(3);
        track.TrackName = "Piano";
        track.MadeUpName = c.madeUp;
        track.Condition = c.unused ? TTrackHeader::NTC_NoneOnly : 0;
        TTrackDialog dialog(nullptr, nullptr);
        if (c.pickInstrument)
            dialog.PickInstrument = [](TInstrDef &names, int &kind, const std::string &, int, int) {
                names.DeviceName = "GM";
                names.FamilyName = "Chromatic Percussion";
                names.InstrName = "Vibraphone";
                kind = 1;
                return true;
            };
        dialog.Setup(track, 3);
        dialog.show();
        if (c.pickInstrument)
            QTest::mouseClick(dialog.BitBtn1, Qt::LeftButton);
        if (c.typed) {
            dialog.TrackNameEdit->selectAll();
            QTest::keyClicks(dialog.TrackNameEdit, c.typed);
        }
        dialog.Apply(track);
        EXPECT_EQ(track.TrackName, c.name);
        EXPECT_EQ(track.NameMadeUp(), c.nameMadeUp);
    }
}
