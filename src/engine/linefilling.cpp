// Line filling: which score bars a page line holds, the bar info of each
// (signatures, clefs and courtesy signatures it shows, its header width),
// the building of their notes, and the justification of the line.
//
// The rules, decided once for every caller:
// - Widths are layout units. A bar fits when its natural right end is at
//   most the line width; the zoom only turns unit positions into pixels.
// - Filling by width stops at the first bar that does not fit, squeezed a
//   little (LineFitsSqueezed: the score's last bar joins the line before
//   rather than stand alone), or at the line's fixed bar count, or before a
//   bar that carries a break mark (when it is not the line's first bar). A line info's bar-count delta moves the
//   end from the bars that fit; a line keeps at least one bar, so a bar
//   wider than the line stands on a line of its own and is squeezed.
// - Stretching follows LineIsStretched; a line wider than its width is
//   always squeezed to it, except in the strip and the line editor.
#include "engine/linefiller.h"

#include "engine/barbuilder.h"
#include "engine/barnotes.h"
#include "engine/painting.h"

#include "document/song.h"
#include "foundation/tickresolution.h"
#include "layout/barranges.h"
#include "layout/barspacing.h"
#include "layout/lineinfos.h"
#include "layout/pagelines.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "layout/spacingtables.h"
#include "platform/canvas/canvas.h"
#include "notation/chords.h"
#include "notation/notemap.h"
#include "render/keytables.h"
#include "render/scorelines.h"
#include "song/events/attributekinds.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/events/graficcollection.h"
#include "song/events/graficcounter.h"
#include "song/events/textcolls.h"
#include "song/maps/keysigmap.h"
#include "song/maps/timesigmap.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <optional>
#include <vector>

namespace {

bool IsDrumOrHarmonica(uint8_t type) { return type == 8 || type == 12; }

// Text on a printer or a PDF page is measured on the engine's screen
// reference surface, so that a page breaks into the same lines as on screen.
TWOX_Canvas *MeasuringCanvas(TWOX_Canvas *target, TWOX_Canvas *reference)
{
    if (!target)
        return reference;
    const uint8_t kind = target->CanvasKind();
    if ((kind == ckPrinter || kind == ckPDF) && reference)
        return reference;
    return target;
}

// Score bar s (from 1) shows this song bar (from 1); -1 outside the score.
// A score without bar ranges shows the song bars one to one.
int32_t SongBarOf(const TScoreData *score, int32_t s, int32_t scoreBars)
{
    if (s < 1 || s > scoreBars)
        return -1;
    const TFieldCollection *ranges = score ? score->FieldList.get() : nullptr;
    if (!ranges || ranges->Count() == 0)
        return s;
    for (int i = 0; i < ranges->Count(); ++i) {
        const TPrintFieldObject &r = *ranges->Range(i);
        if (s > r.RelStartBar && int64_t(s) <= int64_t(r.RelStartBar) + r.BarNum)
            return r.BarStart + (s - r.RelStartBar);
    }
    return -1;
}

// The courtesy a bar carries when it ends a line; stripped from the bars
// that do not.
struct TCourtesy {
    bool Flag = false;
    int32_t Width = 0;
};

void StripCourtesy(TBarInfoObject &bar)
{
    if (!bar.HasCourtesy)
        return;
    bar.Trail -= bar.CourtesyWidth;
    bar.SavedTrail -= bar.CourtesyWidth;
    bar.HasCourtesy = 0;
}

void RestoreCourtesy(TBarInfoObject &bar, const TCourtesy &courtesy)
{
    if (!courtesy.Flag || bar.HasCourtesy)
        return;
    bar.Trail += courtesy.Width;
    bar.SavedTrail += courtesy.Width;
    bar.HasCourtesy = 1;
}

// The working state of one FillLine call.
class TLineFill {
public:
    TLineFill(TScoreSetup &setup, TBarBuilder &builder, TPageLineObject &line, int32_t startBar, int32_t endBar,
              int32_t trackNumber)
        : e_(setup), builder_(builder), line_(line), startBar_(startBar), endBar_(endBar), trackNumber_(trackNumber)
    {
    }

    // The bar info of score bar s, appended to the line; nullptr, and nothing
    // appended, when no bar range shows the score bar.
    TBarInfoObject *AddBar(int32_t s);
    // Builds the notes of bars first..last of the line; only the line's first
    // bar keeps the header width of the line start.
    void BuildNotes(TWOX_Canvas *canvas, int32_t first, int32_t last);
    bool HasBreakMark(const TBarInfoObject &bar) const;
    std::vector<TCourtesy> Courtesies;

private:
    struct TStaffHeader {
        int32_t Width = 0;
        int32_t EndSpace = 0;
        bool KeyShown = false;
        bool ClefShown = false;
        int32_t CourtesyKeyWidth = 0;
        int32_t CourtesyKey = 0;
    };
    // A staff's keys at the bar, the bar before and the bar after, the
    // song's keys transposed as the staff reads: the same for staves of one
    // transposition, found once for a bar.
    struct TStaffKeys {
        uint8_t Key = 0, Previous = 0, Next = 0;
    };
    class TBarKeys {
    public:
        TBarKeys(const TScoreSetup &e, int32_t songBar, int32_t previousSongBar, int32_t nextSongBar);
        const TStaffKeys &Of(const TPrintTrackObject &track);

    private:
        const TScoreSetup &e_;
        uint8_t key_, previous_, next_;
        std::array<TStaffKeys, 24> staff_{};
        std::array<bool, 24> known_{};
    };
    TStaffHeader StaffHeader(const TPrintTrackObject &track, int32_t s, const TStaffKeys &keys, int32_t previousSongBar,
                             int32_t nextSongBar, bool timeShown, uint16_t signature,
                             const TBarInfoAttribut *settings) const;

    TScoreSetup &e_;
    TBarBuilder &builder_;
    TPageLineObject &line_;
    int32_t startBar_;
    int32_t endBar_;
    int32_t trackNumber_;
};

TLineFill::TBarKeys::TBarKeys(const TScoreSetup &e, int32_t songBar, int32_t previousSongBar, int32_t nextSongBar)
    : e_(e), key_(e.SongKeyAtBar(songBar)), previous_(previousSongBar >= 1 ? e.SongKeyAtBar(previousSongBar) : 0),
      next_(nextSongBar >= 1 ? e.SongKeyAtBar(nextSongBar) : 0)
{
}

const TLineFill::TStaffKeys &TLineFill::TBarKeys::Of(const TPrintTrackObject &track)
{
    const size_t at = size_t(((track.Transpose % 12) + 12) % 12) + (track.Enharm ? 12 : 0);
    TStaffKeys &keys = staff_[at];
    if (!known_[at]) {
        keys = {e_.StaffKey(track, key_), e_.StaffKey(track, previous_), e_.StaffKey(track, next_)};
        known_[at] = true;
    }
    return keys;
}

TLineFill::TStaffHeader TLineFill::StaffHeader(const TPrintTrackObject &track, int32_t s, const TStaffKeys &keys,
                                                   int32_t previousSongBar, int32_t nextSongBar, bool timeShown,
                                                   uint16_t signature, const TBarInfoAttribut *settings) const
{
    TStaffHeader h;
    const TSpacingValues &space = e_.RenderContext().Layout.Values;
    const uint8_t type = track.KeyType;
    const bool firstOnLine = s == startBar_;
    h.Width = space.BarStartSpace;
    h.EndSpace = space.BarEndSpace;
    if (e_.ViewMode == vmStrip) {
        h.Width = 0;
        h.EndSpace = -12;
        return h;
    }
    const uint8_t key = keys.Key;
    const bool hasPrevious = previousSongBar >= 1;
    const uint8_t previousKey = hasPrevious ? keys.Previous : key;
    uint8_t shownKey = key;
    if (key == 0 && hasPrevious && previousKey != 0 && !IsDrumOrHarmonica(type))
        shownKey = previousKey;
    const bool keyChange = hasPrevious && key != previousKey && !IsDrumOrHarmonica(type);
    // Bar settings: 1 hides, 2 shows, 0 leaves the default.
    const uint8_t clefSetting = settings ? settings->KeyChange : 0;
    const uint8_t keySetting = settings ? settings->TuneChange : 0;
    const uint8_t timeSetting = settings ? settings->BarChange : 0;
    const uint8_t numerator = uint8_t(signature & 0xFF);

    if (e_.ViewMode == vmLineEditor) {
        if (type != 8 && type != 11 && type != 12) {
            if (firstOnLine) {
                h.Width = e_.LineStartWidth;
                h.ClefShown = true;
                h.KeyShown = keySetting != 1;
            } else {
                if (timeShown)
                    h.Width += space.TimeSignatureSpace;
                h.KeyShown = (keyChange && keySetting != 1) || keySetting == 2;
                if (h.KeyShown)
                    h.Width += KeySignatureWidth(shownKey);
            }
        } else if (timeShown) {
            h.Width += (type == 12 ? 1 : 2) * space.TimeSignatureSpace;
        }
    } else {
        if (type == 12) {
            if (firstOnLine)
                h.Width += timeShown ? space.BarStartSpace / 2 : space.BarStartSpace / 5;
        } else if (firstOnLine) {
            if (keySetting != 1 && type != 8 && type != 11) {
                h.Width += KeySignatureWidth(shownKey) + (numerator >= 10 && numerator <= 12 ? 10 : 0);
                h.KeyShown = true;
            }
            if (clefSetting != 1) {
                h.Width += type == 8 ? space.BarStartSpace * 3 / 2 : space.ClefSpace;
                h.ClefShown = true;
            }
        } else {
            h.KeyShown = (keyChange && keySetting != 1) || (keySetting == 2 && type != 8 && type != 11);
            if (h.KeyShown)
                h.Width += KeySignatureWidth(shownKey);
            if (clefSetting == 2) {
                h.Width += space.ClefSpace;
                h.ClefShown = true;
            }
        }
        if (timeShown && timeSetting != 1)
            h.Width += space.TimeSignatureSpace;
    }

    // The courtesy key at the end of the bar when the next bar changes it.
    if (nextSongBar >= 1 && !IsDrumOrHarmonica(type)) {
        const uint8_t nextKey = keys.Next;
        if (nextKey != shownKey && key == shownKey) {
            h.CourtesyKeyWidth = KeySignatureWidth(nextKey == 0 ? shownKey : nextKey) + 28;
            h.CourtesyKey = nextKey;
        }
    }
    return h;
}

}  // namespace

bool ScoreBarStart(const TScoreSetup &setup, int32_t s, int32_t &songBar, int32_t &startTick)
{
    songBar = SongBarOf(setup.Score, s, setup.ScoreBarCount);
    if (songBar < 1 || !setup.TimeSignatures)
        return false;
    uint16_t signature = 1028;
    setup.TimeSignatures->BarSignature(songBar, signature, startTick);
    return true;
}

namespace {

TBarInfoObject *TLineFill::AddBar(int32_t s)
{
    TScoreSetup &e = e_;
    const int32_t scoreBars = e.ScoreBarCount;
    const int32_t songBar = SongBarOf(e.Score, s, scoreBars);
    if (songBar < 1)
        return nullptr;   // bar ranges not numbered for this score bar
    const int32_t previousSongBar = SongBarOf(e.Score, s - 1, scoreBars);
    // Courtesies look at the next bar only when it may still join the line.
    const int32_t nextSongBar = s + 1 <= endBar_ ? SongBarOf(e.Score, s + 1, scoreBars) : -1;

    uint16_t signature = 1028;
    int32_t startTick = 0, subdivision = 0;
    e.TimeSignatures->BarSignature(songBar, signature, startTick);
    // The subdivision of the field the bar lies in.
    for (int i = e.TimeSignatures->Count() - 1; i >= 0; --i)
        if (i == 0 || e.TimeSignatures->Field(i)->FirstNum <= songBar) {
            subdivision = e.TimeSignatures->Field(i)->Aufteilung;
            break;
        }
    uint16_t previousSignature = 0;
    if (previousSongBar >= 1) {
        int32_t tick = 0;
        e.TimeSignatures->BarSignature(previousSongBar, previousSignature, tick);
    }
    uint16_t nextSignature = signature;
    if (nextSongBar >= 1) {
        int32_t tick = 0;
        e.TimeSignatures->BarSignature(nextSongBar, nextSignature, tick);
    }
    const int32_t barLength = int32_t((int64_t(e.Ticks().Whole) / std::max(1, signature >> 8)) *
                                      std::max(1, signature & 0xFF));

    const TGraficCharCounter *entry = nullptr;
    if (e.Symbols) {
        int32_t restart = 0;
        entry = e.Symbols->BarEntryInRange(startTick, barLength, restart);
    }
    const TBarInfoAttribut *settings = entry ? entry->BarInfo : nullptr;
    const bool firstOnLine = s == startBar_;
    bool timeShown;
    if (settings && settings->BarChange == 2)
        timeShown = true;
    else if (settings && settings->BarChange == 1)
        timeShown = false;
    else if (settings)
        timeShown = s == 1 && firstOnLine;
    else
        timeShown = signature != previousSignature;
    const bool courtesyAllowed = !settings || settings->BarChangeEnd == 2;

    int32_t header = 0, endSpace = -100, courtesyKeyWidth = 0, courtesyKey = 0;
    bool keyShown = false, clefShown = false;
    TBarKeys keys(e, songBar, previousSongBar, nextSongBar);
    for (int m = 0; m < line_.StaffCount(); ++m) {
        TPageLineTrackObject &staff = *line_.Staff(m);
        if (!staff.PrintTrack)
            continue;
        if (e.ViewMode == vmStrip && trackNumber_ > 0) {
            const TTrackHeader *track = e.Song ? e.Song->Track(trackNumber_) : nullptr;
            if (track)
                staff.SetStaffType(track->KeyTyp, false);
        }
        const TStaffHeader h = StaffHeader(*staff.PrintTrack, s, keys.Of(*staff.PrintTrack), previousSongBar,
                                           nextSongBar, timeShown, signature, settings);
        header = std::max(header, h.Width);
        endSpace = std::max(endSpace, h.EndSpace);
        keyShown = keyShown || h.KeyShown;
        clefShown = clefShown || h.ClefShown;
        if (courtesyAllowed && h.CourtesyKeyWidth > courtesyKeyWidth) {
            courtesyKeyWidth = h.CourtesyKeyWidth;
            courtesyKey = h.CourtesyKey;
        }
    }
    int32_t courtesyTimeWidth = 0;
    if (courtesyAllowed && nextSongBar >= 1 && nextSignature != signature && e.ViewMode != vmStrip)
        courtesyTimeWidth = e.RenderContext().Layout.Values.TimeSignatureSpace;
    const bool courtesy = courtesyKeyWidth > 0 || courtesyTimeWidth > 0;
    const int32_t courtesyWidth = courtesy ? courtesyKeyWidth + courtesyTimeWidth : 0;
    if (courtesy)
        endSpace += courtesyWidth;

    TBarInfoObject *bar = line_.Bars->AddBar(s, songBar, nextSongBar, previousSongBar, timeShown, signature,
                                             keyShown, courtesy, startTick, header, endSpace,
                                             e.ViewMode == vmBandSheet, subdivision, courtesyWidth);
    bar->CourtesyKey = courtesyKey;
    bar->ShowClef = clefShown;
    if (entry) {
        bar->BarSettings = entry->BarInfo;
        bar->NewStartNumber = settings && settings->TakeNewStartBarNr ? 1 : 0;
    }
    Courtesies.push_back({courtesy, courtesyWidth});
    return bar;
}

void TLineFill::BuildNotes(TWOX_Canvas *canvas, int32_t first, int32_t last)
{
    // The bar builder applies bar settings symbols of its own; the line's
    // decisions on what each bar shows stand.
    struct TShown {
        uint8_t Clef, Key, Time;
        int32_t Lead;
    };
    // The line's bars stand in score order: those built are at its end, so
    // that a line filled bar by bar is built in linear time.
    const int count = line_.Bars->Count();
    int from = count;
    while (from > 0 && line_.Bars->Bar(from - 1)->Ordinal >= first)
        --from;
    std::vector<TShown> shown;
    for (int i = from; i < count; ++i) {
        const TBarInfoObject &b = *line_.Bars->Bar(i);
        shown.push_back({b.ShowClef, b.ShowKeySignature, b.ShowTimeSignature, b.Lead});
    }
    builder_.BuildBars(canvas, first, line_, last);
    for (int i = from; i < count; ++i) {
        TBarInfoObject &b = *line_.Bars->Bar(i);
        if (b.Ordinal < first || b.Ordinal > last)
            continue;
        const TShown &was = shown[size_t(i - from)];
        b.ShowClef = was.Clef;
        b.ShowKeySignature = was.Key;
        b.ShowTimeSignature = was.Time;
        // Only the line's first bar takes the line-start width.
        if (i > 0 && e_.SpacingMode != 0 && b.Lead == e_.LineStartWidth)
            b.Lead = b.SavedLead = was.Lead;
    }
}

bool TLineFill::HasBreakMark(const TBarInfoObject &bar) const
{
    return e_.Symbols && (e_.Symbols->HasCodeAt(bar.StartTick, 160) || e_.Symbols->HasCodeAt(bar.StartTick, 242));
}


// ---- Multi-bar rests ----

// Whether a text of the list between from and to passes the test.
template <typename TTest>
bool FillAnyTextIn(const TStrCounterColl *texts, int32_t from, int32_t to, TTest test)
{
    if (!texts)
        return false;
    const TStrCounter *entry = nullptr;
    int index = 0;
    if (texts->FindFirstAtOrAfter(from, entry, index) < 0)
        return false;
    for (int i = index; i < texts->Count(); ++i) {
        const TStrCounter &t = *texts->Entry(i);
        if (t.Tick >= to)
            break;
        if (test(t))
            return true;
    }
    return false;
}

bool FillTextsIn(const TStrCounterColl *texts, int32_t from, int32_t to, bool chordsOnly)
{
    return FillAnyTextIn(texts, from, to,
                         [&](const TStrCounter &t) { return !chordsOnly || IsChordSymbolText(t.Text); });
}

// A bar a multi-bar rest may take in: no note on any staff, no symbol, chord
// or karaoke text of its own, no bar settings; a bar merged behind a head
// also shows no clef, key or time signature. The score's last bar keeps its
// final bar line and is never merged.
bool FillBarIsSilent(const TScoreSetup &e, const TPageLineObject &line, int index, bool follower)
{
    const TBarInfoObject &bar = *line.Bars->Bar(index);
    if (e.ViewMode != vmPageEditor || bar.Ordinal >= e.ScoreBarCount || bar.BarSettings || bar.Length <= 0)
        return false;
    if (follower && (bar.ShowClef || bar.ShowKeySignature || bar.ShowTimeSignature))
        return false;
    const int32_t from = bar.StartTick, to = bar.StartTick + bar.Length;
    if (e.Symbols)
        for (int i = 0; i < e.Symbols->Count(); ++i) {
            const int32_t tick = e.Symbols->Entry(i)->Tick;
            if (tick >= to)
                break;
            if (tick >= from)
                return false;
        }
    if (FillTextsIn(e.KaraokeTexts, from, to, false) || FillTextsIn(e.ChordTexts, from, to, true))
        return false;
    for (int m = 0; m < line.StaffCount(); ++m) {
        const TPageLineTrackObject &staff = *line.Staff(m);
        if (!staff.PrintTrack)
            continue;
        for (int voice = 1; voice <= TPageLineTrackObject::Voices; ++voice) {
            const auto &bars = staff.BarNotes(voice);
            const TBarNoteObject *notes = size_t(index) < bars.size() ? bars[size_t(index)].get() : nullptr;
            for (int i = 0; notes && i < notes->Count(); ++i) {
                const TNoteItem &item = *notes->NoteItem(i);
                if (!item.HasFlag(nfHidden) && !item.HasFlag(nfNoHitTest) && item.Key != 0)
                    return false;
            }
        }
    }
    return true;
}

// Bar index joins the multi-bar rest of the bar before it, or opens one with
// it, when both are silent.
void MergeSilentBar(const TScoreSetup &e, TPageLineObject &line, int index)
{
    if (index < 1 || !FillBarIsSilent(e, line, index, true))
        return;
    TBarInfoObject &previous = *line.Bars->Bar(index - 1);
    if (previous.MergeKind == 0) {
        if (!FillBarIsSilent(e, line, index - 1, false))
            return;
        previous.MergeKind = 1;
    }
    line.Bars->Bar(index)->MergeKind = 2;
}

// After the line's bars are settled: a run may not end the line where the
// line's last bar carries courtesy signatures, and a head left without
// merged bars is a bar of its own again.
void SettleMergedRuns(TPageLineObject &line)
{
    const int count = line.Bars->Count();
    if (count > 0 && line.Bars->Bar(count - 1)->HasCourtesy)
        line.Bars->Bar(count - 1)->MergeKind = 0;
    for (int i = 0; i < count; ++i) {
        TBarInfoObject &bar = *line.Bars->Bar(i);
        if (bar.MergeKind == 1 && (i + 1 >= count || line.Bars->Bar(i + 1)->MergeKind < 2))
            bar.MergeKind = 0;
    }
}

}  // namespace

namespace {

bool FillTextsShownIn(const TStrCounterColl *texts, int32_t from, int32_t to, bool chords);
int FillVersesShownIn(const TScoreSetup &e, const TPrintTrackObject &track, const TPageLineObject &line, int32_t from,
                      int32_t to);

// Whether words or chord symbols stand under or over the line's first count bars.
bool LineShowsTexts(const TScoreSetup &e, const TPageLineObject &line, int count)
{
    const TBarInfoObject &first = *line.Bars->Bar(0), &last = *line.Bars->Bar(count - 1);
    const int32_t from = first.StartTick, to = last.StartTick + last.Length;
    if (FillTextsShownIn(e.ChordTexts, from, to, true))
        return true;
    for (int m = 0; m < line.StaffCount(); ++m)
        if (const TPrintTrackObject *track = line.Staff(m)->PrintTrack;
            track && ((track->Lyrics && FillTextsShownIn(e.KaraokeTexts, from, to, false)) ||
                      FillVersesShownIn(e, *track, line, from, to) > 0))
            return true;
    return false;
}

// Places the filled bars, stretched or squeezed to the width or at their
// natural widths, and takes the line's tick range and right edge.
void LayOutLine(TScoreSetup &e, TPageLineObject &line, int32_t count)
{
    if (count == 0)
        return;
    const int32_t naturalEnd = line.Bars->PlaceBars(0);
    const int32_t first = line.Bars->Bar(0)->Ordinal;
    const bool reachesLastBar = first + count > e.ScoreBarCount;
    const bool squeezed = naturalEnd > e.LineWidth && e.LineWidth > 0 && e.ViewMode != vmStrip && e.ViewMode != vmLineEditor;
    // A short last line with words keeps the stretch that gives their
    // hyphens room.
    const int32_t fill = reachesLastBar && !LineShowsTexts(e, line, count) ? naturalEnd : INT32_MAX;
    if (e.LineIsStretched(reachesLastBar, count, fill) || squeezed) {
        line.JustifyLine(e.LineWidth, e.Zoom);
    } else {
        for (int i = 0; i < count; ++i)
            line.Bars->Bar(i)->SetPageRect(line.Left, e.Zoom, line.Bottom, line.Top);
    }
    const TBarInfoObject &firstBar = *line.Bars->Bar(0);
    const TBarInfoObject &lastBar = *line.Bars->Bar(count - 1);
    line.FirstBar = firstBar.Ordinal;
    line.StartTick = e.TimeSignatures->BarToTick(firstBar.BarNumber);
    line.EndTick = e.TimeSignatures->BarToTick(lastBar.BarNumber + 1) - 1;
    line.UpdateRight();
}

// ---- The ink of a staff ----

// The vertical ink of a staff in score units from its top line, upward
// negative: notes with their stems and beams, the texts of the line.
struct TFillInk {
    int64_t Top = 0;
    int64_t Bottom = 80;
    void Take(int64_t top, int64_t bottom)
    {
        Top = std::min(Top, top);
        Bottom = std::max(Bottom, bottom);
    }
};

bool FillTextsShownIn(const TStrCounterColl *texts, int32_t from, int32_t to, bool chords)
{
    return FillAnyTextIn(texts, from, to, [&](const TStrCounter &t) {
        return chords ? IsChordSymbolText(t.TextBeforeCode()) : !t.TextBeforeCode().empty();
    });
}

// The verses the staff's parts sing between from and to on the line: the
// highest verse number of a syllable there, 0 for none.
int FillVersesShownIn(const TScoreSetup &e, const TPrintTrackObject &track, const TPageLineObject &line, int32_t from,
                      int32_t to)
{
    if (!track.Strophen || !e.Song || !line.Bars)
        return 0;
    const TTrackHeader *header = e.Song->Track(track.TrackNr);
    int verses = 0;
    const TPart *seen = nullptr;
    for (int b = 0; header && b < line.Bars->Count(); ++b) {
        const TPart *part = header->PartAtBar(line.Bars->Bar(b)->BarNumber);
        if (!part || !part->Lyrics || part == seen)
            continue;
        seen = part;
        for (int i = 0; i < part->Lyrics->Count(); ++i) {
            const TStrCounter &syllable = *part->Lyrics->Entry(i);
            const int64_t tick = int64_t(part->PartStart) + syllable.Tick;
            if (tick >= from && tick < to)
                verses = std::max<int>(verses, std::clamp<int32_t>(syllable.GetSuffixCode(), 0, 5));
        }
    }
    return verses;
}

// A rest of a voice of a staff half beside another voice with notes stands
// above or under the other voices' notes near it, as the note layout places
// it; its glyph reaches from 10 to 80 units under where it stands. Rests of a
// voice alone stay within the staff.
void FillRestInk(const TScoreSetup &e, const TPageLineTrackObject &staff, int voice, int barIndex, int code,
                 uint8_t clef, int64_t staffTop, const TNoteItem &rest, TFillInk &ink)
{
    if (code < 0 || code > 3)
        return;
    const int base = voice >= 5 ? 4 : 0;
    const int own = base + code;
    int32_t offset = 0;
    if (code >= 2) {
        if (ExtraVoicePausesInBeat(staff, own, barIndex, rest) ||
            !staff.InnerRestOffset(own, 1.0, clef, offset, rest.Tick, size_t(barIndex), rest.ValueCode,
                                   rest.Length(), e.Ticks().DottedQuarter) ||
            offset == 0)
            return;
        ink.Take(staffTop + offset + 10, staffTop + offset + 80);
        return;
    }
    const int other = code == 0 ? staff.RestPartnerOf(own, barIndex) : own - 1;
    if (other + 1 > TPageLineTrackObject::Voices)
        return;
    if (!staff.RestOffsetInBar(own, other, 1.0, clef, offset, rest.Tick, size_t(barIndex), rest.ValueCode,
                               rest.Length(), e.Ticks().DottedQuarter) ||
        offset == 0)
        return;
    ink.Take(staffTop + offset + 10, staffTop + offset + 80);
}

// How far a tie's curve reaches beyond its head's middle (units): its ends
// stand by the head, and its middle rises with its span as the curve painter
// draws it, a long one's by a quarter of half its span, with its thickness.
int64_t FillTieReach(int64_t span)
{
    const int64_t half = std::max<int64_t>(0, span) / 2;
    return 8 + (half > 100 ? half / 3 : 25) * 3 / 4;
}

// The notes of one voice list over the line's bars: heads and their
// accidentals, stems by the stem pass's direction or else by position or
// voice, as the note layout decides them (a stem's tip reaches at least the
// middle line), the ties leaving the notes on the side the note layout draws
// them, and rests that stand clear of another voice above or under it.
void FillVoiceInk(const TScoreSetup &e, const TPageLineObject &line, const TPageLineTrackObject &staff, int voice,
                  uint8_t clef, int64_t staffTop, int64_t stemLength, TFillInk &ink, int32_t from = INT32_MIN,
                  int32_t to = INT32_MAX)
{
    const TPrintTrackObject &track = *staff.PrintTrack;
    const int inStaff = (voice - 1) % 4;
    const auto &bars = staff.BarNotes(voice);
    for (size_t b = 0; b < bars.size(); ++b) {
        const TBarNotes *notes = AsBarNotes(bars[b].get());
        if (!notes || notes->BarEnd < from || notes->BarStart > to)
            continue;
        // The notes stand by the clef in force at their bar, and after a
        // clef change inside it by that clef.
        const TBarClefs clefs =
            track.KeyType == 1 ? TBarClefs(clef) : StaffClefsIn(track, notes->BarStart, notes->BarEnd);
        int32_t reference = ClefRowOf(clefs.Start).RefY - 20;
        int code = 9;
        if (track.Voices) {
            // A voice after the first that holds no note in the bar shows
            // none of its rests either.
            if (inStaff != 0 && !staff.VoiceHoldsNotes(voice, int(b)))
                continue;
            bool alone = true;
            for (int other = voice + 1; inStaff == 0 && other < voice + 4 - inStaff; ++other)
                alone = alone && !staff.VoiceHoldsNotes(other, int(b));
            code = inStaff == 0 ? (alone ? 9 : 0) : inStaff;
        }
        const int base = voice >= 5 ? 4 : 0;
        for (int i = 0; i < notes->Count();) {
            const int32_t tick = notes->NoteItem(i)->Tick;
            if (tick < from || tick > to) {
                while (i < notes->Count() && notes->NoteItem(i)->Tick == tick)
                    ++i;
                continue;
            }
            const uint8_t barClef = clefs.At(tick);
            if (!clefs.Changes.empty())
                reference = ClefRowOf(barClef).RefY - 20;
            int32_t highest = INT32_MIN, lowest = INT32_MAX, tiedHighest = INT32_MIN, tiedLowest = INT32_MAX;
            int32_t tieEnd = tick;
            uint8_t direction = 0, value = NoValueCode;
            int j = i;
            const TNoteItem *rest = nullptr;
            for (; j < notes->Count() && notes->NoteItem(j)->Tick == tick; ++j) {
                const TNoteItem &item = *notes->NoteItem(j);
                if (item.HasFlag(nfHidden) && !rest)
                    rest = &item;   // rests are the hidden items
                if (item.HasFlag(nfHidden) || item.HasFlag(nfNoHitTest) || item.Key == 0)
                    continue;
                highest = std::max<int32_t>(highest, item.Step);
                lowest = std::min<int32_t>(lowest, item.Step);
                if (item.HasFlag(nfTiedToNext)) {
                    tiedHighest = std::max<int32_t>(tiedHighest, item.Step);
                    tiedLowest = std::min<int32_t>(tiedLowest, item.Step);
                    tieEnd = std::max(tieEnd, item.EndTick + 1);
                }
                // An accidental reaches well over and under its head.
                if (item.Accidental != 0) {
                    const int64_t y = staffTop + reference - 10 * int64_t(item.Step);
                    ink.Take(y - 30, y + 30);
                }
                value = item.ValueCode;
                if (direction == 0)
                    direction = notes->StemOf(j);
            }
            i = j;
            if (highest == INT32_MIN) {
                if (rest)
                    FillRestInk(e, staff, voice, int(b), code, clefs.Start, staffTop, *rest, ink);
                continue;
            }
            const int64_t top = staffTop + reference - 10 * int64_t(highest);
            const int64_t bottom = staffTop + reference - 10 * int64_t(lowest);
            ink.Take(top - 12, bottom + 12);
            if (direction == 0)
                direction = StemDirectionFor(highest, lowest, barClef, base, code + base, false);
            if (tiedHighest != INT32_MIN && line.Bars) {
                // Beside another voice a tie takes the stem side, alone the other.
                const int64_t reach =
                    FillTieReach(int64_t(line.Bars->TickToX(tieEnd)) - line.Bars->TickToX(tick));
                if ((code != 9) == IsStemUp(direction))
                    ink.Take(staffTop + reference - 10 * int64_t(tiedHighest) - reach, bottom);
                else
                    ink.Take(top, staffTop + reference - 10 * int64_t(tiedLowest) + reach);
            }
            if (value == NoValueCode || HeadClassOf(value) == THeadClass::Whole)
                continue;
            // A beam may carry the tip a little further.
            if (IsStemUp(direction))
                ink.Take(std::min(top - stemLength - 10, staffTop + 40), bottom);
            else
                ink.Take(top, std::max(bottom + stemLength + 18, staffTop + 40));
        }
    }
}

// Where an octave line's piece on the line stands: clear of the notes it
// covers on the line (heads, stems, beams and ties), whatever the notes it
// covers on other lines reach, and no nearer the staff than its labels
// allow. An 8va's label stands on the y, over the notes; an 8vb's hangs from
// it, under them.
std::optional<int64_t> OctaveLineClearOfNotes(const TScoreSetup &e, const TPageLineObject &line,
                                              const TPageLineTrackObject &staff, const TGraficCharCounter &symbol,
                                              uint8_t clef, int64_t stemLength, int32_t from, int32_t to)
{
    const int32_t first = std::max(symbol.Tick, from);
    const int32_t last = int32_t(std::min<int64_t>(int64_t(symbol.Tick) + symbol.LengthT, int64_t(to) - 1));
    TFillInk ink;
    ink.Top = INT64_MAX;
    ink.Bottom = INT64_MIN;
    bool tuplets = false;
    for (int v = 1; v <= 4; ++v) {
        FillVoiceInk(e, line, staff, v, clef, 0, stemLength, ink, first, last);
        for (const auto &bar : staff.BarNotes(v)) {
            const TBarNotes *notes = AsBarNotes(bar.get());
            if (!notes || notes->BarEnd < first || notes->BarStart > last)
                continue;
            for (int i = 0; i < notes->Count() && !tuplets; ++i) {
                const TNoteItem &item = *notes->NoteItem(i);
                const uint8_t code = item.ValueCode;
                tuplets = item.Tick >= first && item.Tick <= last && item.Key != 0 &&
                          (code == vcHalfTriplet || code == vcQuintuplet || code == vcQuarterTriplet ||
                           code == vcSeptuplet || code == vcNonuplet || code == vcDecuplet || code == vcUndecuplet ||
                           code == vcEighthTriplet || code == vcSixteenthTriplet);
            }
        }
    }
    if (ink.Top == INT64_MAX)
        return std::nullopt;
    // A tuplet's bracket and number stand beyond the stems or the heads.
    if (tuplets) {
        ink.Top -= 30;
        ink.Bottom += 30;
    }
    return symbol.Char == 186 ? std::min<int64_t>(-50, ink.Top - 18) : std::max<int64_t>(110, ink.Bottom + 56);
}

// Sets each staff's ink over and under its top line once the line's bars are
// built: its notes, the karaoke and chord lines and the verses it shows with
// text on the line, and its own symbols. Pages and the band sheet only.
void MeasureStaffInk(const TScoreSetup &e, TPageLineObject &line)
{
    const TPrintSectionData *section = e.Score ? e.Score->PrintSection.get() : nullptr;
    const bool page = e.ViewMode == vmPageEditor || e.ViewMode == vmBandSheet;
    line.TopInk.clear();
    line.BottomInk.clear();
    line.NumberRise.clear();
    for (int m = 0; m < line.StaffCount(); ++m) {
        TPageLineTrackObject &staff = *line.Staff(m);
        staff.InkKnown = false;
        staff.PaintedDistance = 0;
        staff.PaintedAbove = 0;
        staff.SecondGrow = 0;
        staff.TextDrop = 0;
        staff.OctaveLineYs.clear();
        if (!page || !section || !staff.PrintTrack || !line.Bars || line.Bars->Count() == 0)
            continue;
        const TPrintTrackObject &track = *staff.PrintTrack;
        const TTrackOffsets &o = track.ActiveOffsets;   // yFirst, yNext, ySec, yText, yChord
        const uint8_t type = track.KeyType;
        const bool grand = type == 1;
        const bool tabBelow = type == 9 || type == 10 || type == 15;
        const bool shortStems = track.NoteMap && track.NoteMap->ShortNeck && track.MapTyp != 0;
        TFillInk ink;
        // A grand staff's two staves move apart until the upper one's notes
        // and the lower one's keep a staff space between them; the lower
        // staff's ink is measured from its own top line.
        int64_t second = o[2];
        TFillInk upper, lower;
        if (grand && track.ShowNoteSymb != 1) {
            for (int v = 1; v <= 8; ++v)
                FillVoiceInk(e, line, staff, v, v >= 5 ? 2 : 0, 0, shortStems ? 60 : 70, v >= 5 ? lower : upper);
            second = std::max(second, upper.Bottom + TPageLineObject::InkGap - lower.Top);
            staff.SecondGrow = int32_t(std::min<int64_t>(second - o[2], INT32_MAX / 4));
        }
        if (grand)
            ink.Take(0, second + 80);
        else if (tabBelow)
            ink.Take(0, int64_t(o[2]) + (int64_t(TablatureLines(track)) - 1) * 25);
        else if (type == 11)
            ink.Take(0, (int64_t(TablatureLines(track)) - 1) * 25);
        if (grand && track.ShowNoteSymb != 1) {
            ink.Take(upper.Top, upper.Bottom);
            ink.Take(lower.Top + second, lower.Bottom + second);
        } else if (type != 11 && track.ShowNoteSymb != 1) {
            for (int v = 1; v <= 4; ++v)
                FillVoiceInk(e, line, staff, v, type, 0, shortStems ? 60 : 70, ink);
        }
        const TBarInfoObject &first = *line.Bars->Bar(0);
        const TBarInfoObject &last = *line.Bars->Bar(line.Bars->Count() - 1);
        const int32_t from = first.StartTick, to = last.StartTick + last.Length;
        int64_t textTop = int64_t(o[3]) + (grand ? second : 0);
        const bool karaoke = e.KaraokeTexts && track.Lyrics && FillTextsShownIn(e.KaraokeTexts, from, to, false);
        const int verses = FillVersesShownIn(e, track, line, from, to);
        // The lyric rows stand under the line's lowest note or stem (the ink
        // keeps a margin round them), never across one.
        if ((karaoke || verses > 0) && ink.Bottom > textTop) {
            staff.TextDrop = int32_t(std::min<int64_t>(ink.Bottom - textTop, INT32_MAX / 4));
            textTop += staff.TextDrop;
        }
        if (karaoke)
            ink.Take(textTop, textTop + section->LHigh * 5 / 4);
        if (e.ChordTexts && track.Chords && FillTextsShownIn(e.ChordTexts, from, to, true))
            ink.Take(-int64_t(o[4]) - section->CHigh / 2, -int64_t(o[4]) + section->CHigh * 3 / 4);
        if (verses > 0)
            ink.Take(textTop, textTop + section->LyricLinesHeight(verses, 1.0) +
                                  section->GetLyricFontHeight(verses) * 5 / 4);
        if (track.TrackGraficList)
            for (int i = 0; i < track.TrackGraficList->Count(); ++i) {
                const TGraficCharCounter &symbol = *track.TrackGraficList->Entry(i);
                const bool octave = symbol.Char == 186 || symbol.Char == 187;
                // An octave line from an earlier line runs on into this one.
                const bool runsOn = octave && symbol.Tick < from && int64_t(symbol.Tick) + symbol.LengthT >= from;
                if ((symbol.Tick < from || symbol.Tick >= to) && !runsOn)
                    continue;
                int64_t y = symbol.GetYPos();
                if (octave && !grand && type != 11 && track.ShowNoteSymb != 1) {
                    const auto clear =
                        OctaveLineClearOfNotes(e, line, staff, symbol, type, shortStems ? 60 : 70, from, to);
                    if (!clear && runsOn) {
                        staff.OctaveLineYs.emplace_back(symbol.Tick, TPageLineTrackObject::OctaveLineNotHere);
                        continue;
                    }
                    // A height the user set is kept on every system.
                    if (symbol.HeightIsUsers()) {
                        ink.Take(y - 30, y + 30);
                        continue;
                    }
                    // An orchestral score (more than eight staves) keeps its
                    // lines no further out than their own y, so that its
                    // tallest systems still fit a page at the notes' size.
                    const bool full = section->PrintTrackList && section->PrintTrackList->Count() > 8;
                    if (clear && full)
                        y = symbol.Char == 186 ? std::max(*clear, y) : std::min(*clear, y);
                    else
                        y = clear        ? *clear
                            : symbol.Char == 186 ? std::min<int64_t>(y, -50)
                                                 : std::max<int64_t>(y, 110);
                    staff.OctaveLineYs.emplace_back(symbol.Tick, int32_t(y));
                }
                ink.Take(y - 30, y + 30);
            }
        const double scale = track.SmallNote ? 0.7 : 1.0;
        staff.InkAbove = int32_t(std::clamp<int64_t>(int64_t(std::ceil(-double(ink.Top) * scale)), 0, INT32_MAX / 4));
        staff.InkBelow = int32_t(std::clamp<int64_t>(int64_t(std::ceil(double(ink.Bottom) * scale)), 0, INT32_MAX / 4));
        staff.InkKnown = true;
    }
}

// The bars of a line being filled placed at their natural widths, the end of
// the last returned. Adding a bar changes only it and the bar before it (its
// courtesy signatures and its place in a multi-bar rest): the bars before
// those keep their places, so a line filled bar by bar is placed in linear
// time.
int32_t PlaceNewBars(TBarInfoColl &bars, int count)
{
    const int from = std::max(count - 2, 0);
    int32_t x = 0;
    if (from > 0) {
        const TBarInfoObject &before = *bars.Bar(from - 1);
        x = before.MergeKind >= 2 ? before.X : int32_t(std::clamp<int64_t>(int64_t(before.X) + before.TotalWidth,
                                                                            INT32_MIN, INT32_MAX));
    }
    for (int i = from; i < count; ++i)
        x = bars.Bar(i)->PlaceBar(x, bars.SpacingMode == 1);
    return x;
}

// The most staves a line standing closer than SqueezedSpacing has: a
// keyboard's with a fugue's voices, a chamber group's.
constexpr int DenseStaves = 8;

// Whether the line's first count bars are mostly of notes a sixteenth or
// shorter apart and every note keeps the room it needs
// (its head and a little air, and the accidentals, dots and signs its entry
// holds) when the line gives up `overflow` units. The line is narrowed as
// TBarInfoColl::JustifyLine does, each entry by its share of the ticks:
// long notes give up the most.
bool NotesKeepTheirRoom(const TPageLineObject &line, int count, int64_t overflow)
{
    int64_t ticks = 0;
    for (int i = 0; i < count; ++i) {
        const TBarInfoObject &bar = *line.Bars->Bar(i);
        if (bar.MergeKind <= 1)
            ticks += bar.Entries.LengthSum();
    }
    // Only lines mostly of short notes, which stand looser at their natural
    // spacing than they need,
    int entries = 0, short_ = 0;
    for (int i = 0; i < count; ++i) {
        const TBarInfoObject &bar = *line.Bars->Bar(i);
        if (bar.MergeKind > 1 || !bar.Metrics)
            continue;
        for (int k = 0; k < bar.Entries.Count(); ++k, ++entries)
            short_ += bar.Entries.Entry(k)->Length <= bar.Metrics->Ticks.Sixteenth ? 1 : 0;
    }
    // and of a keyboard or a small group: the columns of a large score hold
    // too many voices to stand closer.
    if (ticks <= 0 || 2 * short_ <= entries || line.StaffCount() > DenseStaves)
        return false;
    const double perTick = double(overflow) / double(ticks);
    for (int i = 0; i < count; ++i) {
        const TBarInfoObject &bar = *line.Bars->Bar(i);
        if (bar.MergeKind > 1 || !bar.Metrics)
            continue;
        const auto &widths = bar.Metrics->Widths;
        // A note head is about an accidental wide; half of it again is air.
        const int32_t head = widths[28];
        const int32_t needed = head + head / 2;
        for (int k = 0; k < bar.Entries.Count(); ++k) {
            const TSpaceObject &entry = *bar.Entries.Entry(k);
            // What the entry holds beyond its note value's width (the next
            // note's accidentals, a sign, a dot) stays.
            const int32_t own = entry.NoteClass < widths.size() ? widths[entry.NoteClass] : entry.Width;
            const int32_t extra = std::max(0, entry.Width - own);
            // A longer note keeps most of its width, whatever the ticks say.
            const int32_t need = std::min(entry.Width, std::max(needed + extra, entry.Width * 3 / 5));
            if (double(entry.Width) - perTick * double(entry.Length) < double(need))
                return false;
        }
    }
    return true;
}

// Whether the bars of a line at their natural width fit its width, their
// notes standing a little closer where needed (TScoreSetup::SqueezedSpacing,
// LastBarSpacing), and closer still, up to DenseSpacing, while every note
// keeps the room it needs. Bars with words or chord symbols keep their
// spacing, which keeps the texts apart.
bool LineFitsSqueezed(const TScoreSetup &e, const TPageLineObject &line, int count, int32_t naturalEnd)
{
    if (naturalEnd <= e.LineWidth)
        return true;
    if ((e.ViewMode != vmPageEditor && e.ViewMode != vmBandSheet) || count < 1)
        return false;
    const TBarInfoObject &last = *line.Bars->Bar(count - 1);
    const bool lastBar = count >= 2 && last.Ordinal == e.ScoreBarCount;
    if (naturalEnd > e.LineWidth * std::max(lastBar ? e.LastBarSpacing : e.SqueezedSpacing, e.DenseSpacing))
        return false;
    // Closer than SqueezedSpacing only where the notes keep their room, and
    // not where the score's last bar would be left alone.
    if (naturalEnd > e.LineWidth * (lastBar ? e.LastBarSpacing : e.SqueezedSpacing) &&
        (last.Ordinal + 1 == e.ScoreBarCount || !NotesKeepTheirRoom(line, count, naturalEnd - e.LineWidth)))
        return false;
    return !LineShowsTexts(e, line, count);
}

}  // namespace

TLineFiller::TLineFiller(TScoreSetup &setup, TBarBuilder &builder) : setup_(setup), builder_(builder) {}

bool StaffSingsOnLine(const TScoreSetup &e, const TPrintTrackObject &track, const TPageLineObject &line)
{
    if (!line.Bars || line.Bars->Count() == 0)
        return false;
    const TBarInfoObject &first = *line.Bars->Bar(0);
    const TBarInfoObject &last = *line.Bars->Bar(line.Bars->Count() - 1);
    const int32_t from = first.StartTick, to = last.StartTick + last.Length;
    return (track.Lyrics && FillTextsShownIn(e.KaraokeTexts, from, to, false)) ||
           FillVersesShownIn(e, track, line, from, to) > 0;
}

void TLineFiller::UpdateLineWidth()
{
    int32_t offset = 0;
    if (setup_.ViewMode == vmBandSheet || setup_.ViewMode == vmPageEditor) {
        if (setup_.Score)
            setup_.LineWidth = int32_t(std::trunc(double(setup_.PageWidth) - setup_.Score->LM - setup_.Score->RM));
    } else if (setup_.ViewMode == vmStrip) {
        const TPrintTrackObject *track = setup_.PrintTrackOf(0);
        offset = track && track->KeyType == 1 ? 0 : 80;
    }
    setup_.FirstStaffOffset = offset;
    if (!setup_.Score)
        return;
    if (setup_.Score->PrintSection && setup_.Score->PrintSection->PrintTrackList)
        setup_.Score->PrintSection->PrintTrackList->LayoutTrackHeights(offset);
    if (setup_.Score->FieldList)
        setup_.Score->FieldList->Renumber();
}

int32_t TLineFiller::FillLine(TWOX_Canvas *canvas, int32_t startBar, int32_t endBar, TPageLineObject &line,
                             const TLineInfoObject *lineInfo, int32_t trackNumber, bool byWidth, bool ignoreWidth,
                             int32_t expectedBars, bool measureInk)
{
    line.Bars = setup_.NewBarInfos();
    line.ClearNotes();
    builder_.ResetStaffState();
    if (setup_.Score && setup_.Score->FieldList && setup_.Score->FieldList->Count() > 0)
        setup_.ScoreBarCount = setup_.Score->FieldList->TotalBars();
    setup_.FilledBarCount = setup_.ScoreBarCount;
    setup_.FirstPaintBar = 1;
    line.FirstBar = startBar;
    if (!setup_.TimeSignatures || startBar < 1 || startBar > setup_.ScoreBarCount)
        return 0;
    endBar = std::clamp(endBar, startBar, setup_.ScoreBarCount);

    canvas = MeasuringCanvas(canvas, setup_.Canvas);
    TLineFill filler(setup_, builder_, line, startBar, endBar, trackNumber);
    int32_t naturalEnd = 0;
    if (!byWidth) {
        for (int32_t s = startBar; s <= endBar && filler.AddBar(s); ++s) {
        }
        filler.BuildNotes(canvas, startBar, endBar);
        for (int i = 1; i < line.Bars->Count(); ++i)
            MergeSilentBar(setup_, line, i);
    } else {
        const int32_t fixed = lineInfo ? std::max(0, lineInfo->Locked) : 0;
        const int32_t delta = lineInfo ? lineInfo->BarDif : 0;
        // The bars expected and the one after them, built ahead together.
        // (Built one by one, each bar is built as a line's first: only
        // proportional spacing tells the two apart.)
        int ahead = 0;
        TCarriedVoices carriedBefore;
        if (expectedBars > 0 && fixed == 0 && setup_.SpacingMode == 0 && builder_.BuildsSeveralBarsFaster()) {
            carriedBefore = builder_.Carried();
            const int32_t last = std::min<int64_t>(endBar, int64_t(startBar) + expectedBars);
            for (int32_t s = startBar; s <= last && filler.AddBar(s); ++s) {
            }
            ahead = line.Bars->Count();
            if (ahead > 0)
                filler.BuildNotes(canvas, startBar, startBar + ahead - 1);
        }
        int count = 0;            // the bars on the line so far
        int32_t fit = 0;          // bars that fit the width; 0 while all do
        bool breakMark = false;   // the bar after `fit` starts a new line by a mark
        // The number of bars the line ends with, as far as known.
        auto limit = [&]() -> int32_t {
            if (fixed > 0)
                return fixed;
            if (breakMark)
                return std::max(1, fit + std::min(delta, 0));
            if (fit > 0 && delta != 0)
                return std::max(1, fit + delta);
            if (fit > 0 && !ignoreWidth)
                return fit;
            return INT32_MAX;
        };
        for (int32_t s = startBar; s <= endBar && count < limit(); ++s) {
            TBarInfoObject *added = count < ahead ? line.Bars->Bar(count) : filler.AddBar(s);
            if (!added)
                break;
            TBarInfoObject &bar = *added;
            if (++count > ahead)
                filler.BuildNotes(canvas, s, s);
            if (count > 1 && fixed == 0 && !breakMark && fit == 0 && filler.HasBreakMark(bar)) {
                fit = count - 1;
                breakMark = true;
                continue;
            }
            MergeSilentBar(setup_, line, count - 1);
            // Bars before the last one lose their courtesy signatures.
            if (count > 1)
                StripCourtesy(*line.Bars->Bar(count - 2));
            naturalEnd = PlaceNewBars(*line.Bars, count);
            if (fit == 0 && setup_.LineWidth > 0 && !LineFitsSqueezed(setup_, line, count, naturalEnd))
                fit = std::max(count - 1, 1);
        }
        if (count < ahead) {
            // Fewer bars than expected: the bars after them were built for
            // nothing, and what they left behind goes with them.
            builder_.SetCarried(carriedBefore);
            return FillLine(canvas, startBar, endBar, line, lineInfo, trackNumber, byWidth, ignoreWidth, 0,
                            measureInk);
        }
        const int32_t keep = std::min<int32_t>(line.Bars->Count(), limit());
        // The one bar built past the line's end is the next line's first.
        if (line.Bars->Count() == keep + 1)
            builder_.KeepBarAfterLine(line, keep);
        while (line.Bars->Count() > keep) {
            const int last = line.Bars->Count() - 1;
            line.DeleteBarNotes(last);
            line.Bars->DeleteItem(last);
            filler.Courtesies.pop_back();
        }
    }

    // Only the last bar of the line keeps its courtesy signatures.
    const int count = line.Bars->Count();
    for (int i = 0; i < count; ++i) {
        TBarInfoObject &bar = *line.Bars->Bar(i);
        if (i + 1 < count)
            StripCourtesy(bar);
        else
            RestoreCourtesy(bar, filler.Courtesies[size_t(i)]);
    }
    SettleMergedRuns(line);
    LayOutLine(setup_, line, count);
    if (measureInk)
        MeasureStaffInk(setup_, line);
    else
        for (int m = 0; m < line.StaffCount(); ++m) {
            line.Staff(m)->InkKnown = false;
            line.Staff(m)->OctaveLineYs.clear();
        }
    return count;
}

void TLineFiller::MeasureInk(TPageLineObject &line) const
{
    MeasureStaffInk(setup_, line);
}

void TLineFiller::RebuildLineBars(TWOX_Canvas *canvas, TPageLineObject &line)
{
    if (!line.Bars || line.Bars->Count() == 0)
        return;
    if (setup_.Score && setup_.Score->FieldList && setup_.Score->FieldList->Count() > 0)
        setup_.ScoreBarCount = setup_.Score->FieldList->TotalBars();
    setup_.FirstPaintBar = 1;
    line.Bars->ResetBars();
    const int32_t first = line.Bars->Bar(0)->Ordinal;
    const int32_t last = line.Bars->Bar(line.Bars->Count() - 1)->Ordinal;
    TLineFill filler(setup_, builder_, line, first, last, -1);
    filler.BuildNotes(MeasuringCanvas(canvas, setup_.Canvas), first, last);
    line.Bars->RefitBars();
    for (int i = 0; i < line.Bars->Count(); ++i)
        line.Bars->Bar(i)->SetPageRect(line.Left, setup_.Zoom, line.Bottom, line.Top);
    line.UpdateRight();
}

void TLineFiller::ClearLineBars(TPageLineObject *line)
{
    if (!line || !line->Bars)
        return;
    line->Bars.reset();
    line->ClearNotes();
}
