#pragma once

#include <mutex>
#include <utility>

namespace qvn {

/// A value that can be reached only while its mutex is held. Never hold it across a `co_await`.
template <class T>
class Guarded {
    template <class Value>
    class Locked {
    public:
        Locked(std::mutex& mutex, Value& value) : lock_(mutex), value_(value) {}
        Value& operator*() const { return value_; }
        Value* operator->() const { return &value_; }

    private:
        std::lock_guard<std::mutex> lock_;
        Value& value_;
    };

public:
    Guarded() = default;
    explicit Guarded(T value) : value_(std::move(value)) {}

    Locked<T> lock() { return {mutex_, value_}; }
    Locked<const T> lock() const { return {mutex_, value_}; }

    T copy() const { return *lock(); }

private:
    mutable std::mutex mutex_;
    T value_{};
};

}  // namespace qvn
