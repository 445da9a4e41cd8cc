#include "song/events/eventpool.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <memory>
#include <functional>
#include <cstdlib>
#include <mutex>
#include <new>
#include <vector>

#include <sys/mman.h>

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
size_t Available(size_t) { return 0; }
void Reserve(std::initializer_list<TDemand>) {}

#else

namespace {

constexpr size_t Grain = 8;
constexpr size_t Classes = 64;   // freeSlots of 8, 16, ... 512 bytes
constexpr size_t BlockSize = 64 * 1024;

size_t ClassOf(size_t size) { return (size + Grain - 1) / Grain - 1; }
size_t SlotSize(size_t c) { return (c + 1) * Grain; }

// Sorts addresses that lie close together, the highest first, by marking
// each in a bitmap of the grains between the lowest and the highest and
// reading the marks back: one pass each way instead of a radix sort's
// scattering. False, with the addresses as they were, when the bitmap would
// take more words than there are addresses, when there is no memory for it,
// or when an address comes twice.
bool OrderByBitmap(void **freeSlots, size_t count, uintptr_t lo, uintptr_t hi)
{
    const size_t words = (hi - lo) / Grain / 64 + 1;
    if (words > count)
        return false;
    std::unique_ptr<uint64_t[]> marks(new (std::nothrow) uint64_t[words]());
    if (!marks)
        return false;
    for (size_t i = 0; i < count; ++i) {
        const size_t grain = (reinterpret_cast<uintptr_t>(freeSlots[i]) - lo) / Grain;
        const uint64_t bit = uint64_t(1) << (grain % 64);
        if (marks[grain / 64] & bit)
            return false;
        marks[grain / 64] |= bit;
    }
    size_t out = 0;
    for (size_t w = words; w-- > 0;)
        for (uint64_t word = marks[w]; word != 0;) {
            const int b = 63 - std::countl_zero(word);
            word &= ~(uint64_t(1) << b);
            freeSlots[out++] = reinterpret_cast<void *>(lo + (w * 64 + size_t(b)) * Grain);
        }
    return true;
}

// Sorts the addresses, the highest first (the lowest is taken first): by a
// bitmap where they lie close together, else by radix on their distance from
// the highest; without memory for the work area they stay as they are.
void OrderByAddress(void **freeSlots, size_t count)
{
    uintptr_t lo = UINTPTR_MAX, hi = 0;
    for (size_t i = 0; i < count; ++i) {
        auto a = reinterpret_cast<uintptr_t>(freeSlots[i]);
        lo = std::min(lo, a);
        hi = std::max(hi, a);
    }
    if (OrderByBitmap(freeSlots, count, lo, hi))
        return;
    const int bits = std::bit_width((hi - lo) / Grain);
    std::unique_ptr<void *[]> work(new (std::nothrow) void *[count]);
    if (!work)
        return;
    constexpr int Digit = 12;
    void **from = freeSlots, **to = work.get();
    for (int shift = 0; shift < bits; shift += Digit) {
        std::array<size_t, (1u << Digit) + 1> at{};
        auto key = [hi, shift](void *slot) {
            return ((hi - reinterpret_cast<uintptr_t>(slot)) / Grain >> shift) & ((1u << Digit) - 1);
        };
        for (size_t i = 0; i < count; ++i)
            ++at[key(from[i]) + 1];
        for (size_t k = 1; k < at.size(); ++k)
            at[k] += at[k - 1];
        for (size_t i = 0; i < count; ++i)
            to[at[key(from[i])]++] = from[i];
        std::swap(from, to);
    }
    if (from != freeSlots)
        std::copy(from, from + count, freeSlots);
}

// Puts addresses that came back as runs, each highest first and all apart
// (lists freed one after another, each last to first), in order by moving
// the runs whole. A run ends where the next address is higher or lies
// farther below than a list's neighbouring slots do, so that a list whose
// slots came from blocks far apart makes a run per block. False, with the
// addresses as they were, when they are not made so or form too many runs.
bool OrderRuns(void **&freeSlots, size_t count, size_t capacity)
{
    constexpr uintptr_t MaxStep = 128 * Grain;
    const size_t maxRuns = std::max<size_t>(256, count / 16);
    const auto at = [freeSlots](size_t i) { return reinterpret_cast<uintptr_t>(freeSlots[i]); };
    struct TRun {
        uintptr_t High, Low;
        size_t Begin, End;
    };
    std::vector<TRun> runs;
    try {
        runs.reserve(std::min<size_t>(maxRuns, 4096));
        size_t begin = 0;
        for (size_t i = 1; i <= count; ++i)
            if (i == count || at(i) > at(i - 1) || at(i - 1) - at(i) > MaxStep) {
                if (runs.size() == maxRuns)
                    return false;
                runs.push_back({at(begin), at(i - 1), begin, i});
                begin = i;
            }
    } catch (const std::bad_alloc &) {
        return false;
    }
    std::sort(runs.begin(), runs.end(), [](const TRun &a, const TRun &b) { return a.High > b.High; });
    for (size_t k = 0; k + 1 < runs.size(); ++k)
        if (runs[k].Low < runs[k + 1].High)
            return false;
    // The runs go to a stack of the same capacity, which takes the old one's place.
    auto ordered = static_cast<void **>(std::malloc(capacity * sizeof(void *)));
    if (!ordered)
        return false;
    void **to = ordered;
    for (const TRun &run : runs)
        to = std::copy(freeSlots + run.Begin, freeSlots + run.End, to);
    std::free(freeSlots);
    freeSlots = ordered;
    return true;
}

// The free freeSlots of one size: a stack of addresses, so that taking a slot
// reads the stack and not the slot (a slot freed long ago is far from the
// processor). After many freeSlots came back in no order (a list built in random
// order was freed), the stack is put in address order again, so that a list
// built next lies in memory in its own order; slots that came back as runs
// (lists freed one after another) are ordered by moving the runs.
struct SlotStack {
    void **freeSlots = nullptr;
    size_t count = 0;
    size_t capacity = 0;
    size_t pushed = 0;   // since the stack was last in address order

    void Push(void *slot) {
        if (count == capacity)
            Grow();
        freeSlots[count++] = slot;
        ++pushed;
    }
    void *Pop() {
        if (pushed >= 4096 && pushed * 2 >= count) [[unlikely]]   // sorting costs O(1) per slot pushed
            Order();
        return freeSlots[--count];
    }
    [[gnu::noinline]] void Order() {
        // A list freed first to last gave its slots back in address
        // order: turning them round is enough.
        if (std::is_sorted(freeSlots, freeSlots + count))
            std::reverse(freeSlots, freeSlots + count);
        else if (!std::is_sorted(freeSlots, freeSlots + count, std::greater<>()) &&
                 !OrderRuns(freeSlots, count, capacity))
            OrderByAddress(freeSlots, count);
        pushed = 0;
    }
    [[gnu::noinline]] void Grow() {
        size_t wanted = capacity ? capacity * 2 : 1024;
        auto grown = static_cast<void **>(std::realloc(freeSlots, wanted * sizeof(void *)));
        if (!grown)
            throw std::bad_alloc();
        freeSlots = grown;
        capacity = wanted;
    }
};

constexpr size_t RegionGrain = 2 * 1024 * 1024;   // a large page

// Fresh memory of at least the given size, a multiple of RegionGrain, mapped
// on a large-page boundary; when ready, large pages are asked for and filled
// by the system at once, else pages come as they are first touched. Null
// when the system has none.
char *MapRegion(size_t bytes, bool ready)
{
    void *mapped = mmap(nullptr, bytes + RegionGrain, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    const auto base = reinterpret_cast<uintptr_t>(mapped);
    const uintptr_t aligned = (base + RegionGrain - 1) & ~uintptr_t(RegionGrain - 1);
    if (aligned > base)
        munmap(mapped, aligned - base);
    if (const uintptr_t tail = base + bytes + RegionGrain - (aligned + bytes); tail > 0)
        munmap(reinterpret_cast<void *>(aligned + bytes), tail);
    char *region = reinterpret_cast<char *>(aligned);
    if (!ready)
        return region;
    // Where the system does not take a request, the pages come on first
    // touch as before (large pages at a time where it gives them).
#ifdef MADV_HUGEPAGE
    madvise(region, bytes, MADV_HUGEPAGE);
#endif
#ifdef MADV_POPULATE_WRITE
    madvise(region, bytes, MADV_POPULATE_WRITE);
#endif
    return region;
}

// What every thread shares: the regions blocks are cut from, and the free
// slots of ended threads.
struct Shared {
    std::mutex lock;
    char *regionNext = nullptr;   // the rest of the current region
    char *regionEnd = nullptr;
    std::array<std::vector<void *>, Classes> spare;

    // A block of BlockSize bytes; null when the system has no memory.
    char *TakeBlock() {
        if (size_t(regionEnd - regionNext) < BlockSize && !NewRegion(RegionGrain))
            return nullptr;
        char *block = regionNext;
        regionNext += BlockSize;
        return block;
    }
    // The rest of the current region stays unused. A small reservation (a
    // short song read) takes its pages as it touches them: filling a large
    // page would cost more than reading such a song.
    bool NewRegion(size_t bytes) {
        const bool ready = bytes >= RegionGrain / 2;
        bytes = (bytes + RegionGrain - 1) / RegionGrain * RegionGrain;
        char *region = MapRegion(bytes, ready);
        if (!region)
            return false;
        regionNext = region;
        regionEnd = region + bytes;
        return true;
    }
};
Shared &TheShared()
{
    static Shared *shared = new Shared;   // outlives the threads that end after main
    return *shared;
}

// The per-thread stacks, trivially destructible so that reaching them costs
// no guard; Owner hands them on when the thread ends.
struct Local {
    std::array<SlotStack, Classes> free{};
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
            std::vector<void *> &spare = shared.spare[c];
            SlotStack &stack = local.free[c];
            spare.insert(spare.end(), stack.freeSlots, stack.freeSlots + stack.count);
            for (char *p = local.bump[c]; p && p + SlotSize(c) <= local.bumpEnd[c]; p += SlotSize(c))
                spare.push_back(p);
            std::free(stack.freeSlots);
            stack = SlotStack();
            local.bump[c] = local.bumpEnd[c] = nullptr;
        }
    }
};

[[gnu::noinline]] void EnsureOwner()
{
    thread_local Owner owner;
    (void)owner;
    local.registered = true;
}

// Kept out of line, so that taking a slot costs a few instructions.
[[gnu::noinline]] void *Refill(size_t c)
{
    if (!local.registered)
        EnsureOwner();
    Shared &shared = TheShared();
    std::lock_guard guard(shared.lock);
    std::vector<void *> &spare = shared.spare[c];
    if (!spare.empty()) {   // the freeSlots of an ended thread
        SlotStack &stack = local.free[c];
        for (void *slot : spare)
            stack.Push(slot);
        spare.clear();
        return stack.Pop();
    }
    char *block = shared.TakeBlock();
    if (!block)
        throw std::bad_alloc();
    local.bump[c] = block + SlotSize(c);
    local.bumpEnd[c] = block + BlockSize;
    return block;
}

}   // namespace

void *Allocate(size_t size)
{
    if (size > Grain * Classes) [[unlikely]]
        return ::operator new(size);
    size_t c = ClassOf(size);
    SlotStack &stack = local.free[c];
    if (stack.count > 0)
        return stack.Pop();
    char *p = local.bump[c];
    if (p && p + SlotSize(c) <= local.bumpEnd[c]) [[likely]] {
        local.bump[c] = p + SlotSize(c);
        return p;
    }
    return Refill(c);
}

size_t Available(size_t size)
{
    if (size == 0 || size > Grain * Classes)
        return 0;
    const size_t c = ClassOf(size);
    const size_t inBlock = local.bump[c] ? size_t(local.bumpEnd[c] - local.bump[c]) / SlotSize(c) : 0;
    return local.free[c].count + inBlock;
}

void Reserve(std::initializer_list<TDemand> demands)
{
    size_t bytes = 0;
    for (const TDemand &d : demands) {
        if (d.Size == 0 || d.Size > Grain * Classes)
            continue;
        const size_t free = Available(d.Size);
        if (d.Count > free)
            bytes += (d.Count - free) * SlotSize(ClassOf(d.Size)) + BlockSize;   // a part-used block per size
    }
    if (bytes == 0)
        return;
    Shared &shared = TheShared();
    std::lock_guard guard(shared.lock);
    if (size_t(shared.regionEnd - shared.regionNext) < bytes)
        shared.NewRegion(bytes);
}

namespace {

// A free slot the stack has no room for: the stack grows first.
[[gnu::noinline]] void FreeGrowing(SlotStack &stack, void *slot) noexcept
{
    if (!local.registered)
        EnsureOwner();
    if (stack.count == stack.capacity) {
        try {
            stack.Grow();
        } catch (const std::bad_alloc &) {
            return;   // no room to note the slot: it stays unused
        }
    }
    stack.freeSlots[stack.count++] = slot;
    ++stack.pushed;
}

}   // namespace

void Free(void *slot, size_t size) noexcept
{
    if (!slot)
        return;
    if (size > Grain * Classes) [[unlikely]] {
        ::operator delete(slot);
        return;
    }
    SlotStack &stack = local.free[ClassOf(size)];
    if (stack.count == stack.capacity || !local.registered) [[unlikely]] {
        FreeGrowing(stack, slot);
        return;
    }
    stack.freeSlots[stack.count++] = slot;
    ++stack.pushed;
}

#endif

}   // namespace EventPool
