/*
 * Holds the numbered tables of output and input ports and carries MIDI messages from the program,
 * the note-off scheduler and the sequencer to the devices. Every message sent ends in SendLocked,
 * under its slot's lock, which also records sounding notes and used channels; closing and
 * resetting rely on that record to end what is still on. The constructor fills the tables first
 * and then makes the scheduler and the sequencer, because both call back into SendOn. A rescan
 * swaps the device inside a slot but never moves the slot, so numbers and slot pointers stay
 * valid. Changed input settings are stored under a lock, and the sequencer is then told to fetch
 * them again.
 */
#include "platform/midi/midiengine.h"
#include "platform/midi/alsaports.h"
#include "platform/midi/midimessage.h"
#include "platform/midi/noteoffscheduler.h"
#include <cstdlib>
#include <cstring>

TMidiEngineOptions DefaultMidiEngineOptions()
{
    TMidiEngineOptions options;
    const char *memory = std::getenv("SONAVIA_MEMORY_PORT");
    // An unset variable gives a null pointer, so it is tested before strcmp. Only the exact text 1
    // counts: "01" or "true" leaves the port out.
    options.MemoryPort = memory && std::strcmp(memory, "1") == 0;
    return options;
}

TMidiEngine::TMidiEngine(const TMidiEngineOptions &options)
    : Clock(options.Clock ? *options.Clock : SteadyMidiClock()), Lister(options.Ports)
{
    // A lister passed in the options wins over ALSA. With neither, Lister stays empty, no outside
    // ports are listed and RescanPorts returns false.
    if (!Lister && options.UseAlsa)
        Lister = AlsaOfferedPorts;

    // The synthesizer must be added first, because SynthPortNumber answers 0 as a constant. The
    // raw pointer stays good after the move: the slot owns the device, and having no address it is
    // passed over by rescans.
    auto synth = std::make_unique<TSynthMidiPort>(options.SoundFontPath, options.SynthAudio);
    Synth = synth.get();
    AddOutPort(std::move(synth), {TSynthMidiPort::PortName, TMidiPortKind::Software, true, MidiTechSwSynth},
               std::nullopt);

    if (Lister) {
        for (TOfferedPort &port : Lister(true))
            if (port.MakeOut)
                AddOutPort(port.MakeOut(), port.Caps, port.Address);
        for (TOfferedPort &port : Lister(false))
            if (port.MakeIn)
                AddInPort(port.MakeIn(Clock), port.Caps, port.Address);
    }

    if (options.MemoryPort) {
        auto memory = std::make_unique<TMemoryMidiPort>(Clock);
        Memory = memory.get();
        // The number is read before the port is added, since a new port takes the current count as
        // its number: after the synthesizer and two listed ports the count is 3, and the memory
        // port becomes 3.
        MemoryOutNumber = OutPortCount();
        AddOutPort(std::move(memory), {TMemoryMidiPort::PortName, TMidiPortKind::Software, false, MidiTechMidiPort},
                   std::nullopt);
        auto memoryIn = std::make_unique<TMemoryMidiInPort>(Clock);
        MemoryIn = memoryIn.get();
        MemoryInNumber = InPortCount();
        AddInPort(std::move(memoryIn),
                  {TMemoryMidiInPort::PortName, TMidiPortKind::Software, false, MidiTechMidiPort}, std::nullopt);
    }

    Scheduler = std::make_unique<TNoteOffScheduler>(
        [this](const TPendingNoteOff &noteOff) { SendNoteOff(noteOff); }, Clock);
    // The sequencer gets functions rather than the tables or settings themselves, so each of its
    // sends goes through the slot's lock and each look at the settings yields a copy taken under
    // SettingsLock.
    Seq = std::make_unique<TSequencer>(
        Clock, [this](int32_t port, std::span<const uint8_t> message) { return SendOn(port, message); },
        [this] { return GetSetting(Input); }, InQueues);
}

TMidiEngine::~TMidiEngine()
{
    // The sequencer's and the scheduler's threads send to the ports: they end before the ports close.
    Seq.reset();
    // ClosePorts empties the scheduler, so the scheduler has to exist until it returns. A note-off
    // the scheduler's thread still delivers after that finds the port closed, and SendOn drops it.
    ClosePorts();
    Scheduler.reset();
}

void TMidiEngine::AddOutPort(std::unique_ptr<TMidiOutPort> device, TMidiPortCaps caps,
                             std::optional<std::string> address)
{
    const int32_t count = OutCount.load(std::memory_order_relaxed);
    // A full table drops the device without any report, as the function returns nothing.
    if (count >= MaxPorts)
        return;
    auto slot = std::make_unique<TOutSlot>();
    slot->Device = std::move(device);
    slot->Caps = std::move(caps);
    slot->Caps.Present = true;
    slot->Address = std::move(address);
    OutPorts[size_t(count)] = std::move(slot);
    // The slot is complete before the count rises. A thread that reads a count of 4 through
    // OutPortCount therefore sees slot 3 filled; raising the count first could hand it a null
    // slot.
    OutCount.store(count + 1, std::memory_order_release);
}

void TMidiEngine::AddInPort(std::unique_ptr<TMidiInPort> device, TMidiPortCaps caps,
                            std::optional<std::string> address)
{
    const int32_t count = InCount.load(std::memory_order_relaxed);
    if (count >= MaxPorts)
        return;
    auto slot = std::make_unique<TInSlot>();
    slot->Device = std::move(device);
    slot->Caps = std::move(caps);
    slot->Caps.Present = true;
    slot->Address = std::move(address);
    // The sequencer is made after the first ports; input arriving before it is only queued.
    slot->Queue = std::make_unique<TMidiInputQueue>([this] {
        if (Seq)
            Seq->InputArrived();
    });
    // The sequencer drains input through this set of plain pointers. The slot owns the queue and
    // keeps it when a rescan replaces the device, so the pointer need not be registered again.
    InQueues.Add(slot->Queue.get());
    InPorts[size_t(count)] = std::move(slot);
    InCount.store(count + 1, std::memory_order_release);
}

bool TMidiEngine::RescanPorts()
{
    if (!Lister)
        return false;
    // Both results are stored before they are combined; calling the two inside the || would skip
    // the input scan whenever an output had changed.
    const bool outChanged = RescanOutPorts(Lister(true));
    const bool inChanged = RescanInPorts(Lister(false));
    return outChanged || inChanged;
}

namespace {

// The result points into the given vector. Callers subtract offered.data() from it to get the
// index, so it is good only while that vector lives unchanged.
const TOfferedPort *OfferedByName(const std::vector<TOfferedPort> &offered, const std::string &name)
{
    for (const TOfferedPort &port : offered)
        if (port.Caps.Name == name)
            return &port;
    return nullptr;
}

} // namespace

// Works in two passes: first each existing slot is matched by name with what is offered now, then
// offers that no slot claimed are appended under new numbers.
bool TMidiEngine::RescanOutPorts(const std::vector<TOfferedPort> &offered)
{
    bool changed = false;
    // Marks the offers that already have a slot, so the second pass does not append them again.
    std::vector<bool> known(offered.size());
    const int32_t count = OutPortCount();
    for (int32_t port = 0; port < count; ++port) {
        TOutSlot &slot = *OutPorts[size_t(port)];
        if (!slot.Address)
            continue;   // the synthesizer and the memory port stay
        const TOfferedPort *now = OfferedByName(offered, slot.Caps.Name);
        if (now)
            known[size_t(now - offered.data())] = true;
        // Held while the device is closed and replaced, so that a send from another thread meets
        // either the old connection or the new one, never one half swapped.
        std::lock_guard guard(slot.Lock);
        // An offered port needs nothing if its slot is present at the same address, and a missing
        // one needs nothing if already marked absent. Anything else goes on: a port present at
        // address A but now offered at B, or an absent one offered again.
        if (now ? slot.Caps.Present && now->Address == *slot.Address : !slot.Caps.Present)
            continue;   // still there, or still gone
        changed = true;
        // Gone or moved: the old connection ends, and with it what it knew sounding.
        const bool wanted = slot.Open || slot.Reopen;
        if (slot.Open)
            slot.Device->Close();
        slot.Open = false;
        // Only the record is cleared and no note-offs are sent, as the connection they belonged to
        // has ended.
        for (uint8_t channel = 0; channel < 16; ++channel)
            slot.Notes.ClearChannel(channel);
        slot.Used.reset();
        if (!now || !now->MakeOut) {
            slot.Caps.Present = false;
            // Carries the wish to be open across any number of rescans: wanted is read from Open
            // or Reopen, so a port that was open when it left stays marked until it returns.
            slot.Reopen = wanted;
            continue;
        }
        slot.Device = now->MakeOut();
        slot.Address = now->Address;
        slot.Caps.Present = true;
        slot.Reopen = false;
        // If this fails, the slot is present but closed and Reopen is already cleared; a later
        // OpenPorts can try again.
        if (wanted)
            slot.Open = slot.Device->Open();
    }
    for (size_t i = 0; i < offered.size(); ++i) {
        // The room is checked before MakeOut is called, so no device is made just for AddOutPort
        // to drop, and changed is not set for a port that was never added.
        if (known[i] || !offered[i].MakeOut || OutPortCount() >= MaxPorts)
            continue;
        AddOutPort(offered[i].MakeOut(), offered[i].Caps, offered[i].Address);
        changed = true;
    }
    return changed;
}

bool TMidiEngine::RescanInPorts(const std::vector<TOfferedPort> &offered)
{
    bool changed = false;
    std::vector<bool> known(offered.size());
    const int32_t count = InPortCount();
    for (int32_t port = 0; port < count; ++port) {
        TInSlot &slot = *InPorts[size_t(port)];
        if (!slot.Address)
            continue;   // the memory input stays
        const TOfferedPort *now = OfferedByName(offered, slot.Caps.Name);
        if (now)
            known[size_t(now - offered.data())] = true;
        // One lock serves all input slots, unlike the outputs. It is taken anew for each port, so
        // other callers can get in between two of them.
        std::lock_guard guard(InLock);
        if (now ? slot.Caps.Present && now->Address == *slot.Address : !slot.Caps.Present)
            continue;
        changed = true;
        const bool wanted = slot.Open || slot.Reopen;
        if (slot.Open)
            slot.Device->Close();
        slot.Open = false;
        if (!now || !now->MakeIn) {
            slot.Caps.Present = false;
            slot.Reopen = wanted;
            continue;
        }
        // The new connection delivers into the slot's queue as the old one did.
        slot.Device = now->MakeIn(Clock);
        slot.Address = now->Address;
        slot.Caps.Present = true;
        slot.Reopen = false;
        // Opening hands over the slot's own queue, the one the sequencer already knows, so input
        // resumes without any further step.
        if (wanted)
            slot.Open = slot.Device->Open(*slot.Queue);
    }
    for (size_t i = 0; i < offered.size(); ++i) {
        if (known[i] || !offered[i].MakeIn || InPortCount() >= MaxPorts)
            continue;
        AddInPort(offered[i].MakeIn(Clock), offered[i].Caps, offered[i].Address);
        changed = true;
    }
    return changed;
}

int32_t TMidiEngine::OutPortCount() const
{
    return OutCount.load(std::memory_order_acquire);
}

bool TMidiEngine::OutPortCaps(int32_t port, TMidiPortCaps &caps) const
{
    const TOutSlot *slot = OutSlot(port);
    if (!slot)
        return false;
    // A rescan can change the entry at any time, so the caller gets a copy made under the lock.
    std::lock_guard guard(slot->Lock);
    caps = slot->Caps;
    return true;
}

int32_t TMidiEngine::InPortCount() const
{
    return InCount.load(std::memory_order_acquire);
}

bool TMidiEngine::InPortCaps(int32_t port, TMidiPortCaps &caps) const
{
    const TInSlot *slot = InSlot(port);
    if (!slot)
        return false;
    std::lock_guard guard(InLock);
    caps = slot->Caps;
    return true;
}

TMidiEngine::TOutSlot *TMidiEngine::OutSlot(int32_t port) const
{
    // Null stands for any number outside the table, and callers treat it as no such port. The
    // pointer itself may be kept without a lock because slots are not removed; the slot's changing
    // contents may not be read without it.
    if (port < 0 || port >= OutPortCount())
        return nullptr;
    return OutPorts[size_t(port)].get();
}

TMidiEngine::TInSlot *TMidiEngine::InSlot(int32_t port) const
{
    if (port < 0 || port >= InPortCount())
        return nullptr;
    return InPorts[size_t(port)].get();
}

// Both sets hold output port numbers and are opened as one union; only inPort names an input. A
// port that fails does not stop the rest.
bool TMidiEngine::OpenPorts(const TMidiPortSet &outPorts, const TMidiPortSet &inPorts, int32_t inPort)
{
    std::vector<std::string> failed;
    for (int32_t port = 0; port < 256; ++port) {
        if (!MidiPortSetHas(outPorts, port) && !MidiPortSetHas(inPorts, port))
            continue;
        TOutSlot *slot = OutSlot(port);
        if (!slot) {
            // There is no slot to take a name from, so the number stands in, as in "MIDI Out 7".
            failed.push_back("MIDI Out " + std::to_string(port));
            continue;
        }
        std::lock_guard guard(slot->Lock);
        if (!slot->Caps.Present) {
            // It opens when it comes back.
            slot->Reopen = true;
            failed.push_back(slot->Caps.Name);
            continue;
        }
        if (!slot->Open)
            slot->Open = slot->Device->Open();
        if (!slot->Open)
            failed.push_back(slot->Caps.Name);
    }
    // A negative number means no input was asked for and is not a failure.
    if (inPort >= 0 && !OpenInput(inPort)) {
        TMidiPortCaps caps;
        failed.push_back(InPortCaps(inPort, caps) ? caps.Name : "MIDI In " + std::to_string(inPort));
    }
    // Read before the list is moved away, since the move may leave it empty.
    const bool all = failed.empty();
    std::lock_guard guard(FailureLock);
    // Replaces the earlier list, so a call in which everything opens also clears old failures.
    Failures = std::move(failed);
    return all;
}

std::vector<std::string> TMidiEngine::OpenFailures() const
{
    std::lock_guard guard(FailureLock);
    return Failures;
}

bool TMidiEngine::OpenInput(int32_t inPort)
{
    TInSlot *slot = InSlot(inPort);
    if (!slot)
        return false;
    std::lock_guard guard(InLock);
    if (!slot->Caps.Present) {
        // The call reports failure now, but the mark lets a later rescan open the port when it is
        // offered again.
        slot->Reopen = true;
        return false;
    }
    if (!slot->Open)
        slot->Open = slot->Device->Open(*slot->Queue);
    return slot->Open;
}

bool TMidiEngine::SelectInput(int32_t inPort)
{
    return OpenInput(inPort);
}

void TMidiEngine::ClosePorts()
{
    // Closing ends every sounding note itself, so the pending note-offs are dropped.
    Scheduler->TakeAll();
    const int32_t outCount = OutPortCount();
    for (int32_t port = 0; port < outCount; ++port) {
        TOutSlot *slot = OutPorts[size_t(port)].get();
        std::lock_guard guard(slot->Lock);
        // Cleared before the open test, so that absent ports lose their mark as well and do not
        // open by themselves when they return.
        slot->Reopen = false;
        if (!slot->Open)
            continue;
        // The note-offs have to go out while the device is still open.
        for (uint8_t channel = 0; channel < 16; ++channel)
            EndSoundingNotes(*slot, channel);
        slot->Device->Close();
        slot->Open = false;
        slot->Used.reset();
    }
    const int32_t inCount = InPortCount();
    std::lock_guard guard(InLock);
    for (int32_t port = 0; port < inCount; ++port) {
        TInSlot &slot = *InPorts[size_t(port)];
        if (slot.Open)
            slot.Device->Close();
        slot.Open = false;
        slot.Reopen = false;
    }
}

bool TMidiEngine::IsOutPortOpen(int32_t port) const
{
    const TOutSlot *slot = OutSlot(port);
    if (!slot)
        return false;
    std::lock_guard guard(slot->Lock);
    return slot->Open;
}

bool TMidiEngine::IsInPortOpen(int32_t port) const
{
    const TInSlot *slot = InSlot(port);
    if (!slot)
        return false;
    std::lock_guard guard(InLock);
    return slot->Open;
}

// The caller must hold the slot's lock and pass at least one byte, because message[0] is read
// without a test. Sending and recording under the same lock keeps Notes in step with the order the
// device received.
void TMidiEngine::SendLocked(TOutSlot &slot, std::span<const uint8_t> message)
{
    slot.Device->Send(message);
    slot.Notes.Follow(message);
    // Status bytes 0x80 to 0xEF carry the channel in their low four bits: 0x93 marks bit 3. From
    // 0xF0 on these are system messages without a channel, so they mark nothing.
    if (message[0] >= 0x80 && message[0] < 0xF0)
        slot.Used.set(message[0] & 0x0F);
}

// True means the message was handed to an open device. PlayNote relies on this to decide whether a
// note-off is needed.
bool TMidiEngine::SendOn(int32_t port, std::span<const uint8_t> message)
{
    TOutSlot *slot = OutSlot(port);
    if (!slot || message.empty())
        return false;
    std::lock_guard guard(slot->Lock);
    if (!slot->Open)
        return false;
    SendLocked(*slot, message);
    return true;
}

void TMidiEngine::SendNoteOff(const TPendingNoteOff &noteOff)
{
    const uint8_t message[] = {static_cast<uint8_t>(0x80 | noteOff.Channel), noteOff.Key, noteOff.ReleaseVelocity};
    SendOn(noteOff.Port, message);
}

void TMidiEngine::EndSoundingNotes(TOutSlot &slot, uint8_t channel)
{
    // A copy, because each SendLocked below passes its note-off to Notes.Follow, which may change
    // the record while the loop is still reading it.
    const std::bitset<128> keys = slot.Notes.Channel(channel);
    for (uint8_t key = 0; key < 128; ++key) {
        if (!keys.test(key))
            continue;
        const uint8_t message[] = {static_cast<uint8_t>(0x80 | channel), key, 0};
        SendLocked(slot, message);
    }
    slot.Notes.ClearChannel(channel);
}

void TMidiEngine::SendShort(int32_t port, uint8_t status, uint8_t data1, uint8_t data2)
{
    const std::vector<uint8_t> message = MakeShortMessage(status, data1, data2);
    SendOn(port, message);
}

void TMidiEngine::SendSysex(int32_t port, std::span<const uint8_t> bytes)
{
    // Splitting needs no port and is done before the lock is taken, which keeps the time other
    // senders wait short.
    const auto messages = SplitSysexMessages(bytes);
    TOutSlot *slot = OutSlot(port);
    if (!slot || messages.empty())
        return;
    std::lock_guard guard(slot->Lock);
    if (!slot->Open)
        return;
    // All the messages go out under one hold of the lock, so nothing from the sequencer or the
    // scheduler can fall between them.
    for (std::span<const uint8_t> message : messages)
        SendLocked(*slot, message);
}

void TMidiEngine::PlayNote(int32_t port, uint8_t channel, uint8_t key, uint8_t velocity, uint8_t releaseVelocity,
                           uint16_t durationMs)
{
    if (channel > 15)
        return;
    // Taken before sending, so the length counts from the call: a note of 250 ms begun at 1000 ms
    // is due at 1250 ms even if SendOn had to wait for the lock.
    const auto start = Clock.Now();
    // Data bytes have seven bits; a set top bit would read as a status byte. Key 200 becomes 72.
    // The same mask is used for both velocities.
    key &= 0x7F;
    const uint8_t noteOn[] = {static_cast<uint8_t>(0x90 | channel), key, static_cast<uint8_t>(velocity & 0x7F)};
    // Nothing started, so no note-off may be left pending; it could cut a later note on the same
    // key.
    if (!SendOn(port, noteOn))
        return;
    TPendingNoteOff noteOff;
    noteOff.Due = start + std::chrono::milliseconds(durationMs);
    noteOff.Port = port;
    noteOff.Channel = channel;
    noteOff.Key = key;
    noteOff.ReleaseVelocity = releaseVelocity & 0x7F;
    Scheduler->Schedule(noteOff);
}

void TMidiEngine::ChannelNotesOff(int32_t port, uint8_t channel)
{
    TOutSlot *slot = OutSlot(port);
    if (!slot || channel > 15)
        return;
    // Comes first so that a note-off left from an earlier PlayNote does not end a note started on
    // this channel afterwards.
    Scheduler->Cancel(port, channel);
    std::lock_guard guard(slot->Lock);
    if (!slot->Open)
        return;
    EndSoundingNotes(*slot, channel);
    // Sent in addition to the single note-offs, to reach notes the engine has no record of.
    const uint8_t allNotesOff[] = {static_cast<uint8_t>(0xB0 | channel), 123, 0};
    SendLocked(*slot, allNotesOff);
}

bool TMidiEngine::NoteSounds(int32_t port, uint8_t channel, uint8_t key) const
{
    const TOutSlot *slot = OutSlot(port);
    if (!slot)
        return false;
    std::lock_guard guard(slot->Lock);
    return slot->Notes.Sounds(channel, key);
}

std::bitset<16> TMidiEngine::ResetChannels(int32_t port)
{
    TOutSlot *slot = OutSlot(port);
    if (!slot)
        return {};
    std::lock_guard guard(slot->Lock);
    // Copied because the sends below set bits in Used again; the copy is both what the loop
    // follows and what the caller gets.
    const std::bitset<16> used = slot->Used;
    if (!slot->Open)
        return {};
    for (uint8_t channel = 0; channel < 16; ++channel) {
        if (!used.test(channel))
            continue;
        // Called with the slot's lock held, while the scheduler's callback waits for that same
        // lock in SendOn. The scheduler must therefore not hold a lock that Cancel needs while it
        // makes the callback, or the two threads would block each other.
        Scheduler->Cancel(port, channel);
        EndSoundingNotes(*slot, channel);
        // With the pedal down a receiver keeps released notes sounding, so controller 64 is set to
        // 0 as well.
        const uint8_t sustainOff[] = {static_cast<uint8_t>(0xB0 | channel), 64, 0};
        const uint8_t allNotesOff[] = {static_cast<uint8_t>(0xB0 | channel), 123, 0};
        SendLocked(*slot, sustainOff);
        SendLocked(*slot, allNotesOff);
    }
    // Must follow the loop, since the controllers just sent mark their channels as used. If
    // channels 0 and 9 were played, this call returns those two, and another call right after it
    // returns none.
    slot->Used.reset();
    return used;
}

void TMidiEngine::SetThruTarget(const TMidiThruTarget &target)
{
    // PutSetting, shared by the setters of the Input fields, lets go of SettingsLock before it
    // notifies the sequencer, whose settings function takes that lock again.
    PutSetting(Input.Thru, target);
}

TMidiThruTarget TMidiEngine::ThruTarget() const
{
    return GetSetting(Input.Thru);
}

void TMidiEngine::SetThruActive(bool active)
{
    PutSetting(Input.ThruOn, active);
}

bool TMidiEngine::ThruActive() const
{
    return GetSetting(Input.ThruOn);
}

void TMidiEngine::SetThruFilter(const TMidiStatusSet &set)
{
    PutSetting(Input.ThruSet, set);
}

TMidiStatusSet TMidiEngine::ThruFilter() const
{
    return GetSetting(Input.ThruSet);
}

void TMidiEngine::SetRecordFilter(const TMidiStatusSet &set)
{
    PutSetting(Input.RecordSet, set);
}

TMidiStatusSet TMidiEngine::RecordFilter() const
{
    return GetSetting(Input.RecordSet);
}

void TMidiEngine::SetBaseFilter(const TMidiStatusSet &set)
{
    PutSetting(Input.BaseSet, set);
}

TMidiStatusSet TMidiEngine::BaseFilter() const
{
    return GetSetting(Input.BaseSet);
}

void TMidiEngine::SetStepMode(uint8_t mode)
{
    PutSetting(Input.StepMode, mode);
}

uint8_t TMidiEngine::StepMode() const
{
    return GetSetting(Input.StepMode);
}

void TMidiEngine::SetMtcSetup(const TMtcSetup &setup)
{
    PutSetting(Input.Mtc, setup);
}

TMtcSetup TMidiEngine::MtcSettings() const
{
    return GetSetting(Input.Mtc);
}

void TMidiEngine::SetTickResolution(int32_t ticksPerQuarter)
{
    // Zero and negative values leave the last resolution in force, 96 at the start. Unlike the
    // input settings, a change here is not passed on to the sequencer.
    if (ticksPerQuarter > 0)
        TicksPerQuarter = ticksPerQuarter;
}

int32_t TMidiEngine::TickResolution() const
{
    return TicksPerQuarter;
}

void TMidiEngine::SetTempo(int32_t bpm)
{
    Seq->SetTempo(bpm);
}

int32_t TMidiEngine::Tempo() const
{
    return Seq->Tempo();
}

// ---- The sequencer ----

void TMidiEngine::Remember(const TPlaySnapshotPtr &snapshot)
{
    // A null snapshot leaves the last one in place, so the karaoke and chord look-ups keep their
    // lists.
    if (snapshot)
        Handed = snapshot;
}

void TMidiEngine::PreparePlay(TPlaySnapshotPtr snapshot)
{
    // Has to come before the move, which may leave snapshot empty. The same order holds in the
    // other calls that hand a snapshot on.
    Remember(snapshot);
    Seq->PreparePlay(std::move(snapshot), false);
}

// The checks run before anything is changed: on a refusal, both the remembered snapshot and the
// sequencer stay as they were.
TRecordPrepareError TMidiEngine::PrepareRecord(TPlaySnapshotPtr snapshot)
{
    if (!snapshot)
        return rpNoSnapshot;
    // Only an end before the start is refused; a range from tick 960 to 960 passes, one from 960
    // to 959 does not.
    if (snapshot->Range.RecordEnd < snapshot->Range.RecordStart)
        return rpEmptyRange;
    bool input = false;
    {
        const int32_t count = InPortCount();
        std::lock_guard guard(InLock);
        // One open input, whichever it is, is enough. The block ends the lock before the sequencer
        // is called.
        for (int32_t port = 0; port < count; ++port)
            input = input || InPorts[size_t(port)]->Open;
    }
    if (!input)
        return rpNoInput;
    Remember(snapshot);
    Seq->PreparePlay(std::move(snapshot), true);
    return rpReady;
}

void TMidiEngine::Locate(int32_t tick, TPlaySnapshotPtr snapshot)
{
    Remember(snapshot);
    Seq->Locate(tick, std::move(snapshot));
}

void TMidiEngine::SetLoopStart(TPlaySnapshotPtr snapshot, int32_t tick)
{
    Remember(snapshot);
    Seq->SetLoopStart(std::move(snapshot), tick);
}

void TMidiEngine::UpdateSnapshot(TPlaySnapshotPtr snapshot)
{
    Remember(snapshot);
    Seq->Update(std::move(snapshot));
}

int32_t TMidiEngine::CurrentTextIndex(const std::vector<int32_t> &ticks) const
{
    // While stopped the answer is -1 whatever the list holds, so no entry is shown as current.
    if (!Seq->Playing())
        return -1;
    return LastTickIndexAtOrBefore(ticks, Seq->Position());
}

int32_t TMidiEngine::CurrentKaraokeIndex() const
{
    // Handed has no lock of its own, so this must run on the thread that hands over the snapshots.
    // Before the first snapshot the answer is -1.
    return Handed ? CurrentTextIndex(Handed->KaraokeTicks) : -1;
}

int32_t TMidiEngine::CurrentDisplayChordIndex() const
{
    return Handed ? CurrentTextIndex(Handed->DisplayChordTicks) : -1;
}
