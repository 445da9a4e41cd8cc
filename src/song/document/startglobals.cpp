/*
 * Holds objects shared by the whole program and takes them through start, reload and shutdown.
 * InitStartGlobals builds the clipboards and loads the three print records, guarded by a flag that
 * FreeStartGlobals clears, so the pair can run repeatedly. The settings then overlay only
 * DefaultPrintInfos, so a reload has to come after initialisation or its values are overwritten.
 * Changes to the clips travel separately, through a hub that sends an empty message to its
 * subscribers.
 */
#include "song/document/startglobals.h"

#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/settingsids.h"
#include "song/document/banddata.h"
#include "song/document/clips.h"
#include "song/document/hotkeys.h"
#include "song/document/track.h"

namespace {

// Staff-system settings not in the catalogue yet, with the defaults of the
// staff-system options page.
constexpr int32_t SidStaffTop = 1630, StaffTopDefault = 85;
constexpr int32_t SidStaffBottom = 1631, StaffBottomDefault = 140;
constexpr int32_t SidStaffSplit = 1632, StaffSplitDefault = 160;
constexpr int32_t SidStaffChord = 1633, StaffChordDefault = 25;
constexpr int32_t SidStaffText = 1634, StaffTextDefault = 100;
constexpr int32_t SidShowKaraoke = 1670;   // default true
constexpr int32_t SidShowChords = 1671;    // default true
constexpr int32_t SidShowLyrics = 1672;    // default false

// True between InitStartGlobals and FreeStartGlobals; without it a second initialisation would
// replace filled clipboards with empty ones.
bool initialised = false;

// The seven integers run in the order of the struct's fields, and two swapped ones would still
// compile. Scale is fixed at 1.0 for every record built here.
TPrintInfos Record(const char *name, int32_t top, int32_t split, int32_t chord, int32_t bottom, int32_t system,
                   int32_t text, int32_t line, bool chords, bool karaoke, bool lyrics)
{
    TPrintInfos r;
    r.Name = name;
    r.Scale = 1.0;
    r.TopSpacing = top;
    r.SplitSpacing = split;
    r.ChordSpacing = chord;
    r.BottomSpacing = bottom;
    r.SystemDistance = system;
    r.TextSpacing = text;
    r.LineHeight = line;
    r.ShowChords = chords;
    r.ShowKaraoke = karaoke;
    r.ShowLyrics = lyrics;
    return r;
}

}   // namespace

std::unique_ptr<TPartClip> PartClipboard;
std::unique_ptr<TTapeClip> SongBarsClipboard;
std::unique_ptr<TTapeClip> TrackRangeClipboard;
std::unique_ptr<TBandClip> BandBarsClipboard;
std::unique_ptr<TTrackHeader> TrackHeaderClipboard;
std::unique_ptr<TInPartClip> PartCopyClipboard;
std::vector<std::string> TextToolList;
TPrintRange PrintRange;
bool NewsPending = true;
// The three records are filled during static initialisation, so they hold usable numbers before
// InitStartGlobals runs, while the clipboard pointers stay null until then.
TPrintInfos DefaultPrintInfos = DefaultPrintInfosAtStart();
TPrintInfos BarPrintInfos = BarPrintInfosAtStart();
TPrintInfos StripPrintInfos = StripPrintInfosAtStart();

TPrintInfos DefaultPrintInfosAtStart() { return Record("Noname", 85, 160, 45, 140, 100, 120, 320, true, true, false); }
TPrintInfos BarPrintInfosAtStart() { return Record("Noname", 140, 210, 85, 140, 100, 130, 150, true, false, false); }
TPrintInfos StripPrintInfosAtStart() { return Record("", 100, 170, 45, 120, 200, 180, 200, false, false, false); }

void InitStartGlobals()
{
    if (initialised)
        return;
    initialised = true;
    PrintRange = TPrintRange();
    NewsPending = true;
    PartClipboard = std::make_unique<TPartClip>();
    SongBarsClipboard = std::make_unique<TTapeClip>(ClipboardTrackCount);
    TrackRangeClipboard = std::make_unique<TTapeClip>(ClipboardTrackCount);
    BandBarsClipboard = std::make_unique<TBandClip>();
    TextToolList.clear();
    DefaultPrintInfos = DefaultPrintInfosAtStart();
    BarPrintInfos = BarPrintInfosAtStart();
    StripPrintInfos = StripPrintInfosAtStart();
}

// TrackHeaderClipboard, PartCopyClipboard and HotKeys are released here although InitStartGlobals
// does not create them, so after a restart they stay null until something else fills them.
// PrintRange and NewsPending keep their values until the next initialisation.
void FreeStartGlobals()
{
    PartClipboard.reset();
    SongBarsClipboard.reset();
    TrackRangeClipboard.reset();
    BandBarsClipboard.reset();
    TextToolList.clear();
    TrackHeaderClipboard.reset();
    PartCopyClipboard.reset();
    HotKeys.reset();
    DefaultPrintInfos = TPrintInfos();
    BarPrintInfos = TPrintInfos();
    StripPrintInfos = TPrintInfos();
    initialised = false;
}

// Name, Scale and LineHeight are left alone. The fallbacks differ from the start record: with no
// stored setting, ChordSpacing goes from 45 to 25 and TextSpacing from 120 to 100.
void ReloadPrintInfoDefaults(TConfigFile &store)
{
    DefaultPrintInfos.TopSpacing = store.GetInteger(SidStaffTop, StaffTopDefault);
    DefaultPrintInfos.BottomSpacing = store.GetInteger(SidStaffBottom, StaffBottomDefault);
    DefaultPrintInfos.SplitSpacing = store.GetInteger(SidStaffSplit, StaffSplitDefault);
    DefaultPrintInfos.SystemDistance = GetIntegerSetting(store, sidSystemDist);
    DefaultPrintInfos.ChordSpacing = store.GetInteger(SidStaffChord, StaffChordDefault);
    DefaultPrintInfos.TextSpacing = store.GetInteger(SidStaffText, StaffTextDefault);
    DefaultPrintInfos.ShowChords = store.GetBoolean(SidShowChords, true);
    DefaultPrintInfos.ShowKaraoke = store.GetBoolean(SidShowKaraoke, true);
    DefaultPrintInfos.ShowLyrics = store.GetBoolean(SidShowLyrics, false);
}

void ReloadPrintInfoDefaults()
{
    if (SettingsFile)
        ReloadPrintInfoDefaults(*SettingsFile);
}

TChangeHub<TClipsChange> &ClipsChanges()
{
    // Built on the first call, so a subscriber may register during static initialisation whatever
    // the order of the source files.
    static TChangeHub<TClipsChange> hub;
    return hub;
}

void NotifyClipsChanged()
{
    ClipsChanges().Publish({});
}
