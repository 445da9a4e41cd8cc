/*
 * Carries a song edit from its first record to the undo store or back out again. Operations change
 * the song first and hand in records of what they did; the edit gathers these under one root
 * record, and a null root means the edit is closed. Commit derives the change report from that
 * root before giving it to the store, while abandoning or destroying an open edit applies the root
 * backwards. Step names live in a chain of stack scopes beside this, which Commit consults just
 * before it pushes.
 */
#include "editing/songedit.h"

#include "document/song.h"
#include "editing/followstaves.h"
#include "editing/undoapply.h"
#include "editing/undorecords.h"
#include "song/document/undostore.h"

#include <QtGlobal>

#include <algorithm>
#include <exception>

namespace {

// Walks nested records depth first, so a track touched by several sub-records is appended several
// times; the caller removes the repeats.
void CollectTracks(const TUndoBasisObject &record, std::vector<int32_t> &tracks)
{
    if (const auto *notes = dynamic_cast<const TUndoNotenObject *>(&record); notes && notes->Track > 0)
        tracks.push_back(notes->Track);
    if (const auto *trackRecord = dynamic_cast<const TUndoTrackObject *>(&record)) {
        for (int i = 0; i < trackRecord->TrackInfos.Count(); ++i)
            if (const auto *info = dynamic_cast<const TTrackInfos *>(trackRecord->TrackInfos.Item(i)))
                tracks.push_back(info->TrackNr);
    }
    for (int i = 0; i < record.Items.Count(); ++i) {
        const TWoxObject *item = record.Items.Item(i);
        if (const auto *sub = dynamic_cast<const TUndoBasisObject *>(item))
            CollectTracks(*sub, tracks);
        else if (const auto *part = dynamic_cast<const TPartInfos *>(item); part && part->TrackNr > 0)
            tracks.push_back(part->TrackNr);
    }
}

} // namespace

TSongChange ChangeOfRecord(TTapeSong &song, const TUndoBasisObject &record, TSongChangeCause cause)
{
    TSongChange change;
    change.Song = &song;
    change.Cause = cause;
    change.What = RecordAspects(record);
    const TUndoBars bars = GetUndoBars(song, record);
    change.RangeResult = bars.Range.Result;
    change.FromBar = bars.Range.FromBar;
    change.ToBar = bars.Range.ToBar;
    for (const TUndoPartBars &part : bars.Parts)
        change.Parts.push_back({part.Track, part.PartIndex, part.FromBar, part.ToBar});
    CollectTracks(record, change.Tracks);
    // unique drops only neighbouring repeats, so the sort must come first: 3, 1, 3 becomes 1, 3, 3
    // and then 1, 3.
    std::sort(change.Tracks.begin(), change.Tracks.end());
    change.Tracks.erase(std::unique(change.Tracks.begin(), change.Tracks.end()), change.Tracks.end());
    return change;
}

TSongChange ChangeOfUndo(TTapeSong &song, const TUndoBasisObject &record, const TUndoOutcome &outcome, bool undo)
{
    TSongChange change = ChangeOfRecord(song, record, undo ? TSongChangeCause::Undo : TSongChangeCause::Redo);
    // Only the overall range and the arrangement come from the outcome; the aspects, part ranges
    // and tracks stay as derived from the record.
    change.RangeResult = outcome.Range.Result;
    change.FromBar = outcome.Range.FromBar;
    change.ToBar = outcome.Range.ToBar;
    change.Arrangement = outcome.Arrangement;
    return change;
}

TSongEdit::TSongEdit(TTapeSong &song, int32_t textId) : song_(song), record_(NewCompound(textId))
{
    record_->Song = &song;
}

TSongEdit::TSongEdit(TTapeSong &song, std::unique_ptr<TUndoBasisObject> record)
    : song_(song), record_(record ? std::move(record) : NewCompound(0))
{
    record_->Song = &song;
}

TSongEdit::TSongEdit(const TTapeSong &song, int32_t textId) : TSongEdit(const_cast<TTapeSong &>(song), textId) {}

TSongEdit::TSongEdit(const TTapeSong &song, std::unique_ptr<TUndoBasisObject> record)
    : TSongEdit(const_cast<TTapeSong &>(song), std::move(record))
{
}

TSongEdit::~TSongEdit()
{
    if (!record_)
        return;
    try {
        // Nobody is told: a window that goes takes its edit with it.
        TakeBack(false);
    } catch (const std::exception &error) {
        // The appliers undo all or nothing; what stays is reported, not thrown from a destructor.
        qWarning("An abandoned edit could not be taken back: %s", error.what());
    }
}

TUndoBasisObject &TSongEdit::Record()
{
    Q_ASSERT(record_);
    return *record_;
}

void TSongEdit::Add(std::unique_ptr<TUndoBasisObject> record)
{
    AddWhenFilled(Record(), std::move(record));
}

void TSongEdit::AddAlways(std::unique_ptr<TUndoBasisObject> record)
{
    if (record)
        Record().Items.Add(std::move(record));
}

void TSongEdit::Take(std::unique_ptr<TUndoBasisObject> record)
{
    if (!record)
        return;
    TUndoBasisObject &into = Record();
    // A record of another kind carries its change itself, so it is nested whole; unpacking its
    // items would lose that.
    if (record->Kind != ukCompound) {
        into.Items.Add(std::move(record));
        return;
    }
    into.Description = record->Description;
    // Extracting at index 0 shrinks the source each time and keeps the items in the order they
    // were recorded.
    while (record->Items.Count() > 0)
        into.Items.Add(record->Items.Extract(0));
}

void TSongEdit::Adopt(std::unique_ptr<TUndoBasisObject> record)
{
    // The current root is replaced, not merged, so entries already in it would be dropped without
    // being undone.
    Q_ASSERT(Empty());
    if (!record)
        return;
    record_ = std::move(record);
    record_->Song = &song_;
}

bool TSongEdit::Empty() const
{
    // A root that is not a compound counts as filled even without items, because its kind alone
    // can stand for a change.
    return !record_ || (record_->Items.Count() == 0 && record_->Kind == ukCompound);
}

namespace {

// The innermost step name of the GUI thread.
TStepName *InnermostStepName = nullptr;

}   // namespace

TStepName::TStepName(const TTapeSong &song, int32_t textId) : song_(song), textId_(textId), outer_(InnermostStepName)
{
    InnermostStepName = this;
}

TStepName::~TStepName()
{
    // Restoring the outer scope is right only if scopes end in the reverse order of their
    // creation, as locals do.
    InnermostStepName = outer_;
}

int32_t TStepName::Current(const TTapeSong &song)
{
    // Scopes of other songs are passed over: with song A named outside and song B inside, a step
    // on A still gets A's name.
    for (const TStepName *name = InnermostStepName; name; name = name->outer_)
        if (&name->song_ == &song)
            return name->textId_;
    return 0;
}

bool TSongEdit::Commit()
{
    if (!record_)
        return false;
    if (Empty()) {
        record_.reset();
        return false;
    }
    // The working score's staves follow the tracks in this same step.
    FollowTracksWithStaves(*this);
    if (const int32_t name = TStepName::Current(song_))
        record_->Description = GetUndoText(name);
    // The report is built while the edit still owns the record, as the push below gives it away.
    TSongChange change = ChangeOfRecord(song_, *record_, TSongChangeCause::Edit);
    song_.UndoStore.Push(std::move(record_));
    // Set before publishing, so that listeners already find the song modified and the step pushed.
    song_.Modified = true;
    song_.Changes.Publish(change);
    return true;
}

std::unique_ptr<TUndoBasisObject> TSongEdit::Release()
{
    return std::move(record_);
}

void TSongEdit::Publish()
{
    if (Empty())
        return;
    published_ = true;
    // The report covers the whole record so far, so a second Publish or the later Commit reports
    // the earlier entries again.
    song_.Changes.Publish(ChangeOfRecord(song_, *record_, TSongChangeCause::Edit));
}

void TSongEdit::Abandon()
{
    TakeBack(published_);
}

void TSongEdit::TakeBack(bool publish)
{
    if (!record_)
        return;
    // Taking the record out first closes the edit: if applying throws, the destructor finds
    // nothing and does not undo a second time.
    std::unique_ptr<TUndoBasisObject> record = std::move(record_);
    if (record->Items.Count() == 0 && record->Kind == ukCompound)
        return;
    ApplyUndoRecord(*record, song_, song_, true, [](TUndoTaktObject &) {});
    if (publish)
        song_.Changes.Publish(ChangeOfRecord(song_, *record, TSongChangeCause::Undo));
}

TPart &EditedPart(TSongEdit &edit, int32_t track, const TPart &part)
{
    TPart *written = HeldPart(edit.Song(), track, part);
    Q_ASSERT(written == &part);
    return *written;
}

bool CommitOperation(const TTapeSong &song,
                     const std::function<std::unique_ptr<TUndoBasisObject>(TTapeSong &)> &operation)
{
    TSongEdit edit(song, std::unique_ptr<TUndoBasisObject>());
    // A null result leaves the empty compound in place, and Commit then returns false.
    edit.Adopt(operation(edit.Song()));
    return edit.Commit();
}

TPart *HeldPart(TTapeSong &song, int32_t track, const TPart &part)
{
    return song.GetPart(track, PartIndexIn(song, track, &part));
}
