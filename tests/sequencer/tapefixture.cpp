/*
 * Lets tests run a real tape view without the rest of the program: a host and panels write the
 * calls they receive into lists of strings, while undo and redo change the song for real. The
 * panels share one log for the whole process, and their factories stay registered until
 * UnregisterPanels takes them out. A modal box runs its own event loop inside the click that opens
 * it, so boxes are answered by timers firing in that loop, and the answering object must exist
 * before the click. Opening a score also sets the program's tick resolution.
 */
#include "tapefixture.h"

#include "document/files/openanyfile.h"
#include "document/files/songfile.h"
#include "document/song.h"
#include "editing/songedit.h"
#include "editing/undoapply.h"
#include "foundation/tickresolution.h"
#include "sequencer/tapepanel.h"
#include "editing/tape/tapeundo.h"
#include "song/instruments/instrlibfiles.h"
#include "song/instruments/instrument.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include "controls/dialogs/messagedlg.h"
#include "controls/buttons/speedbttn.h"
#include "foundation/codepage.h"
#include "support/songtext.h"

#include <gtest/gtest.h>

#include <sstream>

namespace tapetest {

namespace {

// Entries carry the panel's number in front, so calls on several panels stay apart in the shared
// log: panel 4 given SetStartBar(7) writes "4:StartBar 7". Part pointers are only tested for null
// and never followed.
class TLogPanel : public QWidget, public TTapePanel {
public:
    TLogPanel(QWidget *parent, uint8_t number) : QWidget(parent), number_(number) { Log("Created"); }
    ~TLogPanel() override { Log("Freed"); }

    QWidget *Widget() override { return this; }
    uint8_t Number() const override { return number_; }
    void SetSong(const TTapeSong *) override { Log("SetSong"); }
    void SetCaptionActive(bool active) override { Log(std::string("Caption ") + (active ? "on" : "off")); }
    void TranslateCaptions() override { Log("Translate"); }
    void StoreState(const TTapeSong &) override { Log("StoreState"); }
    void LayoutParts() override { Log("LayoutParts"); }
    void SetPlayPosition(int32_t tick, bool playing) override
    {
        Log("Position " + std::to_string(tick) + (playing ? " playing" : ""));
    }
    void SetLocators(int32_t a, int32_t b) override { Log("Locators " + std::to_string(a) + " " + std::to_string(b)); }
    // The fraction is cut off, so zooms of 1.25 and 1.75 both log "Zoom 1".
    void SetZoom(double z) override { Log("Zoom " + std::to_string(int(z))); }
    void SetStartBar(int32_t bar) override { Log("StartBar " + std::to_string(bar)); }
    void SetCurrentPart(int track, const TPart *part) override
    {
        Log("Part " + std::to_string(track) + (part ? " part" : " none"));
    }
    void DropCurrentPart() override { Log("DropPart"); }
    void MouseWheel(int delta, QPoint, Qt::KeyboardModifiers) override { Log("Wheel " + std::to_string(delta)); }
    void KeyDown(int key, Qt::KeyboardModifiers) override { Log("KeyDown " + std::to_string(key)); }
    void KeyUp(int key, Qt::KeyboardModifiers) override { Log("KeyUp " + std::to_string(key)); }
    bool HotKeyCommand(int code) override
    {
        Log("HotKey " + std::to_string(code));
        return true;
    }
    void StepInput(uint32_t packed, bool recording, const TMidiCmdInterpreter *) override
    {
        Log("Step " + std::to_string(packed) + (recording ? " recording" : ""));
    }
    bool ShowsControllerLane() const override { return lane_; }
    void RefreshList() override { Log("RefreshList"); }
    void RefreshKeepSelection() override { Log("RefreshKeepSelection"); }
    void RebuildList(int track, const TPart *part) override
    {
        Log("RebuildList " + std::to_string(track) + (part ? " part" : " none"));
    }
    void ReloadList() override { Log("ReloadList"); }
    void RepaintLane() override { Log("RepaintLane"); }
    void RebuildChordText() override { Log("ChordText"); }
    void RebuildKaraokeText() override { Log("KaraokeText"); }
    void RepaintMixer() override { Log("RepaintMixer"); }
    void RepaintMixerStrip(int track, bool all) override
    {
        Log("MixerStrip " + std::to_string(track) + (all ? " all" : ""));
    }
    void RepaintControllerLanes() override { Log("ControllerLanes"); }
    void RefreshViews(int kind, int flag) override
    {
        Log("RefreshViews " + std::to_string(kind) + " " + std::to_string(flag));
    }
    void RepaintGrid() override { Log("RepaintGrid"); }
    void SyncToSongPosition(int mode) override { Log("Sync " + std::to_string(mode)); }
    void RefreshLineView() override { Log("LineView"); }
    void SyncStaves() override { Log("SyncStaves"); }
    void Refresh() override { Log("Refresh"); }

    bool lane_ = false;

private:
    void Log(const std::string &text) { PanelLog().push_back(std::to_string(number_) + ":" + text); }
    uint8_t number_;
};

// Registering and unregistering both walk this table, so a number added here is also taken out
// again afterwards.
const uint8_t PanelNumbers[] = {tpEventList, tpGlobalCtrl, tpNoteEditor, tpBand, tpScore};

}  // namespace

// The song is held by reference and must outlive the host.
THostLog::THostLog(TTapeSong &song) : Song(song), library_(CreateGMInstrLib("", "test.lbr")) {}

THostLog::~THostLog() = default;

// Device, family and instrument may each be null, and a "-" then takes the place of the name, as
// in "Instrument 2 General Midi/Piano/-".
void THostLog::SetTrackInstrument(int track, const TInstrResolution &choice)
{
    Calls.push_back("Instrument " + std::to_string(track) + " " + (choice.Device ? choice.Device->DevName : "-") +
                    "/" + (choice.Family ? choice.Family->FamName : "-") + "/" +
                    (choice.Instrument ? choice.Instrument->Name : "-"));
}

// Takes the next record from the song's own store, applies it and reports the change. With nothing
// to undo or redo it returns without a report. The call itself is not logged.
void THostLog::UndoRedo(bool undo)
{
    TUndoBasisObject *record = undo ? Song.UndoStore.PopUndo() : Song.UndoStore.PopRedo();
    if (!record)
        return;
    // The tape's own records have their own apply function; the others go through the general one.
    if (RunsTapeUndo(*record))
        ApplyTapeUndo(Song, *record, undo);
    else
        ApplyUndoRecord(*record, Song, Song, undo, {});
    // The report comes after the record is applied, so listeners that read the song find its new
    // state.
    Song.Changes.Publish(ChangeOfRecord(Song, *record, undo ? TSongChangeCause::Undo : TSongChangeCause::Redo));
}

void THostLog::LocatePlayer(int32_t tick)
{
    // PlayPosition returns this tick from now on, as if the player had gone there.
    Position = tick;
    Calls.push_back("Locate " + std::to_string(tick));
}

void THostLog::SendLoopStart(int32_t loopStart)
{
    Calls.push_back("LoopStart " + std::to_string(loopStart));
}

std::vector<std::string> &PanelLog()
{
    // Created at the first call and kept until the process ends. Nothing here empties it, so a
    // test that compares the whole log has to clear it first.
    static std::vector<std::string> log;
    return log;
}

void RegisterLoggingPanels(std::vector<uint8_t> without)
{
    for (uint8_t number : PanelNumbers) {
        if (std::find(without.begin(), without.end(), number) != without.end()) {
            // A null factory also replaces one that an earlier test registered under this number.
            RegisterTapePanel(number, nullptr);
            continue;
        }
        // The number is captured by value because the factory runs after the loop variable is
        // gone.
        RegisterTapePanel(number, [number](QWidget *parent, TTapeForm &) {
            return std::make_unique<TLogPanel>(parent, number);
        });
    }
}

void UnregisterPanels()
{
    for (uint8_t number : PanelNumbers)
        RegisterTapePanel(number, nullptr);
}

TBoxAnswers::TBoxAnswers(std::vector<int> answers) : answers_(std::move(answers)), timer_(new QTimer)
{
    // The handler keeps a pointer to this object, polls for the program's current message box and
    // leaves hidden ones alone.
    QObject::connect(timer_, &QTimer::timeout, [this] {
        TWOXMessageDlg *box = WOXMessageDlg;
        if (!box || !box->isVisible() || box->property("answered").toBool())
            return;
        // The mark sits on the box itself, so a later tick that still finds it visible doesn't
        // answer it twice.
        box->setProperty("answered", true);
        // A second text is joined with "#": "Delete" and "Bar 3" are kept as "Delete#Bar 3".
        shown_.push_back(FromQString(box->Text1->text() +
                                     (box->Text2->text().isEmpty() ? QString() : "#" + box->Text2->text())));
        // The box was counted just above, so the first one reads answers_[0]. With two answers
        // given, a third box makes shown_ three long and gets 2, closed.
        const int answer = shown_.size() <= answers_.size() ? answers_[shown_.size() - 1] : 2;
        if (answer == 2)
            box->reject();
        else
            box->done(answer);
    });
    timer_->start(5);
}

TBoxAnswers::~TBoxAnswers()
{
    // Deleting the timer ends the connection, so no tick can reach the destroyed object.
    delete timer_;
}

std::vector<std::string> BoxesOfEveryEnabledButton(QWidget &root)
{
    // With no answers listed, each message box is recorded and then closed.
    TBoxAnswers boxes({});
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        // Message boxes are left to the answering object above; rejecting them here could close
        // one before its text is kept.
        if (dialog && dialog != WOXMessageDlg)
            dialog->reject();
        if (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
    });
    closer.start(5);
    // A click may delete other buttons, and QPointer turns null when that happens.
    std::vector<QPointer<QWidget>> buttons;
    for (QWidget *w : root.findChildren<QWidget *>())
        if (qobject_cast<QAbstractButton *>(w) || qobject_cast<TC2_SpeedBttn *>(w))
            buttons.emplace_back(w);
    // Enabled and visible are asked just before the click, since earlier clicks may have changed
    // them. Buttons created by a click are not in the list.
    for (const QPointer<QWidget> &button : buttons)
        if (button && button->isEnabled() && button->isVisible())
            QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    return boxes.Shown();
}

std::unique_ptr<TTapeSong> OpenScore(const std::string &name)
{
    TOpenedFile opened = OpenAnyFile(std::string(SONAVIA_SCORES_DATA) + "/" + name);
    // A failure is noted but doesn't stop the test, so callers must check for a null song.
    EXPECT_TRUE(opened.Song) << opened.Error;
    if (opened.Song)
        TickerResolution.SetPPQ(opened.Song->ppQTickerRes);
    return std::move(opened.Song);
}

std::string SongText(TTapeSong &song)
{
    return SongTextOf(song);
}

std::string FirstDifference(const std::string &a, const std::string &b)
{
    // Texts that differ only in a final newline pass this test but still end as "no difference"
    // below, so callers decide with == and use this function for the message.
    if (a == b)   // the usual answer, without copying both texts into streams
        return "no difference";
    std::istringstream x(a), y(b);
    std::string lineA, lineB;
    for (int number = 1;; ++number) {
        const bool moreA = bool(std::getline(x, lineA)), moreB = bool(std::getline(y, lineB));
        if (!moreA && !moreB)
            return "no difference";
        if (!moreA || !moreB || lineA != lineB)
            return "line " + std::to_string(number) + ": '" + (moreA ? lineA : "<end>") + "' / '" +
                   (moreB ? lineB : "<end>") + "'";
    }
}

}  // namespace tapetest
