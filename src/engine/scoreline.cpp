/*
 * Lays out and paints a single score line by driving a score engine of its own. Bind points the
 * engine at a song and score, Fill builds the bars into a new line object, and painting and the
 * tick and x lookups read what that fill left. Each fill also records its staff bars, and
 * NotesChanged lists the parts changed since. After an edit, NotesChanged therefore comes before
 * the Fill that is to reuse bars.
 */
#include "engine/scoreline.h"

#include "engine/scorebase.h"

#include "document/song.h"
#include "document/songchange.h"
#include "layout/barranges.h"
#include "layout/barspacing.h"
#include "layout/pagelines.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "song/document/part.h"
#include "song/document/track.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>

// Describes the line held in line_: a later fill reuses bars only with that line, this record and
// a list of changes together, and only from the same FirstBar.
struct TScoreLine::TTakeOver {
    int32_t FirstBar = 0;
    TBarBuilder::TLineRecord Record;
    // Set by NotesChanged: the parts changed since the fill.
    std::optional<std::vector<TBarBuilder::TPartChange>> Changes;
};

TScoreLine::TScoreLine(std::shared_ptr<TRenderContext> context, uint8_t viewMode)
    : context_(std::move(context)), engine_(std::make_unique<TScoreBase>())
{
    engine_->Context = context_;
    engine_->ViewMode = viewMode;
    // Bars are spaced by their notes in the line editor, by their ticks in the strip.
    engine_->SpacingMode = viewMode == vmStrip ? 1 : 0;
}

TScoreLine::~TScoreLine()
{
    line_.reset();
}

void TScoreLine::TakeSongTablesFrom(TScoreLine &other)
{
    // Call this after Bind, which forgets the part indexes and would discard those taken over.
    engine_->Builder.TakeSongTablesFrom(other.engine_->Builder);
}

void TScoreLine::Bind(const TTapeSong *song, const TScoreData *score, int32_t arrangementNr, TWOX_Canvas &measure)
{
    line_.reset();
    takeOver_.reset();
    song_ = song;
    // A score without a print section, track list or bar ranges counts as none, because Fill and
    // ScoreBarCount follow these pointers unchecked once Bound() holds.
    score_ = score && score->PrintSection && score->PrintSection->PrintTrackList && score->FieldList ? score : nullptr;
    if (!Bound())
        return;
    TScoreBase &e = *engine_;
    // The engine keeps plain pointers into the song and the score, so both must outlive the
    // binding.
    e.Song = song;
    e.TimeSignatures = &song->TaktArtList;
    e.Keys = &song->TuneList;
    e.KaraokeTexts = &song->KaraokeList;
    e.ChordTexts = &song->ChordList;
    e.Symbols = score->GlobalGraficList.get();
    e.Score = score;
    e.ArrangementNr = arrangementNr;
    const TPrintSectionData &section = *score->PrintSection;
    e.SwingOn = section.SwingOn;
    e.NoteMin = section.NoteMin;
    e.NoteBest = section.NoteBest;
    e.Auft = section.Auft;
    e.Schluss = section.Schluss;
    e.ChordMusicFont = context_->Settings.ChordMusicFont;
    e.ChordShowH = context_->Settings.ChordShowH;
    e.SetCanvas(&measure);
    e.UpdateLineWidth();
    e.ScoreBarCount = score->FieldList->TotalBars();
    e.Builder.UsePartIndexes(true);
    e.Builder.ForgetPartIndexes();
}

int32_t TScoreLine::ScoreBarCount() const
{
    return Bound() ? score_->FieldList->TotalBars() : 0;
}

int TScoreLine::Fill(int32_t firstBar, int32_t lastBar, int32_t width, double zoom, int32_t top)
{
    // The line filled before gives its unchanged staff bars to the new one.
    const std::unique_ptr<TPageLineObject> before = std::move(line_);
    const std::unique_ptr<TTakeOver> taken = std::move(takeOver_);
    if (!Bound())
        return 0;
    TScoreBase &e = *engine_;
    zoom_ = zoom;
    top_ = top;
    e.Zoom = zoom;
    e.Scale2 = zoom;
    e.ScoreBarCount = score_->FieldList->TotalBars();
    e.LineWidth = width;
    line_ = std::make_unique<TPageLineObject>(firstBar, 0, nullptr, score_->PrintSection->PrintTrackList.get(), nullptr,
                                              0, 0, 300, zoom);
    int count = 0;
    if (width > 100 && firstBar >= 1 && firstBar <= e.ScoreBarCount) {
        // A lastBar of 0 or less fills by width up to the score's end; a given one is cut to the
        // score, so bar 12 of a 10-bar score becomes 10.
        const int32_t last = lastBar > 0 ? std::min(lastBar, e.ScoreBarCount) : e.ScoreBarCount;
        // A new line starts from nothing carried: its first bar looks its notes up afresh.
        e.Builder.SetCarried({});
        e.Builder.ForgetBarAfterLine();
        auto takeOver = std::make_unique<TTakeOver>();
        takeOver->FirstBar = firstBar;
        // The builder stops recording and lets go of the line before however the build ends.
        struct TTaking {
            TBarBuilder &Builder;
            ~TTaking()
            {
                Builder.RecordStaffBars(false);
                // This runs at the end of the inner block, while the line before and its record
                // still exist, so the builder keeps no pointer to them once Fill frees them.
                Builder.TakeStaffBarsFrom(nullptr);
                Builder.ForgetBarAfterLine();
            }
        } taking{e.Builder};
        e.Builder.RecordStaffBars(true, &takeOver->Record);
        // Without a report the changes are unset and every bar is built anew, since nothing tells
        // which notes moved. An empty report is different: it is set, and lets bars be taken over.
        if (before && taken && taken->Changes && taken->FirstBar == firstBar)
            e.Builder.TakeStaffBarsFrom(before.get(), &taken->Record, &*taken->Changes);
        count = e.FillLine(e.Canvas, firstBar, last, *line_, nullptr, -1, lastBar <= 0, lastBar > 0);
        // Stored only after the build succeeded; if it throws, takeOver_ stays empty and the next
        // fill reuses nothing.
        takeOver_ = std::move(takeOver);
    }
    if (count <= 0)
        line_->Bars = e.NewBarInfos();
    ArrangeStaves(top);
    return count;
}

void TScoreLine::NotesChanged(const std::vector<TChangedPartBars> &parts)
{
    if (!Bound())
        return;
    TBarBuilder &builder = engine_->Builder;
    const TTaktArtListe &bars = song_->TaktArtList;
    std::vector<TBarBuilder::TPartChange> changes;
    std::vector<int32_t> tracks;
    for (const TChangedPartBars &changed : parts) {
        const TPart *part = song_->GetPart(changed.Track, changed.PartIndex);
        if (!part) {
            takeOver_.reset();   // not the song the report speaks of: nothing is taken over
            builder.ForgetPartIndexes();
            return;
        }
        // Changed bars are inclusive, ticks end before the next bar, and the index counts from the
        // part's start. If bar 3 starts at tick 800 and bar 5 at 1600, bars 3 to 4 of a part
        // starting at 400 give 400 to 1200.
        const int32_t from = bars.BarToTick(changed.FromBar);
        const int32_t to = bars.BarToTick(changed.ToBar + 1);
        builder.UpdatePartIndex(part->Notes.get(), from - part->PartStart, to - part->PartStart);
        changes.push_back({part, changed.FromBar, changed.ToBar});
        if (std::find(tracks.begin(), tracks.end(), changed.Track) == tracks.end())
            tracks.push_back(changed.Track);
    }
    // A key estimated from a staff's notes spells all its bars: where the
    // change moved it, none of the staff's bars is taken over.
    std::vector<int32_t> moved;
    builder.RefreshKeyEstimates(&tracks, &moved);
    for (const int32_t track : moved)
        if (const TTrackHeader *header = song_->Track(track); header && header->Parts)
            for (int p = 0; p < header->Parts->Count(); ++p)
                changes.push_back({header->Parts->Part(p), INT32_MIN, INT32_MAX});
    // The indexes and key estimates above are refreshed even when there is no fill to reuse,
    // because later fills read them too.
    if (!takeOver_)
        return;
    // Changes since the fill add up until the next one.
    if (takeOver_->Changes)
        takeOver_->Changes->insert(takeOver_->Changes->end(), changes.begin(), changes.end());
    else
        takeOver_->Changes = std::move(changes);
}

void TScoreLine::ArrangeStaves(int32_t top)
{
    if (!line_)
        return;
    top_ = top;
    line_->ArrangeStaves(nullptr, 0, false, zoom_);
    line_->MoveTo(top, line_->StavesHeight, zoom_, 0);
    // A drawing kept from before shows the staves at their old places, so the next painting must
    // make it again.
    LineStateOf(*line_).HasDrawing = false;
    if (line_->Bars && line_->Bars->Count() > 0)
        engine_->StartLine(*line_, nullptr);
}

int TScoreLine::BarCount() const
{
    return line_ && line_->Bars ? line_->Bars->Count() : 0;
}

TBarInfoObject *TScoreLine::Bar(int index) const
{
    return index >= 0 && index < BarCount() ? line_->Bars->Bar(index) : nullptr;
}

int32_t TScoreLine::StartTick() const
{
    return BarCount() > 0 ? Bar(0)->StartTick : -1;
}

int32_t TScoreLine::EndTick() const
{
    // A bar's own end tick is exclusive: a last bar from 960 to 1920 gives 1919.
    return BarCount() > 0 ? Bar(BarCount() - 1)->EndTick() - 1 : -1;
}

int32_t TScoreLine::EndSongBar() const
{
    return BarCount() > 0 ? Bar(BarCount() - 1)->BarNumber + 1 : 0;
}

void TScoreLine::Paint(TWOX_Canvas &canvas, int32_t x, int32_t y, int32_t clipRight, double zoom)
{
    if (BarCount() == 0)
        return;
    TScoreBase &e = *engine_;
    TLineState &state = LineStateOf(*line_);
    const bool other = zoom != zoom_;
    if (other) {
        // Only the engine changes zoom; zoom_ keeps the fill's value, from which the engine is set
        // back after painting.
        e.Zoom = e.Scale2 = zoom;
        state.HasDrawing = false;
    }
    e.LayOutLine(*line_, x, y, clipRight);
    e.PaintLaidOutLine(canvas, *line_, true, false, false);
    if (other) {
        // The drawing at the line's own zoom is made again when next painted.
        e.Zoom = e.Scale2 = zoom_;
        state.HasDrawing = false;
    }
}

int32_t TScoreLine::TickToX(int32_t tick) const
{
    for (int b = 0; b < BarCount(); ++b) {
        TBarInfoObject &bar = *Bar(b);
        // A tick on a bar line belongs to the bar that starts there. Should the line show a song
        // bar twice, the first one answers.
        if (tick >= bar.StartTick && tick < bar.EndTick())
            return bar.TickToX(tick, engine_->SpacingMode == 1);
    }
    return -1;
}

int TScoreLine::BarAtX(int32_t x) const
{
    if (BarCount() == 0)
        return -1;
    int index = 0;
    // The last bar starting at or left of x wins, which relies on bars standing in order of X.
    // With bars at 0, 100 and 250, x 180 gives 1, x -5 gives 0 and x 900 gives 2.
    for (int b = 0; b < BarCount(); ++b)
        if (x >= Bar(b)->X)
            index = b;
    return index;
}

int32_t TScoreLine::XToTick(int32_t x, int32_t grid) const
{
    const int index = BarAtX(x);
    if (index < 0)
        return -1;
    TBarInfoObject &bar = *Bar(index);
    // Past the last bar: the end of the line.
    if (index == BarCount() - 1 && x >= bar.X + bar.TotalWidth)
        return bar.EndTick() - 1;
    // Clamping keeps the tick inside this bar even where x lies left of the first one.
    const int32_t tick = std::clamp(bar.XToTick(x, TBarInfoObject::NoGrid), bar.StartTick, bar.EndTick() - 1);
    if (grid <= 0)
        return tick;
    // Snaps down, counting the grid from the bar's start rather than the song's: in a bar starting
    // at 1000 with grid 50, tick 1130 becomes 1000 + 130 / 50 * 50 = 1100.
    return bar.StartTick + (tick - bar.StartTick) / grid * grid;
}
