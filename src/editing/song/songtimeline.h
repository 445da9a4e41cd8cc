#pragma once
// The time signature of a range of bars or of the whole song changed, and
// time inserted into or removed from the song's global lists alone. Each
// keeps what it replaced in one record (Kind 1) that exchanges it with the
// song's at every application, so undo gives the song back exactly and redo
// the edited one. A changed bar count moves the bar numbers of later parts,
// key changes and the arrangements' shown bars with it; the ticks of every
// event stay. GUI thread only.
#include <cstdint>
#include <memory>

class TTapeSong;
class TUndoBasisObject;

// The length the insert and delete bars dialog returns for the whole song.
inline constexpr int32_t WholeSongLength = 1658880000;

// The bars from startTick (a bar line) over length ticks (up to a bar line,
// a whole number of bars of the signature, numerator + 256 x denominator)
// get the signature; the bars after keep theirs (a field at the range's end
// only goes when it has the new signature). Compound text 13210; null when
// the range or signature does not fit (nothing changed then). The caller
// first asks TTapeSong::CanChangeBars whether the parts accept it.
std::unique_ptr<TUndoBasisObject> DoChangeTaktartRange(TTapeSong &song, int32_t startTick, int32_t length,
                                                       uint16_t signature);
// The whole song gets the one signature; a track with a single part has that
// part widened to whole bars of the new signature. Compound text 13210.
std::unique_ptr<TUndoBasisObject> DoChangeTaktartSong(TTapeSong &song, uint16_t signature);
// amount > 0 inserts that many ticks at the tick into the tempo map, chords,
// karaoke texts, meta and system exclusive events of the song (SubKind 30,
// text 13262); amount < 0 removes -amount ticks there (SubKind 31, text
// 13261), the tempo in force after them staying in force. Time signatures,
// keys and arrangements stay. A single Kind 1 record, not a compound; null
// for amount 0, a tick below 0 or a song that would leave 32-bit ticks.
std::unique_ptr<TUndoBasisObject> DoShiftGlobalCtrl(TTapeSong &song, int32_t tick, int32_t amount);
