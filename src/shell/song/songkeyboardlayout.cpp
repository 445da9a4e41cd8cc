// The song window's keyboard-layout tool window: made, placed, fed with the
// track and closed here; its keys sound on the track and its latched keys
// enter the score as a chord. The code of a key by its place on the keyboard.
#include "shell/song/songform.h"

#include "controls/virtualkey.h"
#include "document/song.h"
#include "editing/noteoperations.h"
#include "editing/noteplayer.h"
#include "editing/songedit.h"
#include "editing/undorecords.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/settingsids.h"
#include "shell/song/songformhost.h"
#include "song/document/track.h"
#include "song/instruments/devices.h"
#include "song/instruments/instrlib.h"

#include <QKeyEvent>

namespace {

// Only left and top are taken from the stored placement. The width and height are passed in when
// it is read and written back as they are on closing, so a resize is not remembered.
constexpr int LayoutWindowWidth = 840;
constexpr int LayoutWindowHeight = 425;
constexpr uint8_t LayoutKeyVelocity = 64;
constexpr uint16_t LayoutKeyMs = 250;

// Undo texts.
enum : int32_t { txChordPosition = 13307, txChordNotes = 13310 };

// Native key codes (the keyboard's, as xkb numbers them) and the code a US
// layout gives at that place.
struct TPlaceCode {
    uint16_t Native;
    uint16_t Code;
};
// Searched from the top, and several places may share a code: 36 and 104 both give 13, 64 and 108
// both give 18. Left Ctrl and left Shift have codes of their own, while their right-hand partners
// at 105 and 62 give the plain 17 and 16.
constexpr TPlaceCode PlaceCodes[] = {
    {9, 27},    {10, 49},   {11, 50},   {12, 51},   {13, 52},   {14, 53},   {15, 54},   {16, 55},   {17, 56},
    {18, 57},   {19, 48},   {20, 189},  {21, 187},  {22, 8},    {23, 9},    {24, 81},   {25, 87},   {26, 69},
    {27, 82},   {28, 84},   {29, 89},   {30, 85},   {31, 73},   {32, 79},   {33, 80},   {34, 219},  {35, 221},
    {36, 13},   {37, LeftCtrlKeyCode},  {38, 65},   {39, 83},   {40, 68},   {41, 70},   {42, 71},   {43, 72},
    {44, 74},   {45, 75},   {46, 76},   {47, 186},  {48, 222},  {49, 192},  {50, LeftShiftKeyCode}, {51, 220},
    {52, 90},   {53, 88},   {54, 67},   {55, 86},   {56, 66},   {57, 78},   {58, 77},   {59, 188},  {60, 190},
    {61, 191},  {62, 16},   {63, 106},  {64, 18},   {65, 32},   {66, 20},   {67, 112},  {68, 113},  {69, 114},
    {70, 115},  {71, 116},  {72, 117},  {73, 118},  {74, 119},  {75, 120},  {76, 121},  {77, 144},  {78, 145},
    {79, 103},  {80, 104},  {81, 105},  {82, 109},  {83, 100},  {84, 101},  {85, 102},  {86, 107},  {87, 97},
    {88, 98},   {89, 99},   {90, 96},   {91, 110},  {94, 226},  {95, 122},  {96, 123},  {104, 13},  {105, 17},
    {106, 111}, {108, 18},  {110, 36},  {111, 38},  {112, 33},  {113, 37},  {114, 39},  {115, 35},  {116, 40},
    {117, 34},  {118, 45},  {119, 46},  {133, 91},  {134, 92},  {135, 93},
};

} // namespace

// Goes by the place of the key, so the active layout does not matter: native code 52 gives 90
// whether the key there types Z or Y. An event without a scan code, or with one the table lacks,
// falls back to the key's own meaning.
uint16_t KeyboardKeyCode(const QKeyEvent &event)
{
    const quint32 native = event.nativeScanCode();
    if (native != 0)
        for (const TPlaceCode &place : PlaceCodes)
            if (place.Native == native)
                return place.Code;
    return VirtualKeyOf(event);
}

uint16_t TSongForm::KeyCodeOf(const QKeyEvent &event) const
{
    return KeyboardKeyCode(event);
}

// The track is used only when the window is made. A window already open keeps its track and just
// comes to the front; SetKeyboardLayoutTrack is what changes it.
void TSongForm::ShowKeyboardLayout(int track)
{
    if (!keyboardLayout_) {
        keyboardLayout_ = new TKeyboardLayoutDLG(this, this);
        int left = 100, top = 100;
        if (SettingsFile)
            if (const TConfigWindow *stored = SettingsFile->GetWindow(sidKeyboardLayoutPlacement, left, top,
                                                                        LayoutWindowWidth, LayoutWindowHeight, false)) {
                left = stored->Left;
                top = stored->Top;
            }
        keyboardLayout_->PlaceWindow(left, top);
        keyboardLayout_->show();
        keyboardLayout_->PlaceWindow(left, top);
        keyboardLayout_->SetCurrentTrack(track);
    }
    keyboardLayout_->show();
    keyboardLayout_->raise();
}

void TSongForm::SetKeyboardLayoutTrack(int track)
{
    if (keyboardLayout_)
        keyboardLayout_->SetCurrentTrack(track);
}

void TSongForm::CloseKeyboardLayout(bool closedByUser)
{
    if (!keyboardLayout_)
        return;
    TKeyboardLayoutDLG *window = keyboardLayout_;
    // Cleared before the window is torn down: a second call meanwhile returns at the check above,
    // and KeyDown and FormKeyUp, which swallow keys while this is set, pass them on again.
    keyboardLayout_ = nullptr;
    if (SettingsFile)
        SettingsFile->SetWindow(sidKeyboardLayoutPlacement, window->x(), window->y(), LayoutWindowWidth,
                                LayoutWindowHeight, false);
    window->StopKeyFilter();
    window->StoreSettings();
    window->hide();
    // Its own close button may be what called: it goes when the event is done.
    window->deleteLater();
    // The window's state kept with the document it holds.
    Document().ViewState.KeyboardLayoutShown = !closedByUser;
}

void TSongForm::PlayLayoutKey(int track, int key)
{
    // Key 0 is refused along with those above 127, and -1 stands for no track.
    if (key <= 0 || key > 127 || track == -1 || !ScoreView())
        return;
    const TTrackHeader *header = Song().Track(track);
    const TInstrLib *library = host_.Library();
    // Stays null when the track or the library is missing, so the one check of device below also
    // covers both dereferences in the PlayNote call.
    const TOutDevice *device = header && library ? header->Device(*library) : nullptr;
    TNotePlayer *player = NotePlayer();
    if (!device || !player)
        return;
    player->PlayNote(*header, *library, device->DevPort, uint8_t(key), LayoutKeyVelocity, 64, LayoutKeyMs);
}

void TSongForm::ScoreStepCommand(int code)
{
    if (TSongView *score = ScoreView())
        score->StepCommand(code, {});
}

void TSongForm::RefreshScore()
{
    if (TSongView *score = ScoreView())
        score->RepaintScore();
}

// PrepareStepFunktions calls this with the tick length of the chosen value before it passes the
// value to the view.
void TSongForm::InsertLayoutChord(int32_t length)
{
    TSongView *score = ScoreView();
    if (!keyboardLayout_ || !score)
        return;
    std::vector<std::array<uint8_t, 4>> keys;
    for (const TLatchedKey &key : keyboardLayout_->CollectChord())
        keys.push_back({key.Pitch, key.Velocity, key.Direction, key.RowClass});
    const TTapeSong &song = Song();
    // For example, with a resolution of 480, a start of 960 and a length of 480, the gap is 480 /
    // 32 = 15 and the end 1425. Below a resolution of 32 the division gives 0, so the gap is held
    // at one tick.
    const int32_t start = host_.PlayPosition();
    // The chord ends a 128th before its value ends, at the song's own resolution.
    const int32_t end = start + length - std::max(1, song.ppQTickerRes / 32);
    int track = -1;
    const TPart *found = nullptr;
    TNoteList notes, replaced;
    score->BuildChordNotes(keys, start, end, track, found, notes, replaced);
    const bool withNotes = found && !notes.empty();
    TSongEdit edit(song, withNotes ? txChordNotes : txChordPosition);
    if (withNotes) {
        // The part was found through the const song, so its counterpart in the edit's song is
        // looked up by index before anything is changed.
        TPart *part = edit.Song().GetPart(track, PartIndexIn(edit.Song(), track, found));
        // The replaced notes go before the new ones come in, both into the same record, so one
        // undo reverses the two together.
        if (!replaced.empty())
            DoNoteListEditInto(edit.Song(), edit.Record(), leDelete, replaced, part, track);
        DoNoteListEditInto(edit.Song(), edit.Record(), leInsert, notes, part, track);
    }
    // Added with or without notes: when no chord results, the step holds the position alone, under
    // the position text.
    edit.AddAlways(NewPlayPositionRecord(start));
    edit.Commit();
}
