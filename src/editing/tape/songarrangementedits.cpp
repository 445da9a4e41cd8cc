/*
 * Carries out the arrangement's gestures on parts and tracks, each as one undo record, or none
 * when nothing is to change. The part gestures start from the parts selected in the song, check
 * for room and bar limits, ask the user where a request cannot be met in full, and then fill a
 * compound through the editing operations. Merging and resizing find each part again by track and
 * start tick, because an earlier step may have replaced it. Copied parts and tracks wait in a clip
 * store with their tick resolution, which must match the song's before they go in.
 */
#include "editing/tape/songarrangementedits.h"

#include "document/song.h"
#include "editing/noteappliers.h"
#include "editing/noteoperations.h"
#include "editing/partoperations.h"
#include "editing/structureoperations.h"
#include "editing/trackoperations.h"
#include "editing/undorecords.h"
#include "foundation/tickresolution.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "song/document/clips.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/document/undostore.h"
#include "song/partkinds.h"

#include <algorithm>

namespace {

constexpr int32_t NewPartText = 13280;
constexpr int32_t CutPartsText = 15762, PastePartsText = 18200;
constexpr int32_t RefusalCaption = 12150, NoticeCaption = 12166, MergeCaption = 12152;
constexpr uint8_t KindOk = 0, KindOkCancel = 1, KindYesNoCancel = 3, KindYesNo = 4;
// AnswerYes is also what a box with an OK button returns, so one comparison serves both kinds of
// question.
constexpr int AnswerYes = 1, AnswerNo = 7, AnswerCancel = 3;

// The bars [from, to) of the track, as ticks, hold no part but those skipped.
bool SongEditsRangeFree(const TTrackHeader &track, int32_t from, int32_t to, const std::vector<const TPart *> &skip)
{
    for (int i = 0; i < track.Parts->Count(); ++i) {
        const TPart *part = track.Parts->Part(i);
        // A part's end tick belongs to the part while the range's end does not. A part over 0 to
        // 1919 therefore leaves a range from 1920 free, and one starting at the range's end does
        // not block it.
        if (std::find(skip.begin(), skip.end(), part) == skip.end() && part->PartStart < to && part->PartEnd >= from)
            return false;
    }
    return true;
}

// True when at least one score of the song prints the track. A score without a print section or
// track list counts as not using it.
bool SongEditsTrackInScore(TTapeSong &song, int track)
{
    for (int i = 0; i < song.ArrangeList.Count(); ++i) {
        const TScoreData *score = song.GetScoreData(i);
        if (score && score->PrintSection && score->PrintSection->PrintTrackList &&
            score->PrintSection->PrintTrackList->HasTrack(track))
            return true;
    }
    return false;
}

}  // namespace

TArrangementEdits::~TArrangementEdits() = default;

TArrangementClips &TArrangementClips::Shared()
{
    // Created at the first call and kept until the program ends, so editors built on it can
    // exchange clips between songs.
    static TArrangementClips clips;
    return clips;
}

// The clip store is held by reference and must outlive this object.
TSongArrangementEdits::TSongArrangementEdits(TArrangementClips &clips) : clips_(clips) {}

TSongArrangementEdits::~TSongArrangementEdits() = default;

int TSongArrangementEdits::AskUser(int32_t caption, int32_t text, uint8_t kind) const
{
    if (Ask)
        return Ask(caption, text, kind);
    // With no window to ask, a plain notice counts as acknowledged and a question as cancelled, so
    // no merge, partial move or forced resize happens unconfirmed.
    return kind == KindOk ? AnswerYes : AnswerCancel;
}

// The result is ordered by track, then by position in the track's list; DeleteParts walks it
// backwards. The pointers are borrowed from the song and go stale once a part is removed or
// replaced.
std::vector<TSongArrangementEdits::TSelected> TSongArrangementEdits::SelectedParts(TTapeSong &song)
{
    std::vector<TSelected> parts;
    for (int t = 1; t <= TTapeSong::TrackCount; ++t) {
        TTrackHeader &header = *song.Track(t);
        for (int i = 0; i < header.Parts->Count(); ++i)
            if (header.Parts->Part(i)->Selected)
                parts.push_back({t, header.Parts->Part(i)});
    }
    return parts;
}

std::unique_ptr<TUndoBasisObject> TSongArrangementEdits::NewPart(TTapeSong &song, int track, int32_t fromTick,
                                                                 int32_t lastTick, int32_t startBar, int32_t bars)
{
    // lastTick belongs to the new part, while TrackRangeFree is given the tick after the range,
    // hence the + 1.
    if (track < 1 || track > TTapeSong::TrackCount || bars <= 0 || lastTick < fromTick ||
        !song.TrackRangeFree(track, fromTick, lastTick + 1))
        return nullptr;
    auto record = std::make_unique<TUndoBasisObject>(NewPartText, ukCompound, 0);
    DoNewPart(*record, song, fromTick, "New", bars, startBar, track, lastTick);
    // An empty record would be an undo step that does nothing, so none is returned.
    if (record->Items.Count() == 0)
        return nullptr;
    return record;
}

// ---- Parts moved and copied ----

std::unique_ptr<TUndoBasisObject> TSongArrangementEdits::MoveSelectedParts(TTapeSong &song, int trackDelta,
                                                                           int32_t barDelta, bool copy)
{
    std::vector<TSelected> selected = SelectedParts(song);
    if (selected.empty() || (trackDelta == 0 && barDelta == 0))
        return nullptr;
    const auto target = [&](const TSelected &s) { return s.Track + trackDelta; };
    const auto place = [&](const TPart &part, int32_t &from, int32_t &to) {
        // StartTaktNr counts from 0 and BarToTick from 1. A part with StartTaktNr 4 and 3 bars,
        // moved by -2, gets first = 3 and covers bars 3 to 5, with to at the start of bar 6. The
        // sum is 64 bits wide so that a large barDelta cannot wrap before the limits are checked.
        const int64_t first = int64_t(part.StartTaktNr) + barDelta + 1;
        if (first < 1 || first + part.TaktNum >= TTaktArtListe::BarLimit)
            return false;
        from = song.TaktArtList.BarToTick(int32_t(first));
        to = song.TaktArtList.BarToTick(int32_t(first + part.TaktNum));
        return true;
    };
    // The parts that fit: the bars at their new place hold no part that
    // stays where it is (a move leaves the other moving parts' old places).
    std::vector<TSelected> moving = selected;
    // A part that is dropped stays where it is and may now block one that passed before, so the
    // check starts over after each drop. With A in bar 1, B in bar 2 and an unselected part in bar
    // 3, a move by one bar drops B first and then A. Each round that repeats has removed a part,
    // so the loop ends.
    for (bool changed = true; changed;) {
        changed = false;
        std::vector<const TPart *> leaving;
        // A copy leaves the originals in place, so with copy nothing is skipped and they block
        // like other parts.
        if (!copy)
            for (const TSelected &s : moving)
                leaving.push_back(s.Part);
        for (size_t i = 0; i < moving.size(); ++i) {
            const TTrackHeader *header = song.Track(target(moving[i]));
            int32_t from = 0, to = 0;
            if (!header || !place(*moving[i].Part, from, to) ||
                !SongEditsRangeFree(*header, from, to, leaving)) {
                moving.erase(moving.begin() + std::ptrdiff_t(i));
                changed = true;
                break;
            }
        }
    }
    if (moving.size() < selected.size()) {
        int count = 0;
        // When parts cover the places of all selected parts, merging into them is offered before
        // any refusal.
        if (song.AllSelectedPartsCovered(trackDelta, barDelta, count)) {
            if (AskUser(MergeCaption, selected.size() == 1 ? 4027 : 4028, KindYesNo) != AnswerYes)
                return nullptr;
            return MergeSelectedParts(song, trackDelta, barDelta, copy);
        }
        // A copy is all or nothing. A move of several parts may go on with those that fit if the
        // user agrees; a single part has no such remainder.
        if (copy) {
            AskUser(RefusalCaption, 4032, KindOk);
            return nullptr;
        }
        if (selected.size() == 1) {
            AskUser(RefusalCaption, 4029, KindOk);
            return nullptr;
        }
        if (AskUser(RefusalCaption, 4030, KindYesNo) != AnswerYes || moving.empty())
            return nullptr;
    }
    auto compound = NewCompound(copy ? 13284 : 13282);
    // An unused target track takes the settings of the part's track first.
    for (const TSelected &s : moving) {
        TTrackHeader &header = *song.Track(target(s));
        if (header.IsUnused()) {
            // Recorded before the settings are overwritten, so that undo can give back the unused
            // header.
            RecordTrackHeader(*compound, song, target(s));
            MarkSongModified(song);
            header.AssignSettings(*song.Track(s.Track));
            header.Condition &= uint8_t(~NTC_None);
        }
    }
    if (copy) {
        for (const TSelected &s : moving)
            if (TPart *added = CopyPartToTrack(song, s.Track, trackDelta, *s.Part, barDelta)) {
                // The originals stay selected and the copies do not, so a following gesture still
                // acts on the originals.
                added->Selected = false;
                RecordCreatedPart(*compound, target(s), *added);
            }
    } else {
        std::vector<TPartMove> parts;
        for (const TSelected &s : moving)
            parts.push_back({s.Track, s.Part});
        // The parts are handed over as one group, because one part's new place may be the old
        // place of another that is also moving.
        DoMovePartsToPlaces(*compound, song, parts, trackDelta, barDelta);
    }
    return compound;
}

std::unique_ptr<TUndoBasisObject> TSongArrangementEdits::MergeSelectedParts(TTapeSong &song, int trackDelta,
                                                                            int32_t barDelta, bool copy)
{
    auto compound = NewCompound(13285);
    // Each part by its track and start: a merge replaces the part it lands in.
    std::vector<std::pair<int, int32_t>> keys;
    for (const TSelected &s : SelectedParts(song))
        keys.push_back({s.Track, s.Part->PartStart});
    for (const auto &[track, start] : keys) {
        TPart *part = PartStartingAt(song, track, start);
        // An earlier round may have removed or replaced the part that started here; then there is
        // nothing left to merge.
        if (!part)
            continue;
        TPart *into = song.PartCoveringMovedRange(*part, track + trackDelta, barDelta);
        if (!into || into == part)
            continue;
        // Work is done on copies. The receiving part stays intact until DoReplacePart exchanges
        // it, and the events are copied before the source part is taken out of its track.
        auto merged = TPart::CreateCopy(*into);
        auto events = TPart::CreateCopy(*part);
        events->PartStart = song.TaktArtList.BarToTick(part->StartTaktNr + barDelta + 1);
        // The receiving part keeps its length: its end and bar count are noted before the join and
        // put back after it.
        const int32_t end = merged->PartEnd, bars = merged->TaktNum;
        song.JoinParts(*merged, *events);
        merged->PartEnd = end;
        merged->TaktNum = bars;
        merged->Selected = false;
        if (!copy) {
            auto removed = std::make_unique<TUndoPartObject>(13281, ukPart, 2);
            // The name is copied first, because the removal is evaluated in the same call and the
            // order of arguments is not fixed.
            const std::string name = part->PartName;
            removed->AddPart(track, -1, -1, -1, start, RemovePartFromTrack(song, track, *part), name);
            compound->Items.Add(std::move(removed));
        }
        DoReplacePart(*compound, song, track + trackDelta, *into, std::move(merged));
    }
    if (compound->Items.Count() == 0)
        return nullptr;
    return compound;
}

// ---- Parts lengthened and shortened ----

std::unique_ptr<TUndoBasisObject> TSongArrangementEdits::ResizeSelectedParts(TTapeSong &song, int32_t barDelta)
{
    std::vector<TSelected> selected = SelectedParts(song);
    if (selected.empty() || barDelta == 0)
        return nullptr;
    int count = 0;
    // Stays No when no part hits a limit, so the joining and splitting below happen only after the
    // user agreed to them. When asked, No means going just as far as the limits allow, and Yes (or
    // OK) means joining or splitting as well.
    int answer = AnswerNo;
    const bool limited = barDelta > 0 ? song.AnySelectedPartExtensionLimited(barDelta, count)
                                      : song.AnySelectedPartTooShort(-barDelta, count);
    if (limited) {
        const int32_t one = barDelta > 0 ? 4036 : 4039, several = barDelta > 0 ? 4038 : 4041;
        answer = AskUser(RefusalCaption, count == 1 ? one : several, count == 1 ? KindOkCancel : KindYesNoCancel);
        if (answer != AnswerYes && answer != AnswerNo)
            return nullptr;
    }
    auto compound = NewCompound(barDelta > 0 ? 13287 : 13288);
    std::vector<std::pair<int, int32_t>> keys;
    for (const TSelected &s : selected)
        keys.push_back({s.Track, s.Part->PartStart});
    for (const auto &[track, start] : keys) {
        TPart *part = PartStartingAt(song, track, start);
        if (!part)
            continue;
        if (barDelta > 0) {
            // The part first grows into the free bars. Whatever is still wanted is met by joining
            // it with the following part, unless that one is selected and so gets its own turn in
            // this loop.
            const int32_t allowed = std::min(barDelta, song.MaxPartExtension(track, *part, barDelta));
            if (allowed > 0)
                DoMovePart(*compound, song, track, allowed, *part);
            TPart *next = nullptr;
            if (allowed < barDelta && answer == AnswerYes &&
                song.Track(track)->Parts->NextPart(part, next) && next && !next->Selected)
                DoJoinWithNextPart(*compound, song, track, *part);
        } else {
            const int32_t bars = part->TaktNum;
            // These are negative numbers, so the maximum is the smallest shortening, and 1 - bars
            // keeps at least one bar. A part of 4 bars with barDelta -6 is thus cut by at most 3.
            // A result of 0 or more changes nothing.
            const int32_t allowed = std::max({song.LimitPartShrink(*part, barDelta), barDelta, 1 - bars});
            if (allowed < 0)
                DoMovePart(*compound, song, track, allowed, *part);
            if (allowed != barDelta && answer == AnswerYes && bars + barDelta >= 1) {
                // The rest is split off where the user wanted the part to end.
                const int32_t tick = song.TaktArtList.BarToTick(part->StartTaktNr + bars + barDelta + 1);
                if (part->PartStart < tick && tick <= part->PartEnd) {
                    // Notes crossing the split are divided before the part is; SplitNotesAt takes
                    // a tick from the part's start, DoSplitPartAt one from the song's start.
                    SplitNotesAt(*compound, song, track, tick - part->PartStart, *part);
                    if (TPart *rest = DoSplitPartAt(*compound, song, track, *part, tick, "New"))
                        rest->Selected = false;
                }
            }
        }
    }
    if (compound->Items.Count() == 0)
        return nullptr;
    return compound;
}

// ---- The part clip ----

int32_t TSongArrangementEdits::ClipPartLength() const
{
    if (clips_.Parts.empty() || !clips_.Parts.front().Clip->Part)
        return -1;
    const TPart &first = *clips_.Parts.front().Clip->Part;
    // The end tick belongs to the part: 0 to 1919 is a length of 1920.
    return first.PartEnd - first.PartStart + 1;
}

int TSongArrangementEdits::ClipTrack() const
{
    return clips_.Parts.empty() ? -1 : clips_.FirstTrack;
}

bool TSongArrangementEdits::PartClipFits(const TTapeSong &song)
{
    if (clips_.Parts.empty())
        return false;
    // Clip events keep the ticks of the song they came from, and at another resolution they would
    // last a different time. One clip speaks for all, since ClipParts fills the store from a
    // single song.
    if (clips_.Parts.front().Clip->ClipTicksPerQuarter != song.ppQTickerRes) {
        AskUser(NoticeCaption, 12247, KindOk);
        return false;
    }
    return true;
}

void TSongArrangementEdits::ClipParts(TTapeSong &song, const std::vector<TSelected> &parts)
{
    // With nothing selected the earlier clip is kept.
    if (parts.empty())
        return;
    int firstTrack = TTapeSong::TrackCount;
    int32_t firstBar = INT32_MAX;
    // The lowest track and the earliest bar are found separately and may come from different
    // parts. Parts on track 5 at bar 8 and track 3 at bar 10 get the offsets (2, 0) and (0, 2), so
    // pasting keeps their arrangement.
    for (const TSelected &s : parts) {
        firstTrack = std::min(firstTrack, s.Track);
        firstBar = std::min(firstBar, s.Part->StartTaktNr);
    }
    clips_.Parts.clear();
    clips_.FirstTrack = firstTrack;
    for (const TSelected &s : parts)
        clips_.Parts.push_back({s.Track - firstTrack, s.Part->StartTaktNr - firstBar,
                                std::make_unique<TInPartClip>(*song.Track(s.Track), *s.Part)});
}

std::unique_ptr<TUndoBasisObject> TSongArrangementEdits::PasteClip(TTapeSong &song, int32_t bar, int track)
{
    if (clips_.Parts.empty() || !song.Track(track) || bar < 1 || !PartClipFits(song))
        return nullptr;
    // Every part keeps its place beside the others, or none goes in.
    for (const TClippedPart &clipped : clips_.Parts) {
        const int target = track + clipped.TrackOffset;
        if (target > TTapeSong::TrackCount ||
            !song.PartFitsInTrack(*clipped.Clip->Part, target, false, bar + clipped.BarOffset - 1)) {
            AskUser(RefusalCaption, 4034, KindOk);
            return nullptr;
        }
    }
    auto compound = NewCompound(PastePartsText);
    for (const TClippedPart &clipped : clips_.Parts)
        if (!DoNewPartFromClip(*compound, song, track + clipped.TrackOffset, *clipped.Clip, bar + clipped.BarOffset))
            return nullptr;
    return compound;
}

// ---- Tracks moved and copied ----

std::unique_ptr<TUndoBasisObject> TSongArrangementEdits::MoveTrack(TTapeSong &song, int source, int target, bool copy)
{
    TTrackHeader *from = song.Track(source);
    TTrackHeader *to = song.Track(target);
    // Dragging an empty, unused track is ignored without a message; the refusals below do tell the
    // user.
    if (from && from->IsUnused() && from->Parts->Count() == 0)
        return nullptr;
    if (!from || !to || source == target || !to->IsUnused() || to->Parts->Count() > 0) {
        AskUser(RefusalCaption, copy ? 4032 : 4033, KindOk);
        return nullptr;
    }
    auto compound = NewCompound(copy ? 13273 : 13274);
    RecordTrackHeader(*compound, song, target);
    MarkSongModified(song);
    to->AssignSettings(*from);
    to->Selected = from->Selected;
    if (copy) {
        for (int i = from->Parts->Count() - 1; i >= 0; --i)
            if (TPart *added = CopyPartToTrack(song, source, target - source, *from->Parts->Part(i), 0)) {
                added->Selected = false;
                RecordCreatedPart(*compound, target, *added);
            }
        return compound;
    }
    // The source's header is recorded and its parts are listed before ResetTrack clears the
    // track's settings. The parts then follow to the target, whose own header was recorded and set
    // up above.
    RecordTrackHeader(*compound, song, source);
    std::vector<TPartMove> parts;
    for (int i = from->Parts->Count() - 1; i >= 0; --i)
        parts.push_back({source, from->Parts->Part(i)});
    ResetTrack(song, source);
    DoMovePartsToPlaces(*compound, song, parts, target - source, 0);
    return compound;
}

// ---- The palettes' commands ----

std::unique_ptr<TUndoBasisObject> TSongArrangementEdits::TransposeParts(TTapeSong &song,
                                                                        const std::vector<TSelected> &parts,
                                                                        int32_t text)
{
    int32_t semitones = 0;
    // The user is asked once for all parts; cancelling or choosing 0 semitones leaves the song
    // unchanged.
    if (parts.empty() || !AskTransposition || !AskTransposition(semitones) || semitones == 0)
        return nullptr;
    auto compound = NewCompound(text);
    auto record = std::make_unique<TUndoPartObject>(13290, ukPart, 10);
    record->Value = semitones;
    for (const TSelected &s : parts) {
        // Each entry identifies its part by track, index and start tick and is handed to
        // TransposePartNotes along with the notes to change. The semitones are stored once in the
        // record, for all the parts.
        auto entry = std::make_unique<TPartKeyInfos>();
        entry->TrackNr = s.Track;
        entry->Third = PartIndexIn(song, s.Track, s.Part);
        entry->PartStart = s.Part->PartStart;
        TransposePartNotes(song, *s.Part, semitones, *entry);
        record->PartInfos.Add(std::move(entry));
    }
    compound->Items.Add(std::move(record));
    return compound;
}

std::unique_ptr<TUndoBasisObject> TSongArrangementEdits::PartCommand(TTapeSong &song, int button,
                                                                     const std::string &name)
{
    std::vector<TSelected> selected = SelectedParts(song);
    switch (button) {
    // This button splits the selected parts at the play position, snapped through the time
    // signature map; without a play position it uses tick 0.
    case ppbCut: {
        int32_t bar = 0, tick = 0;
        song.TaktArtList.SnapTick(PlayPosition ? PlayPosition() : 0, true, bar, tick);
        auto record = DoSplitSelectedParts(song, tick);
        if (!record)
            AskUser(NoticeCaption, 4026, KindOk);
        return record;
    }
    case ppbCopy:
        ClipParts(song, selected);
        // No record is returned because copying changes the clip and not the song.
        return nullptr;
    case ppbClipCut:
        // The clip is filled while the parts are still in their tracks; DeleteParts then moves
        // them into the undo record.
        ClipParts(song, selected);
        return DeleteParts(song, selected, CutPartsText);
    case ppbDelete: return DeleteParts(song, selected, 13281);
    case ppbTranspose: return TransposeParts(song, selected, 13290);
    case ppbRename: {
        std::vector<std::pair<int32_t, int32_t>> parts;
        // A part that has the name already is no change.
        for (const TSelected &s : selected)
            if (s.Part->PartName != name)
                parts.push_back({s.Track, s.Part->PartStart});
        return parts.empty() ? nullptr : DoRenameParts(song, parts, name);
    }
    default: return nullptr;   // insert: the paste tool places the clip
    }
}

std::unique_ptr<TUndoBasisObject> TSongArrangementEdits::DeleteParts(TTapeSong &song,
                                                                     const std::vector<TSelected> &parts, int32_t text)
{
    if (parts.empty())
        return nullptr;
    auto compound = NewCompound(text);
    auto record = std::make_unique<TUndoPartObject>(text, ukPart, 2);
    // Going from the last part to the first keeps the list positions of the parts still to be
    // removed. Start and name are read before the removal takes the part out of its track.
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
        const int32_t start = it->Part->PartStart;
        const std::string partName = it->Part->PartName;
        record->AddPart(it->Track, -1, -1, -1, start, RemovePartFromTrack(song, it->Track, *it->Part), partName);
    }
    compound->Items.Add(std::move(record));
    return compound;
}

bool TSongArrangementEdits::HasTrackClip() const
{
    return clips_.Track != nullptr;
}

std::unique_ptr<TUndoBasisObject> TSongArrangementEdits::DeleteSelectedTracks(TTapeSong &song)
{
    std::vector<int> tracks;
    for (int t = 1; t <= TTapeSong::TrackCount; ++t)
        if (song.Track(t)->Selected)
            tracks.push_back(t);
    if (tracks.empty())
        return nullptr;
    // All tracks are checked before the first is deleted, so one track that a score prints, or one
    // unused track, stops the whole command with the song unchanged.
    for (int t : tracks) {
        if (SongEditsTrackInScore(song, t)) {
            AskUser(RefusalCaption, 12246, KindOk);
            return nullptr;
        }
        if (song.Track(t)->IsUnused())
            return nullptr;
    }
    auto compound = NewCompound(13270);
    for (int t : tracks)
        DoDeleteTrack(*compound, song, t);
    return compound;
}

std::unique_ptr<TUndoBasisObject> TSongArrangementEdits::TrackCommand(TTapeSong &song, int button, int track)
{
    TTrackHeader *header = song.Track(track);
    switch (button) {
    case tpbCopy: {
        // The old track clip is dropped first, so a copy without exactly one selected track leaves
        // no clip to insert.
        clips_.Track.reset();
        int selected = 0;
        for (int t = 1; t <= TTapeSong::TrackCount; ++t)
            selected += song.Track(t)->Selected ? 1 : 0;
        if (header && selected == 1) {
            clips_.Track = TTrackHeader::CreateCopy(*header);
            clips_.TrackTicksPerQuarter = song.ppQTickerRes;
        }
        return nullptr;
    }
    case tpbInsert: {
        int selected = 0;
        for (int t = 1; t <= TTapeSong::TrackCount; ++t)
            selected += song.Track(t)->Selected ? 1 : 0;
        // The target must be the only selected track.
        if (!clips_.Track || !header || selected != 1 || !header->Selected)
            return nullptr;
        if (clips_.TrackTicksPerQuarter != song.ppQTickerRes) {
            AskUser(NoticeCaption, 12247, KindOk);
            return nullptr;
        }
        if (!header->IsUnused() && header->Parts->Count() > 0) {
            AskUser(RefusalCaption, 4043, KindOk);
            return nullptr;
        }
        // The clip remains in the store, so the same track can be inserted again.
        return DoPasteTrack(song, track, *clips_.Track);
    }
    // Deletes the selected tracks, whatever track number was passed.
    case tpbDelete: return DeleteSelectedTracks(song);
    case tpbTranspose: {
        if (!header || header->IsUnused() || header->Parts->Count() == 0)
            return nullptr;
        // Takes the track's parts whether or not they are selected.
        std::vector<TSelected> parts;
        for (int i = 0; i < header->Parts->Count(); ++i)
            parts.push_back({track, header->Parts->Part(i)});
        return TransposeParts(song, parts, 13275);
    }
    default: return nullptr;
    }
}
