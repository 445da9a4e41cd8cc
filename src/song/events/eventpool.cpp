#include "song/events/eventpool.h"

#include <array>
#include <mutex>
#include <new>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define SONAVIA_POOL_OFF 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SONAVIA_POOL_OFF 1
#endif
#endif

namespace EventPool {

#ifdef SONAVIA_POOL_OFF

void *Allocate(size_t size) { return ::operator new(size); }
void Free(void *slot, size_t) noexcept { ::operator delete(slot); }

#else

namespace {

constexpr size_t Grain = 8;
constexpr size_t Classes = 32;   // slots of 8, 16, ... 256 bytes
constexpr size_t BlockSize = 64 * 1024;

struct FreeSlot {
    FreeSlot *next;
};

size_t ClassOf(size_t size) { return (size + Grain - 1) / Grain - 1; }
size_t SlotSize(size_t c) { return (c + 1) * Grain; }

// What every thread shares: the blocks and the slots of ended threads.
struct Shared {
    std::mutex lock;
    std::vector<void *> blocks;   // kept for the program's life
    std::array<FreeSlot *, Classes> spare{};
};
Shared &TheShared()
{
    static Shared *shared = new Shared;   // outlives the threads that end after main
    return *shared;
}

// The per-thread lists, trivially destructible so that reaching them costs
// no guard; Owner hands them on when the thread ends.
struct Local {
    std::array<FreeSlot *, Classes> free{};
    std::array<char *, Classes> bump{};
    std::array<char *, Classes> bumpEnd{};
    bool registered = false;
};
thread_local Local local;

struct Owner {
    ~Owner() {
        Shared &shared = TheShared();
        std::lock_guard guard(shared.lock);
        for (size_t c = 0; c < Classes; ++c) {
            for (char *p = local.bump[c]; p && p + SlotSize(c) <= local.bumpEnd[c]; p += SlotSize(c)) {
                auto slot = reinterpret_cast<FreeSlot *>(p);
                slot->next = local.free[c];
                local.free[c] = slot;
            }
            while (FreeSlot *slot = local.free[c]) {
                local.free[c] = slot->next;
                slot->next = shared.spare[c];
                shared.spare[c] = slot;
            }
            local.bump[c] = local.bumpEnd[c] = nullptr;
        }
    }
};

void EnsureOwner()
{
    thread_local Owner owner;
    (void)owner;
    local.registered = true;
}

void *Refill(size_t c)
{
    if (!local.registered)
        EnsureOwner();
    Shared &shared = TheShared();
    std::lock_guard guard(shared.lock);
    if (FreeSlot *slot = shared.spare[c]) {   // the slots of an ended thread
        shared.spare[c] = nullptr;
        local.free[c] = slot->next;
        return slot;
    }
    char *block = static_cast<char *>(::operator new(BlockSize));
    shared.blocks.push_back(block);
    local.bump[c] = block + SlotSize(c);
    local.bumpEnd[c] = block + BlockSize;
    return block;
}

}   // namespace

void *Allocate(size_t size)
{
    if (size > Grain * Classes)
        return ::operator new(size);
    size_t c = ClassOf(size);
    if (FreeSlot *slot = local.free[c]) {
        local.free[c] = slot->next;
        __builtin_prefetch(slot->next, 1);   // the next request reads it
        return slot;
    }
    char *p = local.bump[c];
    if (p && p + SlotSize(c) <= local.bumpEnd[c]) {
        local.bump[c] = p + SlotSize(c);
        return p;
    }
    return Refill(c);
}

void Free(void *slot, size_t size) noexcept
{
    if (!slot)
        return;
    if (size > Grain * Classes) {
        ::operator delete(slot);
        return;
    }
    if (!local.registered)
        EnsureOwner();
    size_t c = ClassOf(size);
    auto s = static_cast<FreeSlot *>(slot);
    s->next = local.free[c];
    local.free[c] = s;
}

#endif

}   // namespace EventPool
