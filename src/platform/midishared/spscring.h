#pragma once
// A bounded ring between one producer thread and one consumer thread,
// without locks: the producer writes a slot and then publishes it, the
// consumer reads a published slot and then frees it. A full ring refuses
// what is pushed; nothing ever waits.
#include <atomic>
#include <cstddef>
#include <utility>
#include <vector>

template <class T>
class TSpscRing {
public:
    // capacity: the number of entries the ring holds (rounded up to a power of two).
    explicit TSpscRing(size_t capacity) : Slots(RoundUp(capacity)), Mask(Slots.size() - 1) {}
    TSpscRing(const TSpscRing &) = delete;
    TSpscRing &operator=(const TSpscRing &) = delete;

    size_t Capacity() const { return Slots.size(); }

    // Producer: false, and value untouched, when the ring is full.
    bool Push(T &&value)
    {
        const size_t tail = Tail.load(std::memory_order_relaxed);
        if (tail - Head.load(std::memory_order_acquire) == Slots.size())
            return false;
        Slots[tail & Mask] = std::move(value);
        Tail.store(tail + 1, std::memory_order_release);
        return true;
    }
    bool Push(const T &value)
    {
        T copy = value;
        return Push(std::move(copy));
    }

    // Consumer: the oldest entry without taking it; nullptr when empty.
    T *Front()
    {
        const size_t head = Head.load(std::memory_order_relaxed);
        if (head == Tail.load(std::memory_order_acquire))
            return nullptr;
        return &Slots[head & Mask];
    }
    // Consumer: frees the entry Front returned.
    void PopFront() { Head.store(Head.load(std::memory_order_relaxed) + 1, std::memory_order_release); }
    // Consumer: false when empty.
    bool Pop(T &value)
    {
        T *front = Front();
        if (!front)
            return false;
        value = std::move(*front);
        PopFront();
        return true;
    }

    // Either side; a snapshot that may be out of date when it returns.
    bool Empty() const { return Head.load(std::memory_order_acquire) == Tail.load(std::memory_order_acquire); }
    // Only while neither side runs.
    void Clear() { Head.store(Tail.load()); }

private:
    static size_t RoundUp(size_t n)
    {
        size_t size = 1;
        while (size < n)
            size <<= 1;
        return size;
    }

    std::vector<T> Slots;
    size_t Mask;
    alignas(64) std::atomic<size_t> Head{0};   // next to read; written by the consumer
    alignas(64) std::atomic<size_t> Tail{0};   // next to write; written by the producer
};
