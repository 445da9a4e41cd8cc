// The insert and delete bars dialog on real songs: captions and groups of
// every mode, the proposals, the results, the settings OK writes, counts
// that keep OK disabled, the time-signature check, the keyboard, and how it
// looks.
#include "dialogs/songdialogs/deleteinsertbarsdlg.h"

#include "controls/basiccontrol.h"
#include "controls/buttons/bitbttn.h"
#include "controls/buttons/checkbox.h"
#include "controls/edits/combobox.h"
#include "controls/panels/groupbox.h"
#include "controls/buttons/radiobttn.h"
#include "document/midifiles/smfimport.h"
#include "document/song.h"
#include "editing/song/songtimeline.h"
#include "foundation/codepage.h"
#include "foundation/configfile.h"
#include "foundation/filetypes.h"
#include "foundation/globals.h"
#include "foundation/translate.h"
#include "platform/canvas/recordingcanvas.h"
#include "song/document/part.h"
#include "song/events/collections.h"
#include "song/document/track.h"
#include "song/maps/timesigmap.h"
#include "desktoppalettes.h"
#include "support/golden.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <cctype>
#include <map>

namespace {

// Ends in a slash because the tests append a bare language file name to it.
const std::string BarsProgramFolder = std::string(SONAVIA_PROGRAM_DIR) + "/";

// Reads one song from the scores folder the way the program imports it. A failed import is
// recorded with EXPECT, not ASSERT, since ASSERT needs a function returning void; the song comes
// back either way, so a bad file shows first as a failure naming it and then as failures in the
// test itself.
std::unique_ptr<TTapeSong> ReadSong(const std::string &name)
{
    const std::string path = std::string(SONAVIA_SCORES_DATA) + "/" + name;
    auto song = std::make_unique<TTapeSong>(path);
    TSmfImportOptions options;
    options.Read.KaraokeFile = FileTypeOfName(path) == ftKaraoke;
    TSmfImport reader(*song, options, nullptr);
    EXPECT_TRUE(reader.ImportFile(path).Ok()) << name;
    song->MakeResolutionCurrent();
    return song;
}

// Swaps the application font, the palette and the two global configuration files for known ones
// and puts them back afterwards. GoogleTest builds a new fixture for each test, so no test sees
// the settings another one wrote. The song is read by its member initializer, thus before SetUp
// runs and before the test's own settings file is in place.
class BarsDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedFont_ = QApplication::font();
        savedPalette_ = QApplication::palette();
        // A fixed family and size, because control sizes follow the font and end up in the golden
        // recording.
        QFont font(QStringLiteral("Liberation Sans"));
        font.setPointSize(8);
        QApplication::setFont(font);
        QApplication::setPalette(LightDesktopPalette());
        // Moving leaves the global pointers null until the two assignments below, so nothing that
        // reads settings or captions may run in between.
        savedSettings_ = std::move(SettingsFile);
        savedLanguage_ = std::move(LanguageFile);
        // This file is never loaded, so a test starts without stored settings and sees the
        // dialog's defaults, such as paste mode "insert". The language file below does need its
        // Load, because the expected captions are looked up through it.
        SettingsFile = std::make_unique<TConfigFile>(dir.path().toStdString() + "/settings.cfd", SettingsFileVersion);
        LanguageFile = std::make_unique<TConfigFile>(BarsProgramFolder + "s_vanto_gb.cfd", LanguageFileVersion);
        LanguageFile->Load();
    }
    void TearDown() override
    {
        QApplication::setFont(savedFont_);
        QApplication::setPalette(savedPalette_);
        // The assignments destroy the test's own configuration files. The temporary folder still
        // exists here, since members are destroyed after TearDown.
        SettingsFile = std::move(savedSettings_);
        LanguageFile = std::move(savedLanguage_);
    }
    static std::string Text(const QLabel *label) { return FromQString(label->text()); }
    // The count typed as a user types it.
    static void TypeCount(TDeleteInsertBarsDlg &dlg, const char *text)
    {
        // The Backspace empties the field before typing. Without it the case "" would type nothing
        // and leave the former count standing, still selected.
        dlg.nTakteEdit->setFocus();
        dlg.nTakteEdit->selectAll();
        QTest::keyClick(dlg.nTakteEdit, Qt::Key_Backspace);
        QTest::keyClicks(dlg.nTakteEdit, QString::fromLatin1(text));
    }

    QTemporaryDir dir;
    std::unique_ptr<TTapeSong> song = ReadSong("bach_846.mid");

private:
    QFont savedFont_;
    QPalette savedPalette_;
    std::unique_ptr<TConfigFile> savedSettings_;
    std::unique_ptr<TConfigFile> savedLanguage_;
};

TEST_F(BarsDlgTest, EveryModeShowsItsCaptionLabelsAndGroups)
{
    struct Case {
        int Mode;
        // Message numbers passed to TranslateE, not positions or counts. The four flags after them
        // tell which of the signature choice and the three option groups the mode shows.
        int32_t Caption, Position, Count;
        bool Signature, Song, Score, Paste;
    };
    const Case cases[] = {
        {1, 8043, 8005, 8937, true, false, false, false},   {2, 8045, 8001, 8007, false, false, false, false},
        {3, 8044, 8001, 8006, true, false, false, false},   {4, 8017, 8001, 8018, false, true, false, false},
        {5, 8015, 8001, 8016, false, true, false, false},   {6, 8021, 8024, 8022, false, false, false, true},
        {8, 8009, 8001, 8007, false, false, false, false},  {9, 8011, 8010, 8012, true, false, false, false},
        {13, 8023, 8024, 8022, false, false, false, true},  {16, 8032, 8010, 8012, true, false, false, false},
        {17, 8033, 8010, 8014, true, false, false, false},  {18, 8036, 8001, 8018, false, false, true, false},
        {21, 8031, 8001, 8937, true, false, false, false},  {22, 8039, 8001, 8007, false, false, false, false},
        {24, 8041, 8001, 8016, false, false, true, false},  {25, 8042, 8024, 8022, false, false, false, true},
    };
    for (const Case &c : cases) {
        TDeleteInsertBarsDlg dlg;
        // The -1 for the track, the null part and the two -1 at the end mean no track, no part and
        // no marked range, so the dialog proposes from the position, bar 3, alone.
        dlg.Setup(*song, song->TaktArtList.BarToTick(3), c.Mode, -1, nullptr, -1, -1);
        EXPECT_EQ(FromQString(dlg.windowTitle()), TranslateE(c.Caption)) << c.Mode;
        EXPECT_EQ(Text(dlg.VorTaktLabel), TranslateE(c.Position)) << c.Mode;
        EXPECT_EQ(Text(dlg.InsertLabel), TranslateE(c.Count)) << c.Mode;
        // The dialog is never shown in this test, so isVisible would be false for every control.
        // isVisibleTo tells whether the control would appear once the dialog does.
        EXPECT_EQ(dlg.TaktArtComboBox->isVisibleTo(&dlg), c.Signature) << c.Mode;
        EXPECT_EQ(dlg.SequenzerOptionBox->isVisibleTo(&dlg), c.Song) << c.Mode;
        EXPECT_EQ(dlg.ScoreOptionBox->isVisibleTo(&dlg), c.Score) << c.Mode;
        EXPECT_EQ(dlg.InsertOptionBox->isVisibleTo(&dlg), c.Paste) << c.Mode;
        // The proposed count is 1 for the paste modes 6, 13 and 25 and for the modes 9, 16 and 17,
        // otherwise 2. Mode 3 has a signature choice but lies below 9 and gives 2; mode 21 is
        // excluded by name and gives 2 as well.
        EXPECT_EQ(dlg.GetBarCount(), c.Paste ? 1 : c.Signature && c.Mode >= 9 && c.Mode != 21 ? 1 : 2) << c.Mode;
        // The buttons lie inside the form, below every shown group.
        EXPECT_LE(dlg.HelpBtn->geometry().bottom(), dlg.height()) << c.Mode;
        for (TC2_WOXGroupBox *box : {dlg.SequenzerOptionBox, dlg.ScoreOptionBox, dlg.InsertOptionBox})
            if (box->isVisibleTo(&dlg))
                EXPECT_LT(box->geometry().bottom(), dlg.OkBtn->geometry().top()) << c.Mode;
    }
}

// The accelerator letter of a caption ("&&" is a plain ampersand), or 0.
char AcceleratorOf(const std::string &caption)
{
    // Written as i + 1 < size so that an empty caption does not wrap around, as size - 1 would,
    // and so that a lone "&" at the end counts as no accelerator.
    for (size_t i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != '&')
            continue;
        // In "A && &B" the first "&" is followed by another, so both are skipped; the one before
        // "B" then returns 'b'. The cast to unsigned char is needed because tolower is undefined
        // for negative values, which letters outside ASCII can have.
        if (caption[i + 1] != '&')
            return char(std::tolower(static_cast<unsigned char>(caption[i + 1])));
        ++i;
    }
    return 0;
}

// Runs every listed mode in both languages, because a letter that is free in one translation can
// be taken in the other. Letters are compared in lower case, as the keyboard does not tell "&C"
// from "&c" either.
TEST_F(BarsDlgTest, NoTwoShownControlsShareAnAccelerator)
{
    for (const char *language : {"s_vanto_gb.cfd", "s_vanto_d.cfd"})
    for (int mode : {1, 2, 3, 4, 5, 6, 8, 9, 13, 16, 17, 18, 21, 22, 24, 25}) {
        // Loaded before the dialog is built, so that its captions come from this language.
        // TearDown puts the former global file back.
        LanguageFile = std::make_unique<TConfigFile>(BarsProgramFolder + language, LanguageFileVersion);
        LanguageFile->Load();
        TDeleteInsertBarsDlg dlg;
        dlg.Setup(*song, song->TaktArtList.BarToTick(3), mode, -1, nullptr, -1, -1);
        std::map<char, std::string> owners;
        for (QWidget *w : dlg.findChildren<QWidget *>()) {
            // Controls of groups the mode hides may reuse a letter, so they are left out.
            if (!w->isVisibleTo(&dlg))
                continue;
            // Stays empty for a widget of none of the three kinds below; an empty caption has no
            // accelerator and is skipped.
            std::string caption;
            if (auto *label = qobject_cast<QLabel *>(w))
                caption = FromQString(label->text());
            else if (auto *button = qobject_cast<TC2_BitBttn *>(w))
                caption = button->Caption();
            else if (auto *control = qobject_cast<TC2_BasicControl *>(w))
                caption = control->Caption();
            const char key = AcceleratorOf(caption);
            if (key == 0)
                continue;
            // emplace does not overwrite: when the letter is taken, fresh is false and at points
            // to the first owner, so the failure message can name both captions.
            const auto [at, fresh] = owners.emplace(key, caption);
            EXPECT_TRUE(fresh) << language << " mode " << mode << ": '" << caption << "' and '" << at->second << "'";
        }
    }
}

TEST_F(BarsDlgTest, CountsThatAreNoWholeNumberKeepOkDisabled)
{
    for (int mode : {1, 2, 6, 16}) {
        TDeleteInsertBarsDlg dlg;
        dlg.Setup(*song, 0, mode, -1, nullptr, -1, -1);
        dlg.show();
        // Besides text that is no whole number, the list has whole numbers out of range: zero, a
        // negative one and one far too large. All of them must give the same message, 8030.
        for (const char *text : {"2,5", "0", "-3", "99999999", "", "1e3", " "}) {
            TypeCount(dlg, text);
            EXPECT_FALSE(dlg.OkBtn->isEnabled()) << mode << " '" << text << "'";
            EXPECT_EQ(Text(dlg.InfoPanel), TranslateE(8030)) << mode << " '" << text << "'";
            int32_t start = 0, length = 0, count = 0, bar = 0;
            uint16_t signature = 0;
            // Both queries must refuse in every one of these modes, whether it counts bars or
            // beats. A caller may use the out values only after a true result.
            EXPECT_FALSE(dlg.GetTickRange(start, length, signature, count, bar)) << mode;
            EXPECT_FALSE(dlg.GetBeatRange(start, length)) << mode;
        }
        // The same dialog has just refused seven inputs, so this shows that a valid count enables
        // OK again.
        TypeCount(dlg, "3");
        EXPECT_TRUE(dlg.OkBtn->isEnabled()) << mode;
        EXPECT_EQ(dlg.GetBarCount(), 3);
    }
}

TEST_F(BarsDlgTest, ProposalsAndResultsByMode)
{
    TTaktArtListe &map = song->TaktArtList;
    const int32_t bar = map.BarToTick(1) + 0;
    (void)bar;
    struct Case {
        const char *Name;
        int Mode;
        // The range runs from the start of StartBar up to the start of EndBar, which is not part
        // of it: 6 to 9 is three bars, 6, 7 and 8.
        int32_t StartBar;   // of the range, -1 the song position at bar 4
        int32_t EndBar;
        int32_t Position, Count;
    };
    const Case cases[] = {
        {"delete at the position", 2, -1, -1, 4, 2},
        {"copy a range of 3 bars", 4, 6, 9, 6, 3},
        {"paste: count 1", 6, 6, 9, 6, 1},
        {"insert with a range", 1, 2, 3, 2, 1},
    };
    for (const Case &c : cases) {
        TDeleteInsertBarsDlg dlg;
        const int32_t position = map.BarToTick(4);
        // Setup takes the end of the range before its start. A range wins over the song position:
        // with 6 to 9 the dialog proposes bar 6 although the song stands at bar 4.
        dlg.Setup(*song, position, c.Mode, -1, nullptr, c.EndBar < 0 ? -1 : map.BarToTick(c.EndBar),
                  c.StartBar < 0 ? -1 : map.BarToTick(c.StartBar));
        EXPECT_EQ(dlg.Position(), c.Position) << c.Name;
        EXPECT_EQ(dlg.GetBarCount(), c.Count) << c.Name;
        // The odd start value shows that the paste mode really writes its length of 0 instead of
        // leaving the variable alone.
        int32_t start = 0, length = -5, count = 0, startBar = 0;
        uint16_t signature = 0;
        ASSERT_TRUE(dlg.GetTickRange(start, length, signature, count, startBar)) << c.Name;
        EXPECT_EQ(startBar, c.Position) << c.Name;
        EXPECT_EQ(start, map.BarToTick(c.Position)) << c.Name;
        EXPECT_EQ(count, c.Count) << c.Name;
        // Pasting covers no existing bars, so its length is 0. The others reach to the start of
        // the bar after the last one: position 6 with count 3 gives the tick of bar 9 minus the
        // tick of bar 6.
        EXPECT_EQ(length, c.Mode == 6 ? 0 : map.BarToTick(c.Position + c.Count) - start) << c.Name;
    }
}

TEST_F(BarsDlgTest, PartModesKeepThePositionInsideThePart)
{
    // A four-bar part from bar 5 (StartTaktNr 4), the song position after it.
    TTaktArtListe &map = song->TaktArtList;
    // The part ends one tick before bar 9, so it holds bars 5 to 8.
    TPart part("Four", map.BarToTick(5), map.BarToTick(9) - 1, 0, 2, 4, 4);
    TDeleteInsertBarsDlg dlg;
    // Bar 12 lies behind the part. With the proposed count of 2, bar 7 is the last place where the
    // bars still fit, as they then take up 7 and 8.
    dlg.Setup(*song, map.BarToTick(12), 7, 2, &part, -1, -1);
    EXPECT_EQ(dlg.Position(), 7);
    EXPECT_EQ(dlg.GetBarCount(), 2);
    TDeleteInsertBarsDlg before;
    // Tick 0 lies before the part, so the proposal moves up to the part's first bar.
    before.Setup(*song, 0, 8, 2, &part, -1, -1);
    EXPECT_EQ(before.Position(), 5);
}

TEST_F(BarsDlgTest, BeatModesTakeTheUnitAndStoreIt)
{
    TDeleteInsertBarsDlg dlg;
    // Ten ticks into bar 2, to show that the beat modes start at the exact tick and do not round
    // to the bar.
    const int32_t tick = song->TaktArtList.BarToTick(2) + 10;
    dlg.Setup(*song, tick, 16, -1, nullptr, -1, -1);
    EXPECT_EQ(dlg.GetBarCount(), 1) << "the stored count, 1 at first";
    EXPECT_EQ(dlg.TaktArtComboBox->Items().size(), 7u);
    // The unit's name is put together from two messages with a space between them.
    EXPECT_EQ(dlg.TaktArtComboBox->Items()[3], TranslateE(8048) + " " + TranslateE(8046));
    EXPECT_EQ(Text(dlg.TaktNrLabel).substr(0, 2), "2:");
    dlg.TaktArtComboBox->PickItem(3);   // eighth triplet
    TypeCount(dlg, "3");
    int32_t start = 0, length = 0;
    ASSERT_TRUE(dlg.GetBeatRange(start, length));
    EXPECT_EQ(start, tick);
    // The unit is a third of a quarter, divided before it is multiplied. With 480 ticks to the
    // quarter one unit is 160 ticks and three of them make 480.
    EXPECT_EQ(length, 3 * (song->TaktArtList.TicksPerQuarter() / 3));
    // Unit and count are already stored here although OK was not clicked. The next dialog, in
    // another beat mode, opens with them.
    EXPECT_EQ(SettingsFile->GetInteger(sidBeatUnit, -1), 3);
    EXPECT_EQ(SettingsFile->GetInteger(sidBeatCount, -1), 3);
    TDeleteInsertBarsDlg again;
    again.Setup(*song, tick, 17, -1, nullptr, -1, -1);
    EXPECT_EQ(again.GetBarCount(), 3) << "beat modes open with the last count";
    EXPECT_EQ(again.TaktArtComboBox->ItemIndex(), 3);
}

TEST_F(BarsDlgTest, TheTimeSignatureCheckAndTheWholeSong)
{
    TTaktArtListe &map = song->TaktArtList;
    // The table below only makes sense for bars of 4/4. A signature is kept as numerator plus 256
    // times denominator, so 4/4 is 4 + 1024 = 1028.
    ASSERT_EQ(map.Field(0)->FieldStyle(), 4 + 256 * 4);
    struct Case {
        const char *Name;
        int32_t Bar;
        const char *Count;
        int Item;   // of the signature choice
        bool Ok;
        int32_t Info;
    };
    // Item 5 is 3/4 and item 6 is 4/4. Three bars of 4/4 hold 12 quarters, which make four bars of
    // 3/4; two bars hold 8, which leaves 2 over after two bars of 3/4, so OK is refused.
    const Case cases[] = {
        {"3 bars of 4/4 as four 3/4 bars", 2, "3", 5, true, 8028},
        {"2 bars of 4/4 are no whole number of 3/4 bars", 2, "2", 5, false, 8025},
        {"the signature the bars have", 2, "2", 6, false, 8027},
        {"no count", 2, "0", 5, false, 8030},
    };
    for (const Case &c : cases) {
        TDeleteInsertBarsDlg dlg;
        dlg.Setup(*song, map.BarToTick(c.Bar), 3, -1, nullptr, -1, -1);
        EXPECT_FALSE(dlg.SongChangeCheckBox->isVisibleTo(&dlg)) << c.Name;
        TypeCount(dlg, c.Count);
        dlg.TaktArtComboBox->PickItem(c.Item);
        EXPECT_EQ(dlg.OkBtn->isEnabled(), c.Ok) << c.Name;
        // Compares the beginning only, since the message may go on with details such as the
        // signature checked below.
        EXPECT_EQ(Text(dlg.InfoPanel).substr(0, TranslateE(c.Info).size()), TranslateE(c.Info)) << c.Name;
        if (c.Info == 8025)
            EXPECT_NE(Text(dlg.InfoPanel).find("3/4"), std::string::npos) << "the message names the signature";
    }
    TDeleteInsertBarsDlg dlg;
    dlg.Setup(*song, 0, 3, -1, nullptr, -1, -1);
    ASSERT_TRUE(dlg.SongChangeCheckBox->isVisibleTo(&dlg)) << "bar 1 offers the whole song";
    dlg.TaktArtComboBox->PickItem(5);
    dlg.SongChangeCheckBox->SetChecked(true);
    // Called by hand after the box is set from code, so the check does not depend on SetChecked
    // reporting the change itself.
    dlg.TaktArtComboBoxChange();
    EXPECT_TRUE(dlg.OkBtn->isEnabled());
    EXPECT_EQ(Text(dlg.InfoPanel), TranslateE(8029));
    int32_t start = -1, length = 0, count = 0, bar = 0;
    uint16_t signature = 0;
    ASSERT_TRUE(dlg.GetTickRange(start, length, signature, count, bar));
    EXPECT_EQ(start, 0);
    // For the whole song, length and count both carry the marker WholeSongLength in place of
    // measured ticks and bars, so a caller has to compare with it before calculating.
    EXPECT_EQ(length, WholeSongLength);
    EXPECT_EQ(count, WholeSongLength);
    EXPECT_EQ(signature, 3 + 256 * 4);
}

// Three dialogs in turn on the same settings file. The order matters: the second block checks that
// the paste mode stored by the first is still there.
TEST_F(BarsDlgTest, OkWritesTheShownOptionsAndTheKeyboardDrivesIt)
{
    {
        TDeleteInsertBarsDlg dlg;
        dlg.Setup(*song, 0, 6, -1, nullptr, -1, -1);
        dlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        EXPECT_TRUE(dlg.Ins_Mode1Bttn->Checked()) << "insert by default";
        // Tab to the paste mode, arrow to the third button, Enter for OK.
        EXPECT_TRUE(dlg.nTakteEdit->hasFocus());
        QTest::keyClick(&dlg, Qt::Key_Tab);
        EXPECT_TRUE(dlg.Ins_Mode1Bttn->hasFocus());
        // The focus widget is asked for anew before each key, because an arrow key can move the
        // focus to the next button.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        EXPECT_TRUE(dlg.Ins_Mode3Bttn->Checked());
        dlg.nTakteEdit->setFocus();
        QTest::keyClick(dlg.nTakteEdit, Qt::Key_Return);
        EXPECT_EQ(dlg.result(), int(QDialog::Accepted));
        // The setting holds the button's index from 0, so the third button is stored as 2.
        EXPECT_EQ(SettingsFile->GetInteger(sidPasteMode, -1), 2);
    }
    {
        TDeleteInsertBarsDlg dlg;
        dlg.Setup(*song, 0, 4, -1, nullptr, -1, -1);
        dlg.show();
        dlg.Seq_SetAllBttnChange();   // all off
        // With one box ticked, the stored booleans tell which setting it is bound to: 7115 must be
        // true and the others false.
        dlg.Seq_CopyTempo->SetChecked(true);
        dlg.OkBtnClick();
        // Each default is the opposite of the expected value, so a setting that was never written
        // fails the check instead of passing by chance.
        EXPECT_FALSE(SettingsFile->GetBoolean(7110, true));
        EXPECT_TRUE(SettingsFile->GetBoolean(7115, false));
        EXPECT_FALSE(SettingsFile->GetBoolean(7114, true)) << "system exclusive bound to its setting";
        EXPECT_EQ(SettingsFile->GetInteger(sidPasteMode, -1), 2) << "paste mode untouched";
    }
    {
        TDeleteInsertBarsDlg dlg;
        dlg.Setup(*song, 0, 2, -1, nullptr, -1, -1);
        dlg.show();
        QTest::keyClick(dlg.nTakteEdit, Qt::Key_Escape);
        EXPECT_EQ(dlg.result(), int(QDialog::Rejected));
    }
}

// The dialog in three modes as the recording surface draws its controls,
// and as a picture to look at (SONAVIA_SAVE_GRABS=folder).
TEST_F(BarsDlgTest, ControlsMatchTheGoldenRecording)
{
    // One canvas collects all four modes and is compared once at the end, so the modes must run in
    // this order.
    TRecording_Canvas canvas;
    for (int mode : {1, 3, 4, 6}) {
        TDeleteInsertBarsDlg dlg;
        dlg.Setup(*song, 0, mode, -1, nullptr, -1, -1);
        dlg.show();
        (void)QTest::qWaitForWindowExposed(&dlg);
        canvas.Note("mode " + std::to_string(mode) + " " + FromQString(dlg.windowTitle()) + " size " +
                    std::to_string(dlg.width()) + "x" + std::to_string(dlg.height()) + " info '" +
                    Text(dlg.InfoPanel) + "'");
        // The children come in the order of the widget tree, so the recording changes too when
        // controls are created in another order.
        for (QWidget *w : dlg.findChildren<QWidget *>()) {
            if (!w->isVisibleTo(&dlg))
                continue;
            // Positions are taken relative to the form, which also places controls inside group
            // boxes correctly.
            const QPoint at = w->mapTo(&dlg, QPoint(0, 0));
            std::string what = w->metaObject()->className();
            if (auto *label = qobject_cast<QLabel *>(w))
                what += " '" + Text(label) + "'";
            if (auto *control = dynamic_cast<TC2_BasicControl *>(w))
                what += " '" + control->Caption() + "'";
            if (auto *button = qobject_cast<TC2_BitBttn *>(w))
                what += " '" + button->Caption() + "'" + (button->isEnabled() ? "" : " disabled");
            canvas.Note(what + " at " + std::to_string(at.x()) + "," + std::to_string(at.y()) + " size " +
                        std::to_string(w->width()) + "x" + std::to_string(w->height()));
        }
        for (TC2_CheckBox *box : dlg.findChildren<TC2_CheckBox *>())
            if (box->isVisibleTo(&dlg))
                box->Paint(canvas);
        // Nothing in this branch writes to the canvas, so saving pictures does not alter the
        // recording.
        if (qEnvironmentVariableIsSet("SONAVIA_SAVE_GRABS")) {
            const QString folder = qEnvironmentVariable("SONAVIA_SAVE_GRABS");
            dlg.grab().save(folder + QStringLiteral("/bars_dialog_%1.png").arg(mode));
            for (bool dark : {false, true}) {
                QApplication::setPalette(dark ? DarkDesktopPalette() : LightDesktopPalette());
                QFont font(QStringLiteral("Liberation Sans"));
                font.setPointSize(16);   // twice the form font: the form at 200 %
                QApplication::setFont(font);
                TDeleteInsertBarsDlg big;
                big.Setup(*song, 0, mode, -1, nullptr, -1, -1);
                big.show();
                (void)QTest::qWaitForWindowExposed(&big);
                big.grab().save(folder + QStringLiteral("/bars_dialog_%1_%2.png").arg(mode).arg(dark ? "dark" : "light"));
                // Back to the fixture's font and palette before the next mode is recorded; its
                // control sizes would otherwise come from the 16 point font.
                QFont small(QStringLiteral("Liberation Sans"));
                small.setPointSize(8);
                QApplication::setFont(small);
                QApplication::setPalette(LightDesktopPalette());
            }
        }
    }
    EXPECT_TRUE(MatchesGoldenText(canvas.Text(), SONAVIA_TEST_DATA "/bars_dialog.txt"));
}

} // namespace

// The part copy lists the range's controller statuses and, for a drum track,
// its note keys, checked from the stored choice; the set-all button turns
// every entry to the opposite of the first; OK keeps the other booleans.
TEST_F(BarsDlgTest, PartCopyListsTheRangesControllersAndDrumKeys)
{
    int track = 1;
    while (track < TTapeSong::TrackCount && song->Track(track)->Parts->Count() == 0)
        ++track;
    TTrackHeader &header = *song->Track(track);
    ASSERT_GT(header.Parts->Count(), 0);
    TPart &part = *header.Parts->Part(0);
    const int32_t from = song->TaktArtList.BarToTick(2), to = song->TaktArtList.BarToTick(4);
    // Events in a part carry ticks counted from the part's start, hence the subtraction. Both
    // messages fall shortly after bar 2, so the range holds two statuses: controller (0xB0, 176)
    // and pitch bend (0xE0).
    part.Ctrls->AddMsg(from - part.PartStart + 3, 0xB0, 7, 90, 0, nullptr);
    part.Ctrls->AddMsg(from - part.PartStart + 9, 0xE0, 0, 70, 0, nullptr);
    std::array<bool, 128> keys{};
    part.NoteStats(1, keys, from, to);
    const int keyCount = int(std::count(keys.begin(), keys.end(), true));
    ASSERT_GE(keyCount, 2);
    // Indexed by status byte. It is stored before a dialog opens, because the lists take their
    // check marks from it.
    TBoolArray stored{};
    stored.fill(true);
    stored[0xE0] = false;
    stored[200] = false;   // not in the range: kept by OK
    SettingsFile->SetBoolArray(7133, stored);
    struct Case {
        uint8_t TrackType;
        int Controllers, Keys;
        bool KeysShown;
    };
    // Type 1 is the one that shows the drum keys. It comes last on purpose: the track keeps that
    // type, and the dialog after the loop needs the key list.
    for (const Case c : {Case{2, 2, 0, false}, Case{1, 2, keyCount, true}}) {
        header.TrackType = c.TrackType;
        TDeleteInsertBarsDlg dlg;
        dlg.Setup(*song, 0, 11, track, &part, to, from);
        dlg.show();
        (void)QTest::qWaitForWindowExposed(&dlg);
        // ASSERT, because the lines below use items 0 and 1, which would be null in a shorter
        // list.
        ASSERT_EQ(dlg.Part_CtrlListBox->count(), c.Controllers) << int(c.TrackType);
        EXPECT_EQ(dlg.Part_DrumKeyListBox->count(), c.Keys);
        EXPECT_EQ(dlg.Part_DrumKeyListBox->isVisibleTo(&dlg), c.KeysShown);
        EXPECT_EQ(FromQString(dlg.Part_CtrlListBox->item(0)->text()), "176 - Controller");
        EXPECT_EQ(dlg.Part_CtrlListBox->item(0)->checkState(), Qt::Checked);
        EXPECT_EQ(dlg.Part_CtrlListBox->item(1)->checkState(), Qt::Unchecked) << "pitch bend stored off";
        EXPECT_LE(dlg.Part_CtrlListBox->geometry().bottom(), dlg.PartOptionBox->height());
        if (qEnvironmentVariableIsSet("SONAVIA_SAVE_GRABS"))
            dlg.grab().save(qEnvironmentVariable("SONAVIA_SAVE_GRABS") +
                            QStringLiteral("/bars_dialog_11_type%1.png").arg(c.TrackType));
    }
    TDeleteInsertBarsDlg dlg;
    dlg.Setup(*song, 0, 11, track, &part, to, from);
    dlg.show();
    QTest::mouseClick(dlg.Part_CtrlSetAllBttn, Qt::LeftButton);   // first checked: all off
    dlg.Part_DrumKeyListBox->item(0)->setCheckState(Qt::Unchecked);
    // The key number is kept in the item's user data, since the row only counts the keys that
    // occur in the range.
    const int key = dlg.Part_DrumKeyListBox->item(0)->data(Qt::UserRole).toInt();
    dlg.OkBtnClick();
    TBoolArray statuses{}, drumKeys{};
    SettingsFile->GetBoolArray(7133, statuses);
    SettingsFile->GetBoolArray(7134, drumKeys);
    EXPECT_FALSE(statuses[0xB0]);
    EXPECT_FALSE(statuses[0xE0]);
    EXPECT_FALSE(statuses[200]);
    // Note on is not in the list, so neither the set-all button nor OK touches it and the stored
    // true remains.
    EXPECT_TRUE(statuses[0x90]);
    EXPECT_FALSE(drumKeys[size_t(key)]);
    // No key choice was stored before, so this comes from the defaults: keys up to 127 on, apart
    // from the one unticked above.
    EXPECT_TRUE(drumKeys[size_t(key + 1)]);
    EXPECT_FALSE(drumKeys[200]) << "keys above 127 are off by default";
}
