// One key for one remote command: a key learned into one field that another
// field holds moves there, and the other field takes the old key.
#include "dialogs/midisetup/remotekeysdlg.h"

#include "controls/displays/ledcontrols.h"
#include "englishforms.h"

#include <QTest>

#include <array>

namespace {

class RemoteKeyClash : public EnglishFormTest {};

// Play, Continue, Record, Forward, Backward.
std::array<int32_t, 5> Keys(const TStepDlg &dialog)
{
    return {dialog.PlayNum->GetLedValue(), dialog.ContinueNum->GetLedValue(), dialog.RecordNum->GetLedValue(),
            dialog.ForwardNum->GetLedValue(), dialog.BackwardNum->GetLedValue()};
}

} // namespace

// Each case opens a dialog on the default keys, focuses one field, learns a key into it, and then
// confirms to see that the stored settings match the fields.
TEST_F(RemoteKeyClash, AKeyHeldByAnotherCommandSwapsWithTheFocusedOne)
{
    struct Case {
        const char *name;
        // A pointer to member, because the dialog it is applied to is built anew for each case.
        TLEDNumComponent *TStepDlg::*field;
        uint8_t key;
        std::array<int32_t, 5> expected;
    };
    // The defaults: 95, 93, 91, 94, 92.
    const Case cases[] = {
        {"Record's key into Play", &TStepDlg::PlayNum, 91, {91, 93, 95, 94, 92}},
        {"Play's key into Backward", &TStepDlg::BackwardNum, 95, {92, 93, 91, 94, 95}},
        {"a field's own key", &TStepDlg::ForwardNum, 94, {95, 93, 91, 94, 92}},
        {"a key no command has", &TStepDlg::ContinueNum, 40, {95, 40, 91, 94, 92}},
    };
    for (const Case &c : cases) {
        TStepDlg dialog;
        dialog.show();
        (dialog.*c.field)->setFocus();
        // The key goes into the second byte: 91 is 0x5B, which gives 0x405B90.
        dialog.LearnKey(0x400090u | uint32_t(c.key) << 8);
        EXPECT_EQ(Keys(dialog), c.expected) << c.name;
        QTest::keyClick(&dialog, Qt::Key_Return);
        // In the order of Keys(), so one index serves both.
        const int32_t settings[] = {7080, 7081, 7082, 7083, 7084};
        for (size_t i = 0; i < 5; ++i)
            EXPECT_EQ(SettingsFile->GetInteger(settings[i], -1), c.expected[i]) << c.name << " " << i;
        // Return stored the changed keys, so the defaults are put back for the next case.
        const int32_t defaults[] = {95, 93, 91, 94, 92};
        for (size_t i = 0; i < 5; ++i)
            SettingsFile->SetInteger(settings[i], defaults[i]);
    }
}
