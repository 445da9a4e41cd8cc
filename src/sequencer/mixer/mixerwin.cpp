/*
 * Paints one strip per track with knobs, fader, meter and buttons, and turns mouse, keys and
 * accessible presses into calls on the panel. A press stores zone_ and strip_ through HitTest;
 * while it lasts, StoreKnob and StoreVolume keep the new value as a preview that painting and
 * StoredValue prefer to the track header's. On release CommitValue drops the preview and passes a
 * changed value to the panel, and a cancelled drag just drops it. Tracks and strips both count
 * from 1, and TopRow is the number of tracks scrolled off to the left.
 */
#include "sequencer/mixer/mixerwin.h"

#include "controls/controlstyle.h"
#include "controls/flatpaint.h"
#include "controls/displays/ledcontrols.h"
#include "controls/displays/sharedpainters.h"
#include "document/song.h"
#include "foundation/codepage.h"
#include "foundation/translate.h"
#include "sequencer/mixer/meterpaint.h"
#include "sequencer/midichannel.h"
#include "editing/noteplayer.h"
#include "editing/tape/sequencerstate.h"
#include "song/instruments/devices.h"
#include "song/instruments/instrfamily.h"
#include "song/instruments/instrlib.h"
#include "song/partkinds.h"

#include <QCursor>

#include <algorithm>
#include <cmath>

TMixerOwner::~TMixerOwner() = default;

namespace {

constexpr uint32_t MixerBackColour = 0xD8DEE0;
constexpr uint32_t MixerKnobBand = 0xABB4B8;
constexpr uint32_t MixerPanBand = 0xC3CCD0;
constexpr uint32_t MixerSelectedKnobBand = 0x7A76B5;
constexpr uint32_t MixerSelectedPanBand = 0x958DBB;
constexpr uint32_t MixerSelectedLowBand = 0xB3AFD7;
constexpr uint32_t MixerLedColour = 0xFFFF00;

// A zone's spot: x inside the strip and height above the bottom, both
// exclusive at both ends.
struct TMixerZoneBox {
    int32_t Left, Right, Bottom, Top;
};
// The index is the zone number less one, so the order must follow the mz constants. No two boxes
// overlap, so at most one matches a point. The first is hit from x 2 to 34 and from 332 to 362
// pixels above the bottom.
constexpr TMixerZoneBox MixerZoneBoxes[14] = {
    {1, 35, 331, 363}, {8, 34, 315, 329}, {1, 35, 278, 310}, {8, 34, 262, 276}, {1, 35, 222, 254},
    {8, 34, 206, 220}, {6, 33, 184, 202}, {6, 33, 164, 182}, {6, 33, 144, 162}, {6, 33, 120, 138},
    {6, 33, 100, 118}, {6, 35, 82, 94},   {4, 18, 25, 78},   {4, 35, 9, 23}};

bool IsKnobZone(int zone)
{
    // These helpers compare ranges, so they need the mz constants in the order chorus, reverb,
    // pan, with each knob before its value display.
    return zone >= mzChorusKnob && zone <= mzPanValue;
}

bool IsVolumeZone(int zone)
{
    return zone == mzVolumeValue || zone == mzFader;
}

bool IsButtonZone(int zone)
{
    return (zone >= mzBoost && zone <= mzChannel) || zone == mzTrack;
}

// The track header's mixer value of a knob zone: 0 pan, 1 reverb, 2 chorus.
size_t MixerStateIndex(int zone)
{
    return zone <= mzChorusValue ? 2 : zone <= mzReverbValue ? 1 : 0;
}

// The row of a knob zone's knob, above the bottom.
int32_t KnobRow(int zone)
{
    return zone <= mzChorusValue ? 367 : zone <= mzReverbValue ? 314 : 258;
}

// A knob without an event starts from the value a device assumes without
// one: pan in the centre, reverb 40, chorus 0.
int NeutralValue(int zone)
{
    return zone <= mzChorusValue ? 0 : zone <= mzReverbValue ? 40 : 64;
}

void MixerFill(TWOX_Canvas &canvas, int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t colour)
{
    // Bands clipped to a repaint area come out reversed when they lie outside it, and are dropped
    // here.
    if (right <= left || bottom <= top)
        return;
    canvas.SetBrush(bsSolid, colour);
    canvas.FillRect({left, top, right, bottom});
}

}  // namespace

TMixerWin::TMixerWin(QWidget *owner, TMixerOwner &panel) : TFirstWindow(owner, 1), panel_(panel)
{
    setObjectName(QStringLiteral("MixerWin"));
    RegisterDrawnParts();
    setFocusPolicy(Qt::ClickFocus);
    VertDragScroll = false;
    HorzDragScroll = false;
    // Counts hidden tracks: at 0 the first strip shows track 1.
    TopRow = 0;
    setGeometry(211, 0, 400, 200);
}

void TMixerWin::SetSong(const TTapeSong *song)
{
    // Selection, meter levels and preview go by track number and would show up on the new song's
    // tracks, so they are cleared before the base class takes it.
    selected_ = -1;
    levels_.fill(0);
    previewTrack_ = -1;
    TFirstWindow::SetSong(song);
}

// ---- Strips and scrolling ------------------------------------------------------------------

int TMixerWin::StripToTrack(int strip) const
{
    // With TopRow at 3 the first strip is track 4. A strip beyond the last track gives -1, which
    // callers must test before they use it as a track.
    const int track = strip + TopRow;
    return track >= 1 && track <= TTapeSong::TrackCount ? track : -1;
}

bool TMixerWin::TrackVisible(int track) const
{
    return track - TopRow >= 1 && track - TopRow <= strips_;
}

TRect TMixerWin::StripRect(int track) const
{
    if (!TrackVisible(track))
        return {};
    const int32_t left = Left(track - TopRow);
    return {left, 0, left + StripWidth, height()};
}

void TMixerWin::SetMixerBounds(int32_t left, int32_t top, int32_t width, int32_t height)
{
    // Only whole strips count; a remainder at the right edge shows background and takes no clicks.
    strips_ = std::clamp(width / StripWidth, 0, TTapeSong::TrackCount);
    // A wider window could reach past the last track, so the view moves back until the last track
    // fills the last strip.
    if (TopRow + strips_ > TTapeSong::TrackCount)
        TopRow = TTapeSong::TrackCount - strips_;
    // DecayMeters passes over hidden tracks, so each change of the visible range clears the
    // levels; otherwise a track scrolled back in would show an old one.
    ResetMeters();
    setGeometry(left, top, std::max(0, width), std::max(0, height));
    InvalidatePicture();
}

void TMixerWin::ScrollRight()
{
    // Moves by three strips but stops once the last track is visible; the outer limit keeps TopRow
    // from going below 0.
    TopRow = std::max(0, std::min(TopRow + 3, TTapeSong::TrackCount - strips_));
    ResetMeters();
    InvalidatePicture();
}

void TMixerWin::ScrollLeft()
{
    TopRow = std::max(0, TopRow - 3);
    ResetMeters();
    InvalidatePicture();
}

void TMixerWin::RepaintAll()
{
    InvalidatePicture();
}

void TMixerWin::RepaintStrip(int track, bool deselect, bool all)
{
    // A full repaint comes first and leaves the selection alone, even with deselect set.
    if (all) {
        InvalidatePicture();
        return;
    }
    // Forgets the local selection only; PaintStrip takes it up again if the track header still
    // says selected.
    if (deselect && track == selected_)
        selected_ = -1;
    if (TrackVisible(track))
        InvalidateArea(StripRect(track));
}

void TMixerWin::RepaintFaderOfTrack(int track)
{
    if (!TrackVisible(track))
        return;
    const int32_t left = Left(track - TopRow), h = height();
    // Number display and fader together, since both show the volume; the meter beside them lies in
    // the same rectangle.
    InvalidateArea({left + 6, h - 94, left + 34, h - 25});
}

void TMixerWin::RepaintKnobOfController(int track, int controller)
{
    if (!TrackVisible(track))
        return;
    // The numbers depend on the track's instrument, so the same controller may be a knob on one
    // track and nothing on another. Where two functions share a number the first match below wins.
    const std::array<uint8_t, 4> numbers = ControllerNumbers(track);
    const int strip = track - TopRow;
    if (controller == numbers[1])
        RepaintZone(strip, mzPanKnob);
    else if (controller == numbers[2])
        RepaintZone(strip, mzReverbKnob);
    else if (controller == numbers[3])
        RepaintZone(strip, mzChorusKnob);
    else if (controller == numbers[0])
        RepaintFaderOfTrack(track);
}

void TMixerWin::RepaintZone(int strip, int zone)
{
    const int32_t left = Left(strip), h = height();
    if (IsKnobZone(zone)) {
        // The 52 rows from the knob's top take in its value display as well: the reverb knob
        // starts at 314 above the bottom and ends at 262, where the box of its value ends.
        const int32_t top = h - KnobRow(zone);
        InvalidateArea({left, top, left + StripWidth, top + 52});
    } else if (IsVolumeZone(zone)) {
        InvalidateArea({left + 6, h - 94, left + 34, h - 25});
    } else if (zone >= 0) {
        // Zones count from 1 and the table from 0; mzNone and the cleared zone are not greater
        // than 0 in use here and must not reach the table.
        const TMixerZoneBox &box = MixerZoneBoxes[zone - 1];
        InvalidateArea({left, h - box.Top, left + StripWidth, h - box.Bottom + 1});
    }
}

void TMixerWin::SelectTrack(int track)
{
    if (selected_ != -1) {
        const int old = selected_;
        // Cleared before the repaint, so that the old strip is painted unselected.
        selected_ = -1;
        RepaintStrip(old, false, false);
    }
    // A number outside the song therefore serves to clear the selection.
    if (track < 1 || track > TTapeSong::TrackCount)
        return;
    selected_ = track;
    RepaintStrip(track, false, false);
}

std::array<uint8_t, 4> TMixerWin::ControllerNumbers(int track) const
{
    // Order is volume, pan, reverb, chorus, unlike MixerStateIndex, where pan is 0 and chorus 2.
    // These are the usual MIDI controller numbers, returned as they are when there is no library
    // or track.
    std::array<uint8_t, 4> numbers{7, 10, 91, 93};
    const TInstrLib *library = panel_.Library();
    const TTrackHeader *header = Song ? Song->Track(track) : nullptr;
    if (!library || !header)
        return numbers;
    numbers[0] = header->CtrlNumberByName(*library, "Volume", 7);
    numbers[1] = header->CtrlNumberByName(*library, "PanPot", 10);
    numbers[2] = header->CtrlNumberByName(*library, "Reverb Depth", 91);
    numbers[3] = header->CtrlNumberByName(*library, "Chorus Depth", 93);
    return numbers;
}

bool TMixerWin::UsedOrFirst(int track) const
{
    const TTrackHeader *header = Song ? Song->Track(track) : nullptr;
    // Track 1 stays usable even when empty; other unused tracks take no clicks, are skipped by the
    // arrow keys and have no accessible parts.
    return header && (track == 1 || !(header->Condition & TTrackHeader::NTC_NoneOnly));
}

// ---- Painting ------------------------------------------------------------------------------

void TMixerWin::PaintPicture(TWOX_Canvas &canvas, const TRect &area)
{
    canvas.SetROP2(r2CopyPen);
    MixerFill(canvas, area.Left, area.Top, area.Right, area.Bottom, MixerBackColour);
    if (!Song)
        return;
    const int first = std::max(1, area.Left / StripWidth + 1);
    // An area that ends exactly on a strip's edge also brings in the next strip; the tests in
    // PaintStrip then find nothing to paint there.
    const int last = std::min(strips_, area.Right / StripWidth + 1);
    for (int strip = first; strip <= last; ++strip)
        PaintStrip(canvas, strip, area);
}

// Only what touches the area is painted: a meter or a fader repaints alone.
void TMixerWin::PaintStrip(TWOX_Canvas &canvas, int strip, const TRect &area)
{
    const int track = StripToTrack(strip);
    if (track < 0)
        return;
    const TTrackHeader &header = *Song->Track(track);
    const TControlColors colours = ControlColors(this);
    const int32_t left = Left(strip), right = left + StripWidth - 1, h = height();
    const bool used = !header.IsUnused();
    // The song's own mark and the local selection both count, and an unused track never looks
    // selected.
    const bool selected = used && (header.Selected || track == selected_);
    // Painting also brings selected_ into line with the song, so a selection made elsewhere
    // becomes the start for the arrow keys.
    if (used && header.Selected)
        selected_ = track;
    const auto touches = [&area](int32_t l, int32_t t, int32_t r, int32_t b) {
        // Right and bottom are exclusive, so rectangles that merely share an edge do not touch.
        return l < area.Right && area.Left < r && t < area.Bottom && area.Top < b;
    };
    // Bands limited to the area.
    const auto band = [&](int32_t top, int32_t bottom, uint32_t colour) {
        MixerFill(canvas, std::max(left, area.Left), std::max(top, area.Top), std::min(right + 1, area.Right),
                  std::min(bottom, area.Bottom), colour);
    };
    if (selected) {
        // Both branches use the same edges and cover the full height without a gap, so nothing of
        // an earlier picture is left in the area.
        band(0, h - 381, MixerBackColour);
        band(h - 381, h - 260, MixerSelectedKnobBand);
        band(h - 260, h - 204, MixerSelectedPanBand);
        band(h - 204, h - 140, MixerSelectedLowBand);
        band(h - 140, h, MixerSelectedPanBand);
    } else {
        band(0, h - 381, MixerBackColour);
        band(h - 381, h - 260, MixerKnobBand);
        band(h - 260, h - 204, MixerPanBand);
        band(h - 204, h - 140, MixerBackColour);
        band(h - 140, h, MixerPanBand);
    }
    if (touches(left, 0, right + 1, h)) {
        MixerFill(canvas, left, 0, left + 1, h, colours.Light);
        MixerFill(canvas, left, 0, right + 1, 1, colours.Light);
    }
    if (used) {
        // The mask cuts the family colour down to its 24 colour bits.
        if (touches(left, h - 391, right + 1, h - 381))
            MixerFill(canvas, left + 1, h - 391, right + 1, h - 381, uint32_t(header.FamilyColorNr) & 0xFFFFFF);
        for (int zone : {mzChorusKnob, mzReverbKnob, mzPanKnob})
            if (touches(left, h - KnobRow(zone), right + 1, h - KnobRow(zone) + 52))
                PaintKnob(canvas, strip, zone);
    }
    // The same rectangle that ShowLevel and DecayMeters invalidate. It touches neither the fader's
    // test nor the buttons' below, so a moving meter repaints without them.
    if (touches(left + 27, h - 78, left + 35, h - 25))
        PaintMeter(canvas, strip);
    // The value display above, the fader beside the meter.
    if (touches(left + 5, h - 95, left + 35, h - 80) || touches(left + 5, h - 80, left + 26, h - 25)) {
        MixerFill(canvas, left + 6, h - 94, left + 34, h - 81, 0x000000);
        MixerFill(canvas, left + 34, h - 94, left + 35, h - 80, colours.Light);
        MixerFill(canvas, left + 6, h - 81, left + 35, h - 80, colours.Light);
        MixerFill(canvas, left + 5, h - 95, left + 6, h - 80, colours.Shadow);
        MixerFill(canvas, left + 5, h - 95, left + 35, h - 94, colours.Shadow);
        PaintFader(canvas, strip);
    }
    if (touches(left, h - 202, right + 1, h - 80) || touches(left, h - 23, right + 1, h))
        PaintButtons(canvas, strip);
}

void TMixerWin::PaintKnob(TWOX_Canvas &canvas, int strip, int zone)
{
    const int track = StripToTrack(strip);
    const TTrackHeader &header = *Song->Track(track);
    // During a drag this is the preview, so the knob turns before anything in the song has
    // changed.
    const TCtrlState state = ShownState(header, MixerStateIndex(zone));
    const int style = zone <= mzChorusValue ? 3 : zone <= mzReverbValue ? 2 : 1;
    const uint32_t led = zone <= mzChorusValue ? 0x00F5F8 : zone <= mzReverbValue ? 0x2B89EE : 0x174DD9;
    const bool selected = header.Selected || track == selected_;
    // Double size drawing starts above a pixel ratio of 1.5, so a screen at 1.5 still gets the
    // single size.
    const int scale = devicePixelRatioF() > 1.5 ? 2 : 1;
    DrawRotaryButton(canvas, Left(strip) + 2, height() - KnobRow(zone), style, state.Value, false, selected,
                     state.Early, led, scale);
}

void TMixerWin::PaintFader(TWOX_Canvas &canvas, int strip)
{
    const int track = StripToTrack(strip);
    const TTrackHeader &header = *Song->Track(track);
    const int32_t left = Left(strip), h = height();
    const uint8_t volume = ShownVolume(header);
    // Painted without a value box; the number goes into the separate display above. The height of
    // 53 must agree with the scale in VolumeFromY.
    DrawFader(canvas, left + 6, h - 78, 18, 53, volume, false, true, MixerPanBand, ControlColors(this));
    DrawLedNumber(canvas, left + 10, h - 91, volume, nb_zero, 3, 0x000000, MixerLedColour);
}

void TMixerWin::PaintMeter(TWOX_Canvas &canvas, int strip)
{
    const int track = StripToTrack(strip);
    const TTrackHeader &header = *Song->Track(track);
    // A hidden track, or one silenced by mute or solo, keeps its meter moving but in grey.
    const bool active = !(header.Condition & (NTC_Hide | NTC_SoloHide));
    DrawVertMeter(canvas, Left(strip) + 27, height() - 78, levels_[size_t(track - 1)], active, ControlColors(this));
}

void TMixerWin::PaintButtons(TWOX_Canvas &canvas, int strip)
{
    const int track = StripToTrack(strip);
    const TTrackHeader &header = *Song->Track(track);
    const TControlColors colours = ControlColors(this);
    const int scale = devicePixelRatioF() > 1.5 ? 2 : 1;
    const int32_t x = Left(strip) + 9, h = height();
    const bool used = !header.IsUnused();
    const bool selected = used && (header.Selected || track == selected_);
    // An unused track gets blank buttons that never look pressed, whatever its flags say.
    const auto button = [&](int32_t y, const char *caption, bool down) {
        DrawFlatButton(canvas, x, y, 24, 18, used ? caption : "", false, used && down, used && down, true, colours,
                       scale);
    };
    button(h - 202, "b", header.Condition & NTC_BoostTrack);
    button(h - 182, "m", header.Condition & NTC_SoloHide);
    button(h - 162, "s", Song->SoloTrackNr == track);
    // Track type 1 shows a D in place of a channel number; the others count channels from 1, so a
    // stored 9 shows as 10.
    const std::string channel =
        !used ? std::string() : header.TrackType == 1 ? std::string("D") : std::to_string(header.MidiChannel + 1);
    DrawFlatButton(canvas, x, h - 118, 24, 18, channel, false, selected, false, true, colours, scale);
    // Down means switched on: the track is in use and not hidden. DrawnParts reports the same
    // state as checked.
    DrawFlatButton(canvas, Left(strip) + 4, h - 23, 32, 17, std::to_string(track), false,
                   used && !(header.Condition & NTC_Hide), false, true, colours, scale);
    // Remains a null image when the track is unused, has no instrument or its family is not found,
    // and is passed on like that.
    QImage symbol;
    const TInstrLib *library = panel_.Library();
    if (used && library && header.InstrDef) {
        TInstrResolution resolution;
        if (library->ResolveInstrDef(*header.InstrDef, resolution) < irNoDevice && resolution.Family)
            symbol = resolution.Family->CreateSymbolBitmap();
    }
    DrawSkinButton(canvas, x, h - 138, 24, 18, symbol, selected, false, scale);
}

// ---- Meters --------------------------------------------------------------------------------

void TMixerWin::ShowLevel(int track, int32_t level)
{
    if (!Song || track < 1 || track > TTapeSong::TrackCount || !TrackVisible(track))
        return;
    int32_t &stored = levels_[size_t(track - 1)];
    level = std::clamp(level, 0, 127);
    // Levels only rise here; falling is left to DecayMeters. With 80 showing, an incoming 60
    // changes nothing and asks for no repaint.
    if (stored >= level)
        return;
    stored = level;
    const int32_t left = Left(track - TopRow), h = height();
    InvalidateArea({left + 27, h - 78, left + 35, h - 25});
}

void TMixerWin::ShowInputLevel(int32_t level)
{
    // Input shows on track 1 and on the selected track. If that is track 1 too, the second call
    // finds the level already stored and returns.
    ShowLevel(1, level);
    if (selected_ != -1)
        ShowLevel(selected_, level);
}

void TMixerWin::DecayMeters()
{
    for (int track = 1; track <= TTapeSong::TrackCount; ++track) {
        int32_t &level = levels_[size_t(track - 1)];
        if (level <= 0 || !TrackVisible(track))
            continue;
        // Each call takes off 20, and whatever is below 21 goes straight to 0: 50, 30, 10, 0. How
        // fast a meter falls thus depends on how often this is called.
        level = level < 21 ? 0 : level - 20;
        const int32_t left = Left(track - TopRow), h = height();
        InvalidateArea({left + 27, h - 78, left + 35, h - 25});
    }
}

void TMixerWin::ResetMeters()
{
    for (int track = 1; track <= TTapeSong::TrackCount; ++track) {
        // Silent tracks are passed over, so clearing idle meters costs no repaint; levels of
        // hidden tracks are cleared as well.
        if (levels_[size_t(track - 1)] == 0)
            continue;
        levels_[size_t(track - 1)] = 0;
        if (TrackVisible(track)) {
            const int32_t left = Left(track - TopRow), h = height();
            InvalidateArea({left + 27, h - 78, left + 35, h - 25});
        }
    }
}

int32_t TMixerWin::Level(int track) const
{
    return track >= 1 && track <= TTapeSong::TrackCount ? levels_[size_t(track - 1)] : 0;
}

// ---- Values --------------------------------------------------------------------------------

int TMixerWin::HitTest(int32_t x, int32_t y, bool store)
{
    // Cleared before any test, so a stored miss leaves both at -1 and the mouse methods can tell
    // that nothing was hit.
    if (store)
        zone_ = strip_ = -1;
    if (!Song)
        return mzNone;
    // A pointer dragged past the left edge would otherwise divide into a wrong strip; at x 0 it
    // lies outside every box.
    x = std::max(0, x);
    y = std::max(0, y);
    const int track = x / StripWidth + TopRow + 1;
    if (track < 1 || track > TTapeSong::TrackCount || x / StripWidth >= strips_ || !UsedOrFirst(track))
        return mzNone;
    // Heights count from the bottom because the controls keep their distance to it when the window
    // grows.
    const int32_t xr = x % StripWidth, hr = height() - y;
    int zone = mzNone;
    for (int i = 0; i < 14 && zone == mzNone; ++i) {
        const TMixerZoneBox &box = MixerZoneBoxes[i];
        if (box.Left < xr && xr < box.Right && box.Bottom < hr && hr < box.Top)
            zone = i + 1;
    }
    if (store && zone != mzNone) {
        zone_ = zone;
        strip_ = track - TopRow;
    }
    return zone;
}

// The value as the strip shows it, preview included. 255 means there is none, and a result above
// 127 must not be sent or stored.
int TMixerWin::StoredValue(int track, int zone) const
{
    const TTrackHeader *header = Song ? Song->Track(track) : nullptr;
    if (!header)
        return 255;
    if (IsVolumeZone(zone))
        return ShownVolume(*header);
    if (IsKnobZone(zone))
        return ShownState(*header, MixerStateIndex(zone)).Value;
    return 255;
}

uint8_t TMixerWin::ShownVolume(const TTrackHeader &header) const
{
    // One preview exists at a time; previewVolume_ tells whether it holds a volume or a knob, so a
    // volume drag leaves the knobs at the header's values.
    return previewVolume_ && header.TrackNr == previewTrack_ ? previewLevel_ : header.CurVolume;
}

TCtrlState TMixerWin::ShownState(const TTrackHeader &header, size_t index) const
{
    return !previewVolume_ && header.TrackNr == previewTrack_ && index == previewIndex_ ? previewState_
                                                                                        : header.CtrlStates[index];
}

void TMixerWin::DropPreview()
{
    previewTrack_ = -1;
    previewVolume_ = false;
}

bool TMixerWin::StoreKnob(int track, int zone, int value)
{
    const TTrackHeader *header = Song ? Song->Track(track) : nullptr;
    if (!header)
        return false;
    const size_t index = MixerStateIndex(zone);
    TCtrlState state = ShownState(*header, index);
    // The result tells callers whether anything changed; they repaint and send only on true, which
    // keeps small pointer moves from flooding the device.
    if (state.Value == value)
        return false;
    state.Value = uint8_t(value);
    // A knob that had no event so far gets the Early mark together with its first value, and
    // PaintKnob passes that mark to the painter.
    if (state.None)
        state.Early = true;
    state.None = false;
    previewTrack_ = track;
    previewVolume_ = false;
    previewIndex_ = index;
    previewState_ = state;
    return true;
}

bool TMixerWin::StoreVolume(int track, int value)
{
    const TTrackHeader *header = Song ? Song->Track(track) : nullptr;
    if (!header)
        return false;
    const uint8_t volume = uint8_t(std::clamp(value, 0, 127));
    // Compared after limiting, so a step up from 127 or down from 0 counts as no change.
    if (volume == ShownVolume(*header))
        return false;
    previewTrack_ = track;
    previewVolume_ = true;
    previewLevel_ = volume;
    // The moving fader is heard; the edit on release sends the value again.
    const TInstrLib *library = panel_.Library();
    // Sent only while a mouse button is held; a step by key goes through CommitValue directly.
    if (TNotePlayer *player = NotePlayer(); Pressed && player && library)
        player->SendVolume(*header, *library, volume);
    return true;
}

bool TMixerWin::KnobFromX(int zone, int32_t x)
{
    // The pointer's place in the strip sets the value, not the distance dragged: 20 pixels from
    // the left edge give 63.5, cut to 63. Full range takes 40 pixels, and positions outside end at
    // 0 or 127.
    const int value = std::clamp(int(std::trunc((x - Left(strip_)) * 3.175)), 0, 127);
    return StoreKnob(StripToTrack(strip_), zone, value);
}

bool TMixerWin::VolumeFromY(int32_t y)
{
    // Zero lies 32 pixels above the bottom, close to the thumb's centre line at value 0, and 40
    // pixels further up is the full range. A press 52 above the bottom gives 63.
    return StoreVolume(StripToTrack(strip_), int(std::trunc((height() - y - 32) * 3.175)));
}

bool TMixerWin::StepValue(int zone, int step)
{
    const int track = StripToTrack(strip_);
    const TTrackHeader *header = Song ? Song->Track(track) : nullptr;
    if (!header)
        return false;
    if (zone == mzVolumeValue)
        return StoreVolume(track, ShownVolume(*header) + step);
    if (zone != mzChorusValue && zone != mzReverbValue && zone != mzPanValue)
        return false;
    const int stored = ShownState(*header, MixerStateIndex(zone)).Value;
    // Above 127 stands for no event. The first step then lands on the neutral value itself,
    // whichever direction: pan goes to 64, the next step down to 63.
    const int from = stored > 127 ? NeutralValue(zone) : stored + step;
    return StoreKnob(track, zone, std::clamp(from, 0, 127));
}

void TMixerWin::SendValue(int value)
{
    const int track = StripToTrack(strip_);
    // Without a port from the knob press nothing is sent. Value displays leave sendPort_ at -1, so
    // their steps are not heard through this method.
    if (track < 0 || sendPort_ < 0 || !IsKnobZone(zone_))
        return;
    const TTrackHeader &header = *Song->Track(track);
    TNotePlayer *player = NotePlayer();
    const TInstrLib *library = panel_.Library();
    if (value > 127 || !player || !library)
        return;
    const std::array<uint8_t, 4> numbers = ControllerNumbers(track);
    const uint8_t controller = zone_ <= mzChorusValue ? numbers[3] : zone_ <= mzReverbValue ? numbers[2] : numbers[1];
    // 0xB0 is the MIDI control change status; the mask keeps the controller number within seven
    // bits.
    player->SendOnPort(header, *library, sendPort_, 0xB0, controller & 0x7F, uint8_t(value));
}

// Only a value the press changed reaches the song, and never "no event".
void TMixerWin::CommitValue(int track)
{
    // Buttons carry no value, and a press that hit nothing has no track.
    if (track < 0 || (!IsKnobZone(zone_) && !IsVolumeZone(zone_))) {
        DropPreview();
        return;
    }
    // Value and state are copied before DropPreview, since afterwards StoredValue would return the
    // track header's value again.
    const int value = StoredValue(track, zone_);
    const bool knob = IsKnobZone(zone_) && previewTrack_ == track && !previewVolume_;
    const size_t index = previewIndex_;
    const TCtrlState state = previewState_;
    // The strip shows the track's values again, which the edit sets.
    DropPreview();
    RepaintStrip(track, false, false);
    // A knob turned away and back to where the press began leaves the song untouched.
    if (value > 127 || value == pressValue_)
        return;
    const std::array<uint8_t, 4> numbers = ControllerNumbers(track);
    if (IsVolumeZone(zone_)) {
        panel_.MixerSetController(track, numbers[0], value);
        panel_.MixerTrackCommand(10, track, true);
    } else {
        const uint8_t controller =
            zone_ <= mzChorusValue ? numbers[3] : zone_ <= mzReverbValue ? numbers[2] : numbers[1];
        // The knob's controller value as the mixer shows it at the play position.
        if (knob)
            SetTrackMixerState(*Song, track, index, state);
        panel_.MixerSetController(track, controller, value);
        // Needs the port of the press, so the mouse methods reset sendPort_ after the commit and
        // not before.
        SendValue(value);
        panel_.MixerTrackCommand(zone_ <= mzChorusValue ? 12 : zone_ <= mzReverbValue ? 13 : 11, track, false);
    }
    // Reached only after a real change; a press without effect does not move the selection.
    SelectTrack(track);
}

// ---- The mouse ----------------------------------------------------------------------------

void TMixerWin::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int32_t x, int32_t y)
{
    TFirstWindow::MouseDown(button, modifiers, x, y);
    // The last press must not lend its port or button state to this one, so both are reset even if
    // nothing is hit.
    sendPort_ = -1;
    buttonPress_ = false;
    if (!Song)
        return;
    setFocus();
    const int zone = HitTest(x, y, true);
    if (zone == mzNone)
        return;
    const int track = StripToTrack(strip_);
    // Dropped before the start value is read; a preview left over would make CommitValue compare
    // with the wrong number.
    DropPreview();
    pressValue_ = StoredValue(track, zone);
    buttonPress_ = IsButtonZone(zone);
    if (button == Qt::LeftButton) {
        if (zone == mzChorusKnob || zone == mzReverbKnob || zone == mzPanKnob) {
            // The device is found at every press, so that a drag from the
            // knob's own value is heard too.
            const TInstrLib *library = panel_.Library();
            const TTrackHeader &header = *Song->Track(track);
            TInstrResolution resolution;
            // Any result up to irDrums with a device will do; otherwise the port stays -1 and the
            // knob turns silently.
            if (library && header.InstrDef && library->ResolveInstrDef(*header.InstrDef, resolution) <= irDrums &&
                resolution.Device)
                sendPort_ = resolution.Device->DevPort;
            // The knob jumps to the pointer at the press itself, without waiting for a move.
            if (KnobFromX(zone, x)) {
                RepaintZone(strip_, zone);
                SendValue(StoredValue(track, zone));
            }
        } else if (zone == mzChorusValue || zone == mzReverbValue || zone == mzPanValue || zone == mzVolumeValue) {
            if (StepValue(zone, -1))
                RepaintZone(strip_, zone);
            // The first step has been made already; the timer repeats it with the direction kept
            // in DragMode, down for the left button and up for the right.
            StartHoldTimer(HoldInterval);
            DragMode = dmHold14;
        } else if (zone == mzFader) {
            if (VolumeFromY(y))
                RepaintZone(strip_, zone);
        } else {
            // A button only repaints at the press; PlainUp carries out its action.
            RepaintZone(strip_, zone);
        }
    } else if (button == Qt::RightButton &&
               (zone == mzChorusValue || zone == mzReverbValue || zone == mzPanValue || zone == mzVolumeValue)) {
        if (StepValue(zone, 1))
            RepaintZone(strip_, zone);
        StartHoldTimer(HoldInterval);
        DragMode = dmHold15;
    }
}

void TMixerWin::HoldTimerTick()
{
    if (strip_ < 0 || !(IsKnobZone(zone_) || zone_ == mzVolumeValue))
        return;
    if (DragMode != dmHold14 && DragMode != dmHold15)
        return;
    // Steps build on the preview, so a long hold adds up and reaches the panel as one change on
    // release. At either end StepValue returns false and the repaints stop.
    if (StepValue(zone_, DragMode == dmHold14 ? -1 : 1))
        RepaintZone(strip_, zone_);
}

void TMixerWin::FreeMove(int32_t x, int32_t y)
{
    if (!Song || strip_ < 0)
        return;
    // Knob and fader stay with the strip that was pressed, however far the pointer strays, because
    // no new hit test is made.
    if (zone_ == mzChorusKnob || zone_ == mzReverbKnob || zone_ == mzPanKnob) {
        if (KnobFromX(zone_, x)) {
            RepaintZone(strip_, zone_);
            SendValue(StoredValue(StripToTrack(strip_), zone_));
        }
        return;
    }
    if (zone_ == mzFader) {
        if (VolumeFromY(y))
            RepaintZone(strip_, zone_);
        return;
    }
    if (!buttonPress_)
        return;
    // Kept aside because the hit test overwrites both members, and the button being left needs its
    // repaint too.
    const int oldZone = zone_, oldStrip = strip_;
    const int zone = HitTest(x, y, true);
    if (zone == oldZone && strip_ == oldStrip)
        return;
    if (IsButtonZone(oldZone))
        RepaintZone(oldStrip, oldZone);
    if (IsButtonZone(zone))
        RepaintZone(strip_, zone);
}

void TMixerWin::PlainUp(int32_t x, int32_t y)
{
    if (!Song)
        return;
    // The hit test here replaces the stored zone, so a release on empty ground triggers nothing.
    if (buttonPress_) {
        // A button acts where it is released, on the track of that strip.
        const int zone = HitTest(x, y, true);
        if (IsButtonZone(zone))
            ButtonUp(zone, StripToTrack(strip_));
    } else if (strip_ >= 0) {
        // Value zones commit to the pressed strip, wherever the pointer is let go.
        CommitValue(StripToTrack(strip_));
    }
    sendPort_ = -1;
    buttonPress_ = false;
}

void TMixerWin::CallMouseRUp(int32_t, int32_t)
{
    // A right press steps value displays only. On a button it must not commit, and on a knob or
    // fader the value is unchanged, so CommitValue stops early.
    if (Song && strip_ >= 0 && !buttonPress_)
        CommitValue(StripToTrack(strip_));
    sendPort_ = -1;
    buttonPress_ = false;
}

// A press that ends without its release leaves the values as it found them.
void TMixerWin::DragCancelled()
{
    const TTrackHeader *header = Song && strip_ >= 0 ? Song->Track(StripToTrack(strip_)) : nullptr;
    // Dropping the preview is enough to undo the drag, since the song is not written before
    // CommitValue.
    DropPreview();
    if (header)
        RepaintStrip(header->TrackNr, false, false);
    sendPort_ = -1;
    buttonPress_ = false;
}

// Part ids: the track times 16 plus the zone.
std::vector<TDrawnPart> TMixerWin::DrawnParts() const
{
    std::vector<TDrawnPart> parts;
    if (!Song)
        return parts;
    const int32_t h = height();
    const auto area = [h](int strip, int zone) {
        const TMixerZoneBox &box = MixerZoneBoxes[zone - 1];
        const int32_t left = StripWidth * (strip - 1);
        // The corner points of a QRect belong to it, so one pixel is taken off each side to match
        // the exclusive edges used by HitTest.
        return QRect(QPoint(left + box.Left + 1, h - box.Top + 1), QPoint(left + box.Right - 1, h - box.Bottom - 1));
    };
    const auto partName = [](int32_t id, const char *fallback, int track) {
        return ToQString(Translate(id, fallback) + ", " + Translate(7331, "Track") + " " + std::to_string(track));
    };
    for (int strip = 1; strip <= strips_; ++strip) {
        const int track = StripToTrack(strip);
        if (track < 1 || !UsedOrFirst(track))
            continue;
        const TTrackHeader &header = *Song->Track(track);
        // Zones go up to 14 and fit below 16, so PressDrawnPart can split the id by division and
        // remainder: track 3 covers ids from 48.
        const int id = track * 16;
        parts.push_back({id + mzBoost, area(strip, mzBoost), partName(6179, "Boost", track), QAccessible::CheckBox,
                         true, bool(header.Condition & NTC_BoostTrack)});
        parts.push_back({id + mzMute, area(strip, mzMute), partName(6178, "Mute", track), QAccessible::CheckBox, true,
                         bool(header.Condition & NTC_SoloHide)});
        parts.push_back({id + mzSolo, area(strip, mzSolo), partName(6153, "Solo", track), QAccessible::CheckBox, true,
                         Song->SoloTrackNr == track});
        parts.push_back({id + mzInstrument, area(strip, mzInstrument), partName(7334, "Instrument", track)});
        parts.push_back({id + mzChannel, area(strip, mzChannel), partName(14914, "Channel", track)});
        parts.push_back({id + mzTrack, area(strip, mzTrack),
                         ToQString(Translate(7331, "Track") + " " + std::to_string(track) + " " + header.TrackName),
                         QAccessible::CheckBox, true, !header.IsUnused() && !(header.Condition & NTC_Hide)});
    }
    return parts;
}

void TMixerWin::PressDrawnPart(int id)
{
    const int track = id / 16, zone = id % 16;
    // The strips may have scrolled since the id was handed out, so a track no longer visible is
    // refused.
    if (Song && TrackVisible(track) && IsButtonZone(zone))
        ButtonUp(zone, track);
}

void TMixerWin::ButtonUp(int zone, int track)
{
    const TTrackHeader *header = Song->Track(track);
    if (!header)
        return;
    // An unused track ignores boost, mute and solo, while instrument, channel and track button
    // still work; that matters for an empty track 1, which can be clicked.
    const bool unused = header->Condition == TTrackHeader::NTC_NoneOnly;
    switch (zone) {
    case mzBoost:
        // The command is chosen from the present state, so the same button switches boost on and
        // off again; solo works alike.
        if (!unused)
            panel_.MixerTrackCommand((header->Condition & NTC_BoostTrack) ? 7 : 6, track, true);
        break;
    case mzMute:
        if (!unused)
            panel_.MixerTrackCommand(2, track, true);
        break;
    case mzSolo:
        if (!unused)
            panel_.MixerTrackCommand(Song->SoloTrackNr == track ? 5 : 4, track, true);
        break;
    case mzInstrument:
        RepaintZone(track - TopRow, zone);
        panel_.MixerTrackCommand(9, track, true);
        break;
    case mzChannel:
        RepaintZone(track - TopRow, zone);
        ChannelClick(track);
        break;
    case mzTrack: TrackButtonClick(track); break;
    default: break;
    }
}

void TMixerWin::ChannelClick(int track)
{
    const TTrackHeader &header = *Song->Track(track);
    TMIDIChannel popup(this, true);
    popup.PlaceAtPointer(QCursor::pos());
    popup.SetChannel(header.MidiChannel);
    const TInstrLib *library = panel_.Library();
    // Without a library or an instrument the channels all stay selectable; otherwise the
    // instrument's mask limits them.
    if (library && header.InstrDef)
        popup.EnableChannels(library->ChannelMask(*header.InstrDef));
    // The dialog runs its own event loop, during which the song may change, so Song is tested and
    // the track fetched again below instead of going through header.
    if (popup.exec() != QDialog::Accepted)
        return;
    const int channel = popup.GetChannel();
    // The same channel again changes nothing.
    if (!Song || channel == Song->Track(track)->MidiChannel)
        return;
    panel_.MixerSetChannel(track, channel);
    RepaintStrip(track, false, false);
    panel_.MixerTrackCommand(8, track, true);
}

void TMixerWin::TrackButtonClick(int track)
{
    // On the solo track the click passes a different first argument to the panel and leaves the
    // selection as it is.
    if (Song->SoloTrackNr == track) {
        RepaintZone(track - TopRow, mzSolo);
        panel_.MixerSwitchTrack(1, track);
        return;
    }
    RepaintZone(track - TopRow, mzSolo);
    // Looked up before the panel call, so the strip that showed solo until now gets its repaint.
    if (Song->SoloTrackNr != -1 && TrackVisible(Song->SoloTrackNr))
        RepaintZone(Song->SoloTrackNr - TopRow, mzSolo);
    panel_.MixerSwitchTrack(0, track);
    SelectTrack(track);
}

// ---- Keys ----------------------------------------------------------------------------------

// Left and Right move the selection a strip; Up and Down step its volume,
// each step one undo step.
void TMixerWin::KeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    TFirstWindow::KeyDown(key, modifiers);
    // A held mouse button owns strip_, zone_ and pressValue_, which the volume keys below would
    // overwrite.
    if (!Song || Pressed)
        return;
    if (key == Qt::Key_Left || key == Qt::Key_Right) {
        // With nothing selected the count starts just before the first visible strip, so Right
        // picks TopRow + 1 if that track can be used.
        const int from = selected_ == -1 ? TopRow : selected_;
        int track = from;
        do
            track += key == Qt::Key_Left ? -1 : 1;
        while (track >= 1 && track <= TTapeSong::TrackCount && !UsedOrFirst(track));
        // No usable track in that direction: the selection stays where it is.
        if (track < 1 || track > TTapeSong::TrackCount)
            return;
        if (!TrackVisible(track)) {
            // Going left, the new track becomes the first strip; going right, the last one. With 8
            // strips, reaching track 9 sets TopRow to 1 and shows tracks 2 to 9.
            TopRow = std::clamp(key == Qt::Key_Left ? track - 1 : track - strips_, 0,
                                std::max(0, TTapeSong::TrackCount - strips_));
            ResetMeters();
            InvalidatePicture();
        }
        SelectTrack(track);
    } else if ((key == Qt::Key_Up || key == Qt::Key_Down) && selected_ != -1 && TrackVisible(selected_)) {
        // Sets up the members as a press on the volume display would, so StepValue and CommitValue
        // work unchanged.
        strip_ = selected_ - TopRow;
        zone_ = mzVolumeValue;
        pressValue_ = StoredValue(selected_, zone_);
        if (StepValue(zone_, key == Qt::Key_Up ? 1 : -1)) {
            RepaintZone(strip_, zone_);
            CommitValue(selected_);
        }
        // Reset so that later timer ticks or releases do not take this strip for a pressed one.
        zone_ = strip_ = -1;
    }
}
