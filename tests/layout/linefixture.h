#pragma once
// A system line of three staves for the page-line tests: a treble staff
// with chords and lyrics (track 3), a grand staff (track 5) and a drum staff
// with the global symbols (track 9), four bars of 4/4 at zoom 0.5 from page
// x 100, y 200.
#include "layout/barspacing.h"
#include "layout/lineinfos.h"
#include "layout/noteitem.h"
#include "layout/pagelines.h"
#include "layout/printtrack.h"

#include <memory>

inline constexpr int32_t FixtureQ = 96;

inline std::unique_ptr<TPrintTrackObject> MakePrintTrack(uint8_t trackNr, uint8_t staffType)
{
    TPrintTrackSource source;
    source.TrackNr = trackNr;
    // yFirst, yNext, ySec, yText, yChord
    auto t = std::make_unique<TPrintTrackObject>(&source, staffType, 90, 140, 145, 132, 79);
    t->Chords = staffType == 0;
    t->Lyrics = staffType == 0;
    t->GlobSymb = staffType == 8;   // the drum staff shows the global symbols only
    t->Volten = false;
    t->Strophen = staffType == 0;
    return t;
}

inline std::unique_ptr<TPrintTrackList> MakePrintTracks()
{
    auto list = std::make_unique<TPrintTrackList>();
    list->Add(MakePrintTrack(3, 0));
    list->Add(MakePrintTrack(5, 1));
    list->Add(MakePrintTrack(9, 8));
    return list;
}

// Four bars with a quarter at every beat, justified to 2000 units.
inline std::unique_ptr<TBarInfoColl> MakeBars()
{
    auto bars = std::make_unique<TBarInfoColl>();
    for (int b = 0; b < 4; ++b) {
        const int32_t start = b * 4 * FixtureQ;
        TBarInfoObject &bar = *bars->AddBar(b + 1, b + 1, b + 2, b, b == 0, 4 | (4 << 8), b == 0, false, start,
                                            b == 0 ? 168 : 38, -9, false, 0, 0);
        for (int k = 0; k < 4; ++k)
            bar.AddSpaceNeed(start + k * FixtureQ, 8, FixtureQ - 1, 0, 0, 0, 0, 0);
        bar.ComputeEntryWidths(0);
    }
    bars->PlaceBars(0);
    return bars;
}

struct TLineFixture {
    static constexpr double Zoom = 0.5;
    std::unique_ptr<TPrintTrackList> Tracks = MakePrintTracks();
    std::unique_ptr<TPageLineObject> Line;

    explicit TLineFixture(const TLineInfoObject *info = nullptr)
    {
        Line = std::make_unique<TPageLineObject>(1, 0, MakeBars(), Tracks.get(), info, 100, 200, 300, Zoom);
        Line->ArrangeStaves(info, 40, false, 1.0);
        Line->MoveTo(200, 300, Zoom, 20);
        Line->JustifyLine(2000, Zoom);
        Line->UpdateRight();
        Line->StartTick = 0;
        Line->EndTick = 16 * FixtureQ - 1;
    }
};

// A bar-note object for every voice of every staff, bar by bar, empty.
inline void AddEmptyBarNotes(TPageLineObject &line)
{
    for (int s = 0; s < line.StaffCount(); ++s)
        for (int v = 1; v <= TPageLineTrackObject::Voices; ++v)
            for (int b = 0; b < line.Bars->Count(); ++b) {
                const TBarInfoObject &bar = *line.Bars->Bar(b);
                line.Staff(s)->BarNotes(v).push_back(
                    std::make_unique<TBarNoteObject>(bar.StartTick, bar.StartTick + bar.Length, bar.BarNumber));
            }
}

inline TNoteItem &AddNote(TBarNoteObject &bar, uint8_t key, int32_t tick, int32_t length, uint8_t valueCode,
                          uint16_t flags = nfNoteStart)
{
    return *bar.AddItem(std::make_unique<TNoteItem>(key, tick, tick, tick + length, valueCode, flags, 0, 0));
}
