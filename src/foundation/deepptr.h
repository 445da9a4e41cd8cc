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
    template <class U>
    TDeepPtr(std::unique_ptr<U> owned) : owned_(std::move(owned)) {}
    TDeepPtr(TDeepPtr &&) noexcept = default;
    TDeepPtr &operator=(TDeepPtr &&) noexcept = default;
    TDeepPtr &operator=(std::unique_ptr<T> owned)
    {
        owned_ = std::move(owned);
        return *this;
    }
    TDeepPtr &operator=(std::nullptr_t)
    {
        owned_.reset();
        return *this;
    }

    T *get() { return owned_.get(); }
    const T *get() const { return owned_.get(); }
    T *operator->() { return owned_.get(); }
    const T *operator->() const { return owned_.get(); }
    T &operator*() { return *owned_; }
    const T &operator*() const { return *owned_; }
    explicit operator bool() const { return owned_ != nullptr; }
    void reset(T *object = nullptr) { owned_.reset(object); }
    T *release() { return owned_.release(); }
    void swap(TDeepPtr &other) noexcept { owned_.swap(other.owned_); }
    // Hands the object on as a unique_ptr.
    operator std::unique_ptr<T>() && { return std::move(owned_); }
    std::unique_ptr<T> &Owned() { return owned_; }

    friend bool operator==(const TDeepPtr &p, std::nullptr_t) { return p.owned_ == nullptr; }

private:
    std::unique_ptr<T> owned_;
};
