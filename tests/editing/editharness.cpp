/*
 * Carries edit tests from a song to a verdict. A song is imported or built small, an edit yields
 * an undo record, and the record goes through the window's undo steps while the song is captured
 * as text before, after, undone and redone. The assertion helpers compare those texts and name the
 * first line that differs. A second path saves the song in its text and binary forms and opens the
 * files again. The settings file and the current resolution are shared by the whole program, so
 * the order in which they are replaced and put back matters.
 */
#include "editharness.h"

#include "document/files/songfile.h"
#include "document/midifiles/smfimport.h"
#include "document/song.h"
#include "foundation/configfile.h"
#include "foundation/filetypes.h"
#include "foundation/globals.h"
#include "layout/elementhits.h"
#include "layout/noteitem.h"
#include "layout/pagelines.h"
#include "layout/printtrack.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/document/undostore.h"
#include "support/songtext.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sstream>

void TRecordingUndoWindow::ShowCaptions(const TUndoCaptions &captions)
{
    Captions = captions;
}

// The base handles the change first, so Heard gains its entry only after that has returned without
// throwing.
void TRecordingUndoWindow::HearChange(const TSongChange &change)
{
    TUndoWindow::HearChange(change);
    Heard.push_back(change);
}

// The initializer moves the program's settings out of the global before the body installs a fresh
// file holding the wanted depth. The destructor puts the old ones back, so nested objects must end
// in reverse order, as scopes do.
TUndoDepthSetting::TUndoDepthSetting(int32_t depth) : saved_(std::move(SettingsFile))
{
    SettingsFile = std::make_unique<TConfigFile>("/nonexistent/undodepth.cfd", SettingsFileVersion);
    SettingsFile->SetInteger(UndoDepthSettingId, depth);
}

TUndoDepthSetting::~TUndoDepthSetting()
{
    SettingsFile = std::move(saved_);
}

std::unique_ptr<TTapeSong> ImportSong(const std::string &name, bool midiData)
{
    const std::string path = std::string(midiData ? SONAVIA_MIDI_DATA : SONAVIA_SCORES_DATA) + "/" + name;
    auto song = std::make_unique<TTapeSong>(path);
    TSmfImportOptions options;
    options.Read.KaraokeFile = FileTypeOfName(path) == ftKaraoke;
    TSmfImport reader(*song, options, nullptr);
    const TSmfReadResult result = reader.ImportFile(path);
    // EXPECT records a failed import and goes on, so the caller gets a song even then, not a null
    // pointer.
    EXPECT_TRUE(result.Ok()) << name;
    song->MakeResolutionCurrent();   // the song worked on, as the program shows it
    song->EnsureScoreData();         // with its default arrangement, as a score view builds it
    return song;
}

std::string SongText(TTapeSong &song)
{
    return SongTextOf(song);
}

// The results of UndoRedo are not looked at: an undo that does nothing leaves Undone equal to
// After, and ExactEdit reports that. The window must already have its Song.
TEditCheck CheckEdit(TRecordingUndoWindow &window,
                     const std::function<std::unique_ptr<TUndoBasisObject>(TTapeSong &)> &edit)
{
    TTapeSong &song = *window.Song;
    TEditCheck check;
    check.Before = SongText(song);
    PushUndo(window, edit(song));
    check.After = SongText(song);
    UndoRedo(window, true);
    check.Undone = SongText(song);
    UndoRedo(window, false);
    check.Redone = SongText(song);
    return check;
}

// The undo loop runs until no step is left, so the window must come without earlier steps; they
// would be undone too, and Undone would no longer match Before.
TSequenceCheck CheckEditSequence(TRecordingUndoWindow &window, const std::vector<TNamedEdit> &edits,
                                 const std::function<std::string(TTapeSong &)> &state)
{
    TTapeSong &song = *window.Song;
    TSequenceCheck check;
    check.Before = state(song);
    for (const TNamedEdit &edit : edits) {
        // A missing or empty record is noted by name, yet it is pushed like the others and the
        // sequence goes on. ExactSequence turns the note into a failure.
        auto record = edit.Edit(song);
        if (!record || record->Items.Count() == 0)
            check.RecordedNothing.push_back(edit.Name);
        PushUndo(window, std::move(record));
    }
    check.After = state(song);
    while (UndoRedo(window, true)) {
    }
    check.Undone = state(song);
    while (UndoRedo(window, false)) {
    }
    check.Redone = state(song);
    return check;
}

namespace {

// The song of the file as opening it makes it, or the reason it is none.
std::unique_ptr<TTapeSong> OpenAgain(const std::string &path, std::string &error)
{
    std::unique_ptr<TTapeSong> back;
    try {
        if (!OpenSongFile(path, back, true) || !back)
            error = "not opened as a song";
    } catch (const std::exception &e) {
        error = e.what();
    }
    return back;
}

}   // namespace

namespace {

std::string JoinedLines(const std::vector<std::string> &lines)
{
    std::string text;
    for (const std::string &line : lines)
        text.append(line).append("\n");
    return text;
}

}   // namespace

::testing::AssertionResult SavesAndReadsBack(TTapeSong &song)
{
    // One directory serves the whole process, and each call overwrites the files of the call
    // before.
    static const QTemporaryDir dir;
    // The text forms compared line by line: joined, a large song's text is a
    // large block allocated afresh for every save.
    thread_local std::vector<std::string> text, again;
    text.clear();
    WriteText(song, text);
    // These values are taken before the saves and put back at the end whatever the outcome, so the
    // check leaves them as it found them.
    const bool modified = song.Modified, bandModified = song.BandModified;
    const int32_t saveFormat = song.SaveFormat;
    // Empty means no failure so far. Later stages run only while it is empty, so the first failure
    // is the one reported.
    std::string failure;
    // The program's text save, and the file it wrote opened again.
    const std::string textPath = SongTextFileName(dir.filePath("text.tsn").toStdString(), 0);
    try {
        SaveSongText(textPath, song, 0);
    } catch (const std::exception &e) {
        failure = std::string("text form saved: ") + e.what();
    }
    std::string error;
    std::unique_ptr<TTapeSong> fromText;
    if (failure.empty()) {
        fromText = OpenAgain(textPath, error);
        if (!fromText)
            failure = "text form: " + error;
        else {
            again.clear();
            WriteText(*fromText, again);
            if (again != text)
                failure = "text form read back: " + FirstDifference(JoinedLines(again), JoinedLines(text));
        }
        song.MakeResolutionCurrent();   // reading set the program's resolution
    }
    // The binary save of the song read back (equal to the song): the save
    // takes the working score's settings into the notes it writes.
    if (failure.empty()) {
        // Reaching this point means fromText was opened and its text equals the song's, so it can
        // be dereferenced and saved in the song's place. The binary file only has to open again;
        // its text is not compared.
        const std::string binaryPath = dir.filePath("binary.tsn").toStdString();
        std::unique_ptr<TTapeSong> back;
        try {
            SaveSongBinary(binaryPath, *fromText);
            back = OpenAgain(binaryPath, error);
        } catch (const std::exception &e) {
            error = e.what();
        }
        if (!back)
            failure = "binary form: " + error;
        song.MakeResolutionCurrent();
    }
    song.Modified = modified;
    song.BandModified = bandModified;
    song.SaveFormat = saveFormat;
    if (!failure.empty())
        return ::testing::AssertionFailure() << failure;
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult ExactEdit(const TEditCheck &check)
{
    // This check comes first because an edit without effect would pass the other two, all four
    // texts being equal.
    if (check.After == check.Before)
        return ::testing::AssertionFailure() << "nothing changed";
    if (check.Undone != check.Before)
        return ::testing::AssertionFailure() << "undone: " << FirstDifference(check.Undone, check.Before);
    if (check.Redone != check.After)
        return ::testing::AssertionFailure() << "redone: " << FirstDifference(check.Redone, check.After);
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult ExactSequence(const TSequenceCheck &check)
{
    // The text as a whole can change although one edit of several did nothing, so this is asked
    // separately. Only the first such edit is named.
    if (!check.RecordedNothing.empty())
        return ::testing::AssertionFailure() << check.RecordedNothing.front() << ": nothing recorded";
    return ExactEdit(check);
}

// ASSERT_TRUE leaves only this function: after a failed undo check the redo is skipped, the song
// stays undone and the caller runs on.
void UndoAllThenRedoAll(TUndoWindow &window, TTapeSong &song, const std::string &before, const std::string &after)
{
    while (UndoRedo(window, true)) {
    }
    const std::string undone = SongText(song);
    ASSERT_TRUE(undone == before) << FirstDifference(undone, before);
    while (UndoRedo(window, false)) {
    }
    const std::string redone = SongText(song);
    ASSERT_TRUE(redone == after) << FirstDifference(redone, after);
}

std::string FirstDifference(const std::string &a, const std::string &b)
{
    if (a == b)   // the usual answer, without copying both texts into streams
        return "no difference";
    std::istringstream x(a), y(b);
    std::string lineA, lineB;
    for (int number = 1;; ++number) {
        const bool moreA = bool(std::getline(x, lineA)), moreB = bool(std::getline(y, lineB));
        // Texts that differ only in a final newline also end here, since getline yields the same
        // lines for "x" and "x\n". Callers therefore decide equality with == and use this function
        // for the wording.
        if (!moreA && !moreB)
            return "no difference";
        if (!moreA || !moreB || lineA != lineB)
            return "line " + std::to_string(number) + ": '" + (moreA ? lineA : "<end>") + "' / '" +
                   (moreB ? lineB : "<end>") + "'";
    }
}

std::unique_ptr<TUndoNotenObject> PartRecord(uint8_t kind, uint8_t subKind, int32_t track, int32_t partIndex)
{
    auto record = std::make_unique<TUndoNotenObject>(13312, kind, subKind);
    record->Track = track;
    record->PartIndex = partIndex;
    return record;
}

// Takes over the items and keeps their order. An empty vector adds none, the case
// CheckEditSequence lists as having recorded nothing.
std::unique_ptr<TUndoBasisObject> Compound(std::vector<std::unique_ptr<TUndoBasisObject>> items)
{
    auto record = std::make_unique<TUndoBasisObject>(13310, ukCompound, 0);
    for (auto &item : items)
        record->Items.Add(std::move(item));
    return record;
}

std::vector<std::pair<int32_t, int32_t>> PartsWithNotes(TTapeSong &song)
{
    std::vector<std::pair<int32_t, int32_t>> parts;
    // Tracks count from 1, the parts within a track from 0.
    for (int32_t track = 1; track <= TTapeSong::TrackCount; ++track)
        for (int32_t index = 0; index < song.Track(track)->Parts->Count(); ++index)
            if (song.GetPart(track, index)->Notes->Count() > 0)
                parts.emplace_back(track, index);
    return parts;
}

// Pairs each note-on with its end by a lookup on tick and key. In the song of SongWithPart the on
// at 96 and the off at 186 become one note of 90 ticks. A note-on without an end is left out. The
// caller owns the notes returned.
std::vector<std::unique_ptr<TNoteMsg>> JoinedNotes(TPart &part)
{
    std::vector<std::unique_ptr<TNoteMsg>> notes;
    TMidiCounterColl &list = *part.Notes;
    for (int i = 0; i < list.Count(); ++i) {
        const TMidiCounter *counter = list.Counter(i);
        for (int j = 0; j < counter->Msgs.Count(); ++j) {
            const TMidiMsg &on = *counter->Msgs.Msg(j);
            if (on.EffectiveStatus() != 0x90)
                continue;
            const TMidiMsg *found = nullptr, *off = nullptr;
            int32_t onTick = 0, offTick = 0;
            if (list.FindNoteStartingAt(counter->Tick, on.Data1, found, off, onTick, offTick) != 1 || !off)
                continue;
            notes.push_back(std::make_unique<TNoteMsg>(on.Data1, on.Data2, off->Data2, counter->Tick,
                                                       offTick - counter->Tick, on.Flags, on.Attributes.get(), 0));
        }
    }
    return notes;
}

std::unique_ptr<TUndoBasisObject> Compound(std::unique_ptr<TUndoBasisObject> item)
{
    std::vector<std::unique_ptr<TUndoBasisObject>> items;
    items.push_back(std::move(item));
    return Compound(std::move(items));
}

// The four notes have keys 60 to 63, start 96 ticks apart and last 90, so none overlap: the last
// runs from 288 to 378. Unlike ImportSong, this does not call EnsureScoreData or
// MakeResolutionCurrent.
std::unique_ptr<TTapeSong> SongWithPart()
{
    auto song = std::make_unique<TTapeSong>("small");
    auto part = std::make_unique<TPart>("Part", 0, 1919, 0, 2, 4, 1);
    for (int i = 0; i < 4; ++i) {
        part->Notes->AddMsg(i * 96, 0x90, uint8_t(60 + i), 80, 0, nullptr);
        part->Notes->AddMsg(i * 96 + 90, 0x80, uint8_t(60 + i), 0, 0, nullptr);
    }
    part->Ctrls->AddMsg(0, 0xB0, 7, 100, 0, nullptr);
    song->Track(2)->Parts->Add(std::move(part));
    return song;
}

// A chord is two or more note-ons in one counter. Without one the part's first tick is returned,
// so the result alone does not prove a chord, and the part's note list must not be empty.
int32_t FirstChordTick(TPart &part)
{
    for (int i = 0; i < part.Notes->Count(); ++i) {
        int ons = 0;
        const TMidiCounter *counter = part.Notes->Counter(i);
        for (int j = 0; j < counter->Msgs.Count(); ++j)
            ons += counter->Msgs.Msg(j)->EffectiveStatus() == 0x90;
        if (ons >= 2)
            return counter->Tick;
    }
    return part.Notes->Counter(0)->Tick;
}

// Keeps the items that start a note, are not hidden and have a source message. The result points
// at the line's own items and is of use only as long as they exist.
std::vector<TLineNote> NoteStartsOnLine(TTapeSong &song, const TPageLineObject &line)
{
    std::vector<TLineNote> notes;
    for (int s = 0; s < line.StaffCount(); ++s) {
        TPageLineTrackObject &staff = *line.Staff(s);
        if (!staff.PrintTrack)
            continue;
        const int32_t track = staff.PrintTrack->TrackNr;
        for (int v = 1; v <= TPageLineTrackObject::Voices; ++v)
            for (const auto &bar : staff.BarNotes(v))
                for (int i = 0; bar && i < bar->Count(); ++i) {
                    TNoteItem *item = bar->NoteItem(i);
                    if (!item->Source || !item->HasFlag(nfNoteStart) || item->HasFlag(nfHidden))
                        continue;
                    // The part is looked up by SourceTick, not by the Tick that HitOnNote uses. If
                    // no part is found the index is -1 and the note is still listed.
                    TPart *part = song.GetPartAtTick(track, item->SourceTick);
                    const int index = part ? song.Track(track)->Parts->IndexOf(part) : -1;
                    notes.push_back({item, track, index, v});
                }
    }
    return notes;
}

// The item's Source must not be null, which NoteStartsOnLine ensures for its notes. ListIndex
// receives the voice, counted from 1, and a PartIndex of -1 is passed on unchanged.
TScoreHitRec HitOnNote(const TLineNote &note)
{
    TScoreHitRec hit;
    hit.PositionKey = note.Item->Tick;
    hit.Tick = note.Item->Tick;
    hit.NoteItem = note.Item;
    hit.Key = note.Item->Source->Data1;
    hit.Track = note.Track;
    hit.PartIndex = note.PartIndex;
    hit.ListIndex = note.Voice;
    return hit;
}
