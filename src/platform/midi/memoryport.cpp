/*
 * Records sent messages in a log under a lock and passes injected ones straight to the receiver on
 * the injecting thread.
 */
#include "platform/midi/memoryport.h"

bool TMemoryMidiPort::Open()
{
    return true;
}

void TMemoryMidiPort::Close()
{
}

void TMemoryMidiPort::Send(std::span<const uint8_t> message)
{
    // Read before locking, so that waiting for the lock does not shift the time.
    const auto now = Clock.Now();
    {
        std::lock_guard guard(Lock);
        Log.push_back({now, std::vector<uint8_t>(message.begin(), message.end()), std::this_thread::get_id()});
    }
    // Notified after unlocking, so a woken waiter does not run into the held lock.
    Arrived.notify_all();
}

std::vector<TMidiLogEntry> TMemoryMidiPort::Entries() const
{
    std::lock_guard guard(Lock);
    return Log;
}

void TMemoryMidiPort::Clear()
{
    std::lock_guard guard(Lock);
    Log.clear();
}

bool TMemoryMidiPort::WaitForEntries(size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock guard(Lock);
    return Arrived.wait_for(guard, timeout, [&] { return Log.size() >= count; });
}

bool TMemoryMidiInPort::Open(TMidiInReceiver &receiver)
{
    std::lock_guard guard(Lock);
    Receiver = &receiver;
    return true;
}

void TMemoryMidiInPort::Close()
{
    std::lock_guard guard(Lock);
    Receiver = nullptr;
}

bool TMemoryMidiInPort::Inject(std::span<const uint8_t> message)
{
    return Inject(Clock.Now(), message);
}

bool TMemoryMidiInPort::Inject(TMidiClock::TTimePoint time, std::span<const uint8_t> message)
{
    std::lock_guard guard(Lock);
    if (!Receiver)
        return false;
    // Called under the lock: Close waits for a running delivery, and the receiver must not call
    // Inject or Close from here.
    Receiver->Received(time, message);
    return true;
}
