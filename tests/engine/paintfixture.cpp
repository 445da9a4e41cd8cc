/*
 * Turns a fixture table into built score lines and paints them on a canvas, a PNG or a PDF.
 * BuildPaintedScore makes the song, lets the caller change score and song, sets up the engine and
 * then builds and places the lines in order; Paint later draws them through the same engine. The
 * engine points into the fixture's song and score, so all of them stay together in TPaintedScore.
 * The slur and articulation helpers look a note up in the built lines and change its source
 * message, while the accordion helpers work on the song and score and suit the callbacks that run
 * before the build.
 */
#include "paintfixture.h"

#include "document/song.h"
#include "foundation/tickresolution.h"
#include "layout/pagelines.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "notation/harmonicalayout.h"
#include "platform/canvas/surfaces.h"
#include "render/scorefonts.h"
#include "song/events/attributes.h"
#include "song/events/midimsg.h"
#include "song/events/slurs.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "support/renderfixtures.h"

#include <QDir>
#include <QPageSize>
#include <QPdfWriter>
#include <QImage>

#include <algorithm>

namespace {

// Room above and below a line's staves, units.
constexpr int32_t LineMargin = 60;
// In units like LineMargin; Paint scales both by the zoom, so at zoom 1.5 the staves start 60
// pixels from the left.
constexpr int32_t LeftMargin = 40;

// The bars-only engine of the fixtures: no line header.
class TBarsOnlyEngine : public TScoreBase {
protected:
    bool PaintLineHeader(TWOX_Canvas &, const TBarPaintCall &) override { return false; }
};

// Takes song bar numbers, while the score ordinals simply count on from ordinalFrom: {5, 2} with
// ordinalFrom 3 makes song bar 5 score bar 3 and song bar 2 score bar 4. The list must not be
// empty, since the line's start tick comes from its front bar.
std::unique_ptr<TPageLineObject> MakeLine(TScoreBase &engine, TScoreData &score, const std::vector<int32_t> &songBars,
                                          int32_t ordinalFrom)
{
    const TTapeSong &song = *engine.Song;
    auto infos = engine.NewBarInfos();
    for (size_t i = 0; i < songBars.size(); ++i) {
        const int32_t b = songBars[i];
        uint16_t style = 0;
        int32_t start = 0;
        song.TaktArtList.BarSignature(b, style, start);
        // Neighbours come from the list, so a jump inside the line is kept: in {5, 2} bar 2
        // follows bar 5. At the ends of the line the song's own order is assumed, here 4 before
        // bar 5 and 3 after bar 2.
        const int32_t previous = i > 0 ? songBars[i - 1] : b - 1;
        const int32_t next = i + 1 < songBars.size() ? songBars[i + 1] : b + 1;
        // A little room before the first note and after the last; the
        // first bar of a line keeps the room a tie arriving there needs.
        infos->AddBar(ordinalFrom + int32_t(i), b, next, previous, b == 1, style, b == 1, false, start,
                      i == 0 ? 60 : 30, 10, false, 0, 0);
    }
    uint16_t style = 0;
    int32_t tick = 0;
    song.TaktArtList.BarSignature(songBars.front(), style, tick);
    auto line = std::make_unique<TPageLineObject>(ordinalFrom, tick, std::move(infos),
                                                  score.PrintSection->PrintTrackList.get(), nullptr, 0, 0, 300, 1.0);
    return line;
}

}  // namespace

std::unique_ptr<TPaintedScore> BuildPaintedScore(const std::string &table, int32_t ppq, const TPaintOptions &options)
{
    auto painted = std::make_unique<TPaintedScore>();
    painted->Engine = options.MakeEngine ? options.MakeEngine() : std::make_unique<TBarsOnlyEngine>();
    painted->Fixture = BuildSongFixture(table, ppq);
    TTapeSong &song = *painted->Fixture.Song;
    TScoreData &score = *painted->Fixture.Score;
    TPrintTrackList &tracks = *score.PrintSection->PrintTrackList;
    for (int i = 0; i < tracks.Count(); ++i) {
        TPrintTrackObject &t = *tracks.Track(i);
        // Filled before Prepare runs, so a callback finds the offsets set and can overwrite them.
        t.ActiveOffsets = {t.yFirst, t.yNext, t.ySec, t.yText, t.yChord};
    }
    if (options.Prepare)
        options.Prepare(score);
    // Both callbacks run before the bars are counted, so a change to the song's length still shows
    // in the number of lines.
    if (options.PrepareSong)
        options.PrepareSong(painted->Fixture);

    std::vector<std::vector<int32_t>> lineBars = options.LineBars;
    if (lineBars.empty()) {
        // Without given lines the song is cut in order: 6 bars at 4 per line give {1, 2, 3, 4} and
        // {5, 6}. The lower bound of 1 gives even an empty song one bar. BarsPerLine must be at
        // least 1, or b would not advance.
        const int bars = std::max(1, song.TaktArtList.BarAtTick(song.LastTick()));
        for (int b = 1; b <= bars; b += options.BarsPerLine) {
            std::vector<int32_t> line;
            for (int k = b; k < b + options.BarsPerLine && k <= bars; ++k)
                line.push_back(k);
            lineBars.push_back(line);
        }
    }

    TScoreBase &engine = *painted->Engine;
    // The engine gets plain pointers into the fixture. TPaintedScore declares Fixture before
    // Engine and Lines, so it is destroyed after them.
    engine.Song = &song;
    engine.TimeSignatures = &song.TaktArtList;
    engine.Keys = &song.TuneList;
    engine.KaraokeTexts = &song.KaraokeList;
    engine.ChordTexts = &song.ChordList;
    engine.Score = &score;
    engine.NoteBest = options.NoteBest;
    engine.NoteMin = options.NoteMin;
    engine.Zoom = options.Zoom;
    int32_t total = 0;
    for (const auto &bars : lineBars)
        total += int32_t(bars.size());
    // Counts bars as they are listed, so a song bar that appears in two lines counts twice: {{1,
    // 2}, {1, 3}} makes 4 score bars.
    engine.ScoreBarCount = total;
    engine.ResetStaffState();

    int32_t ordinal = 1;
    for (const auto &bars : lineBars) {
        auto line = MakeLine(engine, score, bars, ordinal);
        // The last argument is inclusive: two bars from ordinal 5 end at 6. The staff state is
        // reset once before the loop and not between lines, so the lines have to be built in score
        // order.
        engine.BuildBars(nullptr, ordinal, *line, ordinal + int32_t(bars.size()) - 1);
        line->ArrangeStaves(nullptr, 0, false, options.Zoom);
        if (options.LineWidth > 0)
            line->Bars->JustifyLine(options.LineWidth, 0, options.Zoom, 0, 0);
        else
            line->Bars->PlaceBars(0);
        ordinal += int32_t(bars.size());
        painted->Lines.push_back(std::move(line));
    }
    return painted;
}

// Sums the staff heights and a margin above and below, and scales at the end: staves of 200 units
// make 320 units, or 480 pixels at zoom 1.5. An index outside Lines throws.
int32_t TPaintedScore::LineHeight(int line) const
{
    const TPageLineObject &l = *Lines.at(size_t(line));
    int32_t units = 2 * LineMargin;
    for (int m = 0; m < l.StaffCount(); ++m)
        units += l.Staff(m)->StaffHeight;
    return int32_t(units * Engine->Zoom);
}

// Resets the staff state first, so that nothing left by the build or an earlier painting carries
// over. The result counts the skipped lines too, because y starts at their summed height.
int32_t TPaintedScore::Paint(TWOX_Canvas &canvas, int firstLine)
{
    TScoreBase &engine = *Engine;
    engine.ResetStaffState();
    // Each line stands where it stands when the whole score is painted.
    int32_t y = 0;
    for (int i = 0; i < firstLine; ++i)
        y += LineHeight(i);
    for (size_t i = size_t(firstLine); i < Lines.size(); ++i) {
        // The line before is passed even when it was skipped, so the first painted line still
        // knows its predecessor.
        const TPageLineObject *previous = i > 0 ? Lines[i - 1].get() : nullptr;
        engine.PaintLine(canvas, int32_t(LeftMargin * engine.Zoom), y + int32_t(LineMargin * engine.Zoom), 30000,
                         i == size_t(firstLine), false, false, *Lines[i], nullptr, previous);
        y += LineHeight(int(i));
    }
    return y;
}

// Searches the built lines, so it works after the build. Items without a Source are passed over,
// which lets the callers below dereference Source without checking it.
TNoteItem *FindPaintedNote(TPaintedScore &score, int32_t tick, int key)
{
    for (auto &line : score.Lines)
        for (int m = 0; m < line->StaffCount(); ++m)
            for (int v = 1; v <= TPageLineTrackObject::Voices; ++v)
                for (auto &bar : line->Staff(m)->BarNotes(v))
                    for (int i = 0; i < bar->Count(); ++i) {
                        TNoteItem *item = bar->NoteItem(i);
                        if (item->Source && item->Key == key && item->Tick == tick && item->HasFlag(nfNoteStart))
                            return item;
                    }
    return nullptr;
}

// Attaches the slur to the note's source message rather than to the painted item, and throws when
// no note starts at that tick with that key.
void GiveSlur(TPaintedScore &score, int32_t tick, int key, int32_t tickDelta, int endKey)
{
    TNoteItem *item = FindPaintedNote(score, tick, key);
    if (!item)
        throw std::invalid_argument("no note for the slur");
    auto bow = std::make_unique<TBogenAttribut>(akBogen, 0);
    bow->TickDelta = tickDelta;
    bow->EndAbsKey = endKey;
    item->Source->EnsureAttributes().Append(std::move(bow));
}

void GiveArticulation(TPaintedScore &score, int32_t tick, int key, uint8_t code)
{
    TNoteItem *item = FindPaintedNote(score, tick, key);
    if (!item)
        throw std::invalid_argument("no note for the articulation");
    item->Source->EnsureAttributes().SetArtik(0, code);
}

std::string WritePaintedPng(TPaintedScore &score, const std::string &name, int32_t widthPixels, int dpi, int lines)
{
    // Shortens the caller's score for good: lines cut off here are also missing from later calls
    // on the same score.
    if (lines > 0 && size_t(lines) < score.Lines.size())
        score.Lines.resize(size_t(lines));
    RegisterTestFonts();
    int32_t height = 0;
    for (size_t i = 0; i < score.Lines.size(); ++i)
        height += score.LineHeight(int(i));
    QImage image = ImageAtDpi(widthPixels, std::max<int32_t>(height, 10), dpi);
    {
        // The canvas draws into the image, so painting is ended and the canvas destroyed before
        // the image is saved.
        TBitmap_Canvas canvas(&image);
        score.Paint(canvas);
        canvas.EndPaint();
    }
    const QString folder = QDir::temp().filePath("sonavia-paint");
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(QString::fromStdString(name) + ".png");
    return image.save(path) ? path.toStdString() : std::string();
}

std::string WritePaintedPdf(TPaintedScore &score, const std::string &name, int dpi)
{
    RegisterTestFonts();
    const QString folder = QDir::temp().filePath("sonavia-paint");
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(QString::fromStdString(name) + ".pdf");
    {
        // The writer is declared before the canvas that points to it, so the canvas goes first at
        // the end of the block, and both are gone before the path is returned.
        QPdfWriter pdf(path);
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pdf.setPageOrientation(QPageLayout::Landscape);
        pdf.setResolution(dpi);
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
        TPDF_Canvas canvas(&pdf);
        score.Paint(canvas);
        canvas.EndPaint();
    }
    return path.toStdString();
}


// The index counts print tracks from 0, unlike PushNotes, which takes the song's track number.
void GiveAccordionLayout(TScoreData &score, int trackIndex)
{
    TPrintTrackObject &track = *score.PrintSection->PrintTrackList->Track(trackIndex);
    track.KeyType = 12;
    track.HarmonicaLayout = GcfHarmonicaLayout();
    track.Lyrics = true;
    track.WithHarmFont = true;
}

void PushNotes(TTapeSong &song, int trackNr, const std::vector<std::pair<int32_t, int>> &tickKeys)
{
    TPartList &parts = *song.Track(trackNr)->Parts;
    for (const auto &[tick, key] : tickKeys) {
        bool found = false;
        for (int p = 0; p < parts.Count(); ++p) {
            TPart &part = *parts.Part(p);
            for (int i = 0; part.Notes && i < part.Notes->Count(); ++i) {
                TMidiCounter &counter = *part.Notes->Counter(i);
                // Counter ticks are relative to their part, while the caller gives song ticks: a
                // note at 96 in a part starting at 384 is found at 480.
                if (counter.Tick + part.PartStart != tick)
                    continue;
                for (int m = 0; m < counter.Msgs.Count(); ++m) {
                    TMidiMsg &msg = *counter.Msgs.Msg(m);
                    // In MIDI a note-on with velocity 0 ends a note, so it must not match.
                    if (msg.EffectiveStatus() == 0x90 && msg.Data2 > 0 && msg.Data1 == key) {
                        msg.SetChgPress(0, true);
                        found = true;
                    }
                }
            }
        }
        // Checked for each pair, so a mistyped tick or key stops the test instead of leaving a
        // note unmarked.
        if (!found)
            throw std::invalid_argument("no note to push at tick " + std::to_string(tick));
    }
}

void PrepareAccordionFixture(TSongFixture &fixture)
{
    GiveAccordionLayout(*fixture.Score);
    // Ticks are derived from the song's resolution: at 96 the notes looked for start at 0, 192 and
    // 384. Song track 2 must hold them, or PushNotes throws.
    const int32_t q = fixture.Song->ppQTickerRes;
    PushNotes(*fixture.Song, 2, {{0, 60}, {2 * q, 67}, {4 * q, 72}});
}
