#pragma once
// A track of the song: its kind, channel, volume and instrument, the
// settings with which the score shows it, and its parts. GUI thread only;
// the engine plays from the song's snapshot, never from a track.
#include "foundation/deepptr.h"
#include "song/document/tracktable.h"
#include "song/document/part.h"
#include "song/instruments/instrdef.h"
#include "song/instruments/tabtuning.h"

class TInstrLib;
class TOutDevice;

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// What ExamineControllers found of one controller.
struct TCtrlState {
    uint8_t Value = 255;   // in force; 255 none
    bool More = false;     // more than one event
    bool Early = false;    // the first event lies within the first whole note
    bool None = true;      // no event
};

class TTrackHeader : public TWoxObject {
public:
    explicit TTrackHeader(uint8_t trackNr);
    // Everything the track holds, its parts deep; only the controller states
    // are reset and the track is not shown in the main score.
    static std::unique_ptr<TTrackHeader> CreateCopy(const TTrackHeader &source);
    // The header alone, as CreateCopy copies it and with ShowInMainScore,
    // without parts: a writer changes its fields and writes it with the
    // parts of the track it copies.
    static std::unique_ptr<TTrackHeader> CreateHeaderCopy(const TTrackHeader &source);
    // The binary form; the record tag only when withTag.
    static std::unique_ptr<TTrackHeader> CreateFromReader(ValueReader &reader, bool withTag = false);
    void WriteTo(ValueWriter &writer, bool withTag = false) const;
    // The same holding parts in place of its own.
    void WriteTo(ValueWriter &writer, const TPartList &parts, bool withTag = false) const;
    // The "<TrackData>" block; an unused track without parts writes nothing.
    void WriteText(std::vector<std::string> &lines, const std::string &indent) const;
    // The block of this header's fields holding parts in place of its own;
    // omit as TPartList::WriteText takes it.
    void WriteText(std::vector<std::string> &lines, const std::string &indent, const TPartList &parts,
                   std::span<const TPartTextOmit> omit = {}) const;
    // From the line after index (the one after " TrackNr=") up to "</TrackData>", index left there.
    void ReadText(const std::vector<std::string> &lines, int &index);

    void Setup(std::string name, uint8_t trackType, uint8_t midiChannel, uint8_t condition, uint8_t volume,
               uint8_t setupByte, const TInstrDef *instrument, bool showInMainScore);
    void AssignSettings(const TTrackHeader &source);
    void ResetControllerStates();

    // ---- Parts (song ticks); an unused track finds no part ----
    bool IsUnused() const { return Condition == NTC_NoneOnly; }
    bool PartAtTick(int32_t tick, TPart *&part, int &index);
    bool PartAtTick(int32_t tick, const TPart *&part, int &index) const;
    TPart *PartAtBar(int32_t bar);   // bars from 1
    const TPart *PartAtBar(int32_t bar) const;
    int32_t PartStartAtBar(int32_t bar) const;
    bool PartAfterTick(int32_t tick, TPart *&part, int &index);
    bool PartBeforeTick(int32_t tick, TPart *&part, int &index);
    // No part holds a tick of [from, to) (PartEnd is a part's last tick) and from >= 0.
    bool RangeIsFree(int32_t from, int32_t to) const;
    bool RangeIsFreeExceptSelected(int32_t from, int32_t to, bool countSelected) const;
    bool CanInsertTimeInPart(const TPart *part, int32_t tick, int32_t delta) const;
    bool NoEventsInRange(int32_t from, int32_t to) const;
    // After every part whose PartStart <= its PartStart; returns the index.
    int InsertPart(std::unique_ptr<TPart> part);
    TPart *CreatePart(std::string name, int32_t partStart, int32_t partEnd, uint8_t beatStyle, int32_t taktNum,
                      int32_t startTaktNr, int &index);
    TPart *EnsureCtrlPart(int32_t endTick, bool &created);
    void SetSplit(int32_t tick, uint8_t splitKey, uint8_t keyType);
    // Moves every text entry inside a part into its lyrics; the collection ends empty.
    void DistributeLyrics(TStrCounterColl &texts);

    // ---- Volume and controllers (trackcontrollers.cpp); the device is the
    // output device InstrDef names. Sending: mididevices/tracksending.h ----
    TOutDevice *Device(const TInstrLib &library) const;
    // The track's device, or the library's current one when it is not found.
    TOutDevice *OutDevice(const TInstrLib &library) const;
    uint8_t CtrlNumberByName(const TInstrLib &library, std::string_view name, uint8_t defaultNumber) const;
    uint8_t VolumeAt(const TInstrLib &library, int32_t tick);
    // The value sent for a volume: changed by VolumePercent and VolumePercent2, limited to 1..127.
    uint8_t VolumeToSend(uint8_t value) const;
    // The last message of the status (without channel) and data 1 (-1 any) at
    // or before the limit over all parts starting at or before it; later parts win.
    const TMidiMsg *FindLastCtrl(uint8_t status, int data1, int32_t &tick, const TPart *&part, int32_t limit) const;
    TMidiMsg *FindLastCtrl(uint8_t status, int data1, int32_t &tick, TPart *&part, int32_t limit);
    // A tick of -1 stands for no tick.
    TCtrlState GetControllerState(uint8_t controller, int32_t tick) const;
    // CurVolume and the four controller states; further 255 for none.
    void ExamineControllers(const TInstrLib &library, uint8_t further, int32_t tick);
    int CtrlValueBeforePart(const TPart *part, uint8_t controller) const;
    int PitchBendBeforePart(const TPart *part) const;
    uint8_t LastData1BeforePart(const TPart *part, uint8_t status) const;
    std::string ControllerName(const TInstrLib &library, int number) const;
    void InitialEventsPresent(const TInstrLib &library, int32_t limit, bool &hasProgram, bool &hasVolume,
                              bool &hasReset, bool &hasTrackName) const;
    // The message an undo of a controller edit changes (the model half of
    // ApplyCtrlEdit); nullptr when none. result as the operation returns it.
    TMidiMsg *ChangeCtrlForEdit(int partIndex, const TCtrlMsg *record, uint8_t &data2, uint8_t &data1,
                                uint8_t status, int32_t tick, bool &result);
    // The instrument of the program on the device, refined by the bank
    // selects of the first part's program change.
    void AssignInstrumentFromProgram(uint8_t program, const TOutDevice &device);

    static constexpr uint8_t NTC_NoneOnly = 1;

    std::string TrackName = " ";
    // The name the program gave the track (after its instrument, as an
    // import or the track dialog does); while TrackName is that name, the
    // track has no name of a file's or of the user's.
    std::string MadeUpName;
    bool NameMadeUp() const { return !MadeUpName.empty() && TrackName == MadeUpName; }
    uint8_t TrackNr = 0;
    uint8_t TrackType = 0;
    uint8_t MidiChannel = 0;
    uint8_t CurVolume = 0;
    uint8_t HdrVolume = 0;
    bool HdrVolumeUsed = true;
    std::unique_ptr<TInstrDef> InstrDef;
    uint8_t SetupByte = 0;   // set by Setup, read from old files
    int32_t VolumePercent = 0;
    int32_t VolumePercent2 = 0;
    uint8_t Condition = 1;
    uint8_t KeyTyp = 0;
    uint8_t SplitKey = 54;
    int32_t Transpose = 0;
    TDeepPtr<TPartList> Parts;
    bool ChordsOn = true;
    bool LyricsOn = true;
    int32_t yFirst = 85;
    int32_t yNext = 140;
    int32_t ySec = 160;
    int32_t yText = 100;
    int32_t yChord = 25;
    TabArray Tabs = DefaultTabArray;
    int32_t TabIdx = -1;
    int32_t MapNr = 0;
    uint8_t Voices = 0;
    bool GitiChordsOn = false;
    bool ShowInMainScore = false;
    bool Selected = false;   // set by the sequencer's track selection; not stored
    int32_t FamilyColorNr = 0xFFFFFF;
    int32_t GridScrollPos = -1;
    bool SendProgram = true;
    bool SendVolume = true;
    bool FurtherSwitch = false;
    std::array<TCtrlState, 4> CtrlStates{};
    uint8_t ShowNoteType = 0;
    bool FromLastLine = false;
    bool ToNextLine = false;
    bool SmallNoten = false;
    bool ShowSingleNoten = false;
    int32_t ClipTicksPerQuarter = 0;

private:
    void ReadLevelFields(ValueReader &reader, int level);
    std::vector<TPart *> UsedParts();
    std::vector<const TPart *> UsedParts() const;
};

// Reads the song's "<TrackData>" blocks into the table of 64 tracks.
void ReadTrackList(TTrackTable &tracks, const std::vector<std::string> &lines, int &index,
                   std::string_view closingText);
