#pragma once
// Bars of the song-range clip pasted into the whole song, in the three paste
// modes: inserted (later bars move), over the song mixing with what is there,
// or over the song replacing what lies in the pasted bars. One undo step:
// the inserted time is a bar record (Kind 1 SubKind 28), an unused track set
// up for its clip keeps its header (Kind 2 SubKind 4), and the pasted content
// is a record that holds the replaced parts and lists whole and exchanges
// them at every application, so undo gives the song back exactly.
// GUI thread only.
#include <cstdint>
#include <memory>
#include <string>

class TTapeClip;
class TTapeSong;
class TUndoBasisObject;

enum class TBarPasteMode : int32_t { Insert = 0, Mix = 1, Replace = 2 };

// Why a paste was refused (empty when it was not).
struct TBarPasteCheck {
    std::string Reason;
    bool Ok() const { return Reason.empty(); }
};

// The clip's bars as the song's bars count them: whole bars of each of its
// time-signature fields (the song's signature at the bar when the clip has
// none). 0 for an empty clip.
int32_t ClipBarCount(const TTapeClip &clip, uint16_t signatureAtBar, int32_t ticksPerQuarter);

// Checks the paste without changing anything: a clip with content at the
// song's resolution, bar from 1 up to the bar after the song's last, a count
// from 1, and a song that still fits 32-bit ticks afterwards.
TBarPasteCheck CheckPasteBarsToSong(TTapeSong &song, const TTapeClip &clip, int32_t repetitions, int32_t bar,
                                    TBarPasteMode mode);

// The clip repetitions times from the start of bar (from 1); text 13213.
// Every track clip with content goes into one part of its track covering
// the pasted bars and the parts it meets; the clip's tempo, key, meta,
// system exclusive, karaoke and chord entries join the song's lists, and
// what was in force after the pasted bars stays in force there. Insert mode
// also inserts the clip's time-signature fields. Null when refused (see
// CheckPasteBarsToSong); nothing changed then.
std::unique_ptr<TUndoBasisObject> DoPasteBarsToSong(TTapeSong &song, const TTapeClip &clip, int32_t repetitions,
                                                    int32_t bar, TBarPasteMode mode);
