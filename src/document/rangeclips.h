#pragma once
// What the song's range copies put into a song-range clip besides its part
// clips: the symbols and texts of one print track, ticks relative to the
// range start, kept in the clip's print-track clip list.
#include "foundation/woxlist.h"
#include "layout/printtrack.h"

class TTapeClip;

class TPrintTrackRangeClip : public TWoxObject {
public:
    TPrintTrackClip Clip;
};

// The print-track clips of a song-range clip, in the order they were added.
int PrintTrackClipCount(const TTapeClip &clip);
const TPrintTrackRangeClip &PrintTrackClipAt(const TTapeClip &clip, int index);

// The copy settings of a range copy: mode 18 (one score track) reads the
// one-track ids, every other mode the several-tracks ids.
struct TRangeCopySettings {
    bool Notes = true;       // notes, controllers, system exclusive
    bool Symbols = true;     // print-track and score symbols
    bool Chords = true;      // the song's chord texts
    bool Texts = true;       // lyric and karaoke texts
    int32_t TextMode = 0;    // 0 all, 2..7 one kind
    bool PrintTexts = true;  // the print track's free texts
    bool ScoreSymbols = true;   // the score's own symbols, in every mode
    static TRangeCopySettings ForMode(int copyMode);
};

// The song bar copy settings.
struct TBarCopySettings {
    bool Parts = true, Karaoke = true, Chords = true, Metas = true, Sysex = true, GlobalCtrls = true, Keys = true;
    int32_t TextMode = 0;
    static TBarCopySettings Read();
};
