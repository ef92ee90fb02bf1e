#pragma once

#include <exception>
#include <mutex>
#include <utility>

// A mutex around a value that breaks for good when a holder leaves by an exception: the value
// may then be half-changed, so every later lock reports the break instead of handing it out.
template <class T>
class BreakableMutex {
  public:
    class Guard {
      public:
        explicit Guard(BreakableMutex& owner)
            : owner_(&owner), lock_(owner.mutex_), exceptions_(std::uncaught_exceptions()) {}
        Guard(Guard&&) noexcept = default;
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
        Guard& operator=(Guard&&) = delete;
        ~Guard() {
            if (lock_.owns_lock() && std::uncaught_exceptions() > exceptions_) {
                owner_->broken_ = true;
            }
        }

        // False when an earlier holder broke the mutex; the value must not be used then.
        bool usable() const { return !owner_->broken_; }
        T& operator*() const { return owner_->value_; }
        T* operator->() const { return &owner_->value_; }

      private:
        BreakableMutex* owner_;
        std::unique_lock<std::mutex> lock_;
        int exceptions_;
    };

    BreakableMutex() = default;
    explicit BreakableMutex(T value) : value_(std::move(value)) {}
    BreakableMutex(const BreakableMutex&) = delete;
    BreakableMutex& operator=(const BreakableMutex&) = delete;

    Guard lock() { return Guard(*this); }

  private:
    std::mutex mutex_;
    bool broken_ = false; // written and read only under `mutex_`
    T value_{};
};
