/*
 * Builds the description of a new song from the settings and writes it into a song. A TLayout
 * takes its page values from the settings once, and Reset fills in the rest, with fallbacks when
 * there are no settings or no library. ApplyLayoutToSong then works in a fixed order: timing
 * first, since part lengths are computed from it, then tracks and instruments, then the score,
 * whose print tracks read back values already set on the song's tracks. Template track i and song
 * track i + 7 belong together throughout.
 */
#include "document/files/templates.h"

#include "document/song.h"
#include "document/songscores.h"
#include "foundation/configfile.h"
#include "foundation/errors.h"
#include "foundation/generalfuncs.h"
#include "foundation/settingsids.h"
#include "foundation/tickresolution.h"
#include "foundation/translate.h"
#include "layout/printsection.h"
#include "layout/scoredata.h"
#include "notation/harmonicalibrary.h"
#include "notation/midimapini.h"
#include "song/instruments/instrfamily.h"
#include "song/instruments/instrlib.h"

#include <algorithm>

namespace {

constexpr uint8_t DrumMapStaff = 8;
constexpr uint8_t AccordionStaff = 12;
constexpr int FirstTemplateTrack = 7;
constexpr uint8_t ControlChange = 176;
constexpr int32_t GroupedBottomSpacing = 140;
constexpr int32_t FollowingTopReduction = 20;

// Without a settings object the built-in default of the id is used; Boolean and String do the
// same.
int32_t Integer(TConfigFile *settings, SettingId id)
{
    return settings ? GetIntegerSetting(*settings, id) : SettingOf(id, SettingType::Integer).integer;
}

bool Boolean(TConfigFile *settings, SettingId id)
{
    return settings ? GetBooleanSetting(*settings, id) : SettingOf(id, SettingType::Boolean).integer != 0;
}

std::string String(TConfigFile *settings, SettingId id)
{
    return settings ? GetStringSetting(*settings, id) : SettingOf(id, SettingType::String).text;
}

// Falls back to the global device name when there is no library or it has no current device.
std::string CurrentOutDeviceOf(const TInstrLib *library)
{
    const TOutDevice *device = library ? library->CurrentOutDevice() : nullptr;
    return device ? device->DevName : CurrentOutDeviceName;
}

uint8_t CompactnessChoice(int32_t value)
{
    return value == 0 || value == 2 || value == 3 ? uint8_t(value) : 1;
}

// Limits a value to the 7-bit MIDI data range: 200 becomes 127 and -5 becomes 0.
uint8_t ToByte(int32_t value)
{
    return uint8_t(std::clamp<int32_t>(value, 0, 127));
}

// Device, family and instrument, volume, pan and reverb of a template track
// whose instrument the library knows.
void ApplyInstrument(const TLayoutTrackObject &source, TTrackHeader &track, TPart &part, const TInstrLib &library)
{
    TInstrResolution resolved;
    const TInstrResolveCode code = library.ResolveInstrDef(*source.Instrument, resolved);
    // Codes from irNoDevice on mean the instrument wasn't resolved. The track then keeps what
    // Setup gave it, and the part gets no pan or reverb message.
    if (code >= irNoDevice)
        return;
    // A copy, because the track owns its instrument and the template keeps its own.
    track.InstrDef = TInstrDef::CreateCopy(*source.Instrument);
    track.MapNr = source.MapNr;
    track.TrackType = code == irDrums || source.StaffKind == DrumMapStaff ? 1 : 2;
    // A drum-map staff on a melodic instrument plays a drum sound when its
    // map is a drum map (or no stored map has the number).
    const uint8_t mapKind = NoteMapLibrary ? NoteMapLibrary->MapKind(source.MapNr) : uint8_t(nmkDrum);
    if (track.TrackType == 1 && code != irDrums && mapKind == nmkDrum)
        track.InstrDef = std::make_unique<TInstrDef>(CurrentOutDeviceOf(&library), "GM Drumset", "Side Stick");
    // Done after the possible change to a drum set, as the channel is adjusted to the instrument
    // the track ends up with.
    track.MidiChannel = library.AdjustChannel(*track.InstrDef, source.MidiChannel);
    const uint8_t volume = ToByte(source.Volume);
    // The document sends nothing: mididevices/songsending.h sends the volumes.
    track.CurVolume = track.HdrVolume = volume;
    // Both messages stand at tick 0 of the part, so they apply from its start. 10 and 91 are the
    // usual MIDI controller numbers for pan and reverb.
    part.Ctrls->AddMsg(0, ControlChange, track.CtrlNumberByName(library, "PanPot", 10), ToByte(source.Pan), 0,
                       nullptr);
    part.Ctrls->AddMsg(0, ControlChange, track.CtrlNumberByName(library, "Reverb Depth", 91), ToByte(source.Reverb),
                       0, nullptr);
}

// Sets up one staff of the score from template track index. It needs the song track to be
// finished, because it reads its transposition and, for an accordion staff, replaces its
// instrument. Later steps override earlier distances, so their order matters.
void ApplyPrintTrack(TPrintTrackObject &print, int index, const TLayout &layout, TTapeSong &song,
                     const TInstrLib &library, TConfigFile *settings)
{
    const TLayoutTrackObject &source = *layout.Tracks.Track(index);
    print.yFirst = Integer(settings, sidStaffTopDist);
    print.yNext = Integer(settings, sidStaffBottomDist);
    print.ySec = Integer(settings, sidStaffSplitDist);
    print.yChord = Integer(settings, sidChordDist);
    print.yText = Integer(settings, sidLyricsDist);
    print.yDruckBDelta = Integer(settings, sidAccordionPushBarDelta);
    print.HarmChordBassDelta = Integer(settings, sidAccordionChordBassDelta);
    // Voltas and part labels are taken from the settings for the top staff alone; other staves
    // keep what they had.
    if (index == 0) {
        print.Volten = Boolean(settings, sidShowVoltas);
        print.GlobSymb = Boolean(settings, sidShowPartLabels);
        print.FromMeta = Boolean(settings, sidPartLabelsFromMeta);
    }
    print.ShowTrack = source.Shown;
    print.Chords = source.ChordsOn;
    print.Lyrics = source.LyricsOn;
    // Read from the song track, where the sign of the template's offset is already reversed.
    print.Transpose = song.Track(FirstTemplateTrack + index)->Transpose;
    // A bracket is stored on both staves: the upper one has ToNext, the lower one FromLast. The
    // template keeps it only on the upper track, so the one before is asked here.
    if (index > 0 && layout.Tracks.Track(index - 1)->Grouped)
        print.FromLast = true;
    if (source.Grouped) {
        print.ToNext = true;
        // A lone staff keeps the bottom distance from the settings even when it is marked as
        // grouped.
        if (layout.Tracks.Count() > 1)
            print.yNext = GroupedBottomSpacing;
    }
    // Staves below the first move closer to the one above: a top distance of 100 becomes 80.
    if (index > 0)
        print.yFirst -= FollowingTopReduction;

    if (source.StaffKind == DrumMapStaff) {
        const TNotenMap *map = NoteMapLibrary ? NoteMapLibrary->GetMap(source.MapNr) : nullptr;
        if (map) {
            // The print track gets its own copy of the map; if none is found, its map fields stay
            // as they were.
            print.NoteMap = map->CreateCopy();
            print.nMapLine = map->nLines;
            print.NoSign = map->NoSign;
            print.MapTyp = map->Kind;
        }
    } else if (source.StaffKind == AccordionStaff) {
        // Replaces the bottom distance set above, including the 140 of a grouped staff.
        print.yNext = 175;
        print.yText = 132;
        print.WithHarmFont = true;
        // A negative number means no accordion layout and isn't looked up.
        const THarmonicaLayout *accordion = source.MapNr >= 0 ? HarmonicaLibrary().GetLayout(source.MapNr) : nullptr;
        if (accordion) {
            print.HarmonicaLayout = accordion->CreateCopy();
            print.MapTyp = 2;
            TTrackHeader &track = *song.Track(FirstTemplateTrack + index);
            // The accordion layout decides the sound, so the instrument ApplyInstrument chose is
            // replaced. The remapping has to follow, since the new instrument may be missing from
            // the library.
            track.InstrDef = std::make_unique<TInstrDef>(accordion->DiskantDevice, accordion->DiskantFamily,
                                                        accordion->DiskantInstr);
            song.RemapMissingInstruments(library, FirstTemplateTrack + index);
        } else {
            // Without a layout the special font is switched off again, but the two distances set
            // above remain.
            print.WithHarmFont = false;
            print.MapTyp = 0;
        }
    }
}

} // namespace

// Only track 1 starts with chords and lyrics; Reset then replaces both with the user's settings.
// Channels are stored from 0: number 1 gets 0, 14 gets 13 and 15 gets 0 again.
TLayoutTrackObject::TLayoutTrackObject(int32_t number, std::optional<std::string> name)
    : Name(name ? std::move(*name) : "Instrument " + std::to_string(number)),
      ChordsOn(number == 1),
      LyricsOn(number == 1),
      MidiChannel(number >= 1 && number <= 14 ? uint8_t(number - 1) : 0)
{
}

// The settings and library are kept as plain pointers that the layout doesn't own. Reset uses
// them, so they must outlive any later call to it; either may be null.
TLayout::TLayout(const std::string &folder, const std::string &fileName, TConfigFile *settings,
                 const TInstrLib *library)
    : settings_(settings), library_(library)
{
    TopBorder = Integer(settings, sidTopBorder);
    BottomBorder = Integer(settings, sidBottomBorder);
    LeftBorder = Integer(settings, sidLeftBorder);
    RightBorder = Integer(settings, sidRightBorder);
    Header = Integer(settings, sidHeader);
    Footer = Integer(settings, sidFooter);
    NextHeader = Integer(settings, sidNextHeader);
    Portrait = Boolean(settings, sidPortrait);
    PageType = Integer(settings, sidPaperFormat);
    Title = Translate(14177, "Title");
    Reset(folder.empty() ? fileName : folder + "/" + fileName);
}

// Can be called again on a layout in use: title, borders, orientation and paper type stay, while
// the name, musical values, title font and tracks start afresh.
void TLayout::Reset(const std::string &path)
{
    Folder = path;
    SplitFileName(Folder, FileName);
    // For a path without a folder both parts may come out the same; the file name must not stand
    // as its own folder.
    if (Folder == FileName)
        Folder.clear();
    Numerator = Denominator = 4;
    Subdivision = 0;
    OptionValue = 0;
    Key = 0;
    Tempo = 120;
    TrackCount = 1;
    BarCount = 32;
    TitleFont = String(settings_, sidTitleFont);
    TitleItalic = Boolean(settings_, FontSettingId(sidTitleFont, fspItalic));
    TitleBold = Boolean(settings_, FontSettingId(sidTitleFont, fspBold));
    Resolution = 96;
    Scale = Integer(settings_, sidNoteSize);
    Compactness = CompactnessChoice(Integer(settings_, sidSpacingStyle));
    Swing = Boolean(settings_, sidSwing);

    // Old tracks go first, or a second Reset would add to them.
    Tracks.ClearItems();
    const std::string device = CurrentOutDeviceOf(library_);
    for (int32_t number = 1; number <= TrackCount; ++number) {
        auto track = std::make_unique<TLayoutTrackObject>(number);
        // Chords and lyrics need both the first track and the user's setting.
        track->ChordsOn = number == 1 && Boolean(settings_, sidShowChords);
        track->LyricsOn = number == 1 && Boolean(settings_, sidShowKaraoke);
        track->Grouped = Boolean(settings_, sidGroupAlways);
        track->Instrument = std::make_unique<TInstrDef>(device, "Piano", "acoustic Grand Piano");
        track->MidiChannel = 0;
        Tracks.Add(std::move(track));
    }
}

void ApplyLayoutToSong(const TLayout &layout, TTapeSong &song, const TInstrLib &library, TConfigFile *settings)
{
    // Checked before the song is touched, so a template with too many tracks leaves it unchanged.
    if (layout.Tracks.Count() > TTapeSong::TrackCount - FirstTemplateTrack + 1)
        throw ERangeError(
            ErrorText(14207, "Zu viele Spuren in der Vorlage: %1", std::to_string(layout.Tracks.Count())));
    song.ppQTickerRes = layout.Resolution;
    TickerResolution.SetPPQ(layout.Resolution);
    // The tick positions must match the new resolution before the meter is set and bars are turned
    // into ticks.
    song.TaktArtList.RecalcTicks(layout.Resolution);
    song.TaktArtList.ResetFrom(0, layout.Numerator, layout.Denominator);
    song.TaktArtList.Field(0)->Aufteilung = layout.Subdivision;
    song.MasterTempo = layout.Tempo;
    song.GlobalCtrlColl.DefaultTempo = layout.Tempo;
    song.TuneList.SetFirstKey(uint8_t(layout.Key));
    // The start of the bar after the last one. 32 bars of 4/4 at 96 ticks per quarter take 32 *
    // 384 = 12288 ticks, so a part from tick 0 ends at 12287.
    const int32_t endTick = song.TaktArtList.BarToTick(layout.BarCount + 1);

    for (int i = 0; i < layout.Tracks.Count(); ++i) {
        const TLayoutTrackObject &source = *layout.Tracks.Track(i);
        TTrackHeader &track = *song.Track(FirstTemplateTrack + i);
        // Type 2 and volume 100 are starting values; ApplyInstrument replaces them when the
        // library knows the instrument.
        track.Setup(source.Name, 2, source.MidiChannel, 0, 100, 0, nullptr, true);
        track.KeyTyp = source.StaffKind;
        // The wizard keeps the chosen transposition as the entry's offset; the
        // track transposes by its negation.
        track.Transpose = -source.Offset;
        track.ChordsOn = source.ChordsOn;
        track.LyricsOn = source.LyricsOn;
        int index = 0;
        // The part must exist before ApplyInstrument, which writes the controller messages into
        // it.
        TPart *part = track.CreatePart("A", 0, endTick - 1, song.BeatStyle, layout.BarCount, 0, index);
        ApplyInstrument(source, track, *part, library);
    }

    // A song that already has an arrangement gets the timing and tracks, but its page and print
    // settings are left alone.
    if (song.ArrangeList.Count() > 0)
        return;
    // Built only now, when the tracks it is made from are complete.
    TScoreData &score = BuildDefaultArrangement(song, song.ArrangeList, song.SongName, TSongScoreDefaults{});
    TPrintSectionData &section = *score.PrintSection;
    section.Ti1 = layout.Title;
    section.AllaBreveOn = layout.OptionValue != 0;
    TPrintTrackList &printTracks = *section.PrintTrackList;
    // Stops at the shorter list, so a print track without a template track keeps its defaults.
    for (int i = 0; i < printTracks.Count() && i < layout.Tracks.Count(); ++i)
        ApplyPrintTrack(*printTracks.Track(i), i, layout, song, library, settings);
    // The staves print the names the template gives them: a score of several
    // at every system (full on the first, short after), a single one on the
    // first.
    if (printTracks.Count() >= 2)
        section.TAllways = true;
    else
        section.TFirstPage = true;

    score.PT = layout.PageType;
    score.PWith = layout.PageWidth;
    score.PHeight = layout.PageHeight;
    score.Portrait = layout.Portrait;
    score.TM = layout.TopBorder;
    score.BM = layout.BottomBorder;
    score.LM = layout.LeftBorder;
    score.RM = layout.RightBorder;
    section.FirstHH = layout.Header;
    section.NextHH = layout.NextHeader;
    section.FoodHigh = layout.Footer;
    // Turns units of 1/50 into a factor: 104 gives 2.08. The divisor is a floating-point number to
    // keep the fraction.
    section.NotSize = layout.Scale / 50.0;
    // Limited once more, as the field is public and may have changed since Reset.
    section.NotSpace = CompactnessChoice(layout.Compactness);
    section.SwingOn = layout.Swing;
    section.MTFontName = layout.TitleFont;
    // Bold is bit 1 and italic bit 2, so both together give 3.
    section.MTStyle = uint8_t((layout.TitleItalic ? 2 : 0) | (layout.TitleBold ? 1 : 0));
    // The bar number size comes straight from the settings, since the template has no field for
    // it.
    section.TNrHigh = Integer(settings, FontSettingId(sidBarNumberFont, fspSize));
}
