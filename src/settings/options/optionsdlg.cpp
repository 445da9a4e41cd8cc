/*
 * Shows the program options as a tree of nodes beside one page at a time, all working on copies
 * held in work_. Choosing a node leads through TreeViewChange or SelectPage to ShowCurrentPage,
 * which stores and hides the page in view, makes the new one if needed, loads it from the working
 * store and shows it. Pages are described by slots whose closures hide the difference between the
 * options' own pages and the hosted score pages. OK stores the page in view and hands the copies
 * to ApplyOptionsWork; Cancel drops them and reloads the language if it was switched.
 */
#include "settings/options/optionsdlg.h"

#include "controls/controlstyle.h"
#include "controls/dialogs/messagedlg.h"
#include "controls/widgethelpers.h"
#include "foundation/codepage.h"
#include "foundation/configfile.h"
#include "foundation/errors.h"
#include "foundation/globals.h"
#include "foundation/translate.h"
#include "notation/helplines.h"
#include "notation/notemap.h"
#include "settings/chordpage.h"
#include "settings/colordlg.h"
#include "settings/extnotationpage.h"
#include "settings/fontpage.h"
#include "settings/notenpage.h"
#include "settings/options/generalpage.h"
#include "settings/options/keypage.h"
#include "settings/options/otherpages.h"
#include "settings/pagesetuppage.h"
#include "settings/scoreoptionpage.h"
#include "settings/scoreoptionswork.h"
#include "settings/spacingpage.h"
#include "settings/titlepage.h"
#include "song/document/hotkeys.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <array>
#include <map>

namespace {

// The dialog made last, or null. It is set at the end of the constructor and not owned here.
TOptionenDialog *CurrentOptions = nullptr;

constexpr int32_t OptionsCaption = 1450;

// A node must stand after its parent in the table, because BuildTree looks the parent up among the
// nodes already made.
struct TNodeDef {
    int Id;
    int32_t TextId;
    int Parent;   // 0: top level
};

// The tree in its order; the nodes of 1, 10 and 20 are expanded.
constexpr std::array<TNodeDef, 18> NodeDefs = {{
    {1, 1451, 0},   {2, 1452, 1},   {10, 1454, 0},  {11, 1455, 10}, {12, 1456, 10}, {20, 1457, 0},
    {21, 1458, 20}, {22, 1459, 20}, {23, 1467, 20}, {24, 1468, 20}, {25, 1474, 20}, {26, 1466, 20},
    {27, 1479, 20}, {28, 1469, 20}, {29, 1460, 20}, {30, 1461, 20}, {31, 1480, 20}, {40, 1470, 0},
}};

// Several nodes share a topic, such as 20 and 21. An id outside the list gives null, and the help
// button then does nothing.
const char *HelpTopic(int id)
{
    switch (id) {
    case 1: case 2: case 10: case 11: return "?13.1,a13,a13.1";
    case 12: return "?13.1_0,a13,a13.1";
    case 20: case 21: return "?13.1_1,a13,a13.1";
    case 22: return "?13.1_2,a13,a13.1";
    case 23: return "?13.1_3,a13,a13.1";
    case 24: return "?13.1_4,a13,a13.1";
    case 25: return "?13.1_5,a13,a13.1";
    case 26: return "?3.3.2,a3,a3.3";
    case 27: return "?13.1_6,a13,a13.1";
    case 28: return "?8.2,a8,a8.2";
    case 29: return "?3.3.2_1,a3,a3.3";
    case 30: return "?13.1_8,a13,a13.1";
    case 31: return "?3.8,a3,a3.8";
    case 40: return "?13.1.1,a13,a13.1";
    default: return nullptr;
    }
}

}  // namespace

// A page of the dialog: made when first shown; its load and store steps
// work on the working store.
struct TOptionenDialog::TSlot {
    int Id = 0;
    std::function<QWidget *(QWidget *parent)> Make;
    // Hosted score pages fill Widget, the options' own pages fill Own, so code that needs the page
    // takes whichever is set. Both are null until the page is made.
    QWidget *Widget = nullptr;
    TOptionsPage *Own = nullptr;   // the pages of the options' own contract
    // Filled in by Make, so they are empty before the page exists and stay empty when an own page
    // could not be made. Callers test them first.
    std::function<void()> Init, Load, Store;
    bool Made = false;
};

TOptionenDialog *TOptionenDialog::Current()
{
    return CurrentOptions;
}

TOptionenDialog::TOptionenDialog(QWidget *owner, TOptionsTargets targets)
    : QDialog(owner), targets_(std::move(targets)), scoreWork_(std::make_unique<TScoreOptionsWork>())
{
    setObjectName(QStringLiteral("OptionenDialog"));
    setWindowTitle(OptionText(OptionsCaption));
    // Without hot keys in the targets the program's are created, and OK then writes to those.
    if (!targets_.Keys) {
        CreateHotKeys();
        targets_.Keys = HotKeys.get();
    }
    // Without a target store the pages still get an empty one to work on, but ApplyOptionsWork
    // returns early and applies nothing. The working store must not be replaced after this, since
    // the page closures keep a reference to it.
    work_.Store = targets_.Store ? TConfigFile::CreateCopy(*targets_.Store)
                                 : std::make_unique<TConfigFile>("", SettingsFileVersion);
    work_.Keys = THotKeys::CreateCopy(*targets_.Keys);
    work_.NoteMaps = targets_.NoteMaps ? targets_.NoteMaps->CreateCopy() : std::make_unique<TNotenMapList>();
    work_.HelpLines = targets_.HelpLines ? THelpLineLibrary::CreateCopy(*targets_.HelpLines)
                                         : std::make_unique<THelpLineLibrary>();
    // The score pages get the live maps here, not the copy in work_.
    scoreWork_->NoteMaps = targets_.NoteMaps;
    // The free-text colours of the fonts page pick through this program's colour dialog.
    if (!TScoreOption_Schriften_Frame::PickColour)
        TScoreOption_Schriften_Frame::PickColour = TDlg_Color::PickColour;

    auto *layout = new QVBoxLayout(this);
    auto *body = new QHBoxLayout;
    TreeView = new QTreeWidget(this);
    TreeView->setObjectName(QStringLiteral("TreeView"));
    NameForReaders(*TreeView, OptionsCaption);
    TreeView->setHeaderHidden(true);
    TreeView->setFixedWidth(166);
    TreeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    body->addWidget(TreeView);
    MainPanel = new QWidget(this);
    MainPanel->setObjectName(QStringLiteral("MainPanel"));
    auto *main = new QVBoxLayout(MainPanel);
    main->setContentsMargins(0, 0, 0, 0);
    TitelPanel = new QWidget(MainPanel);
    TitelPanel->setObjectName(QStringLiteral("TitelPanel"));
    TitelPanel->setAutoFillBackground(true);
    TitelPanel->setBackgroundRole(QPalette::Dark);
    TitelPanel->setMinimumHeight(35);
    auto *title = new QHBoxLayout(TitelPanel);
    OptionTitel = new QLabel(TitelPanel);
    OptionTitel->setObjectName(QStringLiteral("OptionTitel"));
    OptionTitel->setForegroundRole(QPalette::BrightText);
    QFont bold = OptionTitel->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    OptionTitel->setFont(bold);
    KeepTextReadable(OptionTitel, QPalette::Dark);
    title->addWidget(OptionTitel);
    main->addWidget(TitelPanel);
    // The pages scroll where the screen is lower than a page.
    PageScroller = new QScrollArea(MainPanel);
    PageScroller->setObjectName(QStringLiteral("PageScroller"));
    // The host fills the visible area and scroll bars come up only when a page needs more room
    // than that.
    PageScroller->setWidgetResizable(true);
    PageScroller->setFrameShape(QFrame::NoFrame);
    PageHost = new QWidget(PageScroller);
    PageHost->setObjectName(QStringLiteral("PageHost"));
    auto *pages = new QVBoxLayout(PageHost);
    pages->setContentsMargins(0, 0, 0, 0);
    PageScroller->setWidget(PageHost);
    main->addWidget(PageScroller, 1);
    body->addWidget(MainPanel, 1);
    layout->addLayout(body, 1);

    auto *buttons = new QHBoxLayout;
    OkBtn = new QPushButton(OptionText(7100), this);
    OkBtn->setObjectName(QStringLiteral("OkBtn"));
    OkBtn->setDefault(true);
    CancelBtn = new QPushButton(OptionText(7101), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    HelpBtn = new QPushButton(OptionText(7106), this);
    HelpBtn->setObjectName(QStringLiteral("HelpBtn"));
    buttons->addStretch();
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);
    buttons->addWidget(HelpBtn);
    layout->addLayout(buttons);
    connect(OkBtn, &QPushButton::clicked, this, &TOptionenDialog::OkBtnChange);
    connect(CancelBtn, &QPushButton::clicked, this, &TOptionenDialog::CancelBtnClick);
    connect(HelpBtn, &QPushButton::clicked, this, &TOptionenDialog::HelpBtnClick);

    BuildTree();
    FitTree();
    // Connected after the tree is filled, so building it cannot reach TreeViewChange.
    connect(TreeView, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *node) { TreeViewChange(node); });
    resize(743, 540);
    // Covers the controls that exist now. Pages are made later, and Ensure adds the filter to
    // theirs.
    for (QWidget *child : findChildren<QWidget *>())
        WatchKeys(*child);
    CurrentOptions = this;
}

TOptionenDialog::~TOptionenDialog()
{
    // A newer dialog may have taken the place meanwhile, and its entry must stay.
    if (CurrentOptions == this)
        CurrentOptions = nullptr;
}

void TOptionenDialog::FitTree()
{
    // The call goes through the base class because QTreeView declares sizeHintForColumn protected.
    // A hint of 180 with a frame of 1 needs 180 + 2 + 4 = 186 pixels; a hint of 100 needs 106 and
    // gets the minimum of 166.
    const int need = static_cast<QAbstractItemView *>(TreeView)->sizeHintForColumn(0) + 2 * TreeView->frameWidth() + 4;
    TreeView->setFixedWidth(std::max(166, need));
}

void TOptionenDialog::BuildTree()
{
    std::map<int, QTreeWidgetItem *> byId;
    for (const TNodeDef &def : NodeDefs) {
        // at() throws when the parent has not been made yet, which is why the order of NodeDefs
        // matters.
        auto *node = def.Parent ? new QTreeWidgetItem(byId.at(def.Parent)) : new QTreeWidgetItem(TreeView);
        node->setText(0, OptionText(def.TextId));
        node->setData(0, Qt::UserRole, def.Id);
        byId[def.Id] = node;
        // The text id is kept beside the node so that TranslatePages can set its caption again.
        // The tree owns the nodes.
        nodes_.emplace_back(node, def.TextId);
    }
    for (int id : {1, 10, 20})
        byId.at(id)->setExpanded(true);

    // The pages: own pages on the working copies, hosted score pages on the working store.
    auto own = [this](int id, std::function<TOptionsPage *(QWidget *)> make) {
        auto slot = std::make_unique<TSlot>();
        slot->Id = id;
        // The closures keep this pointer. It stays valid while slots_ grows, because the vector
        // moves the unique_ptr and not the slot.
        TSlot *s = slot.get();
        slot->Make = [s, make](QWidget *parent) -> QWidget * {
            s->Own = make(parent);
            // The three steps stay empty without a page, so nothing can call into a null one.
            if (!s->Own)
                return nullptr;
            s->Init = [s] { s->Own->InitPage(); };
            s->Load = [s] { s->Own->LoadFromWork(); };
            s->Store = [s] { s->Own->SaveToWork(); };
            return s->Own;
        };
        slots_.push_back(std::move(slot));
    };
    own(pgGeneral, [this](QWidget *parent) {
        auto *page = new TOption_General_Frame(parent, work_);
        // A switch on the general page changes the texts of the whole dialog at once, the tree
        // included, before OK.
        connect(page, &TOption_General_Frame::LanguageChanged, this, [this] { TranslatePages(true); });
        return page;
    });
    own(pgKeys, [this](QWidget *parent) { return new TOption_KeySettings_Frame(parent, work_); });
    for (int id : {pgKaraoke, pgGrid, pgStaff, pgDrumMap, pgGraphics, pgHelpLines})
        own(id, [this, id](QWidget *parent) { return CreateOtherOptionsPage(id, parent, work_); });

    // The closures below hold this reference for as long as the dialog lives.
    TConfigFile &store = *work_.Store;
    // Here the maker fills the slot itself: Widget and the three steps. The score pages share no
    // base class that could do it, as TOptionsPage does for the own pages, and their load and
    // store calls differ in their arguments.
    auto hosted = [this](int id, std::function<void(TSlot &, QWidget *)> make) {
        auto slot = std::make_unique<TSlot>();
        slot->Id = id;
        TSlot *s = slot.get();
        slot->Make = [s, make](QWidget *parent) {
            make(*s, parent);
            return s->Widget;
        };
        slots_.push_back(std::move(slot));
    };
    hosted(pgFonts, [this, &store](TSlot &s, QWidget *parent) {
        auto *page = new TScoreOption_Schriften_Frame(parent, *scoreWork_);
        s.Widget = page;
        s.Init = [page] { page->InitPage(); };
        s.Load = [page, &store] { page->LoadFromConfig(&store); };
        // This page is handed the store at loading and not at saving, so Load has to run before
        // Store. ShowCurrentPage keeps to that: it loads a page before it records it in shown_,
        // and LeaveShown stores what shown_ names.
        s.Store = [page] { page->SaveToConfig(); };
    });
    hosted(pgChords, [&store](TSlot &s, QWidget *parent) {
        auto *page = new TScoreOption_Chords_Frame(parent);
        s.Widget = page;
        s.Init = [page] { page->InitPage(); };
        s.Load = [page, &store] { page->LoadFromConfig(store); };
        s.Store = [page, &store] { page->SaveToConfig(store); };
    });
    hosted(pgPageSetup, [this, &store](TSlot &s, QWidget *parent) {
        auto *page = new TScoreOption_Page_Frame(parent, *scoreWork_);
        s.Widget = page;
        s.Init = [page] { page->InitPage(); };
        s.Load = [page, &store] { page->LoadFromConfig(&store); };
        s.Store = [page] { page->SaveToConfig(); };
    });
    hosted(pgNotes, [this, &store](TSlot &s, QWidget *parent) {
        auto *page = new TScoreOption_Noten_Frame(parent, *scoreWork_);
        // Lets the notes page jump to another page. The jump stores and hides the notes page while
        // its own call is still running; it is hidden and not deleted, so the call can return into
        // it.
        page->SelectOptionsPage = [this](int id) { SelectPage(id); };
        s.Widget = page;
        s.Init = [page] { page->InitPage(); };
        s.Load = [page, &store] { page->LoadFromConfig(store); };
        s.Store = [page, &store] { page->SaveToConfig(store); };
    });
    hosted(pgExtNotation, [&store](TSlot &s, QWidget *parent) {
        auto *page = new TScoreOption_ExtNotation_Frame(parent);
        s.Widget = page;
        s.Init = [page] { page->InitPage(); };
        s.Load = [page, &store] { page->LoadFromConfig(store); };
        s.Store = [page, &store] { page->SaveToConfig(store); };
    });
    hosted(pgTitle, [this, &store](TSlot &s, QWidget *parent) {
        auto *page = new TScoreOption_Titel_Frame(parent, *scoreWork_);
        s.Widget = page;
        s.Init = [page] { page->InitPage(); };
        s.Load = [page, &store] { page->LoadFromConfig(store); };
        s.Store = [page, &store] { page->SaveToConfig(store); };
    });
    hosted(pgSpacing, [&store](TSlot &s, QWidget *parent) {
        auto *page = new TScoreOption_Abstand_Frame(parent);
        s.Widget = page;
        s.Init = [page] { page->InitPage(); };
        s.Load = [page, &store] { page->LoadFromConfig(store, true); };
        s.Store = [page, &store] { page->SaveToConfig(store, true); };
    });
}

TOptionenDialog::TSlot *TOptionenDialog::SlotOf(int id)
{
    for (auto &slot : slots_)
        if (slot->Id == id)
            return slot.get();
    return nullptr;
}

TOptionenDialog::TSlot &TOptionenDialog::Ensure(TSlot &slot)
{
    if (slot.Made)
        return slot;
    // Set before the page is made, so a slot whose Make gives null is not tried again at the next
    // visit.
    slot.Made = true;
    QWidget *page = slot.Make(PageHost);
    if (!page)
        return slot;
    // Hidden before it joins the layout, so it does not appear beside the page in view.
    // ShowCurrentPage shows it after loading.
    page->hide();
    PageHost->layout()->addWidget(page);
    if (slot.Init)
        slot.Init();
    // Runs after Init so that controls created there are watched as well.
    WatchKeys(*page);
    for (QWidget *child : page->findChildren<QWidget *>())
        WatchKeys(*child);
    return slot;
}

// Null for a page that has not been shown yet, since slots are filled on first use. Callers must
// test for it.
QWidget *TOptionenDialog::Page(int id) const
{
    for (const auto &slot : slots_)
        if (slot->Id == id)
            return slot->Widget ? slot->Widget : slot->Own;
    return nullptr;
}

TOption_General_Frame *TOptionenDialog::GeneralFrame() const
{
    // The cast relies on BuildTree making exactly this type for pgGeneral; KeyFrame relies on the
    // same for pgKeys.
    return static_cast<TOption_General_Frame *>(Page(pgGeneral));
}

TOption_KeySettings_Frame *TOptionenDialog::KeyFrame() const
{
    return static_cast<TOption_KeySettings_Frame *>(Page(pgKeys));
}

bool TOptionenDialog::LanguageChanged() const
{
    // If the general page was not made, no language can have been switched on it, so the answer is
    // false.
    return GeneralFrame() && GeneralFrame()->LanguageSwitched();
}

QTreeWidgetItem *TOptionenDialog::Node(int id) const
{
    for (const auto &[node, textId] : nodes_)
        if (node->data(0, Qt::UserRole).toInt() == id)
            return node;
    return nullptr;
}

void TOptionenDialog::SelectPage(int id)
{
    if (QTreeWidgetItem *node = Node(id))
        TreeView->setCurrentItem(node);
    // Setting the current item gives no signal when the node is already current, and an id without
    // a node gives none either. The page is therefore shown from here as well.
    current_ = id;
    ShowCurrentPage();
}

void TOptionenDialog::TreeViewChange(QTreeWidgetItem *node)
{
    if (!node)
        return;
    OptionTitel->setText(node->text(0));
    const int id = node->data(0, Qt::UserRole).toInt();
    // ShowCurrentPage replaces the top ids of the general and score branches by their page's id.
    // Going from such a top node to the page's own node then ends here, without storing and
    // loading the page again.
    if (id == current_)
        return;
    current_ = id;
    ShowCurrentPage();
}

// Asks first and acts afterwards: a refusal returns false with nothing stored or hidden. Only the
// options' own pages can refuse; a hosted page is stored and left. With no page in view the answer
// is true.
bool TOptionenDialog::LeaveShown()
{
    if (!shown_)
        return true;
    if (shown_->Own && !shown_->Own->CanLeave())
        return false;
    if (shown_->Store)
        shown_->Store();
    if (QWidget *page = shown_->Widget ? shown_->Widget : shown_->Own)
        page->hide();
    // Stays null until ShowCurrentPage or OkBtnChange sets it again, so a page is not stored twice
    // for one visit.
    shown_ = nullptr;
    return true;
}

void TOptionenDialog::ShowCurrentPage()
{
    // Top nodes have no page and stand for one below them. For the general and score branches
    // current_ moves to that page too; for pgKaraokeTop it keeps the node's id and only the page
    // shown differs. A titleId of 0 leaves the title as TreeViewChange set it.
    int show = current_;
    int32_t titleId = 0;
    switch (current_) {
    case pgGeneralTop:
    case pgGeneral: show = current_ = pgGeneral; titleId = 1451; break;
    case pgKaraokeTop:
    case pgKaraoke: show = pgKaraoke; titleId = 1455; break;
    case pgGrid: titleId = 1456; break;
    case pgScoreTop:
    case pgFonts: show = current_ = pgFonts; titleId = 1458; break;
    default: break;
    }
    // Kept because LeaveShown clears shown_ when it succeeds. After a refusal it cannot be null,
    // as LeaveShown refuses only when a page is in view.
    TSlot *leaving = shown_;
    if (!LeaveShown()) {
        // The page refuses what it holds: it stays, with its node.
        current_ = leaving->Id;
        // Without the block, moving the tree back would call TreeViewChange in the middle of this
        // change.
        const QSignalBlocker block(TreeView);
        if (QTreeWidgetItem *node = Node(leaving->Id))
            TreeView->setCurrentItem(node);
        return;
    }
    if (titleId)
        OptionTitel->setText(OptionText(titleId));
    TSlot *slot = SlotOf(show);
    // The old page is already stored and hidden at this point, so an id without a slot leaves the
    // pane empty.
    if (!slot)
        return;
    Ensure(*slot);
    QWidget *page = slot->Widget ? slot->Widget : slot->Own;
    if (!page)
        return;
    // Runs at every visit and not just the first, so the page picks up what other pages have
    // stored in the working store since.
    if (slot->Load)
        slot->Load();
    page->show();
    shown_ = slot;
    // Before the dialog is on screen this is left to showEvent.
    if (isVisible())
        GrowToShowPane(*this, *PageScroller);
}

void TOptionenDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    GrowToShowPane(*this, *PageScroller);
}

void TOptionenDialog::TranslatePages(bool retranslateTree)
{
    if (retranslateTree) {
        for (const auto &[node, textId] : nodes_)
            node->setText(0, OptionText(textId));
        // New captions can be wider or narrower than the old ones, so the width is measured again.
        FitTree();
    }
    setWindowTitle(OptionText(OptionsCaption));
    OkBtn->setText(OptionText(7100));
    CancelBtn->setText(OptionText(7101));
    HelpBtn->setText(OptionText(7106));
    for (const auto &slot : slots_)
        if (slot->Own)
            slot->Own->Retranslate();
    if (QTreeWidgetItem *node = TreeView->currentItem())
        OptionTitel->setText(node->text(0));
    // The general page has the branch's caption as its title, whichever of the two nodes is
    // chosen, as in ShowCurrentPage.
    if (current_ == pgGeneral)
        OptionTitel->setText(OptionText(1451));
}

void TOptionenDialog::OkBtnChange()
{
    // Remembered because LeaveShown hides the page and clears shown_.
    TSlot *page = shown_;
    if (!LeaveShown())
        return;
    if (page && (page->Widget || page->Own)) {
        // The page stays in view while the dialog closes.
        shown_ = page;
        (page->Widget ? page->Widget : page->Own)->show();
    }
    // Comes after LeaveShown, which put the page in view into the working copies; its last edits
    // would be missing otherwise. Pages left earlier were stored when they were left.
    applied_ = ApplyOptionsWork(work_, targets_);
    if (!applied_.Failures.empty()) {
        std::string text;
        // The failures come in UTF-8 while the message box is given code-page text, like its
        // caption. They are joined one to a line, and the dialog closes after the message all the
        // same.
        for (const std::string &failure : applied_.Failures)
            text += (text.empty() ? "" : "\n") + Utf8ToCodePage(failure);
        ShowMessageBox(this, TranslateE(OptionsCaption), text, 0);
    }
    // Goes straight to the base class; the language reload in the override is meant for other
    // results than Accepted.
    QDialog::done(QDialog::Accepted);
}

void TOptionenDialog::CancelBtnClick()
{
    // While the key page waits the button only ends the waiting.
    if (TOption_KeySettings_Frame *keys = KeyFrame(); keys && keys->isVisible() && keys->Waiting()) {
        keys->NoFuncBttnClick();
        return;
    }
    // QDialog passes this on to done with Rejected, so the language is restored there.
    reject();
}

void TOptionenDialog::HelpBtnClick()
{
    if (const char *topic = HelpTopic(current_))
        ShowHelpPage(topic);
}

void TOptionenDialog::done(int result)
{
    // Closing the window from its title bar ends here too, as QDialog treats that as a reject.
    if (result != QDialog::Accepted && LanguageChanged()) {
        // Cancel: the language the program ran with comes back.
        try {
            // A language file that cannot be read is only logged, so the dialog still closes.
            LoadLanguage();
        } catch (const SonaviaError &error) {
            qWarning("Language file: %s", error.what());
        }
    }
    QDialog::done(result);
}

void TOptionenDialog::WatchKeys(QWidget &widget)
{
    // Qt moves a filter that is installed again to the front and does not call it twice, so a
    // control may be passed here more than once.
    widget.installEventFilter(this);
}

bool TOptionenDialog::eventFilter(QObject *watched, QEvent *event)
{
    // Enter is OK and Escape Cancel from every control of every page.
    if (event->type() == QEvent::KeyPress && isVisible()) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Enter on the number pad carries the keypad modifier, so it is let through. Combinations
        // with Shift, Ctrl or Alt go to the control as usual.
        if (key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier) {
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                // A button with the focus is pressed by the key.
                if (!qobject_cast<QPushButton *>(watched) || watched == OkBtn) {
                    OkBtnChange();
                    // True ends the event here. The control and QDialog's own key handling do not
                    // see it, so Enter cannot trigger OK a second time.
                    return true;
                }
            }
            if (key->key() == Qt::Key_Escape) {
                reject();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}
