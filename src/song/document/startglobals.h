#pragma once
// The process-wide objects that outlive every window: the clipboards of parts,
// bars, tracks and band bars, the print-dialog state, the text tool's working
// list and the three default print-info records. InitStartGlobals creates
// them once at start; FreeStartGlobals frees them at program end. The
// notation libraries are held and freed by the notation layer (libraries.h).
#include "foundation/changehub.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TBandClip;
class TConfigFile;
class TInPartClip;
class TPartClip;
class TTapeClip;
class TTrackHeader;

// The default record a score arrangement is built from. Spacings are in the
// layout's length units.
struct TPrintInfos {
    std::string Name;
    double Scale = 1.0;
    int32_t TopSpacing = 0;
    int32_t SplitSpacing = 0;
    int32_t ChordSpacing = 0;
    int32_t BottomSpacing = 0;
    int32_t SystemDistance = 0;
    int32_t TextSpacing = 0;
    int32_t LineHeight = 0;
    bool ShowChords = false;
    bool ShowKaraoke = false;
    bool ShowLyrics = false;
};

// State of the print dialog between uses.
struct TPrintRange {
    bool PrintAll = true;
    int32_t FirstPage = -1;
    int32_t LastPage = -1;
    int32_t Copies = 1;
    int32_t Collate = 1;
};

constexpr int32_t ClipboardTrackCount = 64;

extern std::unique_ptr<TPartClip> PartClipboard;             // part ranges
extern std::unique_ptr<TTapeClip> SongBarsClipboard;         // bar ranges of the whole song
extern std::unique_ptr<TTapeClip> TrackRangeClipboard;       // ranges of selected score tracks
extern std::unique_ptr<TBandClip> BandBarsClipboard;         // band bars
extern std::unique_ptr<TTrackHeader> TrackHeaderClipboard;   // the sequencer's copied track; none at start
extern std::unique_ptr<TInPartClip> PartCopyClipboard;       // the sequencer's copied part; none at start
extern std::vector<std::string> TextToolList;                // working list of the score editor's text tool
extern TPrintRange PrintRange;
extern bool NewsPending;                                     // the start form fetches its news page once
extern TPrintInfos DefaultPrintInfos;                        // what a song builds its score data from
extern TPrintInfos BarPrintInfos;                            // system distance of the bar building
extern TPrintInfos StripPrintInfos;                          // the one-line score strip

// The records' start values.
TPrintInfos DefaultPrintInfosAtStart();
TPrintInfos BarPrintInfosAtStart();
TPrintInfos StripPrintInfosAtStart();

// Sets the print range, NewsPending, the four clipboards, an empty text-tool
// list and the three records. Only the first call acts.
void InitStartGlobals();
// Frees the clipboards, the text-tool list, the copied track and part and
// HotKeys, and resets the records. Initialisation may run again afterwards.
void FreeStartGlobals();

// The spacings and switches of DefaultPrintInfos from the settings (missing
// items are stored with their defaults); from SettingsFile when it exists.
void ReloadPrintInfoDefaults(TConfigFile &store);
void ReloadPrintInfoDefaults();

// Whoever puts something into a clip or empties one says so
// (NotifyClipsChanged); what pastes from the clips (the menus' paste items)
// asks again whether it may.
struct TClipsChange {};
TChangeHub<TClipsChange> &ClipsChanges();
void NotifyClipsChanged();
