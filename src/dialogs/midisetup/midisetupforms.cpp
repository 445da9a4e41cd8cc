/*
 * Supplies the building blocks from which the MIDI set-up dialogs are put together: form and
 * button set-up, port lists, a lamp, channel buttons, test notes and library saving. A dialog
 * fixes its size with SetUpForm first, since NoSequencerLine measures against that width and
 * height. Port combo boxes hold one row per entry of the port vector in the same order, so a row
 * index from RowOfName or from the combo is also an index into that vector. Widgets made here
 * belong to the parent passed in, while TThruKeeper and TTestKeys reach the shared note player.
 */
#include "dialogs/midisetup/midisetupforms.h"

#include "controls/dialogs/dialogcolours.h"
#include "controls/panels/groupbox.h"
#include "controls/displays/ledcontrols.h"
#include "controls/buttons/speedbttn.h"
#include "controls/buttons/textbttn.h"
#include "dialogs/pickers/devicewahl.h"
#include "foundation/codepage.h"
#include "foundation/colors.h"
#include "foundation/translate.h"
#include "controls/dialogs/filedialogs.h"
#include "controls/dialogs/messagedlg.h"
#include "editing/noteplayer.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "platform/canvas/surfaces.h"
#include "song/instruments/instrlib.h"
#include "song/instruments/midisetup.h"

#include <QComboBox>
#include <QFileInfo>
#include <QImage>
#include <QPalette>
#include <QStandardItemModel>

#include <algorithm>
#include <cctype>
#include <exception>

namespace midisetup {

namespace {

constexpr int32_t NoSequencerText = 14600;

} // namespace

// Drawn at twice its size.
QIcon PortIcon(bool hardware)
{
    const int picture = hardware ? 0 : 1;
    QImage image(QSize(80, 70), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2.0);
    // A new QImage holds undefined pixels, so the background is cleared before the picture is
    // drawn.
    image.fill(Qt::transparent);
    {
        // The inner block ends the canvas before the image is copied into a pixmap.
        TBitmap_Canvas canvas(&image);
        DrawPortPicture(canvas, picture, 0, 0);
    }
    return QIcon(QPixmap::fromImage(image));
}

TActivityLamp::TActivityLamp(QWidget *parent) : Led(new TLEDComponent(parent))
{
    Led->setObjectName(QStringLiteral("LEDComponent"));
    Led->SetMaxValue(100);
}

void TActivityLamp::Flash()
{
    value_ = 100;
    Show();
}

void TActivityLamp::Decay()
{
    // Ten calls bring a full lamp from 100 to 0; the floor at 0 lets a timer go on calling for a
    // dark lamp.
    value_ = std::max(0, value_ - 10);
    Show();
}

void TActivityLamp::Show()
{
    Led->ClearLevel();
    Led->ShowLevel(value_);
}

TChannelButtons::TChannelButtons(QWidget *parent, int32_t caption) : Box(new TC2_WOXGroupBox(parent))
{
    Box->SetBorderColor(BorderColour);
    Box->SetCaption(TranslateE(caption));
    for (int i = 0; i < 16; ++i) {
        TC2_SpeedBttn *button = Buttons[i] = new TC2_SpeedBttn(Box);
        button->setObjectName(QStringLiteral("Ch%1").arg(i + 1));
        // Two rows of eight: index 9, button Ch10, falls in column 1 of row 1 and so sits at x 38,
        // y 46.
        button->setGeometry(10 + (i % 8) * 28, 20 + (i / 8) * 26, 26, 24);
        button->SetCaption(std::to_string(i + 1));
        button->SetGroupIndex(1);
        button->SetTabStop(true);
    }
}

void TChannelButtons::Enable(uint16_t mask)
{
    // Bit 0 stands for Ch1: a mask of 0x0200 leaves just Ch10 enabled.
    for (int i = 0; i < 16; ++i)
        Buttons[i]->setEnabled((mask >> i) & 1);
}

void TChannelButtons::Press(int channel)
{
    // Sets the state of all sixteen, so -1 or 16 matches none and lifts them all.
    for (int i = 0; i < 16; ++i)
        Buttons[i]->SetDown(i == channel);
}

int TChannelButtons::Pressed() const
{
    for (int i = 0; i < 16; ++i)
        if (Buttons[i]->Down())
            return i;
    return -1;
}

TThruKeeper::TThruKeeper(const TInstrLib *library) : library_(library)
{
    // Without a program instrument nothing is kept, and the destructor then does nothing.
    if (ThruInstrument)
        kept_ = std::make_unique<TThruInstr>(*ThruInstrument);
}

TThruKeeper::~TThruKeeper()
{
    if (!kept_ || !ThruInstrument)
        return;
    *ThruInstrument = *kept_;
    // The value is put back first because the player is handed that same object; without a player
    // or library the value alone is restored.
    if (TNotePlayer *player = NotePlayer(); player && library_)
        player->ApplyThru(*library_, *ThruInstrument);
}

void TTestKeys::Press(int32_t port, uint8_t key)
{
    TNotePlayer *player = NotePlayer();
    if (!player || port < 0)
        return;
    // The old note ends on port_, where it was started, as the new key may go to another port. A
    // note-on with velocity 0 counts as a note-off in MIDI.
    if (held_)
        player->SendShort(port_, 0x90, LastKey, 0);
    player->SendShort(port, 0x90, key, 100);
    port_ = port;
    LastKey = key;
    held_ = true;
}

void TTestKeys::Release()
{
    // The flag drops even without a player, and a second Release sends nothing.
    if (TNotePlayer *player = NotePlayer(); player && held_)
        player->SendShort(port_, 0x90, LastKey, 0);
    held_ = false;
}

TC2_WOXGroupBox *GroupBox(QWidget *parent, int32_t caption, QRect place)
{
    auto *box = new TC2_WOXGroupBox(parent);
    box->setGeometry(place);
    box->SetBorderColor(BorderColour);
    box->SetCaption(TranslateE(caption));
    return box;
}

void ShowLibraryTitle(QWidget &dialog, const std::string &caption, const std::string &libraryPath)
{
    const QString path = ToQString(libraryPath);
    const QString name = QFileInfo(path).fileName();
    dialog.setWindowTitle(name.isEmpty() ? ToQString(caption) : ToQString(caption) + QStringLiteral(" - ") + name);
    dialog.setWindowFilePath(path);
}

void SetUpForm(QWidget &form, int width, int height)
{
    // Changing window flags hides a visible widget in Qt, so this belongs before the dialog is
    // shown.
    form.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    ApplyDialogColours(form);
    form.setFixedSize(width, height);
}

QLabel *NoSequencerLine(QWidget &form, bool noSequencer, int top)
{
    auto *line = new QLabel(&form);
    line->setObjectName(QStringLiteral("NoSequencerLine"));
    line->setText(ToQString(TranslateE(NoSequencerText)));
    line->setWordWrap(true);
    line->setGeometry(8, top, form.width() - 16, 17);
    // A text longer than the form is wide takes a further line; the form grows for it.
    const int height = std::max(17, line->heightForWidth(line->width()));
    line->resize(line->width(), height);
    // A line at 238 with height 17 needs 259 and fits a form 262 high; wrapped to 34 it needs 276
    // and the form grows to that.
    if (noSequencer && top + height + 4 > form.height())
        form.setFixedHeight(top + height + 4);
    line->setVisible(noSequencer);
    return line;
}

void PlaceButtons(TC2_TextBttn *ok, TC2_TextBttn *cancel, TC2_TextBttn *help)
{
    ok->setObjectName(QStringLiteral("OKBtn"));
    cancel->setObjectName(QStringLiteral("CancelBtn"));
    help->setObjectName(QStringLiteral("HelpBtn"));
    ok->SetCaption(TranslateE(7100));
    cancel->SetCaption(TranslateE(7101));
    help->SetCaption(TranslateE(7106));
    cancel->SetCancel(true);
}

void FillPortCombo(QComboBox &combo, const std::vector<TPortRow> &ports, bool output)
{
    combo.clear();
    const QIcon hardware = PortIcon(true), other = PortIcon(false);
    combo.setIconSize(QSize(20, 18));
    for (const TPortRow &port : ports) {
        // Input ports all show the socket; outputs tell hardware from the rest.
        combo.addItem(!output || port.Hardware ? hardware : other, ToQString(port.Name));
        if (!port.Present) {
            if (auto *model = qobject_cast<QStandardItemModel *>(combo.model()))
                model->item(combo.count() - 1)->setForeground(QColor(128, 128, 128));
        }
    }
    // Qt selects the first item added to an empty combo box; this undoes it, so that no port looks
    // chosen until the dialog picks a row.
    combo.setCurrentIndex(-1);
}

bool SaveLibraryReporting(QWidget *owner, const std::function<void()> &save)
{
    try {
        save();
        return true;
    } catch (const std::exception &error) {
        ShowMessageBox(owner, TranslateE(12150), error.what(), 0);
        return false;
    }
}

bool SaveLibraryAs(QWidget *owner, TInstrLib &library, const std::function<void()> &save)
{
    constexpr int32_t sidLastFileFolder = 1057;
    constexpr int32_t sidLibraryPath = 7000;
    // "..." is the open dialog's mark for no folder, no folder to open.
    std::string folder = SettingsFile ? SettingsFile->GetString(sidLastFileFolder, DataFolder) : DataFolder;
    if (folder.empty() || folder == "...")
        folder = DataFolder;
    std::string fileName;
    int32_t filterIndex = 1;
    const std::string filter = TranslateE(14604) + " (*.lbr)|*.LBR";
    if (!ShowFileDialog(owner, "lbr", filter, folder, TranslateE(12901) + " - Library", fileName, filterIndex, false,
                        true, false, false))
        return false;
    // The upper-case copy serves the test alone, so "Song.lbr" and "SONG.LBR" both count as having
    // the ending and the typed case is kept.
    std::string upper = fileName;
    for (char &c : upper)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    if (upper.find(".LBR") == std::string::npos)
        fileName += ".lbr";
    // The save function takes no path, so LibName must hold the new name before the call; a failed
    // save puts the old one back and leaves the setting untouched.
    const std::string before = library.LibName;
    library.LibName = fileName;
    if (!SaveLibraryReporting(owner, save)) {
        library.LibName = before;
        return false;
    }
    if (SettingsFile)
        SettingsFile->SetString(sidLibraryPath, fileName);
    return true;
}

int RowOfName(const std::vector<TPortRow> &ports, const std::string &name)
{
    // The first entry with the name decides: if it is absent the search ends with -1, without
    // looking further.
    for (size_t i = 0; i < ports.size(); ++i)
        if (ports[i].Name == name)
            return ports[i].Present ? int(i) : -1;
    return -1;
}

} // namespace midisetup
