#pragma once
// One note being entered with the mouse, the computer keyboard or a MIDI
// keyboard: where it goes, how it sounds and where its messages stand.
#include <cstdint>

class TMidiCounter;
class TMidiMsg;
class TPart;

struct TPlayMIDIMsgInfos {
    int32_t Key = 255;   // 255: no note
    int32_t Tick = 0;    // song ticks
    int32_t Track = -1;
    int32_t Length = 0;
    int32_t StepOffset = 0;
    TMidiCounter *OnCounter = nullptr;
    TMidiMsg *OnMessage = nullptr;
    int32_t OnIndex = -1;
    bool Created = false;
    TMidiCounter *OffCounter = nullptr;
    TMidiMsg *OffMessage = nullptr;
    int32_t OffIndex = -1;
    int32_t SendValue = 0;
    int32_t TrackOutput = 0;
    int32_t Voice = 0;
    bool BellowsChange = false;
    uint8_t Tab = 0;
    int32_t PrintTrack = -1;
    int32_t UnmappedKey = -1;
    int32_t ButtonValue = 0;
    TPart *Part = nullptr;
    uint8_t Velocity = 0, ReleaseVelocity = 0;
    int32_t LineIndex = -1;
};
