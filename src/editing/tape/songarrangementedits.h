#pragma once
// The arrangement's edits on the song through the editing operations: parts
// moved, copied (merged into parts they land in), drawn, resized, pasted,
// cut, deleted, transposed and renamed; tracks moved, copied, pasted,
// deleted and transposed. The part and track clips are shared by every
// arrangement of the program and keep the resolution they were taken at.
#include "editing/tape/arrangementedits.h"

#include <memory>
#include <vector>

class TInPartClip;
class TPart;
class TTrackHeader;

// A part in the part clip: its place beside the clip's first track and bar.
struct TClippedPart {
    int TrackOffset = 0;
    int32_t BarOffset = 0;
    std::unique_ptr<TInPartClip> Clip;
};

// The sequencer's clips: parts with their tracks' settings, a track with its parts.
struct TArrangementClips {
    std::vector<TClippedPart> Parts;
    int FirstTrack = -1;   // the track the parts were taken from that the offsets count from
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
    int ClipTrack() const override;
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
    // The parts into the part clip, placed from the top track and first bar of them.
    void ClipParts(TTapeSong &song, const std::vector<TSelected> &parts);
    std::unique_ptr<TUndoBasisObject> DeleteParts(TTapeSong &song, const std::vector<TSelected> &parts,
                                                  int32_t text);
    int AskUser(int32_t caption, int32_t text, uint8_t kind) const;
    std::unique_ptr<TUndoBasisObject> MergeSelectedParts(TTapeSong &song, int trackDelta, int32_t barDelta,
                                                         bool copy);
    std::unique_ptr<TUndoBasisObject> TransposeParts(TTapeSong &song, const std::vector<TSelected> &parts,
                                                     int32_t text);
    std::unique_ptr<TUndoBasisObject> DeleteSelectedTracks(TTapeSong &song);

    TArrangementClips &clips_;
};
