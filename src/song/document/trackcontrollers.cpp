// The volume, controller and program values in force in a track's events,
// and the instrument chosen by a program. Nothing here sends: the sending
// operations are in mididevices/tracksending.
#include "song/document/track.h"

#include "foundation/tickresolution.h"
#include "song/instruments/instrcontrol.h"
#include "song/instruments/instrlib.h"

#include <cmath>

namespace {

// These three are bare status bytes with channel bits of 0; the searches below take the status in
// this form.
constexpr uint8_t ControlChange = 0xB0;
constexpr uint8_t ProgramChange = 0xC0;
constexpr uint8_t PitchBend = 0xE0;

// Length of four quarter notes in ticks at the current resolution: with a PPQ of 480 it is 1920.
// It is computed on each call, so it follows the resolution in force.
int32_t WholeNote()
{
    return 4 * int32_t(TickerResolution.PPQ);
}

// The last message of the status and data 1 in the parts before the part,
// from the part just before it back; the search in each starts at the
// given part's PartEnd taken as a part-relative tick.
const TMidiMsg *LastBeforePart(const TPartList &parts, const TPart *part, uint8_t status, int data1)
{
    const int at = parts.IndexOf(part);
    // The nearest earlier part with a match wins, so the search stops at its first hit. For the
    // part at index 0 the loop does not run and the result is nullptr.
    for (int i = at - 1; i >= 0; --i) {
        const TMidiMsg *msg = nullptr;
        int32_t tick = 0;
        if (parts.Part(i)->Ctrls->FindPrev(status, data1, -1, part->PartEnd, msg, tick) == 1)
            return msg;
    }
    return nullptr;
}

} // namespace

TOutDevice *TTrackHeader::Device(const TInstrLib &library) const
{
    return library.FindOutDevice(InstrDef->DeviceName);
}

TOutDevice *TTrackHeader::OutDevice(const TInstrLib &library) const
{
    TOutDevice *device = Device(library);
    return device ? device : library.CurrentOutDevice();
}

// The default number covers two cases: the track's device is not found, or the device has no
// controller of that name. Callers therefore need no check of their own.
uint8_t TTrackHeader::CtrlNumberByName(const TInstrLib &library, std::string_view name, uint8_t defaultNumber) const
{
    const TOutDevice *device = Device(library);
    const TController *ctrl = device ? device->FindControllerByName(name) : nullptr;
    return ctrl ? ctrl->CtrlNr : defaultNumber;
}

// Not const because it records in HdrVolumeUsed where the volume came from: false for an event,
// true for the header. The early return for a missing device or another track type leaves that
// flag as it was.
uint8_t TTrackHeader::VolumeAt(const TInstrLib &library, int32_t tick)
{
    const TOutDevice *device = Device(library);
    if (!device || (TrackType != 1 && TrackType != 2))
        return HdrVolume;
    const uint8_t number = CtrlNumberByName(library, "Volume", 7);
    TPart *part = nullptr;
    int index = -1;
    // A tick between or after the parts has no part of its own, so the search starts at the last
    // one and goes back. An unused track gets -1 without a look at its parts, and the loop is
    // skipped.
    if (!PartAtTick(tick, part, index))
        index = IsUnused() ? -1 : Parts->Count() - 1;
    for (int i = index; i >= 0; --i) {
        const TPart &p = *Parts->Part(i);
        const TMidiMsg *msg = nullptr;
        int32_t found = 0;
        // Events are stored relative to their part: tick 5000 in a part starting at 3840 is
        // searched up to 1160. A negative result means that the part starts after the tick. The
        // difference is taken in 64 bits so that it cannot overflow.
        const int64_t relative = int64_t(tick) - p.PartStart;
        if (relative < 0)
            continue;
        if (p.Ctrls->FindPrev(ControlChange, number, -1, int32_t(relative), msg, found) == 1) {
            HdrVolumeUsed = false;
            return msg->Data2;
        }
    }
    HdrVolumeUsed = true;
    return HdrVolume;
}

// The sum of both percentages gives the size of the change, and the sign of VolumePercent alone
// its direction. 80 with 25 and 0 becomes 80 + 20 = 100; 80 with -25 and 5 becomes 80 - 16 = 64;
// 100 with 50 and 0 would be 150 and is cut to 127.
uint8_t TTrackHeader::VolumeToSend(uint8_t value) const
{
    // With VolumePercent at 0 the value goes out unchanged: VolumePercent2 has no effect and the
    // limits are not applied, so a 0 stays 0.
    if (VolumePercent == 0)
        return value;
    const double change = std::nearbyint(value / 100.0 * std::abs(double(VolumePercent) + VolumePercent2));
    const double sent = VolumePercent > 0 ? value + change : value - change;
    return uint8_t(std::clamp(sent, 1.0, 127.0));
}

const TMidiMsg *TTrackHeader::FindLastCtrl(uint8_t status, int data1, int32_t &tick, const TPart *&part,
                                           int32_t limit) const
{
    const TMidiMsg *last = nullptr;
    part = nullptr;
    tick = NoTick;
    // There is no early exit: each later part with a hit replaces the result, while a part without
    // one leaves the earlier result standing. Without any hit, part stays null and tick stays
    // NoTick.
    for (const TPart *p : UsedParts()) {
        if (p->PartStart > limit)
            continue;
        const TMidiMsg *msg = nullptr;
        int32_t found = 0;
        if (p->Ctrls->FindPrev(status, data1, -1, limit - p->PartStart, msg, found) == 1) {
            last = msg;
            part = p;
            // The search yields a part-relative tick; the caller gets a song tick.
            tick = AddTicks(p->PartStart, found);
        }
    }
    return last;
}

TMidiMsg *TTrackHeader::FindLastCtrl(uint8_t status, int data1, int32_t &tick, TPart *&part, int32_t limit)
{
    // The parts are the track's own: a message found may change.
    const TPart *found = nullptr;
    // The const overload writes tick directly, but the part needs the local pointer, since a TPart
    // *& cannot stand in for a const TPart *&.
    const TMidiMsg *msg = std::as_const(*this).FindLastCtrl(status, data1, tick, found, limit);
    part = const_cast<TPart *>(found);
    return const_cast<TMidiMsg *>(msg);
}

// Gathers two things in one pass over the parts: the value in force at the tick, and facts about
// the first event (Early, More, None). Once the first event is found, later parts serve only to
// look up the value.
TCtrlState TTrackHeader::GetControllerState(uint8_t controller, int32_t tick) const
{
    TCtrlState state;
    // Early starts true and is only ever cleared, so a track without such events reports Early
    // together with None. Test None first.
    state.Early = true;
    bool found = false;
    for (const TPart *p : UsedParts()) {
        const TMidiMsg *msg = nullptr;
        int32_t at = 0;
        if (tick != -1 && p->PartStart <= tick && tick < p->PartEnd &&
            p->Ctrls->FindPrev(ControlChange, controller, -1, tick - p->PartStart, msg, at) == 1)
            state.Value = msg->Data2;
        if (found)
            continue;
        if (p->Ctrls->FindNext(ControlChange, controller, -1, 0, msg, at) != 1)
            continue;
        // Reached at the first event. If no value was found at the tick itself, this event's value
        // stands in, provided its part starts before the tick or no tick was given.
        if (state.Value == 255 && (p->PartStart < tick || tick == -1))
            state.Value = msg->Data2;
        // The event's tick is relative to its part, hence the sum. The bound itself still counts
        // as early: at a PPQ of 480, tick 1920 is early and 1921 is not.
        if (int64_t(p->PartStart) + at > WholeNote())
            state.Early = false;
        found = true;
        const TMidiMsg *second = nullptr;
        int32_t secondTick = 0;
        // The search resumes one tick later, because starting at the same tick would find the
        // first event again.
        if (p->Ctrls->FindNext(ControlChange, controller, -1, AddTicks(at, 1), second, secondTick) == 1) {
            state.More = true;
            break;
        }
    }
    state.None = !found;
    return state;
}

void TTrackHeader::ExamineControllers(const TInstrLib &library, uint8_t further, int32_t tick)
{
    // MIDI data bytes end at 127, so 255 can mark a missing value without clashing with a real
    // one. Without a volume event the header's volume is shown.
    const TCtrlState volume = GetControllerState(CtrlNumberByName(library, "Volume", 7), tick);
    CurVolume = volume.Value != 255 ? volume.Value : HdrVolume;
    CtrlStates[0] = GetControllerState(CtrlNumberByName(library, "PanPot", 10), tick);
    CtrlStates[1] = GetControllerState(CtrlNumberByName(library, "Reverb Depth", 91), tick);
    CtrlStates[2] = GetControllerState(CtrlNumberByName(library, "Chorus Depth", 93), tick);
    if (further == 255) {
        CtrlStates[3] = TCtrlState{};
        CtrlStates[3].None = true;
    } else {
        CtrlStates[3] = GetControllerState(further, tick);
    }
}

int TTrackHeader::CtrlValueBeforePart(const TPart *part, uint8_t controller) const
{
    const TMidiMsg *msg = LastBeforePart(*Parts, part, ControlChange, controller);
    return msg ? msg->Data2 : -1;
}

// Joins the two 7-bit halves, Data2 being the upper one, and subtracts the centre: Data2 64 and
// Data1 0 give 8192 - 8192 = 0, and the result ranges from -8192 to 8191. No message also gives 0,
// the centre position.
int TTrackHeader::PitchBendBeforePart(const TPart *part) const
{
    const TMidiMsg *msg = LastBeforePart(*Parts, part, PitchBend, -1);
    return msg ? ((msg->Data2 & 0x7F) << 7 | (msg->Data1 & 0x7F)) - 8192 : 0;
}

// A return of 0 can mean either that no message was found or that its first data byte is 0.
uint8_t TTrackHeader::LastData1BeforePart(const TPart *part, uint8_t status) const
{
    const TMidiMsg *msg = LastBeforePart(*Parts, part, status, -1);
    return msg ? msg->Data1 : 0;
}

std::string TTrackHeader::ControllerName(const TInstrLib &library, int number) const
{
    // These names are settled before the library is asked, so a device's own controller names do
    // not replace them.
    switch (number) {
    case 120: return "All Sound Off";
    case 121: return "Reset All Ctrl";
    case 122: return "Local Control";
    case 123: return "All Notes Off";
    case 124: return "Omni Mode Off";
    case 125: return "Omni Mode On";
    case 126: return "Mono Mode On";
    case 127: return "Poly Mode On";
    case 176: return "Controller";
    default: break;
    }
    // The range check comes before the cast, which would otherwise wrap a number such as 256 to 0
    // and fetch the wrong name.
    if (number >= 0 && number <= 255)
        if (auto name = library.GetControllerName(InstrDef->DeviceName, uint8_t(number)))
            return *name;
    return "Ctrl";
}

void TTrackHeader::InitialEventsPresent(const TInstrLib &library, int32_t limit, bool &hasProgram, bool &hasVolume,
                                        bool &hasReset, bool &hasTrackName) const
{
    hasProgram = hasVolume = hasReset = hasTrackName = false;
    if (Parts->Count() == 0)
        return;
    const TPart &first = *Parts->Part(0);
    const TMidiMsg *msg = nullptr;
    int32_t tick = 0;
    // Only the first part is examined, with ticks relative to its start. Checking the first event
    // is enough: if it lies beyond the limit, so do those after it. The tick is read only after a
    // hit, as the same variable serves all three searches.
    hasProgram = first.Ctrls->FindNext(ProgramChange, -1, -1, 0, msg, tick) == 1 && tick <= limit;
    const uint8_t volume = CtrlNumberByName(library, "Volume", 7);
    hasVolume = first.Ctrls->FindNext(ControlChange, volume, -1, 0, msg, tick) == 1 && tick <= limit;
    hasReset = first.Ctrls->FindNext(ControlChange, 121, -1, 0, msg, tick) == 1 && tick <= limit;
    hasTrackName = first.Metas->HasTrackNameUpTo(limit, TrackName);
}

// Works in one of two ways. A record with previous values names an exact message, which is
// overwritten with the record's new values. Otherwise the last message at or before the tick
// exchanges its data with data1 and data2, so the caller receives the old values and can pass them
// in again to reverse the edit.
TMidiMsg *TTrackHeader::ChangeCtrlForEdit(int partIndex, const TCtrlMsg *record, uint8_t &data2, uint8_t &data1,
                                          uint8_t status, int32_t tick, bool &result)
{
    if (record && record->PrevData1 != 255) {
        // Set before the lookups, so result is false on this path whether or not a message is
        // found.
        result = false;
        // A part index outside the list is not an error: the part is then looked up by the
        // record's tick.
        TPart *part = partIndex >= 0 && partIndex < Parts->Count() ? Parts->Part(partIndex) : nullptr;
        if (!part)
            Parts->FindPartAtTick(record->Tick, part);
        if (!part)
            return nullptr;
        TMidiMsg *msg = nullptr;
        // The message is identified by its previous data, so it must still hold those values to be
        // found.
        if (part->Ctrls->FindMsgAtTick(record->Tick, record->Status, record->PrevData1, record->PrevData2, msg) != 1)
            return nullptr;
        msg->Data1 = record->Data1;
        msg->Data2 = record->Data2;
        return msg;
    }
    result = true;
    int32_t found = 0;
    TPart *part = nullptr;
    TMidiMsg *msg = FindLastCtrl(status, -1, found, part, tick);
    if (msg) {
        std::swap(msg->Data1, data1);
        std::swap(msg->Data2, data2);
    }
    return msg;
}

void TTrackHeader::AssignInstrumentFromProgram(uint8_t program, const TOutDevice &device)
{
    const bool drums = device.IsDrumChannel(MidiChannel);
    auto byProgram = [&](uint8_t number, TInstrDef &def) {
        return drums ? device.DrumDefForProgram(number, def) : device.InstrDefForProgram(number, def);
    };
    // First step: the program number alone chooses the instrument. This choice stands whenever the
    // bank step below returns early or finds nothing.
    byProgram(program, *InstrDef);
    if (Parts->Count() == 0 || !InstrLib)
        return;
    TInstrResolution resolved;
    const TInstrResolveCode code = InstrLib->ResolveInstrDef(*InstrDef, resolved);
    if (code != irMelodic && code != irDrums)
        return;
    const TMidiMsg *found = nullptr, *msb = nullptr, *lsb = nullptr;
    int32_t programTick = 0, msbTick = 0, lsbTick = 0;
    Parts->Part(0)->Ctrls->FindProgramAt(WholeNote(), found, programTick, msb, msbTick, lsb, lsbTick);
    if (!found)
        return;
    // The lookups fill a copy, so a failed one cannot leave the track's instrument half changed.
    TInstrDef def = *InstrDef;
    bool ok = false;
    // Mode 1 uses the bank only when an MSB stands without an LSB, mode 2 only when both are
    // present; other combinations fall back to the program alone. The number comes from the
    // program change found in the part, not from the parameter. Other modes keep the first choice.
    switch (device.GetBankSelectMode()) {
    case 1:
        ok = msb && !lsb ? device.InstrDefForProgramBank(found->Data1, msb->Data2, -1, def)
                         : byProgram(found->Data1, def);
        break;
    case 2:
        ok = msb && lsb ? device.InstrDefForProgramBank(found->Data1, msb->Data2, lsb->Data2, def)
                        : byProgram(found->Data1, def);
        break;
    default: return;
    }
    if (ok)
        *InstrDef = def;
}
