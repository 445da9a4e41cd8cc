#include "layout/layoutstore.h"

#include <sys/mman.h>

#include <cassert>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SONAVIA_STORE_POISON 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define SONAVIA_STORE_POISON 1
#endif
#ifdef SONAVIA_STORE_POISON
#include <sanitizer/asan_interface.h>
#define STORE_POISON(at, bytes) ASAN_POISON_MEMORY_REGION(at, bytes)
#define STORE_UNPOISON(at, bytes) ASAN_UNPOISON_MEMORY_REGION(at, bytes)
#else
#define STORE_POISON(at, bytes) ((void)(at), (void)(bytes))
#define STORE_UNPOISON(at, bytes) ((void)(at), (void)(bytes))
#endif

namespace {

thread_local TLayoutStore *CurrentStore = nullptr;

// Before each object: the store it came from (nil: the heap).
struct alignas(16) TStoredHeader {
    TLayoutStore *Store;
};
static_assert(sizeof(TStoredHeader) == 16);

// The slabs of stores gone, kept mapped for the next stores: a layout made
// after another (a score laid out again, a page laid out alone) takes them
// without mapping pages afresh, and a store let go unmaps nothing (each unmap
// flushes the address caches of every processor). Up to a few layouts' worth;
// they go with the process.
class TSpareSlabs {
public:
    static constexpr size_t Kept = 64;
    TSpareSlabs() { slabs_.reserve(Kept); }
    std::byte *Take()
    {
        const std::lock_guard lock(mutex_);
        if (slabs_.empty())
            return nullptr;
        std::byte *slab = slabs_.back();
        slabs_.pop_back();
        return slab;
    }
    bool Keep(std::byte *slab)
    {
        const std::lock_guard lock(mutex_);
        if (slabs_.size() >= Kept)
            return false;
        slabs_.push_back(slab);
        return true;
    }

private:
    std::mutex mutex_;
    std::vector<std::byte *> slabs_;
};

TSpareSlabs &SpareSlabs()
{
    // Never destroyed: a store may outlive the static objects.
    static TSpareSlabs *const spare = new TSpareSlabs;
    return *spare;
}

} // namespace

TLayoutStore::~TLayoutStore()
{
    // An object left alive would go back to a store that is gone.
    assert(live_ == 0);
    for (std::byte *slab : slabs_) {
        STORE_UNPOISON(slab, SlabBytes);
        if (!SpareSlabs().Keep(slab))
            munmap(slab, SlabBytes);
    }
}

std::byte *TLayoutStore::NewSlab()
{
    if (std::byte *spare = SpareSlabs().Take())
        return spare;
    // Mapped with its pages present: a layout step fills a slab at once, and
    // one call costs far less than a fault on each page as it is first written.
    void *slab = mmap(nullptr, SlabBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (slab == MAP_FAILED)
        throw std::bad_alloc();
    return static_cast<std::byte *>(slab);
}

namespace {

// Held for a few instructions, and rarely wanted by two threads at once:
// a waiter yields rather than sleeps, so that letting go needs no wake-up.
class TStoreLock {
public:
    explicit TStoreLock(std::atomic_flag &flag) : flag_(flag)
    {
        while (flag_.test_and_set(std::memory_order_acquire))
            std::this_thread::yield();
    }
    ~TStoreLock() { flag_.clear(std::memory_order_release); }
    TStoreLock(const TStoreLock &) = delete;
    TStoreLock &operator=(const TStoreLock &) = delete;

private:
    std::atomic_flag &flag_;
};

} // namespace

TLayoutStore::TUse::TUse(TLayoutStore *store) : previous_(CurrentStore) { CurrentStore = store; }

TLayoutStore::TUse::~TUse() { CurrentStore = previous_; }

void *TLayoutStore::Make(size_t size)
{
    const size_t block = (size + sizeof(TStoredHeader) + Granule - 1) / Granule * Granule;
    TLayoutStore *store = block <= Largest ? CurrentStore : nullptr;
    void *memory = store ? store->Take(block) : ::operator new(block);
    auto *header = static_cast<TStoredHeader *>(memory);
    header->Store = store;
    return header + 1;
}

void TLayoutStore::Free(void *object, size_t size)
{
    if (!object)
        return;
    auto *header = static_cast<TStoredHeader *>(object) - 1;
    const size_t block = (size + sizeof(TStoredHeader) + Granule - 1) / Granule * Granule;
    if (header->Store)
        header->Store->Give(header, block);
    else
        ::operator delete(header);
}

void *TLayoutStore::Take(size_t blockBytes)
{
    const TStoreLock lock(busy_);
    ++live_;
    void *&head = free_[blockBytes / Granule];
    if (head) {
        void *block = head;
        STORE_UNPOISON(block, blockBytes);
        head = *static_cast<void **>(block);
        // Blocks given back lie anywhere: the next one of the size is fetched
        // now, so that its link is in the cache when it is taken (a hint to
        // the processor that changes nothing).
        if (head)
            __builtin_prefetch(head, 1);
        return block;
    }
    if (size_t(end_ - cursor_) < blockBytes) {
        slabs_.reserve(slabs_.size() + 1);
        slabs_.push_back(NewSlab());
        cursor_ = slabs_.back();
        end_ = cursor_ + SlabBytes;
        STORE_POISON(cursor_, SlabBytes);
    }
    void *block = cursor_;
    cursor_ += blockBytes;
    STORE_UNPOISON(block, blockBytes);
    return block;
}

void TLayoutStore::Give(void *block, size_t blockBytes)
{
    const TStoreLock lock(busy_);
    --live_;
    void *&head = free_[blockBytes / Granule];
    *static_cast<void **>(block) = head;
    head = block;
    STORE_POISON(static_cast<std::byte *>(block) + sizeof(void *), blockBytes - sizeof(void *));
}
