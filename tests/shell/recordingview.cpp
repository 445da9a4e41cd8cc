/*
 * Writes the calls a song window makes on its view into a log owned by the test, and swaps the
 * view factories so that the window creates these views by itself. The views of both kinds share
 * one log, so its lines also show the order of calls across them, with a prefix telling the kinds
 * apart.
 */
#include "recordingview.h"

#include "document/song.h"
#include "shell/song/songform.h"
#include "support/songchangetext.h"

#include <QKeyEvent>

TRecordingView::TRecordingView(int kind, QWidget *parent, std::vector<std::string> &log, const TTapeSong *song)
    : kind_(kind), widget_(new QWidget(parent)), log_(log)
{
    widget_->setObjectName(kind == 2 ? QStringLiteral("TapeView") : QStringLiteral("ScoreView"));
    if (song)
        heard_ = song->Changes.Subscribe(
            [this](const TSongChange &change) { Log("heard " + SongAspectText(change.What)); });
    Log("created");
}

TRecordingView::~TRecordingView()
{
    // Logged while the log reference is still in use, so the log must outlive the view. The widget
    // is deleted here through a plain pointer, so the view has to go before the widget's parent
    // does.
    Log("freed");
    delete widget_;
}

void TRecordingView::Log(const std::string &line)
{
    log_.push_back((kind_ == 2 ? "tape: " : "score: ") + line);
}

bool TRecordingView::BarSelection(bool &hasBars, bool &severalStaves) const
{
    hasBars = HasBars;
    severalStaves = Several;
    return Whole;
}

void TRecordingView::SetPosition(int32_t tick, bool playing, bool seek)
{
    Log("set position " + std::to_string(tick) + (playing ? " playing" : "") + (seek ? " seek" : ""));
}

int TRecordingView::MapHotKey(uint16_t key, int index)
{
    (void)key;
    // An index without an entry maps to itself: with only 5 to 9 in the map, 5 gives 9 and 6 stays
    // 6.
    const auto it = HotKeyMap.find(index);
    return it == HotKeyMap.end() ? index : it->second;
}

void TRecordingView::KeyDown(QKeyEvent &event)
{
    Log("key down " + std::to_string(event.key()));
}

void TRecordingView::KeyUp(QKeyEvent &event)
{
    Log("key up " + std::to_string(event.key()));
}

bool TRecordingView::StepCommand(int index, Qt::KeyboardModifiers)
{
    Log("step command " + std::to_string(index));
    return true;
}

void TRecordingView::StepNote(int32_t length, int value, bool explicitly)
{
    Log("step note " + std::to_string(length) + " " + std::to_string(value) + (explicitly ? " explicitly" : ""));
}

void TRecordingView::SetBandUndoButtons(bool undo, bool redo)
{
    Log(std::string("band undo ") + (undo ? "on" : "off") + " redo " + (redo ? "on" : "off"));
}

TRecordingViews::TRecordingViews(std::vector<std::string> &log, std::set<int> kinds, bool heard)
    : kinds_(std::move(kinds))
{
    // Registering hands back the factory it replaces, which is kept per kind for the destructor.
    // The new factory holds this and the log by reference, so both must live as long as it stays
    // registered.
    for (int kind : kinds_)
        previous_[kind] = RegisterSongView(kind, [this, &log, kind, heard](TSongForm &window, const TTapeSong &song) {
            auto view = std::make_unique<TRecordingView>(kind, &window, log, heard ? &song : nullptr);
            last_ = view.get();
            return view;
        });
}

TRecordingViews::~TRecordingViews()
{
    for (int kind : kinds_)
        RegisterSongView(kind, std::move(previous_[kind]));
}

void TRecordingHost::SetViewButtons(int kind)
{
    Log("view buttons " + std::to_string(kind));
}

bool TRecordingHost::CommandEnabled(const std::string &name) const
{
    const auto it = Enabled.find(name);
    return it != Enabled.end() && it->second;
}


