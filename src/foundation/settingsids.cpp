/*
 * Answers typed reads of the program's settings from a table of defaults that is built at compile
 * time. Hand-written rows and rows generated from the score font blocks are merged into one array,
 * sorted by id and checked for duplicates while compiling. A Get function asks SettingOf for the
 * entry, which finds it by binary search through FindSetting and checks its type; the default then
 * goes to the store together with the id. The table is constant, so lookups share no changeable
 * state and need no set-up call. The notes are text for the reader and don't affect what a read
 * returns.
 */
#include "foundation/settingsids.h"

#include "foundation/configfile.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace {

// The braces fill SettingDef by position, so this helper and the four after it depend on the field
// order id, type, integer, real, text, window, note. If a field is added or moved, all five must
// follow. Fields that the type doesn't use get a zero or empty value. Colours are Integer rows
// too: 0xFFFFFF is 16777215 and fits in int32_t.
constexpr SettingDef Int(SettingId id, int32_t v, const char *note = "")
{
    return SettingDef{id, SettingType::Integer, v, 0, "", {}, note};
}

// Booleans have no field of their own: true is kept as 1 and false as 0 in the integer field, and
// GetBooleanSetting turns the number back with != 0. Only the type tells such a row from an
// Integer row.
constexpr SettingDef Bool(SettingId id, bool v, const char *note = "")
{
    return SettingDef{id, SettingType::Boolean, v ? 1 : 0, 0, "", {}, note};
}

// Keeps the pointer, not a copy of the text, so the text must have static storage. String literals
// do; the constexpr catalogue would not compile with a pointer to anything shorter-lived.
constexpr SettingDef Str(SettingId id, const char *v, const char *note = "")
{
    return SettingDef{id, SettingType::String, 0, 0, v, {}, note};
}

// The parameter is a double, so whole numbers in the rows, such as 24, are converted at the call.
// The integer field stays 0, which is why a Real id must not be read through it.
constexpr SettingDef Real(SettingId id, double v, const char *note = "")
{
    return SettingDef{id, SettingType::Real, 0, v, "", {}, note};
}

// The fifth number is the maximised flag, 0 or 1: {0, 0, 1250, 760, 1} is a window of 1250 by 760
// at the origin with the flag set. A list with fewer than five numbers still compiles and fills
// the rest with 0, so a forgotten value goes unnoticed.
constexpr SettingDef Window(SettingId id, std::array<int32_t, 5> v, const char *note = "")
{
    return SettingDef{id, SettingType::Window, 0, 0, "", v, note};
}

// Shared by the width rows. Their numbers belong to the standard style, in line with the default 1
// of sidSpacingStyle. GetIntegerSetting hands over these numbers whatever style is current, so a
// caller that wants the widths of another style as defaults has to supply them itself.
constexpr const char *SpacingNote = "run-time default: the width of the current spacing style (standard shown)";
// The same for the six values from sidSpacingBarStart to sidSpacingTuneChange. They are plain
// signed numbers, not widths: the bar end has -9.
constexpr const char *SpacingValueNote = "run-time default: the value of the current spacing style (standard shown)";

// The settings other than the score font blocks.
constexpr SettingDef Rows[] = {
    Window(sidMainWindowPlacement, {0, 0, 1250, 760, 1}),
    Str(sidLanguageLetter, "d", "the first start stores the letter of the desktop's language instead"),
    Str(sidLayoutFolder, "", "run-time default: DataFolder + \"Layout\""),
    Str(sidNewSongFolder, "", "run-time default: DataFolder"),
    Int(sidSongViewKind, 3, "as the song view state; the song opening had 2"),
    Bool(sidToolbarCaptions, true),
    Real(sidNotePixelsPerQuarter, 24),
    Real(sidGridPixelsPerQuarter, 24),
    Real(sidWideNotePixelsPerQuarter, 48),
    Real(sidWideGridPixelsPerQuarter, 48),
    Str(sidTrackFileFolder, "", "run-time default: DataFolder; \"...\" counts as none"),
    Int(sidGlobalCtrlHeight, 389),
    Int(sidGlobalCtrlLane, 1),
    Int(sidNoteEditorHeight, 320),
    Int(sidChordShift, 0),
    Int(sidCompressorRange, 0),
    Int(sidCompressorMaximum, 127),
    Int(sidCompressorMinimum, 1),
    Int(sidCompressorPreset, 0),
    Int(sidCompressorShift, 0),
    Int(sidCompressorKind, 0),
    Int(sidTempoLaneZoom, 24),
    Bool(sidPartsTransparent, true),
    Int(sidNoteStartGrid, 3, "the coding of the note editor's tool column, which writes it; the tape view's grid query had 2 in a coding shifted by one"),
    Int(sidControlView, 144),
    Real(sidArrangementPixelsPerQuarter, 4),
    Int(sidTrackRowHeight, 19),
    Int(sidScorePanelHeight, 320),
    Int(sidBandTranspose, 0),
    Int(sidBandStyleFolder, 0),
    Int(sidBandStyle, 0),
    Int(sidBandArrangement, 0),
    Int(sidBandLoopCount, 1, "the band panel's spin writes it; the readers that had 0 clamp the repeat count to 0"),
    Int(sidBandPanelHeight, 320),
    Int(sidEventListWidth, 262),
    Window(sidStyleMakerPlacement, {0, 0, 1074, 650, 0}),
    Bool(sidStyleMakerNoteToNext, false),
    Bool(sidStyleMakerHarmonise, false),
    Int(sidStyleMakerActChord, 0),
    Int(sidStyleMakerNextChord, 0),
    Int(sidStyleMakerNextDegree, 0),
    Bool(sidEventNotes, true),
    Bool(sidEventPrograms, true),
    Bool(sidEventLyrics, true),
    Bool(sidEventChords, true),
    Bool(sidEventControllers, true),
    Bool(sidEventPitchBend, true),
    Bool(sidEventSysex, true),
    Bool(sidEventGlobal, true),
    Int(sidEventCopyIncrement, 0, "run-time default: the song's ticks per quarter / 8, taken while the value is 0"),
    Int(sidCtrlPanelHeight, 110),
    Int(sidCtrlNumber, 7),
    Int(sidCtrlTickStep, 4),
    Int(sidCtrlValueStep, 1),
    Int(sidBendTickStep, 4),
    Int(sidBendValueStep, 1),
    Bool(sidOtherPartsInGrids, true),
    Int(sidNoteEndGrid, 3),
    Bool(sidAutoQuantise, false),
    Int(sidDrumGridResolution, 3),
    Int(sidKeyGridResolution, 3),
    Int(sidInsertVelocity, 90, "the controller form's slider, which writes it; the grid base had 99"),
    Int(sidKeyRowHeight, 8),
    Int(sidDrumRowHeight, 14),
    Int(sidGridColourScheme, 0),
    Bool(sidGridPartNames, true),
    Bool(sidGridPrograms, true),
    Bool(sidGridSysex, true),
    Int(sidGridController, 7),
    Bool(sidGridShowController, true),
    Bool(sidKeyGridLengthMode, true),
    Bool(sidDrumGridLengthMode, false),
    Int(sidWideDrumGridResolution, 3, "not stated; as the plain drum grid's"),
    Int(sidWideKeyGridResolution, 3, "not stated; as the plain key grid's"),
    Int(sidHelpLineLayout, -1, "none, also at a first start: the menu build once had 0"),
    Bool(sidShowMargins, true),
    Int(sidTextToolSplitter, 198),
    Window(sidTextToolWindow, {-1, -1, 0, 0, 0}, "no place: the window opens at the pointer"),
    Window(sidKeyboardLayoutPlacement, {100, 100, 840, 425, 0}, "the window's designed place"),
    Int(sidKeyboardLayoutInstrMap, 0, "written at close, read when the window opens"),
    Int(sidKeyboardLayoutMain, 0),
    Int(sidKeyboardLayoutNumBlock, 0),
    Int(sidKeyboardLayoutNumBlockRight, 0),
    Int(sidSymbolShiftStep, 10),
    Int(sidSymbolStep, 5),
    Int(sidFreeObjectShiftStep, 20),
    Int(sidFreeObjectStep, 10),
    Bool(sidToolNotenOpen, true),
    Int(sidToolNotenLeft, 1),
    Bool(sidToolDivOpen, true),
    Int(sidToolDivLeft, 50),
    Bool(sidToolDynamikOpen, true),
    Int(sidToolDynamikLeft, 200, "a missing left gives 200 + 200; a stored one is used as stored"),
    Bool(sidToolTextOpen, true),
    Int(sidToolTextLeft, 100),
    Bool(sidToolGrafikOpen, true),
    Int(sidToolGrafikLeft, 150),
    Int(sidLastArticulationButton, 0, "written only"),
    Int(sidPushPullButton, 1),
    Int(sidSecondBellowsButton, 1),
    Int(sidScoreToolGroup, 1),
    Int(sidAreaColour, 0),
    Int(sidAreaColour2, 0),
    Int(sidAreaFrameColour, 0),
    Int(sidAreaFrameWidth, 1, "as the global-graphics options page; the graphic areas had 0 in tenths"),
    Bool(sidAreaFrame, false),
    Int(sidGripSize, 20, "as the global-graphics options page; inserting a grip had 15"),
    Int(sidPianoChordSize, 100),
    Int(sidGripSize2, 20),
    Str(sidPianoChordFolder, "", "run-time default: DataFolder + \"PianoChords\""),
    Str(sidPictureFolder, "", "run-time default: DataFolder"),
    Str(sidPageExportFolder, "", "run-time default: DataFolder"),
    Int(sidAutosaveInterval, 2),
    Str(sidAutosaveFolder, "", "run-time default: AppDataFolder"),
    Str(sidGripLibraryFile, "", "run-time default: DataFolder + \"GitLib.glb\""),
    Str(sidMacroLibraryFile, ""),
    Int(sidLeftBorder, 354, "as the page set-up options page; the page-setup loader had 236"),
    Int(sidRightBorder, 236),
    Int(sidTopBorder, 236, "as the page set-up options page; the page-setup loader had 354"),
    Int(sidBottomBorder, 236),
    Bool(sidPortrait, true),
    Int(sidHeader, 590),
    Int(sidNextHeader, 236),
    Int(sidFooter, 236),
    Int(sidSystemDist, 100, "as the staff-system options page; the page-setup loader had 236, the page set-up page 40"),
    Bool(sidPageNumber, true),
    Str(sidPageWord, "Seite", "run-time default: \"Page\" unless the language letter is \"d\""),
    Int(sidPaperFormat, 2),
    Int(sidPageWidth, 4960, "A4 in page units, as a new score; the page set-up page had 590, the standard layout 2100"),
    Int(sidPageHeight, 7016, "A4 in page units, as a new score; the page set-up page had 590, the standard layout 2970"),
    Int(sidPageLayout, 2),
    Str(sidCommentLeft1, ""),
    Str(sidCommentLeft2, "Tempo:"),
    Str(sidCommentRight1, "Words and Music by"),
    Str(sidCommentRight2, ""),
    Bool(sidCommentLeft1Coded, false),
    Bool(sidCommentLeft2Coded, false),
    Int(sidTitleAlign, 1),
    Str(sidFooterText, "Printed by Sonavia"),
    Int(sidCommentDist, 0, "as the page set-up options page; the score defaults had 188"),
    Int(sidTitleDist, 0, "as the page set-up options page; the score defaults had 212"),
    Int(sidStaffTopDist, 85, "as the staff-system options page; the system defaults had 90"),
    Int(sidStaffBottomDist, 140),
    Int(sidStaffSplitDist, 160, "as the staff-system options page; the system defaults had 145"),
    Int(sidChordDist, 25, "as the staff-system options table; the standard preset had 45, the system defaults 79"),
    Int(sidLyricsDist, 100, "as the staff-system options table; the standard preset had 120, the system defaults 132"),
    Bool(sidGroupAlways, true),
    Bool(sidLineEndsRound, false),
    Bool(sidLineEndsConnected, true, "as the staff-system options page; the score defaults had false"),
    Bool(sidLineStartOpen, false),
    Bool(sidTrackNamesFirst, false),
    Bool(sidTrackNamesNext, false),
    Bool(sidTrackNamesAlways, false),
    Int(sidBarNumberType, 1, "as the notes options page; the score defaults had 2"),
    Bool(sidBarNumberFrame, false),
    Int(sidAccordionPushBarDelta, 0),
    Int(sidAccordionChordBassDelta, 80),
    Bool(sidShowKaraoke, true, "as the staff-system options table; the standard preset had false"),
    Bool(sidShowChords, true, "as the staff-system options table; the standard preset had false"),
    Bool(sidShowVerses, false, "as the staff-system options page; the system defaults had true"),
    Bool(sidShowPartLabels, false, "as the staff-system options page; the system defaults had true"),
    Bool(sidPartLabelsFromMeta, false, "as the staff-system options page; the system defaults had true"),
    Bool(sidShowVoltas, false),
    Bool(sidShowGuitarChords, false),
    Int(sidChordMajorSeventhForm, 0),
    Int(sidChordMinorForm, 0),
    Int(sidChordSusForm, 0),
    Int(sidChordDiminishedForm, 0),
    Int(sidChordAugmentedForm, 0),
    Int(sidChordNinthForm, 0),
    Bool(sidChordMusicFont, true),
    Int(sidChordPowerForm, 0),
    Int(sidSpacingStyle, 1),
    Int(sidSpacingW0, 163, SpacingNote),
    Int(sidSpacingW1, 144, SpacingNote),
    Int(sidSpacingW3, 125, SpacingNote),
    Int(sidSpacingW4, 106, SpacingNote),
    Int(sidSpacingW6, 83, SpacingNote),
    Int(sidSpacingW7, 83, SpacingNote),
    Int(sidSpacingW8, 64, SpacingNote),
    Int(sidSpacingW9, 64, SpacingNote),
    Int(sidSpacingW10, 70, SpacingNote),
    Int(sidSpacingW11, 70, SpacingNote),
    Int(sidSpacingW12, 70, SpacingNote),
    Int(sidSpacingW13, 51, SpacingNote),
    Int(sidSpacingW14, 51, SpacingNote),
    Int(sidSpacingW15, 51, SpacingNote),
    Int(sidSpacingW16, 62, SpacingNote),
    Int(sidSpacingW17, 62, SpacingNote),
    Int(sidSpacingW18, 62, SpacingNote),
    Int(sidSpacingW19, 43, SpacingNote),
    Int(sidSpacingW20, 57, SpacingNote),
    Int(sidSpacingW21, 42, SpacingNote),
    Int(sidSpacingW22, 38, SpacingNote),
    Int(sidSpacingW23, 38, SpacingNote),
    Int(sidSpacingW24, 38, SpacingNote),
    Int(sidSpacingW25, 160, SpacingNote),
    Int(sidSpacingW26, 70, SpacingNote),
    Int(sidSpacingW27, 114, SpacingNote),
    Int(sidSpacingW28, 24, SpacingNote),
    Int(sidSpacingW29, 2, SpacingNote),
    Int(sidSpacingW30, 19, SpacingNote),
    Int(sidSpacingW2, 144, SpacingNote),
    Int(sidSpacingW5, 102, SpacingNote),
    Int(sidSpacingBarStart, 38, SpacingValueNote),
    Int(sidSpacingClef, 80, SpacingValueNote),
    Int(sidSpacingTimeSignature, 50, SpacingValueNote),
    Int(sidSpacingBarEnd, -9, SpacingValueNote),
    Int(sidSpacingLongFooter, 2, SpacingValueNote),
    Int(sidSpacingTuneChange, 2, SpacingValueNote),
    Int(sidFreeTextAdjust, 0, "as the score font options; a generic font-block reader would take it for a scale (100)"),
    Int(sidFreeTextColor, 0),
    Str(sidKaraokeWindowFont, "Arial"),
    Int(SettingId(sidKaraokeWindowFont + 1), 96, "points x 6"),
    Bool(SettingId(sidKaraokeWindowFont + 2), false),
    Bool(SettingId(sidKaraokeWindowFont + 3), false),
    Bool(SettingId(sidKaraokeWindowFont + 4), false),
    Int(SettingId(sidKaraokeWindowFont + 6), 0),
    Int(SettingId(sidKaraokeWindowFont + 7), 0xFFFFFF),
    Str(sidChordWindowFont, "Vanto5a Chords"),
    Int(SettingId(sidChordWindowFont + 1), 96, "points x 6"),
    Bool(SettingId(sidChordWindowFont + 2), false),
    Bool(SettingId(sidChordWindowFont + 3), false),
    Bool(SettingId(sidChordWindowFont + 4), false),
    Int(SettingId(sidChordWindowFont + 6), 0),
    Int(SettingId(sidChordWindowFont + 7), 0xFFFFFF),
    Int(SettingId(sidLyricFont + 6), 100),
    Int(SettingId(sidLyricFont2 + 6), 100),
    Bool(LyricLineSetId(2), false),
    Int(SettingId(sidLyricFont3 + 6), 100),
    Bool(LyricLineSetId(3), false),
    Int(SettingId(sidLyricFont4 + 6), 100),
    Bool(LyricLineSetId(4), false),
    Int(SettingId(sidLyricFont5 + 6), 100),
    Bool(LyricLineSetId(5), false),
    Int(sidNoteBest, 2),
    Int(sidNoteMin, 1),
    Bool(sidFillLastLine, true),
    Bool(sidFreeDivision, true),
    Int(sidBarsPerLine, 4),
    Int(sidNoteSize, 100, "as the notes options page; the standard layout had 104"),
    Real(sidStaffLineWidth, 1.5),
    Real(sidBarLineWidth, 3.0, "as the renderers and the score defaults; the notation options page had 2"),
    Real(sidStemWidth, 2.0, "as the renderers and the score defaults; the notation options page had 3"),
    Real(sidBeamHeight, 10.0),
    Real(sidPushBarHeight, 7.0),
    Bool(sidEasyNotes, true, "as the notation options page; the old score reader had false"),
    Bool(sidEasyHalf, true),
    Bool(sidEasyDottedBeat, true),
    Bool(sidEasyDottedOff, false),
    Bool(sidEasyMid4, false),
    Bool(sidEasyMid8, false),
    Bool(sidGroupNotes, true, "as the notation options page; the score defaults had false"),
    Bool(sidGroupTwoBeats, false),
    Bool(sidBreakInBeam, true, "as the notation options page; the score defaults had false"),
    Bool(sidBreakInBeamMid, false),
    Bool(sidBreakInBeamEnd, false),
    Bool(sidSplitTripletRest, false),
    Bool(sidDoubleDotted, false),
    Bool(sidSwing, true, "as the notation options page; the score defaults had false"),
    Int(sidTabGuitarType, 0, "written only; nothing reads it"),
    Str(sidInstrLibFile, "....", "\"....\" marks the first start"),
    Int(sidMtcFrameType, 3),
    Str(sidMtcOutPort, "", "empty as the time-code options; the set-up's Apply default (current device) never takes effect"),
    Str(sidMtcInPort, "", "empty as the time-code options; the set-up's Apply default (current device) never takes effect"),
    Str(sidMetronomeDevice, "", "run-time default: the current output device name"),
    Str(sidMetronomeFamily, "GM Drumset"),
    Str(sidMetronomeInstrument, "Side Stick"),
    Int(sidMetronomeChannel, 9),
    Int(sidMetronomeFirstVelocity, 127),
    Int(sidMetronomeNextVelocity, 64),
    Int(sidMetronomeCountIn, 2),
    Str(sidThruDevice, "", "run-time default: the current output device name"),
    Str(sidThruFamily, "Piano"),
    Str(sidThruInstrument, "acoustic Grand Piano"),
    Int(sidThruChannel, 0),
    Int(sidThruVolume, 0),
    Bool(sidThruActive, true),
    Bool(sidRecentShortPaths, false),
    Int(sidRecentPathLimit, 60),
    Window(sidScanPlacement, {-1, -1, 653, 500, 0}, "-1: centred on the screen"),
    Int(sidScanTreeWidth, 251),
    Str(sidScanMask, "*"),
    Str(sidScanFolder, "", "the drive letter default became the home folder"),
    Int(sidScanType, 0),
    Str(sidOpenFavourite1, "..."), Str(sidOpenFavourite2, "..."), Str(sidOpenFavourite3, "..."),
    Str(sidOpenFavourite4, "..."), Str(sidOpenFavourite5, "..."), Str(sidOpenFavourite6, "..."),
    Int(sidOpenFavouriteChosen, 1),
    Bool(sidOpenDescending, true),
    Int(sidOpenColumn1, 180), Int(sidOpenColumn2, 70), Int(sidOpenColumn3, 180), Int(sidOpenColumn4, 120),
    Int(sidOpenSplitter, 248),
    Window(sidOpenPlacement, {28, 54, 990, 565, 0}),
    Int(sidOpenSortColumn, 1),
    Int(sidWizardAccordionLayout, 0),
    Bool(sidAccordionPreviewDownwards, true),
    Bool(sidChordRootH, true, "as the score engine reads it; the first start writes the user's choice"),
};

// The 6 must match the number of rows the font loop in BuildCatalogue writes per block. With 18
// blocks this makes 108 rows. A seventh row without a change here would run past the end of the
// array, which the compiler rejects in a constant expression.
constexpr size_t FontRowCount = 6 * std::size(FontSettingBlocks);

// Rows plus six rows per score font block, sorted by id.
constexpr std::array<SettingDef, std::size(Rows) + FontRowCount> BuildCatalogue()
{
    // The empty braces zero every entry, ids included. Should the loops fill too few slots, the
    // leftover entries all have id 0, sort to the front and, from two on, fail the duplicate check
    // below.
    std::array<SettingDef, std::size(Rows) + FontRowCount> all{};
    size_t n = 0;
    // Rows are taken in the order they are written, which is by topic and not by id:
    // sidTrackFileFolder (1057) follows sidWideGridPixelsPerQuarter (1287). The sort below puts
    // them right, so a new row can stand anywhere in Rows.
    for (const SettingDef &row : Rows)
        all[n++] = row;
    // Each block becomes six entries at base + 0 to base + 5. The title font, base 3010 and size
    // 168, gives the face at 3010, the size at 3011 and four false flags at 3012 to 3015. Ids from
    // base + 6 on are not generated and need rows of their own, as sidFreeTextAdjust (3086) after
    // the free text font (3080) has. The two window fonts are written out in Rows because they
    // have no entry at + 5 and keep colours at + 6 and + 7.
    for (const FontSettingBlock &b : FontSettingBlocks) {
        // A null face means the text font and is replaced here, so no null pointer gets into the
        // text field. The fingering font names "Times New Roman" itself; it ends up with the same
        // face but without the note.
        all[n++] = Str(FontSettingId(b.base, fspFace), b.face ? b.face : "Times New Roman",
                       b.face ? "" : "run-time default: the text font name");
        all[n++] = Int(FontSettingId(b.base, fspSize), b.size);
        all[n++] = Bool(FontSettingId(b.base, fspBold), false);
        all[n++] = Bool(FontSettingId(b.base, fspItalic), false);
        all[n++] = Bool(FontSettingId(b.base, fspUnderline), false);
        // The part label block differs only in its note; its default here is false like that of
        // the other blocks.
        all[n++] = Bool(FontSettingId(b.base, fspFrame), false,
                        b.base == sidPartLabelFont ? "false when read; the default font writer stores true" : "");
    }
    // FindSetting's binary search relies on this order. The comparison looks at the id alone, so
    // two rows with one id would end up side by side in no fixed order; IsSortedUnique finds such
    // a pair. Sorting in a constant expression needs C++20.
    std::sort(all.begin(), all.end(), [](const SettingDef &a, const SettingDef &b) { return a.id < b.id; });
    return all;
}

// Being constexpr, the table exists before any code runs, so even the initialisers of static
// objects in other files can look settings up. Its entries never move or change, which lets
// FindSetting and SettingOf hand out pointers and references that stay valid for the whole run.
constexpr auto Catalogue = BuildCatalogue();

// Compares each entry with the one before it. Using >= catches equal ids as well as a wrong order:
// a row with id 3085 would meet the free text font's frame flag, 3080 + 5, and give false.
constexpr bool IsSortedUnique()
{
    for (size_t i = 1; i < Catalogue.size(); ++i)
        if (Catalogue[i - 1].id >= Catalogue[i].id)
            return false;
    return true;
}
// Turns a clash of ids into a compile error, for instance when a new setting falls inside a font
// block. It doesn't notice an id that is in the enum but has no row; that shows only at run time,
// when SettingOf throws.
static_assert(IsSortedUnique(), "settings catalogue must be sorted by id without duplicates");

} // namespace

// Takes a plain int32_t, so a number that is no SettingId can be asked for as well. Returns a
// pointer into the constant catalogue, which the caller must not free.
const SettingDef *FindSetting(int32_t id)
{
    // Finds the first entry whose id is not below the wanted one, which need not be a match: 1002
    // has no entry and lands on 1003.
    const auto it = std::lower_bound(Catalogue.begin(), Catalogue.end(), id,
                                     [](const SettingDef &d, int32_t v) { return d.id < v; });
    // The end test must come first, because an id above the largest one, 7045, gives the end
    // iterator, which may not be dereferenced. The comparison of ids then sorts out near misses
    // such as 1003 for 1002.
    return it != Catalogue.end() && it->id == id ? &*it : nullptr;
}

// The strict form of FindSetting, for ids the code itself names: a failure here is a programming
// mistake and not a matter of the user's stored data, hence std::logic_error. The getters below
// call it while preparing the arguments for the store, so when it throws, the store has not been
// asked yet.
const SettingDef &SettingOf(SettingId id, SettingType type)
{
    const SettingDef *def = FindSetting(id);
    if (!def)
        throw std::logic_error("settings id " + std::to_string(id) + " is not in the catalogue");
    // Without this test a wrong getter would quietly use an unused field: sidNoteSize read as Real
    // would get the default 0 instead of 100. Integer and Boolean count as different types
    // although they share a field.
    if (def->type != type)
        throw std::logic_error("settings id " + std::to_string(id) + " has another type");
    return *def;
}

// Passes the fixed number from the table, also where the note speaks of a run-time default. For
// sidEventCopyIncrement that is 0, and working out the ticks from it is left to the caller. No
// range is checked here, neither for the default nor for the value the store returns.
int32_t GetIntegerSetting(TConfigFile &store, SettingId id)
{
    return store.GetInteger(id, SettingOf(id, SettingType::Integer).integer);
}

// The default is kept as 0 or 1 in the integer field, so it is turned back into a bool before it
// goes to the store.
bool GetBooleanSetting(TConfigFile &store, SettingId id)
{
    return store.GetBoolean(id, SettingOf(id, SettingType::Boolean).integer != 0);
}

// Only for ids with a Real row, such as sidStaffLineWidth with 1.5. A size kept as a whole number,
// such as sidNoteSize, throws here and has to be read with GetIntegerSetting.
double GetRealSetting(TConfigFile &store, SettingId id)
{
    return store.GetReal(id, SettingOf(id, SettingType::Real).real);
}

// Folder and device settings whose note names a run-time default pass an empty text here, so the
// caller has to recognise the empty result and put in the real folder or device. sidPageWord
// passes "Seite" whatever the language letter is.
std::string GetStringSetting(TConfigFile &store, SettingId id)
{
    return store.GetString(id, SettingOf(id, SettingType::String).text);
}

// Hands on the store's own window object; this function neither keeps nor frees it. Special values
// go through unchanged: for sidTextToolWindow the store gets -1, -1, 0, 0 and false, and it is up
// to the caller to take -1 as "no place".
TConfigWindow *GetWindowSetting(TConfigFile &store, SettingId id)
{
    // The reference is bound to the array inside the constant catalogue, not to a temporary, so it
    // is still valid in the next line.
    const auto &w = SettingOf(id, SettingType::Window).window;
    return store.GetWindow(id, w[0], w[1], w[2], w[3], w[4] != 0);
}
