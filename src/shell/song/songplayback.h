#pragma once
// The song window on the MIDI engine: the range it plays (the play block),
// Play, the start after the pre-roll, Stop and Record, Back to start, the
// metronome, step input and remote keys, the snapshot the engine plays
// rebuilt while the song changes, and the take merged into the song as one
// undo step. The transport state (playing, stopping, recording, step mode)
// is kept here; the main window's transport sets and asks it.
#include <cstdint>
#include <memory>

class TSongForm;
struct TPlayRange;
struct TSongPlayState;

class TSongPlayback {
public:
    explicit TSongPlayback(TSongForm &form);
    ~TSongPlayback();

    // ---- Transport state ----
    bool Playing() const { return playing_; }
    void SetPlaying(bool playing) { playing_ = playing; }
    uint8_t StepMode() const { return stepMode_; }
    void SetStepMode(uint8_t mode) { stepMode_ = mode; }
    // Stopped and not yet released by the main window's wait timer.
    bool Stopping() const { return stopped_; }
    void EndStopping() { stopped_ = false; }
    bool Recording() const { return recordState_ != 0; }

    // ---- The play block ----
    // The range the engine plays: InitPlayBlock sets the fixed fields and
    // returns the end tick; FillPlayBlock the start, the end (-1 the song's
    // last tick) and the loop of the tape view's locators.
    int32_t InitPlayBlock();
    void FillPlayBlock(int32_t start, int32_t end);
    const TPlayRange &PlayBlock() const;

    // ---- Play, stop and record ----
    // Prepares the engine at the tick; the main window starts it after its pre-roll.
    void Play(int32_t tick);
    void StartAfterPreroll(bool sendTimeCode);
    void StopEngine();
    // start false: the record state ends. Otherwise recording starts at the
    // tick rounded to the nearest beat; false (and a message naming why) when
    // the engine refuses.
    bool Record(int32_t tick, bool start);
    bool CheckRecordStart();
    // The finished take into the song as one undo step; then the engine's
    // take is released. False when nothing was taken over.
    bool TakeOverRecording();
    // The song changed while playing: the engine gets a new snapshot once per
    // turn of the event loop.
    void ScheduleSnapshotUpdate();
    // A track muted or soloed while playing: the same (the main timer asks).
    void FollowTrackChanges();

    // ---- Back to start, metronome, step input ----
    int32_t BackToStartPosition();
    void SetMetronome(bool on);
    void SetStepRecording(uint8_t mode);
    void HandleStepKey(uint32_t packed);

private:
    TSongForm &form_;
    bool playing_ = false;
    bool stopped_ = false;
    uint8_t recordState_ = 0;
    uint8_t stepMode_ = 0;
    int recordStaff_ = -1;
    bool firstBackToStart_ = true;
    std::shared_ptr<TSongPlayState> play_;
};
