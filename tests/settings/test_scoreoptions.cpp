// The score options on real songs opened through the program's open path:
// a new extract from the notation menu, chosen on page 0 by mouse and keys
// and added only at OK; the shown arrangement's options, where an untouched
// OK makes no step and every edit is one step whose undo gives the saved
// song back byte for byte.
#include "scoreoptionsfixture.h"
#include "desktoppalettes.h"

#include "document/arrangement.h"
#include "foundation/codepage.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/settingsids.h"
#include "foundation/translate.h"
#include "layout/lineinfos.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "notation/midimapini.h"
#include "notation/notemap.h"
#include "platform/canvas/recordingcanvas.h"
#include "settings/arrangepage.h"
#include "settings/trackitems.h"
#include "song/partkinds.h"
#include "support/golden.h"
#include "settings/notenpage.h"
#include "settings/scoreoptionswork.h"
#include "settings/spurpage.h"
#include "settings/transppage.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/events/counters.h"
#include "song/maps/keysigmap.h"

#include <QAction>
#include <QApplication>
#include <QPixmap>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>

#include <random>

namespace {

// The row must exist. visualItemRect answers in viewport coordinates, so the list scrolls first to
// bring the row into view, and the event goes to the viewport rather than to the list.
void Click(QListWidget *list, int row)
{
    list->scrollToItem(list->item(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
}

// Sends a plain click and then the double click at one point, as a hand would. The point is worked
// out once, after scrolling, so both events aim at the same spot.
void DoubleClick(QListWidget *list, int row)
{
    list->scrollToItem(list->item(row));
    const QPoint at = list->visualItemRect(list->item(row)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
}

// The track numbers the staves of a section print, in order.
std::vector<int> StaffTracks(const TPrintSectionData &section)
{
    std::vector<int> tracks;
    for (int i = 0; i < section.PrintTrackList->Count(); ++i)
        tracks.push_back(section.PrintTrackList->Track(i)->TrackNr);
    return tracks;
}

// Replaces the text by key events instead of setText, so the field reacts as it does to a user:
// "600" arrives as "6", "60", "600", and textEdited is emitted, which setText does not do. The
// text is read as Latin-1.
void TypeOver(QLineEdit *edit, const char *text)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, QString::fromLatin1(text));
}

} // namespace

// Adds nothing to the fixture; it gives the tests below their suite name.
class ScoreOptions : public ScoreOptionsTest {};

// Goes through three runs that must leave the song alone, then one run that builds a staff list
// and accepts it.
TEST_F(ScoreOptions, ANewExtractIsChosenOnPageZeroFromTheMenuAndAddedOnlyAtOk)
{
    Open("popsong.kar");
    // The count before the edit is also the index that the new arrangement gets, so it is used
    // below to fetch the entry.
    const int arrangements = song->ArrangeList.Count();
    const std::string saved = Bytes();
    // The driver has to exist before the menu action is triggered, because it is the driver that
    // works the dialog opened by that action. The list of dialogs met must hold exactly this one,
    // so an unexpected second dialog fails the run too.
    const auto run = [&](std::function<void(TScoreOptionsDlg &)> act) {
        TModalDriver driver({Drive(std::move(act))});
        window_->Action("NeuePartiturMenu")->trigger();
        EXPECT_EQ(driver.Met(), std::vector<std::string>{"TScoreOptionsDlg"});
    };

    // Cancel and Escape add nothing; OK on an empty list is refused.
    run([](TScoreOptionsDlg &d) { QTest::mouseClick(d.CancelBtn, Qt::LeftButton); });
    run([](TScoreOptionsDlg &d) { QTest::keyClick(d.PageListBox, Qt::Key_Escape); });
    run([](TScoreOptionsDlg &d) {
        EXPECT_EQ(d.PageIndex(), 0);
        EXPECT_TRUE(d.ArrangeFrame->isVisible());
        EXPECT_EQ(d.ArrangeFrame->ArrangeSpurListe->count(), 0) << "a new extract starts without staves";
        // The answer has to be ready before Return is pressed, since that key press brings up the
        // box. The size check then asks for exactly one box.
        TBoxAnswers answers({1});
        QTest::keyClick(d.PageListBox, Qt::Key_Return);
        ASSERT_EQ(answers.Shown().size(), 1u);
        EXPECT_TRUE(d.isVisible()) << "an extract without staves is refused";
        // The refused OK left the dialog open, so it still has to be closed here for the run to
        // end.
        QTest::keyClick(d.PageListBox, Qt::Key_Escape);
    });
    // Checked once after all three runs: a step or an entry left by any of them would show here.
    EXPECT_EQ(song->ArrangeList.Count(), arrangements);
    EXPECT_EQ(Steps(), 0);
    EXPECT_TRUE(Bytes() == saved);

    // Three staves by double click and button, one removed, one moved up by keys.
    std::vector<int> chosen;
    run([&](TScoreOptionsDlg &d) {
        TScoreOption_Arrange_Frame &page = *d.ArrangeFrame;
        QListWidget *tracks = page.AlleSpurenListe;
        // Rows 0, 1 and 2 are used below.
        ASSERT_GE(tracks->count(), 3);
        EXPECT_FALSE(page.SoundBox->isEnabled()) << "a new extract changes no song track";
        DoubleClick(tracks, 0);
        Click(tracks, 1);
        QTest::mouseClick(page.InsertTrackBttn, Qt::LeftButton);
        Click(tracks, 2);
        QTest::mouseClick(page.InsertTrackBttn, Qt::LeftButton);
        // A copy of the order before the removal and the move, against which the result is worked
        // out.
        const std::vector<int> added = StaffTracks(*d.Work().Section);
        ASSERT_EQ(added.size(), 3u);
        // With staves a, b, c, removing row 1 leaves a, c. Row 1 is then c, and Ctrl+Up puts it
        // before a, so the expected order is c, a: added[2], added[0].
        Click(page.ArrangeSpurListe, 1);
        EXPECT_TRUE(page.ArrangeSpurListe->currentItem()->isSelected());
        EXPECT_TRUE(tracks->selectedItems().isEmpty()) << "one list is selected at a time";
        QTest::mouseClick(page.HideTrackBttn, Qt::LeftButton);
        Click(page.ArrangeSpurListe, 1);
        QTest::keyClick(page.ArrangeSpurListe, Qt::Key_Up, Qt::ControlModifier);
        chosen = {added[2], added[0]};
        EXPECT_EQ(StaffTracks(*d.Work().Section), chosen);
        // Return is pressed in the staff list this time, not in the page list, and must accept the
        // dialog all the same.
        QTest::keyClick(page.ArrangeSpurListe, Qt::Key_Return);
    });
    // Has to hold before the entry at the old count is fetched, as that index exists only once the
    // arrangement was added.
    ASSERT_EQ(song->ArrangeList.Count(), arrangements + 1);
    EXPECT_EQ(Steps(), 1);
    const TRegisterObject &made = *song->ArrangeList.Entry(arrangements);
    // Named as the name field showed it: a new score in the language's words.
    EXPECT_EQ(made.Name, TranslateE(1154));
    EXPECT_EQ(StaffTracks(*made.Score->PrintSection), chosen);
    // The new section's part number must match its position in the arrangement list.
    EXPECT_EQ(made.Score->PrintSection->PartNr, arrangements);
    // True undoes and false redoes. The undo takes the new arrangement out again, so the reference
    // to it is not used from here on.
    form->UndoRedo(true);
    EXPECT_TRUE(Bytes() == saved) << "undo gives the saved song back";
}

// An OK that changes nothing, on every page the dialog opens with, makes no
// step and keeps the song's bytes, also after a drum staff with a map.
TEST_F(ScoreOptions, AnUntouchedOkKeepsTheBytesAndTheUndoStore)
{
    for (const char *file : {"popsong.kar", "concerto_for_orchestra_1.mid"}) {
        SCOPED_TRACE(file);
        Open(file);
        const std::string saved = Bytes();
        // The step count is not reset between pages, so a step made on an earlier page would fail
        // the later checks as well.
        for (int page = 0; page < TScoreOptionsDlg::ShownPages; ++page) {
            Options(page, [&](TScoreOptionsDlg &d) {
                EXPECT_EQ(d.PageIndex(), page);
                // Every page visited by keys, then OK by Enter.
                d.PageListBox->setFocus();
                // Home goes to page 0 and each Down to the next page, so all pages are shown
                // before the OK. A page that changed the data just by being shown would be caught.
                QTest::keyClick(d.PageListBox, Qt::Key_Home);
                for (int p = 1; p < TScoreOptionsDlg::ShownPages; ++p)
                    QTest::keyClick(d.PageListBox, Qt::Key_Down);
                EXPECT_EQ(d.PageIndex(), TScoreOptionsDlg::ShownPages - 1);
                QTest::keyClick(d.PageListBox, Qt::Key_Return);
            });
            EXPECT_EQ(Steps(), 0) << "page " << page;
            EXPECT_TRUE(Bytes() == saved) << "page " << page;
        }
        End();
    }
}

// A drum staff made with a map on page 1 is one step; an untouched OK
// afterwards compares the map by content and makes none.
TEST_F(ScoreOptions, ADrumStaffWithItsMapMakesNoStepAtAnUntouchedOk)
{
    Open("popsong.kar");
    // Declared outside the dialog run because the dialog's work data is given a pointer to it, not
    // a copy.
    TNotenMapList maps;
    auto drums = std::make_unique<TNotenMap>();
    drums->MapName = "Kit";
    drums->DrumSound = true;
    drums->nLines = 1;
    maps.Add(std::move(drums));
    // Stands in for the picker's own modal run: it takes row 0, the single map added above, and
    // reports acceptance. Being static, the hook outlives this dialog and is cleared after the
    // run.
    TScoreOption_Transp_Frame::RunMapPicker = [](TNotenMapWahlDlg &picker) {
        picker.ListBox->setCurrentRow(0);
        return int(QDialog::Accepted);
    };
    Options(1, [&](TScoreOptionsDlg &d) {
        d.Work().NoteMaps = &maps;
        Click(d.TranspFrame->TrackListBox, 0);
        // Button index and key type are numbered differently: button 10 yields KeyType 8, as
        // checked below.
        QTest::mouseClick(d.TranspFrame->KeyToolBttn[10], Qt::LeftButton);
        QTest::keyClick(d.PageListBox, Qt::Key_Return);
    });
    TScoreOption_Transp_Frame::RunMapPicker = nullptr;
    ASSERT_EQ(Steps(), 1);
    const TPrintTrackObject &staff = *song->GetScoreData(0)->PrintSection->PrintTrackList->Track(0);
    EXPECT_EQ(staff.KeyType, 8);
    // Without a map on the staff the untouched OKs below would have no map to compare, and the
    // test would prove nothing.
    ASSERT_TRUE(staff.NoteMap);
    // The baseline is taken after the drum staff was made, so what follows is measured against a
    // song that already holds the map.
    const std::string saved = Bytes();
    for (int page = 0; page < TScoreOptionsDlg::ShownPages; ++page)
        Options(page, [](TScoreOptionsDlg &d) { QTest::mouseClick(d.OkBtn, Qt::LeftButton); });
    EXPECT_EQ(Steps(), 1);
    EXPECT_TRUE(Bytes() == saved);
}

// Each page's edit is one step; the saved song differs; undo gives the saved
// bytes back, redo the edited ones.
TEST_F(ScoreOptions, EachPageEditIsOneStepUndoneToTheSavedBytes)
{
    Open("popsong.kar");
    // One edit: the name for failure messages, the page the dialog opens on, the edit made before
    // OK, and the check on the song after it.
    struct TCase {
        const char *Name;
        int Page;
        std::function<void(TScoreOptionsDlg &)> Edit;
        std::function<void()> Check;
    };
    // Looks the staff up anew on each call, so no reference is held across an OK, an undo or a
    // redo that might replace the object.
    const auto staff0 = [&]() -> TPrintTrackObject & { return *song->GetScoreData(0)->PrintSection->PrintTrackList->Track(0); };
    // Key and volume are read before the first case, and the checks below expect exactly one more
    // than these values.
    const uint8_t key = song->TuneList.GetFirstKey();
    const int volume = song->Track(2)->HdrVolume;
    // The cases share one song and build on each other in this order, because each is left redone.
    // A new case must not disturb the key or the volume ahead of the case that checks it.
    const TCase cases[] = {
        {"arrangement renamed", 0, [](TScoreOptionsDlg &d) { TypeOver(d.ArrangeFrame->PartiturNameEdit, "Band"); },
         [&] { EXPECT_EQ(song->ArrangeList.Entry(0)->Name, "Band"); }},
        {"staff title", 0,
         [](TScoreOptionsDlg &d) {
             // The name field serves both lists: with a staff selected it edits the staff's title,
             // with a song track selected the track's own name, as the next case shows. The click
             // decides which one is written.
             Click(d.ArrangeFrame->ArrangeSpurListe, 0);
             TypeOver(d.ArrangeFrame->NameEdit, "Lead");
         },
         [&] { EXPECT_EQ(staff0().TrackTitle, "Lead"); }},
        {"song track renamed, its volume raised by a key", 0,
         [](TScoreOptionsDlg &d) {
             // Row 0 of the song track list is track 2 of the song here, which is why the check
             // and the starting volume read Track(2).
             Click(d.ArrangeFrame->AlleSpurenListe, 0);
             TypeOver(d.ArrangeFrame->NameEdit, "Intro");
             d.ArrangeFrame->VolScroller->setFocus();
             QTest::keyClick(d.ArrangeFrame->VolScroller, Qt::Key_Right);
         },
         [&] {
             const TTrackHeader &track = *song->Track(2);
             EXPECT_EQ(track.TrackName, "Intro");
             EXPECT_EQ(track.HdrVolume, volume + 1) << "a scroller moved by a key counts";
         }},
        {"transposed up two", 1, [](TScoreOptionsDlg &d) { Click(d.TranspFrame->TransposeList, 22); },
         [&] { EXPECT_EQ(staff0().Transpose, 2); }},
        {"song key", 1,
         [&](TScoreOptionsDlg &d) {
             // One key press moves the key by one. The work data is checked before OK and the song
             // itself after it.
             QTest::keyClick(d.TranspFrame->OriginScrollBar, Qt::Key_Right);
             EXPECT_EQ(d.Work().SongKey, key + 1);
         },
         [&] { EXPECT_EQ(song->TuneList.GetFirstKey(), key + 1); }},
        {"distance above typed past its bound", 2,
         [](TScoreOptionsDlg &d) { TypeOver(d.SpurFrame->Distances[0], "600"); },
         [&] { EXPECT_EQ(staff0().yFirst, 60); }},
        {"bars per line", 3, [](TScoreOptionsDlg &d) { TypeOver(d.NotenFrame->BarPerLinie, "7"); },
         [&] { EXPECT_EQ(song->GetScoreData(0)->PrintSection->BarsPLine, 7); }},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // Taken anew for each case, since the song still carries the edits of the cases before it.
        const std::string saved = Bytes();
        const int steps = Steps();
        Options(c.Page, [&](TScoreOptionsDlg &d) {
            c.Edit(d);
            QTest::mouseClick(d.OkBtn, Qt::LeftButton);
        });
        // Stops the test if no step was made, because the undo below would then take back an
        // earlier case's edit.
        ASSERT_EQ(Steps(), steps + 1);
        c.Check();
        const std::string edited = Bytes();
        // An edit that changed nothing would let the undo check pass without proving anything.
        EXPECT_FALSE(edited == saved);
        form->UndoRedo(true);
        EXPECT_TRUE(Bytes() == saved) << "undo gives the saved bytes";
        // Leaves the edit in place, so the next case starts from the edited song.
        form->UndoRedo(false);
        EXPECT_TRUE(Bytes() == edited) << "redo gives the edited bytes";
    }
}

// Seeded edits on the pages, each taken over at OK, are undone one by one to
// the song as it was opened.
TEST_F(ScoreOptions, SeededEditsAreAllUndoneToTheOpenedSong)
{
    Open("popsong.kar");
    const std::string opened = Bytes();
    // The fixed seed makes a failing run repeatable.
    std::mt19937 random(20261215);
    // All edits draw from the same generator by reference, so adding, removing or reordering one
    // changes the whole sequence that follows. Each selects its own page, as the dialog opens on
    // page 0.
    const std::vector<std::function<void(TScoreOptionsDlg &)>> edits = {
        [&](TScoreOptionsDlg &d) { d.SelectPage(1); Click(d.TranspFrame->TransposeList, int(random() % 49)); },
        [&](TScoreOptionsDlg &d) {
            d.SelectPage(2);
            // Values run from 0 to 199. The temporary string lives until the call returns, which
            // is long enough because TypeOver copies the text.
            TypeOver(d.SpurFrame->Distances[random() % 5], std::to_string(random() % 200).c_str());
        },
        [&](TScoreOptionsDlg &d) {
            d.SelectPage(3);
            // The 1 added keeps zero out: the values run from 1 to 40.
            TypeOver(d.NotenFrame->BarPerLinie, std::to_string(1 + random() % 40).c_str());
        },
        [&](TScoreOptionsDlg &d) { d.SelectPage(2); QTest::mouseClick(d.SpurFrame->SongtextCheck, Qt::LeftButton); },
    };
    // A round can pick a value that is already set and then makes no step, so fewer than eight
    // steps may result.
    for (int round = 0; round < 8; ++round)
        Options(0, [&](TScoreOptionsDlg &d) {
            edits[random() % edits.size()](d);
            QTest::keyClick(d.PageListBox, Qt::Key_Return);
        });
    // Guards the loop below: with no steps at all, the final comparison would hold without any
    // undo.
    ASSERT_GT(Steps(), 0);
    while (Steps() > 0)
        form->UndoRedo(true);
    EXPECT_TRUE(Bytes() == opened);
}

// A staff made a two-staff system with split key 60 gives the notes of its
// track below the key voice 4 in that arrangement only, in the same step.
TEST_F(ScoreOptions, ASplitStaffVoicesItsLowNotesInItsArrangementOnly)
{
    Open("clair_de_lune.mid");
    // The copy must land at index 1, the arrangement that the rest of the test edits, while index
    // 0 stays as the one to compare with.
    ASSERT_EQ(Score().DuplicateArrangement("Copy"), 1);
    Score().SetArrangement(1);
    // Taken after the copy was made, so the undo at the end must lead back to the song with both
    // arrangements.
    const std::string saved = Bytes();
    const int steps = Steps();
    const int track = song->GetScoreData(1)->PrintSection->PrintTrackList->Track(0)->TrackNr;
    // Counts the track's notes that have voice 4 in the given arrangement, on one side of key 60.
    // With below true, key 59 counts and key 60 does not; with below false it is the other way
    // round.
    const auto voiced = [&](int arrangement, bool below) {
        int count = 0;
        const TTrackHeader &header = *song->Track(track);
        for (int p = 0; p < header.Parts->Count(); ++p) {
            const TMidiCounterColl &notes = *header.Parts->Part(p)->Notes;
            for (int i = 0; i < notes.Count(); ++i)
                for (int j = 0; j < notes.Counter(i)->Msgs.Count(); ++j) {
                    const TMidiMsg &msg = *notes.Counter(i)->Msgs.Msg(j);
                    // 0x90 is the MIDI note-on status, and for it Data1 is the key number. Other
                    // messages are passed over.
                    if (msg.EffectiveStatus() == 0x90 && (msg.Data1 < 60) == below && msg.GetVoice(arrangement) == 4)
                        ++count;
                }
        }
        return count;
    };
    // No low note may have voice 4 beforehand, or the count after the split would not show what
    // the split did.
    ASSERT_EQ(voiced(1, true), 0);
    // Answers the split key dialog with 60, the same bound that the counting above uses. The two
    // must be changed together.
    TScoreOption_Transp_Frame::RunSplitKey = [](TSplitKeyDlg &dialog) {
        dialog.SetSplitKey(60);
        return int(QDialog::Accepted);
    };
    Options(1, [&](TScoreOptionsDlg &d) {
        Click(d.TranspFrame->TrackListBox, 0);
        QTest::mouseClick(d.TranspFrame->KeyToolBttn[1], Qt::LeftButton);
        QTest::keyClick(d.PageListBox, Qt::Key_Return);
    });
    TScoreOption_Transp_Frame::RunSplitKey = nullptr;
    // The new key type and the voices of the notes must come in a single step, so that one undo
    // takes both back.
    ASSERT_EQ(Steps(), steps + 1);
    EXPECT_EQ(song->GetScoreData(1)->PrintSection->PrintTrackList->Track(0)->KeyType, 1);
    EXPECT_GT(voiced(1, true), 0);
    // Key 60 itself belongs to the upper staff, so it must not get voice 4.
    EXPECT_EQ(voiced(1, false), 0);
    EXPECT_EQ(voiced(0, true), 0) << "the other arrangement keeps its voices";
    form->UndoRedo(true);
    EXPECT_EQ(voiced(1, true), 0);
    EXPECT_TRUE(Bytes() == saved);
}

// From the tape view's score panel the page keeps its reduced form: the
// track controls are hidden and a track printed already is refused.
TEST_F(ScoreOptions, TheTapePanelFormHidesTrackControlsAndRefusesATrackPrintedTwice)
{
    Open("popsong.kar");
    TScoreOptionsDlg dialog(window_.get());
    // The second of the three flags before the null pointer is the one that asks for the reduced
    // form; the next test passes false there and is otherwise the same.
    dialog.Prepare(*song, song->ArrangeList.Entry(0)->Name, *song->GetScoreData(0), 0, 0, false, true, false,
                   nullptr);
    dialog.show();
    // The window has to be on screen first: isVisible is false for any child of a hidden window,
    // so the checks below would pass without meaning.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    TScoreOption_Arrange_Frame &page = *dialog.ArrangeFrame;
    for (QGroupBox *box : {page.TrackBox, page.SoundBox, page.EffektBox})
        for (QWidget *child : box->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            EXPECT_FALSE(child->isVisible()) << child->objectName().toStdString();
    // A staff knows its track number, while the list row is the index of the track's record. The
    // lookup turns one into the other, and a negative result means there is none.
    const int printed = dialog.Work().Staff(0)->TrackNr;
    const int record = dialog.Work().FindTrackRecord(printed);
    ASSERT_GE(record, 0);
    const int staves = dialog.Work().StaffCount();
    TBoxAnswers answers({1});
    Click(page.AlleSpurenListe, record);
    EXPECT_EQ(page.AlleSpurenListe->currentRow(), record);
    // The button stays enabled for a track already printed; the refusal comes as a box when it is
    // pressed, and the staff count stays the same.
    EXPECT_TRUE(page.InsertTrackBttn->isEnabled());
    QTest::mouseClick(page.InsertTrackBttn, Qt::LeftButton);
    EXPECT_EQ(answers.Shown().size(), 1u);
    EXPECT_EQ(dialog.Work().StaffCount(), staves);

    // The other pages' reduced forms.
    dialog.SelectPage(1);
    for (QWidget *control : std::initializer_list<QWidget *>{dialog.TranspFrame->PolyCheck,
                                                            dialog.TranspFrame->HarmonikaFontCheck,
                                                            dialog.TranspFrame->NotenMapCheck,
                                                            dialog.TranspFrame->NotenMapBtn})
        EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
    // Each page is selected before its controls are checked, because a control on a page that is
    // not shown counts as invisible anyway.
    dialog.SelectPage(2);
    EXPECT_FALSE(dialog.SpurFrame->SpurnameEdit->isVisible());
    EXPECT_FALSE(dialog.SpurFrame->VoltenCheck->isEnabled());
    dialog.SelectPage(3);
    EXPECT_FALSE(dialog.NotenFrame->BarPerLinie->isVisible());
    // Shows that the page itself is visible, so the hidden field above is hidden on its own
    // account.
    EXPECT_TRUE(dialog.NotenFrame->VereinfachtCheck->isVisible());
    dialog.reject();
}

// The track lists of the first three pages draw each row with its number,
// name and, beside them, the staff's bar head: its clef, its key as the
// arrangement transposes it, the song's first metre; the rows the pages'
// lists draw are these.
TEST_F(ScoreOptions, TrackRowsDrawTheStaffsBarHeadPreview)
{
    Open("popsong.kar");
    TScoreOptionsDlg dialog(window_.get());
    dialog.Prepare(*song, song->ArrangeList.Entry(0)->Name, *song->GetScoreData(0), 0, 0, false, false, false,
                   nullptr);
    TScoreOptionsWork &work = dialog.Work();
    // Two staves are needed to record both a selected row and an unselected one.
    ASSERT_GE(work.StaffCount(), 2);
    // Records the drawing as text, which can be compared with a stored file without looking at
    // pixels.
    TRecording_Canvas canvas;
    const TRect row{0, 0, 300, TrackItemHeight};
    for (int i = 0; i < work.StaffCount(); ++i) {
        canvas.Note("staff " + std::to_string(i) + (i == 0 ? ", selected" : ""));
        // The first flag chooses between staves (false) and song track records (true), followed by
        // the row count and the row's rectangle. The last two flags are the details and the
        // selection.
        DrawTrackItem(canvas, work, i, false, work.StaffCount(), row, true, i == 0);
    }
    canvas.Note("song track 0, marked for deletion");
    work.Records[0].Condition |= NTC_DeleteTrack;
    DrawTrackItem(canvas, work, 0, true, int(work.Records.size()), row, true, false);
    // The mark is taken off again so that the dialog shown later does not draw it. The cast is
    // there because ~ widens its operand to int.
    work.Records[0].Condition &= uint8_t(~NTC_DeleteTrack);
    canvas.Note("staff 0 a tone up, without details");
    work.Staff(0)->Transpose = 2;
    DrawTrackItem(canvas, work, 0, false, work.StaffCount(), row, false, false);
    canvas.Note("past the rows: the background alone");
    // The index equals the count, one past the last row.
    DrawTrackItem(canvas, work, work.StaffCount(), false, work.StaffCount(), row, false, false);
    // The stored text holds all notes and drawings above in their order, so adding or moving one
    // means the golden file has to change too.
    EXPECT_TRUE(MatchesGoldenText(canvas.Text(), SONAVIA_TEST_DATA "/score_option_track_rows.txt"));
    // Put back before the lists are shown, as they draw from the same work data.
    work.Staff(0)->Transpose = 0;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    dialog.SelectPage(1);
    dialog.SelectPage(2);
    // sizeHintForRow gives -1 for a row that does not exist, so this also fails for a list left
    // empty.
    for (QListWidget *list : {dialog.ArrangeFrame->ArrangeSpurListe, dialog.ArrangeFrame->AlleSpurenListe,
                              dialog.TranspFrame->TrackListBox, dialog.SpurFrame->TrackListBox})
        EXPECT_EQ(list->sizeHintForRow(0), TrackItemHeight) << list->objectName().toStdString();
}

// With SONAVIA_SAVE_GRABS set, every page of the dialog is saved as a
// picture at ratio 1 and 2 in the light and dark palettes, to be looked at.
TEST_F(ScoreOptions, EveryPageIsSavedAsPicturesToLookAt)
{
    const QString folder = qEnvironmentVariable("SONAVIA_SAVE_GRABS");
    if (folder.isEmpty())
        GTEST_SKIP() << "SONAVIA_SAVE_GRABS not set";
    Open("popsong.kar");
    SettingsFile->SetString(sidLanguageLetter, "e");
    LoadLanguage();
    RegisterProgramFonts(FromQString(qEnvironmentVariable("SONAVIA_PROGRAM_DIR")) + "/");
    // The palette belongs to the whole application, so it is kept here and set again at the end
    // for the tests that follow.
    const QPalette saved = QApplication::palette();
    for (auto [look, palette] : {std::pair{"light", LightDesktopPalette()}, std::pair{"dark", DarkDesktopPalette()}}) {
        QApplication::setPalette(palette);
        // Made anew for each palette, after the palette was set.
        TScoreOptionsDlg dialog(window_.get());
        dialog.Prepare(*song, song->ArrangeList.Entry(0)->Name, *song->GetScoreData(0), 0, 0, false, false, false,
                       nullptr);
        dialog.resize(900, 640);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        for (int page = 0; page < TScoreOptionsDlg::ShownPages; ++page) {
            dialog.SelectPage(page);
            for (int ratio : {1, 2}) {
                // The pixmap gets ratio times the pixels and is then told its ratio, so the dialog
                // is painted at the same logical size but finer: 900 by 640 at ratio 2 gives 1800
                // by 1280 pixels.
                QPixmap picture(dialog.size() * ratio);
                picture.setDevicePixelRatio(ratio);
                dialog.render(&picture);
                // Page, look and ratio are all in the name, so no picture overwrites another: page
                // 0 in the light look at ratio 2 is scoreoptions-0-light-x2.png.
                picture.save(QStringLiteral("%1/scoreoptions-%2-%3-x%4.png").arg(folder).arg(page).arg(look).arg(ratio));
            }
        }
        dialog.reject();
        // The map picker in both modes.
        for (bool noteMaps : {true, false}) {
            TNotenMapWahlDlg picker(window_.get(), NoteMapLibrary.get());
            picker.Prepare(1, noteMaps, false);
            picker.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&picker));
            for (int ratio : {1, 2}) {
                QPixmap picture(picker.size() * ratio);
                picture.setDevicePixelRatio(ratio);
                picker.render(&picture);
                // The mode is part of the name, as in mappicker-accordion-dark-x1.png, because
                // both modes are saved for each look and ratio.
                picture.save(QStringLiteral("%1/mappicker-%2-%3-x%4.png")
                                 .arg(folder, noteMaps ? "notemaps" : "accordion", look)
                                 .arg(ratio));
            }
        }
    }
    QApplication::setPalette(saved);
}
