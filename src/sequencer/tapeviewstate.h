#pragma once
// The entries of a song's view state that the tape view and its arrangement
// keep, by what they mean. The record lives in the song (not in its file);
// the first three are kept in the settings from one session to the next.
// Windows read them from the song they hold const and change them through
// KeepViewState (editing/windowstate.h).
#include "song/document/songviewstate.h"

#include <cstdint>

inline bool &EventListOpen(TSongViewState &s) { return s.SwitchA; }
inline bool EventListOpen(const TSongViewState &s) { return s.SwitchA; }
inline bool &SplitOpen(TSongViewState &s) { return s.SwitchB; }
inline uint8_t &SplitKind(TSongViewState &s) { return s.ModeB; }
// Set once the arrangement stored its state.
inline int32_t &ArrangementStored(TSongViewState &s) { return s.Values1[0]; }
inline int32_t ArrangementStored(const TSongViewState &s) { return s.Values1[0]; }
// The first track row shown, from 1.
inline int32_t &TopTrackRow(TSongViewState &s) { return s.Values2[0]; }
inline int32_t TopTrackRow(const TSongViewState &s) { return s.Values2[0]; }
// The lane of the global-controller panel: 1 mixer, 2 tempo, 3 karaoke, 4 chords, 5 other.
inline int32_t &GlobalCtrlLane(TSongViewState &s) { return s.Values2[1]; }
inline int32_t GlobalCtrlLane(const TSongViewState &s) { return s.Values2[1]; }
inline uint8_t &TrackPaletteShown(TSongViewState &s) { return s.Byte1; }
inline uint8_t TrackPaletteShown(const TSongViewState &s) { return s.Byte1; }
inline TViewStatePoint &TrackPalettePlace(TSongViewState &s) { return s.Point1; }
inline const TViewStatePoint &TrackPalettePlace(const TSongViewState &s) { return s.Point1; }
inline uint8_t &PartPaletteShown(TSongViewState &s) { return s.Byte2; }
inline uint8_t PartPaletteShown(const TSongViewState &s) { return s.Byte2; }
inline TViewStatePoint &PartPalettePlace(TSongViewState &s) { return s.Point2; }
inline const TViewStatePoint &PartPalettePlace(const TSongViewState &s) { return s.Point2; }
// The song's current track (-1 none) and the index of its current part (-1 none).
inline int32_t &CurrentTrackNr(TSongViewState &s) { return s.Values3[0]; }
inline int32_t CurrentTrackNr(const TSongViewState &s) { return s.Values3[0]; }
inline int32_t &CurrentPartIndex(TSongViewState &s) { return s.Values3[1]; }
inline int32_t CurrentPartIndex(const TSongViewState &s) { return s.Values3[1]; }
// What the score panel handed over when it closed.
inline int32_t &ScorePanelState(TSongViewState &s) { return s.Value4; }
inline int32_t ScorePanelState(const TSongViewState &s) { return s.Value4; }
// The note editor's two controller-view bytes.
inline uint8_t &ControlView1(TSongViewState &s) { return s.LevelByte; }
inline uint8_t ControlView1(const TSongViewState &s) { return s.LevelByte; }
inline uint8_t &ControlView2(TSongViewState &s) { return s.Byte4; }
inline uint8_t ControlView2(const TSongViewState &s) { return s.Byte4; }
// The band tool window was open (1) when its panel closed, and its place.
inline uint8_t &BandToolShown(TSongViewState &s) { return s.LastByte; }
inline uint8_t BandToolShown(const TSongViewState &s) { return s.LastByte; }
inline TViewStatePoint &BandToolPlace(TSongViewState &s) { return s.LastPoint; }
inline const TViewStatePoint &BandToolPlace(const TSongViewState &s) { return s.LastPoint; }
