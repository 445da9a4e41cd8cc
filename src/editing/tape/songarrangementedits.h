#pragma once
// The arrangement's edits on the song through the editing operations: parts
// moved, copied (merged into parts they land in), drawn, resized, pasted,
// cut, deleted, transposed and renamed; tracks moved, copied, pasted,
// deleted and transposed. The part and track clips are shared by every
// arrangement of the program and keep the resolution they were taken at.
#include "editing/tape/arrangementedits.h"

#include <vector>

class TInPartClip;
class TPart;
class TTrackHeader;

// The sequencer's clips: a part with its track's settings, a track with its parts.
struct TArrangementClips {
    std::unique_ptr<TInPartClip> Part;
    std::unique_ptr<TTrackHeader> Track;
    int32_t TrackTicksPerQuarter = 0;
    // The program's clips.
    static TArrangementClips &Shared();
};

class TSongArrangementEdits : public TArrangementEdits {
public:
    explicit TSongArrangementEdits(TArrangementClips &clips = TArrangementClips::Shared());
    ~TSongArrangementEdits() override;
    std::unique_ptr<TUndoBasisObject> MoveSelectedParts(TTapeSong &song, int trackDelta, int32_t barDelta,
                                                        bool copy) override;
    std::unique_ptr<TUndoBasisObject> NewPart(TTapeSong &song, int track, int32_t fromTick, int32_t lastTick,
                                              int32_t startBar, int32_t bars) override;
    std::unique_ptr<TUndoBasisObject> ResizeSelectedParts(TTapeSong &song, int32_t barDelta) override;
    std::unique_ptr<TUndoBasisObject> PasteClip(TTapeSong &song, int32_t bar, int track) override;
    int32_t ClipPartLength() const override;
    bool PartClipFits(const TTapeSong &song) override;
    std::unique_ptr<TUndoBasisObject> MoveTrack(TTapeSong &song, int source, int target, bool copy) override;
    std::unique_ptr<TUndoBasisObject> PartCommand(TTapeSong &song, int button, const std::string &name) override;
    std::unique_ptr<TUndoBasisObject> TrackCommand(TTapeSong &song, int button, int track) override;
    bool HasTrackClip() const override;

private:
    struct TSelected {
        int Track;
        TPart *Part;
    };
    static std::vector<TSelected> SelectedParts(TTapeSong &song);
    int AskUser(int32_t caption, int32_t text, uint8_t kind) const;
    std::unique_ptr<TUndoBasisObject> MergeSelectedParts(TTapeSong &song, int trackDelta, int32_t barDelta,
                                                         bool copy);
    std::unique_ptr<TUndoBasisObject> TransposeParts(TTapeSong &song, const std::vector<TSelected> &parts,
                                                     int32_t text);
    std::unique_ptr<TUndoBasisObject> DeleteSelectedTracks(TTapeSong &song);

    TArrangementClips &clips_;
};
