// Accordion staves under the commands: the velocity of a step key picks the
// row and the bellows of the note, and Up and Down move a marked note one
// button of the layout and sound the key it lands on.
#include "test_scorecommandsfixture.h"

#include "document/markedlist.h"
#include "editing/undoapply.h"
#include "foundation/tickresolution.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "notation/harmonicalayout.h"
#include "notation/harmonicalibrary.h"
#include "scoreeditor/commands/commandsupport.h"
#include "scoreeditor/commands/scorecommands.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/document/undostore.h"
#include "song/events/attributekinds.h"
#include "song/events/attributes.h"
#include "song/events/midimsg.h"
#include "song/instruments/devices.h"
#include "song/instruments/instrlib.h"
#include "song/instruments/instrlibfiles.h"
#include "support/recordingplayer.h"

#include <gtest/gtest.h>

#include "song/instrtestutil.h"   // after the song headers: Qt's "slots" macro

namespace {

// Two rows of a small layout from button 3 on.
THarmonicaLayout TwoRowLayout()
{
    THarmonicaLayout h("Two rows");
    h.nDiskantRow = 2;
    const int push1[] = {60, 64, 67, 72}, pull1[] = {62, 65, 69, 71};
    const int push2[] = {65, 69, 72, 77}, pull2[] = {67, 70, 74, 76};
    for (int i = 0; i < 4; ++i) {
        h.Push(1, 3 + i) = push1[i];
        h.Pull(1, 3 + i) = pull1[i];
        h.Push(2, 3 + i) = push2[i];
        h.Pull(2, 3 + i) = pull2[i];
    }
    h.UpdateRowBounds();
    h.Velocitybase = 100;
    h.UpdateKeyTable();
    return h;
}

TEST(AccordionStepVelocity, TheControlKeysPickRowAndBellows)
{
    const THarmonicaLayout h = TwoRowLayout();
    struct TCase {
        const char *Name;
        int Velocity, Key;
        bool Push;
        int Row;
    };
    const TCase cases[] = {
        {"row 1 pull", 100, 62, false, 0},
        {"row 1 push", 99, 60, true, 0},
        {"row 2 pull", 98, 70, false, 1},
        {"row 2 push", 97, 77, true, 1},
        {"row 2 pull, the key only in row 1", 98, 62, false, 0},
        {"row 5 push, the key in row 2", 91, 77, true, 1},
        {"a plain velocity", 64, 67, true, 0},
        {"above the control keys", 101, 60, true, 0},
        {"the key in no push row keeps push", 127, 62, true, 0},
        {"a key on no button keeps the decoded row", 97, 50, true, 1},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        bool push = !c.Push;
        int row = -1;
        h.DecodeStepVelocity(c.Key, c.Velocity, push, row);
        EXPECT_EQ(push, c.Push);
        EXPECT_EQ(row, c.Row);
    }
}

std::unique_ptr<THarmonicaLayout> ShippedLayout()
{
    THarmonicaLibrary library(std::string(SONAVIA_SHIPPED_DATA) + "/HarmonicaMap.ini");
    return library.Count() > 0 ? library.GetLayout(0)->CreateCopy() : nullptr;
}

// The editor's first staff made an accordion staff of the shipped layout;
// its track.
int32_t MakeAccordionStaff(TScoreEditorBase &editor)
{
    TPrintTrackObject &staff = *CommandStaff(editor, 0);
    staff.KeyType = 12;
    staff.HarmonicaLayout = ShippedLayout();
    EXPECT_NE(staff.HarmonicaLayout, nullptr);
    editor.Relayout();
    return staff.TrackNr;
}

// A pitch of the row in the direction, from the middle of the row.
int ButtonPitch(const THarmonicaLayout &h, int row, bool push)
{
    for (int b = 6; b <= 12; ++b)
        if (const int pitch = push ? h.Push(row, b) : h.Pull(row, b); pitch > 0)
            return pitch;
    return 0;
}

// A released step key on an accordion staff enters with the row and bellows
// its velocity gave; a plain velocity gives a plain note. Undo: the bytes.
TEST(AccordionStepVelocity, StepNotesCarryTheDecodedButton)
{
    mousetest::TSession s("bach_846.mid");
    TTapeSong &song = *s.Song;
    const int32_t track = MakeAccordionStaff(s.E());
    const THarmonicaLayout &h = *CommandStaff(s.E(), 0)->HarmonicaLayout;
    const int32_t v = h.Velocitybase;
    const int32_t q = song.ppQTickerRes;
    const TPart &part = *song.GetPart(track, 0);
    const int32_t base = (part.PartEnd - part.PartStart) / 2 / (4 * q) * (4 * q);
    struct TCase {
        const char *Name;
        int Velocity, Key;
        bool Attributed, Push;
        int Tab;
    };
    const TCase cases[] = {
        {"row 2 pull", v - 2, ButtonPitch(h, 2, false), true, false, 1},
        {"row 1 pull", v, ButtonPitch(h, 1, false), false, false, 0},
        {"row 2 push", v - 3, ButtonPitch(h, 2, true), true, true, 1},
        {"a plain velocity: push", 70, ButtonPitch(h, 1, true), true, true, 0},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_GT(c.Key, 0);
        cmdtest::PutNotes(song, track, 0, base - 4 * q, base + 4 * q, {});
        s.E().Relayout();
        const std::string saved = s.Text();
        SetStepTarget(s.E(), track, 0);
        const int32_t tick = part.PartStart + base;
        StepNote(s.E(), true, tick, c.Velocity, c.Key);
        StepNotesTo(s.E(), tick + q);
        StepNote(s.E(), false, tick + q, 0, c.Key);
        const auto note = cmdtest::NoteNow(song, {track, 0, tick, c.Key});
        ASSERT_NE(note, nullptr);
        EXPECT_EQ(note->Velocity, c.Velocity);
        const TNotenAttribut *a = note->Attributes ? note->Attributes->GetNotenAttribut(s.E().CurrentArrangement())
                                                   : nullptr;
        ASSERT_EQ(a != nullptr, c.Attributed);
        if (a) {
            EXPECT_EQ(a->ChgPress, c.Push);
            EXPECT_EQ(a->Tab, c.Tab);
        }
        EXPECT_TRUE(mousetest::OneStepUndone(song, saved, "step note"));
        cmdtest::UndoLast(song);
        EXPECT_EQ(cmdtest::FirstDifference(s.Text(), saved), "");
    }
}

// The editor's host with the program's instrument library.
class TAuditionHost : public editortest::TRecordingHost {
public:
    using TRecordingHost::TRecordingHost;
    const TInstrLib *AuditionLibrary() const override { return Library; }
    const TInstrLib *Library = nullptr;
};

// Up and Down on a marked accordion note move it one button of the layout,
// not a semitone, and sound the key it lands on; undo gives the bytes.
TEST(AccordionKeys, UpAndDownMoveOneButtonAndSoundIt)
{
    editortest::UseMusicFonts();
    InstrStateGuard instrState;
    TRecordingPlayer player;
    auto library = CreateGMInstrLib("", "test.lbr");
    library->CurrentOutDevice()->DevPort = 5;
    auto song = editortest::ImportSong("bach_846.mid");
    TAuditionHost host(song.get());
    host.Library = library.get();
    editortest::TEditorWindow window(host);
    TScoreEditor &e = window.Editor();
    e.SetSong(song.get(), 0);
    const int32_t track = MakeAccordionStaff(e);
    // Laying out accordion bars writes the buttons found into their notes:
    // every bar is laid out before the song is taken as saved.
    e.LayOutAll();
    const THarmonicaLayout &h = *CommandStaff(e, 0)->HarmonicaLayout;
    const int32_t q = song->ppQTickerRes;
    const TPart &part = *song->GetPart(track, 0);
    const int32_t base = (part.PartEnd - part.PartStart) / 2 / (4 * q) * (4 * q);
    const int key = ButtonPitch(h, 1, true);
    ASSERT_GT(key, 0);
    for (const int direction : {1, -1}) {
        SCOPED_TRACE(direction > 0 ? "Up" : "Down");
        cmdtest::PutNotes(*song, track, 0, base - 4 * q, base + 4 * q, {{base, key, q}});
        e.Relayout();
        const std::string saved = editortest::SongText(*song);
        int expected = key, row = 0;
        bool push = false;   // a note without attributes: pull first
        h.ShiftButton(direction, expected, push, row);
        ASSERT_NE(expected, key);
        EXPECT_NE(expected, key + direction);   // a button, not a semitone
        const cmdtest::TNoteRef note{track, 0, part.PartStart + base, key};
        cmdtest::MarkNote(e, note);
        player.Sounded.clear();
        MoveMarkedVertical(e, direction, 0);
        e.UnmarkAll(false);
        EXPECT_NE(cmdtest::NoteNow(*song, {track, 0, note.Tick, expected}), nullptr);
        EXPECT_EQ(cmdtest::NoteNow(*song, note), nullptr);
        const auto notes = player.Notes();
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_EQ(notes[0].Key, expected);
        EXPECT_EQ(notes[0].Port, 5);
        EXPECT_EQ(notes[0].Track, song->Track(track));
        EXPECT_TRUE(mousetest::OneStepUndone(*song, saved, "accordion key"));
        cmdtest::UndoLast(*song);
    }
}

}  // namespace
