/*
 * Builds the main window and keeps its toolbar, menus and tempo panel in step with the shown song.
 * The constructor runs FormCreate, which sets up the command table, panels, menus and buttons
 * first and then the engine, library and transport, because the later steps use the earlier ones'
 * widgets. A button click runs a command by its name, and the same table is asked for the enabled,
 * checked, hint and caption state whenever SetMainState, the transport's timer or a clips change
 * calls for it. Toolbar places are computed from text widths and wrap into rows. Mouse events on
 * the tempo panel are handed to the tempo object.
 */
#include "shell/main/mainwindow.h"
#include "styles/windows/bandservices.h"
#include "shell/dialogs/auswahlform.h"

#include "controls/panes.h"
#include "controls/pictures/controlpictures.h"
#include "controls/flatpaint.h"
#include "controls/dialogs/filedialogs.h"
#include "controls/dialogs/messagedlg.h"
#include "controls/buttons/speedbttn.h"
#include "document/files/songlist.h"
#include "document/song.h"
#include "foundation/codepage.h"
#include "foundation/colors.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/recentfiles.h"
#include "foundation/settingsids.h"
#include "foundation/textfuncs.h"
#include "foundation/translate.h"
#include "mididevices/deviceops.h"
#include "platform/midi/midiapi.h"
#include "platform/midi/midiengine.h"
#include "shell/song/enginestylesound.h"
#include "shell/main/menuaccel.h"
#include "shell/main/placement.h"
#include "shell/main/programsession.h"
#include "shell/main/runprogram.h"
#include "shell/main/toolbarpictures.h"
#include "shell/song/songform.h"
#include "shell/song/songwindow.h"
#include "song/document/hotkeys.h"
#include "song/document/startglobals.h"
#include "song/instruments/instrlib.h"
#include "styles/windows/stylemanagerdlg.h"
#include "styles/model/styleplayer.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <set>

std::string WebSitePage();

namespace {

QColor PanelQColor()
{
    // PanelColor holds red in its lowest byte, then green, then blue: 0xC0D0E0 gives red 0xE0,
    // green 0xD0 and blue 0xC0.
    return QColor(int(PanelColor & 0xFF), int((PanelColor >> 8) & 0xFF), int((PanelColor >> 16) & 0xFF));
}

// Toolbar buttons from left to right, with their caption and hint ids; hint
// suffix 1 "...", 2 the play hot key, 3 the back-to-start hot key.
// A button's caption is its command's text.
struct TButtonDef {
    const char *name;
    // Null takes the text of the command's id alone; otherwise this is the default text handed to
    // Translate with the id.
    const char *captionDef;
    // With 0, TranslateToolbar passes the button over and sets no tooltip.
    int32_t hintId;
    int hintSuffix;
};
// The names are keys: they find the button, its picture and its command, and ArrangeToolbar uses
// the command without a null check, so a new row needs an entry in the command table. It also
// needs a place in ToolbarGroups, unless PlaceRightButtons places it as it does the start and
// close buttons.
constexpr TButtonDef Buttons[] = {
    {"NewBttn", nullptr, 1053, 1},         {"LoadBttn", nullptr, 1054, 1},
    {"SaveBttn", nullptr, 1055, 0},        {"ShowTapeBttn", nullptr, 1056, 0},
    {"ShowScoreButton", nullptr, 1057, 0}, {"ShowPrintBttn", nullptr, 1058, 1},
    {"UndoBttn", nullptr, 1059, 0},        {"RedoBttn", nullptr, 1060, 0},
    {"RecordBttn", nullptr, 1061, 0},      {"StopBttn", nullptr, 1062, 0},
    {"PlayBttn", nullptr, 1063, 2},        {"BackToStartBttn", nullptr, 1064, 3},
    {"TempoBttn", nullptr, 1065, 1},       {"ZoomOutBttn", nullptr, 1066, 0},
    {"ZoomInBttn", nullptr, 1067, 0},      {"LibraryBttn", nullptr, 1069, 1},
    {"StartBttn", ".Start.", 1088, 1},     {"CloseBttn", "Close", 0, 0},
};

// The longest position the toolbar shows, "dddd:dd:ddd" in the font's
// widest digit: bar 9999, or a time of over 100 minutes.
QString WidestPositionText(const QFontMetrics &metrics)
{
    QChar widest = QLatin1Char('0');
    // With digits of equal width, '0' stays the widest and the text is "0000:00:000".
    for (char digit = '1'; digit <= '9'; ++digit)
        if (metrics.horizontalAdvance(QLatin1Char(digit)) > metrics.horizontalAdvance(widest))
            widest = QLatin1Char(digit);
    const QString four(4, widest);
    return four + QLatin1Char(':') + four.left(2) + QLatin1Char(':') + four.left(3);
}

// Undo and redo: their states come from the song window's undo store.
constexpr const char *UndoItems[] = {"UndoMenu", "RedoMenu", "dummyRck", "dummywWiederrufen1", "UndoBttn", "RedoBttn"};

} // namespace

TVanto::TVanto(TProgramSession &session, const QString &argument, QWidget *parent)
    : QMainWindow(parent), session_(session), argument_(argument)
{
    setObjectName(QStringLiteral("TVanto"));
    StyleManager = [this](int mode, TStyleDirList &list, const std::string &file) {
        return RunStyleManager(this, mode, list, file);
    };
    FormCreate();
    // Subscribed after FormCreate, so that a clips change finds the menus and buttons built.
    clipsListener_ = ClipsChanges().Subscribe([this](const TClipsChange &) { CommandStatesChanged(); });
}

std::shared_ptr<TBandServices> TVanto::BandServices()
{
    // Made at the first call and shared afterwards, so every caller works with the same object. It
    // points into the session and back to this window and must not be used after either is gone.
    if (!bandServices_) {
        bandServices_ = std::make_shared<TBandServices>();
        // The address of the session's own pointer, not of the list, so that a list put in its
        // place later is seen here too.
        bandServices_->StyleDirs = &session_.StyleDirList();
        bandServices_->CurrentStyle = &session_.CurrentStyle();
        bandServices_->ToolOwner = this;
        // A function rather than a pointer, so the library is asked for at the time of use and a
        // newly loaded one is found.
        bandServices_->Library = [this]() -> const TInstrLib * { return session_.Library(); };
        bandServices_->StyleMakerServices = [this] {
            TStyleMakerServices services;
            services.Library = session_.Library();
            services.Sound = ProgramStyleSound();
            // Limited before the cast to a byte: -1 becomes 0 and 300 becomes 255, where the bare
            // cast would give 255 and 44.
            services.Port = uint8_t(std::clamp<int32_t>(StylePlayerPort(services.Library), 0, 255));
            services.StyleDirs = session_.StyleDirList().get();
            services.DataFolder = DataFolder;
            return services;
        };
    }
    return bandServices_;
}

TVanto::~TVanto()
{
    // The filter and the subscription both call back into this window, so they end before its
    // members are destroyed.
    qApp->removeEventFilter(this);
    clipsListener_.Reset();
}

// ---- Creation ----

void TVanto::FormCreate()
{
    // The command table comes first, because building and arranging the toolbar looks up commands
    // by name.
    commands_ = MakeCommandTable();
    session_.PrepareDisplay();
    QFont font = this->font();
    SetLanguageCharset(font, SettingsFile.get());
    setFont(font);
    setWindowIcon(QIcon(ToQString(ProgramFolder + "sonavia.svg")));
    setMinimumSize(MainMinWidth, MainMinHeight);

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    mainPanel_ = new QWidget(central);
    mainPanel_->setObjectName(QStringLiteral("MainPanel"));
    mainPanel_->setAutoFillBackground(true);
    mainPanel_->setFocusPolicy(Qt::StrongFocus);
    mainPanel_->installEventFilter(this);
    MarkAsPane(*mainPanel_);
    client_ = new QWidget(central);
    client_->setObjectName(QStringLiteral("ClientArea"));
    auto *clientLayout = new QVBoxLayout(client_);
    clientLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(mainPanel_);
    // The stretch factor gives the song area the height that the toolbar panel leaves, also after
    // the toolbar wraps into more rows.
    layout->addWidget(client_, 1);
    setCentralWidget(central);

    // Placed before the toolbar is arranged: until the window is first shown, ArrangeToolbar takes
    // the window's width to decide where rows wrap.
    RestorePlacement();
    ApplyPanelColours();
    BuildMenus();
    songList_.BuildWindowMenu();
    BuildToolbar();
    ConnectCommands();
    UpdateRecentFilesMenu();
    TranslateMenus();
    SetApplicationHelpFile();

    // The engine's port table and the library; the ports themselves (the
    // synthesizer and the audio output) open after the first paint.
    session_.StartEngine();
    session_.LoadLibrary();
    if (const TLibraryLoadNotice &newer = session_.NewerLibraryNotice(); !newer.Empty())
        QMessageBox::information(this, ToQString(newer.Caption), ToQString(newer.Text), QMessageBox::Ok);
    session_.LoadNotationLibraries();
    BuildHelpLineMenu();
    favourites_.BuildMenu();
    // Needs the position labels and the tempo panel that BuildToolbar made.
    CreateTransport();
    StartMidi();

    FirstShowFlag = true;
    // The sizes below are design sizes: 58 by 52 pixels with captions, which ArrangeToolbar
    // enlarges when the texts need it, and 42 by 42 without.
    toolbarCaptions_ = GetBooleanSetting(*SettingsFile, sidToolbarCaptions);
    if (toolbarCaptions_)
        ArrangeToolbar(58, 52, true);
    else
        ArrangeToolbar(42, 42, false);
    // State 0 goes through SetMainState, so the menus and buttons get their first states here.
    SetMainState(0);
    setWindowTitle(ToQString(Translate(1000, "Sonavia")));
    // Installed last, as this filter sees the events of the whole application and would otherwise
    // meet a half-built window.
    qApp->installEventFilter(this);
}

void TVanto::BuildToolbar()
{
    for (const TButtonDef &def : Buttons) {
        auto *button = new TC2_SpeedBttn(mainPanel_);
        button->setObjectName(QString::fromLatin1(def.name));
        button->SetLayout(blGlyphTop);
        // Captions of up to ten letters fit the 58-pixel buttons.
        QFont small = button->font();
        small.setPointSizeF(small.pointSizeF() * 0.85);
        button->setFont(small);
        button->SetFlat(true);
        buttons_[def.name] = button;
        // The click handler holds its own copy of the name and looks the command up at each click.
        const std::string name = def.name;
        connect(button, &TC2_SpeedBttn::OnClick, this, [this, name] { RunCommand(name); });
    }
    for (const char *name : {"ShowTapeBttn", "ShowScoreButton"}) {
        // Both view buttons share one group, and neither has to be down.
        buttons_.at(name)->SetGroupIndex(1);
        buttons_.at(name)->SetAllowAllUp(true);
    }
    // One separator for each gap between the eight groups of ToolbarGroups. ArrangeToolbar takes
    // them by index without a check, so another group needs another separator here.
    for (int i = 1; i <= 7; ++i) {
        auto *separator = new QFrame(mainPanel_);
        separator->setObjectName(QStringLiteral("HeaderPanel%1").arg(i));
        separator->setFrameShape(QFrame::VLine);
        separator->setFrameShadow(QFrame::Sunken);
        separators_.push_back(separator);
    }
    // The text must stay a plain number: the tempo drag reads its starting value back from this
    // label.
    tempoPanel_ = new QLabel(QStringLiteral("120"), mainPanel_);
    tempoPanel_->setObjectName(QStringLiteral("TempoPanel"));
    tempoPanel_->setAlignment(Qt::AlignCenter);
    tempoPanel_->setFrameShape(QFrame::Panel);
    tempoPanel_->setFrameShadow(QFrame::Sunken);
    tempoPanel_->resize(56, 26);
    tempoPanel_->setAutoFillBackground(true);
    tempoPanel_->setBackgroundRole(QPalette::Button);
    QFont tempoFont = tempoPanel_->font();
    tempoFont.setBold(true);
    tempoFont.setPointSize(13);
    tempoPanel_->setFont(tempoFont);
    for (const char *name : {"TaktLabel", "TimeLabel", "BarPosLabel", "TimePosLabel"}) {
        auto *label = new QLabel(mainPanel_);
        label->setObjectName(QString::fromLatin1(name));
        label->setFont(buttons_.at("NewBttn")->font());
        labels_[name] = label;
    }
    labels_.at("BarPosLabel")->setText(QStringLiteral("1:1:000"));
    labels_.at("TimePosLabel")->setText(QStringLiteral("00:00:000"));
    UpdateToolbarPictures();
}

void TVanto::ApplyPanelColours()
{
    // The toolbar panel has the program's panel colour on a light desktop; on
    // a dark one it takes the desktop's window colour, so that its labels,
    // which follow the desktop's text colour, stay readable.
    const QPalette desktop = QApplication::palette();
    QPalette palette = desktop;
    // Lightness runs from 0 to 255, so 128 splits it in the middle: a window colour of 240 takes
    // the panel colour with black text, one of 45 keeps the desktop's palette.
    if (desktop.color(QPalette::Window).lightness() >= 128) {
        palette.setColor(QPalette::Window, PanelQColor());
        palette.setColor(QPalette::WindowText, QColor(0, 0, 0));
    }
    mainPanel_->setPalette(palette);
    // Setting the same state again makes the tempo panel take its text colour from the new
    // palette.
    if (mainState_ >= 0)
        SetMainState(mainState_);
}

void TVanto::UpdateToolbarPictures()
{
    const int scale = PictureScaleFor(devicePixelRatioF());
    // The pictures are made again just when the scale changes, for example after a move to a
    // screen of another pixel ratio.
    if (scale == pictureScale_)
        return;
    pictureScale_ = scale;
    for (const auto &[name, button] : buttons_)
        button->SetGlyph(ToolbarPicture(name, scale));
}

// The toolbar's groups from left to right, a separator between two groups;
// the position display ("Labels") ends the row.
const std::vector<std::vector<const char *>> &ToolbarGroups()
{
    // Built once and handed out by reference. The entries are plain character pointers, so a
    // search for a name has to compare through string_view, which looks at the letters and not at
    // the address.
    static const std::vector<std::vector<const char *>> groups = {
        {"NewBttn", "LoadBttn", "SaveBttn"},
        {"ShowTapeBttn", "ShowScoreButton"},
        {"ShowPrintBttn", "UndoBttn", "RedoBttn"},
        {"RecordBttn", "StopBttn", "PlayBttn", "BackToStartBttn"},
        {"TempoBttn", "TempoPanel"},
        {"ZoomOutBttn", "ZoomInBttn"},
        {"LibraryBttn"},
        {"Labels"},
    };
    return groups;
}

void TVanto::ArrangeToolbar(int a, int b, bool captions)
{
    // The sizes as asked for are kept, not the enlarged ones below, so RefreshLanguage can start
    // from them again and buttons widened for a long language shrink back for a short one.
    designWidth_ = a;
    designHeight_ = b;
    toolbarCaptions_ = captions;
    // Buttons grow with the font until the widest caption and the picture
    // above the caption fit.
    // Captions a little smaller than the window's font, as toolbars have them.
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    const QFontMetrics metrics(ControlFont(small));
    int widest = 0;
    for (const TButtonDef &def : Buttons) {
        TC2_SpeedBttn *button = buttons_.at(def.name);
        button->setFont(small);
        const int32_t captionId = commands_.Find(def.name)->TextId;
        button->SetCaption(captions ? (def.captionDef ? Translate(captionId, def.captionDef)
                                                      : TranslateE(captionId))
                                    : std::string());
        // The "&" marks the access key and isn't drawn, so it is left out of the width.
        widest = std::max(widest, metrics.horizontalAdvance(ToQString(button->Caption()).remove(QLatin1Char('&'))));
    }
    if (captions) {
        // A widest caption of 70 pixels makes all buttons 74 wide; one of 50 leaves them at 58.
        a = std::max(a, widest + 4);
        b = std::max(b, ToolbarPictureSize + metrics.height() + 14);
    }
    buttonWidth_ = a;
    buttonHeight_ = b;
    for (const TButtonDef &def : Buttons)
        buttons_.at(def.name)->resize(a, b);
    QLabel *takt = labels_.at("TaktLabel");
    QLabel *time = labels_.at("TimeLabel");
    for (const char *name : {"TaktLabel", "TimeLabel", "BarPosLabel", "TimePosLabel"}) {
        labels_.at(name)->setFont(small);
        labels_.at(name)->adjustSize();
    }
    // The two positions take the room of the longest they can show: bar 9999
    // and over 100 minutes, in the widest digit of the font.
    for (const char *name : {"BarPosLabel", "TimePosLabel"}) {
        QLabel *label = labels_.at(name);
        const QFontMetrics metrics = label->fontMetrics();
        const QMargins margins = label->contentsMargins();
        const int room = metrics.horizontalAdvance(WidestPositionText(metrics)) + margins.left() + margins.right() +
                         2 * label->margin();
        // The larger of the two widths counts, so a text that is already longer than the reserved
        // room isn't cut.
        label->resize(std::max(label->width(), room), label->height());
    }
    // The tempo panel as wide as three digits of its font, so that the
    // positions find their room in the row.
    tempoPanel_->resize(QFontMetrics(tempoPanel_->font()).horizontalAdvance(QStringLiteral("000")) +
                            2 * tempoPanel_->frameWidth() + 8,
                        tempoPanel_->height());
    // Two columns with 4 pixels between them: the wider of the two captions, then the wider of the
    // two positions.
    const int labelsWidth = std::max(time->width(), takt->width()) + 4 +
                            std::max(labels_.at("BarPosLabel")->width(), labels_.at("TimePosLabel")->width());
    auto widthOf = [&](const char *name) {
        const std::string_view item = name;
        return item == "TempoPanel" ? tempoPanel_->width() : item == "Labels" ? labelsWidth : a;
    };
    // Groups flow from left to right and wrap to a new row where one would
    // not fit; the first row keeps room for the start and close buttons.
    const int rightRoom = 2 * a + 2 + 6;
    // Before the first show the panel has no width of its own yet: the window's counts.
    const int panelWidth = mainPanel_->isVisible() ? mainPanel_->width() : width();
    // x is the next free pixel in the row, and 0 means that nothing has been placed in it yet.
    int row = 0, x = 0, rows = 1;
    size_t separator = 0;
    // Rows are b pixels high with 1 pixel between: at b = 52 the first starts at 1 and the second
    // at 54.
    auto rowTop = [&] { return 1 + row * (b + 1); };
    for (const std::vector<const char *> &group : ToolbarGroups()) {
        int groupWidth = 0;
        for (const char *name : group)
            groupWidth += widthOf(name);
        // The gap before the redo button counts in the group's width, or the group could pass the
        // test for room and still stick out.
        if (std::find(group.begin(), group.end(), std::string_view("RedoBttn")) != group.end())
            groupWidth += 3;
        const bool first = x == 0;
        // A later group starts 7 pixels on: 3 of space, 2 for the separator and 2 of space.
        const int start = first ? 1 : x + 3 + 2 + 2;
        const int room = panelWidth - (row == 0 ? rightRoom : 0);
        // With 42-pixel buttons the first group ends at 127 and the second would reach from 134 to
        // 218. A panel of 300 leaves 300 - 92 = 208 in the first row, so that group wraps. The
        // first group of a row stays there even if it is too wide, as a further row would give it
        // no more room.
        if (!first && start + groupWidth > room) {
            ++row;
            ++rows;
            x = 0;
        }
        if (x > 0) {
            separators_[separator]->setGeometry(x + 3, rowTop() + 1, 2, b - 2);
            separators_[separator]->show();
            x += 3 + 2 + 2;
        } else {
            x = 1;
            if (group != ToolbarGroups().front())
                separators_[separator]->hide();
        }
        // The index moves on even when the separator was hidden at a wrap, so each separator keeps
        // to its own gap in every arrangement.
        if (group != ToolbarGroups().front())
            ++separator;
        for (const char *name : group) {
            const std::string_view item = name;
            if (item == "RedoBttn")
                x += 3;
            if (item == "TempoPanel") {
                // At b = 52 the 26-pixel panel sits in the middle of the button height, (52 - 26)
                // / 2 = 13.
                tempoPanel_->move(x, rowTop() + (b > 49 ? 13 : 9));
            } else if (item == "Labels") {
                const int top1 = rowTop() - 1 + (b > 49 ? 9 : 6), top2 = rowTop() - 1 + (b > 49 ? 28 : 22);
                // Buttons that grew beyond 52 push both lines down by half the growth: at 60 by 4
                // pixels.
                const int shift = std::max(0, (b - 52) / 2);
                takt->move(x, top1 + shift);
                time->move(x, top2 + shift);
                const int valueX = x + std::max(time->width(), takt->width()) + 4;
                labels_.at("BarPosLabel")->move(valueX, top1 + shift);
                labels_.at("TimePosLabel")->move(valueX, top2 + shift);
            } else
                buttons_.at(name)->move(x, rowTop());
            x += widthOf(name);
        }
    }
    // The position labels are the last group, so this is their row; PlaceRightButtons needs it to
    // know whether they share the first row with the start and close buttons.
    labelsRow_ = row;
    // At b = 52 one row gives 54 pixels and two give 107.
    const int panelHeight = rows * (b + 1) + 1;
    if (mainPanel_->height() != panelHeight) {
        mainPanel_->setFixedHeight(panelHeight);
        // The song's view takes the room the toolbar leaves at once, not
        // only when the layout's posted request arrives.
        if (QLayout *layout = mainPanel_->parentWidget()->layout())
            layout->activate();
    }
    // Comes last, because it reads the button size, the labels' row and their final places.
    PlaceRightButtons();
}

void TVanto::PlaceRightButtons()
{
    // The start and close buttons keep to the right edge of the panel's
    // first row, but never cover the position display of a narrow window.
    const int a = buttonWidth_;
    const int labelsEnd = labelsRow_ > 0 ? 0
                                         : std::max(labels_.at("BarPosLabel")->geometry().right(),
                                                    labels_.at("TimePosLabel")->geometry().right());
    // A panel of 1000 with 58-pixel buttons puts the start button at 882 and the close button at
    // 941, ending one pixel before the edge. If the labels end at 900, the start button goes to
    // 906 instead. Labels in a later row don't count.
    const int startX = std::max(mainPanel_->width() - a - 1 - a - 1, labelsEnd + 6);
    buttons_.at("StartBttn")->move(startX, 1);
    buttons_.at("CloseBttn")->move(startX + a + 1, 1);
}

void TVanto::TranslateToolbar()
{
    auto withKey = [](int index) {
        std::string caption, key;
        // Without a hot key table the key stays empty, and the hint still gets its brackets.
        if (HotKeys)
            HotKeys->GetEntry(index, caption, key);
        return " (Hotkey=" + key + ")";
    };
    for (const TButtonDef &def : Buttons) {
        if (def.hintId == 0)
            continue;
        std::string hint = TranslateE(def.hintId);
        if (def.hintSuffix == 1)
            hint += "...";
        else if (def.hintSuffix == 2)
            hint += withKey(0);
        else if (def.hintSuffix == 3)
            hint += withKey(33);
        buttons_.at(def.name)->setToolTip(ToQString(hint));
        // Kept beside the tooltip, because AskItemsAgain may replace the tooltip with a command's
        // own hint and returns to this text when that hint is empty.
        buttons_.at(def.name)->setProperty("designHint", ToQString(hint));
    }
    labels_.at("TaktLabel")->setText(ToQString(TranslateE(1090) + ":"));
    labels_.at("TimeLabel")->setText(ToQString(TranslateE(1091) + ":"));
}

void TVanto::RestorePlacement()
{
    TConfigWindow *stored = GetWindowSetting(*SettingsFile, sidMainWindowPlacement);
    QList<QRect> screens;
    for (QScreen *screen : QGuiApplication::screens())
        screens.push_back(screen->geometry());
    const TMainPlacement placement = ChooseMainPlacement(
        QRect(stored->Left, stored->Top, stored->Width, stored->Height), stored->Maximized, screens);
    // The normal rectangle is set before the maximized state, so that leaving the maximized state
    // returns to it.
    setGeometry(placement.Normal);
    if (placement.Maximized)
        setWindowState(windowState() | Qt::WindowMaximized);
}

void TVanto::StorePlacement()
{
    // For a maximized or full-screen window the rectangle it returns to is stored, not the one
    // filling the screen; otherwise the normal size would be lost at the next start.
    const QRect normal = isMaximized() || isFullScreen() ? normalGeometry() : geometry();
    SettingsFile->SetWindow(sidMainWindowPlacement, normal.x(), normal.y(), normal.width(), normal.height(),
                            windowState() != Qt::WindowNoState);
}

// ---- Translation and states ----

void TVanto::RefreshLanguage()
{
    TranslateMenus();
    // Arranged anew from the design sizes, because the new captions have other widths and may
    // change where rows wrap.
    ArrangeToolbar(designWidth_, designHeight_, toolbarCaptions_);
    for (const QPointer<TSongWindow> &window : songList_.Windows())
        if (window)
            window->TranslateCaptions();
    if (auto *form = StartForm() ? StartForm()->findChild<TAuswahlForm *>() : nullptr) {
        form->TranslateTexts();
        form->FillLists();
    }
    // The notice speaks of playing just in state 2 and while there is no sound to hear.
    soundNotice_.SetText(mainState_ == 2 && soundNotice_.PlaysWithoutSound());
    // Captions that name what their commands act on, in the new language.
    AskCommandsAgain();
}

void TVanto::SetMainState(int state)
{
    // A state outside 0 to 4 is ignored and the old one stays. The code here uses 0 with the start
    // form, 1 for a song at rest, 2 for playing and 3 for recording.
    if (state < 0 || state > 4)
        return;
    mainState_ = state;
    AskCommandsAgain();
}

void TVanto::AskCommandsAgain()
{
    AskItemsAgain(false);
}

void TVanto::AskUndoItemsAgain()
{
    AskItemsAgain(true);
}

void TVanto::AskItemsAgain(bool undoItems)
{
    // The panel's palette is set before the toolbar exists, and calls from that time have nothing
    // to update yet.
    if (!tempoPanel_)
        return;
    // The list joins each action and button with its command once, so that the frequent calls from
    // the timer need no lookups. An action that stands for a menu gets no command, even if the
    // table has its name.
    if (commandItems_.empty()) {
        for (const auto &[name, action] : actions_)
            commandItems_.push_back({action, nullptr, menus_.count(name) ? nullptr : commands_.Find(name), name});
        for (const auto &[name, button] : buttons_)
            commandItems_.push_back({nullptr, button, commands_.Find(name), name});
    }
    static const std::set<std::string> undoNames = {"UndoMenu", "dummyRck",           "UndoBttn",
                                                    "RedoMenu", "dummywWiederrufen1", "RedoBttn"};
    const TSongWindow *song = SongWindow();
    for (const TCommandItem &item : commandItems_) {
        if (undoItems && !undoNames.count(item.Name))
            continue;
        const TCommand *command = item.Command;
        // A command without an Enabled test is always enabled; an item without a command depends
        // on CommandBuilt.
        const bool enabled = command ? !command->Enabled || command->Enabled() : CommandBuilt(item.Name);
        if (TC2_SpeedBttn *button = item.Button) {
            button->setEnabled(enabled);
            if (command && command->Checked)
                if (const bool down = command->Checked(); button->Down() != down)
                    button->SetDown(down);
            if (command && command->Hint) {
                const std::string hint = command->Hint();
                // An empty hint from the command brings back the translated one kept by
                // TranslateToolbar.
                const QString tip = hint.empty() ? button->property("designHint").toString() : ToQString(hint);
                if (button->toolTip() != tip)
                    button->setToolTip(tip);
            }
            continue;
        }
        QAction &action = *item.Action;
        action.setEnabled(enabled);
        // The notation menu belongs to the score view.
        if (!command && item.Name == "NotationsMenu")
            action.setVisible(!song || song->Song().ViewState.ViewKind != 2);
        if (!command)
            continue;
        if (command->Checked) {
            // An item becomes checkable with its first check mark.
            const bool checked = command->Checked();
            // Once checkable, an item stays so, and its mark can be taken away again; an item that
            // was never checked keeps its plain look.
            if (checked || action.isCheckable()) {
                action.setCheckable(true);
                action.setChecked(checked);
            }
        }
        if (command->Caption)
            ShowItemCaption(action, command->Caption());
    }
    // A pass for undo and redo ends here: the arrangement menu and the tempo panel don't depend on
    // them.
    if (undoItems)
        return;
    // The arrangement menu's fixed items.
    if (scoreMenu_)
        for (QAction *action : scoreMenu_->actions())
            if (const QVariant id = action->property("command"); id.isValid())
                action->setEnabled(commands_.IsEnabled(FromQString(id.toString())));
    ShowTempoPanelState();
}

void TVanto::ShowItemCaption(QAction &action, const std::string &caption)
{
    const QString text = caption.empty() ? action.property("tableText").toString() : ToQString(caption);
    // Compared without the access key marks, which the menu code adds to the shown text. A direct
    // comparison would find a difference at every pass and mark the menus again each time.
    if (WithoutAccelerators(action.text()) == text)
        return;
    action.setText(text);
    // The letters of the menus that show the item.
    for (QObject *holder : action.associatedObjects()) {
        if (auto *menu = qobject_cast<QMenu *>(holder))
            MarkMenuAccelerators(*menu);
        else if (qobject_cast<QMenuBar *>(holder))
            MarkAccelerators();
    }
}

void TVanto::ShowTempoPanelState()
{
    const bool enabled = mainState_ >= 1 && mainState_ <= 3;
    const QColor colour = enabled ? QApplication::palette().color(QPalette::ButtonText) : QColor(128, 128, 128);
    // The palette is set just when the colour differs, as setting it sends change events, and this
    // is called with each full refresh.
    if (tempoPanel_->palette().color(QPalette::WindowText) != colour) {
        QPalette palette = tempoPanel_->palette();
        palette.setColor(QPalette::WindowText, colour);
        tempoPanel_->setPalette(palette);
    }
    tempoPanel_->setEnabled(enabled);
}

void TVanto::SetViewButtons(int)
{
    // The view buttons say themselves which is down and whether they act.
    AskCommandsAgain();
}

void TVanto::Zoom(bool in)
{
    // Without a song window the command does nothing.
    if (SongWindow())
        in ? SongWindow()->ZoomIn() : SongWindow()->ZoomOut();
}

namespace {

// Name and version, then the licence and the libraries the program uses.
std::string AboutText()
{
    std::string version = Translate(14170, "Version %1");
    // A translation without "%1" is shown as it is, with no version number put in.
    if (const size_t at = version.find("%1"); at != std::string::npos)
        version.replace(at, 2, ProgramVersion());
    // qVersion() names the Qt library running now, which may be newer than the one the program was
    // built with.
    const std::string libraries = "Qt " + std::string(qVersion()) + ", FluidSynth, RtMidi, ALSA, libjpeg-turbo";
    return Translate(1000, "Sonavia") + " - " + version + "#" +
           Translate(14171, "Licence: proprietary, all rights reserved") + "\n" +
           Translate(14172, "Libraries:") + " " + libraries + "\n" +
           Translate(14173, "Music fonts made from Bravura (SIL Open Font License 1.1)");
}

} // namespace

void TVanto::ShowAboutBox()
{
    ShowMessageBox(this, TranslateE(1042), AboutText(), 0);
}

void TVanto::ShowPrompt(const std::string &text, QWidget &view, std::function<bool()> stillOn)
{
    prompt_.Show(ToQString(text), view, std::move(stillOn));
}

void TVanto::FocusMainPanel()
{
    mainPanel_->setFocus();
}

QAction *TVanto::Action(const std::string &name) const
{
    // An unknown name gives null rather than an exception; TimerTimer counts on this when it asks
    // for the "MTCSend" action. Menu and Button work the same way.
    const auto it = actions_.find(name);
    return it == actions_.end() ? nullptr : it->second;
}

QMenu *TVanto::Menu(const std::string &name) const
{
    const auto it = menus_.find(name);
    return it == menus_.end() ? nullptr : it->second;
}

TC2_SpeedBttn *TVanto::Button(const std::string &name) const
{
    const auto it = buttons_.find(name);
    return it == buttons_.end() ? nullptr : it->second;
}

void TVanto::ShowSong(TTapeSong &song)
{
    songList_.ShowSong(song, session_.Songs().IndexOf(&song), false);
}

// ---- Transport, backups and the tempo panel ----

void TVanto::CreateTransport()
{
    transport_.Start(*labels_.at("BarPosLabel"), *labels_.at("TimePosLabel"));
    backups_.Start(*this);
    tempoPanel_->setCursor(Qt::SizeHorCursor);
    tempoPanel_->installEventFilter(this);
    // With tracking on, moves arrive without a pressed button too, and PanelMouseMove uses such a
    // move to drop a drag whose release never came.
    tempoPanel_->setMouseTracking(true);
}

TSongForm *TVanto::Form() const
{
    return qobject_cast<TSongForm *>(SongWindow());
}

bool TVanto::TransportEvent(QObject *watched, QEvent *event)
{
    // Tested before the watched object, so these engine events are taken whichever object they
    // were sent to. The messages are then handled at once and needn't wait for the timer, which
    // fetches them as well.
    if (event->type() == TMidiNotifyEvent::EventType(99) || event->type() == TMidiNotifyEvent::EventType(1111)) {
        TakeEngineMessages();
        return true;
    }
    if (watched != tempoPanel_ || !tempoPanel_)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // A disabled panel starts no drag, so the moves and the release that follow change
        // nothing. The press is still consumed.
        if (mouse->button() == Qt::LeftButton && tempoPanel_->isEnabled())
            tempo_.PanelMouseDown(mouse->position().toPoint().x(), mouse->position().toPoint().y());
        return true;
    }
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // Positions are relative to the panel and may be negative or beyond its width while the
        // button is held, so a drag can go on outside it.
        tempo_.PanelMouseMove(mouse->position().toPoint().x(), mouse->position().toPoint().y(),
                              mouse->buttons() & Qt::LeftButton);
        return true;
    }
    case QEvent::MouseButtonRelease:
        // PanelMouseUp itself checks that a drag was begun, so a release without one leaves the
        // song alone.
        tempo_.PanelMouseUp();
        return true;
    default: return false;
    }
}
