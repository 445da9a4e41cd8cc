/*
 * Houses one score editor at a time, the page editor in mode 4 and the line editor in the other
 * modes, and arranges tool boxes, palette, arrangement box, page tabs and scroll bars around it.
 * SwitchEditor makes the editor for a mode and drops the other one; AttachSong then hands it the
 * song and restores the tool state, so the switch has to come first. Bars and tabs steer the
 * editor, and the editor reports back through the host methods, which set the bars and tabs again;
 * settingBars_ and signal blockers keep such updates from being taken as user input.
 */
#include "scoreeditor/forms/scoreeditorform.h"

#include "controls/sliders/alscrollbar.h"
#include "controls/edits/combobox.h"
#include "controls/controlstyle.h"
#include "controls/panels/menutoolbox.h"
#include "controls/dialogs/messagedlg.h"
#include "controls/panels/tabcontrol.h"
#include "document/arrangement.h"
#include "document/song.h"
#include "editing/noteoperations.h"
#include "editing/songedit.h"
#include "editing/scorelayoutoperations.h"
#include "editing/undoapply.h"
#include "editing/undorecords.h"
#include "foundation/colors.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/translate.h"
#include "layout/barranges.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "scoreeditor/page/pagestrip.h"
#include "scoreeditor/page/scoreeditor.h"
#include "scoreeditor/forms/scoreform.h"
#include "scoreeditor/forms/scoreformkeys.h"
#include "scoreeditor/tools/scoreleftpalette.h"
#include "scoreeditor/tools/scoretoolboxes.h"
#include "scoreeditor/line/staffcolumn.h"
#include "engine/scoreline.h"
#include "controls/buttons/speedbttn.h"
#include "controls/buttons/toolbttn.h"
#include "song/document/part.h"
#include "song/document/track.h"

#include <QEvent>
#include <QFrame>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace {

constexpr int ChangePartNotesText = 13302;

// The fallback also serves when there is no settings file at all.
bool ScoreFormSetting(int32_t id, bool fallback)
{
    return SettingsFile ? SettingsFile->GetBoolean(id, fallback) : fallback;
}

// The tab captions of a window of the pages: at most room tabs, the active
// page away from either end while further pages lie beyond it.
int ScoreTabWindowStart(int pageCount, int room, int activePage)
{
    if (pageCount <= room)
        return 0;
    // Centres the active page, then clamps so that the window stays full at both ends. With 20
    // pages and room for 7, active page 10 gives start 7, page 0 gives 0 and page 19 gives 13.
    const int start = activePage - room / 2;
    return std::clamp(start, 0, pageCount - room);
}

// The line editor after a change of the song: its copy of the arrangement taken again.
void ScoreFormRefreshLine(TLineEditor &line, TScoreEditorForm &form)
{
    // The line marks its marked notes again where it draws them.
    line.RefreshLine();
    // Comes after the line's own refresh, because the staff column takes its rows from the line
    // editor.
    form.RefreshTrackRoll();
}

} // namespace

// Builds only the frame; the editor and the left palette come with the first SwitchEditor. The
// widgets have Qt parents, which delete them.
TScoreEditorForm::TScoreEditorForm(TScoreForm &owner) : QWidget(&owner), owner_(owner)
{
    setObjectName(QStringLiteral("F_ScoreEditor"));
    setAutoFillBackground(true);
    auto *tools = new QFrame(this);
    tools->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    tools->setObjectName(QStringLiteral("ScoreToolPanel"));
    toolPanel_ = tools;
    leftPanel_ = new QWidget(this);
    leftPanel_->setObjectName(QStringLiteral("LeftPanel"));
    pagePanel_ = new QWidget(this);
    pagePanel_->setObjectName(QStringLiteral("ScorePagePanel"));

    arrangeBox_ = new TC2_ComboBox(pagePanel_);
    arrangeBox_->setObjectName(QStringLiteral("ArrangeWahlComboBox"));
    arrangeBox_->setGeometry(0, 1, 153, TabHeight);
    connect(arrangeBox_, &TC2_ComboBox::OnChange, this, [this] { ArrangementPicked(); });
    // Its context menu is the arrangement menu with the extract commands.
    arrangeBox_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(arrangeBox_, &QWidget::customContextMenuRequested, this, [this] { ArrangeWahlButtonClick(); });

    pageControl_ = new TC2_WOXTabControl(pagePanel_);
    pageControl_->setObjectName(QStringLiteral("PageControl"));
    pageControl_->setAccessibleName(QString::fromStdString(TranslateE(14913)));
    pageControl_->SetTabPosition(tpTop);
    pageControl_->SetTabWidth(48);
    pageControl_->SetTabHeight(TabHeight);
    pageControl_->setGeometry(156, 1, 200, TabHeight);
    connect(pageControl_, &TC2_WOXTabControl::OnTabChanged, this, [this] { PageControlChange(); });

    horzBar_ = new TALScrollBar(pagePanel_);
    horzBar_->setObjectName(QStringLiteral("HorzScrollbar"));
    horzBar_->SetKind(sbHorizontal);
    vertBar_ = new TALScrollBar(pagePanel_);
    vertBar_->setObjectName(QStringLiteral("VertScrollbar"));
    vertBar_->SetKind(sbVertical);
    for (TALScrollBar *bar : {horzBar_, vertBar_})
        bar->SetLargeChange(20);
    connect(horzBar_, &TALScrollBar::OnScroll, this, [this](int code, int &pos) { HorzScrollbarScroll(code, pos); });
    connect(vertBar_, &TALScrollBar::OnScroll, this, [this](int code, int &pos) { VertScrollbarScroll(code, pos); });

    tools_ = new TScoreToolBoxes(*this, toolPanel_);
    tools_->SetFixedGeometry();

    // Both calls need finished widgets: the colours go to the tabs and scroll bars, the captions
    // to the arrangement box and the tool boxes.
    ApplyColours();
    TranslateCaptions();
}

TScoreEditorForm::~TScoreEditorForm()
{
    // Nothing is stored in mode 7 or without a settings file. The child widgets are still alive
    // here, since QWidget's own destructor deletes them after this body has run.
    if (!SettingsFile || editorMode_ == 7)
        return;
    std::array<bool, ScoreToolBoxCount> shown{};
    // isHidden asks for the box's own state. isVisible would also be false when merely a parent is
    // not shown, and then all boxes would be stored as hidden.
    for (int i = 0; i < ScoreToolBoxCount; ++i)
        shown[size_t(i)] = !tools_->Boxes()[size_t(i)]->isHidden();
    StoreScoreToolBoxLefts(*SettingsFile, tools_->BoxPlaces(), shown);
}

void TScoreEditorForm::ApplyColours()
{
    // The form's own grey in a light desktop; the desktop's window colour in
    // a dark one, judged by what the form inherits, not by its own colours.
    const QPalette palette = FormPalette(this, 0xD8DEE0);
    // Setting the palette sends a palette change event back to this form; changeEvent guards
    // against the recursion.
    setPalette(palette);
    const TControlColors colours = ControlColors(palette);
    const uint32_t form = colours.Window;
    pageControl_->SetBackgroundColor(form);
    pageControl_->SetTabColor(colours.Dark ? MixColor(colours.Window, colours.Face, 0.5) : 0xD2D7DA);
    const uint32_t active = colours.Dark ? colours.Face : 0x949DA0;
    pageControl_->SetActivTabColor(active);
    pageControl_->SetOverColor(active);
    const uint32_t border = colours.Dark ? colours.Frame : 0x6A6D6E;
    pageControl_->SetTabBorderColor(border);
    pageControl_->SetActivTabBorderColor(border);
    pageControl_->SetOverBorderColor(border);
    pageControl_->SetTab3D(false);
    pageControl_->SetActivTab3D(false);
    for (TALScrollBar *bar : {horzBar_, vertBar_})
        bar->SetColors(MixColor(colours.Window, colours.WindowText, 0.08), colours.FaceText, clBtnFace,
                       colours.Shadow, colours.Light);
}

void TScoreEditorForm::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A palette change can arrive while the constructor is still at work, so the tabs must exist
    // before they are coloured.
    if ((event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange) &&
        pageControl_) {
        const QSignalBlocker block(this);
        // ApplyColours sets the palette and so leads back into this handler. The flag lets the
        // nested call pass without colouring again, which would otherwise go on without end.
        static bool applying = false;
        if (!applying) {
            applying = true;
            ApplyColours();
            applying = false;
        }
    }
}

void TScoreEditorForm::TranslateCaptions()
{
    // Kept in the language file for the lyrics dialogs; nothing here shows them.
    for (int id : {5660, 5661, 5682})
        (void)TranslateE(id);
    arrangeBox_->setAccessibleName(QString::fromStdString(TranslateE(6000)));
    tools_->TranslateCaptions();
    // The palette does not exist before the first SwitchEditor.
    if (TScoreLeftToolDlg *palette = tools_->LeftToolDlg())
        palette->TranslateCaptions();
    Menus().TranslateCaptions();
    RefreshArrangementBox();
}

// ---- Editors and songs ----

TScoreEditorBase *TScoreEditorForm::ActiveEditor() const
{
    // May return null, when neither editor has been made yet; callers that can run that early have
    // to test for it.
    if (pageEditor_)
        return pageEditor_;
    return lineEditor_;
}

void TScoreEditorForm::DropPageEditor()
{
    if (!pageEditor_)
        return;
    // The view state has to be stored first, while the editor still has its score:
    // SavePageViewState does nothing without one.
    SavePageViewState();
    pageEditor_->UnmarkAll(false);
    // The call may come from within the editor's own events: it goes once they return.
    pageEditor_->hide();
    pageEditor_->SetSong(nullptr, 0);
    pageEditor_->deleteLater();
    // Cleared at once although the object lives on until the event loop deletes it, so that
    // ActiveEditor and the null tests no longer see it.
    pageEditor_ = nullptr;
}

void TScoreEditorForm::MakeLineEditor()
{
    if (lineEditor_)
        return;
    lineEditor_ = new TLineEditor(pagePanel_, *this, this);
    lineEditor_->show();
    trackRoll_ = new TScoreTrackRoll(pagePanel_);
    // The staff column brings a finished undo record. Ownership moves into the song edit, and the
    // commit makes it a step of its own; without a song the record is simply dropped.
    trackRoll_->OnSpacing = [this](std::unique_ptr<TUndoBasisObject> record) {
        if (const TTapeSong *song = owner_.Song())
            TSongEdit(*song, std::move(record)).Commit();
    };
    trackRoll_->OnSelect = [this](int32_t track, int32_t index) {
        (void)track;
        // The column's callbacks test the editor on each call rather than capture it, since the
        // pointer is cleared when the editor is dropped.
        if (lineEditor_)
            lineEditor_->SelectStaff(index);
    };
    trackRoll_->OnRelayout = [this] {
        if (lineEditor_)
            lineEditor_->RefreshLine();
        RefreshTrackRoll();
    };
    trackRoll_->show();
}

void TScoreEditorForm::DropLineEditor()
{
    // The staff column goes first because it was given the address of the line editor's rows.
    if (trackRoll_) {
        trackRoll_->hide();
        trackRoll_->deleteLater();
        trackRoll_ = nullptr;
    }
    if (!lineEditor_)
        return;
    // The line editor works on a copy of the arrangement: giving it up changes nothing.
    lineEditor_->ReleaseLineData();
    lineEditor_->hide();
    lineEditor_->deleteLater();
    lineEditor_ = nullptr;
}

void TScoreEditorForm::SwitchEditor(int mode)
{
    // A repeated call with the same mode does nothing, so the editor and its marks survive.
    if (mode == editorMode_)
        return;
    editorMode_ = mode;
    const bool page = mode == 4;
    if (page) {
        DropLineEditor();
        if (!pageEditor_) {
            pageEditor_ = new TScoreEditor(pagePanel_, *this);
            pageEditor_->setObjectName(QStringLiteral("PageEditor"));
            pageEditor_->show();
        }
    } else {
        DropPageEditor();
        MakeLineEditor();
    }
    pageControl_->setVisible(page);
    arrangeBox_->setVisible(page);
    TScoreLeftToolDlg *palette = tools_->LeftToolDlg();
    // The palette is made once, at the first switch, and kept for later ones. It is reduced for
    // the sequencer only if that first mode is 3.
    if (!palette) {
        palette = tools_->CreateLeftTool(false);
        if (mode == 3)
            palette->ReduceForSequencer();
        palette->show();
        palette->StackTools();
    }
    palette->ScoreEditorViewTool->setVisible(mode != 3);
    palette->ScoreEditorViewTool->setEnabled(true);
    palette->ScoreEditorViewTool->SetCheckedBttn(page ? 1 : 2);
    palette->ScoreEditorTool->setVisible(mode != 3);
    palette->LineEditorTool->setVisible(mode == 3);
    palette->KeyboardBttn->setVisible(mode == 6);
    palette->KeyboardBttn->setEnabled(mode == 6);
    // The grafic box is shown only with the page editor; the other boxes are shown in both.
    for (TWOXMenuToolBox *box : tools_->Boxes())
        box->setVisible(page || box != tools_->Tool_Grafik);
    if (SettingsFile)
        tools_->ApplyBoxPlaces(ReadScoreToolBoxPlaces(*SettingsFile), page);
    // Mode 3 has its own setting for the tool panel. The left panel's setting is read for the
    // other modes only, so in mode 3 its visibility stays as it is.
    toolPanel_->setVisible(ScoreFormSetting(mode == 3 ? 1650 : 1319, true));
    if (mode != 3)
        leftPanel_->setVisible(ScoreFormSetting(1318, true));
    tools_->ArrangeToolBoxes();
    // Without a song SongToolState returns null, so there is no note value to restore.
    if (owner_.Song())
        tools_->SetNoteValue(toolState_.NoteValueButton);
    (mode == 3 ? palette->LineEditorTool : palette->ScoreEditorTool)->SetCheckedBttn(1);
    ActiveEditor()->SetWorkMode(swm_SelectMode);
    owner_.EditorModeChanged(mode);
    // Arranging comes last because the geometry depends on which panels are hidden and on which
    // editor exists.
    ArrangePanels();
}

void TScoreEditorForm::AttachSong(const TTapeSong *song, bool useWorkingScore)
{
    // Stored even when there is no song or editor, since later calls such as ChangeArrangement
    // read it.
    useWorkingScore_ = useWorkingScore;
    if (!song || !ActiveEditor())
        return;
    // toolState_ is a working copy of the song's view state; changes to it reach the song only
    // through SaveToolState.
    toolState_ = ScoreToolStateOf(song->ViewState);
    // The panels are arranged before the song is set, so that the editor already has its size when
    // it gets the song.
    ArrangePanels();
    if (lineEditor_) {
        AttachLineSong(*song);
        return;
    }
    pageEditor_->SetSong(song, owner_.ShownArrangementIndex());
    // The order matters: the zoom table needs the page size of the score just set, and the scroll
    // bars measure the view at the zoom in force.
    ShowFirstPageOfNewView();
    tools_->RestoreToolState();
    BuildPageZoomTable();
    UpdatePageScrollBars();
    RefreshArrangementBox();
}

void TScoreEditorForm::AttachLineSong(const TTapeSong &song)
{
    tools_->RestoreLineToolState(editorMode_ == 3, useWorkingScore_);
    // An index of -1 stands for the working score instead of an arrangement of the song.
    const int arrangement = useWorkingScore_ ? -1 : owner_.ShownArrangementIndex();
    // A reference into the song's view state, so the clamp below also corrects the stored value.
    int32_t &topRow = LineEditorTopRow(song.ViewState);
    // The song is set with row 0 at first, because the stored row can be checked only once the
    // editor knows how many staves there are. With 4 staves a stored row of 9 becomes 3.
    lineEditor_->SetSong(&song, arrangement, 0);
    // The stored first row, within the rows there are.
    topRow = std::clamp<int32_t>(topRow, 0, std::max(0, lineEditor_->StaffCount() - 1));
    lineEditor_->SetFirstStaff(topRow);
    lineEditor_->SetPlayPosition(owner_.StartTick(), false);
    RefreshTrackRoll();
    const int staff = lineEditor_->CurrentStaffIndex();
    // The selection is passed on by hand, so that the staff column marks the same staff as the
    // editor.
    StaffSelected(lineEditor_->CurrentStaffTrack(), staff);
    ArrangePanels();
    // The keyboard-layout window comes back with the line editor it was open over.
    if (editorMode_ == 6 && !useWorkingScore_ && song.ViewState.KeyboardLayoutShown)
        ShowKeyboardLayout(lineEditor_->CurrentStaffTrack());
}

void TScoreEditorForm::RefreshTrackRoll()
{
    if (!trackRoll_ || !lineEditor_)
        return;
    // The column gets the address of the editor's rows, not a copy, so it has to be given the line
    // again whenever the rows may have changed.
    trackRoll_->SetLine(lineEditor_->LineSong(), &lineEditor_->Rows(),
                        lineEditor_->UseWorkingScore() ? -1 : lineEditor_->CurrentArrangement(),
                        lineEditor_->FirstStaff());
    // The column's zoom is changed by single steps, so it is walked to the editor's index; at most
    // one of the two loops does anything. This relies on both having the same range of steps.
    while (trackRoll_->ZoomIndex() < lineEditor_->ZoomIndex())
        trackRoll_->ZoomIn();
    while (trackRoll_->ZoomIndex() > lineEditor_->ZoomIndex())
        trackRoll_->ZoomOut();
    trackRoll_->update();
}

void TScoreEditorForm::RefreshArrangementBox()
{
    const TTapeSong *song = owner_.Song();
    std::vector<std::string> names;
    if (song)
        for (int i = 0; i < song->ArrangeList.Count(); ++i) {
            const TRegisterObject *entry = song->ArrangeList.Entry(i);
            // An entry with the plain name "Arrange" is shown under the owner's caption; other
            // names appear as they are stored.
            names.push_back(entry->Name == "Arrange" ? owner_.ArrangeCaption() : entry->Name);
        }
    // Filling the box must not look like a choice by the user, which would reach
    // ArrangementPicked.
    const QSignalBlocker block(arrangeBox_);
    arrangeBox_->SetItems(names);
    arrangeBox_->SetItemIndex(owner_.CurrentArrangement());
    arrangeBox_->SetCaption(owner_.ArrangementName());
}

void TScoreEditorForm::ArrangementPicked()
{
    const int index = arrangeBox_->ItemIndex();
    // Picking the arrangement already shown is ignored, so the view is not built again for
    // nothing.
    if (index >= 0 && index != owner_.CurrentArrangement())
        owner_.SetArrangement(index);
}

void TScoreEditorForm::ArrangeWahlButtonClick()
{
    if (!arrangeBox_->isEnabled() || IsPrinting())
        return;
    if (TScoreFormHost *host = owner_.Host())
        host->OpenArrangeMenu(arrangeBox_->mapToGlobal(QPoint(0, arrangeBox_->height())));
}

// ---- Tool boxes ----

void TScoreEditorForm::ArrangeToolBoxes()
{
    tools_->ArrangeToolBoxes();
}

// ---- Layout ----

int TScoreEditorForm::LeftPanelWidth() const
{
    if (leftPanel_->isHidden())
        return 0;
    // The docked palette's room; a floating palette leaves a pixel.
    const TScoreLeftToolDlg *palette = tools_->LeftToolDlg();
    return palette && palette->Floating() ? 1 : 94;
}

void TScoreEditorForm::SetBoundsAndArrange(int left, int top, int width, int height)
{
    setGeometry(left, top, width, height);
    ArrangePanels();
}

void TScoreEditorForm::ArrangePageView()
{
    ArrangePanels();
}

void TScoreEditorForm::ArrangePanels()
{
    const int W0 = width(), H0 = height();
    toolPanel_->setGeometry(0, 2, W0, ToolPanelHeight);
    // bottom() is the last pixel row inside the rectangle, hence the 1 added. With the tool panel
    // hidden its space is given to the panels below.
    const int top = toolPanel_->isHidden() ? 2 : toolPanel_->geometry().bottom() + 1;
    const int L = LeftPanelWidth();
    leftPanel_->setGeometry(0, top, std::max(L, 1), std::max(0, H0 - top));
    // A docked palette takes 94 pixels and the page panel starts at 95; with the left panel hidden
    // it starts at 0.
    const int panelLeft = L > 0 ? L + 1 : 0;
    pagePanel_->setGeometry(panelLeft, top, std::max(0, W0 - panelLeft), std::max(0, H0 - top));
    // The line view has its own arrangement, and the page view's geometry below does not apply to
    // it.
    if (lineEditor_) {
        ArrangeLineView();
        return;
    }
    const int W = pagePanel_->width(), H = pagePanel_->height();
    horzBar_->setGeometry(1, H - 17, std::max(0, W - 18), 17);
    vertBar_->setGeometry(W - 19, TabHeight + 2, 17, std::max(0, H - TabHeight - 19));
    pageControl_->setGeometry(156, 1, std::max(0, W - 156 - 2), TabHeight);
    if (pageEditor_) {
        // The size is compared before and after because ArrangePanels also runs for reasons that
        // leave it alone, such as a switch or an attached song; the page is fitted again only when
        // the size really changed.
        const QSize before = pageEditor_->size();
        pageEditor_->setGeometry(0, TabHeight + 1, std::max(0, W - 19), std::max(0, H - TabHeight - 19));
        if (pageEditor_->size() != before && pageEditor_->Score())
            pageEditor_->ResizeFit();
        // The new size feeds all three: the zoom steps depend on the editor's width and height,
        // the scroll ranges on the visible part, and the number of tabs on the width of the tab
        // control set above.
        BuildPageZoomTable();
        UpdatePageScrollBars();
        RebuildPageTabs(PageCount(), true);
    }
}

void TScoreEditorForm::ArrangeLineView()
{
    // The staff column at the panel's left beside the staves (below the
    // ruler), the line editor right of it, the bars below and at the right.
    const int W = pagePanel_->width(), H = pagePanel_->height();
    constexpr int ColumnWidth = 20;
    horzBar_->setGeometry(1, H - 17, std::max(0, W - 19), 17);
    vertBar_->setGeometry(W - 19, TLineEditor::RulerHeight + 2, 17, std::max(0, H - TLineEditor::RulerHeight - 20));
    trackRoll_->setGeometry(0, 1 + TLineEditor::RulerHeight, ColumnWidth,
                            std::max(0, H - TLineEditor::RulerHeight - 19));
    // As in the page view, only a real change of size leads to a rebuild, and only when the editor
    // has something to show.
    const QSize before = lineEditor_->size();
    lineEditor_->setGeometry(ColumnWidth, 1, std::max(0, W - ColumnWidth - 19), std::max(0, H - 19));
    if (lineEditor_->size() != before && lineEditor_->Active()) {
        // A shown editor fills its line again at its resize.
        if (!lineEditor_->isVisible())
            lineEditor_->Rebuild();
        RefreshTrackRoll();
    }
}

void TScoreEditorForm::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    ArrangePanels();
}

// ---- Zoom ----

void TScoreEditorForm::BuildPageZoomTable()
{
    if (!pageEditor_ || !pageEditor_->Score())
        return;
    // Converts layout units to screen pixels at normal size. The table's factors are relative to
    // this size, while the editor's zoom is absolute, so each factor is multiplied by it.
    const double normal = logicalDpiX() / double(TScoreEditorBase::LayoutDpi);
    const TPageStrip &strip = pageEditor_->Strip();
    // When no factors can be built, the editor keeps the steps it had.
    if (!BuildPageZoomFactors(pageEditor_->width(), pageEditor_->height(), strip.PageWidth * normal,
                              strip.PageHeight * normal, zoomTable_))
        return;
    std::array<double, TScoreEditor::HighestZoomStep + 1> steps{};
    for (size_t i = 0; i < steps.size(); ++i)
        steps[i] = zoomTable_.Factors[i] * normal;
    pageEditor_->SetZoomSteps(steps);
}

namespace {

// The editor to zoom step target, the strip point at the view's centre kept.
void ScoreFormZoomToStep(TScoreEditor &editor, int target)
{
    const double before = editor.Zoom();
    // Position and zoom are read before the loops, as the steps change the zoom and may move the
    // view.
    const int32_t x = editor.Strip().ScrollX, y = editor.Strip().ScrollY;
    while (editor.ZoomStep() < target)
        editor.ZoomIn();
    while (editor.ZoomStep() > target)
        editor.ZoomOut();
    // Scroll positions grow with the zoom, so they are multiplied by the ratio: going from zoom
    // 0.5 to 1.0 turns a position of 300 into 600. If the step was not reached or the zoom is the
    // same, the position is left alone.
    if (editor.ZoomStep() == target && editor.Zoom() != before) {
        const double k = editor.Zoom() / before;
        editor.SetScrollX(int32_t(std::lround(x * k)));
        editor.SetScrollY(int32_t(std::lround(y * k)));
    }
    // One zoom: the wheel goes on from the step, the view opens again at it.
    const TPageStrip &strip = editor.Strip();
    // The zoom is handed over relative to the one that fits the page into the view: a zoom of 1.0
    // with a fit of 0.5 gives the factor 2. The test of fit guards the division.
    const double fit = TPageStrip::FitZoom(editor.width(), editor.height(), strip.PageWidth, strip.PageHeight, 1.0);
    if (fit > 0)
        editor.SetZoomFactor(editor.Zoom() / fit);
}

} // namespace

void TScoreEditorForm::ZoomStepIn()
{
    if (lineEditor_) {
        lineEditor_->ZoomIn();
        return;
    }
    if (!pageEditor_ || !pageEditor_->Score())
        return;
    const double normal = logicalDpiX() / double(TScoreEditorBase::LayoutDpi);
    // The shown zoom need not lie on a step, because the wheel can leave it in between, so the
    // step is searched by value. The tolerance of one thousandth keeps a rounding difference from
    // making the current step count as the next.
    const double zoom = pageEditor_->Zoom();
    // The next step above what is shown, up to the normal size.
    for (int i = 0; i <= zoomTable_.NormalIndex; ++i)
        if (TPageStrip::ClampZoom(zoomTable_.Factors[size_t(i)] * normal) > zoom * 1.001) {
            ScoreFormZoomToStep(*pageEditor_, i);
            break;
        }
    UpdatePageScrollBars();
}

void TScoreEditorForm::ZoomStepOut()
{
    if (lineEditor_) {
        lineEditor_->ZoomOut();
        return;
    }
    if (!pageEditor_ || !pageEditor_->Score())
        return;
    const double normal = logicalDpiX() / double(TScoreEditorBase::LayoutDpi);
    const double zoom = pageEditor_->Zoom();
    // Searches downwards, so the first smaller step found is the nearest one. The search starts at
    // the normal size at the highest, and the minimum keeps the index inside the table.
    for (int i = std::min(zoomTable_.NormalIndex, TPageZoomTable::Count - 1); i >= 0; --i)
        if (TPageStrip::ClampZoom(zoomTable_.Factors[size_t(i)] * normal) < zoom / 1.001) {
            ScoreFormZoomToStep(*pageEditor_, i);
            break;
        }
    UpdatePageScrollBars();
}

void TScoreEditorForm::ZoomIn()
{
    // 120 is one notch of a wheel in Qt, so the command does the same as one turn with Ctrl held.
    WheelZoom(120, Qt::ControlModifier);
}

void TScoreEditorForm::ZoomOut()
{
    WheelZoom(-120, Qt::ControlModifier);
}

void TScoreEditorForm::WheelZoom(int delta, Qt::KeyboardModifiers modifiers)
{
    if (lineEditor_) {
        // The line editor's wheel: Shift a bar, Ctrl alone the zoom, else a staff row.
        const int flags = (modifiers & Qt::ShiftModifier ? 1 : 0) | (modifiers & Qt::ControlModifier ? 4 : 0);
        lineEditor_->MouseWheel(flags, delta);
        return;
    }
    if (!pageEditor_)
        return;
    pageEditor_->MouseWheelAt(modifiers, delta);
    // The wheel may have zoomed or scrolled; the bars are read from the editor again in both
    // cases.
    UpdatePageScrollBars();
}

void TScoreEditorForm::SavePageViewState()
{
    if (!pageEditor_ || !pageEditor_->Score())
        return;
    pageEditor_->StoreViewState();
}

void TScoreEditorForm::ReleaseEditorData()
{
    if (lineEditor_)
        lineEditor_->UnmarkAll(false);
    if (!pageEditor_)
        return;
    // The editor itself stays; its view state is stored and its marks are given up, so that
    // nothing marked refers to data about to go.
    SavePageViewState();
    pageEditor_->UnmarkAll(false);
}

// ---- Scroll bars ----

void TScoreEditorForm::UpdatePageScrollBars()
{
    if (!pageEditor_ || !pageEditor_->Score())
        return;
    const QSize extent = pageEditor_->GetScrollExtent();
    const TPageStrip &strip = pageEditor_->Strip();
    // Setting range and position can call the scroll handlers, which would send the value back to
    // the editor. They return at once while this flag is set.
    settingBars_ = true;
    const auto apply = [](TALScrollBar &bar, int view, int length, int position) {
        const TPageScrollRange range = PageScrollRange(view, length);
        bar.SetMin(0);
        bar.SetMax(range.Max);
        // The large change is set twice so that it does not fall below the small change while both
        // are being replaced: first to a value no less than the old small change, then, after the
        // small change, to its real value.
        bar.SetLargeChange(std::max(range.Large, bar.SmallChange()));
        bar.SetSmallChange(std::min(range.Small, bar.LargeChange() - 1 > 0 ? range.Small : 1));
        bar.SetLargeChange(range.Large);
        bar.SetScrollerWidthClipped(range.Page);
        // The position comes last, when the new range is in force; against the old maximum it
        // might not be valid yet.
        bar.SetPosition(position);
    };
    apply(*horzBar_, pageEditor_->width(), extent.width(), strip.ScrollX);
    apply(*vertBar_, pageEditor_->height(), extent.height(), strip.ScrollY);
    settingBars_ = false;
}

void TScoreEditorForm::HorzScrollbarScroll(int code, int &position)
{
    (void)code;
    if (settingBars_)
        return;
    if (lineEditor_)
        lineEditor_->SetFirstBar(position);
    else if (pageEditor_)
        pageEditor_->SetScrollX(position);
}

void TScoreEditorForm::VertScrollbarScroll(int code, int &position)
{
    (void)code;
    if (settingBars_)
        return;
    if (lineEditor_) {
        lineEditor_->SetFirstStaff(position);
        // What is stored is the row the editor really took, not the bar's raw position, so a limit
        // applied by the editor is kept as well.
        if (const TTapeSong *song = owner_.Song())
            LineEditorTopRow(song->ViewState) = lineEditor_->FirstStaff();
        RefreshTrackRoll();
    } else if (pageEditor_) {
        pageEditor_->SetScrollY(position);
    }
}

// ---- The line view's scroll bars ----

void TScoreEditorForm::SetLineScrollRanges(int lastRow, int barCount, int topRow)
{
    settingBars_ = true;
    // A bar count of -1 leaves the horizontal bar untouched, so the rows can be updated alone.
    if (barCount != -1) {
        horzBar_->SetMin(0);
        horzBar_->SetMax(std::max(0, barCount));
        horzBar_->SetSmallChange(1);
        horzBar_->SetLargeChange(8);
        horzBar_->SetScrollerWidthClipped(20);
    }
    // A top row of -1 or one beyond the last row starts again at the top.
    if (topRow == -1 || topRow > lastRow)
        topRow = 0;
    vertBar_->SetMin(0);
    vertBar_->SetMax(std::max(0, lastRow));
    vertBar_->SetSmallChange(1);
    vertBar_->SetLargeChange(3);
    // The handle takes one row's share of the height: with a height of 300 and a last row of 4 it
    // is 60 pixels, and never below 20. The inner maximum keeps the divisor at 1 or more.
    vertBar_->SetScrollerWidthClipped(std::max(20, vertBar_->height() / (std::max(0, lastRow) + 1)));
    vertBar_->SetPosition(topRow);
    settingBars_ = false;
}

void TScoreEditorForm::ScrollLineTo(int32_t bar)
{
    // Bars outside the present range are ignored here; ScrollLineView is the variant that widens
    // the range.
    if (!lineEditor_ || bar < horzBar_->Min() || bar > horzBar_->Max())
        return;
    lineEditor_->SetFirstBar(bar);
}

void TScoreEditorForm::ScrollLineView(int32_t bar)
{
    if (!lineEditor_)
        return;
    settingBars_ = true;
    // A bar beyond the end widens the range instead of being cut off: with a maximum of 40, bar 50
    // makes it 51.
    if (bar > horzBar_->Max())
        horzBar_->SetMax(bar + 1);
    bar = std::max(bar, horzBar_->Min());
    horzBar_->SetPosition(bar);
    settingBars_ = false;
    // The scroll handler was held off while the bar was set, so the editor has to be moved by a
    // call of its own.
    lineEditor_->SetFirstBar(bar);
}

void TScoreEditorForm::ShowTrack(int32_t track, int staff)
{
    if (!lineEditor_ || !trackRoll_)
        return;
    const int row = trackRoll_->StaffIndexOfTrack(track);
    // The current staff is read before the view is scrolled to the track's row.
    if (staff == -1)
        staff = lineEditor_->CurrentStaffIndex();
    lineEditor_->SetFirstStaff(row);
    StaffSelected(track, staff);
    RefreshTrackRoll();
}

void TScoreEditorForm::RefreshLineView()
{
    if (lineEditor_)
        ScoreFormRefreshLine(*lineEditor_, *this);
}

int TScoreEditorForm::EditorArrangement() const
{
    // -1 means the working score, or no editor at all.
    if (lineEditor_)
        return lineEditor_->UseWorkingScore() ? -1 : lineEditor_->CurrentArrangement();
    return pageEditor_ ? pageEditor_->CurrentArrangement() : -1;
}

int TScoreEditorForm::VertScrollPosition() const
{
    return vertBar_->Position();
}

int32_t TScoreEditorForm::PassageStartTick(int32_t tick) const
{
    const TTapeSong *song = owner_.Song();
    if (!song)
        return 0;
    // The line editor shows a copy of the arrangement the score view names.
    const TScoreData *score = pageEditor_ ? pageEditor_->Score() : lineEditor_ ? owner_.CurrentScoreData() : nullptr;
    const TPrintTrackObject *first = score && score->PrintSection ? score->PrintSection->PrintTrackList->TrackAt(0) : nullptr;
    if (!first)
        return 0;
    // The first staff decides for the whole arrangement: if it takes its labels from markers, the
    // passage starts at a marker, otherwise at the part of its track that FindPartAtTick gives for
    // the tick. Without such a part the result is 0.
    if (first->FromMeta)
        return song->MetaEvents.PrevMarkerTick(tick);
    const TTrackHeader *track = song->Track(first->TrackNr);
    const TPart *part = nullptr;
    if (track && track->Parts)
        track->Parts->FindPartAtTick(tick, part);
    return part ? part->PartStart : 0;
}

void TScoreEditorForm::LineShown(int32_t firstBar, int32_t endBar)
{
    (void)endBar;
    if (!lineEditor_ || firstBar < 1 || !lineEditor_->Line())
        return;
    settingBars_ = true;
    // The scroll bar counts from 0 and the editor's bars from 1: 30 score bars give a maximum of
    // 29, and first bar 1 stands at position 0.
    horzBar_->SetMax(std::max(0, lineEditor_->Line()->ScoreBarCount() - 1));
    horzBar_->SetPosition(lineEditor_->FirstBar() - 1);
    vertBar_->SetPosition(lineEditor_->FirstStaff());
    settingBars_ = false;
    // The wheel scrolls the rows: the column follows.
    if (trackRoll_ && trackRoll_->TopRow != lineEditor_->FirstStaff())
        RefreshTrackRoll();
}

void TScoreEditorForm::RowsChanged(int lastRow, int firstRow)
{
    if (!lineEditor_ || !lineEditor_->Line())
        return;
    SetLineScrollRanges(lastRow, std::max(0, lineEditor_->Line()->ScoreBarCount() - 1), firstRow);
    // The flag is set again because SetLineScrollRanges has cleared it on its way out; without it
    // the next line would scroll the editor.
    settingBars_ = true;
    horzBar_->SetPosition(lineEditor_->FirstBar() - 1);
    settingBars_ = false;
    // The staves move apart for the ink of the notes: the column follows them.
    RefreshTrackRoll();
}

void TScoreEditorForm::ZoomChanged(int index)
{
    (void)index;
    RefreshTrackRoll();
}

void TScoreEditorForm::StaffSelected(int32_t track, int index)
{
    if (trackRoll_)
        trackRoll_->SetCurrentTrack(track, index);
    if (lineEditor_)
        lineEditor_->SelectStaff(index);
}

// ---- Page tabs ----

int TScoreEditorForm::PageCount() const
{
    return pageEditor_ && pageEditor_->Pages() ? pageEditor_->Pages()->PageCount() : 0;
}

void TScoreEditorForm::RebuildPageTabs(int pageCount, bool keepActive)
{
    (void)keepActive;
    const int current = pageEditor_ ? pageEditor_->CurrentPage() - 1 : 0;
    // As many tabs of 48 pixels as fit, but at least one and no more than the control can hold: a
    // width of 500 gives 480 / 48 = 10.
    const int room = std::max(1, std::min(TC2_WOXTabControl::MaxTabs, (pageControl_->width() - 20) / 48));
    const int active = std::clamp(current, 0, std::max(0, pageCount - 1));
    tabStart_ = ScoreTabWindowStart(pageCount, room, active);
    std::vector<std::string> tabs;
    for (int i = tabStart_; i < std::min(pageCount, tabStart_ + room); ++i)
        tabs.push_back(std::to_string(i + 1));
    // Setting the active tab must not reach PageControlChange, which would scroll the editor to
    // that page.
    const QSignalBlocker block(pageControl_);
    pageControl_->SetTabs(tabs);
    // The control counts its tabs from 1. With 20 pages, room for 10 and active page index 12 the
    // window starts at 7, the captions run from 8 to 17, and tab 6 with the caption 13 is active.
    pageControl_->SetActivTab(active - tabStart_ + 1);
}

void TScoreEditorForm::SelectPageTab(int index)
{
    // The page is asked from the editor again instead of being taken from the index, and the
    // window of tabs may move along with it.
    RebuildPageTabs(PageCount(), true);
    (void)index;
}

void TScoreEditorForm::SetActivePage(int index)
{
    if (!pageEditor_ || index < 0 || index >= PageCount())
        return;
    pageEditor_->ScrollToPage(index, false);
}

void TScoreEditorForm::PageControlChange()
{
    if (!pageEditor_)
        return;
    // The reverse of the sum in RebuildPageTabs: start 7 and tab 6 give page index 12. It holds as
    // long as tabStart_ belongs to the tabs now shown.
    SetActivePage(tabStart_ + pageControl_->ActivTab() - 1);
}

// ---- Position ----

void TScoreEditorForm::SetPlayPosition(int32_t tick, bool playing)
{
    if (pageEditor_)
        pageEditor_->SetPlayCursor(tick);
    else if (lineEditor_)
        lineEditor_->SetPlayPosition(tick, playing);
}

void TScoreEditorForm::PositionChanged(int32_t tick)
{
    // The tape view's score panel moves the sequencer's position itself.
    if (editorMode_ != 3)
        owner_.MoveStartPosition(tick);
}

// ---- Services ----

int TScoreEditorForm::SelectedStaffCount() const
{
    const TScoreEditorBase *editor = ActiveEditor();
    return editor ? editor->SelectedStaffCount() : 0;
}

int32_t TScoreEditorForm::SelectedStaffTrack(int index) const
{
    const TScoreEditorBase *editor = ActiveEditor();
    if (!editor || index < 0)
        return -1;
    // Returns -1 for an index outside the selection as well as for a staff without a track, so a
    // caller can count up to SelectedStaffCount and skip the -1 entries.
    const int count = editor->SelectedStaffCount();
    if (count <= 0 || index >= count)
        return -1;
    // One staff: the selection's staff; the system: every staff from the first.
    const bool system = editor->ScreenSubSelectMode() == ssm_SystemBars;
    const int first = system ? 0 : editor->BarSelection().GetRange().FirstStaff;
    if (first < 0)
        return -1;
    if (lineEditor_) {
        const size_t row = size_t(first + index);
        return row < lineEditor_->Rows().size() ? lineEditor_->Rows()[row].Track : -1;
    }
    // The page editor exists here: ActiveEditor returned an editor, and it is not the line editor.
    const TScoreData *score = pageEditor_->Score();
    if (!score || !score->PrintSection)
        return -1;
    const TPrintTrackObject *track = score->PrintSection->PrintTrackList->TrackAt(first + index);
    return track ? track->TrackNr : -1;
}

int32_t TScoreEditorForm::ScorePositionBar(int32_t songTick) const
{
    return pageEditor_ ? pageEditor_->ScorePositionBar(songTick) : 1;
}

void TScoreEditorForm::GetSelectedBars(int32_t &firstBar, int32_t &lastBar, int32_t &staff, int &staffMode) const
{
    // The outputs are written in any case: without an editor or a selection the caller gets -1
    // three times and mode 0.
    firstBar = lastBar = staff = -1;
    staffMode = 0;
    const TScoreEditorBase *editor = ActiveEditor();
    if (!editor || editor->BarSelection().BarCount() == 0)
        return;
    const TSelectedBarList::TRange range = editor->BarSelection().GetRange();
    firstBar = range.First;
    lastBar = range.Last;
    staff = range.FirstStaff;
    staffMode = range.StaffMode;
}

void TScoreEditorForm::ReleaseSelectionMarks()
{
    if (TScoreEditorBase *editor = ActiveEditor())
        editor->UnmarkAll(false);
}

void TScoreEditorForm::ShowFirstPageOfNewView()
{
    // A score never shown: its first page at the view's top left.
    const TScoreData *score = pageEditor_ ? pageEditor_->Score() : nullptr;
    if (score && score->ScrollX == 0 && score->ScrollY == 0)
        pageEditor_->ScrollToPage(0, true);
}

void TScoreEditorForm::ShowArrangement(int index)
{
    owner_.SetArrangement(index);
}

void TScoreEditorForm::ChangeArrangement(int index)
{
    // The line editor takes the new arrangement with its first staff kept. If it shows the working
    // score, the choice of an arrangement has no effect on it, and the function ends at the next
    // test.
    if (lineEditor_ && owner_.Song() && !useWorkingScore_) {
        lineEditor_->SetSong(owner_.Song(), index, lineEditor_->FirstStaff());
        RefreshTrackRoll();
        RefreshArrangementBox();
        return;
    }
    if (!pageEditor_ || !owner_.Song())
        return;
    // The scroll position and zoom belong to the outgoing arrangement, so they are stored before
    // the switch.
    SavePageViewState();
    pageEditor_->SwitchArrangement(index);
    ShowFirstPageOfNewView();
    BuildPageZoomTable();
    UpdatePageScrollBars();
    RefreshArrangementBox();
}

void TScoreEditorForm::RebuildView()
{
    if (pageEditor_)
        pageEditor_->RebuildPages(true);
    else if (lineEditor_)
        ScoreFormRefreshLine(*lineEditor_, *this);
}

void TScoreEditorForm::RefreshEditorOptions()
{
    // For the page a repaint is enough here, with no new layout; RebuildView and RebuildScore are
    // the calls that build it again. The line editor is refreshed in the same way in all of these
    // cases.
    if (pageEditor_)
        pageEditor_->update();
    else if (lineEditor_)
        ScoreFormRefreshLine(*lineEditor_, *this);
}

void TScoreEditorForm::RefreshAfterUndo()
{
    if (pageEditor_)
        pageEditor_->RefreshAfterClear();
    else if (lineEditor_)
        ScoreFormRefreshLine(*lineEditor_, *this);
}

void TScoreEditorForm::RebuildScore()
{
    if (lineEditor_)
        ScoreFormRefreshLine(*lineEditor_, *this);
    if (!pageEditor_)
        return;
    // Marks are cleared before the new layout, so that none refers to objects the layout replaces.
    pageEditor_->UnmarkAll(false);
    pageEditor_->Relayout();
}

void TScoreEditorForm::FinishPendingTool()
{
    if (TScoreEditorBase *editor = ActiveEditor())
        editor->SelectTool(8, false);
}

void TScoreEditorForm::UnhideInsertedBars(TSongEdit *into, int32_t count)
{
    const TTapeSong *song = owner_.Song();
    if (!ActiveEditor() || !song || count <= 0)
        return;
    // The page editor knows its own arrangement; with the line editor the owner's is used, and an
    // index below 0 finds no score and ends the call.
    const int arrangement = pageEditor_ ? pageEditor_->CurrentArrangement() : owner_.CurrentArrangement();
    const TScoreData *score =
        pageEditor_ ? pageEditor_->Score() : arrangement >= 0 ? song->GetScoreData(arrangement) : nullptr;
    if (!score || !score->FieldList)
        return;
    // The new bars are taken to start at this end: with an end of 10 and a count of 3, bars 10 to
    // 12 are shown.
    const int32_t end = score->FieldList->EndSongBar();
    // Laid out from the change report of the step that holds them.
    std::unique_ptr<TUndoBasisObject> shown;
    // Given a running edit, the record joins that step, so the caller's insertion and the showing
    // of the bars are undone together, and the commit is left to the caller. Otherwise the
    // function makes and commits a step of its own.
    if (into) {
        DoShowHideBars(into->Song(), shown, arrangement, true, end, end + count - 1);
        into->Take(std::move(shown));
    } else {
        TSongEdit edit(*song, nullptr);
        DoShowHideBars(edit.Song(), shown, arrangement, true, end, end + count - 1);
        edit.Adopt(std::move(shown));
        edit.Commit();
    }
}

void TScoreEditorForm::ChangePartNotes(const TScoreNoteList &notes, int32_t track, int32_t partIndex)
{
    const TTapeSong *song = owner_.Song();
    const TPart *part = song ? song->GetPart(track, partIndex) : nullptr;
    if (!part)
        return;
    TSongEdit edit(*song, ChangePartNotesText);
    // The part found above is const and serves as the source; the change is made to the part that
    // EditedPart returns for this edit.
    DoChangeNotes(edit.Record(), notes, edit.Song(), EditedPart(edit, track, *part), partIndex, track);
    edit.Commit();
}

// ---- The editor's host ----

void TScoreEditorForm::PagesChanged(int count, bool keepTab)
{
    RebuildPageTabs(count, keepTab);
}

void TScoreEditorForm::CurrentPageChanged(int index)
{
    SelectPageTab(index);
}

void TScoreEditorForm::ScrollChanged(QSize, int32_t, int32_t)
{
    // The reported values are not used; the bars take extent and position from the editor afresh.
    UpdatePageScrollBars();
}

void TScoreEditorForm::ZoomStepChanged(int)
{
}

void TScoreEditorForm::BarsSelected(bool)
{
    // The Edit menu's bar items ask the selection again.
    owner_.UpdateEditMenus();
}

void TScoreEditorForm::ShowMessage(int captionId, int textId)
{
    ShowMessageBoxById(this, captionId, textId, 0);
}

void TScoreEditorForm::ShowError(const std::string &text)
{
    ShowMessageBox(this, TranslateE(1000), text, 0);
}

void TScoreEditorForm::PointerOver(const TScoreHit &hit)
{
    // The lyrics window's verse items follow the page editor's current staff.
    if (textTool_ && hit.Staff >= 0 && hit.Track != textTrack_)
        SetTextTrack();
}

const TInstrLib *TScoreEditorForm::AuditionLibrary() const
{
    return owner_.Host() ? owner_.Host()->AuditionLibrary() : nullptr;
}

// ---- The tool state ----

TScoreToolState ScoreToolStateOf(const TSongViewState &state)
{
    // StoreScoreToolState is the counterpart: a field added here has to be added there too, or its
    // value is lost on saving.
    TScoreToolState tools;
    tools.ScoreWorkMode = uint8_t(state.Values6[0]);
    tools.ScoreViewIsPage = state.SwitchA ? 1 : 0;
    tools.NoteValueButton = state.Values6[2];
    tools.NoteHeadButton = state.Values6[3];
    tools.VoiceButton = state.Values6[4];
    tools.ToolGroup = state.ScoreToolGroup;
    // Both functions copy the full length of their source, so the two button arrays must be of
    // equal length.
    std::copy(state.Values7.begin(), state.Values7.end(), tools.ToolGroupButtons.begin());
    tools.PushPullButton = state.BellowsButtons[0];
    tools.SecondBellowsButton = state.BellowsButtons[1];
    // A window place of 0, 0 is none: the view state of a new song is zero.
    const bool placed = state.Points8[0].X != 0 || state.Points8[0].Y != 0;
    tools.TextWindowLeft = placed ? state.Points8[0].X : -1;
    tools.TextWindowTop = placed ? state.Points8[0].Y : -1;
    return tools;
}

void StoreScoreToolState(const TScoreToolState &tools, TSongViewState &state)
{
    state.Values6[0] = tools.ScoreWorkMode;
    state.SwitchA = tools.ScoreViewIsPage != 0;
    state.Values6[2] = tools.NoteValueButton;
    state.Values6[3] = tools.NoteHeadButton;
    state.Values6[4] = tools.VoiceButton;
    state.ScoreToolGroup = tools.ToolGroup;
    std::copy(tools.ToolGroupButtons.begin(), tools.ToolGroupButtons.end(), state.Values7.begin());
    state.BellowsButtons = {tools.PushPullButton, tools.SecondBellowsButton};
    // The value -1, -1 for no place is stored as 0, 0, which ScoreToolStateOf turns back into -1,
    // -1. A window placed exactly at 0, 0 therefore also comes back as having no place.
    if (tools.TextWindowLeft == -1 && tools.TextWindowTop == -1)
        state.Points8[0] = {};
    else
        state.Points8[0] = {tools.TextWindowLeft, tools.TextWindowTop};
}

void TScoreEditorForm::SaveToolState(bool keepPageMode, bool pageMode)
{
    const TTapeSong *song = owner_.Song();
    if (!song)
        return;
    // The boxes are saved first, since the page flag set next has to win over whatever they leave
    // in toolState_.
    tools_->SaveToolState(true, pageMode);
    // With keepPageMode the flag already in the song is kept, and pageMode does not affect it.
    toolState_.ScoreViewIsPage = keepPageMode ? (song->ViewState.SwitchA ? 1 : 0) : (pageMode ? 1 : 0);
    StoreScoreToolState(toolState_, song->ViewState);
    // The first row is stored only from a line editor that has a song; an empty one would
    // overwrite the stored row.
    if (lineEditor_ && lineEditor_->Active())
        LineEditorTopRow(song->ViewState) = lineEditor_->FirstStaff();
    SavePageViewState();
}

// ---- The tool boxes' owner ----

const TTapeSong *TScoreEditorForm::ToolSong() const
{
    return owner_.Song();
}

TScoreToolState *TScoreEditorForm::SongToolState()
{
    // Without a song there is no state to read or change, so the tool boxes have to expect null.
    return owner_.Song() ? &toolState_ : nullptr;
}

void TScoreEditorForm::SetStepRecording(bool on)
{
    owner_.SetStepRecording(on ? 1 : 0);
}

void TScoreEditorForm::SetActivePanel(int panel)
{
    (void)panel;
}

void TScoreEditorForm::SwitchEditorFromPalette(int mode)
{
    // Only the page view (4) and the line view (6) can be chosen here; mode 3 is not entered from
    // the palette.
    if (mode == editorMode_ || (mode != 4 && mode != 6))
        return;
    const TTapeSong *song = owner_.Song();
    // Saving comes before the switch, which drops the old editor, and AttachSong then reads the
    // tool state back from the song. Without it the choices made since the last save would be
    // lost.
    SaveToolState(false, mode != 6);
    if (song)
        ScoreViewIsPage(song->ViewState) = mode != 6;
    SwitchEditor(mode);
    if (!song)
        return;
    ArrangePanels();
    AttachSong(song, false);
}

void TScoreEditorForm::ShowScoreOptions(int page, int subPage)
{
    // The detail windows of a page come later.
    (void)subPage;
    owner_.EditScoreOptions(page, -1);
}

void TScoreEditorForm::ShowScoreOptionsAt(int page, int staffIndex)
{
    owner_.EditScoreOptions(page, staffIndex);
}

void TScoreEditorForm::ShowKeyboardLayout(int track)
{
    // Without a hit note the current staff's track sounds.
    if (track < 1 && LineEditor())
        track = LineEditor()->CurrentStaffTrack();
    if (owner_.Host())
        owner_.Host()->ShowKeyboardLayout(track);
}

void TScoreEditorForm::SetTrackRollEditMode(int mode)
{
    if (trackRoll_)
        trackRoll_->SetEditMode(mode != 0);
}

void TScoreEditorForm::RepaintTrackRoll()
{
    if (trackRoll_)
        trackRoll_->update();
}

void TScoreEditorForm::LeftToolDockChanged(bool floating)
{
    (void)floating;
    // Docking changes the width LeftPanelWidth reports, 94 pixels docked and 1 floating, so the
    // page panel has to be placed again.
    ArrangePanels();
}
