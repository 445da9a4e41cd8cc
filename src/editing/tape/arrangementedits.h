#pragma once
// The song edits the arrangement's gestures end in: parts moved, copied,
// drawn, resized and pasted, tracks moved or copied. Each checks before it
// changes anything and returns the step's undo record, or none when it
// refused (the song unchanged). The song editing operations provide them;
// until they are set, the arrangement's gestures change nothing.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// The numbers the palettes' buttons report.
enum TTrackPaletteButton : int {
    tpbProperties = 1, tpbExport = 2, tpbImport = 3, tpbCopy = 4, tpbInsert = 5, tpbDelete = 6, tpbTranspose = 7,
};
enum TPartPaletteButton : int {
    ppbCut = 1, ppbTransparent = 2, ppbMore = 3, ppbSplitVoices = 4, ppbGenerator = 5, ppbHarmoniser = 6,
    ppbCopy = 7, ppbInsert = 8, ppbDelete = 9, ppbTranspose = 10, ppbRename = 11, ppbNameChanged = 12,
    // Not a button: the marked parts cut to the part clip (the cut button splits them).
    ppbClipCut = 13,
};

class TInstrLib;
class TTapeSong;
class TUndoBasisObject;

class TArrangementEdits {
public:
    virtual ~TArrangementEdits();
    virtual std::unique_ptr<TUndoBasisObject> MoveSelectedParts(TTapeSong &song, int trackDelta, int32_t barDelta,
                                                                bool copy) = 0;
    // A part from the tick to the last tick, bars from 0.
    virtual std::unique_ptr<TUndoBasisObject> NewPart(TTapeSong &song, int track, int32_t fromTick, int32_t lastTick,
                                                      int32_t startBar, int32_t bars) = 0;
    virtual std::unique_ptr<TUndoBasisObject> ResizeSelectedParts(TTapeSong &song, int32_t barDelta) = 0;
    // The part clip at the bar (from 1) of the track.
    virtual std::unique_ptr<TUndoBasisObject> PasteClip(TTapeSong &song, int32_t bar, int track) = 0;
    // The track the part clip's top part was taken from; -1 without a clip.
    virtual int ClipTrack() const { return -1; }
    // The length in ticks of the part clip's first part; -1 without one.
    virtual int32_t ClipPartLength() const = 0;
    // Whether the part clip may be pasted into the song (the user told why not).
    virtual bool PartClipFits(const TTapeSong &) { return ClipPartLength() >= 0; }
    virtual std::unique_ptr<TUndoBasisObject> MoveTrack(TTapeSong &song, int source, int target, bool copy) = 0;
    // The part palette's cut, copy, insert, delete, transpose and rename
    // (TPartPaletteButton) and the cut to the clip on the selected parts;
    // name for rename.
    virtual std::unique_ptr<TUndoBasisObject> PartCommand(TTapeSong &song, int button, const std::string &name) = 0;
    // The track palette's copy, insert, delete and transpose (TTrackPaletteButton) on the track.
    virtual std::unique_ptr<TUndoBasisObject> TrackCommand(TTapeSong &song, int button, int track) = 0;
    virtual bool HasTrackClip() const = 0;

    // What the edits ask of their window: a message box by caption and text
    // id and kind (its result; none: refusals answer OK, questions Cancel),
    // the play position, and the semitones of a transposition (false when
    // the user cancelled; none: no transposition).
    std::function<int(int32_t caption, int32_t text, uint8_t kind)> Ask;
    std::function<int32_t()> PlayPosition;
    std::function<bool(int32_t &semitones)> AskTransposition;
};
