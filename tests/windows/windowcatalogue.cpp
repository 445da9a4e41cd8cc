// Every window of the program with one way a user opens it on the sweep's
// song: a menu command of the main window, a button or key of the views, or,
// for the windows that only open from inside another, as that window makes it.
#include "sweepprogram.h"

#include "controls/buttons/bitbttn.h"
#include "controls/buttons/speedbttn.h"
#include "controls/buttons/textbttn.h"
#include "document/song.h"
#include "sequencer/eventlist/eventform.h"
#include "sequencer/globalpanel/globalctrlform.h"
#include "sequencer/noteeditor/editorform.h"
#include "sequencer/noteeditor/grafikctrlform.h"
#include "sequencer/arrangement/sequenzerform.h"
#include "sequencer/tapepanel.h"
#include "controls/dialogs/messagedlg.h"
#include "dialogs/devices/deviceeditordlg.h"
#include "dialogs/devices/devicelistdlg.h"
#include "dialogs/devices/devinstrpage.h"
#include "dialogs/pickers/gitidlg.h"
#include "dialogs/songdialogs/deleteinsertbandbarsdlg.h"
#include "dialogs/songdialogs/importlogdlg.h"
#include "dialogs/songdialogs/loadsmfdlg.h"
#include "editing/pageobjects.h"
#include "layout/barspacing.h"
#include "layout/freedraw.h"
#include "layout/pagelines.h"
#include "layout/pages.h"
#include "scoreeditor/forms/scoreeditorform.h"
#include "scoreeditor/forms/scoreformkeys.h"
#include "scoreeditor/forms/scoreform.h"
#include "scoreeditor/page/scoreeditor.h"
#include "scoreeditor/tools/scoreleftpalette.h"
#include "scoreeditor/tools/scoretoolboxes.h"
#include "sequencer/eventlist/eventdlg.h"
#include "settings/colordlg.h"
#include "settings/extnotationpage.h"
#include "settings/fontpage.h"
#include "settings/notenpage.h"
#include "settings/options/optionsdlg.h"
#include "settings/scoreoptionsdlg.h"
#include "settings/spurpage.h"
#include "settings/titlepage.h"
#include "settings/transppage.h"
#include "shell/dialogs/ctrltabdlg.h"
#include "shell/dialogs/gitiscandlg.h"
#include "shell/dialogs/midianalyserdlg.h"
#include "shell/dialogs/scanforfilesdlg.h"
#include "shell/dialogs/startsettingsdlg.h"
#include "shell/main/mainwindow.h"
#include "shell/song/songscoreview.h"
#include "document/files/openanyfile.h"
#include "document/stylesections.h"
#include "styles/windows/bandform.h"
#include "styles/windows/stylemanagerdlg.h"
#include "styles/windows/stylesectioneditor.h"
#include "shell/song/songform.h"
#include "shell/song/tapeview.h"
#include "song/document/part.h"
#include "song/document/track.h"

#include <QAction>
#include <QApplication>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QTest>

#include <cmath>

#include <gtest/gtest.h>

namespace {

// A command of the main window's menus, run from the view; a command left
// disabled there fails the entry.
TWindowEntry Command(const std::string &name, const std::string &command, int view = 2)
{
    // The closure keeps its own copy of the command's name, since it runs long after this call has
    // returned, when the sweep opens the window. The fields that aren't given stay empty; callers
    // that want the window's pages turned set Turn on the entry they get back.
    return {name, view, [command](TSweepProgram &p) {
                // The action is looked up when the entry is run and not when the catalogue is
                // built, because building has no program at hand.
                QAction *action = p.Window().Action(command);
                // EXPECT records the failure and goes on, so trigger() is still called on a
                // disabled action and the failure text names the command that was at fault.
                EXPECT_TRUE(action->isEnabled()) << command << " is disabled";
                action->trigger();
            }};
}

// The first track with a part of notes, and that part.
struct TTrackPart {
    // Tracks are counted from 1 here, so 0 together with a null Part stands for "nothing found".
    int Track = 0;
    TPart *Part = nullptr;
};
// Looks the part up anew at each call and keeps no pointer between entries. The views' helpers and
// several catalogue entries start from it, so they agree on which track and part they work on.
TTrackPart FirstPart(TSweepProgram &p)
{
    // Tracks run from 1 to TrackCount inclusive while parts and notes count from 0. Only part 0 of
    // a track is looked at: if track 1 is unused and part 0 of track 2 has no notes, the search
    // goes on to track 3, even if track 2 has a later part with notes. The order of the tests
    // matters, as Part(0) is asked for only once Count() is above 0.
    for (int t = 1; t <= TTapeSong::TrackCount; ++t)
        if (!p.Song().Track(t)->IsUnused() && p.Song().Track(t)->Parts->Count() > 0 &&
            p.Song().Track(t)->Parts->Part(0)->Notes->Count() > 0)
            return {t, p.Song().Track(t)->Parts->Part(0)};
    ADD_FAILURE() << "the song has no part";
    return {};
}

// The note editor on the first part, its controller lanes open.
TEditorForm &NoteEditor(TSweepProgram &p)
{
    // An editor that an earlier entry left open is used again; otherwise one is opened on the
    // first part. Either way the editor is then brought to the same state, so an entry does not
    // depend on what ran before it.
    TTapeView &tape = p.Tape();
    // The lower panel can be missing or can hold another widget, such as the band panel. Both
    // cases give null here and lead to opening the editor.
    auto *editor = tape.LowerPanel() ? dynamic_cast<TEditorForm *>(tape.LowerPanel()->Widget()) : nullptr;
    if (!editor) {
        const TTrackPart first = FirstPart(p);
        tape.OpenPartInEditor(first.Track, first.Part);
        // The lower panel is asked for again, since the one seen above was missing or held
        // something else.
        editor = dynamic_cast<TEditorForm *>(tape.LowerPanel()->Widget());
    }
    // CtrlForm() is null while the lanes are closed. Entries dereference it straight away, so they
    // have to be open before this returns.
    if (!editor->CtrlForm())
        editor->OpenCtrlForm();
    // Needed on both paths: an editor found open may show another part, and the lookup above ran
    // only if the editor had to be opened.
    const TTrackPart first = FirstPart(p);
    editor->SwitchToPart(first.Part, first.Track, first.Part->PartStart);
    // Lets events still pending from the opening and the switch be handled before an entry clicks
    // on the lanes.
    QApplication::processEvents();
    return *editor;
}

// The global controller panel on its lane.
TGlobalCtrlForm &GlobalPanel(TSweepProgram &p, int lane)
{
    // Finds the panel or opens it with the arrangement's own button, then selects the wanted lane
    // even if the panel was already there, as it may still stand on another one.
    TTapeView &tape = p.Tape();
    // Here the panel object itself is cast, where the note editor and the band panel are reached
    // through the panel's Widget().
    auto *panel = dynamic_cast<TGlobalCtrlForm *>(tape.LowerPanel());
    if (!panel) {
        // The click is sent only when another panel or none is there; the cast after it has to be
        // made again to get the new panel.
        QTest::mouseClick(tape.Arrangement().ShowCtrlBttn, Qt::LeftButton);
        panel = dynamic_cast<TGlobalCtrlForm *>(tape.LowerPanel());
    }
    panel->SelectLane(lane, false);
    QApplication::processEvents();
    return *panel;
}

// The event list beside the arrangement, its first note row current.
TEventForm &EventList(TSweepProgram &p)
{
    // The steps build on each other: select the part, open the list, rebuild its rows, then choose
    // a row. Entries that edit an event or copy one rely on the note row being current when this
    // returns.
    TTapeView &tape = p.Tape();
    const TTrackPart first = FirstPart(p);
    // If the first part is not selected yet, all others are deselected first, so that it is the
    // one part selected. If it is selected already, the selection is left as it is.
    if (!first.Part->Selected) {
        tape.Arrangement().DeselectAllParts();
        tape.Arrangement().SelectPart(first.Track, first.Part, true);
    }
    // The button is clicked only while no list is open, so a list left by an earlier entry is used
    // again.
    if (!tape.EventList())
        QTest::mouseClick(tape.Arrangement().OpenEventBtn, Qt::LeftButton, {}, QPoint(4, 4));
    auto *form = dynamic_cast<TEventForm *>(tape.EventList()->Widget());
    // The rows are rebuilt before they are searched, because a list that was open already may hold
    // rows from before the selection or an edit changed.
    form->RebuildList();
    for (size_t row = 0; row < form->Rows().size(); ++row)
        if (form->Rows()[row].Kind == erNote) {
            // The row becomes both the selection and the current row, and the search ends. If rows
            // 0 and 1 are of other kinds and row 2 is a note, the call is SelectRows({2}, 2). With
            // no note row at all, the selection stays as the rebuild left it.
            form->SelectRows({int(row)}, int(row));
            break;
        }
    QApplication::processEvents();
    return *form;
}

// The score view's editor form with its pages laid out, ready for entries that mark bars or page
// objects.
TScoreEditorForm &ScoreEditorForm(TSweepProgram &p)
{
    // Called for its effect, before the song form is asked for its score view in the next line.
    p.ScoreView();
    TScoreEditorForm &form = *ScoreFormOf(p.SongForm().ScoreView())->EditorForm();
    // Entries read lines, staves and bars from the page editor's Pages(), so the layout has to be
    // complete before the form is handed out.
    form.PageEditor()->LayOutAll();
    return form;
}

// The band panel below the arrangement.
TBandForm &BandPanel(TSweepProgram &p)
{
    // The band panel is told from the other lower panels by its number, and its button is clicked
    // only if it isn't the one shown.
    TTapeView &tape = p.Tape();
    TTapePanel *lower = tape.LowerPanel();
    if (!lower || lower->Number() != tpBand) {
        QTest::mouseClick(tape.Arrangement().ShowBandBttn, Qt::LeftButton);
        lower = tape.LowerPanel();
    }
    QApplication::processEvents();
    return *qobject_cast<TBandForm *>(lower->Widget());
}

// The style-section editor on the style sections of a keyboard style file,
// as the Tools menu opens it on a song that holds them.
void EditStyleSections(TSweepProgram &p, const std::function<void(TCASMForm &)> &inside)
{
    // The opened file is held in a local, so its song lives until this function ends, after the
    // dialog has closed.
    const TOpenedFile style = OpenAnyFile(std::string(SONAVIA_SOURCE_DIR) + "/tests/midifiles/data/stylesections.mid");
    // A failed ASSERT leaves this function only; the caller goes on, and the file's error is in
    // the message.
    ASSERT_TRUE(style.Song && style.Song->StyleSections) << style.Error;
    // The form works on a copy of the style sections, which this function owns. The form gets a
    // plain pointer to it, so the list is declared first: locals are destroyed in reverse order,
    // and the form goes before the list it points to.
    std::unique_ptr<TCASM_CtabList> list = TCASM_CtabList::CreateCopy(style.Song->StyleSections.get());
    TCASMForm form(&p.SongForm());
    form.SetCtabList(list.get());
    // With a callback the form is just a step on the way: Through runs it and the callback opens
    // the window wanted. Without one the form is itself the window the entry is for, and is run
    // directly below.
    if (inside) {
        Through("TCASMForm", [&] { form.exec(); }, [&](QWidget &) { inside(form); });
        return;
    }
    form.exec();
}

// The properties of an object on the first page (0 the text box, 1 the grip).
void EditPageObject(TSweepProgram &p, int index)
{
    // The command works on the marked object, so the object has to be marked first. The page
    // editor counts pages from 1.
    TScoreEditor &e = *ScoreEditorForm(p).PageEditor();
    e.MarkFreeObject(1, PageObjects(p.Song(), 0, 0)->Object(index), false);
    e.EditMarkedObject();
}

// A window that opens from inside the score options, on the page.
TWindowEntry FromScoreOptions(const std::string &name, int page, std::function<void(TScoreOptionsDlg &)> inside)
{
    // The list at the end of the entry names the score options as the window passed on the way, so
    // it is not taken for the one the entry is for.
    return {name, 3,
            [page, inside](TSweepProgram &p) {
                TScoreForm::RunScoreOptions = [page, inside](TScoreOptionsDlg &dialog) {
                    dialog.show();
                    QApplication::processEvents();
                    dialog.SelectPage(page);
                    inside(dialog);
                    dialog.hide();
                    // The caller is told the options were cancelled, so it sees the same answer as
                    // when a user leaves the dialog without accepting.
                    return int(QDialog::Rejected);
                };
                // The trigger runs the hook before it returns, which is why the hook can be taken
                // away in the next line.
                p.Window().Action("Einstellungen")->trigger();
                // The hook is static and would outlast this entry. Left in place, it would also
                // catch the entries that open the score options as their own window.
                TScoreForm::RunScoreOptions = nullptr;
            },
            {"TScoreOptionsDlg"}};
}

// The pages of a window by their numbers.
bool ScoreOptionsPage(QWidget &w, int page)
{
    // A page function turns the window to the page and returns true, or returns false, leaving the
    // window alone, for a number past the last page. The cast is unchecked, so the function
    // belongs only on entries that open a TScoreOptionsDlg.
    if (page >= TScoreOptionsDlg::ShownPages)
        return false;
    static_cast<TScoreOptionsDlg &>(w).SelectPage(page);
    return true;
}

// Maps the sweep's running page number to the ids SelectPage takes: page 0 gives pgGeneral, page 3
// gives pgFonts, and page 15, one past the end of the table, gives false.
bool OptionsPage(QWidget &w, int page)
{
    // A page missing from this table is not turned to by the sweep, so a page added to the options
    // needs its id here as well.
    static const int ids[] = {TOptionenDialog::pgGeneral, TOptionenDialog::pgKaraoke, TOptionenDialog::pgGrid,
                              TOptionenDialog::pgFonts, TOptionenDialog::pgChords, TOptionenDialog::pgPageSetup,
                              TOptionenDialog::pgStaff, TOptionenDialog::pgNotes, TOptionenDialog::pgExtNotation,
                              TOptionenDialog::pgTitle, TOptionenDialog::pgDrumMap, TOptionenDialog::pgSpacing,
                              TOptionenDialog::pgGraphics, TOptionenDialog::pgHelpLines, TOptionenDialog::pgKeys};
    if (page >= int(std::size(ids)))
        return false;
    static_cast<TOptionenDialog &>(w).SelectPage(ids[page]);
    return true;
}

// The device editor takes the running number as it is, so no table is needed.
bool DeviceEditorPage(QWidget &w, int page)
{
    if (page >= T_MIDIOutDlg::PageCount)
        return false;
    static_cast<T_MIDIOutDlg &>(w).SetActivePage(page);
    return true;
}

// The device editor on the first device of the MIDI out list.
void InDeviceEditor(TSweepProgram &p, const std::function<void(QWidget &)> &inside)
{
    // Two windows are passed, one inside the other: the list opens, its callback starts the
    // editor, and the given callback runs in the editor. Entries using this name both windows as
    // passed on the way.
    Through("TMIDIOutChangeDlg", [&] { p.Window().Action("MIDIOut")->trigger(); },
            [&](QWidget &list) {
                auto &devices = static_cast<TMIDIOutChangeDlg &>(list);
                // A row is made current before the edit handler is called, because the handler is
                // called directly and no click has chosen a device.
                devices.DeviceListBox->setCurrentRow(0);
                Through("T_MIDIOutDlg", [&] { devices.EditDeviceBttnClick(); }, inside);
            });
}

// The event dialog of a palette button of the event list (1 note ... 11 tempo).
TWindowEntry EventPaletteDialog(int code)
{
    // The list is brought to its known state again for each code, so one dialog's entry does not
    // depend on the one before it.
    return {"TEventDlg", 2, [code](TSweepProgram &p) { EventList(p).ToolPaletteButton(code); }};
}

} // namespace

// The list is built at the first call and shared by every test. A name has to be the dialog's
// class name exactly, as one test compares the names with the classes in the headers. A name may
// come up more than once: the tests count its entries in the order given here, so the three
// TDeleteInsertBarsDlg are #1 to #3 in failure texts and picture names, and moving an entry
// renumbers them.
const std::vector<TWindowEntry> &WindowCatalogue()
{
    static const std::vector<TWindowEntry> entries = {
        // The main window's menus.
        Command("TSongWizardDlg", "neuerSong"),
        Command("TWOXPrinterDlg", "MenuDrucken"),
        Command("TPDFPatchDLG", "ExportPDF", 3),
        Command("TStyleVerwaltungDlg", "Favoritenverwalten"),
        Command("TDeleteInsertBarsDlg", "DeleteBarsMenu"),
        Command("TDeleteInsertBarsDlg", "InsertEmptyBarsMenu"),
        Command("TDeleteInsertBarsDlg", "ChangeBarStyleMenu"),
        Command("TEventDlg", "Tonart"),
        Command("TTransponierenDlg", "GlobalesTranspose"),
        Command("TAnalyseSongDlg", "Songanalyser"),
        {"TStVerwChngNameDlg", 2,
         [](TSweepProgram &p) {
             // The style manager is opened only to reach the name dialog, so it is listed as
             // passed; it has entries of its own through the menu commands.
             Through("TStyleVerwaltungDlg", [&] { p.Window().Action("StyleVerwaltung")->trigger(); },
                     [](QWidget &manager) { static_cast<TStyleVerwaltungDlg &>(manager).MakeOrdnerClick(); });
         },
         {"TStyleVerwaltungDlg"}},
        // The band panel and the styles.
        {"TBandToolDlg", 2, [](TSweepProgram &p) { BandPanel(p).ShowBandTool(QPoint(300, 300)); }},
        {"TStyleInstrumentDlg", 2, [](TSweepProgram &p) { QTest::mouseClick(BandPanel(p).InstrumentButton, Qt::LeftButton); }},
        {"TStyleMakerDlg", 2, [](TSweepProgram &p) { QTest::mouseClick(BandPanel(p).StylemakerBttn, Qt::LeftButton); }},
        // As the Edit menu asks for band bars on the band panel's selection.
        {"TDeleteInsertBandBarsDlg", 2,
         [](TSweepProgram &p) {
             TDeleteInsertBandBarsDlg dialog(&p.SongForm());
             dialog.Setup(28, 1, 1, 8);
             dialog.exec();
         }},
        {"TTempoDlg", 2, [](TSweepProgram &p) { p.Window().Tempo().OpenWindow(); }},
        {"TLoadDlg", 2, [](TSweepProgram &p) { p.Window().SongLadenClick(); }},
        {"TCASMForm", 2, [](TSweepProgram &p) { EditStyleSections(p, nullptr); }},
        {"TCtabChangeDlg", 2,
         [](TSweepProgram &p) { EditStyleSections(p, [](TCASMForm &f) { f.ChangeCtabBttnClick(); }); }, {"TCASMForm"}},
        {"TCASMMuteFrom", 2,
         [](TSweepProgram &p) {
             EditStyleSections(p, [](TCASMForm &f) {
                 // An entry of the form is selected before the handler for its note mutes is
                 // called.
                 f.SelectEntry(0);
                 f.NoteMuteBttnClick();
             });
         },
         {"TCASMForm"}},
        Command("TSTYPlayerDialog", "CASMPlayer"),
        [] {
            // Every page of the analyser, each with what the song holds of its kind.
            TWindowEntry entry = Command("TMIDIAnalyserDlg", "MIDIAnalyserMenu");
            // The analyser's pages are chosen by the rows of its category list, so turning a page
            // means making that row current; a number from CategoryCount on ends the turning.
            entry.Turn = [](QWidget &w, int page) {
                auto &analyser = static_cast<TMIDIAnalyserDlg &>(w);
                if (page >= TMIDIAnalyserDlg::CategoryCount)
                    return false;
                analyser.MainMsgListBox->setCurrentRow(page);
                return true;
            };
            return entry;
        }(),
        Command("TChange_ppQ_Dlg", "Change_ppQ_Menu"),
        [] {
            // Only this entry turns through the pages. The new-score command below opens the same
            // dialog and is met on the page it opens with.
            TWindowEntry e = Command("TScoreOptionsDlg", "Einstellungen", 3);
            e.Turn = ScoreOptionsPage;
            return e;
        }(),
        Command("TScoreOptionsDlg", "NeuePartiturMenu", 3),
        Command("TRenameDlg", "Layoutkopieren", 3),
        Command("TMidiThruDlg", "MIDIThruInstument"),
        Command("TMidiInDlg", "MIDIIn"),
        Command("TMIDIOutChangeDlg", "MIDIOut"),
        Command("TStepDlg", "StepRecording"),
        Command("TMidiTimeCodeDlg", "SetupMTC"),
        Command("TMetronomDlg", "Metronom"),
        Command("TMetaEventDlg", "MetaEvents"),
        Command("TFileAssocDlg", "DateiVerknpfung"),
        Command("TStyleVerwaltungDlg", "StyleVerwaltung"),
        Command("TTabDlg", "GuitarTABLib"),
        Command("TSaveRestoreDlg", "SaveLibMenu"),
        [] {
            TWindowEntry e = Command("TOptionenDialog", "Optionen");
            e.Turn = OptionsPage;
            return e;
        }(),

        // The tape view: the arrangement's track and part windows.
        {"TTrackDialog", 2, [](TSweepProgram &p) { p.Tape().Arrangement().EditTrackProperties(FirstPart(p).Track, false); }},
        {"TSeqPartToolDlg", 2, [](TSweepProgram &p) { p.Tape().Arrangement().ShowPartPalette(QPoint(300, 300)); }},
        {"TSeqTrackToolDlg", 2,
         [](TSweepProgram &p) { p.Tape().Arrangement().ShowTrackPalette(QPoint(300, 300), FirstPart(p).Track); }},
        {"TMIDIChannel", 2, [](TSweepProgram &p) { p.Tape().Arrangement().ChooseChannel(FirstPart(p).Track, QPoint(300, 300)); }},
        {"TEventDlg", 2, [](TSweepProgram &p) { p.Tape().Arrangement().InsertMetaMarkerClick(); }},
        // The event list.
        {"TEventDlg", 2, [](TSweepProgram &p) { EventList(p).EditEventBtnClick(); }},
        {"TEventToolDlg", 2, [](TSweepProgram &p) { EventList(p).InsertEventSpeedClick(); }},
        {"TCopyInc", 2, [](TSweepProgram &p) { EventList(p).CopyIncBttnClick(); }},
        // The note editor's controller lanes and the global controller panel.
        {"TCompressorFuncDlg", 2, [](TSweepProgram &p) {
             TGraficCtrlForm &lanes = *NoteEditor(p).CtrlForm();
             // The lane's button is clicked first, so the compressor is asked for with that lane
             // chosen.
             QTest::mouseClick(lanes.KeyVolBttn, Qt::LeftButton);
             lanes.Func_CompressorBtnClick();
         }},
        {"TControllerWahlDlg", 2, [](TSweepProgram &p) { NoteEditor(p).CtrlForm()->ChangeCtrlBttnClick(); }},
        // A range of the tempo lane marked by a drag: its tempo function.
        {"TTempoFunktDlg", 2, [](TSweepProgram &p) {
             TGlobalCtrlForm &panel = GlobalPanel(p, glTempo);
             // The function needs a marked range, which is set here without a drag. With a
             // ppQTickerRes of 480 it runs from 0 to 3840.
             panel.SetSelectionRange(0, 8 * p.Song().ppQTickerRes);
             panel.Func_GridBtnClick();
         }},
        // The event dialog's pages, from the event list's insert palette.
        EventPaletteDialog(1), EventPaletteDialog(2), EventPaletteDialog(3), EventPaletteDialog(4),
        EventPaletteDialog(5), EventPaletteDialog(6), EventPaletteDialog(7), EventPaletteDialog(8),
        EventPaletteDialog(9), EventPaletteDialog(10), EventPaletteDialog(11),
        // Pickers the event dialog opens.
        {"TPrgChgWahlDlg", 2,
         [](TSweepProgram &p) {
             // Palette button 3 opens the event dialog on the page whose button leads to this
             // picker.
             Through("TEventDlg", [&] { EventList(p).ToolPaletteButton(3); },
                     [](QWidget &d) { static_cast<TEventDlg &>(d).PrgChnBttnClick(); });
         },
         {"TEventDlg"}},
        {"TDeviceWahl", 2,
         [](TSweepProgram &p) {
             Through("TEventDlg", [&] { EventList(p).ToolPaletteButton(7); },
                     [](QWidget &d) { static_cast<TEventDlg &>(d).SysexSaveBtnClick(); });
         },
         {"TEventDlg"}},
        {"TGitiDlg", 2, [](TSweepProgram &p) { PickGuitarGrip(&p.SongForm()); }},
        {"TPrgChgWahlDlg", 2, [](TSweepProgram &p) { p.Tape().PickTrackInstrument(FirstPart(p).Track); }},
        // The device editor and what opens from it.
        {"T_MIDIOutDlg", 2,
         [](TSweepProgram &p) {
             // The same way as InDeviceEditor, but the editor is the window wanted here, so it is
             // opened directly and not wrapped in a second Through; its pages are turned by
             // DeviceEditorPage.
             Through("TMIDIOutChangeDlg", [&] { p.Window().Action("MIDIOut")->trigger(); },
                     [](QWidget &list) {
                         auto &devices = static_cast<TMIDIOutChangeDlg &>(list);
                         devices.DeviceListBox->setCurrentRow(0);
                         devices.EditDeviceBttnClick();
                     });
         },
         {"TMIDIOutChangeDlg"}, DeviceEditorPage},
        {"TInsNameDlg", 2,
         [](TSweepProgram &p) {
             InDeviceEditor(p, [](QWidget &editor) {
                 auto &e = static_cast<T_MIDIOutDlg &>(editor);
                 // The instruments page is turned to before its new-family handler is called, so
                 // the name dialog opens from the page a user would be on.
                 e.SetActivePage(T_MIDIOutDlg::PageInstruments);
                 e.InstrumentPage->NewFamilyClick();
             });
         },
         {"TMIDIOutChangeDlg", "T_MIDIOutDlg"}},
        {"TDeviceWizDlg", 2,
         [](TSweepProgram &p) {
             Through("TMIDIOutChangeDlg", [&] { p.Window().Action("MIDIOut")->trigger(); },
                     [](QWidget &list) { static_cast<TMIDIOutChangeDlg &>(list).NewDeviceBttnClick(); });
         },
         {"TMIDIOutChangeDlg"}},
        // The score view.
        {"TScoreTextToolDlg", 3, [](TSweepProgram &p) { ScoreEditorForm(p).OpenTextTool(100, 100); }},
        {"TScoreLeftToolDlg", 3, [](TSweepProgram &p) { ScoreEditorForm(p).ToolBoxes().CreateLeftTool(true)->show(); }},
        {"TExportPageDlg", 3, [](TSweepProgram &p) { ScoreEditorForm(p).Menus().ExportPageNumber(0); }},
        {"TSortScoreLayoutDlg", 3,
         [](TSweepProgram &p) {
             // The score menu is rebuilt for the song first, and its action is then found by
             // object name in the menu itself, not through the window's Action().
             p.Window().RebuildScoreMenu(p.Song());
             p.Window().ScoreMenu()->findChild<QAction *>(QStringLiteral("SortScoreLayout"))->trigger();
         }},
        {"TChangeLayoutDlg", 3,
         [](TSweepProgram &p) {
             p.Window().RebuildScoreMenu(p.Song());
             p.Window().ScoreMenu()->findChild<QAction *>(QStringLiteral("LayoutChangeMenu"))->trigger();
         }},
        // The page objects' properties, from the page editor's object command.
        {"TGlobalSymbDlg", 3, [](TSweepProgram &p) { EditPageObject(p, 0); }},
        {"TGlobalSymbol2", 3, [](TSweepProgram &p) { EditPageObject(p, 1); }},
        // The bar properties of a bar marked on the first page.
        {"TBarOptionsDlg", 3,
         [](TSweepProgram &p) {
             // Marks a bar as a click on it would: work out a point inside the bar, let the page
             // editor find what lies there, select that bar, then run the command from the bar
             // menu.
             TScoreEditorForm &form = ScoreEditorForm(p);
             TScoreEditor &e = *form.PageEditor();
             const TScorePages::TLineBox box = e.Pages()->LineBox(1, 1);
             const double ns = e.Pages()->NoteSize();
             const TBarInfoObject &bar = *e.Pages()->Line(1, 1).Bars->Bar(1);
             // The middle of the bar, scaled by the note size and moved to the line's box. With
             // box.Left 100, X 20, TotalWidth 40 and a note size of 2 this is 100 + (20 + 20) * 2
             // = 180.
             const int32_t x = box.Left + int32_t(std::nearbyint((bar.X + bar.TotalWidth / 2) * ns));
             // The offset of the line's first staff is scaled in the same way, but the 10 is added
             // after scaling, so it doesn't grow with the note size: box.Top 50, yOffset 30 and a
             // note size of 2 give 50 + 60 + 10 = 120.
             const int32_t y = box.Top + int32_t(std::nearbyint(e.Pages()->Line(1, 1).Staff(0)->yOffset * ns)) + 10;
             // This has to come before SelectBars, which takes the bar from Hit(). If no staff is
             // found, the ASSERT leaves the entry before anything is selected.
             ASSERT_TRUE(e.LocateStaffAt(1, x, y));
             e.SelectBars(e.Hit(), e.Hit().Bar, false);
             form.ShowBarPopup(QPoint(100, 100));
             // The popup is taken down before its command runs, so that it doesn't stay open
             // beside the properties window.
             form.Menus().BarPopupMenu->hide();
             form.Menus().TaktEigenschaften->trigger();
         }},
        {"TGriffschriftKopfDlg", 2,
         [](TSweepProgram &p) {
             Through("TOptionenDialog", [&] { p.Window().Action("Optionen")->trigger(); },
                     [](QWidget &options) {
                         auto &dialog = static_cast<TOptionenDialog &>(options);
                         dialog.SelectPage(TOptionenDialog::pgExtNotation);
                         QApplication::processEvents();
                         QWidget *page = dialog.Page(TOptionenDialog::pgExtNotation);
                         auto *frame = qobject_cast<TScoreOption_ExtNotation_Frame *>(page);
                         // The page may be the frame itself or a widget that holds it, so the
                         // frame is looked for among the page's children when the cast gives null.
                         if (!frame)
                             frame = page->findChild<TScoreOption_ExtNotation_Frame *>();
                         frame->HeadBttnClick(0);
                     });
         },
         {"TOptionenDialog"}},
        // Windows inside the score options.
        FromScoreOptions("TSchlusstaktDlg", 3,
                         [](TScoreOptionsDlg &d) { d.NotenFrame->DetailAufBttnClick(); }),
        FromScoreOptions("TD_ExtendetOptions", 3,
                         [](TScoreOptionsDlg &d) { d.NotenFrame->DetailDichteBttnClick(); }),
        FromScoreOptions("TD_ExtendetOptions", 2,
                         [](TScoreOptionsDlg &d) { d.SpurFrame->AkkordDarstellungBttnChange(); }),
        FromScoreOptions("TSplitKeyDlg", 1,
                         [](TScoreOptionsDlg &d) {
                             d.TranspFrame->TrackListBox->setCurrentRow(0);
                             // setCurrentRow moves the current row without a click, so the click
                             // handler is called by hand before the key button is used.
                             d.TranspFrame->TrackListBoxClick();
                             d.TranspFrame->KeyToolBttnBttnChecked(2);
                         }),
        FromScoreOptions("TNotenMapWahlDlg", 1,
                         [](TScoreOptionsDlg &d) {
                             d.TranspFrame->TrackListBox->setCurrentRow(0);
                             d.TranspFrame->TrackListBoxClick();
                             d.TranspFrame->PickNoteMap(false);
                         }),
        FromScoreOptions("TTempoEingabeDlg", 4, [](TScoreOptionsDlg &d) { d.TitelFrame->EditCommentLine(1); }),
        FromScoreOptions("TFontV6Dlg", 4, [](TScoreOptionsDlg &d) { d.SchriftenFrame->GlobalFontBttnClick(); }),
        {"TDlg_Color", 2,
         [](TSweepProgram &p) {
             uint32_t colour = 0x204080;
             TDlg_Color::PickColour(&p.SongForm(), colour);
         }},
        // The shell's own windows.
        {"TGitiScanDlg", 2,
         [](TSweepProgram &p) {
             TGitiScanDlg dialog(&p.SongForm());
             dialog.exec();
         }},
        {"TStartSettingsDlg", 2,
         [](TSweepProgram &p) {
             TStartSettingsDlg page(&p.Window());
             page.exec();
         }},
        {"TCtrlTabDlg", 2,
         [](TSweepProgram &p) {
             TCtrlTabDlg dialog(&p.Window());
             // Two songs are listed by their paths in the sweep's home folder, so the window has
             // rows to show and measure.
             dialog.SetSongList({FromQString(p.Home("Music/popsong.kar")), FromQString(p.Home("Music/Noname1.tsn"))});
             dialog.exec();
         }},
        {"TScanForFilesDlg", 2,
         [](TSweepProgram &p) {
             TScanForFilesDlg dialog(&p.Window());
             dialog.exec();
         }},
        {"TImportLogDlg", 2,
         [](TSweepProgram &p) {
             // The log gets two made-up lines in place of a real import, so its list is met with
             // text in it.
             TImportLogDlg log(&p.Window(), FromQString(p.Home("Music/score.xml")),
                               {"Measure 3: a note longer than its bar was shortened",
                                "Part P2: an unknown instrument sound was left out"});
             log.exec();
         }},
        {"TLoadSMFDlg", 2,
         [](TSweepProgram &p) {
             TLoadSMFDlg import(&p.Window());
             import.Prepare(FromQString(p.Home("Music")), "popsong.kar", nullptr);
             import.exec();
         }},
        {"TWOXMessageDlg", 2,
         [](TSweepProgram &p) { ShowMessageBoxById(&p.Window(), 12150, 12171, 4); }},
        // The computer keyboard as an instrument.
        {"TKeyboardLayoutDLG", 2, [](TSweepProgram &p) { p.SongForm().ShowKeyboardLayout(FirstPart(p).Track); }},
    };
    return entries;
}
