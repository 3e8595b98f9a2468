#pragma once
// A value behind a lock that remembers when a holder left by exception. Later lockers
// are refused with kPoisonedLockText, so half-updated state is never used silently.

#include <atomic>
#include <exception>
#include <mutex>
#include <shared_mutex>
#include <utility>

#include "base/result.h"

namespace morvask {

inline constexpr const char* kPoisonedLockText = "poisoned lock: another task failed inside";

template <class T>
class PoisonableMutex {
public:
    class Guard {
    public:
        Guard(Guard&& other) noexcept
            : owner_(std::exchange(other.owner_, nullptr)), exceptions_(other.exceptions_) {}
        Guard& operator=(Guard&&) = delete;
        ~Guard() {
            if (!owner_) return;
            if (std::uncaught_exceptions() > exceptions_) owner_->poisoned_ = true;
            owner_->mutex_.unlock();
        }
        T& operator*() const { return owner_->value_; }
        T* operator->() const { return &owner_->value_; }

    private:
        friend class PoisonableMutex;
        explicit Guard(PoisonableMutex* owner) : owner_(owner), exceptions_(std::uncaught_exceptions()) {}
        PoisonableMutex* owner_;
        int exceptions_;
    };

    template <class... Args>
    explicit PoisonableMutex(Args&&... args) : value_(std::forward<Args>(args)...) {}

    // Waits for the lock; refuses it when a previous holder failed inside.
    Result<Guard> lock() {
        mutex_.lock();
        if (poisoned_) {
            mutex_.unlock();
            return make_error(kPoisonedLockText);
        }
        return Guard(this);
    }

    // Waits for the lock and hands it over even when poisoned (for clean-up paths).
    Guard lock_ignoring_poison() {
        mutex_.lock();
        return Guard(this);
    }

    bool poisoned() const { return poisoned_; }

private:
    std::mutex mutex_;
    std::atomic<bool> poisoned_{false};
    T value_;
};

// Reader/writer form: many readers or one writer. A writer that leaves by exception
// poisons the lock; readers cannot change the value and never poison it.
template <class T>
class PoisonableSharedMutex {
public:
    class ReadGuard {
    public:
        ReadGuard(ReadGuard&& other) noexcept : owner_(std::exchange(other.owner_, nullptr)) {}
        ReadGuard& operator=(ReadGuard&&) = delete;
        ~ReadGuard() { if (owner_) owner_->mutex_.unlock_shared(); }
        const T& operator*() const { return owner_->value_; }
        const T* operator->() const { return &owner_->value_; }

    private:
        friend class PoisonableSharedMutex;
        explicit ReadGuard(PoisonableSharedMutex* owner) : owner_(owner) {}
        PoisonableSharedMutex* owner_;
    };

    class WriteGuard {
    public:
        WriteGuard(WriteGuard&& other) noexcept
            : owner_(std::exchange(other.owner_, nullptr)), exceptions_(other.exceptions_) {}
        WriteGuard& operator=(WriteGuard&&) = delete;
        ~WriteGuard() {
            if (!owner_) return;
            if (std::uncaught_exceptions() > exceptions_) owner_->poisoned_ = true;
            owner_->mutex_.unlock();
        }
        T& operator*() const { return owner_->value_; }
        T* operator->() const { return &owner_->value_; }

    private:
        friend class PoisonableSharedMutex;
        explicit WriteGuard(PoisonableSharedMutex* owner)
            : owner_(owner), exceptions_(std::uncaught_exceptions()) {}
        PoisonableSharedMutex* owner_;
        int exceptions_;
    };

    template <class... Args>
    explicit PoisonableSharedMutex(Args&&... args) : value_(std::forward<Args>(args)...) {}

    Result<ReadGuard> read() {
        mutex_.lock_shared();
        if (poisoned_) {
            mutex_.unlock_shared();
            return make_error(kPoisonedLockText);
        }
        return ReadGuard(this);
    }

    Result<WriteGuard> write() {
        mutex_.lock();
        if (poisoned_) {
            mutex_.unlock();
            return make_error(kPoisonedLockText);
        }
        return WriteGuard(this);
    }

    bool poisoned() const { return poisoned_; }

private:
    std::shared_mutex mutex_;
    std::atomic<bool> poisoned_{false};
    T value_;
};

}  // namespace morvask
