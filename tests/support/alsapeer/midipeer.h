/*
 * Lets a test play and hear MIDI through one interface, TMidiPeer, whichever peer stands behind
 * it. A test sets ClientName, calls Configure on the engine's options and Start, then uses Play
 * for messages towards the engine and Heard for those coming from it. In memory, the peer, its
 * lister and its ports share one mutex-guarded state, so a message is a direct call or an append.
 * With the child process, messages travel as text lines over its standard input and output, and
 * arriving ones are parsed when Heard runs.
 */
#pragma once
// Another program's MIDI ports as the engine meets them, for tests: a
// writable port ("Sound In", typed hardware) that keeps what arrives and a
// readable one ("Keys Out") that sends what the test plays. TMemoryPeer
// offers them through the engine's port lister; TAlsaPeer is a child process
// (alsapeer) with real ALSA sequencer ports. Both are absent until started.
#include "platform/midi/alsaports.h"
#include "platform/midi/midiengine.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QElapsedTimer>

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <string>
#include <vector>

using TPeerMessages = std::vector<std::vector<uint8_t>>;

// The common contract of both peers. Heard gives everything collected so far, not just what is new
// since the last call, so a test that waits for another message must raise count.
class TMidiPeer {
public:
    virtual ~TMidiPeer() = default;
    virtual std::string Kind() const = 0;
    // Empty when the peer can run here, else why not.
    virtual std::string Unavailable() const = 0;
    // The engine's options that let it find the peer.
    virtual void Configure(TMidiEngineOptions &options) = 0;
    virtual bool Start() = 0;
    virtual void Stop() = 0;
    // The names the engine lists the two ports under.
    std::string OutName() const { return ClientName + ":Sound In"; }
    // In and Out are seen from the engine: it sends to OutName and receives from InName. With the
    // default name this one is "Test Peer:Keys Out".
    std::string InName() const { return ClientName + ":Keys Out"; }
    // What arrived so far, waiting up to the timeout for at least count messages.
    virtual TPeerMessages Heard(size_t count, std::chrono::milliseconds timeout) = 0;
    // Sends the message from the readable port; false when it could not.
    virtual bool Play(std::span<const uint8_t> message) = 0;

    // Set it before Configure and Start: the memory peer's lister copies it when made, and the
    // child process gets it as its argument.
    std::string ClientName = "Test Peer";
};

class TMemoryPeer : public TMidiPeer {
public:
    TMemoryPeer() : State(std::make_shared<TState>()) {}

    std::string Kind() const override { return "memory"; }
    std::string Unavailable() const override { return {}; }
    void Configure(TMidiEngineOptions &options) override
    {
        options.UseAlsa = false;
        options.Ports = Lister();
    }
    TPortLister Lister()
    {
        // The lister holds the state by shared pointer and the name by value, so it stays usable
        // after the peer itself is gone.
        return [state = State, name = ClientName](bool outputs) {
            std::vector<TOfferedPort> offered;
            std::lock_guard guard(state->Lock);
            if (!state->Running)
                return offered;
            TOfferedPort port;
            // The generation makes the address new after each Start: the first run offers "1:0"
            // and "1:1", the second "2:0" and "2:1". A restarted peer can thus be told from the
            // earlier one though its names are the same.
            port.Address = std::to_string(state->Generation) + (outputs ? ":0" : ":1");
            if (outputs) {
                port.Caps = {name + ":Sound In", TMidiPortKind::Hardware, false, MidiTechMidiPort};
                port.MakeOut = [state] { return std::make_unique<TOutPort>(state); };
            } else {
                port.Caps = {name + ":Keys Out", TMidiPortKind::Software, false, MidiTechMidiPort};
                port.MakeIn = [state](const TMidiClock &clock) { return std::make_unique<TInPort>(state, clock); };
            }
            offered.push_back(std::move(port));
            return offered;
        };
    }
    bool Start() override
    {
        std::lock_guard guard(State->Lock);
        State->Running = true;
        ++State->Generation;
        return true;
    }
    void Stop() override
    {
        std::lock_guard guard(State->Lock);
        // Only the listing depends on Running; the messages heard so far and a port that is
        // already open are left as they are.
        State->Running = false;
    }
    TPeerMessages Heard(size_t count, std::chrono::milliseconds timeout) override
    {
        QElapsedTimer timer;
        timer.start();
        for (;;) {
            {
                // The inner block frees the lock before the sleep, otherwise Send could not add
                // the message being waited for. The check comes before the sleep, so a zero
                // timeout still returns what is there.
                std::lock_guard guard(State->Lock);
                if (State->Heard.size() >= count || timer.elapsed() >= timeout.count())
                    return State->Heard;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    bool Play(std::span<const uint8_t> message) override
    {
        // The lock is held during the delivery, so Close cannot return while the receiver is in
        // use. The receiver must not call back into anything that takes this lock, since the mutex
        // is not recursive.
        std::lock_guard guard(State->Lock);
        if (!State->Receiver || !State->Clock)
            return false;
        State->Receiver->Received(State->Clock->Now(), message);
        return true;
    }

private:
    // Owned jointly by the peer, its lister and the ports made from it, so a port may outlive the
    // peer. Lock guards all the other fields.
    struct TState {
        std::mutex Lock;
        bool Running = false;
        int Generation = 0;
        TPeerMessages Heard;
        TMidiInReceiver *Receiver = nullptr;
        const TMidiClock *Clock = nullptr;
    };
    class TOutPort : public TMidiOutPort {
    public:
        explicit TOutPort(std::shared_ptr<TState> state) : State(std::move(state)) {}
        bool Open() override { return true; }
        void Close() override {}
        void Send(std::span<const uint8_t> message) override
        {
            std::lock_guard guard(State->Lock);
            State->Heard.emplace_back(message.begin(), message.end());
        }

    private:
        std::shared_ptr<TState> State;
    };
    class TInPort : public TMidiInPort {
    public:
        TInPort(std::shared_ptr<TState> state, const TMidiClock &clock) : State(std::move(state)), Clock(clock) {}
        // Without this, a port destroyed while open would leave Play with a pointer to a receiver
        // that may be gone.
        ~TInPort() override { Close(); }
        bool Open(TMidiInReceiver &receiver) override
        {
            std::lock_guard guard(State->Lock);
            // There is one receiver slot, so a later Open takes the place of an earlier one. The
            // clock is kept by address and must outlive the port.
            State->Receiver = &receiver;
            State->Clock = &Clock;
            return true;
        }
        void Close() override
        {
            std::lock_guard guard(State->Lock);
            // Clearing Receiver is enough to stop Play, which tests it before it touches Clock.
            State->Receiver = nullptr;
        }

    private:
        std::shared_ptr<TState> State;
        const TMidiClock &Clock;
    };
    std::shared_ptr<TState> State;
};

#ifdef SONAVIA_ALSA_PEER
// The child process: it prints "ready" once its ports exist, then one line
// "in <hex bytes>" for each message arriving; a line "send <hex bytes>" on
// its input sends that message.
class TAlsaPeer : public TMidiPeer {
public:
    ~TAlsaPeer() override { Stop(); }

    std::string Kind() const override { return "alsa"; }
    std::string Unavailable() const override
    {
        return AlsaSequencerAvailable()
                   ? std::string()
                   : "no ALSA sequencer (/dev/snd/seq); load it with: modprobe snd-seq snd-seq-dummy";
    }
    void Configure(TMidiEngineOptions &options) override { options.UseAlsa = true; }
    bool Start() override
    {
        // Ends a child left from an earlier Start, so that one at most runs for each peer.
        Stop();
        Process = std::make_unique<QProcess>();
        // The child's error messages go to the test's own stderr, which leaves its stdout to the
        // protocol lines.
        Process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        Process->start(QStringLiteral(SONAVIA_ALSA_PEER), {QString::fromStdString(ClientName)});
        if (!Process->waitForStarted(5000))
            return false;
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 5000) {
            // Lines before "ready" are dropped. Once it is seen the ports exist, so the engine can
            // find them.
            if (Process->canReadLine() && Process->readLine().startsWith("ready"))
                return true;
            Process->waitForReadyRead(100);
        }
        return false;
    }
    void Stop() override
    {
        if (!Process)
            return;
        Process->write("quit\n");
        // Closing the channel gives the child an end of input, which ends it just as "quit" does.
        Process->closeWriteChannel();
        if (!Process->waitForFinished(3000))
            Process->kill();
        // After a kill this waits for the process to be gone before the QProcess is destroyed.
        Process->waitForFinished(1000);
        Process.reset();
    }
    TPeerMessages Heard(size_t count, std::chrono::milliseconds timeout) override
    {
        QElapsedTimer timer;
        timer.start();
        for (;;) {
            ReadLines();
            // After Stop there is no process to wait for, so what was received comes back at once.
            if (Received.size() >= count || timer.elapsed() >= timeout.count() || !Process)
                return Received;
            Process->waitForReadyRead(20);
        }
    }
    bool Play(std::span<const uint8_t> message) override
    {
        if (!Process)
            return false;
        QByteArray line("send");
        // Hex without leading zeros is enough, as the child reads numbers parted by blanks: 90 3c
        // 05 is sent as "send 90 3c 5".
        for (uint8_t byte : message)
            line += ' ' + QByteArray::number(byte, 16);
        line += '\n';
        Process->write(line);
        // True means the line was written to the child, not that the sequencer has delivered the
        // message.
        return Process->waitForBytesWritten(1000);
    }

private:
    void ReadLines()
    {
        while (Process && Process->canReadLine()) {
            // "in 90 3c 40" loses its first three characters and splits into three bytes. Lines of
            // another kind are skipped.
            const QByteArray line = Process->readLine().trimmed();
            if (!line.startsWith("in "))
                continue;
            std::vector<uint8_t> bytes;
            for (const QByteArray &hex : line.mid(3).split(' '))
                if (!hex.isEmpty())
                    bytes.push_back(uint8_t(hex.toUInt(nullptr, 16)));
            Received.push_back(std::move(bytes));
        }
    }
    std::unique_ptr<QProcess> Process;
    TPeerMessages Received;
};
#endif
