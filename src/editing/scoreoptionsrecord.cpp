/*
 * Takes an edited print section, line list and page values into a score arrangement as one undo
 * step, and changes the settings of a song track. The edited state is normalised and compared with
 * the arrangement's; when it differs it goes into a record, and the first application of that
 * record makes the change and leaves the former state inside it, ready for undo. Voices of newly
 * split staves are assigned in the same edit before that exchange, while both sections can still
 * be compared. Track settings go a separate way: the header is recorded and then overwritten in
 * place.
 */
#include "editing/scoreoptionsrecord.h"
#include "document/song.h"
#include "editing/noteappliers.h"
#include "editing/scorelayoutoperations.h"
#include "editing/songedit.h"
#include "editing/structureoperations.h"
#include "editing/trackoperations.h"
#include "layout/lineinfos.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "song/document/track.h"
#include "song/instruments/instrdef.h"
#include "song/partkinds.h"

#include <string>
#include <utility>
#include <vector>

namespace {

constexpr uint8_t ScoreOptionsSubKind = 15;
constexpr int32_t ScoreOptionsText = 1465;

std::vector<std::string> SectionText(const TPrintSectionData &section)
{
    std::vector<std::string> lines;
    section.WriteText(lines, "");
    // The transposition a staff's layout works out (its clef's octave) is
    // no option: a copy leaves it to the next layout.
    std::erase_if(lines, [](const std::string &line) {
        // The name is looked for behind the indentation. The npos test has to come first, as a
        // line of blanks has no start position and compare throws for one past the end.
        return line.find_first_not_of(' ') != std::string::npos &&
               line.compare(line.find_first_not_of(' '), 9, "AbsTrans=") == 0;
    });
    return lines;
}

std::vector<std::string> LinesText(const TLineInfoList &list)
{
    std::vector<std::string> lines;
    list.WriteText(lines, "");
    return lines;
}

bool HasInsertedStaff(const TPrintSectionData &section)
{
    if (!section.PrintTrackList)
        return false;
    for (int i = 0; i < section.PrintTrackList->Count(); ++i)
        if (section.PrintTrackList->Track(i)->NewInDialog)
            return true;
    return false;
}

// Must run after SameScoreOptions, which reads these marks to tell that a staff was added.
void ClearInsertedMarks(TPrintSectionData &section)
{
    if (section.PrintTrackList)
        for (int i = 0; i < section.PrintTrackList->Count(); ++i)
            section.PrintTrackList->Track(i)->NewInDialog = false;
}

// Staves that became a two-staff system with a split key (type 1).
void VoiceBelowNewSplits(TSongEdit &edit, int32_t arrangement, const TPrintSectionData &before,
                         const TPrintSectionData &after)
{
    if (!after.PrintTrackList)
        return;
    for (int i = 0; i < after.PrintTrackList->Count(); ++i) {
        const TPrintTrackObject &now = *after.PrintTrackList->Track(i);
        const TPrintTrackObject *was = before.PrintTrackList ? before.PrintTrackList->TrackAt(i) : nullptr;
        // Only the step to type 1 counts. A staff that had type 1 at the same index before keeps
        // its voices, even when its split key is another one now; a staff with no predecessor
        // counts as new.
        if (now.KeyType == 1 && (!was || was->KeyType != 1))
            AssignVoiceBelowSplit(edit.Song(), edit.Record(), now.TrackNr, arrangement, now.SplitKey);
    }
}

void Exchange(TScoreData &score, TUndoScoreOptionsObject &record)
{
    // The section's contents change places inside two objects that stay, whereas the line lists
    // change owners by pointer. Both sections must exist; the callers test that.
    std::swap(*score.PrintSection, *record.Section);
    std::swap(score.LineList, record.Lines);
    // A third copy is needed because record.Page is overwritten with the score's values before its
    // own are set.
    const TLayoutPageValues held = record.Page;
    record.Page = PageValuesOf(score);
    SetPageValues(score, held);
}

}   // namespace

TUndoScoreOptionsObject::TUndoScoreOptionsObject(int32_t arrangement)
    : TUndoBasisObject(ScoreOptionsText, ukScore, ScoreOptionsSubKind), Arrangement(arrangement)
{
}

// Defined here, where the section and line list are complete types, as their unique_ptrs need for
// deletion.
TUndoScoreOptionsObject::~TUndoScoreOptionsObject() = default;

// SetPageValues and the comparison in SameScoreOptions must cover the same fields: one left out
// there would be lost on undo or not count as a change.
TLayoutPageValues PageValuesOf(const TScoreData &score)
{
    TLayoutPageValues page;
    page.PT = score.PT, page.PWith = score.PWith, page.PHeight = score.PHeight;
    page.Layout = score.Layout, page.Portrait = score.Portrait;
    page.TM = score.TM, page.BM = score.BM, page.LM = score.LM, page.RM = score.RM;
    return page;
}

void SetPageValues(TScoreData &score, const TLayoutPageValues &page)
{
    score.PT = page.PT, score.PWith = page.PWith, score.PHeight = page.PHeight;
    score.Layout = page.Layout, score.Portrait = page.Portrait;
    score.TM = page.TM, score.BM = page.BM, score.LM = page.LM, score.RM = page.RM;
}

void NormalizeBarCounts(TPrintSectionData &section)
{
    if (section.Auft && section.Auftn == 0)
        section.Auft = false;
    if (section.Schluss && section.Schlussn == 0)
        section.Schluss = false;
}

bool SameScoreOptions(const TScoreData &score, const TPrintSectionData &section, const TLineInfoList &lines,
                      const TLayoutPageValues &page)
{
    if (!score.PrintSection || HasInsertedStaff(section))
        return false;
    const TLayoutPageValues own = PageValuesOf(score);
    if (own.PT != page.PT || own.PWith != page.PWith || own.PHeight != page.PHeight || own.Layout != page.Layout ||
        own.Portrait != page.Portrait || own.TM != page.TM || own.BM != page.BM || own.LM != page.LM ||
        own.RM != page.RM)
        return false;
    if (SectionText(*score.PrintSection) != SectionText(section))
        return false;
    // A score without a line list equals an empty list, so opening and closing the options makes
    // no undo step for it.
    return score.LineList ? LinesText(*score.LineList) == LinesText(lines) : lines.Count() == 0;
}

bool TakeOverScoreOptions(TSongEdit &edit, int32_t arrangement, std::unique_ptr<TPrintSectionData> section,
                          std::unique_ptr<TLineInfoList> lines, const TLayoutPageValues &page, bool force)
{
    TScoreData *score = ArrangementScore(edit.Song(), arrangement);
    if (!score || !score->PrintSection || !section || !lines)
        return false;
    // Both steps come before the comparison, so that it sees the section in the form that would be
    // stored.
    NormalizeBarCounts(*section);
    section->SaveTrackOffsets(true);
    if (!force && SameScoreOptions(*score, *section, *lines, page))
        return false;
    ClearInsertedMarks(*section);
    // The score still holds the former section here. After the exchange below the two would have
    // changed sides and the step to type 1 could no longer be seen.
    VoiceBelowNewSplits(edit, arrangement, *score->PrintSection, *section);
    auto record = std::make_unique<TUndoScoreOptionsObject>(arrangement);
    record->Section = std::move(section);
    record->Lines = std::move(lines);
    record->Page = page;
    // The record goes in with the new state and comes out with the old one.
    ApplyScoreOptionsRecord(edit.Song(), *record, false);
    edit.AddAlways(std::move(record));
    return true;
}

TApplied ApplyScoreOptionsRecord(TTapeSong &song, TUndoBasisObject &record, bool undo)
{
    (void)undo;   // an exchange: both directions are the same
    auto *options = dynamic_cast<TUndoScoreOptionsObject *>(&record);
    TScoreData *score = options ? ArrangementScore(song, options->Arrangement) : nullptr;
    // Lines is not tested, since a null list can be swapped like any other.
    if (!score || !score->PrintSection || !options->Section)
        return {};
    Exchange(*score, *options);
    MarkSongModified(song);
    return {options->Arrangement};
}

size_t ScoreOptionsRecordBytes(const TUndoBasisObject &record)
{
    // An estimate from object sizes, with a flat 64 bytes for a line info: 3 of them add 192.
    size_t bytes = sizeof(TUndoScoreOptionsObject);
    if (auto *options = dynamic_cast<const TUndoScoreOptionsObject *>(&record)) {
        if (options->Section)
            bytes += sizeof(TPrintSectionData) +
                     (options->Section->PrintTrackList
                          ? size_t(options->Section->PrintTrackList->Count()) * sizeof(TPrintTrackObject)
                          : 0);
        if (options->Lines)
            bytes += size_t(options->Lines->Count()) * 64;
    }
    return bytes;
}

void DoChangeTrackSettings(TSongEdit &edit, const TTrackSettingsChange &change)
{
    TTapeSong &song = edit.Song();
    TTrackHeader *track = song.Track(change.Track);
    if (!track)
        return;
    // The deletion returns at once, so the other settings in the change are not applied to the
    // track.
    if (change.Condition & NTC_DeleteTrack) {
        DoDeleteTrack(edit.Record(), song, change.Track);
        return;
    }
    // Has to precede the assignments below, while the header still has its former values.
    RecordTrackHeader(edit.Record(), song, change.Track);
    // Only what the page edits; the track's other settings stay.
    MarkSongModified(song);
    track->TrackName = change.Name;
    track->MidiChannel = change.Channel;
    // With an unchanged header volume the current volume is left where it is, even if it differs.
    if (track->HdrVolume != change.Volume)
        track->CurVolume = track->HdrVolume = change.Volume;
    track->Condition = change.Condition;
    track->KeyTyp = change.KeyTyp;
    track->TrackType = change.TrackType;
    if (change.NewTrack)
        track->ShowInMainScore = true;
    // With device and family both empty the track keeps its instrument definition, whatever
    // Instrument says.
    if (!change.Device.empty() || !change.Family.empty())
        track->InstrDef = std::make_unique<TInstrDef>(change.Device, change.Family, change.Instrument);
}
