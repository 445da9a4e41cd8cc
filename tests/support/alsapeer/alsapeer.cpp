// A second program on the ALSA sequencer for the MIDI tests: a client named
// by the first argument with a writable port "Sound In" (typed hardware) and
// a readable port "Keys Out". It prints "ready" once both exist, then
// "in <hex bytes>" for each message arriving at "Sound In"; each line
// "send <hex bytes>" on its input goes out of "Keys Out" to its subscribers;
// "quit" or the end of the input ends it.
#include <alsa/asoundlib.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Writes the whole message as one line, so the bytes 90 3c 40 come out as "in 90 3c 40".
void PrintMessage(const unsigned char *bytes, long length)
{
    std::string line = "in";
    char hex[4];
    for (long i = 0; i < length; ++i) {
        std::snprintf(hex, sizeof hex, " %02x", bytes[i]);
        line += hex;
    }
    std::puts(line.c_str());
    // Stdout into a pipe is buffered in blocks; without the flush the parent would wait for a line
    // still held in this process.
    std::fflush(stdout);
}

// Each event at the writable port as MIDI bytes.
void ReadEvents(snd_seq_t *seq, snd_midi_event_t *decoder)
{
    snd_seq_event_t *event = nullptr;
    // The sequencer is opened non-blocking, so an empty queue gives a negative result here and
    // ends the loop instead of stalling the program.
    while (snd_seq_event_input(seq, &event) >= 0 && event) {
        unsigned char bytes[256];
        // A SysEx event points to its data and carries its own length, so it is printed from there
        // and is not bound by the 256 bytes of the local array.
        if (event->type == SND_SEQ_EVENT_SYSEX) {
            const auto *data = static_cast<const unsigned char *>(event->data.ext.ptr);
            PrintMessage(data, long(event->data.ext.len));
        } else {
            // Each event is decoded without state left from the one before. An event with no MIDI
            // form, such as a subscription notice, gives no positive length and prints nothing.
            snd_midi_event_reset_decode(decoder);
            const long length = snd_midi_event_decode(decoder, bytes, sizeof bytes, event);
            if (length > 0)
                PrintMessage(bytes, length);
        }
        // With 0 this counts only events already in the library's buffer; once they are used up,
        // control returns to the poll in main.
        if (snd_seq_event_input_pending(seq, 0) <= 0)
            break;
    }
}

void SendLine(snd_seq_t *seq, int port, snd_midi_event_t *encoder, const std::string &text)
{
    std::vector<unsigned char> bytes;
    const char *p = text.c_str();
    char *end = nullptr;
    // strtoul skips blanks and leaves end at p when no number follows, which ends the loop. The
    // text " 90 3c 40" gives three bytes.
    for (unsigned long value = std::strtoul(p, &end, 16); end != p; value = std::strtoul(p, &end, 16)) {
        bytes.push_back(static_cast<unsigned char>(value));
        p = end;
    }
    snd_midi_event_reset_encode(encoder);
    size_t done = 0;
    while (done < bytes.size()) {
        snd_seq_event_t event;
        snd_seq_ev_clear(&event);
        // The encoder takes bytes until an event is complete and returns how many it used. For 90
        // 3c 40 80 3c 00 the first call uses 3, and the second starts at the 80.
        const long used = snd_midi_event_encode(encoder, bytes.data() + done, long(bytes.size() - done), &event);
        if (used <= 0)
            break;
        done += size_t(used);
        // The bytes ran out before a message was complete, so there is no event to send.
        if (event.type == SND_SEQ_EVENT_NONE)
            continue;
        snd_seq_ev_set_source(&event, port);
        snd_seq_ev_set_subs(&event);
        snd_seq_ev_set_direct(&event);
        snd_seq_event_output_direct(seq, &event);
    }
}

} // namespace

int main(int argc, char **argv)
{
    const char *name = argc > 1 ? argv[1] : "Test Peer";
    snd_seq_t *seq = nullptr;
    if (snd_seq_open(&seq, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK) < 0) {
        std::fprintf(stderr, "alsapeer: no sequencer\n");
        return 1;
    }
    snd_seq_set_client_name(seq, name);
    const int soundIn = snd_seq_create_simple_port(
        seq, "Sound In", SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE,
        SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_HARDWARE | SND_SEQ_PORT_TYPE_PORT);
    const int keysOut = snd_seq_create_simple_port(seq, "Keys Out", SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
                                                   SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_SOFTWARE |
                                                       SND_SEQ_PORT_TYPE_APPLICATION);
    snd_midi_event_t *decoder = nullptr, *encoder = nullptr;
    if (soundIn < 0 || keysOut < 0 || snd_midi_event_new(256, &decoder) < 0 || snd_midi_event_new(256, &encoder) < 0) {
        std::fprintf(stderr, "alsapeer: no ports\n");
        return 1;
    }
    snd_midi_event_no_status(decoder, 1);   // every message with its own status byte
    std::puts("ready");
    std::fflush(stdout);

    const int seqCount = snd_seq_poll_descriptors_count(seq, POLLIN);
    // Slot 0 is standard input; the sequencer's descriptors follow from slot 1.
    std::vector<pollfd> fds(size_t(seqCount) + 1);
    fds[0] = {STDIN_FILENO, POLLIN, 0};
    snd_seq_poll_descriptors(seq, fds.data() + 1, unsigned(seqCount), POLLIN);
    std::string pending;
    bool running = true;
    while (running) {
        if (poll(fds.data(), fds.size(), -1) < 0)
            break;
        // With 1 the library also fetches from the kernel, so the sequencer's own revents need no
        // look.
        if (snd_seq_event_input_pending(seq, 1) > 0)
            ReadEvents(seq, decoder);
        if (fds[0].revents & (POLLIN | POLLHUP)) {
            char buffer[512];
            const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
            if (got <= 0)
                running = false;
            else
                pending.append(buffer, size_t(got));
            size_t newline;
            // A read may end inside a line or bring several. Complete lines are handled here and
            // the rest waits in pending for the next read.
            while ((newline = pending.find('\n')) != std::string::npos) {
                const std::string line = pending.substr(0, newline);
                pending.erase(0, newline + 1);
                if (line == "quit")
                    running = false;
                else if (line.rfind("send", 0) == 0)
                    SendLine(seq, keysOut, encoder, line.substr(4));
            }
        }
    }
    snd_midi_event_free(decoder);
    snd_midi_event_free(encoder);
    snd_seq_close(seq);
    return 0;
}
