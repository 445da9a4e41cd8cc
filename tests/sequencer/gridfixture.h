#pragma once
// What the note grid tests share: an owner form that records every edit of
// a grid as one undo step of the song's store and logs the calls, and the
// part's notes, marks and saved bytes as text.
#include "document/files/songfile.h"
#include "document/song.h"
#include "editing/undoapply.h"
#include "foundation/stream.h"
#include "foundation/valuestream.h"
#include "platform/canvas/recordingcanvas.h"
#include "platform/canvas/surfaces.h"
#include "sequencer/noteeditor/notegrid.h"
#include "sequencer/notegridundo.h"
#include "editing/tape/tapeundo.h"
#include "song/document/undostore.h"
#include "song/events/midimsg.h"
#include "song/instruments/instrlibfiles.h"
#include "support/songtext.h"

#include <cmath>
#include <iterator>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace gridtest {

// The form around the grids as the tests need it: every edit recorded as one
// undo step of the song's store; the calls logged.
class TKgOwner : public TNoteGridOwner {
public:
    explicit TKgOwner(TTapeSong &song) : Song(song), library_(CreateGMInstrLib("", "test.lbr")) {}

    const TInstrLib *Library() const override { return library_.get(); }
    TInstrLib &OwnLibrary() { return *library_; }
    void SelectionChanged() override { Calls.push_back("Selection"); }
    void SelectionCleared() override { Calls.push_back("Cleared"); }
    void ShowKey(int key, bool on) override { Calls.push_back("Key " + std::to_string(key) + (on ? " on" : " off")); }
    void KeyOff(int key) override { Calls.push_back("KeyOff " + std::to_string(key)); }
    void OpenPartAt(const TPart *, int track, int32_t tick) override
    {
        Calls.push_back("OpenPart " + std::to_string(track) + " " + std::to_string(tick));
    }
    void ScrollToBar(int32_t position) override
    {
        if (Grid)
            Grid->SetStartBar(position + 1);
    }
    void ScrollToRow(int32_t row) override
    {
        if (Grid)
            Grid->SetTopRow(row);
    }
    void ReplaceNotes(uint8_t kind, int track, TNoteList newNotes, TNoteList oldNotes, const TPart *part) override
    {
        Calls.push_back("Replace " + std::to_string(kind) + " " + std::to_string(newNotes.size()) + " " +
                        std::to_string(oldNotes.size()));
        Record(track, part, newNotes, oldNotes);
    }
    void NoteEdit(int action, uint8_t kind, bool device, TNoteList list, const TPart *part, int track) override
    {
        Calls.push_back("NoteEdit " + std::to_string(action) + " " + std::to_string(kind) + " " +
                        std::to_string(list.size()));
        const int32_t last = list.empty() ? 0 : list.back()->StartTick;
        if (action == neInsert)
            Record(track, part, list, {});
        else
            Record(track, part, {}, list);
        if (action == neDelete && device && Grid) {
            Grid->NotesChanged();
            SelectNoteAfterDeletion(*Grid, last);
        }
    }
    // Undo or redo of the newest step; false when there is none.
    bool Step(bool undo)
    {
        TUndoBasisObject *record = undo ? Song.UndoStore.PopUndo() : Song.UndoStore.PopRedo();
        if (!record)
            return false;
        // As the song window runs them: the tape view's own records, then the table.
        if (RunsTapeUndo(*record))
            ApplyTapeUndo(Song, *record, undo);
        else
            ApplyUndoRecord(*record, Song, Song, undo, {});
        if (Grid)
            Grid->NotesChanged();
        return true;
    }

    TTapeSong &Song;
    TFirstGridWindow *Grid = nullptr;
    std::vector<std::string> Calls;
    int Steps = 0;

private:
    void Record(int track, const TPart *part, const TNoteList &newNotes, const TNoteList &oldNotes)
    {
        if (auto record = ReplacePartNotes(Song, track, *part, newNotes, oldNotes)) {
            Song.UndoStore.Push(std::move(record));
            ++Steps;
        }
    }
    std::unique_ptr<TInstrLib> library_;
};

// The song as its saved text, for comparing states. The text form holds
// every value of the song (the binary form leaves some out), and a song
// without a score arrangement writes it as it is: the binary writer would
// build the default arrangement of a large song on a copy for every state.
inline std::string KgBytes(TTapeSong &song)
{
    return SongTextOf(song);
}

// Where two saved songs differ first: the line and both sides of it.
inline std::string KgDiff(const std::string &a, const std::string &b)
{
    if (a == b)
        return "same";
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    const size_t start = a.rfind('\n', i == 0 ? 0 : i - 1);
    const size_t from = start == std::string::npos ? 0 : start + 1;
    const auto line = [&](const std::string &s) { return s.substr(from, s.find('\n', from) - from); };
    return "differ at line " + std::to_string(std::count(a.begin(), a.begin() + std::ptrdiff_t(from), '\n') + 1) +
           ": '" + line(a) + "' / '" + line(b) + "'";
}

// The notes of the part as "start-end:key" in order.
inline std::string KgNotes(TFirstGridWindow &grid)
{
    std::string text;
    for (const TNoteSpan &s : grid.Spans().All())
        text += (text.empty() ? "" : " ") + std::to_string(s.Start) + "-" + std::to_string(s.End) + ":" +
                std::to_string(s.Key);
    return text;
}

inline std::string KgMarks(TFirstGridWindow &grid)
{
    std::string text;
    for (const TGridMark &m : grid.MarkedNotes())
        text += (text.empty() ? "" : " ") + std::to_string(m.Start) + ":" + std::to_string(m.Key);
    return text;
}

// No two notes of a key overlap.
inline ::testing::AssertionResult KgApart(TFirstGridWindow &grid)
{
    std::map<int, int32_t> lastEnd;
    for (const TNoteSpan &s : grid.Spans().All()) {
        auto it = lastEnd.find(s.Key);
        if (it != lastEnd.end() && s.Start < it->second)
            return ::testing::AssertionFailure() << "key " << int(s.Key) << " overlaps at " << s.Start << ": "
                                                 << KgNotes(grid);
        lastEnd[s.Key] = std::max(it == lastEnd.end() ? INT32_MIN : it->second, s.End);
    }
    return ::testing::AssertionSuccess();
}

// What a window paints, recorded, and painted at a pixel ratio.
inline std::string KgRecorded(TFirstWindow &w)
{
    TRecording_Canvas canvas;
    w.PaintAll(canvas);
    return canvas.Text();
}

inline QImage KgPainted(TFirstWindow &w, double ratio)
{
    QImage image(QSize(w.width(), w.height()) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    TBitmap_Canvas canvas(&image);
    w.PaintAll(canvas);
    canvas.EndPaint();
    return image;
}

// Undoes every step back to the first state (or as deep as the store
// keeps), comparing each saved song, then redoes them all.
inline ::testing::AssertionResult KgUndoRedoAll(TKgOwner &owner, std::vector<std::string> states)
{
    const size_t depth = size_t(owner.Song.UndoStore.MaxDepth());
    if (states.size() - 1 > depth)
        states.erase(states.begin(), states.end() - std::ptrdiff_t(depth + 1));
    for (size_t i = states.size() - 1; i > 0; --i) {
        if (!owner.Step(true))
            return ::testing::AssertionFailure() << "no step to undo to " << i - 1;
        if (KgBytes(owner.Song) != states[i - 1])
            return ::testing::AssertionFailure() << "undo to " << i - 1 << ": " << KgDiff(KgBytes(owner.Song), states[i - 1]);
    }
    for (size_t i = 1; i < states.size(); ++i) {
        if (!owner.Step(false))
            return ::testing::AssertionFailure() << "no step to redo to " << i;
        if (KgBytes(owner.Song) != states[i])
            return ::testing::AssertionFailure() << "redo to " << i << ": " << KgDiff(KgBytes(owner.Song), states[i]);
    }
    return ::testing::AssertionSuccess();
}

// The step of the zoom ladder of the note grids a zoom stands on: the index
// of the pixels a quarter takes among 5 (coarsest) to 200 (finest); -1 off it.
inline int ZoomRung(double ticksPerPixel, int32_t ppq)
{
    static constexpr double Ladder[] = {5, 6.4, 8, 10, 12.5, 16, 20, 25, 32, 40, 50, 64, 80, 100, 128, 160, 200};
    const double pixels = ppq / ticksPerPixel;
    for (size_t i = 0; i < std::size(Ladder); ++i)
        if (std::abs(pixels - Ladder[i]) < 1e-6 * Ladder[i])
            return int(i);
    return -1;
}

}  // namespace gridtest
