// The user's naming of B natural, "H" or "B", chosen at the first start: every
// window that names a key or a note follows it, in English and in German. A
// song opened through the main window is set to B major through the initial
// key dialog; then each window is opened through its menu item and the names
// of B natural it shows are read: the key names the small staves paint, the
// lines of the transposition lists, the analyser's key lines, the tuning
// names of the guitar strings and the key list of the new-song wizard.
#include "modaldriver.h"
#include "savegrabs.h"
#include "shellfixture.h"
#include "desktoppalettes.h"

#include "controls/displays/tunegroup.h"
#include "controls/sliders/alscrollbar.h"
#include "dialogs/scoredialogs/tabdlg.h"
#include "document/song.h"
#include "foundation/codepage.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/settingsids.h"
#include "foundation/translate.h"
#include "platform/canvas/recordingcanvas.h"
#include "scoreeditor/forms/scoreform.h"
#include "sequencer/eventlist/eventdlg.h"
#include "settings/scoreoptionsdlg.h"
#include "settings/transppage.h"
#include "shell/dialogs/midianalyserdlg.h"
#include "shell/dialogs/songwizarddlg.h"
#include "shell/dialogs/transposedlg.h"
#include "shell/song/songform.h"
#include "song/maps/keysigmap.h"
#include "styles/windows/styleplayerdlg.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QSpinBox>
#include <QTest>

#include <functional>
#include <sstream>

namespace {

// The key name a small staff paints beside its key signature.
std::string PaintedKeyName(TTuneGroup &staff)
{
    TRecording_Canvas canvas;
    staff.Paint(canvas);
    std::istringstream lines(canvas.Text());
    std::string line;
    const std::string start = "TextOut 1,32 \"";
    while (std::getline(lines, line))
        if (line.rfind(start, 0) == 0) {
            std::string name = line.substr(start.size(), line.find('"', start.size()) - start.size());
            while (!name.empty() && name.back() == ' ')
                name.pop_back();
            return name;
        }
    return "(none)";
}

// The key a line of a transposition list names: the text after "+13 ".
std::string TransposeLineName(const QListWidget &list, int row)
{
    return row < list.count() ? FromQString(list.item(row)->text().mid(4).trimmed()) : "(none)";
}

// The lines of B natural (+13, -11, -23 semitones) and of B flat (+2).
constexpr int BNaturalLines[] = {11, 35, 47};
constexpr int BFlatLine = 22;

struct TShown {
    std::vector<std::string> BNatural;   // every name of B natural a window showed
    std::vector<std::string> BFlat;      // the transposition lists' name of B flat
};

void ReadTransposeList(const QListWidget &list, TShown &shown)
{
    for (int row : BNaturalLines)
        shown.BNatural.push_back(TransposeLineName(list, row));
    shown.BFlat.push_back(TransposeLineName(list, BFlatLine));
}

} // namespace

class KeyNameChoice : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        song_ = OpenInWindow("bach_846.mid", "bmajor.tsn");
        ASSERT_NE(song_, nullptr);
        Form().SwitchView(3);
        // B major as the song's key, chosen on the initial key dialog's scroll bar.
        TModalDriver driver({[](QWidget &widget) {
            auto *dialog = qobject_cast<TEventDlg *>(&widget);
            if (!dialog)
                return static_cast<QDialog &>(widget).reject();
            for (int i = 0; i < 13; ++i)
                QTest::keyClick(dialog->TonartScrollBar, Qt::Key_Right);
            QTest::keyClick(dialog->TonartScrollBar, Qt::Key_Return);
        }});
        window_->Action("Tonart")->trigger();
        ASSERT_TRUE(driver.Done());
        ASSERT_EQ(song_->TuneList.GetFirstKey(), 13);
    }
    void TearDown() override
    {
        TScoreForm::RunScoreOptions = nullptr;
        QApplication::setPalette(LightDesktopPalette());
        ShellTest::TearDown();
    }
    TSongForm &Form() { return *qobject_cast<TSongForm *>(window_->SongWindow()); }
    void UseLanguage(char letter)
    {
        SettingsFile->SetString(sidLanguageLetter, std::string(1, letter));
        LoadLanguage();
        window_->RefreshLanguage();
    }
    // Runs the menu item with the step reading its dialog; false when no dialog came.
    bool Open(const char *item, const std::function<void(QWidget &)> &step)
    {
        TModalDriver driver({[&](QWidget &widget) {
            step(widget);
            if (widget.isVisible())
                static_cast<QDialog &>(widget).reject();
        }});
        QAction *action = window_->Action(item);
        if (!action || !action->isEnabled())
            return false;
        action->trigger();
        return driver.Done();
    }

    TTapeSong *song_ = nullptr;
};

TEST_F(KeyNameChoice, EveryWindowNamesBAsTheUserChose)
{
    using TRead = std::function<void(QWidget &, TShown &)>;
    const struct TRow {
        const char *item;
        size_t names;   // the names of B natural the window shows
        TRead read;
    } rows[] = {
        {"Tonart", 1,
         [](QWidget &w, TShown &s) { s.BNatural.push_back(PaintedKeyName(*qobject_cast<TEventDlg *>(&w)->KeyDisplay)); }},
        // The key change offers B major by both its numbers: each has the user's name.
        {"TonartInsert", 3,
         [](QWidget &w, TShown &s) {
             auto &dialog = *qobject_cast<TTransponierenDlg *>(&w);
             s.BNatural.push_back(PaintedKeyName(*dialog.VonTune));
             s.BNatural.push_back(PaintedKeyName(*dialog.NachTune));
             QTest::keyClick(dialog.TransposeScrollBar, Qt::Key_Right);
             s.BNatural.push_back(dialog.SelectedKey() == 14 ? PaintedKeyName(*dialog.NachTune) : "(not 14)");
         }},
        {"GlobalesTranspose", 3,
         [](QWidget &w, TShown &s) {
             auto &dialog = *qobject_cast<TTransponierenDlg *>(&w);
             s.BNatural.push_back(PaintedKeyName(*dialog.VonTune));
             s.BNatural.push_back(PaintedKeyName(*dialog.NachTune));
             // An octave down names B again.
             for (int i = 0; i < 12; ++i)
                 QTest::keyClick(dialog.TransposeScrollBar, Qt::Key_Left);
             s.BNatural.push_back(dialog.GetTransposition() == -12 ? PaintedKeyName(*dialog.NachTune) : "(not -12)");
         }},
        {"MIDIAnalyserMenu", 2,
         [](QWidget &w, TShown &s) {
             auto &dialog = *qobject_cast<TMIDIAnalyserDlg *>(&w);
             const std::string label = TranslateE(13512);
             for (const std::string &line : dialog.Lines())
                 if (line.rfind(label, 0) == 0)
                     s.BNatural.push_back(line.substr(line.find('\xA6') + 1));
             dialog.MainMsgListBox->setCurrentRow(5);
             for (int i = 0; i < dialog.EventListBox->count(); ++i) {
                 const QString text = dialog.EventListBox->item(i)->text().trimmed();
                 if (text.contains(ToQString(label)))
                     s.BNatural.push_back(FromQString(text.section(QLatin1Char(' '), -1)));
             }
         }},
        // The library's first set is the guitar: its B string, by its name in the small octave.
        {"GuitarTABLib", 1,
         [](QWidget &w, TShown &s) {
             auto &dialog = *qobject_cast<TTabDlg *>(&w);
             for (size_t i = 0; i < dialog.saite.size(); ++i)
                 if (dialog.saite[i]->isVisibleTo(&dialog) && dialog.saite[i]->value() % 12 == 11)
                     s.BNatural.push_back(FromQString(dialog.o_name[i]->text().toUpper().remove(QLatin1Char('\''))));
         }},
        // The wizard: the tracks' transposition list, then the key list and its staff.
        {"neuerSong", 5,
         [](QWidget &w, TShown &s) {
             auto &wizard = *qobject_cast<TSongWizardDlg *>(&w);
             wizard.SingelInstrumentBtnClick();
             wizard.NextBtnClick();
             ReadTransposeList(*wizard.li5_instrument, s);
             wizard.NextBtnClick();
             wizard.TonartComboBox->setCurrentIndex(12);
             QTest::keyClick(wizard.TonartComboBox, Qt::Key_Down);
             s.BNatural.push_back(FromQString(wizard.TonartComboBox->currentText().section(QLatin1Char(' '), 0, 0)));
             s.BNatural.push_back(PaintedKeyName(*wizard.TaktartGroup));
         }},
    };
    for (const char language : {'e', 'd'})
        for (const bool noteH : {false, true}) {
            const std::string b = noteH ? "H" : "B";
            // B flat is "Bb" wherever B natural is "B"; where it is "H" the language names it.
            const std::string flat = noteH && language == 'd' ? "B" : "Bb";
            SCOPED_TRACE(std::string(1, language) + " " + b);
            UseLanguage(language);
            SettingsFile->SetBoolean(sidChordRootH, noteH);
            for (const TRow &row : rows) {
                TShown shown;
                EXPECT_TRUE(Open(row.item, [&](QWidget &w) { row.read(w, shown); })) << row.item;
                EXPECT_EQ(shown.BNatural, std::vector<std::string>(row.names, b)) << row.item;
                EXPECT_EQ(shown.BFlat, std::vector<std::string>(shown.BFlat.size(), flat)) << row.item;
            }
            // The score options' transposition page: the song's key and the list.
            TShown shown;
            TScoreForm::RunScoreOptions = [&](TScoreOptionsDlg &dialog) {
                dialog.show();
                auto *page = dialog.findChild<TScoreOption_Transp_Frame *>();
                if (!page)
                    return int(QDialog::Rejected);
                shown.BNatural.push_back(PaintedKeyName(*page->OriginTuneGroup));
                ReadTransposeList(*page->TransposeList, shown);
                // An octave down: the staff stays in B.
                page->TransposeList->setCurrentRow(36);
                shown.BNatural.push_back(PaintedKeyName(*page->NewTuneGroup));
                return int(QDialog::Rejected);
            };
            window_->Action("KeyTransponieren")->trigger();
            TScoreForm::RunScoreOptions = nullptr;
            EXPECT_EQ(shown.BNatural, std::vector<std::string>(5, b)) << "score options";
            EXPECT_EQ(shown.BFlat, std::vector<std::string>{flat}) << "score options";
            // The style player's chord buttons.
            EXPECT_EQ(TStyleChordGrid::Caption(11, 0), b);
            EXPECT_EQ(TStyleChordGrid::Caption(10, 2), "A#7");
        }
}

// To look at: the transposition dialog and the wizard's key page in both
// namings, light and dark, at ratio 1 and 2 (SONAVIA_SAVE_GRABS=folder).
TEST_F(KeyNameChoice, TheKeyDialogsToLookAt)
{
    if (!SavingGrabs())
        GTEST_SKIP() << "pictures only";
    UseLanguage('d');
    for (const bool dark : {false, true})
        for (const bool noteH : {false, true}) {
            QApplication::setPalette(dark ? DarkDesktopPalette() : LightDesktopPalette());
            SettingsFile->SetBoolean(sidChordRootH, noteH);
            const QString suffix = QStringLiteral("%1_%2").arg(noteH ? "h" : "b", dark ? "dark" : "light");
            EXPECT_TRUE(Open("TonartInsert", [&](QWidget &w) {
                QTest::keyClick(qobject_cast<TTransponierenDlg *>(&w)->TransposeScrollBar, Qt::Key_Right);
                SaveGrabs(w, QStringLiteral("keyname_keychange_") + suffix);
            }));
            EXPECT_TRUE(Open("neuerSong", [&](QWidget &w) {
                auto &wizard = *qobject_cast<TSongWizardDlg *>(&w);
                wizard.SingelInstrumentBtnClick();
                wizard.NextBtnClick();
                wizard.TrackPageControl->setCurrentIndex(1);
                wizard.li5_instrument->setCurrentRow(BNaturalLines[0]);
                SaveGrabs(w, QStringLiteral("keyname_wizardtracks_") + suffix);
                wizard.NextBtnClick();
                wizard.TonartComboBox->setCurrentIndex(12);
                QTest::keyClick(wizard.TonartComboBox, Qt::Key_Down);
                SaveGrabs(w, QStringLiteral("keyname_wizardkey_") + suffix);
            }));
        }
}
