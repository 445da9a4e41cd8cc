// A selection on the pop song found again after the engine rebuilt its
// bars: note, karaoke, chord, lyric, symbols and page object re-linked; a
// deleted note's item and the MIDI event marks dropped.
#include "editharness.h"

#include "document/markedlist.h"
#include "document/song.h"
#include "editing/noteappliers.h"
#include "editing/score/resolvemarks.h"
#include "engine/scorepages.h"
#include "layout/freedraw.h"
#include "layout/noteitem.h"
#include "layout/pagelines.h"
#include "layout/pages.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "layout/spacingtables.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/events/graficcollection.h"
#include "song/events/textcolls.h"
#include "support/fixedmetrics.h"

#include <gtest/gtest.h>

namespace {

// The hit points at the entry itself, so the entry must stay alive while the hit or a mark made
// from it is used. The zero defaults serve the lists held by the song or score; part entries pass
// their own track and part.
TScoreHitRec EntryHit(TCounter &entry, int32_t owner = 0, int32_t track = 0, int32_t partIndex = 0)
{
    TScoreHitRec hit;
    hit.PositionKey = entry.Tick;
    hit.Tick = entry.Tick;
    hit.Element = &entry;
    hit.Owner = owner;
    hit.Track = track;
    hit.PartIndex = partIndex;
    return hit;
}

}   // namespace

TEST(ResolveMarks, TheSelectionOfThePopSongIsFoundAgainInTheRebuiltBars)
{
    auto song = ImportSong("popsong.kar");
    SetSpacingStyle(ssStandard, nullptr);
    TScoreData *score = song->GetScoreData(0);
    ASSERT_NE(score, nullptr);
    TFixedMetricsRecording measure;

    // Entries to mark, placed before the layout.
    song->ChordList.AddText(0, 0, "G", false);
    ASSERT_GT(song->KaraokeList.Count(), 0);
    auto pages = std::make_unique<TScorePages>(*song, *score, 96, measure);
    const auto notes = NoteStartsOnLine(*song, pages->Line(1, 1));
    // With fewer than two notes the kept and the deleted one would be the same.
    ASSERT_GE(notes.size(), 2u);
    const TLineNote kept = notes.front();
    const TLineNote deleted = notes.back();
    // Remembered separately because the note item belongs to the pages and goes with them, while
    // its source message stays in the song.
    const TMidiMsg *keptSource = kept.Item->Source;
    TPart &part = *song->GetPart(kept.Track, kept.PartIndex);
    part.Lyrics->AddText(0, 1, "la", false);
    part.Symbols->AddSymbol(0, 10, 0, 110, 0, 10, 0, 0, nullptr);
    score->GlobalGraficList->AddSymbol(0, 20, 0, 126, 96, 10, 0, 0, nullptr);
    auto object = std::make_unique<TFreeDrawMainObject>(100, 100, 300, 80, "Titel");
    // The plain pointer is taken before ownership moves into the page's drawings, and later
    // identifies the object.
    TFreeDrawMainObject *pageObject = object.get();
    if (score->PageList->Count() == 0)
        score->PageList->AddPage(std::make_unique<TPageObject>(1, 4, 0, 0, 0, 0));
    score->PageList->Page(0)->FreeDrawings->Add(std::move(object));

    TMarkedList list;
    list.ToggleNote(HitOnNote(kept), false);
    list.ToggleNote(HitOnNote(deleted), false);
    list.ToggleText(measure, EntryHit(*song->KaraokeList.Entry(0)), mkKaraoke, 1.0, false, 12, 0, "Arial");
    list.ToggleText(measure, EntryHit(*song->ChordList.Entry(0)), mkChordText, 1.0, false, 12, 0, "Arial");
    list.ToggleText(measure, EntryHit(*part.Lyrics->Entry(0), kept.Track, kept.Track, kept.PartIndex), mkLyric, 1.0,
                    false, 12, 0, "Arial");
    list.ToggleSymbol(EntryHit(*part.Symbols->Entry(0), 0, kept.Track, kept.PartIndex), 1.0, false, mkPartSymbol);
    list.ToggleSymbol(EntryHit(*score->GlobalGraficList->Entry(0)), 1.0, false, mkScoreSymbol);
    list.ToggleFreeObject(0, false, pageObject);
    TMidiMsg event(0x90, 60, 90, 0, nullptr);
    list.InsertMarked(std::make_unique<TMarkedMidiObj>(mkMidi, 0, &event, 0, 0));
    list.InsertMarked(std::make_unique<TMarkedMidiObj>(uint8_t(12), 0, &event, 0, 0));
    // Two notes, three texts, two symbols, one page object and two MIDI marks make ten. Seven
    // should remain once the deleted note and both MIDI marks are gone.
    ASSERT_EQ(list.Count(), 10);

    // The deleted note goes from the song; the engine builds its bars again.
    TPart &deletedPart = *song->GetPart(deleted.Track, deleted.PartIndex);
    const TMidiMsg *on = nullptr, *off = nullptr;
    int32_t onTick = 0, offTick = 0;
    // The item's tick counts from the start of the song, the part's notes from the start of the
    // part: 3840 in a part starting at 1920 gives 1920.
    const int32_t start = deleted.Item->SourceTick - deletedPart.PartStart;
    ASSERT_EQ(deletedPart.Notes->FindNoteStartingAt(start, deleted.Item->Source->Data1, on, off, onTick, offTick), 1);
    DeleteNoteRecord(*song, deletedPart,
                     TNoteMsg(on->Data1, on->Data2, off->Data2, start, offTick - onTick, on->Flags, nullptr, 0));
    // The note marks still refer to items of the old pages, which the next assignment destroys.
    // ResolveMarks then has to find the items anew on the rebuilt line.
    list.ReleaseNoteLinks();
    pages = std::make_unique<TScorePages>(*song, *score, 96, measure);
    const TPageLineObject &line = pages->Line(1, 1);
    ResolveMarks(*song, measure, *score, 1.0, &line, list);

    std::vector<int> kinds;
    for (int i = 0; i < list.Count(); ++i)
        kinds.push_back(list.Marked(i)->Kind);
    // The order of the marks in the list is not tested. The expected kinds must therefore be
    // written in ascending order of their values, and a kind added there belongs at its sorted
    // place.
    std::sort(kinds.begin(), kinds.end());
    EXPECT_EQ(kinds, (std::vector<int>{mkFreeObject, mkNote, mkChordText, mkLyric, mkKaraoke, mkPartSymbol,
                                       mkScoreSymbol}));
    const TMarkedNotenObj *note = list.LastMarkedNote();
    ASSERT_NE(note, nullptr);
    ASSERT_NE(note->NoteItem(), nullptr);
    EXPECT_EQ(note->NoteItem()->Selected, 1);
    EXPECT_EQ(note->NoteItem()->Source, keptSource);
    // The source alone would not show that the mark was linked anew, since it is the same before
    // and after. Finding the item among the notes of the rebuilt line does.
    bool onNewLine = false;
    for (const TLineNote &found : NoteStartsOnLine(*song, line))
        onNewLine |= found.Item == note->NoteItem();
    EXPECT_TRUE(onNewLine);
    EXPECT_GT(note->Length, 0);
    EXPECT_EQ(part.Symbols->Entry(0)->EditFlag, 1);
    EXPECT_TRUE(list.IsTextMarked(*part.Lyrics->Entry(0)));
    EXPECT_TRUE(list.IsTextMarked(*song->KaraokeList.Entry(0)));
    EXPECT_EQ(list.FindFreeObject(pageObject)->Object, pageObject);

    // Without a line the texts are found again but not measured.
    pages.reset();
    // The pages are gone by now, and line with them, so the second call gets a null line and must
    // work from the song and score alone.
    list.ReleaseNoteLinks();
    ResolveMarks(*song, measure, *score, 1.0, nullptr, list);
    for (int i = 0; i < list.Count(); ++i)
        if (IsTextKind(list.Marked(i)->Kind)) {
            EXPECT_EQ(list.Marked(i)->State, 0);
        }
    // The loop above would also pass with no text marks left, so this makes sure that one is still
    // there.
    EXPECT_TRUE(list.ContainsKind(mkKaraoke));
}
