/*
 * Paints the column of track rows beside the arrangement and turns mouse, key and accessibility
 * input into selections and host commands. Places are fixed design pixels: ShownX widens them for
 * the font when painting, and DesignX undoes that before ZoneAt names the zone hit. MouseDown
 * records the pressed zone and track, the hold timer repeats volume steps or starts a drag, and
 * the release handlers finish the action. A volume being changed lives in a preview held by the
 * window until CommitVolume hands it to the host. Song changes come back through a subscription
 * that repaints the rows.
 */
#include "sequencer/arrangement/trackroll.h"

#include "controls/controlstyle.h"
#include "controls/flatpaint.h"
#include "controls/panes.h"
#include "controls/displays/sharedpainters.h"
#include "document/song.h"
#include "editing/windowstate.h"
#include "foundation/codepage.h"
#include "foundation/globals.h"
#include "foundation/translate.h"
#include "sequencer/arrangement/arrangementhost.h"
#include "sequencer/mixer/meterpaint.h"
#include "song/instruments/instrfamily.h"
#include "song/instruments/instrlib.h"
#include "song/partkinds.h"

#include <QEvent>
#include <QKeyEvent>

#include <algorithm>
#include <cmath>

namespace {

// The zones of a row by their left edge and width, as drawn.
struct TTrackZoneBox {
    int32_t Left, Width;
};
// Indexed by the zone numbers of ZoneAt. Zones 4 and 5 share one box because they are two parts of
// the same volume strip. These boxes serve the hover outline; the hit limits are the ones in
// ZoneAt, and the two differ by a pixel or so in places.
constexpr TTrackZoneBox TrackZoneBoxes[9] = {{0, 22}, {27, 55}, {82, 19}, {100, 19}, {147, 63},
                                             {147, 63}, {210, 14}, {224, 14}, {238, 14}};
constexpr int32_t TrackMeterLeft = 120;
constexpr int32_t TrackMeterWidth = 27;
constexpr int32_t TrackStripLeft = 147;
constexpr int32_t TrackStripWidth = 63;
constexpr int32_t TrackNumberWidth = 22;
constexpr int32_t TrackNameLeft = 27, TrackNameWidth = 55;
constexpr int32_t TrackNameRight = TrackNameLeft + TrackNameWidth;   // at the design font
constexpr int32_t TrackDragLeft = 22;
constexpr int32_t TrackDragRight = 174;
// These numbers are what host_->TrackCommand receives, so a change here has to be matched by the
// host.
constexpr int TrackCommandMute = 0, TrackCommandMuteOn = 2, TrackCommandMuteOff = 3, TrackCommandSolo = 4,
              TrackCommandSoloEnd = 5, TrackCommandBoostOn = 6, TrackCommandBoostOff = 7, TrackCommandInstrument = 9,
              TrackCommandVolume = 10;

void TrackColumnFill(TWOX_Canvas &canvas, const TRect &r, uint32_t colour)
{
    // An empty or inverted rectangle is skipped before the brush is touched.
    if (r.Right <= r.Left || r.Bottom <= r.Top)
        return;
    canvas.SetBrush(bsSolid, colour);
    canvas.FillRect(r);
}

}  // namespace

TTrackRoll::TTrackRoll(QWidget *owner, int32_t rowHeight) : TFirstWindow(owner, rowHeight)
{
    setObjectName(QStringLiteral("TrackRoll"));
    setAccessibleName(ToQString(TranslateE(14901)));
    RegisterDrawnParts();
    // Rows count from 1 like the tracks, so TopRow is the number of the track in the first visible
    // row.
    TopRow = 1;
    setFocusPolicy(Qt::StrongFocus);
    MarkAsPane(*this);
    // Without tracking Qt reports moves only while a button is held, and the hover outline needs
    // them without one.
    setMouseTracking(true);
    UpdateNameGrowth();
}

void TTrackRoll::UpdateNameGrowth()
{
    // The numbers and the names as wide as the font grows, the zones right of them moved as much.
    const double scale = FontScale(ControlFont(font()));
    // The growth is never negative, so a smaller font keeps the design widths. At scale 1.5 the
    // number column goes from 22 to 33 pixels, a growth of 11.
    numberGrowth_ = std::max(0, ScaledPixels(TrackNumberWidth, scale) - TrackNumberWidth);
    nameGrowth_ = std::max(0, ScaledPixels(TrackNameWidth, scale) - TrackNameWidth);
}

void TTrackRoll::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange) {
        // The widths must be renewed before the repaint, as every ShownX used in drawing depends
        // on them.
        UpdateNameGrowth();
        InvalidatePicture();
    }
    TFirstWindow::changeEvent(event);
}

// Maps a pixel on screen to the design layout that ZoneAt expects. The number and name columns are
// squeezed back in proportion, the gap between them and all that lies to the right is only
// shifted. With growths of 11 and 28, x = 20 gives 20 * 22 / 33 = 13, x = 60 gives 27 + 22 * 55 /
// 83 = 41, and x = 200 gives 161.
int32_t TTrackRoll::DesignX(int32_t x) const
{
    const int32_t number = TrackNumberWidth + numberGrowth_, name = TrackNameWidth + nameGrowth_;
    if (x < number)
        return std::max(0, x) * TrackNumberWidth / number;
    if (x < TrackNameLeft + numberGrowth_)
        return x - numberGrowth_;
    if (x < TrackNameLeft + numberGrowth_ + name)
        return TrackNameLeft + (x - TrackNameLeft - numberGrowth_) * TrackNameWidth / name;
    return x - numberGrowth_ - nameGrowth_;
}

// Moves a design position to the screen and is meant for the edges of zones: a point inside the
// name column is shifted, not stretched. With growths of 11 and 28, 27 becomes 38 and 82 becomes
// 121, which is just where the name column of 83 pixels ends.
int32_t TTrackRoll::ShownX(int32_t designX) const
{
    if (designX < TrackNumberWidth)
        return designX;
    return designX + numberGrowth_ + (designX < TrackNameRight ? 0 : nameGrowth_);
}

void TTrackRoll::SetSong(const TTapeSong *song)
{
    levels_.fill(0);
    selectedTrack_ = -1;
    previewTrack_ = -1;
    PressedZone = PressedTrack = HoverZone = -1;
    ClearOverlay(TOverlayKind::Hover);
    // Compared with the old song, so this has to come before the base class takes the new one.
    // Setting the same song again keeps the subscription, and a null song replaces it with an
    // empty one.
    if (song != Song)
        heard_ = song ? song->Changes.Subscribe([this](const TSongChange &change) { HearChange(change); })
                      : TSongChangeSubscription();
    TFirstWindow::SetSong(song);
}

void TTrackRoll::HearChange(const TSongChange &change)
{
    // Other kinds of change do not show in this column and cause no repaint.
    if (change.Has(saTracks | saParts | saPartEvents))
        RepaintRows();
}

void TTrackRoll::SetTopRow(int32_t row)
{
    // The rows move under a resting pointer, so the outline would be left on the wrong track.
    // Resetting HoverZone makes the next mouse move draw it afresh.
    ClearOverlay(TOverlayKind::Hover);
    HoverZone = -1;
    TopRow = std::clamp(row, 1, TTapeSong::TrackCount);
    InvalidatePicture();
}

void TTrackRoll::SetRowHeight(int32_t rowHeight)
{
    if (rowHeight == RowHeight || rowHeight <= 0)
        return;
    RowHeight = rowHeight;
    ClearOverlay(TOverlayKind::Hover);
    HoverZone = -1;
    InvalidatePicture();
}

// Division rounds down also above the window, which plain integer division would not do: with rows
// of 20 pixels, y = -1 and y = -20 give row -1 and y = -21 gives row -2. A drag past the top
// therefore reaches the tracks scrolled out of view. The result is clamped to a real track, so a
// point below the last row answers with the last track.
int TTrackRoll::TrackAtY(int32_t y) const
{
    const int32_t h = std::max(1, RowHeight);
    const int32_t row = y < 0 ? -((-y + h - 1) / h) : y / h;
    return std::clamp(row + TopRow, 1, TTapeSong::TrackCount);
}

// Expects a design position, so screen positions go through DesignX first. The zones are 0 number,
// 1 name, 2 channel, 3 instrument, 4 the stepping part of the volume strip, 5 its sliding part, 6
// solo, 7 mute and 8 boost; -1 is the meter. For example 150 gives 4 and 180 gives 5.
int TTrackRoll::ZoneAt(int32_t x)
{
    if (x < 22)
        return 0;
    if (x < 82)
        return 1;
    if (x < 99)
        return 2;
    if (x < 120)
        return 3;
    if (x < 148)
        return -1;
    if (x < 174)
        return 4;
    if (x < 211)
        return 5;
    if (x < 225)
        return 6;
    if (x < 239)
        return 7;
    return 8;
}

bool TTrackRoll::Used(int track) const
{
    // The order of the tests matters: the song and the range are checked before Track is called.
    return Song && track >= 1 && track <= TTapeSong::TrackCount && !Song->Track(track)->IsUnused();
}

TRect TTrackRoll::RowRect(int track) const
{
    const int32_t top = (track - TopRow) * RowHeight;
    return {0, top, width(), top + RowHeight};
}

// The volume as the strip shows it, with the track's percentage applied. Stepping and committing
// use CurVolumeOf instead, so the percentage does not get into the stored volume.
uint8_t TTrackRoll::VolumeOf(int track) const
{
    const TTrackHeader &header = *Song->Track(track);
    return TTapeSong::ApplyPercent(CurVolumeOf(track), header.VolumePercent, 0);
}

// ---- Painting --------------------------------------------------------------------------

void TTrackRoll::PaintPicture(TWOX_Canvas &canvas, const TRect &area)
{
    const TControlColors colours = ControlColors(this);
    canvas.SetROP2(r2CopyPen);
    TrackColumnFill(canvas, area, colours.Base);
    if (!Song || RowHeight <= 0)
        return;
    // Only rows touched by the area are drawn. With TopRow 5, rows of 20 pixels and an area from
    // 45 to 70, these are tracks 5 + 2 = 7 to 5 + 3 = 8. The last may lie past the final track,
    // which DrawRow handles.
    const int first = std::max(TopRow, TopRow + area.Top / RowHeight);
    const int last = TopRow + area.Bottom / RowHeight;
    for (int track = first; track <= last; ++track)
        DrawRow(canvas, track, (track - TopRow) * RowHeight);
}

void TTrackRoll::DrawRow(TWOX_Canvas &canvas, int track, int32_t top)
{
    const TControlColors colours = ControlColors(this);
    const int32_t h = RowHeight;
    // Button skins are asked for in double size only when the screen's pixel ratio is above 1.5.
    const int scale = devicePixelRatioF() > 1.5 ? 2 : 1;
    // The desktop's font, as the rows grow with it.
    SetControlFont(canvas, ControlFont(font()), colours.FaceText);
    TrackColumnFill(canvas, {0, top, width(), top + 1}, RowLineColour);
    if (track > TTapeSong::TrackCount)
        return;   // rows past the last track stay empty
    const TTrackHeader &header = *Song->Track(track);
    const bool unused = header.IsUnused();
    const bool hidden = header.Condition & NTC_Hide;
    const int32_t y = top + 1, bh = h - 1;
    DrawFlatButton(canvas, 0, y, TrackNumberWidth + numberGrowth_, bh, std::to_string(track), false,
                   !hidden && !unused, false, true, colours, scale);
    // Track 1 is drawn in full even when unused, an exception that the hover, the mouse and the
    // accessible parts also make. Other unused rows get one fill up to the meter and no buttons.
    if (unused && track != 1) {
        TrackColumnFill(canvas, {ShownX(22), y, ShownX(TrackMeterLeft), top + h},
                        header.Selected ? RowLineColour : colours.Base);
    } else {
        TControlColors text = colours;
        if (header.TrackType == 4 || header.Selected)
            text.FaceText = colours.HighlightedText;
        // Only the low 24 bits, the colour itself, are passed on.
        TrackColumnFill(canvas, {ShownX(22), y, ShownX(TrackNameLeft), top + h},
                        uint32_t(header.FamilyColorNr) & 0xFFFFFF);
        DrawFlatButton(canvas, ShownX(TrackNameLeft), y, TrackNameWidth + nameGrowth_, bh, header.TrackName, false, header.Selected,
                       header.Selected, true, text, scale);
        // Drum tracks show D instead of a channel. Channels are stored from 0 and shown from 1, so
        // a stored 9 reads 10.
        DrawFlatButton(canvas, ShownX(82), y, 19, bh,
                       header.TrackType == 1 ? std::string("D") : std::to_string(header.MidiChannel + 1), false, false,
                       false, true, colours, scale);
        QImage symbol;
        if (library_ && header.InstrDef) {
            TInstrResolution resolution;
            const TInstrResolveCode code = library_->ResolveInstrDef(*header.InstrDef, resolution);
            // When the instrument does not resolve to a family the image stays null and the button
            // is drawn without a symbol.
            if (code <= irWaves && resolution.Family)
                symbol = resolution.Family->CreateSymbolBitmap();
        }
        DrawSkinButton(canvas, ShownX(100), y, 19, bh, symbol, false, false, scale);
        const bool solo = Song->SoloTrackNr == track;
        DrawFlatButton(canvas, ShownX(210), y, 14, bh, "s", false, solo, solo, true, colours, scale);
        // The m button shows NTC_SoloHide, while the number button at the left stands for
        // NTC_Hide. They are separate flags, and DrawMeter treats the track as inactive when
        // either is set.
        const bool muted = header.Condition & NTC_SoloHide;
        DrawFlatButton(canvas, ShownX(224), y, 14, bh, "m", false, muted, muted, true, colours, scale);
        const bool boosted = header.Condition & NTC_BoostTrack;
        DrawFlatButton(canvas, ShownX(238), y, 14, bh, "b", false, boosted, boosted, true, colours, scale);
    }
    DrawMeter(canvas, track, top);
    // An unused row other than track 1 shows an empty strip, whatever volume its header holds.
    DrawVolumeStrip(canvas, ShownX(TrackStripLeft), y, colours.Face, unused && track != 1 ? 0 : VolumeOf(track), bh,
                    TrackStripWidth, colours);
}

void TTrackRoll::DrawMeter(TWOX_Canvas &canvas, int track, int32_t top)
{
    const TControlColors colours = ControlColors(this);
    DrawMeterFrame(canvas, ShownX(TrackMeterLeft), top + 1, std::min(18, RowHeight - 1), TrackMeterWidth, colours);
    // Relies on the caller for a track within 1..TrackCount; DrawRow has already returned for rows
    // beyond it.
    const int32_t level = levels_[size_t(track - 1)];
    if (level >= 1) {
        const TTrackHeader &header = *Song->Track(track);
        const bool active = !(header.Condition & (NTC_Hide | NTC_SoloHide));
        int32_t drawn = 0;
        DrawMeterLevel(canvas, ShownX(TrackMeterLeft), top, active, level, drawn);
    }
}

void TTrackRoll::RepaintTrack(int32_t track)
{
    // Rows above the first visible one need no repaint.
    if (track >= TopRow && RowHeight > 0)
        InvalidateArea(RowRect(track));
}

void TTrackRoll::RepaintRows()
{
    InvalidatePicture();
}

// ---- Activity ----------------------------------------------------------------------------

void TTrackRoll::SetActivity(int track, int32_t level)
{
    if (track < 1 || track > TTapeSong::TrackCount)
        return;
    // The meter holds its peak: a level only replaces a lower one, and DecayActivity brings it
    // down. With 80 stored, 60 is ignored and 100 is taken and the meter's part of the row
    // repainted.
    level = std::clamp(level, 0, 127);
    int32_t &stored = levels_[size_t(track - 1)];
    if (stored >= level)
        return;
    stored = level;
    const TRect row = RowRect(track);
    InvalidateArea({ShownX(TrackMeterLeft), row.Top, ShownX(TrackMeterLeft) + TrackMeterWidth, row.Bottom});
}

void TTrackRoll::DecayActivity()
{
    for (int track = 1; track <= TTapeSong::TrackCount; ++track) {
        int32_t &level = levels_[size_t(track - 1)];
        if (level <= 0)
            continue;
        // Each call takes off 10 and the last step ends at 0, so 27 goes to 17, 7 and 0 and never
        // below.
        level = level <= 10 ? 0 : level - 10;
        const TRect row = RowRect(track);
        InvalidateArea({ShownX(TrackMeterLeft), row.Top, ShownX(TrackMeterLeft) + TrackMeterWidth, row.Bottom});
    }
}

void TTrackRoll::ClearActivity()
{
    for (int track = 1; track <= TTapeSong::TrackCount; ++track) {
        // Tracks already silent are passed over, so clearing repaints only the meters that showed
        // something.
        if (levels_[size_t(track - 1)] == 0)
            continue;
        levels_[size_t(track - 1)] = 0;
        const TRect row = RowRect(track);
        InvalidateArea({ShownX(TrackMeterLeft), row.Top, ShownX(TrackMeterLeft) + TrackMeterWidth, row.Bottom});
    }
}

// ---- Selection ---------------------------------------------------------------------------

void TTrackRoll::SelectTrack(int32_t track, bool tellPartView, bool tellTapeView)
{
    // Tracks from 63 on cannot be selected. The call adds to the present selection, so callers
    // that want a single track run DeselectAllTracks first.
    if (!Song || track < 1 || track >= 63)
        return;
    const TTrackHeader &header = *Song->Track(track);
    SetTrackSelected(*Song, track, true);
    RepaintTrack(track);
    if (host_ && (tellPartView || tellTapeView))
        host_->TrackSelected(track, tellPartView, tellTapeView);
    // An unused track has nothing to play through, so the host is told -1.
    if (header.IsUnused()) {
        if (host_)
            host_->ThruFollows(-1);
    } else {
        if (track != 1) {
            // Selecting a used track other than 1 also changes track 1, which is why row 1 is
            // repainted too.
            RecordTrackFollows(*Song, track);
            RepaintTrack(1);
        }
        if (host_)
            host_->ThruFollows(track);
    }
    selectedTrack_ = track;
}

void TTrackRoll::DeselectTrack(int32_t track)
{
    if (Song && track >= 1 && track < 63 && Song->Track(track)->Selected) {
        SetTrackSelected(*Song, track, false);
        RepaintTrack(track);
        if (host_) {
            host_->ThruFollows(-1);
            host_->TrackSelected(-1, false, true);
        }
    }
    // The current track is forgotten even when the given one was not selected or out of range.
    selectedTrack_ = -1;
}

void TTrackRoll::DeselectAllTracks()
{
    selectedTrack_ = -1;
    if (!Song)
        return;
    for (int track = 1; track <= TTapeSong::TrackCount; ++track) {
        if (Song->Track(track)->Selected) {
            SetTrackSelected(*Song, track, false);
            RepaintTrack(track);
        }
    }
    // TrackSelected is not called here, so the host's other views hear of the new state only from
    // a selection that follows.
    if (host_)
        host_->ThruFollows(-1);
}

// ---- Hover -------------------------------------------------------------------------------

void TTrackRoll::ShowHover(int zone, int track)
{
    HoverZone = zone;
    HoverTrack = track;
    // The number, the meter and the volume strip get no outline.
    const bool outlined = (zone >= 1 && zone <= 3) || (zone >= 6 && zone <= 8);
    if (!outlined || !Song || track < 1) {
        ClearOverlay(TOverlayKind::Hover);
        return;
    }
    const TTrackHeader &header = *Song->Track(track);
    bool swapped = false;
    // A zone that is already lit, by selection, solo, mute or boost, is outlined in the normal
    // colour instead of the hover colour.
    if (zone <= 3)
        swapped = track == selectedTrack_;
    else if (zone == 6)
        swapped = Song->SoloTrackNr == track;
    else
        swapped = header.Condition & (zone == 7 ? NTC_SoloHide : NTC_BoostTrack);
    const uint32_t hover = zone <= 3 ? ZoneHoverColour : ButtonHoverColour;
    const uint32_t colour = swapped ? ZoneNormalColour : hover;
    const TTrackZoneBox box = TrackZoneBoxes[zone];
    // Only the name column widens among the outlined zones, so its right edge goes through ShownX
    // while the others keep their design width.
    const int32_t l = ShownX(box.Left),
                  r = zone == 1 ? ShownX(TrackNameRight) : zone == 0 ? ShownX(TrackNumberWidth) : l + box.Width,
                  t = (track - TopRow) * RowHeight + 1,
                  b = t + RowHeight - 1;
    // Cut corners: the four sides without their end pixels.
    SetPaintedOverlay(TOverlayKind::Hover,
                      {{l + 1, t, r - 1, t + 1}, {l + 1, b - 1, r - 1, b}, {l, t + 1, l + 1, b - 1},
                       {r - 1, t + 1, r, b - 1}},
                      colour);
}

void TTrackRoll::MouseHover(int32_t x, int32_t y)
{
    if (!Song || RowHeight <= 0)
        return;
    // Unlike TrackAtY this does not clamp: above the window or below the last track the method
    // returns and the outline stays as it was.
    const int32_t row = y < 0 ? -1 : y / RowHeight + TopRow;
    if (row > TTapeSong::TrackCount || row < 1)
        return;
    int zone = ZoneAt(DesignX(x));
    if (!Used(row) && row != 1)
        zone = -1;
    // Set only when zone or row changes, so moving within one button does not renew the overlay.
    if (zone != HoverZone || row != HoverTrack)
        ShowHover(zone, row);
}

void TTrackRoll::leaveEvent(QEvent *event)
{
    ClearOverlay(TOverlayKind::Hover);
    HoverZone = -1;
    TFirstWindow::leaveEvent(event);
}

// ---- Press, hold and drag ----------------------------------------------------------------

uint8_t TTrackRoll::CurVolumeOf(int track) const
{
    // During a volume change the window's value stands in for the song's, for that one track only.
    return track == previewTrack_ ? previewVolume_ : Song->Track(track)->CurVolume;
}

// Changes only the window's preview, not the song. The clamp stops held stepping at 0 and 127. The
// preview is set even when the value is the same, and only the strip's part of the row is
// repainted when it differs.
void TTrackRoll::SetVolume(int track, int32_t volume)
{
    const uint8_t value = uint8_t(std::clamp(volume, 0, 127));
    const bool same = CurVolumeOf(track) == value;
    previewTrack_ = track;
    previewVolume_ = value;
    if (same)
        return;
    const TRect row = RowRect(track);
    InvalidateArea({ShownX(TrackStripLeft), row.Top, ShownX(TrackStripLeft) + TrackStripWidth, row.Bottom});
}

// The value has to be read before the preview is dropped, since CurVolumeOf would then answer with
// the song's old one. The host also gets the volume from the press, to know what the change
// started from. Callers make sure that host_ is set.
void TTrackRoll::CommitVolume(int track)
{
    // The fader showed its value on the window's own; the edit makes it the track's.
    const uint8_t volume = CurVolumeOf(track);
    previewTrack_ = -1;
    host_->TrackVolumeSet(track, volume, volumeAtPress_);
}

void TTrackRoll::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int32_t shownX, int32_t y)
{
    TFirstWindow::MouseDown(button, modifiers, shownX, y);
    const int32_t x = DesignX(shownX);
    setFocus(Qt::MouseFocusReason);
    if (!Song)
        return;
    const int track = TrackAtY(y);
    int zone = ZoneAt(x);
    // On an unused row only the number reacts as a button; the rest becomes -1 and falls through
    // to selecting the row.
    if (!Used(track) && track != 1)
        zone = zone == 0 ? 0 : -1;
    holdSteps_ = 0;
    // The right button raises the volume on the strip's stepping part, the left one lowers it: one
    // step at once, more from the timer after 180 ms.
    if (button == Qt::RightButton) {
        if (zone == 4) {
            PressedZone = 4;
            PressedTrack = track;
            volumeAtPress_ = Song->Track(track)->CurVolume;
            DragMode = dmHold15;
            SetVolume(track, volumeAtPress_ + 1);
            StartHoldTimer(180);
        }
    } else if (button == Qt::LeftButton) {
        ClearOverlay(TOverlayKind::Hover);
        HoverZone = -1;
        if (DoubleClicked && x > 22 && x < 82) {
            // A double click on the name does nothing yet; DoubleClickUp opens the track's
            // properties on release, and this mode keeps the press from starting a drag.
            DragMode = dmRest;
        } else if (zone == 0 || zone >= 4) {
            // For buttons only the press is noted here; the command is sent on release from
            // PlainUp.
            PressedZone = zone;
            PressedTrack = track;
            volumeAtPress_ = Song->Track(track)->CurVolume;
            if (zone == 4) {
                // A quick second click on the strip counts as one more step, not as a double
                // click.
                DoubleClicked = false;
                DragMode = dmHold14;
                SetVolume(track, volumeAtPress_ - 1);
                StartHoldTimer(180);
            } else if (zone == 5) {
                // The slider covers 26 design pixels from 178: x = 178 gives 0, 191 gives 63 and
                // 204 gives 127. Positions to either side are clamped by SetVolume.
                SetVolume(track, int32_t(std::trunc((x - 178) * 127.0 / 26)));
            }
            RepaintTrack(track);
        } else if (modifiers & Qt::ControlModifier) {
            const TTrackHeader &header = *Song->Track(track);
            // An unused track cannot be marked together with others, so Ctrl selects it alone.
            if (header.IsUnused()) {
                DeselectAllTracks();
                SelectTrack(track);
            } else if (track < 63) {
                SetTrackSelected(*Song, track, !header.Selected);
                // The header is a reference into the song, so from here on it shows the state
                // after the toggle.
                if (header.Selected)
                    selectedTrack_ = track;
                else if (selectedTrack_ == track)
                    selectedTrack_ = -1;
                if (header.Selected && zone == 1) {
                    DragMode = dmHold14;
                    StartHoldTimer(300);
                }
            }
            RepaintTrack(track);
        } else {
            DeselectAllTracks();
            SelectTrack(track, false, true);
            if (zone == 1 && Used(track)) {
                // Holding the name arms a drag, and HoldTimerTick starts it once the pointer has
                // moved far enough.
                DragMode = dmHold14;
                StartHoldTimer(300);
            }
        }
    }
    if (host_)
        host_->ActivatePanel();
}

void TTrackRoll::HoldTimerTick()
{
    if (!Song)
        return;
    // While the strip is held each tick changes the preview by one. Restarting the timer replaces
    // the first wait of 180 ms by steps of 100 ms.
    if (PressedZone == 4 && PressedTrack >= 1) {
        const int32_t volume = CurVolumeOf(PressedTrack);
        SetVolume(PressedTrack, DragMode == dmHold15 ? volume + 1 : volume - 1);
        ++holdSteps_;
        StopHoldTimer();
        StartHoldTimer(100);
        return;
    }
    // A drag starts only from a press on the name and after more than 4 pixels in one direction,
    // so a long click with a shaking hand stays a click.
    if (DragMode == dmHold14 && PressedZone < 0 && ZoneAt(DesignX(DownPoint.X)) == 1 &&
        (std::abs(LastPoint.X - DownPoint.X) > 4 || std::abs(LastPoint.Y - DownPoint.Y) > 4)) {
        StopHoldTimer();
        DragMode = dmMovePress;
        SetWindowCursor(crMove);
    }
}

void TTrackRoll::FreeMove(int32_t x, int32_t y)
{
    // The slider follows the pointer with the formula used in MouseDown, also when it leaves the
    // zone or the row, since the pressed track is kept.
    if (PressedZone == 5 && PressedTrack >= 1) {
        SetVolume(PressedTrack, int32_t(std::trunc((DesignX(x) - 178) * 127.0 / 26)));
        return;
    }
    if (PressedZone < 0)
        MouseHover(x, y);
}

void TTrackRoll::ShowTrackOutlines(int32_t, int32_t y)
{
    if (!Song)
        return;
    // Only the pressed track moves, so only its outline follows the pointer.
    const int top = (TrackAtY(y) - TopRow) * RowHeight;
    SetOverlay(TOverlayKind::Outline, {{ShownX(TrackDragLeft), top, ShownX(TrackDragRight), top + RowHeight}});
}

void TTrackRoll::MoveDragBegin(int32_t x, int32_t y)
{
    SetWindowCursor(crMove);
    ShowTrackOutlines(x, y);
}

void TTrackRoll::MoveDragMove(int32_t x, int32_t y)
{
    SetWindowCursor(crMove);
    ShowTrackOutlines(x, y);
}

void TTrackRoll::CopyDragBegin(int32_t x, int32_t y)
{
    SetWindowCursor(crCopy);
    ShowTrackOutlines(x, y);
}

void TTrackRoll::CopyDragMove(int32_t x, int32_t y)
{
    SetWindowCursor(crCopy);
    ShowTrackOutlines(x, y);
}

void TTrackRoll::DragScrollTick(int32_t, int32_t y)
{
    if (!host_ || RowHeight <= 0)
        return;
    // One is added for the row that may be partly visible at the bottom.
    const int32_t visible = height() / RowHeight + 1;
    int step = 0;
    // Scrolls two rows a tick, or one when only one is left. At the top, TopRow 2 steps by -1. At
    // the bottom, with 11 visible rows, TopRow 52 makes 63 and steps by 1, while 51 steps by 2.
    if (y < 0 && TopRow >= 2)
        step = TopRow == 2 ? -1 : -2;
    else if (y > height() && TopRow + visible <= 63)
        step = TopRow + visible == 63 ? 1 : 2;
    if (step == 0)
        return;
    // The press point moves with the rows, so that TrackAtY still finds the dragged track on the
    // drop: two rows of 20 pixels down shift it by -40.
    DownPoint.Y -= step * RowHeight;
    host_->SetTopTrack(TopRow + step);
    // The pointer may be resting while the rows move, so the outline is renewed from its last
    // position.
    if (DragMode == dmMoveDrag || DragMode == dmCopyDrag)
        ShowTrackOutlines(LastPoint.X, LastPoint.Y);
}

void TTrackRoll::DragCancelled()
{
    ClearOverlay(TOverlayKind::Outline);
    // The preview is dropped without a commit, and the repainted strip shows the song's volume
    // again.
    if (previewTrack_ >= 1) {
        const int track = previewTrack_;
        previewTrack_ = -1;
        RepaintTrack(track);
    }
    PressedZone = PressedTrack = -1;
}

// ---- Releases ----------------------------------------------------------------------------

void TTrackRoll::MoveDragDrop(int32_t, int32_t y)
{
    ClearOverlay(TOverlayKind::Outline);
    // The source comes from the press point, which DragScrollTick keeps in step with scrolling.
    // Both ends are clamped to real tracks, and a drop on the source row does nothing.
    const int source = TrackAtY(DownPoint.Y), target = TrackAtY(y);
    if (source != target && host_)
        host_->MoveTrack(source, target, false);
}

void TTrackRoll::CopyDragDrop(int32_t, int32_t y)
{
    ClearOverlay(TOverlayKind::Outline);
    const int source = TrackAtY(DownPoint.Y), target = TrackAtY(y);
    if (source != target && host_)
        host_->MoveTrack(source, target, true);
}

void TTrackRoll::PlainUp(int32_t shownX, int32_t y)
{
    // Runs first because a left press cleared HoverZone, and the branch for the channel and
    // instrument buttons below tests it.
    MouseHover(shownX, y);
    const int32_t x = DesignX(shownX);
    const int track = PressedTrack;
    if (Song && host_ && track >= 1) {
        switch (PressedZone) {
        // The release position gives the final value, then the case falls through to the same
        // commit as the stepping part.
        case 5: SetVolume(track, int32_t(std::trunc((x - 178) * 127.0 / 26))); [[fallthrough]];
        case 4:
            CommitVolume(track);
            host_->TrackCommand(TrackCommandVolume, track);
            break;
        default: ButtonZoneUp(PressedZone, track); break;
        }
        // The channel and instrument zones leave PressedZone at -1 on the press, as they also
        // select the track, so they are recognised here by where the pointer is released.
        RepaintTrack(track);
    } else if (Song && host_ && PressedZone < 0 && HoverZone >= 2 && Used(TrackAtY(y))) {
        if (x >= 83 && x <= 98)
            host_->ChooseChannel(TrackAtY(y), mapToGlobal(QPoint(shownX, y - 20)));
        else if (x >= 99 && x < 120)
            host_->TrackCommand(TrackCommandInstrument, TrackAtY(y));
    }
    if (host_)
        host_->UpdateTrackPalette();
    PressedZone = PressedTrack = -1;
}

// Turns a button into the command that reverses its present state. Mouse releases and
// PressDrawnPart both end here, after checking that the song and the host exist.
void TTrackRoll::ButtonZoneUp(int zone, int track)
{
    const TTrackHeader &header = *Song->Track(track);
    switch (zone) {
    case 0: host_->TrackCommand(TrackCommandMute, track); break;
    case 6: host_->TrackCommand(Song->SoloTrackNr == track ? TrackCommandSoloEnd : TrackCommandSolo, track); break;
    case 7:
        host_->TrackCommand((header.Condition & NTC_SoloHide) ? TrackCommandMuteOff : TrackCommandMuteOn, track);
        break;
    case 8:
        host_->TrackCommand((header.Condition & NTC_BoostTrack) ? TrackCommandBoostOff : TrackCommandBoostOn, track);
        break;
    default: break;
    }
}

// Part ids: the track times 16 plus the zone (1 channel, 2 instrument).
std::vector<TDrawnPart> TTrackRoll::DrawnParts() const
{
    std::vector<TDrawnPart> parts;
    if (!Song || RowHeight <= 0)
        return parts;
    const auto partName = [](int32_t id, const char *fallback, int track) {
        return ToQString(Translate(id, fallback) + ", " + Translate(7331, "Track") + " " + std::to_string(track));
    };
    for (int track = std::max(1, TopRow); track <= TTapeSong::TrackCount; ++track) {
        const int32_t top = (track - TopRow) * RowHeight + 1, bh = RowHeight - 1;
        // Rows below the window's lower edge are not offered as parts.
        if (top >= height())
            break;
        const TTrackHeader &header = *Song->Track(track);
        const bool unused = header.IsUnused();
        // The number part has zone 0: track 5 has id 80, its channel 81 and its solo button 86.
        // Ids 0 and 6 to 8 match the zones of ZoneAt, but channel and instrument are 1 and 2 here
        // and 2 and 3 there.
        parts.push_back({track * 16, QRect(0, top, TrackNumberWidth + numberGrowth_, bh),
                         ToQString(Translate(7331, "Track") + " " + std::to_string(track) +
                                   (unused ? std::string() : " " + header.TrackName)),
                         QAccessible::CheckBox, true, !(header.Condition & NTC_Hide) && !unused});
        if (unused && track != 1)
            continue;
        parts.push_back({track * 16 + 1, QRect(ShownX(82), top, 19, bh), partName(14914, "Channel", track)});
        parts.push_back({track * 16 + 2, QRect(ShownX(100), top, 19, bh), partName(7334, "Instrument", track)});
        parts.push_back({track * 16 + 6, QRect(ShownX(210), top, 14, bh), partName(6153, "Solo", track),
                         QAccessible::CheckBox,
                         true, Song->SoloTrackNr == track});
        parts.push_back({track * 16 + 7, QRect(ShownX(224), top, 14, bh), partName(6178, "Mute", track),
                         QAccessible::CheckBox,
                         true, bool(header.Condition & NTC_SoloHide)});
        parts.push_back({track * 16 + 8, QRect(ShownX(238), top, 14, bh), partName(6179, "Boost", track),
                         QAccessible::CheckBox, true, bool(header.Condition & NTC_BoostTrack)});
    }
    return parts;
}

void TTrackRoll::PressDrawnPart(int id)
{
    // Undoes the numbering of DrawnParts: 86 gives track 5 and zone 6. The id comes from outside,
    // so the track is checked before use.
    const int track = id / 16, zone = id % 16;
    if (!Song || !host_ || track < 1 || track > TTapeSong::TrackCount)
        return;
    if (zone == 1)
        host_->ChooseChannel(track, mapToGlobal(QPoint(ShownX(83), (track - TopRow) * RowHeight)));
    else if (zone == 2)
        host_->TrackCommand(TrackCommandInstrument, track);
    else
        ButtonZoneUp(zone, track);
    RepaintTrack(track);
    host_->UpdateTrackPalette();
}

void TTrackRoll::DoubleClickUp(int32_t x, int32_t y)
{
    PressedZone = PressedTrack = -1;
    // Right of the meter lie the strip and the buttons, where a double click must not open the
    // properties.
    if (!Song || DesignX(x) > 146)
        return;
    const int track = TrackAtY(y);
    DeselectAllTracks();
    SelectTrack(track, false, true);
    if (host_)
        host_->EditTrackProperties(track, Song->Track(track)->IsUnused());
}

void TTrackRoll::CallMouseRUp(int32_t x, int32_t y)
{
    if (!Song)
        return;
    // Ends a volume raise begun with the right button and returns before the palette could open.
    if (PressedZone == 4 && PressedTrack >= 1) {
        if (host_) {
            CommitVolume(PressedTrack);
            host_->TrackCommand(TrackCommandVolume, PressedTrack);
        }
        PressedZone = PressedTrack = -1;
        return;
    }
    const int zone = ZoneAt(DesignX(x));
    // Only the name, the channel, the instrument and the meter open the palette. The row is
    // selected alone first, and an unused one is passed to the palette as -1.
    if ((zone >= 1 && zone <= 3) || zone < 0) {
        const int track = TrackAtY(y);
        DeselectAllTracks();
        SelectTrack(track, true, true);
        if (host_)
            host_->ShowTrackPalette(mapToGlobal(QPoint(x, y)), Used(track) ? track : -1);
    }
}

// ---- Keys ------------------------------------------------------------------------------

void TTrackRoll::FocusArrived()
{
    if (host_)
        host_->ActivatePanel();
}

void TTrackRoll::keyPressEvent(QKeyEvent *event)
{
    TFirstWindow::keyPressEvent(event);
    // The track keys do nothing while Pressed is set, so they cannot change the selection in the
    // middle of a mouse action.
    if (Pressed || !Song || !host_)
        return;
    if (const int zoom = ZoomKeyStep(event->key(), event->modifiers())) {
        host_->ZoomStep(zoom > 0);
        event->accept();
    } else if (event->modifiers() == Qt::NoModifier && TrackKey(event->key())) {
        event->accept();
    } else if (event->modifiers() == Qt::ShiftModifier && ExtendTrackSelection(event->key())) {
        event->accept();
    }
}

// Shift+Up/Down marks the used tracks from where it started to the current
// one; an unused track stops it, as it cannot be marked with others.
bool TTrackRoll::ExtendTrackSelection(int key)
{
    if (key != Qt::Key_Up && key != Qt::Key_Down)
        return false;
    // With no used track to start from, Shift with an arrow acts like the arrow alone.
    if (selectedTrack_ < 1 || !Used(selectedTrack_))
        return TrackKey(key);
    // The fixed end of the range is kept between key presses and starts anew at the current track
    // once its own track is no longer marked.
    if (anchorTrack_ < 1 || !Song->Track(anchorTrack_)->Selected)
        anchorTrack_ = selectedTrack_;
    const int target = selectedTrack_ + (key == Qt::Key_Up ? -1 : 1);
    // Returns true although nothing moved, so the key counts as handled at either end or before an
    // unused track.
    if (target < 1 || target > LastKeyTrack || !Used(target))
        return true;
    const int low = std::min(anchorTrack_, target), high = std::max(anchorTrack_, target);
    // Every track is compared with the range, so it shrinks as well as grows: with the anchor at
    // 5, going down to 7 marks 5 to 7, and going up again unmarks 7.
    for (int t = 1; t < 63; ++t) {
        const bool marked = t >= low && t <= high;
        if (Song->Track(t)->Selected != marked) {
            SetTrackSelected(*Song, t, marked);
            RepaintTrack(t);
        }
    }
    selectedTrack_ = target;
    host_->TrackSelected(target, true, true);
    const int rows = std::max(1, height() / std::max(1, RowHeight));
    // Scrolls just far enough: with 10 full rows from TopRow 1, target 11 makes 11 - 10 + 1 = 2
    // the new top.
    if (target < TopRow || target >= TopRow + rows)
        host_->SetTopTrack(std::max(1, target < TopRow ? target : target - rows + 1));
    return true;
}

bool TTrackRoll::TrackKey(int key)
{
    const int rows = std::max(1, height() / std::max(1, RowHeight));
    // Without a current track the keys count from the first visible row.
    const int current = selectedTrack_ >= 1 ? selectedTrack_ : std::max(1, TopRow);
    int target = current;
    switch (key) {
    case Qt::Key_Up: target = current - 1; break;
    case Qt::Key_Down: target = current + 1; break;
    case Qt::Key_Home: target = 1; break;
    case Qt::Key_End: target = LastKeyTrack; break;
    // A page is one row less than fits, so one row stays in view as a link: 10 rows move by 9.
    case Qt::Key_PageUp: target = current - (rows - 1); break;
    case Qt::Key_PageDown: target = current + (rows - 1); break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // False leaves the key unaccepted here, as there is no track to act on.
        if (selectedTrack_ < 1)
            return false;
        host_->EditTrackProperties(selectedTrack_, Song->Track(selectedTrack_)->IsUnused());
        return true;
    case Qt::Key_Delete:
        if (selectedTrack_ < 1)
            return false;
        host_->DeleteSelectedTracks();
        return true;
    default: return false;
    }
    target = std::clamp(target, 1, LastKeyTrack);
    // A plain move ends the Shift range, so the next one starts at the track reached here.
    anchorTrack_ = -1;
    DeselectAllTracks();
    SelectTrack(target, true, true);
    if (target < TopRow || target >= TopRow + rows)
        host_->SetTopTrack(std::max(1, target < TopRow ? target : target - rows + 1));
    return true;
}
