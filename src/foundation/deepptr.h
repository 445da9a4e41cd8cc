#pragma once
// An owning pointer whose constness follows its owner's: a const owner
// reaches only a const object. Otherwise a unique_ptr.
#include <cstddef>
#include <memory>
#include <utility>

template <class T>
class TDeepPtr {
public:
    TDeepPtr() = default;
    TDeepPtr(std::nullptr_t) {}
    TDeepPtr(std::unique_ptr<T> owned) : owned_(std::move(owned)) {}
    TDeepPtr &operator=(std::unique_ptr<T> owned)
    {
        owned_ = std::move(owned);
        return *this;
    }

    T *get() { return owned_.get(); }
    const T *get() const { return owned_.get(); }
    T *operator->() { return owned_.get(); }
    const T *operator->() const { return owned_.get(); }
    T &operator*() { return *owned_; }
    const T &operator*() const { return *owned_; }
    explicit operator bool() const { return owned_ != nullptr; }
    friend bool operator==(const TDeepPtr &p, std::nullptr_t) { return p.owned_ == nullptr; }
    void reset() { owned_.reset(); }
    // The object handed on; this is empty afterwards.
    std::unique_ptr<T> Take() { return std::move(owned_); }
    // Trades objects with a plain owner (an undo record's).
    void Swap(std::unique_ptr<T> &other) { owned_.swap(other); }

private:
    std::unique_ptr<T> owned_;
};
