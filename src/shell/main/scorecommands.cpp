// The main window's score-side commands: printing the current arrangement's
// pages, the printer set-up, the arrangement pop-up menu with its extract
// commands, the PDF export of extracts and the Extras commands of the score.
//
// Printing lays the arrangement out by itself on a copy, as the PDF export
// does, so the pages are the same whichever view or editor the song window
// shows, and a print changes nothing in the song.
#include "shell/main/mainwindow.h"
#include "shell/main/menuaccel.h"

#include "controls/dialogs/filedialogs.h"
#include "controls/dialogs/messagedlg.h"
#include "dialogs/printing/printerdlg.h"
#include "dialogs/printing/printers.h"
#include "dialogs/scoredialogs/tabdlg.h"
#include "document/arrangement.h"
#include "document/song.h"
#include "foundation/codepage.h"
#include "foundation/filetypes.h"
#include "foundation/translate.h"
#include "layout/layoutpresets.h"
#include "scoreeditor/output/pageoutput.h"
#include "scoreeditor/output/pdfpatchdlg.h"
#include "dialogs/pickers/renamedlg.h"
#include "dialogs/scoredialogs/sortscorelayoutdlg.h"
#include "editing/arrangementsort.h"
#include "editing/songedit.h"
#include "song/document/undostore.h"
#include "shell/song/songform.h"
#include "shell/song/songview.h"

#include <QAction>
#include <QCursor>
#include <QFileInfo>
#include <QMenu>

#include <algorithm>
#include <exception>
#include <string_view>

namespace {

// The fixed items of the arrangement menu below the arrangements, in order.
// Their texts and work are their commands'.
struct TScoreMenuItem {
    const char *Name;   // "-" a separator
};
constexpr TScoreMenuItem ScoreMenuFixedItems[] = {
    {"-"}, {"neuerAuszugMenu"}, {"ArrangesplittenMenu"}, {"ArrangekopierenMenu"}, {"ArrangelschenMenu"},
    {"LayoutChangeMenu"}, {"-"}, {"SortScoreLayout"}, {"writePDF_PatchMenu"},
};
constexpr int ScoreMenuFixedCount = int(std::size(ScoreMenuFixedItems));

std::string ScoreCommandError(const std::exception &e)
{
    return Utf8ToCodePage(e.what());
}

}  // namespace

void TVanto::AddScoreCommands(std::vector<TCommand> &commands)
{
    auto add = [&commands](std::string id, int32_t textId, std::function<void()> run,
                           std::function<bool()> enabled = {}) {
        commands.push_back({std::move(id), textId, std::move(run), std::move(enabled)});
    };
    // ---- Printing ----
    // Printing works on the shown song while nothing plays.
    add("MenuDrucken", 1015, [this] { MenuDruckenClick(); }, [this] { return mainState_ == 1; });
    // The button prints what the shown song's view can print, while nothing plays.
    add("ShowPrintBttn", 1083, [this] { MenuDruckenClick(); },
        [this] { return mainState_ == 1 && SongWindow() && SongWindow()->CanPrint(); });
    add("DruckerEinstellung", 1016, [this] { DruckerEinstellungClick(); });
    // The pages of the page editor.
    add("ExportPDF", 1013, [this] { writePDF_PatchMenuClick(); },
        [this] { return mainState_ == 1 && SongWindow() && SongWindow()->IsPageEditor(); });
    add("GuitarTABLib", 1033, [this] {
        TTabDlg dialog(this);
        dialog.OpenAsLibrary();
        dialog.exec();
    });
    // ---- The score options by page: the score view opens the dialog of its arrangement ----
    static constexpr std::pair<const char *, int32_t> Pages[] = {
        {"Einstellungen", 1153},    {"KeyTransponieren", 1146}, {"Spureinstellungen", 1148},
        {"Notendarstellung", 1147}, {"TitelTexte", 1150},       {"Seiteneinstellungen", 1149}};
    for (int page = 0; page < int(std::size(Pages)); ++page)
        add(Pages[page].first, Pages[page].second, [this, page] {
            if (TSongForm *form = Form(); form && !form->Playing())
                if (TSongView *view = form->ScoreView())
                    view->ShowScoreOptions(page);
        });

    // ---- The arrangement menu's fixed items (its delete is the song window's) ----
    // A command on the shown song's score, not while it plays.
    auto onScore = [this](auto run) {
        return [this, run] {
            TSongForm *form = Form();
            if (form && !form->Playing())
                run(*form);
        };
    };
    auto playing = [this] { return SongWindow() && SongWindow()->Playing(); };
    // One arrangement is enough for a PDF: a song read from a MIDI file has one.
    add("writePDF_PatchMenu", 1158, [this] { writePDF_PatchMenuClick(); }, [this, playing] {
        return SongWindow() && (playing() || !ScoreArrangements(SongWindow()->Song()).empty());
    });
    // The extract commands act on the score view's song.
    auto scoreShown = [this, playing] { return !playing() && Form() && Form()->ScoreView(); };
    add("neuerAuszugMenu", 1154, onScore([](TSongForm &form) { form.NewArrangement(-1); }), scoreShown);
    // Splitting an arrangement into one per part comes with its work.
    add("ArrangesplittenMenu", 1151, onScore([this](TSongForm &) { ShowMessageBoxById(this, 12150, 12217, 0); }),
        [] { return false; });
    add("ArrangekopierenMenu", 1155, onScore([this](TSongForm &form) {
            TSongView *view = form.ScoreView();
            if (!view)
                return;
            TRenameDlg names(this);
            names.Setup(1, {});
            names.SetText(form.ScoreTitleText() + "1");
            names.move(QCursor::pos());
            if (names.exec() != QDialog::Accepted)
                return;
            const int position = view->AddArrangementFromText(names.Text());
            RebuildScoreMenu(form.Song());
            if (position < int(scoreMenu_->actions().size()) - 1)
                ScoreMenuClick(position);
        }),
        scoreShown);
    // Sorting takes two arrangements.
    add("SortScoreLayout", 1157, [this] { SortScoreLayoutClick(); },
        [this, playing] { return !playing() && SongWindow() && SongWindow()->Song().ArrangeList.Count() >= 2; });
    // The layout change works on the score shown.
    add("LayoutChangeMenu", 1159, onScore([](TSongForm &form) {
            if (TSongView *view = form.ScoreView())
                view->ChangeLayout();
        }),
        scoreShown);
}

// ---- Printing ----

void TVanto::MenuDruckenClick()
{
    if (!SongWindow())
        return;
    TPlatformPrinter &printer = PlatformPrinter();
    printer.Refresh();
    if (printer.Count() == 0) {
        ShowMessageBoxById(this, 12150, 12181, 0);
        return;
    }
    // The pages are laid out from the song the session holds.
    TTapeSong *held = session_.OwnSong(SongWindow()->Song());
    if (!held)
        return;
    TTapeSong &song = *held;
    const TSongForm *form = Form();
    const int arrangement = std::max(0, form ? form->CurrentArrangement() : 0);
    std::unique_ptr<TPageOutput> output;
    try {
        output = std::make_unique<TPageOutput>(song, arrangement);
    } catch (const std::exception &e) {
        ShowMessageBox(this, Translate(1000, "Sonavia"), ScoreCommandError(e), 0);
        return;
    }
    const int pageCount = output->PageCount();
    if (pageCount == 0) {
        ShowMessageBoxById(this, 12150, 12968, 0);
        return;
    }
    TWOXPrinterDlg dialog(this);
    dialog.Setup(1);
    TPrintJobSettings &record = printRecord_;
    if (record.PrintAll) {
        record.FromPage = 1;
        record.ToPage = pageCount;
    } else {
        record.FromPage = std::max(1, record.FromPage);
        record.ToPage = std::max(1, record.ToPage);
    }
    dialog.SetPrintSettings(record);
    if (dialog.exec() != QDialog::Accepted)
        return;
    dialog.GetPrintSettings(record, pageCount);
    const int first = record.PrintAll ? 0 : record.FromPage - 1;
    const int last = record.PrintAll ? pageCount - 1 : std::max(record.FromPage, record.ToPage) - 1;
    // The file printer asks for its file when none is given.
    bool askedFile = false;
    if (printer.IsFilePrinter(printer.Index()) && printer.FileOutput().empty()) {
        std::string file = ForceFileTypeExt(song.SongName, ftPdf);
        int32_t filter = 1;
        if (!ShowFileDialog(this, "pdf", "PDF|*.PDF", "", TranslateE(12901) + " - PDF", file, filter, false, true,
                            false, false))
            return;
        printer.SetFileOutput(ForceFileTypeExt(file, ftPdf));
        askedFile = true;
    }
    try {
        PrintPages(printer.Device(), *output, PrintSequence(first, last, record.Copies, record.Collate));
    } catch (const std::exception &e) {
        ShowMessageBox(this, Translate(1000, "Sonavia"), ScoreCommandError(e), 0);
    }
    if (askedFile)
        printer.SetFileOutput({});
}

void TVanto::DruckerEinstellungClick()
{
    TWOXPrinterDlg dialog(this);
    dialog.Setup(0);
    dialog.exec();
}

void TVanto::writePDF_PatchMenuClick()
{
    if (!SongWindow())
        return;
    TTapeSong *song = session_.OwnSong(SongWindow()->Song());
    if (!song || ScoreArrangements(*song).empty())
        return;
    TPDFPatchDLG dialog(this);
    dialog.ListArrangements(*song, ForceFileTypeExt(song->SongName, ftPdf));
    dialog.exec();
}

// ---- The arrangement menu ----

QMenu *TVanto::ScoreMenu()
{
    if (scoreMenu_)
        return scoreMenu_;
    scoreMenu_ = new QMenu(this);
    scoreMenu_->setObjectName(QStringLiteral("ScoreMenu"));
    for (const TScoreMenuItem &item : ScoreMenuFixedItems) {
        if (std::string(item.Name) == "-") {
            scoreMenu_->addSeparator();
            continue;
        }
        QAction *action = scoreMenu_->addAction(QString());
        action->setObjectName(QString::fromLatin1(item.Name));
        action->setProperty("command", action->objectName());
        const std::string name = item.Name;
        connect(action, &QAction::triggered, this, [this, name] { RunCommand(name); });
    }
    AskCommandsAgain();
    return scoreMenu_;
}

void TVanto::RebuildScoreMenu(const TTapeSong &song)
{
    QMenu *menu = ScoreMenu();
    // The arrangement items above the fixed ones go.
    QList<QAction *> actions = menu->actions();
    for (int i = 0; i + ScoreMenuFixedCount < int(actions.size()); ++i) {
        menu->removeAction(actions[i]);
        delete actions[i];
    }
    QAction *before = menu->actions().value(0);
    // The captions in the language of the moment.
    for (const TScoreMenuItem &fixed : ScoreMenuFixedItems)
        if (QAction *action = menu->findChild<QAction *>(QString::fromLatin1(fixed.Name)))
            action->setText(ToQString(TranslateE(commands_.Find(fixed.Name)->TextId) + "..."));
    // The presets of Layout.ini as the new-extract item's sub-items.
    QAction *newExtract = menu->findChild<QAction *>(QStringLiteral("neuerAuszugMenu"));
    if (newExtract) {
        delete newExtract->menu();
        // Read only: a menu rebuild writes no default Layout.ini.
        std::vector<std::string> presets;
        try {
            TLayoutPresetFile file = TLayoutPresetFile::Program();
            if (QFileInfo::exists(ToQString(file.Path())))
                file.ListLayoutPresets(presets);
        } catch (const std::exception &) {
            presets.clear();
        }
        if (presets.size() > 1) {
            auto *sub = new QMenu(menu);
            for (size_t p = 0; p < presets.size(); ++p) {
                QAction *preset = sub->addAction(LiteralMenuText(ToQString(presets[p])));
                connect(preset, &QAction::triggered, this, [this, p] {
                    if (TSongForm *form = Form(); form && !form->Playing())
                        form->NewArrangement(int(p));
                });
            }
            newExtract->setMenu(sub);
        }
    }
    const TSongForm *form = Form();
    const int current = form && form->ScoreView() ? std::max(0, form->CurrentArrangement()) : -1;
    for (int i = 0; i < song.ArrangeList.Count(); ++i) {
        auto *item = new QAction(LiteralMenuText(ToQString(ArrangementShownName(song.ArrangeList.Entry(i)->Name))), menu);
        item->setObjectName(QStringLiteral("ScoreMenuItem%1").arg(i));
        item->setCheckable(true);
        item->setChecked(i == current);
        menu->insertAction(before, item);
        connect(item, &QAction::triggered, this, [this, i] { ScoreMenuClick(i); });
    }
    if (QAction *pdf = menu->findChild<QAction *>(QStringLiteral("writePDF_PatchMenu")))
        pdf->setVisible(true);
    // The fixed items are enabled as their commands say.
    AskCommandsAgain();
    MarkMenuAccelerators(*menu);
}

void TVanto::ClickScoreMenuItem(int index)
{
    if (index >= 0 && index + ScoreMenuFixedCount < int(ScoreMenu()->actions().size()))
        ScoreMenuClick(index);
}

void TVanto::ScoreMenuClick(int index)
{
    QMenu *menu = ScoreMenu();
    const QList<QAction *> actions = menu->actions();
    const int items = int(actions.size()) - ScoreMenuFixedCount;
    if (index < 0 || index >= items)
        return;
    int marked = -1;
    for (int i = 0; i < items; ++i)
        if (actions[i]->isChecked())
            marked = i;
    TSongForm *form = Form();
    if (form && form->ScoreFlag()) {
        actions[index]->setChecked(index == marked);
        ShowMessageBoxById(this, 12150, 12213, 0);
        return;
    }
    for (int i = 0; i < items; ++i)
        actions[i]->setChecked(i == index);
    if (index == marked)
        return;
    if (form) {
        if (TSongView *view = form->ScoreView())
            view->SelectScoreArrangement(index);
    }
}

void TVanto::SortScoreLayoutClick()
{
    TSongForm *form = Form();
    if (!form || form->Playing())
        return;
    const TTapeSong &song = form->Song();
    if (song.ArrangeList.Count() < 2)
        return;
    TSortScoreLayoutDlg dialog(this);
    dialog.Fill(song);
    if (dialog.exec() != QDialog::Accepted)
        return;
    TSongView *view = form->ScoreView();
    const int shown = view ? view->CurrentArrangement() : -1;
    const std::vector<int32_t> order = dialog.Order();
    TSongEdit edit(song, std::unique_ptr<TUndoBasisObject>());
    edit.Adopt(DoSortArrangements(edit.Song(), order, dialog.Names()));
    if (!edit.Commit())
        return;
    // The score shown stays; the editors take its new number.
    const auto moved = std::find(order.begin(), order.end(), shown);
    if (view && shown >= 0 && moved != order.end())
        view->SelectScoreArrangement(int(moved - order.begin()));
    RebuildScoreMenu(song);
}

void TVanto::OpenArrangeMenu(int x, int y)
{
    if (!SongWindow())
        return;
    RebuildScoreMenu(SongWindow()->Song());
    ScoreMenu()->popup(QPoint(x, y));
}
