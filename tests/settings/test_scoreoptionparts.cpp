// The parts of the score options on a song opened through the program's
// open path: the working data's staff operations, the number fields, the
// notes page's values, the upbeat dialog, the clef and transposition page
// with its pickers, the staff page's pairs, and the layout presets menu on
// a Layout.ini of its own.
#include "scoreoptionsfixture.h"

#include "editing/scoreoptionsrecord.h"
#include "editing/songedit.h"
#include "foundation/configfile.h"
#include "foundation/textfile.h"
#include "layout/layoutpresets.h"
#include "layout/lineinfos.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "controls/displays/tunegroup.h"
#include "foundation/codepage.h"
#include "foundation/globals.h"
#include "foundation/settingsids.h"
#include "notation/harmonicalayout.h"
#include "notation/harmonicalibrary.h"
#include "notation/notemap.h"
#include "platform/canvas/recordingcanvas.h"
#include "settings/scoreoptionpage.h"
#include "support/golden.h"
#include "settings/arrangepage.h"
#include "settings/notenpage.h"
#include "settings/scoreoptionswork.h"
#include "settings/spurpage.h"
#include "settings/transppage.h"
#include "song/document/track.h"
#include "song/partkinds.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QToolButton>

class ScoreOptionParts : public ScoreOptionsTest {
protected:
    // The working data of arrangement 0 of an opened song.
    void Load(const char *file = "popsong.kar")
    {
        Open(file);
        work.Load(*song, *song->GetScoreData(0), 0, nullptr);
    }
    // n staves of the song's first tracks, joined as the flags say.
    void Staves(const std::vector<std::pair<bool, bool>> &joins)
    {
        work.Section->PrintTrackList->ClearItems();
        for (size_t i = 0; i < joins.size(); ++i) {
            ASSERT_EQ(work.AddStaff(int(i)), 0);
            work.Staff(int(i))->FromLast = joins[i].first;
            work.Staff(int(i))->ToNext = joins[i].second;
        }
    }
    std::vector<std::pair<bool, bool>> Joins() const
    {
        std::vector<std::pair<bool, bool>> joins;
        for (int i = 0; i < work.StaffCount(); ++i)
            joins.emplace_back(work.Staff(i)->FromLast, work.Staff(i)->ToNext);
        return joins;
    }
    TScoreOptionsWork work;
};

TEST(ScoreOptionNumbers, TypedNumbersAreCutToTheFieldsBounds)
{
    struct TCase {
        const char *Text;
        int Minimum, Maximum, Value;
    };
    const TCase cases[] = {
        {"600", 0, 500, 60},     {"-150", -100, 300, -15}, {"45", 1, 40, 4},  {"0", 1, 40, 1},
        {"-", 1, 40, 1},         {"4,", 1, 40, 4},         {"12", 1, 40, 12}, {"", 0, 500, 0},
        {"99999999999", 1, 40, 21}, {"-2", 0, 300, 0},      {"300", -300, 300, 300},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(ClampNumberText(c.Text, c.Minimum, c.Maximum), c.Value) << c.Text;
}

// Removing and moving staves leaves every pair matching: a pair is joined
// only when both halves were, the first staff joins nothing above.
TEST_F(ScoreOptionParts, StaffRemovalsAndMovesKeepEveryPairMatching)
{
    Load();
    using J = std::vector<std::pair<bool, bool>>;
    struct TCase {
        const char *Name;
        J Before;
        std::function<void(TScoreOptionsWork &)> Do;
        J After;
    };
    const TCase cases[] = {
        {"first of three removed", J{{false, true}, {true, true}, {true, false}},
         [](TScoreOptionsWork &w) { w.RemoveStaff(0); }, J{{false, true}, {true, false}}},
        {"middle of a joined trio removed", J{{false, true}, {true, true}, {true, false}},
         [](TScoreOptionsWork &w) { w.RemoveStaff(1); }, J{{false, true}, {true, false}}},
        {"a staff joined above only removed: its neighbours stay apart", J{{false, false}, {false, true}, {true, false}},
         [](TScoreOptionsWork &w) { w.RemoveStaff(2); }, J{{false, false}, {false, false}}},
        {"a violin above a piano removed", J{{false, false}, {false, true}, {true, false}, {false, false}},
         [](TScoreOptionsWork &w) { w.RemoveStaff(0); }, J{{false, true}, {true, false}, {false, false}}},
        {"the lower half of a pair moved to the top", J{{false, true}, {true, false}, {false, false}},
         [](TScoreOptionsWork &w) { w.MoveStaff(1, 0); }, J{{false, false}, {false, false}, {false, false}}},
        {"a lone staff moved between a pair", J{{false, true}, {true, false}, {false, false}},
         [](TScoreOptionsWork &w) { w.MoveStaff(2, 1); }, J{{false, false}, {false, false}, {false, false}}},
        {"the last staff cannot be removed", J{{false, false}}, [](TScoreOptionsWork &w) { w.RemoveStaff(0); },
         J{{false, false}}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        Staves(c.Before);
        const int lines = work.Lines->Count();
        c.Do(work);
        EXPECT_EQ(Joins(), c.After);
        EXPECT_EQ(work.Lines->Count(), lines);
    }
}

// The sound switch touches only the hide flags and the deletion mark; a new
// song track takes a free number and a channel no other track or record has;
// exchanging onto a marked track clears the mark.
TEST_F(ScoreOptionParts, TrackRecordsChangeOnlyWhatTheirControlsSay)
{
    Load();
    ASSERT_FALSE(work.Records.empty());
    TArrangeTrackRec &record = work.Records[0];
    record.Condition = NTC_BandHide | NTC_BoostTrack | NTC_DeleteTrack;
    work.SetSound(0, false);
    EXPECT_EQ(record.Condition, NTC_BandHide | NTC_BoostTrack | NTC_Hide);
    work.SetSound(0, true);
    EXPECT_EQ(record.Condition, NTC_BandHide | NTC_BoostTrack);

    const size_t before = work.Records.size();
    ASSERT_EQ(work.NewSongTrack(), 0);
    ASSERT_EQ(work.NewSongTrack(), 0);
    ASSERT_EQ(work.Records.size(), before + 2);
    const TArrangeTrackRec &first = work.Records[before], &second = work.Records[before + 1];
    EXPECT_NE(first.TrackNr, second.TrackNr);
    EXPECT_GE(first.TrackNr, 7);
    EXPECT_NE(first.MidiChannel, second.MidiChannel) << "two new tracks get two channels";
    for (const TArrangeTrackRec *made : {&first, &second}) {
        EXPECT_NE(made->MidiChannel, 9);
        EXPECT_EQ(made->TrackName, "New");
        EXPECT_EQ(made->HdrVolume, 100);
        // Pan, reverb and chorus: no events unless the scrollers move.
        EXPECT_EQ(made->Pan, 255);
        EXPECT_EQ(made->Reverb, 255);
        EXPECT_EQ(made->Chorus, 255);
        EXPECT_TRUE(made->NewInstrument);
    }
    EXPECT_TRUE(work.MarkChangedRecords(*song));
    EXPECT_TRUE(work.Records[before].Changed);

    work.Records[before].Condition = NTC_DeleteTrack;
    ASSERT_EQ(work.ExchangeStaff(0, int(before)), 0);
    EXPECT_EQ(work.Records[before].Condition, 0) << "a printed track is not deleted";
    EXPECT_EQ(work.Staff(0)->TrackNr, work.Records[before].TrackNr);
}

// The notes page shows the section's values and stores them back.
TEST_F(ScoreOptionParts, TheNotesPageShowsAndStoresTheSectionValues)
{
    Load();
    TScoreOption_Noten_Frame page(nullptr, work);
    page.InitPage();
    TPrintSectionData &s = *work.Section;
    s.NotSize = 2.0;
    s.NotSpace = 7;
    page.LoadFromSection();
    EXPECT_EQ(page.NoteScroll->value(), 100);
    EXPECT_TRUE(page.weiteCheck->isChecked()) << "a density without a button shows wide";
    page.SaveToSection();
    EXPECT_EQ(s.NotSpace, 7) << "untouched, it stays";
    EXPECT_EQ(s.NotSize, 2.0);
    page.NoteScroll->setValue(75);
    page.standardCheck->setChecked(true);
    page.SaveToSection();
    EXPECT_EQ(s.NotSize, 1.5);
    EXPECT_EQ(s.NotSpace, 1);
    for (auto [item, size] : {std::pair{0, 136}, {8, 53}, {3, 104}}) {
        page.RastralComboBoxChange(item);
        EXPECT_EQ(page.NoteScroll->value(), size) << item;
    }
    for (auto [typed, shown] : std::vector<std::pair<const char *, const char *>>{
             {"45", "4"}, {"0", "1"}, {"-", "1"}, {"4,", "4"}, {"17", "17"}}) {
        page.BarPerLinie->clear();
        QTest::keyClicks(page.BarPerLinie, QString::fromLatin1(typed));
        EXPECT_EQ(page.BarPerLinie->text().toStdString(), shown) << typed;
    }
    // A loaded upbeat shows its length in the caption.
    s.Auft = true, s.Auftn = 2, s.Aufte = 2;
    page.LoadFromSection();
    EXPECT_TRUE(page.auftaktCheck->isChecked());
    EXPECT_TRUE(page.auftaktCheck->text().contains(QStringLiteral("(2x")));
}

// The upbeat dialog cleans what was typed, and takes a count from 0 up to
// what the bar holds of the unit.
TEST_F(ScoreOptionParts, TheUpbeatCountIsCleanedAndKeptWithinTheBar)
{
    Load();
    TScoreOption_Noten_Frame page(nullptr, work);
    page.InitPage();
    page.LoadFromSection();
    struct TCase {
        const char *Typed;
        int Unit;
        bool Closes;
        const char *Left;   // the edit's text afterwards
    };
    // A 4/4 bar holds 8 eighths.
    work.FirstBarStyle = 1028;
    const TCase cases[] = {
        {"3a", 2, false, "3"}, {"-2", 2, false, "-2"}, {"99999", 2, false, "99999"}, {"9", 2, false, "9"},
        {"8", 2, true, "8"},   {"16", 0, true, "16"},  {"0", 2, true, "0"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Typed);
        bool closed = false;
        std::string left;
        TScoreOption_Noten_Frame::RunDetail = [&](TSchlusstaktDlg &d) {
            d.Edit->setText(QString::fromLatin1(c.Typed));
            d.ListBox->setCurrentRow(c.Unit);
            d.OKBtnClick();
            closed = d.result() == QDialog::Accepted;
            left = d.Edit->text().toStdString();
            return d.result();
        };
        page.DetailAufBttnClick();
        EXPECT_EQ(closed, c.Closes);
        EXPECT_EQ(left, c.Left);
        if (c.Closes) {
            EXPECT_EQ(work.Section->Auftn, std::stoi(c.Typed));
            EXPECT_EQ(page.auftaktCheck->isChecked(), std::stoi(c.Typed) > 0);
        }
    }
    TScoreOption_Noten_Frame::RunDetail = nullptr;
    EXPECT_EQ(page.auftaktCheck->text(), OptionText(13010)) << "count 0: the plain caption";
}

// The clef and transposition page: transposition items, enharmonic keys,
// the buttons not offered, the split key, and the map picker's edges.
TEST_F(ScoreOptionParts, TheClefPageSetsKeysTypesAndMaps)
{
    Load();
    for (auto [transpose, item] : {std::pair{0, 24}, {24, 0}, {-24, 48}, {2, 22}})
        EXPECT_EQ(TScoreOption_Transp_Frame::IndexForTranspose(transpose), item);
    TScoreOption_Transp_Frame page(nullptr, work);
    page.InitPage();
    TPrintTrackObject &staff = *work.Staff(0);
    work.SongKey = 0;
    page.TransposeList->setCurrentRow(23);   // +1
    EXPECT_TRUE(page.EnharmonicCheckBox->isEnabled());
    const uint8_t spelled = page.NewKeyForIndex(23);
    EXPECT_TRUE(spelled == 1 || spelled == 2) << "C sharp or D flat";
    page.EnharmonicCheckBox->click();
    EXPECT_EQ(page.NewKeyForIndex(23), 3 - spelled) << "the other spelling";
    EXPECT_TRUE(staff.Enharm);
    page.TransposeList->setCurrentRow(21);   // +3: D
    EXPECT_FALSE(page.EnharmonicCheckBox->isEnabled());
    EXPECT_EQ(staff.Transpose, 3);

    staff.KeyType = 0;
    for (int button = 12; button <= 16; ++button) {
        TBoxAnswers answers({1});
        page.KeyToolBttnBttnChecked(button);
        EXPECT_EQ(answers.Shown().size(), 1u) << button;
        EXPECT_EQ(staff.KeyType, 0) << button;
    }
    staff.SplitKey = 0;
    TScoreOption_Transp_Frame::RunSplitKey = [](TSplitKeyDlg &) { return int(QDialog::Rejected); };
    page.KeyToolBttnBttnChecked(2);
    EXPECT_EQ(staff.KeyType, 1);
    EXPECT_EQ(staff.SplitKey, 54) << "a split key of 0 becomes 54, also at Cancel";
    EXPECT_EQ(staff.Voices, 1);
    {
        // Leaving type 1 with voices on asks; No switches them off.
        TBoxAnswers answers({7});
        page.KeyToolBttnBttnChecked(3);
        EXPECT_EQ(answers.Shown().size(), 1u);
        EXPECT_EQ(staff.KeyType, 2);
        EXPECT_EQ(staff.Voices, 0);
    }
    TScoreOption_Transp_Frame::RunSplitKey = nullptr;

    // The picker: an index past the list selects the first; no selection, 5 lines.
    TNotenMapList maps;
    for (const char *name : {"Drums A", "Drums B"}) {
        auto map = std::make_unique<TNotenMap>();
        map->MapName = name;
        map->DrumSound = true;
        map->nLines = 1;
        maps.Add(std::move(map));
    }
    TNotenMapWahlDlg picker(nullptr, &maps);
    picker.Prepare(7, true, false);
    EXPECT_EQ(picker.ListBox->currentRow(), 0);
    EXPECT_EQ(picker.GetLineCount(), 1);
    picker.ListBox->setCurrentRow(-1);
    EXPECT_EQ(picker.GetLineCount(), 5);

    // Accordion mode: the layouts of the library, each previewed at half size
    // with its rows downwards or upwards as setting 1940 says.
    // Made anew from the shipped layouts of this session's data folder.
    FreeHarmonicaLibrary();
    const THarmonicaLibrary &accordions = HarmonicaLibrary();
    ASSERT_GE(accordions.Count(), 3);
    picker.Prepare(7, false, false);
    EXPECT_EQ(picker.windowTitle(), OptionText(8132));
    EXPECT_EQ(picker.Count(), accordions.Count());
    EXPECT_EQ(picker.ListBox->currentRow(), 0);
    EXPECT_EQ(picker.ListBox->item(2)->text(), ToQString(accordions.GetLayout(2)->Name));
    EXPECT_TRUE(picker.PaintBox->isVisibleTo(&picker));
    EXPECT_FALSE(picker.TuneGroup->isVisibleTo(&picker));
    picker.ListBox->setCurrentRow(2);
    EXPECT_EQ(picker.GetIndex(), 2);
    EXPECT_EQ(picker.GetLineCount(), 5);
    EXPECT_EQ(picker.PaintBox->Layout(), accordions.GetLayout(2));
    picker.PaintBox->resize(110, 110);
    TRecording_Canvas drawn;
    for (bool downwards : {true, false}) {
        SettingsFile->SetBoolean(sidAccordionPreviewDownwards, downwards);
        drawn.Note(std::string("rows ") + (downwards ? "downwards" : "upwards"));
        picker.PaintBox->Paint(drawn);
    }
    SettingsFile->SetBoolean(sidAccordionPreviewDownwards, true);
    EXPECT_TRUE(MatchesGoldenText(drawn.Text(), SONAVIA_TEST_DATA "/accordion_layout_preview.txt"));
    // Back in note-map mode the staff preview shows again.
    picker.Prepare(0, true, false);
    EXPECT_EQ(picker.windowTitle(), OptionText(8131));
    EXPECT_TRUE(picker.TuneGroup->isVisibleTo(&picker));
    EXPECT_FALSE(picker.PaintBox->isVisibleTo(&picker));

    // A drum map chosen gives a drum staff with a copy; OK on an empty list changes nothing.
    work.NoteMaps = &maps;
    TScoreOption_Transp_Frame::RunMapPicker = [](TNotenMapWahlDlg &d) {
        d.ListBox->setCurrentRow(1);
        return int(QDialog::Accepted);
    };
    page.KeyToolBttnBttnChecked(11);
    EXPECT_EQ(staff.KeyType, 8);
    ASSERT_TRUE(staff.NoteMap);
    EXPECT_EQ(staff.NoteMap->MapName, "Drums B");
    const TNotenMapList none;
    work.NoteMaps = &none;
    staff.KeyType = 0;
    page.KeyToolBttnBttnChecked(11);
    EXPECT_EQ(staff.KeyType, 0) << "no map, no change";
    ASSERT_TRUE(staff.NoteMap) << "the map stays";
    // Unchecking the map gives five lines without NoSign.
    staff.NoSign = true;
    staff.nMapLine = 1;
    page.NotenMapCheck->setChecked(false);
    page.NotenMapCheckClick();
    EXPECT_FALSE(staff.NoteMap);
    EXPECT_EQ(staff.nMapLine, 5);
    EXPECT_FALSE(staff.NoSign);
    TScoreOption_Transp_Frame::RunMapPicker = nullptr;
}

// The staff page: clamped distances, joins set on both sides, small notes
// leaving their pair, and staff types without small notes.
TEST_F(ScoreOptionParts, TheStaffPageKeepsDistancesInBoundsAndPairsWhole)
{
    Load();
    Staves({{false, false}, {false, false}, {false, false}});
    TScoreOption_Spur_Frame page(nullptr, work);
    page.InitPage();
    for (auto [field, typed, shown] : std::vector<std::tuple<int, const char *, const char *>>{
             {0, "600", "60"}, {4, "-150", "-15"}, {3, "-300", "-300"}, {2, "301", "30"}}) {
        page.Distances[size_t(field)]->clear();
        QTest::keyClicks(page.Distances[size_t(field)], QString::fromLatin1(typed));
        EXPECT_EQ(page.Distances[size_t(field)]->text().toStdString(), shown) << typed;
    }
    page.TrackListBox->setCurrentRow(1);
    page.vonLetzterCheck->click();
    EXPECT_EQ(Joins(), (std::vector<std::pair<bool, bool>>{{false, true}, {true, false}, {false, false}}));
    page.TrackListBox->setCurrentRow(0);
    page.kleineNotenCheck->click();
    EXPECT_TRUE(work.Staff(0)->SmallNote);
    EXPECT_EQ(Joins(), (std::vector<std::pair<bool, bool>>{{false, false}, {false, false}, {false, false}}))
        << "a small staff leaves its pair whole";
    work.Staff(2)->KeyType = 9;
    work.Staff(2)->SmallNote = true;
    page.TrackListBox->setCurrentRow(2);
    EXPECT_FALSE(page.kleineNotenCheck->isEnabled());
    EXPECT_FALSE(work.Staff(2)->SmallNote);
    page.PartLabelTypeComboBox->setCurrentIndex(1);
    emit page.PartLabelTypeComboBox->activated(1);
    EXPECT_TRUE(page.PartCheck->isChecked());
    page.SaveTrack();
    EXPECT_TRUE(work.Staff(2)->FromMeta);
}

// Presets on a Layout.ini of the test's own: new, overwrite, rename, delete;
// the standard preset keeps its name and place; the last one stays; a file
// that cannot be written says so.
TEST_F(ScoreOptionParts, PresetsAreMadeRenamedAndDeletedFromTheMenu)
{
    Open("popsong.kar");
    QTemporaryDir folder;
    TConfigFile settings{"", 0};
    TLayoutPresetFile presets(folder.path().toStdString() + "/", settings);
    ASSERT_TRUE(presets.EnsureLayoutFile());
    const auto names = [&] {
        std::vector<std::string> list;
        presets.ListLayoutPresets(list);
        return list;
    };
    const size_t standard = names().size();
    TScoreOptionsDlg dialog(window_.get());
    dialog.Prepare(*song, "Score", *song->GetScoreData(0), 0, 0, false, false, false, nullptr);
    dialog.SetPresetFile(&presets);
    const auto menu = [&](const char *sub) -> QMenu * {
        dialog.SaveLayoutOptionsBtnClick();
        QMenu *built = dialog.SaveMenu();
        built->hide();
        return sub ? built->findChild<QMenu *>(QString::fromLatin1(sub)) : built;
    };
    TScoreOptionsDlg::AskPresetName = [](uint8_t mode, const std::string &old) {
        return mode == 2 ? std::string("Mine") : old + " renamed";
    };
    // New: after the separator, "New preset...".
    QMenu *top = menu(nullptr);
    top->actions().at(int(standard) + 1)->trigger();
    ASSERT_EQ(names().size(), standard + 1);
    EXPECT_EQ(names().back(), "Mine");
    QMenu *rename = menu("RenameMenu");
    EXPECT_FALSE(rename->actions().at(0)->isEnabled()) << "the standard preset keeps its name";
    rename->actions().at(int(standard))->trigger();
    EXPECT_EQ(names().back(), "Mine renamed");
    {
        // Overwriting asks and keeps the preset's name.
        dialog.Work().Section->BarsPLine = 9;
        TBoxAnswers answers({1});
        menu(nullptr)->actions().at(int(standard))->trigger();
        EXPECT_EQ(answers.Shown().size(), 1u);
        EXPECT_EQ(names().back(), "Mine renamed");
    }
    {
        TBoxAnswers answers({1});
        QMenu *remove = menu("DeleteMenu");
        EXPECT_FALSE(remove->actions().at(0)->isEnabled()) << "the standard preset stays";
        remove->actions().at(int(standard))->trigger();
        EXPECT_EQ(names().size(), standard);
    }
    TScoreOptionsDlg::AskPresetName = nullptr;

    // The file left with one preset since the menu was built: deleting is refused.
    WriteTextLines(presets.Path(), {"[Standard Layout]", "[]", "[Other]", "[]"});
    QMenu *remove = menu("DeleteMenu");
    WriteTextLines(presets.Path(), {"[Standard Layout]", "[]"});
    {
        TBoxAnswers answers({1});
        remove->actions().at(1)->trigger();
        ASSERT_EQ(answers.Shown().size(), 1u);
        EXPECT_EQ(names().size(), 1u);
    }
    // A folder that is a file: the save says it failed.
    const QString blocked = folder.path() + "/blocked";
    WriteTextLines(blocked.toStdString(), {"x"});
    TLayoutPresetFile unwritable(blocked.toStdString() + "/", settings);
    dialog.SetPresetFile(&unwritable);
    TScoreOptionsDlg::AskPresetName = [](uint8_t, const std::string &) { return std::string("Lost"); };
    {
        TBoxAnswers answers({1});
        QMenu *built = menu(nullptr);
        built->actions().at(built->actions().size() - 3)->trigger();
        EXPECT_EQ(answers.Shown().size(), 1u) << "a preset that cannot be written is reported";
    }
    TScoreOptionsDlg::AskPresetName = nullptr;
}

// TakeOver compares every field of the copies in their stored form: a field
// the options pages do not show counts alone, an untouched copy (maps
// compared by content) records nothing, an upbeat of 0 is switched off.
TEST_F(ScoreOptionParts, TakeOverComparesEveryFieldAndRecordsOnlyChanges)
{
    Load();
    TScoreData &score = *song->GetScoreData(0);
    const auto takeOver = [&](std::function<void(TPrintSectionData &)> change) {
        TScoreOptionsWork copy;
        copy.Load(*song, score, 0, nullptr);
        change(*copy.Section);
        TSongEdit edit(*song, 1465);
        const bool recorded = TakeOverScoreOptions(edit, 0, std::move(copy.Section), std::move(copy.Lines), copy.Page);
        edit.Commit();
        return recorded;
    };
    struct TCase {
        const char *Name;
        std::function<void(TPrintSectionData &)> Change;
        bool Recorded;
    };
    const TCase cases[] = {
        {"untouched", [](TPrintSectionData &) {}, false},
        {"swing type alone", [](TPrintSectionData &s) { s.SwingTyp += 1; }, true},
        {"alla breve alone", [](TPrintSectionData &s) { s.AllaBreveOn = !s.AllaBreveOn; }, true},
        {"a free-text font alone", [](TPrintSectionData &s) { s.FTFontName = "Courier New"; }, true},
        {"a staff inserted by the dialog", [](TPrintSectionData &s) { s.PrintTrackList->Track(0)->NewInDialog = true; },
         true},
        {"a drum map copied again", [&](TPrintSectionData &s) {
             TPrintTrackObject &staff = *s.PrintTrackList->Track(0);
             if (const TPrintTrackObject &own = *score.PrintSection->PrintTrackList->Track(0); own.NoteMap)
                 staff.NoteMap = own.NoteMap->CreateCopy();
         }, false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const int steps = Steps();
        EXPECT_EQ(takeOver(c.Change), c.Recorded);
        EXPECT_EQ(Steps(), steps + (c.Recorded ? 1 : 0));
    }
    EXPECT_FALSE(score.PrintSection->PrintTrackList->Track(0)->NewInDialog) << "the mark is never kept";
    // An upbeat switched on with no count is stored switched off.
    takeOver([](TPrintSectionData &s) {
        s.Auft = true;
        s.Auftn = 0;
        s.BarsPLine += 1;
    });
    EXPECT_FALSE(score.PrintSection->Auft);
}

// A staff dragged within the list moves in the working data with its line
// entries; Ctrl+Up and Ctrl+Down move the selected staff by keys.
TEST_F(ScoreOptionParts, StavesMoveByDragAndByKeys)
{
    Load();
    Staves({{false, false}, {false, false}, {false, false}});
    TScoreOption_Arrange_Frame page(nullptr, work);
    page.InitPage();
    const auto order = [&] {
        std::vector<int> tracks;
        for (int i = 0; i < work.StaffCount(); ++i)
            tracks.push_back(work.Staff(i)->TrackNr);
        return tracks;
    };
    const std::vector<int> before = order();
    // What a drop does to the list: the item of row 2 to the top.
    ASSERT_TRUE(page.ArrangeSpurListe->model()->moveRow(QModelIndex(), 2, QModelIndex(), 0));
    QCoreApplication::processEvents();
    EXPECT_EQ(order(), (std::vector<int>{before[2], before[0], before[1]}));
    EXPECT_EQ(page.ArrangeSpurListe->currentRow(), 0);
    QTest::keyClick(page.ArrangeSpurListe, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(order(), (std::vector<int>{before[0], before[2], before[1]}));
    QTest::keyClick(page.ArrangeSpurListe, Qt::Key_Up, Qt::ControlModifier);
    QTest::keyClick(page.ArrangeSpurListe, Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(order(), (std::vector<int>{before[2], before[0], before[1]})) << "the top staff stays at the top";
}
