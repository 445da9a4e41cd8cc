// The settings commit: a working copy taken into the program's store in
// place and written at once, one settings change with the ids that differ,
// the process-wide spacing tables following the store; and the scores of an
// open song, which lay out again only when their render settings differ.
#include "scoreoptionsfixture.h"

#include "engine/rendercontext.h"
#include "engine/scorepages.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/settingschange.h"
#include "foundation/settingsids.h"
#include "foundation/translate.h"
#include "layout/spacingtables.h"
#include "platform/canvas/recordingcanvas.h"
#include "platform/canvas/surfaces.h"
#include "scoreeditor/forms/scoreeditorform.h"
#include "scoreeditor/line/lineeditor.h"
#include "scoreeditor/line/scorestrip.h"
#include "scoreeditor/page/scoreeditor.h"
#include "scoreeditor/forms/scoresettings.h"
#include "settings/settingscommit.h"
#include "song/document/part.h"
#include "song/document/track.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>

namespace {

std::unique_ptr<TConfigFile> Reloaded(const std::string &path)
{
    auto store = std::make_unique<TConfigFile>(path, SettingsFileVersion);
    store->Load();
    return store;
}

// Paint events a widget receives.
class TPaintCounter : public QObject {
public:
    explicit TPaintCounter(QWidget &widget) { widget.installEventFilter(this); }
    int Count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++Count;
        return false;
    }
};

// Page 1 of pages as the engine paints it.
std::string PageRecording(TScorePages &pages)
{
    TRecording_Canvas canvas(TScoreEditorBase::LayoutDpi);
    pages.PaintPages(1, 1, [&](int) -> TWOX_Canvas & { return canvas; }, [](int) {});
    return canvas.Text();
}

}  // namespace

// ---- The store ----

TEST(SettingsStore, TakingACopyChangesOnlyTheIdsThatDifferInEveryKind)
{
    struct TCase {
        const char *What;
        std::function<void(TConfigFile &)> Edit;
        std::vector<int32_t> Changed;
    };
    TBoolArray bits{};
    bits[200] = true;
    const TCase cases[] = {
        {"nothing", [](TConfigFile &) {}, {}},
        {"the same value set again", [](TConfigFile &s) { s.SetInteger(10, 7); }, {}},
        {"an integer", [](TConfigFile &s) { s.SetInteger(10, 8); }, {10}},
        {"a string", [](TConfigFile &s) { s.SetString(11, "b"); }, {11}},
        {"a boolean", [](TConfigFile &s) { s.SetBoolean(12, false); }, {12}},
        {"a real", [](TConfigFile &s) { s.SetReal(13, 2.25); }, {13}},
        {"a window", [](TConfigFile &s) { s.SetWindow(14, 1, 2, 3, 5, true); }, {14}},
        {"a bool array", [&](TConfigFile &s) { s.SetBoolArray(15, bits); }, {15}},
        {"a new id", [](TConfigFile &s) { s.AddInteger(99, 0); }, {99}},
        {"several, given in any order", [](TConfigFile &s) {
             s.SetString(11, "c");
             s.SetInteger(10, 1);
         }, {10, 11}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.What);
        TConfigFile store("unused.cfd", SettingsFileVersion);
        store.AddInteger(SettingsFileVersion, 0);
        store.AddInteger(10, 7);
        store.AddString(11, "a");
        store.AddBoolean(12, true);
        store.AddReal(13, 1.5);
        store.AddWindow(14, 1, 2, 3, 4, false);
        store.AddBoolArray(15, TBoolArray{});
        store.AddInteger(16, 3);   // the copy may lack an id: it stays
        TConfigWindow *window = store.GetWindow(14, 0, 0, 0, 0, false);
        auto copy = WorkingSettingsCopy(store);
        c.Edit(*copy);
        EXPECT_EQ(store.TakeItems(*copy), c.Changed);
        // Taken in place: the items held elsewhere are the store's still.
        EXPECT_EQ(store.GetWindow(14, 0, 0, 0, 0, false), window);
        EXPECT_EQ(store.TakeItems(*copy), std::vector<int32_t>{}) << "taken twice";
        EXPECT_EQ(store.GetInteger(16, 0), 3);
        for (int i = 1; i < copy->Count(); ++i) {
            const TConfigBase &item = *copy->Item(i);
            ASSERT_NE(store.FindItem(item.Id, item.Kind), nullptr) << item.Id;
        }
    }
}

class SettingsCommit : public ScoreOptionsTest {};

TEST_F(SettingsCommit, ACommitWritesTheStoreAtOnceAndPublishesTheIdsThatDiffer)
{
    Start(false);
    ASSERT_TRUE(SettingsFile);
    TConfigFile &store = *SettingsFile;
    store.SetInteger(sidSpacingStyle, ssStandard);
    store.SetBoolean(1727, true);
    std::vector<TSettingsChange> heard;
    const auto sub = SettingsChanges().Subscribe([&](const TSettingsChange &c) { heard.push_back(c); });

    // A working copy edited and dropped: the store and its file stay.
    {
        auto working = WorkingSettingsCopy(store);
        working->SetBoolean(1727, false);
    }
    EXPECT_TRUE(store.GetBoolean(1727, true));
    EXPECT_TRUE(heard.empty());

    auto working = WorkingSettingsCopy(store);
    working->SetBoolean(1727, false);
    working->SetInteger(1721, 2);
    const TSettingsCommit result = CommitSettings(store, *working);
    EXPECT_EQ(result.Changed, (std::vector<int32_t>{1721, 1727}));
    EXPECT_TRUE(result.WriteError.empty()) << result.WriteError;
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].Ids, result.Changed);
    EXPECT_FALSE(store.GetBoolean(1727, true));
    const auto onDisk = Reloaded(store.Path());
    EXPECT_FALSE(onDisk->GetBoolean(1727, true));
    EXPECT_EQ(onDisk->GetInteger(1721, 0), 2);

    // The same copy again: nothing differs, nothing is written or heard.
    QFile::remove(QString::fromStdString(store.Path()));
    EXPECT_TRUE(CommitSettings(store, *working).Changed.empty());
    EXPECT_EQ(heard.size(), 1u);
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(store.Path())));

    // A new session reads what was committed.
    working->SetInteger(1721, 3);
    CommitSettings(store, *working);
    End();
    Start(false);
    ASSERT_TRUE(SettingsFile);
    EXPECT_EQ(SettingsFile->GetInteger(1721, 0), 3);
    EXPECT_FALSE(SettingsFile->GetBoolean(1727, true));
}

TEST_F(SettingsCommit, AFailedWriteIsReportedAndTheValuesHoldForTheRun)
{
    Start(false);
    // The store's file cannot be written: a folder stands where it would go.
    const std::string folder = Home("blocked").toStdString();
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder + "/Vanto7.cfd")));
    TConfigFile store(folder + "/Vanto7.cfd", SettingsFileVersion);
    store.AddInteger(SettingsFileVersion, 0);
    store.AddInteger(1720, 0);
    int heard = 0;
    const auto sub = SettingsChanges().Subscribe([&](const TSettingsChange &) { ++heard; });
    auto working = WorkingSettingsCopy(store);
    working->SetInteger(1720, 1);
    const TSettingsCommit result = CommitSettings(store, *working);
    EXPECT_FALSE(result.WriteError.empty());
    EXPECT_EQ(store.GetInteger(1720, 0), 1);
    EXPECT_EQ(heard, 1);
}

TEST_F(SettingsCommit, TheProgramsStoreSaysAFailedWriteInAMessage)
{
    Start(false);
    TConfigFile &store = *SettingsFile;
    store.SetString(sidLanguageLetter, "e");
    LoadLanguage();
    // The file's place taken by a folder: the write fails, the old state of the disk stays.
    QFile::remove(QString::fromStdString(store.Path()));
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(store.Path())));
    auto working = WorkingSettingsCopy(store);
    working->SetInteger(1724, store.GetInteger(1724, 0) + 1);
    TBoxAnswers answers({1});
    const std::vector<int32_t> changed = CommitProgramSettings(nullptr, *working);
    EXPECT_EQ(changed, std::vector<int32_t>{1724});
    ASSERT_EQ(answers.Shown().size(), 1u);
    EXPECT_NE(answers.Shown()[0].find("Vanto7.cfd"), std::string::npos) << answers.Shown()[0];
    EXPECT_EQ(answers.Shown()[0].rfind("Cannot save file", 0), 0u) << answers.Shown()[0];
    EXPECT_EQ(store.GetInteger(1724, 0), working->GetInteger(1724, 0));
    QDir(QString::fromStdString(store.Path())).removeRecursively();
}

TEST_F(SettingsCommit, TheSpacingTablesChangeOnlyThroughTheCommit)
{
    Start(false);
    TConfigFile &store = *SettingsFile;
    store.SetInteger(sidSpacingStyle, ssStandard);
    SetSpacingStyle(ssStandard, nullptr);
    const TSpacingWidthTable standard = SpacingWidthTable;
    auto working = WorkingSettingsCopy(store);
    working->SetInteger(sidSpacingStyle, ssUser);
    working->SetInteger(sidSpacingW1, 200);
    working->SetInteger(sidSpacingClef, 90);
    EXPECT_EQ(SpacingWidthTable, standard) << "before the commit";
    CommitSettings(store, *working);
    EXPECT_EQ(SpacingWidthTable[1], 200);
    EXPECT_EQ(SpacingValues.ClefSpace, 90);
    // Back to a preset style: its values, the user table kept in the store.
    working->SetInteger(sidSpacingStyle, ssWide);
    CommitSettings(store, *working);
    EXPECT_EQ(SpacingWidthTable[1], 198);
    EXPECT_EQ(store.GetInteger(sidSpacingW1, 0), 200);
    SetSpacingStyle(ssStandard, nullptr);
}

// ---- The scores ----

TEST_F(SettingsCommit, TheScoresOfAnOpenSongLayOutAgainOnlyWhenTheirRenderSettingsDiffer)
{
    Open("bach_846.mid");
    SettingsFile->SetInteger(sidSpacingStyle, ssStandard);
    TScoreEditorForm &editors = *Score().EditorForm();
    TScoreEditor &page = *editors.PageEditor();
    // The note editor's strip on the first part with notes.
    QWidget stripWindow;
    auto *strip = new TFixScoreEditor(&stripWindow);
    strip->setGeometry(0, 0, 700, 100);
    stripWindow.resize(700, 100);
    stripWindow.show();
    int track = 0;
    TPart *part = nullptr;
    for (int t = 1; t <= TTapeSong::TrackCount && !part; ++t)
        if (TTrackHeader *h = song->Track(t); h && h->Parts && h->Parts->Count() > 0)
            part = h->Parts->Part(0), track = t;
    ASSERT_TRUE(part);
    strip->SetTrack(song, track, part, 6.0, true);
    QCoreApplication::processEvents();

    // The idle layout done first: what follows is the commits' own work.
    page.LayOutAll();
    QCoreApplication::processEvents();
    const TScorePages *pagesBefore = page.Pages();
    const std::string pageBefore = PageRecording(*page.Pages());
    TRecording_Canvas stripBefore;
    strip->PaintView(stripBefore);
    const int fills = strip->Fills();
    TPaintCounter pagePaints(page), stripPaints(*strip);
    const std::string bytes = Bytes();
    const int steps = Steps();

    // A setting no score reads: nothing laid out, nothing repainted.
    // (The scores hear the change within the commit; the idle layout goes on apart.)
    auto working = WorkingSettingsCopy(*SettingsFile);
    working->SetInteger(sidBarsPerLine, SettingsFile->GetInteger(sidBarsPerLine, 4) + 1);
    const int64_t linesFilled = page.Pages()->LinesFilled();
    ASSERT_FALSE(CommitSettings(*SettingsFile, *working).Changed.empty());
    EXPECT_EQ(page.Pages(), pagesBefore);
    EXPECT_EQ(page.Pages()->LinesFilled(), linesFilled);
    QCoreApplication::processEvents();
    EXPECT_EQ(strip->Fills(), fills);
    EXPECT_EQ(pagePaints.Count, 0);
    EXPECT_EQ(stripPaints.Count, 0);

    // The wide spacing: each score takes it and draws as one made anew with it.
    working->SetInteger(sidSpacingStyle, ssWide);
    CommitSettings(*SettingsFile, *working);
    QCoreApplication::processEvents();
    EXPECT_GT(pagePaints.Count, 0);
    const std::string pageAfter = PageRecording(*page.Pages());
    EXPECT_TRUE(pageAfter != pageBefore);
    QImage measureImage(8, 8, QImage::Format_RGB32);
    const int dotsPerMeter = int(TScoreEditorBase::LayoutDpi / 0.0254 + 0.5);
    measureImage.setDotsPerMeterX(dotsPerMeter);
    measureImage.setDotsPerMeterY(dotsPerMeter);
    TBitmap_Canvas measure(&measureImage);
    TScorePages fresh(*song, *page.Score(), TScoreEditorBase::LayoutDpi, measure,
                      MakeRenderContext(*song, SettingsFile.get()), TScorePages::TFill::FirstPageFirst);
    EXPECT_TRUE(pageAfter == PageRecording(fresh));
    // The strip spaces its notes by their ticks: filled again, drawn the same.
    EXPECT_GT(strip->Fills(), fills);
    TRecording_Canvas stripAfter;
    strip->PaintView(stripAfter);
    EXPECT_TRUE(stripAfter.Text() == stripBefore.Text());
    // Settings are no edit of the song.
    EXPECT_EQ(Bytes(), bytes);
    EXPECT_EQ(Steps(), steps);

    // The line editor in the page editor's place: the narrow spacing draws
    // its line as a line editor opened with it.
    editors.SwitchEditorFromPalette(6);
    ASSERT_NE(editors.LineEditor(), nullptr);
    TLineEditor &line = *editors.LineEditor();
    QCoreApplication::processEvents();
    const auto lineDrawing = [&line] {
        TRecording_Canvas canvas;
        line.PaintView(canvas, 1);
        return canvas.Text();
    };
    const std::string lineBefore = lineDrawing();
    TPaintCounter linePaints(line);
    working->SetInteger(sidBarsPerLine, SettingsFile->GetInteger(sidBarsPerLine, 4) + 1);
    CommitSettings(*SettingsFile, *working);
    QCoreApplication::processEvents();
    EXPECT_EQ(linePaints.Count, 0);
    working->SetInteger(sidSpacingStyle, ssNarrow);
    CommitSettings(*SettingsFile, *working);
    QCoreApplication::processEvents();
    const std::string lineAfter = lineDrawing();
    EXPECT_TRUE(lineAfter != lineBefore);
    editors.SwitchEditorFromPalette(4);
    editors.SwitchEditorFromPalette(6);
    ASSERT_NE(editors.LineEditor(), nullptr);
    QCoreApplication::processEvents();
    TRecording_Canvas reopened;
    editors.LineEditor()->PaintView(reopened, 1);
    EXPECT_TRUE(reopened.Text() == lineAfter);
    SettingsFile->SetInteger(sidSpacingStyle, ssStandard);
    SetSpacingStyle(ssStandard, nullptr);
}

TEST_F(SettingsCommit, ARenderContextDiffersOnlyInWhatLayoutAndPaintingRead)
{
    Start(false);
    TTapeSong song("plain");
    song.ppQTickerRes = 96;
    TConfigFile &store = *SettingsFile;
    store.SetInteger(sidSpacingStyle, ssStandard);
    const auto held = MakeRenderContext(song, &store);
    EXPECT_EQ(ChangedRenderContext(song, held.get()), nullptr);
    EXPECT_NE(ChangedRenderContext(song, nullptr), nullptr);
    // The scales a view sets for itself are no settings.
    held->SetSpacingScale(3, 4);
    EXPECT_EQ(ChangedRenderContext(song, held.get()), nullptr);
    struct TCase {
        const char *What;
        std::function<void(TConfigFile &)> Edit;
    };
    const TCase cases[] = {
        {"spacing style", [](TConfigFile &s) { s.SetInteger(sidSpacingStyle, ssNarrow); }},
        {"chord spelling", [](TConfigFile &s) { s.SetInteger(1720, 1); }},
        {"chord font", [](TConfigFile &s) { s.SetBoolean(1726, false); }},
        {"note name H", [](TConfigFile &s) { s.SetBoolean(1727, false); }},
        {"stem width", [](TConfigFile &s) { s.SetReal(4010, 2.5); }},
        {"accordion head", [](TConfigFile &s) { s.SetString(1941, "x"); }},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.What);
        auto saved = WorkingSettingsCopy(store);
        c.Edit(store);
        EXPECT_NE(ChangedRenderContext(song, held.get()), nullptr);
        store.TakeItems(*saved);
    }
    // The user table counts only while the user style is chosen.
    store.SetInteger(sidSpacingW1, 201);
    EXPECT_EQ(ChangedRenderContext(song, held.get()), nullptr);
    store.SetInteger(sidSpacingStyle, ssUser);
    EXPECT_NE(ChangedRenderContext(song, held.get()), nullptr);
    store.SetInteger(sidSpacingStyle, ssStandard);
}
