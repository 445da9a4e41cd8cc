#pragma once
// Memory for the timed entries and MIDI messages of the collections, the
// notes of edits and undo records, the notes' attributes and the items of
// the selections. A song holds up to millions of these small objects;
// instead of one heap block each they take fixed-size slots cut from 64 KiB
// blocks, one free list per size and thread, so that building and freeing a
// collection costs a few instructions per object.
//
// An object may be freed on another thread than the one that made it: the
// slot joins the freeing thread's list. A thread that ends hands its free
// slots to the other threads. Blocks stay with the program for reuse and are
// never given back to the system. Sizes above 512 bytes, and builds with the
// address sanitizer (which must see every object), use the ordinary heap.
//
// The blocks are cut from regions of fresh memory that the system hands over
// whole and ready (large pages where it has them) rather than page by page on
// first touch, which costs more than building the objects in them.
#include <cstddef>
#include <initializer_list>

namespace EventPool {

void *Allocate(size_t size);
void Free(void *slot, size_t size) noexcept;

// The objects of the size the calling thread can make without new memory.
size_t Available(size_t size);
// So many objects of a size about to be made (a reader that counted them).
struct TDemand {
    size_t Size;
    size_t Count;
};
// Makes room for the objects in one region, ready for use: what the calling
// thread has free of each size counts towards them. Without memory for the
// region nothing happens (the objects then take the usual way).
void Reserve(std::initializer_list<TDemand> demands);

}   // namespace EventPool

// Class-specific allocation through the pool for a class and those derived
// from it. The class needs a virtual destructor, so that the sized delete
// receives the size of the object's own class; slots are aligned to 8 bytes.
#define SONAVIA_POOLED_ALLOCATION                                                                                  \
    static void *operator new(size_t size) { return EventPool::Allocate(size); }                                  \
    static void operator delete(void *slot, size_t size) noexcept { EventPool::Free(slot, size); }
