// The print-track clips of a song-range clip and the copy settings.
#include "document/rangeclips.h"

#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "song/document/clips.h"

namespace {

// The fallback is the answer while SettingsFile is null, so copies work without a settings file.
bool BoolSetting(int32_t id, bool fallback)
{
    return SettingsFile ? SettingsFile->GetBoolean(id, fallback) : fallback;
}

int32_t IntSetting(int32_t id, int32_t fallback)
{
    return SettingsFile ? SettingsFile->GetInteger(id, fallback) : fallback;
}

constexpr int OneTrackCopyMode = 18;

} // namespace

TRangeCopySettings TRangeCopySettings::ForMode(int copyMode)
{
    const bool oneTrack = copyMode == OneTrackCopyMode;
    TRangeCopySettings settings;
    settings.Notes = BoolSetting(oneTrack ? 7140 : 7100, true);
    settings.Symbols = BoolSetting(oneTrack ? 7141 : 7101, true);
    settings.Chords = BoolSetting(oneTrack ? 7142 : 7102, true);
    settings.Texts = BoolSetting(oneTrack ? 7143 : 7103, true);
    // Here the fallback depends on the mode: without a settings file, mode 18 gives 2 and other
    // modes give 0.
    settings.TextMode = IntSetting(oneTrack ? 7144 : 7104, oneTrack ? 2 : 0);
    settings.PrintTexts = BoolSetting(oneTrack ? 7146 : 7106, true);
    // Equals Symbols in mode 18, because both read 7141. In other modes Symbols comes from 7101
    // and the two can differ.
    settings.ScoreSymbols = BoolSetting(7141, true);
    return settings;
}

TBarCopySettings TBarCopySettings::Read()
{
    TBarCopySettings settings;
    settings.Parts = BoolSetting(7110, true);
    settings.Karaoke = BoolSetting(7111, true);
    settings.Chords = BoolSetting(7112, true);
    settings.Metas = BoolSetting(7113, true);
    settings.Sysex = BoolSetting(7114, true);
    settings.GlobalCtrls = BoolSetting(7115, true);
    settings.Keys = BoolSetting(7116, true);
    // Shares id 7104 with the several-tracks range copy, so both follow one stored value.
    settings.TextMode = IntSetting(7104, 0);
    return settings;
}

int PrintTrackClipCount(const TTapeClip &clip)
{
    return clip.OtherList.Count();
}

// The index must be below PrintTrackClipCount. The reference is to the list's own item and lasts
// only as long as that.
const TPrintTrackRangeClip &PrintTrackClipAt(const TTapeClip &clip, int index)
{
    return *clip.OtherList.ItemAs<TPrintTrackRangeClip>(index);
}
