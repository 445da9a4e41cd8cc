// What the open scores draw before and after a settings commit that changes
// the chord spelling and the note spacing: the page editor's first line, the
// line editor, the tape view's score panel and the note editor's strip, as
// golden recordings (SONAVIA_UPDATE_GOLDEN=1 rewrites them).
#include "support/golden.h"
#include "scoreoptionsfixture.h"

#include "engine/scorepages.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/settingsids.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "layout/spacingtables.h"
#include "platform/canvas/recordingcanvas.h"
#include "scoreeditor/forms/scoreeditorform.h"
#include "scoreeditor/line/lineeditor.h"
#include "scoreeditor/line/scorestrip.h"
#include "scoreeditor/page/scoreeditor.h"
#include "sequencer/tapeform.h"
#include "sequencer/tapepanel.h"
#include "settings/chordpage.h"
#include "settings/extendedoptionsdlg.h"
#include "settings/scoreoptionsdlg.h"
#include "settings/settingscommit.h"
#include "settings/spurpage.h"
#include "controls/buttons/speedbttn.h"
#include "shell/song/tapescorepanel.h"
#include "shell/song/tapeview.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/maps/timesigmap.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <map>

namespace {

// Each call paints on a canvas of its own, so the text returned holds that one painting and two
// results can be compared as strings. The page is recorded at 600 pixels per inch, the other views
// at the default 96.
std::string Drawing(const std::function<void(TRecording_Canvas &)> &paint, int pixelsPerInch = 96)
{
    TRecording_Canvas canvas(pixelsPerInch);
    paint(canvas);
    return canvas.Text();
}

}  // namespace

// Keeps one song open in the main window and, on request, a separate strip on the same song.
// OpenWithChords comes first in a test, since the other helpers use the song and the editors it
// sets up.
class SettingsDrawings : public ScoreOptionsTest {
protected:
    // The song with chord symbols on its first staff, shown as a score.
    void OpenWithChords(const char *file)
    {
        Start(true);
        const TOpenResult opening = session_->OpenFile(ScoresData(file));
        song = opening.Song;
        ASSERT_TRUE(song) << opening.Error;
        const char *chords[] = {"Cj7", "Am", "Dm7", "Gsus4", "Hdim", "C#5", "F9", "G5"};
        // Index i goes to bar i + 1: "Cj7" lands on bar 1, "G5" on bar 8.
        for (int i = 0; i < 8; ++i)
            song->ChordList.AddText(song->TaktArtList.BarToTick(i + 1), 0, chords[i], false);
        // The score data has to exist before its first print track can be told to show chords.
        song->EnsureScoreData();
        song->GetScoreData(0)->PrintSection->PrintTrackList->Track(0)->Chords = true;
        song->ViewState.ViewKind = 3;
        window_->show();
        window_->ShowSong(*song);
        form = dynamic_cast<TSongForm *>(window_->SongWindow());
        ASSERT_NE(form, nullptr);
        form->SwitchView(3, true);
        ASSERT_NE(ScoreFormOf(form->View()), nullptr);
    }
    // The recordings of every score that shows the song, by name.
    std::map<std::string, std::string> Recordings()
    {
        // An editor that is not there leaves no entry, so a missing view can be told from one that
        // drew nothing.
        std::map<std::string, std::string> drawn;
        // Events that a commit left in the queue are handled before painting, so that the
        // recordings show their effect.
        QCoreApplication::processEvents();
        TScoreEditorForm &editors = *Score().EditorForm();
        if (TScoreEditor *page = editors.PageEditor())
            drawn["page_line"] = Drawing([&](TRecording_Canvas &c) { page->Pages()->PaintLine(c, 1, 0); }, 600);
        if (TLineEditor *line = editors.LineEditor())
            drawn["line_editor"] = Drawing([&](TRecording_Canvas &c) { line->PaintView(c, 1); });
        if (strip_)
            drawn["strip"] = Drawing([&](TRecording_Canvas &c) { strip_->PaintView(c); });
        return drawn;
    }
    void MakeStrip()
    {
        strip_ = new TFixScoreEditor(&stripWindow_);
        strip_->setGeometry(0, 0, 700, 100);
        stripWindow_.resize(700, 100);
        stripWindow_.show();
        // Takes the first track that has a part and shows its first part; tracks without a header
        // or a part list are passed over.
        for (int t = 1; t <= TTapeSong::TrackCount; ++t)
            if (TTrackHeader *h = song->Track(t); h && h->Parts && h->Parts->Count() > 0) {
                strip_->SetTrack(song, t, h->Parts->Part(0), 3.0, true);
                return;
            }
    }
    void TearDown() override
    {
        // The strip was handed the song and one of its parts, so it goes before the base class
        // tears down the rest.
        delete strip_;
        strip_ = nullptr;
        // The stored values and the spacing style in effect are put back separately: the first
        // needs a settings file, the SetSpacingStyle call does not. Left changed, they could reach
        // the next test in the same process.
        if (SettingsFile) {
            SettingsFile->SetInteger(sidSpacingStyle, ssStandard);
            for (int32_t id : {1720, 1721, 1722, 1723})
                SettingsFile->SetInteger(id, 0);
        }
        SetSpacingStyle(ssStandard, nullptr);
        ScoreOptionsTest::TearDown();
    }
    QWidget stripWindow_;
    TFixScoreEditor *strip_ = nullptr;
};

TEST_F(SettingsDrawings, EveryScoreShowsTheCommittedChordSpellingAndSpacing)
{
    OpenWithChords("bach_846.mid");
    TConfigFile &store = *SettingsFile;
    // A fixed starting point, so that the "before" drawings do not depend on what the settings
    // held.
    store.SetInteger(sidSpacingStyle, ssStandard);
    for (int32_t id : {1720, 1721, 1722, 1723})
        store.SetInteger(id, 0);
    // Made before the first recording, so that "strip" is in both maps.
    MakeStrip();
    // Changes to the copy leave the store alone until CommitSettings. The copy is kept and
    // committed again for each further view.
    auto working = WorkingSettingsCopy(store);
    working->SetInteger(sidSpacingStyle, ssWide);
    working->SetInteger(1720, 1);   // "maj7"
    working->SetInteger(1721, 2);   // "min"
    working->SetInteger(1722, 1);   // "sus4"
    working->SetInteger(1723, 1);   // "dim"

    // The page editor with the strip, then the line editor in its place.
    std::map<std::string, std::string> before = Recordings();
    CommitSettings(store, *working);
    std::map<std::string, std::string> after = Recordings();
    // Checked before the lookups below, because operator[] would quietly add an empty text for a
    // missing view.
    ASSERT_EQ(before.count("page_line"), 1u);
    // The chord font draws its codes: "Cj7" and "Am" before, "Cmaj7" and "Amin" after.
    EXPECT_NE(before["page_line"].find("codes=43,6A,37 "), std::string::npos);
    // The closing space ends the code list: without it "41,6D" would also match the longer
    // "41,6D,69,6E" of "Amin".
    EXPECT_NE(before["page_line"].find("codes=41,6D "), std::string::npos);
    EXPECT_NE(after["page_line"].find("codes=43,6D,61,6A,37 "), std::string::npos);
    EXPECT_NE(after["page_line"].find("codes=41,6D,69,6E "), std::string::npos);

    // The way back to the starting values, committed before each further view so that its "before"
    // drawing starts from the same settings as the page's.
    auto backwards = WorkingSettingsCopy(store);
    for (int32_t id : {1720, 1721, 1722, 1723})
        backwards->SetInteger(id, 0);
    backwards->SetInteger(sidSpacingStyle, ssStandard);
    CommitSettings(store, *backwards);
    Score().EditorForm()->SwitchEditorFromPalette(6);
    ASSERT_NE(Score().EditorForm()->LineEditor(), nullptr);
    // Just this entry is replaced; the page and strip drawings from the first commit stay in the
    // map.
    before["line_editor"] = Recordings()["line_editor"];
    CommitSettings(store, *working);
    after["line_editor"] = Recordings()["line_editor"];

    // The tape view's score panel: a line editor of its own.
    CommitSettings(store, *backwards);
    form->SwitchView(2, true);
    auto *tape = window_->findChild<TTapeView *>();
    ASSERT_NE(tape, nullptr);
    RegisterTapeScorePanel();
    tape->ShowSplitView(skScore);
    ASSERT_TRUE(tape->LowerPanel() && tape->LowerPanel()->Number() == tpScore);
    // Looks the editor up anew for each painting, so no pointer to it is held across a commit.
    const auto panelLine = [tape]() -> TLineEditor * {
        for (QObject *child : tape->LowerPanel()->Widget()->children())
            if (auto *line = dynamic_cast<TLineEditor *>(child))
                return line;
        return nullptr;
    };
    ASSERT_NE(panelLine(), nullptr);
    // Recordings() does not cover this panel, so the events are handled here by hand.
    QCoreApplication::processEvents();
    before["tape_panel"] = Drawing([&](TRecording_Canvas &c) { panelLine()->PaintView(c, 1); });
    CommitSettings(store, *working);
    QCoreApplication::processEvents();
    after["tape_panel"] = Drawing([&](TRecording_Canvas &c) { panelLine()->PaintView(c, 1); });

    for (const char *name : {"page_line", "line_editor", "tape_panel"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(MatchesGoldenText(before[name], std::string(SONAVIA_TEST_DATA "/settings_") + name + "_before.txt"));
        EXPECT_TRUE(MatchesGoldenText(after[name], std::string(SONAVIA_TEST_DATA "/settings_") + name + "_after.txt"));
    }
    // The strip spaces by ticks and shows no chords: the same before and after.
    EXPECT_TRUE(MatchesGoldenText(after["strip"], SONAVIA_TEST_DATA "/settings_strip.txt"));
    EXPECT_TRUE(before["strip"] == after["strip"]);
    // Golden files rewritten while a commit had no effect would still match; this comparison would
    // fail.
    for (const char *name : {"page_line", "line_editor", "tape_panel"})
        EXPECT_TRUE(before[name] != after[name]) << name;
}

// The power-chord form chosen in the staff page's chord window reaches the
// score: "G5" is drawn as its root alone, and back again.
TEST_F(SettingsDrawings, ThePowerChordFormChosenInTheChordWindowIsDrawn)
{
    OpenWithChords("bach_846.mid");
    // Form 0 writes the fifth out, which the first search for "G5" relies on.
    SettingsFile->SetInteger(sidChordPowerForm, 0);
    TScoreEditor &page = *Score().EditorForm()->PageEditor();
    // Every line of page 1: the chords of bars 1 to 8.
    const auto drawn = [&] {
        QCoreApplication::processEvents();
        return Drawing([&](TRecording_Canvas &c) {
            // All lines go onto one canvas, so a search finds a chord wherever the line breaks
            // fall.
            for (int line = 0; line < page.Pages()->LineCount(1); ++line)
                page.Pages()->PaintLine(c, 1, line);
        }, 600);
    };
    const std::string before = drawn();
    ASSERT_NE(before.find("codes=47,35 "), std::string::npos) << "G5 drawn";
    // Taken after the chords were added, so that those additions do not count as changes.
    const std::string bytes = SongTextBytes(*song);
    const int steps = song->UndoStore.UndoList().Count();
    // Form 1 first, then 0: the second round must bring back the first drawing exactly, and it
    // leaves the setting as it began.
    for (int form : {1, 0}) {
        SCOPED_TRACE(form);
        TModalDriver driver({Drive([&](TScoreOptionsDlg &d) {
            // The inner driver has to be in place before the click that opens the chord window,
            // just as the outer one is before ShowScoreOptions.
            TModalDriver chords({[&](QWidget &widget) {
                auto &window = dynamic_cast<TD_ExtendetOptions &>(widget);
                ASSERT_EQ(window.PageType(), TD_ExtendetOptions::ptChords);
                // Row 6 is the power chord and the column is the form itself; the example text
                // must follow the click before anything is confirmed.
                QTest::mouseClick(window.ChordsFrame->Buttons[6][form], Qt::LeftButton);
                EXPECT_EQ(window.ChordsFrame->ExampleText(6), form == 1 ? "G" : "G5");
                QTest::mouseClick(window.OkBtn, Qt::LeftButton);
            }});
            QTest::mouseClick(d.SpurFrame->AkkordExtBtn, Qt::LeftButton);
            EXPECT_TRUE(chords.Done());
            d.OkBtnClick();
        })});
        Score().EditorForm()->ShowScoreOptions(2, -1);
        ASSERT_TRUE(driver.Done());
        // The default of -1 equals neither form, so a value that was not stored fails here.
        EXPECT_EQ(SettingsFile->GetInteger(sidChordPowerForm, -1), form);
        const std::string after = drawn();
        EXPECT_EQ(after.find("codes=47,35 ") != std::string::npos, form == 0);
        if (form == 1)
            EXPECT_NE(after.find("codes=47 "), std::string::npos) << "G alone";
        else
            EXPECT_TRUE(after == before);
    }
    // Settings are no edit of the song.
    EXPECT_EQ(song->UndoStore.UndoList().Count(), steps);
    EXPECT_EQ(SongTextBytes(*song), bytes);
}
