#pragma once
// The catalogue of settings ids of the program's settings store: each id with
// its type and its one default. Where several readers of an id once had
// different defaults, the entry's note says which one was chosen.
#include <array>
#include <cstdint>
#include <string>

class TConfigFile;
class TConfigWindow;

enum SettingId : int32_t {
    sidMainWindowPlacement = 1001,   // the main window's place, size and maximised state
    sidLanguageLetter = 1007,    // one letter: the language of texts, charset, help
    sidLayoutFolder = 1058,      // folder of the template and layout dialog; empty: DataFolder + "Layout"
    sidNewSongFolder = 1068,     // folder of new songs; empty: DataFolder
    sidSongViewKind = 1110,      // the view a song opens in: 2 tape view, 3 score view
    sidToolbarCaptions = 1115,   // toolbar buttons with captions (58 x 52) or without (42 x 42)

    // Horizontal zoom of the note editors and the drum view, in pixels per quarter.
    sidNotePixelsPerQuarter = 1256,
    sidGridPixelsPerQuarter = 1258,
    sidWideNotePixelsPerQuarter = 1285,
    sidWideGridPixelsPerQuarter = 1287,

    // The tape view and its arrangement (the sequencer form).
    sidTrackFileFolder = 1057,        // start folder of the track file dialogs; empty: DataFolder
    sidGlobalCtrlHeight = 1200,       // height of the global-controller panel (at least 389)
    sidGlobalCtrlLane = 1202,         // lane of a new global-controller panel: 1 mixer, 2 tempo, 3 karaoke, 4 chords
    sidNoteEditorHeight = 1205,       // height of the note editor panel (at least 320)
    sidChordShift = 1219,             // display transposition of the chord lane, 0..12 semitones
    sidCompressorRange = 1270,        // velocity compressor: 0 marked notes, 1 whole part
    sidCompressorMaximum = 1271,      // velocity compressor: the custom maximum
    sidCompressorMinimum = 1272,      // velocity compressor: the custom minimum
    sidCompressorPreset = 1273,       // velocity compressor: the preset (-1 custom values)
    sidCompressorShift = 1274,        // velocity compressor: the shift amount (-80..80)
    sidCompressorKind = 1275,         // velocity compressor: 0 compress, 1 decompress, 2 shift
    sidTempoLaneZoom = 1280,          // ticks per pixel of a new tempo lane
    sidPartsTransparent = 1211,       // parts drawn with their contents
    sidNoteStartGrid = 1235,          // note editor's note-start grid: 1 off, 2 quarter, 3 eighth, 4 eighth triplet ...
    sidControlView = 1236,            // the note editor's controller view (144 velocity ...), written when it closes
    sidArrangementPixelsPerQuarter = 1283,   // horizontal zoom of the part view
    sidTrackRowHeight = 1284,         // track row height (19..40)
    sidScorePanelHeight = 1652,       // height of the score panel in the tape view (at least 320)
    sidBandTranspose = 5000,          // band panel: display transposition of the chords (0..12)
    sidBandStyleFolder = 5001,        // band panel: index of the chosen style folder
    sidBandStyle = 5002,              // band panel: index of the chosen style in the folder
    sidBandArrangement = 5008,        // band arrangement: 0 A, 1 B, 2 A-B, 3 A-B-A
    sidBandLoopCount = 5009,          // loop count of the band arrangement (loop repeat count + 1)
    sidBandPanelHeight = 5010,        // height of the band panel (at least 320)
    sidEventListWidth = 5011,         // width of the event list (262, +50 at 120 dpi)
    sidStyleMakerPlacement = 1003,    // style maker: place, size and maximised state
    sidStyleMakerNoteToNext = 5012,   // style maker: the note-to-next-chord button down
    sidStyleMakerHarmonise = 5013,    // style maker: the harmonise button down
    sidStyleMakerActChord = 5014,     // style maker: item of the current chord's box
    sidStyleMakerNextChord = 5015,    // style maker: item of the next chord's box
    sidStyleMakerNextDegree = 5016,   // style maker: item of the next chord's degree box

    // The event list: its eight type filters and the insert-copy increment.
    sidEventNotes = 1880,             // rows of the parts' note lists
    sidEventPrograms = 1881,          // program changes
    sidEventLyrics = 1882,            // lyrics
    sidEventChords = 1883,            // chord symbols
    sidEventControllers = 1884,       // controllers, key and channel pressure
    sidEventPitchBend = 1885,         // pitch bend
    sidEventSysex = 1886,             // the parts' system exclusive messages
    sidEventGlobal = 1887,            // tempo changes and the song's meta events
    sidEventCopyIncrement = 1889,     // ticks of the insert-copy command; 0: one 32nd note

    // The note grids and the controller lane.
    sidCtrlPanelHeight = 1209,        // the note editor's controller panel height (at least 110)
    sidCtrlNumber = 1220,             // controller number of the controller editor's controller view
    sidCtrlTickStep = 1221,           // drawn controller and pressure events kept this many ticks apart at least
    sidCtrlValueStep = 1222,          // ... and this far apart in value
    sidBendTickStep = 1224,           // the same for drawn pitch bend
    sidBendValueStep = 1225,
    sidOtherPartsInGrids = 1250,      // the grids draw the other selected parts behind the current one
    sidNoteEndGrid = 1251,            // note editor's note-end grid button (coded as 1235)
    sidAutoQuantise = 1252,           // the key grid quantises drawn and step-recorded notes
    sidDrumGridResolution = 1253,     // the drum grid's resolution button (1..6)
    sidKeyGridResolution = 1254,      // the key grid's resolution button (1 eighth .. 5 thirty-second)
    sidInsertVelocity = 1255,         // velocity of new notes and of auditioned keys
    sidKeyRowHeight = 1257,           // row height of the keyboard column and the key grid
    sidDrumRowHeight = 1259,          // row height of the drum grid and the drum list
    sidGridColourScheme = 1260,       // colour scheme of the note and drum grids (0..4)
    sidGridPartNames = 1261,          // the grids show part names
    sidGridPrograms = 1262,           // ... program changes
    sidGridSysex = 1263,              // ... system exclusive messages
    sidGridController = 1264,         // the controller the grids show (0..255)
    sidGridShowController = 1265,     // ... and whether they show it
    sidKeyGridLengthMode = 1266,      // the key grid's note ends can be dragged
    sidDrumGridLengthMode = 1267,     // the drum grid's hit ends can be dragged
    sidWideDrumGridResolution = 1289, // the drum grid's resolution in style-maker mode (6 taken as 5)
    sidWideKeyGridResolution = 1290,  // the key grid's resolution in style-maker mode

    sidHelpLineLayout = 1307,     // help-line layout shown over the score pages; -1 none
    sidShowMargins = 1309,        // page margins shown in the score view
    sidTextToolSplitter = 1314,   // top of the lyrics text tool window's splitter (100..300)
    sidTextToolWindow = 1350,     // place of the lyrics text tool window when it closed
    // Keyboard steps of the score editors (layout units).
    sidSymbolShiftStep = 1370,    // symbols and texts with Shift; chord and karaoke offsets
    sidSymbolStep = 1371,         // symbols and texts
    sidFreeObjectShiftStep = 1372,   // free objects with Shift; free objects sideways
    sidFreeObjectStep = 1373,     // free objects

    // The score editor's tool boxes: open state and left of each.
    sidToolNotenOpen = 1320,
    sidToolNotenLeft = 1321,
    sidToolDivOpen = 1322,
    sidToolDivLeft = 1323,
    sidToolDynamikOpen = 1326,
    sidToolDynamikLeft = 1327,    // missing: 200 + 200
    sidToolTextOpen = 1328,
    sidToolTextLeft = 1329,
    sidToolGrafikOpen = 1332,
    sidToolGrafikLeft = 1333,
    // The score editor's tools.
    sidLastArticulationButton = 1338,   // last button of tool group 4 or 5 (written only)
    sidPushPullButton = 1339,
    sidSecondBellowsButton = 1340,
    sidScoreToolGroup = 1341,
    // Graphic areas, grip sizes and piano chord pictures.
    sidAreaColour = 1425,         // main (first gradient) colour of graphic areas
    sidAreaColour2 = 1426,        // second gradient colour
    sidAreaFrameColour = 1428,
    sidAreaFrameWidth = 1429,     // 1..100
    sidAreaFrame = 1430,          // graphic areas get a frame
    sidGripSize = 1440,           // grips of the first library (4..100)
    sidPianoChordSize = 1441,     // piano chord pictures in percent (10..400)
    sidGripSize2 = 1448,          // grips of the second library (4..100)
    sidPianoChordFolder = 1444,   // empty: DataFolder + "PianoChords"
    sidPictureFolder = 1445,      // empty: DataFolder
    sidPageExportFolder = 1066,   // folder of the page export; empty: DataFolder
    sidAutosaveInterval = 1360,   // the options' interval item: item i is i + 1 minutes between autosaves
    sidAutosaveFolder = 1361,     // folder of the autosave copies; empty: AppDataFolder
    sidGripLibraryFile = 1443,    // the guitar grip library; empty: DataFolder + "GitLib.glb"
    sidMacroLibraryFile = 1446,   // file of the graphic macro library; empty: DataFolder + "Macros.ini"

    // Page setup, in units of 1/600 inch.
    sidLeftBorder = 1600,
    sidRightBorder = 1601,
    sidTopBorder = 1602,
    sidBottomBorder = 1603,
    sidPortrait = 1604,
    sidHeader = 1605,        // header height of the first page
    sidNextHeader = 1606,    // header height of the following pages
    sidFooter = 1607,
    sidSystemDist = 1608,    // distance between systems
    sidPageNumber = 1609,    // pages are numbered
    sidPageWord = 1610,      // word before the page number ("Seite", or "Page" unless the language is "d")
    sidPaperFormat = 1611,   // 0 user, 1 A3, 2 A4, 3 A5, 4 Letter, 5 Legal
    sidPageWidth = 1612,     // PWith of the user-defined paper (format 0)
    sidPageHeight = 1613,    // PHeight of the user-defined paper
    sidPageLayout = 1614,    // 1 -> 0, 2 -> 1 single pages, other -> 2 facing pages

    // Title and comment texts of new score layouts.
    sidCommentLeft1 = 1615,
    sidCommentLeft2 = 1616,
    sidCommentRight1 = 1617,
    sidCommentRight2 = 1618,
    sidCommentLeft1Coded = 1619,   // the comment line is a coded music-font text
    sidCommentLeft2Coded = 1620,
    sidTitleAlign = 1621,          // 0 left, 1 centre, 2 right
    sidFooterText = 1622,
    sidCommentDist = 1623,         // SpaceBottom
    sidTitleDist = 1624,           // SpaceTop

    // Staff systems of new score layouts.
    sidStaffTopDist = 1630,        // yFirst: distance above the staff
    sidStaffBottomDist = 1631,     // yNext: distance below the staff
    sidStaffSplitDist = 1632,      // ySec: split distance of two-staff systems
    sidChordDist = 1633,           // yChord: chord-symbol distance
    sidLyricsDist = 1634,          // yText: lyrics distance
    sidGroupAlways = 1635,
    sidLineEndsRound = 1636,
    sidLineEndsConnected = 1637,
    sidLineStartOpen = 1638,
    sidTrackNamesFirst = 1640,
    sidTrackNamesNext = 1641,
    sidTrackNamesAlways = 1642,
    sidBarNumberType = 1643,       // 0 none, 1 every bar, 2 line starts, 3 every fourth bar
    sidBarNumberFrame = 1644,
    sidAccordionPushBarDelta = 1645,     // yDruckBDelta of accordion staves
    sidAccordionChordBassDelta = 1646,   // HarmChordBassDelta of accordion staves
    sidShowKaraoke = 1670,         // new staves show the lyrics (karaoke line)
    sidShowChords = 1671,          // new staves show chord symbols
    sidShowVerses = 1672,          // new staves show the verses
    sidShowPartLabels = 1673,
    sidPartLabelsFromMeta = 1674,  // part labels taken from markers and meta events
    sidShowVoltas = 1675,
    sidShowGuitarChords = 1676,

    // Spelling of formatted chord symbols.
    sidChordMajorSeventhForm = 1720,   // 0 "j7", 1 "maj7", 2 ",7"
    sidChordMinorForm = 1721,          // 0 "m", 1 "moll", 2 "min", 3 "-"
    sidChordSusForm = 1722,            // 0 "sus", 1 "sus4"
    sidChordDiminishedForm = 1723,     // 0 "o", 1 "dim", 2 "o7"
    sidChordAugmentedForm = 1724,      // 0 "#5", 1 "+", 2 "aug"
    sidChordNinthForm = 1725,          // 0 "9", 1 "add9"
    sidChordMusicFont = 1726,          // chord symbols in the chord music font
    sidChordPowerForm = 1729,          // power chords: 0 "G5", 1 the root alone "G"

    // The user spacing table: widths W[0..30] (0..255), then the spacing values.
    // W[2] and W[5] came later and took 2531 and 2532.
    sidSpacingStyle = 2500,   // NotSpace: 0 narrow, 1 standard, 2 wide, 3 user-defined
    sidSpacingW0 = 2501, sidSpacingW1 = 2502, sidSpacingW2 = 2531, sidSpacingW3 = 2503,
    sidSpacingW4 = 2504, sidSpacingW5 = 2532, sidSpacingW6 = 2505, sidSpacingW7 = 2506,
    sidSpacingW8 = 2507, sidSpacingW9 = 2508, sidSpacingW10 = 2509, sidSpacingW11 = 2510,
    sidSpacingW12 = 2511, sidSpacingW13 = 2512, sidSpacingW14 = 2513, sidSpacingW15 = 2514,
    sidSpacingW16 = 2515, sidSpacingW17 = 2516, sidSpacingW18 = 2517, sidSpacingW19 = 2518,
    sidSpacingW20 = 2519, sidSpacingW21 = 2520, sidSpacingW22 = 2521, sidSpacingW23 = 2522,
    sidSpacingW24 = 2523, sidSpacingW25 = 2524, sidSpacingW26 = 2525, sidSpacingW27 = 2526,
    sidSpacingW28 = 2527, sidSpacingW29 = 2528, sidSpacingW30 = 2530,
    sidSpacingBarStart = 2600,
    sidSpacingClef = 2601,
    sidSpacingTimeSignature = 2602,
    sidSpacingBarEnd = 2603,
    sidSpacingLongFooter = 2604,
    sidSpacingTuneChange = 2605,

    // Score fonts: each a block of ids from its base (see FontSettingPart).
    sidTitleFont = 3010,
    sidCommentFont = 3020,
    sidTrackNameFont = 3030,
    sidChordFont = 3040,
    sidKaraokeFont = 3050,
    sidBarNumberFont = 3060,
    sidTrackTextFont = 3070,
    sidFreeTextFont = 3080,
    sidFreeTextAdjust = 3086,    // alignment of new free texts: 0 left, 1 centre, 2 right
    sidFreeTextColor = 3087,     // colour of new free texts
    // The global-controller panel's text windows: face, size x 6 (+1), bold,
    // italic, underline (+2..+4), text colour (+6) and background (+7).
    sidKaraokeWindowFont = 3090,
    sidChordWindowFont = 3100,
    sidLyricFont = 3110,         // lyric line 1
    sidPartLabelFont = 3120,
    sidFingeringFont = 3130,
    sidMheFont = 3140,
    sidTablatureFont = 3150,
    sidAccordionFont = 3160,
    // Lyric lines 2..5: a font block each, its distance factor (+6) and its
    // "line set" flag (+7); line 1's factor is sidLyricFont + 6.
    sidLyricFont2 = 3168,
    sidLyricFont3 = 3176,
    sidLyricFont4 = 3184,
    sidLyricFont5 = 3192,

    // Notation options of new score layouts.
    sidNoteBest = 4000,        // 1 quarter, 2 eighth, 3 sixteenth, 4 thirty-second
    sidNoteMin = 4001,         // 1 sixteenth, 2 thirty-second
    sidFillLastLine = 4002,
    sidFreeDivision = 4003,
    sidBarsPerLine = 4004,
    sidNoteSize = 4005,        // note size in percent (30..200), NotSize x 50
    sidStaffLineWidth = 4008,
    sidBarLineWidth = 4009,
    sidStemWidth = 4010,
    sidBeamHeight = 4011,
    sidPushBarHeight = 4012,
    sidEasyNotes = 4050,
    sidEasyHalf = 4051,
    sidEasyDottedBeat = 4052,
    sidEasyDottedOff = 4053,
    sidEasyMid4 = 4054,
    sidEasyMid8 = 4055,
    sidGroupNotes = 4060,
    sidGroupTwoBeats = 4061,
    sidBreakInBeam = 4071,
    sidBreakInBeamMid = 4072,
    sidBreakInBeamEnd = 4073,
    sidSplitTripletRest = 4080,
    sidDoubleDotted = 4081,
    sidSwing = 4082,

    sidTabGuitarType = 4127,   // tuning-set dialog: the guitar type chosen (combo index)

    sidInstrLibFile = 7000,      // path of the instrument library; "...." before the first start

    // MIDI time code.
    sidMtcFrameType = 7017,      // 0 24, 1 25, 2 30 non-drop, 3 30 drop-frame frames per second
    sidMtcOutPort = 7018,        // name of the time-code output port
    sidMtcInPort = 7019,         // name of the time-code input port
    // Metronome (the device default is the current output device name).
    sidMetronomeDevice = 7030,
    sidMetronomeFamily = 7031,
    sidMetronomeInstrument = 7032,
    sidMetronomeChannel = 7033,
    sidMetronomeFirstVelocity = 7034,
    sidMetronomeNextVelocity = 7035,
    sidMetronomeCountIn = 7036,
    // MIDI thru instrument (the device default is the current output device name).
    sidThruDevice = 7040,
    sidThruFamily = 7041,
    sidThruInstrument = 7042,
    sidThruChannel = 7043,       // 0..15, 16 none
    sidThruVolume = 7044,
    sidThruActive = 7045,

    // The start form, the file search dialog, the open dialog and the new-song wizard.
    sidRecentShortPaths = 1230,       // the recent list shortens long paths
    sidRecentPathLimit = 1029,        // path length above which they are shortened
    sidScanPlacement = 1130,
    // The keyboard-layout tool window.
    sidKeyboardLayoutPlacement = 1004,   // its left and top; the width is always 840
    sidKeyboardLayoutInstrMap = 2050,    // piano (0) or accordion layout k - 1 (k)
    sidKeyboardLayoutMain = 2051,        // the main keyboard's index
    sidKeyboardLayoutNumBlock = 2052,    // the number block's index
    sidKeyboardLayoutNumBlockRight = 2053,   // 1: the number block right of the main keyboard
    sidScanTreeWidth = 1131,
    sidScanMask = 1132,
    sidScanFolder = 1133,             // empty: the home folder
    sidScanType = 1134,               // 0 .tsn, 1 .bsn, 2 .sty, 3 .mid
    sidOpenFavourite1 = 1052, sidOpenFavourite2 = 1056, sidOpenFavourite3 = 1053,
    sidOpenFavourite4 = 1054, sidOpenFavourite5 = 1055, sidOpenFavourite6 = 1051,   // "..." none
    sidOpenFavouriteChosen = 1101,    // 1..6
    sidOpenDescending = 1102,
    sidOpenColumn1 = 1104, sidOpenColumn2 = 1105, sidOpenColumn3 = 1106, sidOpenColumn4 = 1107,
    sidOpenSplitter = 1108,
    sidOpenPlacement = 1109,
    sidOpenSortColumn = 1112,         // 1..5
    sidWizardAccordionLayout = 1316,  // the accordion layout offered first
    sidAccordionPreviewDownwards = 1940,   // the map picker draws an accordion layout's rows downwards
    sidChordRootH = 1727,             // the chord root B is written H
};

// The ids of a score font block, as offsets from its base.
enum FontSettingPart : int32_t { fspFace = 0, fspSize = 1, fspBold = 2, fspItalic = 3, fspUnderline = 4, fspFrame = 5 };

constexpr SettingId FontSettingId(SettingId base, FontSettingPart part) { return SettingId(int32_t(base) + part); }

// The score font blocks with their defaults; every style flag defaults to false.
struct FontSettingBlock {
    SettingId base;
    const char *face;   // nullptr: the text font (TextFontName, "Times New Roman")
    int32_t size;       // in stored units
};
inline constexpr FontSettingBlock FontSettingBlocks[] = {
    {sidTitleFont, nullptr, 168},           {sidCommentFont, nullptr, 72},
    {sidTrackNameFont, nullptr, 36},        {sidChordFont, "Vanto5a Chords", 42},
    {sidKaraokeFont, nullptr, 30},          {sidBarNumberFont, nullptr, 28},
    {sidTrackTextFont, nullptr, 30},        {sidFreeTextFont, nullptr, 30},
    {sidLyricFont, nullptr, 30},            {sidPartLabelFont, nullptr, 36},
    {sidFingeringFont, "Times New Roman", 24}, {sidMheFont, "Vanto6 Veldo", 30},
    {sidTablatureFont, "Arial", 24},        {sidAccordionFont, "Vanto6 Harmonika", 30},
    {sidLyricFont2, nullptr, 30},           {sidLyricFont3, nullptr, 30},
    {sidLyricFont4, nullptr, 30},           {sidLyricFont5, nullptr, 30},
};

// The "line set" flag of lyric lines 2..5 (index 2..5), after their font block.
constexpr SettingId LyricLineSetId(int line) { return SettingId(3175 + 8 * (line - 2)); }

// The item kinds of the settings store that settings use.
enum class SettingType : uint8_t { Window = 1, String = 2, Integer = 3, Boolean = 4, Real = 5, BoolArray = 8 };

struct SettingDef {
    SettingId id;
    SettingType type;
    int32_t integer = 0;                    // Integer, Boolean (0/1)
    double real = 0;                        // Real
    const char *text = "";                  // String
    std::array<int32_t, 5> window{};        // Window: left, top, width, height, maximised
    const char *note = "";                  // the choice made where defaults differed
};

// The entry of an id; nullptr for an id not in the catalogue.
const SettingDef *FindSetting(int32_t id);
// The entry of a catalogued id; throws std::logic_error on a missing id or a wrong type.
const SettingDef &SettingOf(SettingId id, SettingType type);

// Reads a setting from a store with the catalogue's default (stored when missing).
int32_t GetIntegerSetting(TConfigFile &store, SettingId id);
bool GetBooleanSetting(TConfigFile &store, SettingId id);
double GetRealSetting(TConfigFile &store, SettingId id);
std::string GetStringSetting(TConfigFile &store, SettingId id);
TConfigWindow *GetWindowSetting(TConfigFile &store, SettingId id);
