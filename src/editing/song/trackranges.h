#pragma once
// Spans of time inside one track or part: removed, cleared or opened, and
// copied bars pasted into a track. Each operation changes the track's parts
// and their events in place and records them as one exchange of the track's
// parts from the span on (Kind 3 SubKind 17), with the track's header when
// it sets an unused track up: undo gives the parts back exactly.
//
// Ticks are song ticks; bars count from 1 unless said otherwise.
// GUI thread only.
#include <cstdint>
#include <vector>

class TPart;
class TPartClip;
class TTapeSong;
class TUndoBasisObject;

// Removes [startTick, startTick + ticks) from the part: notes sounding
// across either end are cut there, then RemovePartRangeContent.
void DoDeletePartRange(TUndoBasisObject &compound, TTapeSong &song, int32_t track, bool removeTime, bool keepSymbols,
                       int32_t ticks, int32_t startTick, TPart &part);
// The part's notes, controllers and system exclusive messages in
// [tick, tick + ticks), its symbols and lyrics too unless keepSymbols; with
// removeTime (and not keepSymbols) the span is closed inside the part.
void RemovePartRangeContent(TUndoBasisObject &compound, TTapeSong &song, int32_t track, bool removeTime,
                            bool keepSymbols, int32_t ticks, int32_t tick, TPart &part);
// The span [startTick, startTick + ticks) of the track: inside one part its
// events go (with deleteSpan and recordTime the part also closes the span and
// loses the bars); across parts the parts inside it are split off and
// deleted. With deleteSpan later parts move earlier by ticks and bars.
// Nothing outside tracks 1 to 64 or on a track without parts.
void DoDeleteTrackRange(TUndoBasisObject &compound, TTapeSong &song, int32_t track, bool recordTime,
                        bool deleteSpan, int32_t ticks, int32_t startTick, int32_t bars);
// Opens ticks at the tick inside the part, which grows by what its events
// then need beyond its end (up to the next part). False, nothing changed,
// when the track leaves too little room.
bool DoInsertPartGap(TUndoBasisObject &compound, TTapeSong &song, int32_t track, int32_t ticks, int32_t tick,
                     int32_t bars, int32_t bar, TPart &part);
// Empty bars in one track: parts from the tick on move later; a part holding
// the tick grows and opens the span there, otherwise the last part before
// the tick grows by the bars.
void DoInsertEmptyBarsInTrack(TUndoBasisObject &compound, TTapeSong &song, int32_t track, int32_t ticks,
                              int32_t tick, int32_t bars);
// The clip repetitions times at the bar into the part: mode 0 inserts (with
// openGap the span is opened first; false and nothing changed when it cannot
// be), 1 mixes with the events there, 2 replaces the notes, controllers and
// system exclusive messages there.
bool DoPasteBarsToTrack(TUndoBasisObject &compound, TTapeSong &song, int32_t track, int mode, bool openGap,
                        const TPartClip &clip, int32_t repetitions, int32_t bar, TPart &part);
// The clip's notes, controllers, symbols and system exclusive messages (and
// lyrics with withLyrics) repetitions times from the tick into the part.
void PasteClipEvents(TUndoBasisObject &compound, TTapeSong &song, int32_t track, bool withLyrics,
                     int32_t repetitions, int32_t tick, const TPartClip &clip, TPart &part);
// Pastes into the part holding the tick, or into a part "Clip" made from the
// bar over the bars first.
void PasteTrackClipAt(TUndoBasisObject &compound, TTapeSong &song, int32_t track, const TPartClip &clip,
                      int32_t repetitions, int32_t length, int32_t tick, int32_t bars, int32_t bar);
// The clip pasted at the bar of the track: an unused track (or one without
// parts) is set up from the clip first; without a part at the bar a part
// "Clip" (beat style 1) over the whole bars the paste reaches is made. The
// part pasted into, or null outside tracks 1 to 64.
TPart *PasteClipIntoTrackAtBar(TUndoBasisObject &compound, TTapeSong &song, int32_t track, bool withLyrics,
                               const TPartClip &clip, int32_t repetitions, int32_t length, int32_t bar);

// The bar commands on staves: [tick, tick + length) (bars of them) deleted
// from, or opened as empty bars in, each of the tracks; with staffIndex >= 0
// (one staff of the arrangement) that staff's free texts and symbols lose or
// open the span with it. The insert is false, nothing recorded, when no
// track took the bars.
void DoDeleteStaffBars(TUndoBasisObject &record, TTapeSong &song, const std::vector<int32_t> &tracks,
                       int32_t arrangement, int32_t staffIndex, int32_t length, int32_t tick, int32_t bars);
bool DoInsertStaffBars(TUndoBasisObject &record, TTapeSong &song, const std::vector<int32_t> &tracks,
                       int32_t arrangement, int32_t staffIndex, int32_t length, int32_t tick, int32_t bars);
