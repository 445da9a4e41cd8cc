#pragma once
// Pooled storage for the small objects a score's layout makes by the
// thousand: the bar notes of every voice bar, their note items and bar
// structures. A score's layout result owns one store; while a pass lays the
// score out (TLayoutStore::TUse on its thread), such objects come from the
// store's slabs and go back to its free lists, without the heap. Made with no
// store in use they come from the heap, as any object does. Each object
// remembers where it came from, so it may be freed anywhere, on any thread
// (a store takes and gives its blocks under a lock of its own); a store must
// outlive the objects made from it.
#include <array>
#include <atomic>
#include <cstddef>
#include <memory>
#include <vector>

class TLayoutStore {
public:
    TLayoutStore() = default;
    TLayoutStore(const TLayoutStore &) = delete;
    TLayoutStore &operator=(const TLayoutStore &) = delete;
    ~TLayoutStore();

    // While alive, objects made on this thread come from the store (nil: from
    // the heap).
    class TUse {
    public:
        explicit TUse(TLayoutStore *store);
        TUse(const TUse &) = delete;
        TUse &operator=(const TUse &) = delete;
        ~TUse();

    private:
        TLayoutStore *previous_;
    };

    // The slabs taken from the heap, and the objects alive in them.
    size_t BytesReserved() const { return slabs_.size() * SlabBytes; }
    size_t LiveObjects() const { return live_; }

    // For the classes stored here (see TLayoutStored).
    static void *Make(size_t size);
    static void Free(void *object, size_t size);

private:
    static constexpr size_t Granule = 16;           // also the header before each object
    static constexpr size_t Largest = 1024;         // larger objects come from the heap
    static constexpr size_t SlabBytes = 256 * 1024;
    static std::byte *NewSlab();
    void *Take(size_t blockBytes);
    void Give(void *block, size_t blockBytes);

    // Taken by a thread that takes or gives a block: a layout pass on several
    // threads gives each its own store, so the lock is rarely waited for.
    std::atomic_flag busy_;
    std::array<void *, Largest / Granule + 1> free_{};
    std::vector<std::byte *> slabs_;   // owned, mapped by NewSlab
    std::byte *cursor_ = nullptr;
    std::byte *end_ = nullptr;
    size_t live_ = 0;
};

// A base that stores the objects of the class in the store in use.
struct TLayoutStored {
    static void *operator new(size_t size) { return TLayoutStore::Make(size); }
    static void operator delete(void *object, size_t size) { TLayoutStore::Free(object, size); }
};
