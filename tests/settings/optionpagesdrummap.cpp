// The drum-map page of the program options on the working note-map list:
// maps and rows made, copied, edited and deleted, the head buttons, the voice
// buttons, and every row chosen sounding its key on the memory port.
#include "optionpagesfixture.h"

#include "controls/sliders/scrollcomponent.h"
#include "settings/options/optionsdrummappage.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>

#include <chrono>

namespace {

// Builds a map with one row for each pair of key and position, in the order given, so the index of
// a pair is also its row in the list.
std::unique_ptr<TNotenMap> DrumFixtureMap(const char *name, uint8_t kind, bool drumSound,
                                          std::initializer_list<std::pair<int, int>> keys)
{
    auto map = std::make_unique<TNotenMap>();
    map->MapName = name;
    map->Kind = kind;
    map->DrumSound = drumSound;
    // The name is made from the key, so key 36 becomes "k36". Tests recognise a row by it in the
    // list and in the questions asked.
    for (const auto &[key, position] : keys)
        map->Values->Add(std::make_unique<TMapValue>(key, position, 0, "k" + std::to_string(key), 0, 0xFFFFFF, 0));
    return map;
}

}   // namespace

// Gives every test two maps: map 0 with the drum flag and three rows, map 1 without the flag and
// with one. Their sounds must therefore go to different kinds of channel.
class DrumMapPageTest : public OptionPagesTest {
protected:
    void SetUp() override
    {
        OptionPagesTest::SetUp();
        work_.NoteMaps->Add(DrumFixtureMap("GM;Drums", nmkColorDrum, true, {{36, 62}, {38, 64}, {42, 70}}));
        work_.NoteMaps->Add(DrumFixtureMap("Colours", nmkColorNote, false, {{60, 60}}));
    }
    void TearDown() override
    {
        // The hook is static and would stay set for the tests that follow.
        TOption_DrumMap_Frame::PickColour = nullptr;
        OptionPagesTest::TearDown();
    }
    // The note messages sent since the last call: status, key, velocity.
    std::vector<std::vector<uint8_t>> Notes()
    {
        // Each call returns what was sent since the one before, so calling it and ignoring the
        // result discards the notes so far.
        std::vector<std::vector<uint8_t>> notes;
        const auto sent = Sent();
        // The mask drops the channel and the bit that parts note-on from note-off: 0x80 to 0x9F
        // give 0x80 and pass, while a controller such as 0xB9 gives 0xA0 and is left out.
        for (size_t i = seen_; i < sent.size(); ++i)
            if (sent[i].size() == 3 && (sent[i][0] & 0xE0) == 0x80)
                notes.push_back(sent[i]);
        // Moves past all messages, also those that are not notes, so none is looked at twice.
        seen_ = sent.size();
        return notes;
    }
    // The page shown with nothing current (a list taking the focus makes its
    // first row current) and nothing sounded yet.
    TOption_DrumMap_Frame &ShowPage()
    {
        auto &page = Show<TOption_DrumMap_Frame>();
        page.LoadFromWork();
        // Cleared after loading, so a true flag later on comes from what the test did.
        work_.NoteMapsChanged = false;
        Notes();
        return page;
    }
    // The list reports a change of row, so choosing the map that is already current has no effect.
    void Choose(TOption_DrumMap_Frame &page, int map)
    {
        page.MapListBox->setCurrentRow(map);
    }
    // Number of messages on the memory port already handled by Notes.
    size_t seen_ = 0;
};

TEST_F(DrumMapPageTest, ShowingThePageListsTheWorkingMapsWithNothingCurrent)
{
    auto &page = ShowPage();
    // Must hold before the items are read, since item returns null for a row that does not exist.
    ASSERT_EQ(page.MapListBox->count(), 2);
    EXPECT_EQ(page.MapListBox->item(0)->text(), QStringLiteral("Drums"));   // the text after ";"
    EXPECT_EQ(page.MapListBox->item(1)->text(), QStringLiteral("Colours"));
    EXPECT_EQ(page.CurrentMap(), nullptr);
    EXPECT_TRUE(Notes().empty());
    EXPECT_FALSE(work_.NoteMapsChanged);
}

TEST_F(DrumMapPageTest, ChoosingARowSoundsItsKeyForOneSecondOnTheChannelOfTheDrumFlag)
{
    auto &page = ShowPage();
    // The expected channels are asked of the current device, so the test checks the choice between
    // drum and instrument channel and not fixed numbers.
    const TOutDevice &device = *InstrLib->CurrentOutDevice();
    const struct {
        int Map;
        uint8_t Channel;
        uint8_t Key;
    } cases[] = {{0, device.FirstDrumChannel(), 36}, {1, device.FirstInstrChannel(), 60}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Map);
        // The channel is combined with the status byte below; above 15 it would change the kind of
        // message.
        ASSERT_LE(c.Channel, 15);
        // A map chosen plays its first row once.
        Choose(page, c.Map);
        // The whole list is compared: a single note-on with velocity 64, for channel 9 and key 36
        // the bytes 0x99, 36, 64.
        EXPECT_EQ(Notes(), (std::vector<std::vector<uint8_t>>{{uint8_t(0x90 | c.Channel), c.Key, 64}}));
        // The clock moves just when told to. At 999 ms the note must still sound, and the one
        // millisecond more ends it.
        clock_.Advance(std::chrono::milliseconds(999));
        EXPECT_TRUE(Notes().empty());
        clock_.Advance(std::chrono::milliseconds(1));
        const auto off = Notes();
        ASSERT_EQ(off.size(), 1u);
        EXPECT_EQ(off[0][0] & 0x0F, c.Channel);
        EXPECT_EQ(off[0][1], c.Key);
        // MIDI knows two ways to end a note, a note-off or a note-on with velocity 0, and both are
        // accepted.
        EXPECT_TRUE((off[0][0] & 0xF0) == 0x80 || off[0][2] == 0);
    }
    // Another row of the map.
    Choose(page, 0);
    // Going back to map 0 sounds its first row. That note is discarded here, so the next check
    // sees the second row alone.
    Notes();
    page.KeyListBox->setCurrentRow(1);
    EXPECT_EQ(Notes(), (std::vector<std::vector<uint8_t>>{{uint8_t(0x90 | device.FirstDrumChannel()), 38, 64}}));
    EXPECT_FALSE(work_.NoteMapsChanged);
}

TEST_F(DrumMapPageTest, AKeySetByTheKeyboardIsStoredAndSounded)
{
    auto &page = ShowPage();
    Choose(page, 0);
    Notes();
    page.KeyScroller->setFocus();
    // One step to the right takes the row from key 36 to 37.
    QTest::keyClick(page.KeyScroller, Qt::Key_Right);
    EXPECT_EQ(page.CurrentRow()->Key, 37);
    const auto notes = Notes();
    ASSERT_FALSE(notes.empty());
    // The first note must already have the new key; had the row been stored after sounding, it
    // would be 36.
    EXPECT_EQ(notes[0][1], 37);
    EXPECT_TRUE(work_.NoteMapsChanged);
}

TEST_F(DrumMapPageTest, NewMapsAndRowsStartFromTheirDefaults)
{
    // With an empty list no map can be current, so the new one is made without the question
    // whether to copy.
    work_.NoteMaps = std::make_unique<TNotenMapList>();
    auto &page = ShowPage();
    page.NeuMapBttn->click();
    // The list owns the map; the pointer stays good here because the list is neither replaced nor
    // shortened afterwards.
    TNotenMap *made = work_.NoteMaps->GetMap(0);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(page.CurrentMap(), made);
    EXPECT_EQ(made->MapName, "Noname");
    EXPECT_EQ(made->Kind, nmkColorDrum);
    EXPECT_EQ(made->nLines, 5);
    EXPECT_EQ(made->Values->Count(), 0);
    EXPECT_TRUE(made->NoSign && made->SteamHoriz && made->DrumSound);
    EXPECT_FALSE(made->NoteText || made->PolyOn || made->ShortNeck);

    // Rows made one after another count key and position up.
    const struct {
        int Key, Position;
    } rows[] = {{36, 62}, {37, 63}, {38, 64}};
    // The first row takes the defaults 36 and 62; each further one adds 1 to the key and position
    // of the row before.
    for (size_t i = 0; i < std::size(rows); ++i)
        page.NeuKeyBttn->click();
    ASSERT_EQ(made->Values->Count(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(made->Values->Row(i)->Key, rows[i].Key);
        EXPECT_EQ(made->Values->Row(i)->MapKey, rows[i].Position);
        EXPECT_EQ(made->Values->Row(i)->Name, "new");
        EXPECT_EQ(made->Values->Row(i)->NColor, 0xFFFFFF);
    }
    EXPECT_EQ(page.KeyListBox->currentRow(), 2);
    EXPECT_TRUE(page.KeyEdit->hasFocus());
    EXPECT_TRUE(work_.NoteMapsChanged);

    // Copying a row at the top keeps key and position there.
    made->Values->Row(2)->Key = 127;
    made->Values->Row(2)->MapKey = 127;
    page.NeuKeyBttn->click();
    EXPECT_EQ(made->Values->Row(3)->Key, 127);
    EXPECT_EQ(made->Values->Row(3)->MapKey, 127);
}

TEST_F(DrumMapPageTest, ANewMapCopiesTheCurrentOneOnYesAndKeepsItsUnstoredFlags)
{
    auto &page = ShowPage();
    // Answer 1 copies the current map, its three rows included, and adds a 2 to the name; answer 7
    // makes an empty one.
    const struct {
        int Answer;
        const char *Name;
        int Rows;
    } cases[] = {{1, "GM;Drums2", 3}, {7, "Noname", 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // In the second round the map just made is current, so map 0 has to be chosen again.
        Choose(page, 0);
        page.NotenbeschriftungCheckBox->click();   // shown, not yet stored
        const bool shown = page.NotenbeschriftungCheckBox->isChecked();
        // New maps go to the end, so the old count is the index of the new one.
        const int count = work_.NoteMaps->Count();
        TBoxAnswers answers({c.Answer});
        page.NeuMapBttn->click();
        ASSERT_EQ(answers.Shown().size(), 1u);
        EXPECT_NE(answers.Shown()[0].find("<GM;Drums>"), std::string::npos) << answers.Shown()[0];
        // The click on the check box did not store the flag. Making a new map leaves the old one,
        // so the flag must be stored there first.
        EXPECT_EQ(work_.NoteMaps->GetMap(0)->NoteText, shown) << "the flag shown was dropped";
        ASSERT_EQ(work_.NoteMaps->Count(), count + 1);
        const TNotenMap *made = work_.NoteMaps->GetMap(count);
        EXPECT_EQ(made->MapName, c.Name);
        EXPECT_EQ(made->Values->Count(), c.Rows);
        EXPECT_EQ(page.CurrentMap(), made);
        EXPECT_EQ(page.MapListBox->currentRow(), count);
    }
    // Index 2 is the copy from the first round, behind the two maps of the fixture; its first row
    // kept the key.
    EXPECT_EQ(work_.NoteMaps->GetMap(2)->Values->Row(0)->Key, 36);
}

TEST_F(DrumMapPageTest, HeadTypesAndButtonsMapBothWays)
{
    // Head type h is shown with button Buttons[h].
    constexpr int Buttons[] = {1, 4, 3, 7, 8, 5, 6, 2, 9, 10, 11, 12, 13, 14, 15};
    auto &page = ShowPage();
    Choose(page, 0);
    TMapValue *row = page.CurrentRow();
    ASSERT_NE(row, nullptr);
    for (int head = 0; head < 15; ++head) {
        SCOPED_TRACE(head);
        // The table counts buttons from 1 and HeadBttns from 0. Head 1 has button 4 and so
        // HeadBttns[3].
        page.HeadBttns[size_t(Buttons[head] - 1)]->click();
        EXPECT_EQ(row->Value, head);
        // Now the other direction: the head is written straight into the row while another row is
        // shown, so the button can be right only if returning to the row reads it again.
        row->Value = 0;
        page.KeyListBox->setCurrentRow(1);
        row->Value = head;
        page.KeyListBox->setCurrentRow(0);
        EXPECT_TRUE(page.HeadBttns[size_t(Buttons[head] - 1)]->isChecked());
    }
    // There is no button 16, and a number outside the table gives head 0.
    EXPECT_EQ(TOption_DrumMap_Frame::HeadOfButton(16), 0);
}

TEST_F(DrumMapPageTest, VoiceButtonsFollowTheStoredPolyFlag)
{
    auto &page = ShowPage();
    Choose(page, 0);
    // isVisibleTo asks whether the button would be seen if the page were, so the result does not
    // depend on the window itself.
    EXPECT_FALSE(page.FirstVoiceRadioButton->isVisibleTo(&page));
    page.PolyCheckBox->click();
    EXPECT_TRUE(page.FirstVoiceRadioButton->isVisibleTo(&page));
    // Not stored yet: the next row shows the map as it is.
    page.KeyListBox->setCurrentRow(1);
    EXPECT_FALSE(page.FirstVoiceRadioButton->isVisibleTo(&page));
    EXPECT_FALSE(page.SecondVoiceRadioButton->isVisibleTo(&page));
    page.SaveToWork();
    EXPECT_TRUE(work_.NoteMaps->GetMap(0)->PolyOn);
    // A row not visited yet, since the stored flag is read when the row changes.
    page.KeyListBox->setCurrentRow(2);
    EXPECT_TRUE(page.SecondVoiceRadioButton->isVisibleTo(&page));
    page.SecondVoiceRadioButton->click();
    // Voices count from 0, so the second one is stored as 1.
    EXPECT_EQ(page.CurrentRow()->Voice, 1);
}

TEST_F(DrumMapPageTest, RowAndMapEditsReachTheWorkingMaps)
{
    TOption_DrumMap_Frame::PickColour = [](QWidget *, uint32_t &colour) {
        colour = 0x0000FF;
        return true;
    };
    auto &page = ShowPage();
    Choose(page, 0);
    TNotenMap *map = work_.NoteMaps->GetMap(0);
    TMapValue *row = map->Values->Row(0);
    // Nothing is selected first, so the X is added to the name and does not replace it.
    QTest::keyClicks(page.KeyEdit, "X");
    EXPECT_EQ(row->Name, "k36X");
    EXPECT_EQ(page.KeyListBox->item(0)->text(), QStringLiteral("k36X"));
    page.KeyPosSpin->setValue(70);
    EXPECT_EQ(row->MapKey, 70);
    page.HeadColorBttn->click();
    // The button changes Color alone; NColor keeps the white given by the fixture.
    EXPECT_EQ(row->Color, 0x0000FF);
    EXPECT_EQ(row->NColor, 0xFFFFFF);
    page.LinienSpin->setValue(1);
    EXPECT_EQ(map->nLines, 1);
    page.MapEdit->selectAll();
    // The map keeps the full text, while its list row shows the part after the semicolon.
    QTest::keyClicks(page.MapEdit, "Kit;Rock");
    EXPECT_EQ(map->MapName, "Kit;Rock");
    EXPECT_EQ(page.MapListBox->item(0)->text(), QStringLiteral("Rock"));
    EXPECT_TRUE(work_.NoteMaps->GetMap(1)->MapName == "Colours");
}

TEST_F(DrumMapPageTest, DeletingAsksAndWithNothingCurrentChangesNothing)
{
    auto &page = ShowPage();
    {
        // No answers are prepared: with nothing current the buttons must not even ask.
        TBoxAnswers answers({});
        page.DelMapBttn->click();
        page.DelKeyBttn->click();
        EXPECT_TRUE(answers.Shown().empty());
    }
    EXPECT_EQ(work_.NoteMaps->Count(), 2);

    Choose(page, 0);
    page.KeyListBox->setCurrentRow(2);
    {
        // Answers are used up in order: 3 cancels the first question, 1 agrees to the second.
        TBoxAnswers answers({3, 1});
        page.DelKeyBttn->click();   // cancelled
        EXPECT_EQ(work_.NoteMaps->GetMap(0)->Values->Count(), 3);
        page.DelKeyBttn->click();
        ASSERT_EQ(answers.Shown().size(), 2u);
        EXPECT_NE(answers.Shown()[1].find("<k42>"), std::string::npos) << answers.Shown()[1];
    }
    // The last row gone: the new last one is chosen.
    EXPECT_EQ(work_.NoteMaps->GetMap(0)->Values->Count(), 2);
    // Row 2 of three was deleted, so the choice moves up to row 1 instead of pointing past the
    // end.
    EXPECT_EQ(page.KeyListBox->currentRow(), 1);
    EXPECT_EQ(page.CurrentRow(), work_.NoteMaps->GetMap(0)->Values->Row(1));
    {
        TBoxAnswers answers({1});
        page.DelMapBttn->click();
    }
    EXPECT_EQ(work_.NoteMaps->Count(), 1);
    EXPECT_EQ(page.MapListBox->count(), 1);
    // One map is left but is not chosen by itself, and the key list is emptied along with the
    // deleted map.
    EXPECT_EQ(page.CurrentMap(), nullptr);
    EXPECT_EQ(page.KeyListBox->count(), 0);
    // Leaving with nothing current stores nothing; showing again lists the working maps.
    page.SaveToWork();
    page.LoadFromWork();
    EXPECT_EQ(page.MapListBox->count(), 1);
    EXPECT_EQ(page.MapListBox->item(0)->text(), QStringLiteral("Colours"));
}
