#pragma once
// Push/pull accordion ("harmonica") layouts: the pitch of every treble
// button when the bellows are pushed (Druck) and pulled (Zug), the bass and
// chord buttons with their labels and notes, the devices and instruments of
// the three sections and the options of the accordion tablature. Stored as a
// text block (map file and print tracks), in binary song streams and, in old
// songs, as a 256-byte record. The button lookups of the tablature follow
// the record.
//
// Rows and buttons are counted from 1 in the accessors (treble rows 1..5
// with buttons 1..16, bass rows 1..6 with buttons 1..20); the arrays are
// indexed from 0.
#include "foundation/woxlist.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class TWOX_Canvas;

constexpr int HarmonicaTrebleRows = 5;
constexpr int HarmonicaTrebleButtons = 16;
constexpr int HarmonicaBassRows = 6;
constexpr int HarmonicaBassButtons = 20;
constexpr int HarmonicaBassVoices = 4;
constexpr int HarmonicaBassSlots = HarmonicaBassButtons * HarmonicaBassVoices;   // button + 20 x voice
constexpr uint8_t NoHarmonicaButton = 255;
constexpr int HarmonicaRecordSize = 256;

// The output device the sections of a new layout play on; the song layer
// sets the source to its current output device ("General Midi" until then).
using THarmonicaDeviceSource = std::string (*)();
void SetHarmonicaDeviceSource(THarmonicaDeviceSource source);
std::string HarmonicaDefaultDevice();

class THarmonicaLayout : public TWoxObject {
public:
    explicit THarmonicaLayout(std::string name = "Name");   // Create: the defaults, then the key table
    // A deep copy without bass row 6, the extended labels and StoredFlag.
    std::unique_ptr<THarmonicaLayout> CreateCopy() const;
    // The binary form of a song stream, on a zero-initialised layout; the
    // integers take the stream's width, and the bass tables hold four voices
    // a button when feature byte 26 of its file header is set, else one.
    static std::unique_ptr<THarmonicaLayout> CreateFromReader(ValueReader &reader);
    void WriteBinary(ValueWriter &writer) const;
    // The 256-byte record of old songs, named "SongLayout".
    static std::unique_ptr<THarmonicaLayout> CreateFromRecord(std::span<const uint8_t, HarmonicaRecordSize> record);
    // One layout of an old-format map file, read from lines[index] on; index
    // ends behind the layout's last line. found tells whether a "[name]"
    // section was met.
    static std::unique_ptr<THarmonicaLayout> CreateFromOldText(const std::vector<std::string> &lines,
                                                               size_t &index, bool &found);

    void Reset();
    void UpdateRowBounds();
    void UpdateKeyTable();   // a Velocitybase below 9 throws ERangeError

    // The text block from lines[index] up to the line holding endTag (index
    // stays on it) or the end of the list. Starts from the defaults with the
    // name "Name". A row or button beyond the tables throws ERangeError.
    void ReadText(const std::vector<std::string> &lines, size_t &index, std::string_view endTag);
    // Appends the block, every line beginning with prefix; with the version
    // line of the map file first.
    void WriteText(std::vector<std::string> &out, const std::string &prefix, bool versionLine) const;
    // Inside other text blocks: index moves to the next line, and a block
    // starting there is read unless that line is the version line.
    void ReadEmbedded(const std::vector<std::string> &lines, size_t &index, std::string_view endTag);
    void WriteEmbedded(std::vector<std::string> &out, const std::string &indent) const;

    // The picker's diagram: staff lines, treble rows and bass rows as squares.
    void DrawPreview(TWOX_Canvas &canvas, int32_t divisor, bool downwards) const;

    // ---- Pitch and button lookups (push on Druck, pull on Zug) ----
    // Position of the first button of the row (0 counts as 1) with the pitch; 255 when none.
    uint8_t PitchToPositionInRow(int row, int pitch, bool push) const;
    // Position of the first button with the pitch in rows 1..5 (row set); 255 when none.
    uint8_t PitchToPositionAnyRow(int pitch, int &row, bool push) const;
    // The pitch of the button at the tablature position: hint 0..2 searches
    // rows 1 and 2, 3..4 rows 3 and 4, 5 row 5; row set; 255 when none.
    uint8_t PositionToPitch(int &rowHint, int position, bool push) const;
    // True when the n-th button of the row that has a pitch sounds the pitch.
    bool NthButtonIs(int row, int pitch, int n, bool push) const;
    // The current row in the first direction, then any row in it, then any
    // row in the other direction (push set to the direction found).
    uint8_t PitchToPosition(int pitch, int &row, bool &push, bool pushFirst) const;

    // Tablature position of a sounding pitch; row counted from 0.
    uint8_t PitchToButton(int pitch, int &row, int &marking, bool &push) const;
    // The pitch of a tablature position; row counted from 0; key receives
    // the control key of the row and direction found.
    uint8_t ButtonToPitch(int position, int &row, bool searchOn, bool push, uint8_t &key) const;
    void ControlKeyToRow(uint8_t key, bool &push, int &row) const;
    // Step input: the velocity a treble control key (KeyTable) gives picks
    // row (from 0) and direction; any other value gives push and row 0.
    // When the decoded row lacks the key, its row in that direction.
    void DecodeStepVelocity(int key, int velocity, bool &push, int &row) const;
    int ButtonStep(int pitchA, int pitchB, bool push, int rowA, int &row) const;
    void ShiftButton(int steps, int &pitch, bool &push, int &row) const;
    void MoveToRow(int &pitch, int row, bool push, int targetRow) const;
    void SwitchDirection(int &pitch, int row, bool newPush, bool &push) const;
    void FindDirection(int pitch, int &row, bool direction, bool &push) const;
    void NextRowWithPitch(int pitch, int &row, bool push) const;

    // Labels of bass buttons ("X", "x" when none).
    void BassButtonText(int pitch, uint8_t key, std::string &text, int position) const;
    void BassButtonTextPlus(int pitch, uint8_t key, std::string &text) const;
    void ChordButtonText(int pitchA, uint8_t key, std::string &text, int pitchB) const;

    // ---- Accessors counted from 1 ----
    int32_t &Push(int row, int button) { return Druck[Treble(row)][Button(button)]; }
    int32_t &Pull(int row, int button) { return Zug[Treble(row)][Button(button)]; }
    int32_t Push(int row, int button) const { return Druck[Treble(row)][Button(button)]; }
    int32_t Pull(int row, int button) const { return Zug[Treble(row)][Button(button)]; }

    std::string Name;
    int32_t nDiskantRow = 3;
    std::array<int32_t, HarmonicaTrebleRows> RowLast{11, 10, 9, 0, 0};
    std::array<int32_t, HarmonicaTrebleRows> RowOffset{5, 4, 4, 0, 0};
    std::array<std::array<int32_t, HarmonicaTrebleButtons>, HarmonicaTrebleRows> Druck{};
    std::array<std::array<int32_t, HarmonicaTrebleButtons>, HarmonicaTrebleRows> Zug{};
    int32_t nBassRow = 2;
    std::array<int32_t, HarmonicaBassRows> nBass{8, 7, 0, 0, 0, 0};
    std::array<std::array<uint8_t, HarmonicaBassButtons>, HarmonicaBassRows> BassFlag{};
    std::array<std::array<std::string, HarmonicaBassButtons>, HarmonicaBassRows> BassText;
    std::array<std::array<std::string, HarmonicaBassButtons>, 2> BassTextExt;
    std::array<std::array<int32_t, HarmonicaBassSlots>, HarmonicaBassRows> BassPush{};
    std::array<std::array<int32_t, HarmonicaBassSlots>, HarmonicaBassRows> BassPull{};
    int32_t BassDelta = 1;
    bool StoredFlag = false;
    uint8_t Basschannel = 2;
    uint8_t Chordchannel = 1;
    uint8_t Velocitybase = 100;
    std::array<uint8_t, 14> KeyTable{};
    std::string SubName;
    bool Taktstriche = false;
    bool Pausen = true;
    bool Michlbauer = false;
    bool ShowSpezHeader = false;
    bool AlternateScore = false;
    bool CapitelLetterDown = false;
    int32_t SpaceBassChord = 80;
    int32_t DruckBalkenDelta = 0;
    std::array<uint8_t, 5> StoredBytes{2, 1, 4, 6, 13};
    int32_t DiskantVolume = 110;
    int32_t AkkordVolume = 70;
    int32_t BassVolume = 80;
    std::string DiskantDevice, ChordDevice, BassDevice;
    std::string DiskantFamily = "Organ", ChordFamily = "Organ", BassFamily = "Organ";
    std::string DiskantInstr = "Tango Accordion", ChordInstr = "Tango Accordion", BassInstr = "Tango Accordion";

private:
    struct TZeroed {};
    explicit THarmonicaLayout(TZeroed);
    static size_t Treble(int row);
    static size_t Button(int button);
    void SetDefaultBassTexts();
    // The defaults of a block about to be read: Create's, name "Name",
    // channels 2 and 1, Velocitybase 100 and DruckBalkenDelta absent (-1).
    void StartReading();
    void FinishReading();
    const std::array<std::array<int32_t, HarmonicaTrebleButtons>, HarmonicaTrebleRows> &Table(bool push) const
    {
        return push ? Druck : Zug;
    }
};

// The tablature position (a notation pitch) of button 1..16 of treble row 1..5.
uint8_t TabPosition(int row, int button);

// The pitch of a sounding note on the accordion staff: the layout's button
// lookups, or the pitch itself without a layout.
uint8_t HarmonicaButtonForPitch(const THarmonicaLayout *layout, int pitch, int &row, int &marking, bool &push);
uint8_t HarmonicaPositionForPitch(const THarmonicaLayout *layout, int position, int &row, bool searchOn, bool push,
                                  uint8_t &key);
// The character of a shifted key of the German keyboard in tablature text entry.
char ShiftedKeyChar(int keyCode);
