/*
 * Lists the ALSA sequencer's ports and opens them through RtMidi. The listing asks the sequencer
 * itself, so client, port and type are known exactly. RtMidi addresses ports only by an index into
 * its own list, so each opening looks the client and port numbers up again in RtMidi's names. An
 * offered port carries a factory holding a copy of the listed data. The port object made from it
 * has no RtMidi object until Open succeeds and gives it up in Close.
 */
#include "platform/midi/alsaports.h"
#include "foundation/codepage.h"
#include <alsa/asoundlib.h>
#include <rtmidi/RtMidi.h>
#include <cstdio>
#include <unistd.h>

namespace {

constexpr const char *ClientName = "Sonavia";

// RtMidi reports through this instead of throwing once a port object exists.
void ReportRtMidiError(RtMidiError::Type, const std::string &text, void *)
{
    std::fprintf(stderr, "Sonavia MIDI: %s\n", text.c_str());
}

// The ports RtMidi lists: those of a MIDI, synthesizer or application type.
bool IsMidiPortType(unsigned int type)
{
    return (type & (SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_SYNTH |
                    SND_SEQ_PORT_TYPE_APPLICATION)) != 0;
}

// Tries the plain name first, then counts up from 2 until no earlier port has the candidate. With
// "Synth:Out" and "Synth:Out (2)" already listed, another "Synth:Out" becomes "Synth:Out (3)". The
// loop ends because the earlier ports are finite in number.
std::string UniqueName(const std::string &name, const std::vector<TAlsaPortInfo> &earlier)
{
    auto taken = [&](const std::string &candidate) {
        for (const TAlsaPortInfo &port : earlier)
            if (port.Caps.Name == candidate)
                return true;
        return false;
    };
    if (!taken(name))
        return name;
    for (int n = 2;; ++n) {
        std::string candidate = name + " (" + std::to_string(n) + ")";
        if (!taken(candidate))
            return candidate;
    }
}

// RtMidi names a port "client:port client-number:port-number"; its index in
// RtMidi's own list is found by the numbers at the end.
template <typename TMidi>
bool FindRtMidiIndex(TMidi &midi, const TAlsaPortInfo &info, unsigned int &index)
{
    // The leading space belongs to the match: without it, port 4:0 would also be found at the end
    // of a name ending in "14:0".
    const std::string suffix = " " + std::to_string(info.Client) + ":" + std::to_string(info.Port);
    const unsigned int count = midi.getPortCount();
    for (unsigned int i = 0; i < count; ++i) {
        const std::string name = midi.getPortName(i);
        // The length is tested first because the subtraction is unsigned and would wrap for a name
        // shorter than the suffix.
        if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
            index = i;
            return true;
        }
    }
    return false;
}

// A RtMidi port object open on the ALSA port, set up by prepare before it
// opens; nothing when the port is gone or does not open (reported on stderr).
template <typename TMidi, typename Prepare>
std::unique_ptr<TMidi> OpenRtMidiPort(const TAlsaPortInfo &info, const char *portName, Prepare prepare)
{
    // The constructor runs before the error callback is set and can still throw, so it has to lie
    // inside the try.
    try {
        auto midi = std::make_unique<TMidi>(RtMidi::LINUX_ALSA, ClientName);
        midi->setErrorCallback(ReportRtMidiError);
        unsigned int index = 0;
        // The index is looked up on the very object that opens the port, as it means nothing
        // outside the current list.
        if (!FindRtMidiIndex(*midi, info, index))
            return nullptr;
        // Runs before openPort, so that an input has its callback and filters in place when the
        // first message arrives.
        prepare(*midi);
        midi->openPort(index, portName);
        // With the callback set, a failed openPort is reported but does not throw, so success has
        // to be asked for.
        if (!midi->isPortOpen())
            return nullptr;
        return midi;
    } catch (const RtMidiError &error) {
        ReportRtMidiError(error.getType(), error.getMessage(), nullptr);
        return nullptr;
    }
}

} // namespace

bool AlsaSequencerAvailable()
{
    // The device node must exist and be both readable and writable for this process; a node
    // without the rights counts as no sequencer.
    return access("/dev/snd/seq", R_OK | W_OK) == 0;
}

void ClassifyAlsaPortType(unsigned int type, TMidiPortCaps &caps)
{
    // The hardware bit decides, even beside the software bit. Without either of them, the port bit
    // makes it hardware; with none of the three it is software. A type with the software and
    // synthesizer bits thus ends as Software with MidiTechSwSynth.
    const bool hardware = (type & SND_SEQ_PORT_TYPE_HARDWARE) != 0 ||
                          ((type & SND_SEQ_PORT_TYPE_SOFTWARE) == 0 && (type & SND_SEQ_PORT_TYPE_PORT) != 0);
    caps.Kind = hardware ? TMidiPortKind::Hardware : TMidiPortKind::Software;
    caps.Synthesizer = (type & SND_SEQ_PORT_TYPE_SYNTHESIZER) != 0;
    if (caps.Synthesizer)
        caps.Technology = hardware ? MidiTechSynth : MidiTechSwSynth;
    else
        caps.Technology = MidiTechMidiPort;
}

std::vector<TAlsaPortInfo> EnumerateAlsaPorts(bool outputs)
{
    std::vector<TAlsaPortInfo> ports;
    if (!AlsaSequencerAvailable())
        return ports;
    snd_seq_t *seq = nullptr;
    if (snd_seq_open(&seq, "default", SND_SEQ_OPEN_DUPLEX, 0) < 0)
        return ports;
    // The handle opened for this query is itself a client in the list. The process number also
    // catches clients this process opened elsewhere, such as those of its RtMidi objects.
    const int ownClient = snd_seq_client_id(seq);
    const int ownPid = static_cast<int>(getpid());
    // Both bits are required: one for the data direction, the other for letting a client
    // subscribe, which is how RtMidi connects.
    const unsigned int wanted = outputs ? SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE
                                        : SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ;

    snd_seq_client_info_t *client;
    snd_seq_port_info_t *port;
    snd_seq_client_info_alloca(&client);
    snd_seq_port_info_alloca(&port);
    // Starting at -1 makes the first query return the lowest client, number 0.
    snd_seq_client_info_set_client(client, -1);
    while (snd_seq_query_next_client(seq, client) >= 0) {
        const int clientId = snd_seq_client_info_get_client(client);
        if (clientId == SND_SEQ_CLIENT_SYSTEM || clientId == ownClient ||
            snd_seq_client_info_get_pid(client) == ownPid)
            continue;
        const std::string clientName = snd_seq_client_info_get_name(client);
        snd_seq_port_info_set_client(port, clientId);
        // Set back for each client; otherwise the search would go on from the last port number of
        // the client before.
        snd_seq_port_info_set_port(port, -1);
        while (snd_seq_query_next_port(seq, port) >= 0) {
            const unsigned int type = snd_seq_port_info_get_type(port);
            const unsigned int caps = snd_seq_port_info_get_capability(port);
            if (!IsMidiPortType(type) || (caps & wanted) != wanted || (caps & SND_SEQ_PORT_CAP_NO_EXPORT))
                continue;
            TAlsaPortInfo info;
            info.Client = clientId;
            info.Port = snd_seq_port_info_get_port(port);
            ClassifyAlsaPortType(type, info.Caps);
            // Converted to the code page before the comparison, so that two names that become
            // equal only by the conversion are still told apart.
            const std::string name = Utf8ToCodePage(clientName + ":" + snd_seq_port_info_get_name(port));
            info.Caps.Name = UniqueName(name, ports);
            ports.push_back(std::move(info));
        }
    }
    snd_seq_close(seq);
    return ports;
}

std::vector<TOfferedPort> AlsaOfferedPorts(bool outputs)
{
    std::vector<TOfferedPort> offered;
    for (const TAlsaPortInfo &info : EnumerateAlsaPorts(outputs)) {
        TOfferedPort port;
        port.Caps = info.Caps;
        port.Address = std::to_string(info.Client) + ":" + std::to_string(info.Port);
        // Just one of the two factories is set, by direction. Each holds its own copy of the info,
        // so it can be called after the enumerated list is gone.
        if (outputs)
            port.MakeOut = [info] { return std::make_unique<TAlsaMidiOutPort>(info); };
        else
            port.MakeIn = [info](const TMidiClock &clock) { return std::make_unique<TAlsaMidiInPort>(info, clock); };
        offered.push_back(std::move(port));
    }
    return offered;
}

TAlsaMidiOutPort::TAlsaMidiOutPort(TAlsaPortInfo info) : Info(std::move(info))
{
}

TAlsaMidiOutPort::~TAlsaMidiOutPort()
{
    Close();
}

bool TAlsaMidiOutPort::Open()
{
    // An open port is left as it is; after a failed attempt Midi is still null, so a later call
    // tries again.
    if (!Midi)
        Midi = OpenRtMidiPort<RtMidiOut>(Info, "Out", [](RtMidiOut &) {});
    return Midi != nullptr;
}

void TAlsaMidiOutPort::Close()
{
    Midi.reset();
}

void TAlsaMidiOutPort::Send(std::span<const uint8_t> message)
{
    // A message for a port that is not open is dropped.
    if (Midi)
        Midi->sendMessage(message.data(), message.size());
}

// The clock is kept by reference and must outlive the port.
TAlsaMidiInPort::TAlsaMidiInPort(TAlsaPortInfo info, const TMidiClock &clock) : Info(std::move(info)), Clock(clock)
{
}

TAlsaMidiInPort::~TAlsaMidiInPort()
{
    Close();
}

bool TAlsaMidiInPort::Open(TMidiInReceiver &receiver)
{
    // While the port is open, a further Open keeps the receiver of the first one.
    if (Midi)
        return true;
    // Set before the port opens, because RtMidi may call back from its own thread as soon as it
    // does.
    Receiver = &receiver;
    Midi = OpenRtMidiPort<RtMidiIn>(Info, "In", [this](RtMidiIn &midi) {
        midi.setCallback(
            [](double, std::vector<unsigned char> *message, void *data) {
                // The callback is a plain function without captures, so the port comes in through
                // the data pointer.
                auto *port = static_cast<TAlsaMidiInPort *>(data);
                if (message && !message->empty())
                    port->Receiver->Received(port->Clock.Now(), *message);
            },
            this);
        // System exclusive and time code are kept (the base filter decides);
        // active sensing is not.
        midi.ignoreTypes(false, false, true);
    });
    return Midi != nullptr;
}

void TAlsaMidiInPort::Close()
{
    // Closing the RtMidi port ends its callbacks before the receiver goes.
    Midi.reset();
}
