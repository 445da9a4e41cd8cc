#pragma once
// The arrangement's edits on the song through the editing operations. A
// part drawn in a track is built; the other edits come with the part and
// track operations and refuse (no record) until then.
#include "sequencer/arrangementedits.h"

class TSongArrangementEdits : public TArrangementEdits {
public:
    std::unique_ptr<TUndoBasisObject> MoveSelectedParts(TTapeSong &song, int trackDelta, int32_t barDelta,
                                                        bool copy) override;
    std::unique_ptr<TUndoBasisObject> NewPart(TTapeSong &song, int track, int32_t fromTick, int32_t lastTick,
                                              int32_t startBar, int32_t bars) override;
    std::unique_ptr<TUndoBasisObject> ResizeSelectedParts(TTapeSong &song, int32_t barDelta) override;
    std::unique_ptr<TUndoBasisObject> PasteClip(TTapeSong &song, int32_t bar, int track) override;
    int32_t ClipPartLength() const override { return -1; }
    std::unique_ptr<TUndoBasisObject> MoveTrack(TTapeSong &song, int source, int target, bool copy) override;
    std::unique_ptr<TUndoBasisObject> PartCommand(TTapeSong &song, int button, const std::string &name) override;
    std::unique_ptr<TUndoBasisObject> TrackCommand(TTapeSong &song, int button, int track) override;
    bool HasTrackClip() const override { return false; }
};
