// The score view form and its editor form against a host that records what
// they ask of the window: the zoom table and the scroll bars over window
// sizes, the services of the editor form, the arrangement commands and the
// part a recording goes into, each checked on the saved song and undone.
#include "editorfixture.h"

#include "controls/sliders/alscrollbar.h"
#include "controls/edits/combobox.h"
#include "controls/panels/tabcontrol.h"
#include "document/arrangement.h"
#include "editing/songedit.h"
#include "editing/undoapply.h"
#include "editing/undorecords.h"
#include "editing/undowindow.h"
#include "foundation/globals.h"
#include "layout/barranges.h"
#include "layout/layoutpresets.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "scoreeditor/forms/scoreeditorform.h"
#include "scoreeditor/forms/scoreform.h"
#include "settings/scoreoptionsdlg.h"
#include "settings/scoreoptionswork.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/document/undostore.h"
#include "song/events/midimsg.h"
#include "song/maps/timesigmap.h"

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

class TRecordingFormHost : public TScoreFormHost {
public:
    // Each edit committed on the song is a "push".
    explicit TRecordingFormHost(TTapeSong *song = nullptr)
    {
        if (song)
            heard_ = song->Changes.Subscribe([this](const TSongChange &change) {
                if (change.Cause == TSongChangeCause::Edit)
                    Calls.push_back("push");
            });
    }
    bool IsPlaying() const override { return Playing; }
    int32_t StartTick() const override { return Start; }
    void SetStartPosition(int32_t tick) override
    {
        Start = tick;
        Calls.push_back("start " + std::to_string(tick));
    }
    int32_t PlayPosition() const override { return 0; }
    void Locate(int32_t tick) override { Calls.push_back("locate " + std::to_string(tick)); }
    void UpdateEditMenus() override { Calls.push_back("edit menus"); }
    void SetStepRecording(int mode) override { Calls.push_back("step " + std::to_string(mode)); }
    void UndoLastStep() override { Calls.push_back("undo"); }
    void BarCommand(int command) override { Calls.push_back("bars " + std::to_string(command)); }
    void EditorModeChanged(int mode) override { Calls.push_back("editor " + std::to_string(mode)); }
    void UpdateLayoutMenus(int, bool) override {}
    void FocusMainPanel() override {}

    std::vector<std::string> Calls;
    bool Playing = false;
    int32_t Start = 0;

private:
    TSongChangeSubscription heard_;
};

constexpr int32_t Bar = 384;   // 4/4 at 96 ticks per quarter

// A song whose track 2 holds parts over the bars (first, last; from 0), a
// note at the start of each.
std::unique_ptr<TTapeSong> PartSong(const std::vector<std::pair<int32_t, int32_t>> &parts, int32_t offset = 0)
{
    auto song = std::make_unique<TTapeSong>("parts");
    TTrackHeader &track = *song->Track(2);
    track.Condition = 0;
    track.ShowInMainScore = true;
    track.TrackName = "T2";
    for (size_t i = 0; i < parts.size(); ++i) {
        const auto [first, last] = parts[i];
        const int32_t start = first * Bar + (i == parts.size() - 1 ? offset : 0);
        auto part = std::make_unique<TPart>("P" + std::to_string(i), start, (last + 1) * Bar - 1, 0, 2,
                                            last - first + 1, first);
        part->Notes->AddMsg(0, 0x90, 60, 80, 0, nullptr);
        part->Notes->AddMsg(96, 0x80, 60, 0, 0, nullptr);
        track.InsertPart(std::move(part));
    }
    if (parts.empty()) {
        // A second track keeps the song from being empty.
        TTrackHeader &other = *song->Track(3);
        other.Condition = 0;
        other.ShowInMainScore = true;
        other.InsertPart(std::make_unique<TPart>("Q", 0, 8 * Bar - 1, 0, 2, 8, 0));
    }
    song->EnsureScoreData();
    return song;
}

std::vector<std::pair<int32_t, int32_t>> PartsOf(TTapeSong &song)
{
    std::vector<std::pair<int32_t, int32_t>> parts;
    TTrackHeader &track = *song.Track(2);
    for (int i = 0; i < track.Parts->Count(); ++i) {
        const TPart &part = *track.Parts->Part(i);
        parts.emplace_back(part.StartTaktNr, part.StartTaktNr + part.TaktNum - 1);
    }
    return parts;
}

// The music fonts come before any form: the tool boxes draw their pictures from them.
bool ScoreFormFonts()
{
    editortest::UseMusicFonts();
    return true;
}

// Undo and redo of the song's store, as the song window runs them.
class TFormUndoWindow : public TUndoWindow {
public:
    explicit TFormUndoWindow(TTapeSong &song) : song_(song) {}
    TTapeSong *WindowSong() override { return &song_; }
    bool Playing() override { return false; }
    void ShowCaptions(const TUndoCaptions &) override {}
    void SelectionsHidden() override {}
    void ReturnToPosition(int32_t) override {}
    void ShowError(const std::string &text) override { ADD_FAILURE() << text; }

private:
    TTapeSong &song_;
};

struct TFormUnderTest {
    explicit TFormUnderTest(TTapeSong &song, QSize size = QSize(1000, 700)) : host(&song), form(nullptr, &host, 4)
    {
        form.resize(size);
        form.show();
        form.SetSong(&song, true, false);
    }
    TScoreEditorForm &Editor() { return *form.EditorForm(); }
    bool fonts = ScoreFormFonts();
    TRecordingFormHost host;
    TScoreForm form;
};

} // namespace

// The zoom steps ascend in every window, with exactly 1.0 at the normal
// index; a view or page without extent leaves the table as it was.
TEST(ScoreForm, TheZoomTableAscendsWithItsNormalSizeInPlace)
{
    struct TCase {
        const char *Name;
        int W, H;
        bool Built;
        int Normal;   // -1: any index whose factor is 1.0
    };
    // An A4 page at the printed size: 794 x 1123 pixels.
    const TCase cases[] = {
        {"tiny", 60, 40, true, 10},
        {"narrow", 300, 900, true, -1},
        {"usual", 1000, 700, true, -1},
        {"wider than two pages", 2000, 1300, true, 0},
        {"zero height", 800, 0, false, 0},
        {"zero width", 0, 600, false, 0},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TPageZoomTable table;
        table.Factors.fill(7);
        ASSERT_EQ(BuildPageZoomFactors(c.W, c.H, 794, 1123, table), c.Built);
        if (!c.Built) {
            EXPECT_EQ(table.Factors[0], 7) << "unchanged";
            continue;
        }
        for (int i = 1; i < TPageZoomTable::Count; ++i)
            EXPECT_LE(table.Factors[size_t(i - 1)], table.Factors[size_t(i)]) << i;
        if (c.Normal >= 0)
            EXPECT_EQ(table.NormalIndex, c.Normal);
        if (table.NormalIndex < TPageZoomTable::Count - 1 || c.Normal != 10)
            EXPECT_EQ(table.Factors[size_t(table.NormalIndex)], 1.0);
        EXPECT_GT(table.Factors[0], 0);
    }
    EXPECT_FALSE(BuildPageZoomFactors(800, 600, 0, 1123, *std::make_unique<TPageZoomTable>()));
}

// The scroll bars count strip pixels at the zoom, the position being the
// view's centre: every page of an eleven-page score is reached by its bar in
// a narrow, a tiny and a wide window, at the fit and at every zoom step.
TEST(ScoreForm, EveryPageIsReachedByTheScrollBarInEveryWindow)
{
    auto song = editortest::ImportSong("clair_de_lune.mid");
    TFormUnderTest t(*song, QSize(1000, 700));
    TScoreEditor &editor = *t.Editor().PageEditor();
    editor.LayOutAll();
    const int pages = t.Editor().PageCount();
    ASSERT_GT(pages, 3);
    for (QSize size : {QSize(420, 900), QSize(260, 220), QSize(2600, 900)}) {
        SCOPED_TRACE(size.width());
        t.form.resize(size);
        for (int step = 0; step < 3; ++step) {
            TALScrollBar &bar = *t.Editor().HorzScrollbar();
            EXPECT_EQ(bar.Max(), editor.GetScrollExtent().width());
            EXPECT_EQ(t.Editor().VertScrollbar()->Max(), editor.GetScrollExtent().height());
            for (int p = 0; p < pages; ++p) {
                bar.SetPosition(editor.Strip().StripLeft(p) + editor.Strip().PagePixelWidth() / 2);
                int first = 0, last = -1;
                editor.Strip().VisiblePages(first, last);
                EXPECT_TRUE(first <= p && p <= last) << "page " << p;
            }
            t.Editor().ZoomStepIn();
        }
    }
    // The tabs: every page reached by choosing the last tab shown.
    t.form.resize(900, 700);
    TC2_WOXTabControl &tabs = *t.Editor().PageControl();
    tabs.SetActivTab(1);
    emit tabs.OnTabChanged();
    for (int i = 0; i < pages + 2 && editor.CurrentPage() < pages; ++i) {
        tabs.SetActivTab(tabs.TabCount());
        emit tabs.OnTabChanged();
    }
    EXPECT_EQ(editor.CurrentPage(), pages);
    EXPECT_EQ(tabs.AccessibleValue().toInt(), pages);
}

// Zoom steps in go up to the normal size and no further, each one larger;
// steps out go down to the smallest.
TEST(ScoreForm, ZoomStepsMoveThroughTheTable)
{
    auto song = editortest::ImportSong("bach_846.mid");
    TFormUnderTest t(*song);
    TScoreEditor &editor = *t.Editor().PageEditor();
    const double normal = t.Editor().logicalDpiX() / 600.0;
    double before = editor.Zoom();
    for (int i = 0; i < 14; ++i) {
        t.Editor().ZoomStepIn();
        EXPECT_GE(editor.Zoom(), before);
        before = editor.Zoom();
    }
    EXPECT_NEAR(editor.Zoom(), normal * t.Editor().ZoomTable().Factors[size_t(t.Editor().ZoomTable().NormalIndex)],
                1e-9);
    for (int i = 0; i < 14; ++i)
        t.Editor().ZoomStepOut();
    EXPECT_NEAR(editor.Zoom(), normal * t.Editor().ZoomTable().Factors[0], 1e-9);
}

// The services of the editor form: the bar selection without any, the track
// of a selected staff, the bar selection reported up, the arrangement index
// normalised for every reader, the arrangement box.
TEST(ScoreForm, ServicesAnswerForTheShownArrangement)
{
    auto song = editortest::ImportSong("chamber_septet.mid");
    TFormUnderTest t(*song);
    int32_t first = 5, last = 5, staff = 5;
    int mode = 5;
    t.form.GetSelectedBars(first, last, staff, mode);
    EXPECT_EQ(std::make_tuple(first, last, staff, mode), std::make_tuple(-1, -1, -1, 0));
    EXPECT_EQ(t.form.SelectedStaffTrack(0), -1);

    // Bars of the third staff act on the third staff's track.
    TScoreEditor &editor = *t.Editor().PageEditor();
    editor.LayOutAll();
    TScoreHit hit;
    for (int32_t y = 0; y < 7000 && hit.Staff != 2; y += 20)
        if (editor.LocateStaffAt(1, 1500, y))
            hit = editor.Hit();
    ASSERT_EQ(hit.Staff, 2);
    // Marking bars asks the Edit menu's items again.
    t.host.Calls.clear();
    editor.SelectBars(hit, hit.Bar + 1, false);
    EXPECT_EQ(t.host.Calls, (std::vector<std::string>{"edit menus"}));
    const int32_t third = editor.Score()->PrintSection->PrintTrackList->TrackAt(2)->TrackNr;
    EXPECT_EQ(t.form.SelectedStaffTrack(0), third);
    EXPECT_EQ(t.form.SelectedStaffTrack(1), -1) << "past the selection";
    t.form.GetSelectedBars(first, last, staff, mode);
    EXPECT_EQ(staff, 2);
    EXPECT_EQ(mode, 1);

    // An index outside the list is arrangement 0 for everyone who asks.
    ScoreArrangementIndex(song->ViewState) = 99;
    EXPECT_EQ(t.form.CurrentArrangement(), 0);
    EXPECT_EQ(t.form.CurrentScoreData(), song->GetScoreData(0));
    EXPECT_EQ(t.form.ArrangementName(), t.form.ArrangeCaption());
    ScoreArrangementIndex(song->ViewState) = -1;
    t.form.RenameArrangement("Main");
    EXPECT_EQ(song->ArrangeList.Entry(0)->Name, "Main") << "the shown arrangement, never index -1";
    EXPECT_EQ(t.Editor().ArrangeWahlComboBox()->Items(), std::vector<std::string>{"Main"});
}

// A change of notes is one undo step that rebuilds what it names; a list
// that changes nothing records nothing.
TEST(ScoreForm, ChangePartNotesPushesOneStepOrNone)
{
    auto song = PartSong({{0, 3}});
    TFormUnderTest t(*song);
    const std::string before = editortest::SongText(*song);
    t.host.Calls.clear();
    TScoreNoteList none;
    none.push_back(std::make_unique<TNoteMsg>(61, 90, 0, 0, 96, 0, nullptr, 0));
    t.Editor().ChangePartNotes(none, 2, 0);
    EXPECT_TRUE(t.host.Calls.empty());
    EXPECT_EQ(song->UndoStore.UndoList().Count(), 0);

    TScoreNoteList louder;
    louder.push_back(std::make_unique<TNoteMsg>(60, 120, 0, 0, 96, 0, nullptr, 0));
    t.Editor().ChangePartNotes(louder, 2, 0);
    EXPECT_EQ(t.host.Calls, std::vector<std::string>{"push"});
    ASSERT_EQ(song->UndoStore.UndoList().Count(), 1);
    EXPECT_NE(editortest::SongText(*song), before);
    // Undone as the song window undoes: the record moves to the redo list.
    TUndoBasisObject *record = song->UndoStore.PopUndo();
    ApplyUndoRecord(*record, *song, *song, true, {});
    EXPECT_EQ(editortest::SongText(*song), before);
}

// Duplicating copies the shown arrangement with its own attributes; a new
// arrangement from each preset of the layout file ends at the bar of the last
// note-off. Both are in the saved song.
TEST(ScoreForm, ArrangementsAreDuplicatedAndMadeFromEveryPreset)
{
    QTemporaryDir folder;
    const std::string savedFolder = DataFolder;
    DataFolder = folder.path().toStdString() + "/";
    auto song = PartSong({{0, 3}, {5, 6}});
    TFormUnderTest t(*song);
    ASSERT_EQ(song->ArrangeList.Count(), 1);

    EXPECT_EQ(t.form.DuplicateArrangement("Copy"), 1);
    ASSERT_EQ(song->ArrangeList.Count(), 2);
    EXPECT_TRUE(song->Modified);
    TScoreData &copy = *song->ArrangeList.Entry(1)->Score;
    EXPECT_EQ(copy.PrintSection->PartNr, 1);
    EXPECT_EQ(copy.PrintSection->PrintTrackList->Count(), song->GetScoreData(0)->PrintSection->PrintTrackList->Count());
    EXPECT_NE(editortest::SongText(*song).find("Copy"), std::string::npos);

    // The score options of each new extract: its first song track as the staff, then OK.
    TScoreForm::RunScoreOptions = [](TScoreOptionsDlg &dialog) {
        dialog.Work().AddStaff(0);
        dialog.OkBtnClick();
        return dialog.result();
    };
    std::vector<std::string> names;
    TLayoutPresetFile::Program().EnsureLayoutFile();
    TLayoutPresetFile::Program().ListLayoutPresets(names);
    ASSERT_FALSE(names.empty());
    for (int p = 0; p < int(names.size()); ++p) {
        SCOPED_TRACE(names[size_t(p)]);
        const int count = song->ArrangeList.Count();
        ASSERT_TRUE(t.form.NewArrangement(p));
        ASSERT_EQ(song->ArrangeList.Count(), count + 1);
        const TRegisterObject &made = *song->ArrangeList.Entry(count);
        EXPECT_EQ(made.Name, "NewArrange");
        EXPECT_EQ(made.Score->PrintSection->PartNr, count);
        // The last note-off lies early in bar 5 (from 0): bars 0..5 are shown,
        // not the part's empty bar 6.
        EXPECT_EQ(made.Score->FieldList->EndSongBar(), 6);
    }
    t.form.SetArrangement(2);
    EXPECT_EQ(t.form.CurrentArrangement(), 2);
    EXPECT_EQ(t.Editor().PageEditor()->CurrentArrangement(), 2);

    TScoreForm::RunScoreOptions = nullptr;
    DataFolder = savedFolder;
}

// Renaming, duplicating and making an arrangement are each one undo step
// that gives the saved song back byte for byte; redo makes it again.
TEST(ScoreForm, ArrangementEditsAreOneStepEachUndoneByteForByte)
{
    QTemporaryDir folder;
    const std::string savedFolder = DataFolder;
    DataFolder = folder.path().toStdString() + "/";
    auto song = editortest::ScoredSong("popsong.kar");
    TFormUnderTest t(*song);
    TFormUndoWindow window(*song);
    struct TCase {
        const char *Name;
        std::function<void()> Do;
        int Arrangements;   // after the edit
    };
    const TCase cases[] = {
        {"renamed", [&] { t.form.RenameArrangement("Main"); }, 1},
        {"duplicated",
         [&] {
             EXPECT_EQ(t.form.DuplicateArrangement("Copy"), 1);
             // Shown once, the copy's staves take the heights its layout gives them, as
             // when its redo shows it.
             t.form.SetArrangement(1);
             t.form.SetArrangement(0);
         },
         2},
        {"made from a preset", [&] {
             TScoreForm::RunScoreOptions = [](TScoreOptionsDlg &dialog) {
                 dialog.Work().AddStaff(0);
                 dialog.OkBtnClick();
                 return dialog.result();
             };
             EXPECT_TRUE(t.form.NewArrangement(0));
             TScoreForm::RunScoreOptions = nullptr;
         }, 3},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string saved = editortest::SongText(*song);
        const int steps = song->UndoStore.UndoList().Count();
        c.Do();
        ASSERT_EQ(song->UndoStore.UndoList().Count(), steps + 1);
        EXPECT_EQ(song->ArrangeList.Count(), c.Arrangements);
        const std::string edited = editortest::SongText(*song);
        EXPECT_NE(edited, saved);
        ASSERT_TRUE(UndoRedo(window, true));
        EXPECT_TRUE(editortest::SongText(*song) == saved) << "undo gives the saved song back";
        ASSERT_TRUE(UndoRedo(window, false));
        EXPECT_TRUE(editortest::SongText(*song) == edited) << "redo makes it again";
    }
    // A redo shows the arrangement it brings back.
    EXPECT_EQ(t.form.CurrentArrangement(), 2);
    t.form.SetArrangement(0);
    t.form.RenameArrangement(song->ArrangeList.Entry(0)->Name);
    EXPECT_EQ(song->UndoStore.UndoList().Count(), 3) << "the same name records nothing";
    DataFolder = savedFolder;
}

// The part a recording goes into: made, kept, lengthened, joined across a gap
// and over two parts; after a join that fails the edit is abandoned and the
// song is as it was. Undo of the step gives the saved song back.
TEST(ScoreForm, PrepareRecordPartCoversTheRecordedBars)
{
    using TParts = std::vector<std::pair<int32_t, int32_t>>;
    struct TCase {
        const char *Name;
        TParts Parts;
        int32_t Offset;   // the last part starts this far into its bar
        int32_t From, To;
        bool Done;
        TParts After;
    };
    const TCase cases[] = {
        {"no part", {}, 0, 2, 3, true, {{2, 3}}},
        {"one part holds it", {{0, 5}}, 0, 1, 2, true, {{0, 5}}},
        {"one part, lengthened", {{0, 1}}, 0, 1, 3, true, {{0, 3}}},
        {"a gap", {{0, 1}, {3, 4}}, 0, 1, 3, true, {{0, 4}}},
        {"two parts, then past them", {{0, 1}, {2, 3}}, 0, 0, 5, true, {{0, 5}}},
        {"a failing join", {{0, 1}, {2, 3}, {4, 5}}, 96, 0, 5, false, {{0, 1}, {2, 3}, {4, 5}}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        auto song = PartSong(c.Parts, c.Offset);
        TFormUnderTest t(*song);
        const std::string before = editortest::SongText(*song);
        TSongEdit edit(*song, 13280);
        int staffType = -1, track = 2, part = -1;
        const bool done = t.form.PrepareRecordPart(edit, staffType, c.From, c.To, c.From * Bar,
                                                    (c.To + 1) * Bar - 1, 0, track, part);
        EXPECT_EQ(done, c.Done);
        if (!done) {
            edit.Abandon();
            EXPECT_EQ(PartsOf(*song), c.After);
            EXPECT_EQ(editortest::SongText(*song), before);
            EXPECT_EQ(song->UndoStore.UndoList().Count(), 0);
            continue;
        }
        EXPECT_EQ(PartsOf(*song), c.After);
        EXPECT_EQ(track, 2);
        const TPart &covering = *song->GetPart(2, part);
        EXPECT_LE(covering.PartStart, c.From * Bar);
        EXPECT_GE(covering.PartEnd, (c.To + 1) * Bar - 1);
        ASSERT_TRUE(edit.Commit());
        ApplyUndoRecord(*song->UndoStore.PopUndo(), *song, *song, true, {});
        EXPECT_EQ(editortest::SongText(*song), before) << "undo gives the saved song back";
    }
}

// What goes up depends on the view mode: bar commands and locating reach the
// song window in the score view only; the position placed in the score
// becomes the play start unless the song plays.
TEST(ScoreForm, RequestsGoUpByTheViewMode)
{
    auto song = PartSong({{2, 5}});
    // Bars 2.. are shown from the first range: the first shown tick.
    song->GetScoreData(0)->FieldList->ClearItems();
    song->GetScoreData(0)->FieldList->AddBars(2, 6);
    struct TCase {
        int Mode;
        bool Playing;
        std::vector<std::string> Calls;
        int32_t StartTick;
    };
    const TCase cases[] = {
        {4, false, {"bars 0", "locate 768", "start 500", "locate 500"}, 0},
        {4, true, {"bars 0", "locate 768", "locate 500"}, 0},
        {6, false, {"bars 0", "locate 768", "start 500", "locate 500"}, 500},
        {3, false, {"start 500"}, 0},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Mode);
        ScoreFormFonts();
        TRecordingFormHost host(song.get());
        TScoreForm form(nullptr, &host, c.Mode);
        form.resize(800, 600);
        form.SetSongForPanel(song.get(), false, false);
        host.Calls.clear();
        host.Playing = c.Playing;
        form.BarCommand(sbcCopy);
        form.SetSongPosition(-1, false, false);
        form.MoveStartPosition(500);
        EXPECT_EQ(host.Calls, c.Calls);
        EXPECT_EQ(form.StartTick(), c.StartTick);
    }
}
