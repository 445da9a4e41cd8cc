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
    options.MemoryPort = memory && std::strcmp(memory, "1") == 0;
    return options;
}

TMidiEngine::TMidiEngine(const TMidiEngineOptions &options)
    : ThruSet(AllChannelStatuses()), RecordSet(AllChannelStatuses()),
      Clock(options.Clock ? *options.Clock : SteadyMidiClock())
{
    auto addOut = [this](std::unique_ptr<TMidiOutPort> device, TMidiPortCaps caps) {
        auto slot = std::make_unique<TOutSlot>();
        slot->Device = std::move(device);
        slot->Caps = std::move(caps);
        OutPorts.push_back(std::move(slot));
    };

    auto synth = std::make_unique<TSynthMidiPort>(options.SoundFontPath, options.SynthAudio);
    Synth = synth.get();
    addOut(std::move(synth), {TSynthMidiPort::PortName, TMidiPortKind::Software, true, MidiTechSwSynth});

    if (options.UseAlsa) {
        for (TAlsaPortInfo &info : EnumerateAlsaPorts(true)) {
            TMidiPortCaps caps = info.Caps;
            addOut(std::make_unique<TAlsaMidiOutPort>(std::move(info)), std::move(caps));
        }
        for (TAlsaPortInfo &info : EnumerateAlsaPorts(false)) {
            TInSlot slot;
            slot.Caps = info.Caps;
            slot.Device = std::make_unique<TAlsaMidiInPort>(std::move(info));
            InPorts.push_back(std::move(slot));
        }
    }

    if (options.MemoryPort) {
        auto memory = std::make_unique<TMemoryMidiPort>(Clock);
        Memory = memory.get();
        addOut(std::move(memory), {TMemoryMidiPort::PortName, TMidiPortKind::Software, false, MidiTechMidiPort});
    }

    Scheduler = std::make_unique<TNoteOffScheduler>(
        [this](const TPendingNoteOff &noteOff) { SendNoteOff(noteOff); }, Clock);
}

TMidiEngine::~TMidiEngine()
{
    ClosePorts();
    // The scheduler's thread sends to the ports: it ends before they go.
    Scheduler.reset();
}

int32_t TMidiEngine::OutPortCount() const
{
    return static_cast<int32_t>(OutPorts.size());
}

bool TMidiEngine::OutPortCaps(int32_t port, TMidiPortCaps &caps) const
{
    const TOutSlot *slot = OutSlot(port);
    if (!slot)
        return false;
    caps = slot->Caps;
    return true;
}

int32_t TMidiEngine::InPortCount() const
{
    return static_cast<int32_t>(InPorts.size());
}

bool TMidiEngine::InPortCaps(int32_t port, TMidiPortCaps &caps) const
{
    if (port < 0 || port >= InPortCount())
        return false;
    caps = InPorts[port].Caps;
    return true;
}

int32_t TMidiEngine::MemoryPortNumber() const
{
    return Memory ? OutPortCount() - 1 : -1;
}

TMidiEngine::TOutSlot *TMidiEngine::OutSlot(int32_t port) const
{
    if (port < 0 || port >= OutPortCount())
        return nullptr;
    return OutPorts[port].get();
}

bool TMidiEngine::OpenPorts(const TMidiPortSet &outPorts, const TMidiPortSet &inPorts, int32_t inPort)
{
    bool all = true;
    for (int32_t port = 0; port < 256; ++port) {
        if (!MidiPortSetHas(outPorts, port) && !MidiPortSetHas(inPorts, port))
            continue;
        TOutSlot *slot = OutSlot(port);
        if (!slot) {
            all = false;
            continue;
        }
        std::lock_guard guard(slot->Lock);
        if (!slot->Open)
            slot->Open = slot->Device->Open();
        all = all && slot->Open;
    }
    if (inPort >= 0) {
        std::lock_guard guard(InLock);
        if (inPort < InPortCount()) {
            TInSlot &slot = InPorts[inPort];
            if (!slot.Open)
                slot.Open = slot.Device->Open();
            all = all && slot.Open;
        } else {
            all = false;
        }
    }
    return all;
}

void TMidiEngine::ClosePorts()
{
    // Closing ends every sounding note itself, so the pending note-offs are dropped.
    Scheduler->TakeAll();
    for (auto &slot : OutPorts) {
        std::lock_guard guard(slot->Lock);
        if (!slot->Open)
            continue;
        for (uint8_t channel = 0; channel < 16; ++channel)
            EndSoundingNotes(*slot, channel);
        slot->Device->Close();
        slot->Open = false;
    }
    std::lock_guard guard(InLock);
    for (TInSlot &slot : InPorts) {
        if (slot.Open)
            slot.Device->Close();
        slot.Open = false;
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
    std::lock_guard guard(InLock);
    return port >= 0 && port < InPortCount() && InPorts[port].Open;
}

void TMidiEngine::SendLocked(TOutSlot &slot, std::span<const uint8_t> message)
{
    slot.Device->Send(message);
    slot.Notes.Follow(message);
}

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
    const auto messages = SplitSysexMessages(bytes);
    TOutSlot *slot = OutSlot(port);
    if (!slot || messages.empty())
        return;
    std::lock_guard guard(slot->Lock);
    if (!slot->Open)
        return;
    for (std::span<const uint8_t> message : messages)
        SendLocked(*slot, message);
}

void TMidiEngine::PlayNote(int32_t port, uint8_t channel, uint8_t key, uint8_t velocity, uint8_t releaseVelocity,
                           uint16_t durationMs)
{
    if (channel > 15)
        return;
    const auto start = Clock.Now();
    key &= 0x7F;
    const uint8_t noteOn[] = {static_cast<uint8_t>(0x90 | channel), key, static_cast<uint8_t>(velocity & 0x7F)};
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
    Scheduler->Cancel(port, channel);
    std::lock_guard guard(slot->Lock);
    if (!slot->Open)
        return;
    EndSoundingNotes(*slot, channel);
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

void TMidiEngine::SetThruTarget(const TMidiThruTarget &target)
{
    PutSetting(Thru, target);
}

TMidiThruTarget TMidiEngine::ThruTarget() const
{
    return GetSetting(Thru);
}

void TMidiEngine::SetThruActive(bool active)
{
    PutSetting(ThruOn, active);
}

bool TMidiEngine::ThruActive() const
{
    return GetSetting(ThruOn);
}

void TMidiEngine::SetThruFilter(const TMidiStatusSet &set)
{
    PutSetting(ThruSet, set);
}

TMidiStatusSet TMidiEngine::ThruFilter() const
{
    return GetSetting(ThruSet);
}

void TMidiEngine::SetRecordFilter(const TMidiStatusSet &set)
{
    PutSetting(RecordSet, set);
}

TMidiStatusSet TMidiEngine::RecordFilter() const
{
    return GetSetting(RecordSet);
}

void TMidiEngine::SetMtcSetup(const TMtcSetup &setup)
{
    PutSetting(Mtc, setup);
}

TMtcSetup TMidiEngine::MtcSettings() const
{
    return GetSetting(Mtc);
}

void TMidiEngine::SetTempo(int32_t bpm)
{
    if (bpm >= 1)
        CurrentTempo = bpm;
}

int32_t TMidiEngine::Tempo() const
{
    return CurrentTempo;
}
