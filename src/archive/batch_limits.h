#pragma once
// Caps on what one batch call may produce, so a small request (many requests for one large
// entry, or a crafted sprite with huge frames) cannot make an answer of gigabytes. What
// does not fit any more becomes that request's failure record; the rest is answered.

#include <atomic>
#include <cstdint>
#include <string>

namespace morvask::archive {

struct BatchLimits {
#ifdef MORVASK_FUZZ_CAPS
    uint64_t max_answer_bytes = uint64_t(4) << 20;
    uint64_t max_pixels = uint64_t(1) << 20;
#else
    uint64_t max_answer_bytes = uint64_t(256) << 20;  // entry bytes of one extraction batch
    uint64_t max_pixels = uint64_t(32) << 20;         // decoded pixels of one render or thumbnail batch
#endif
};

// A share of a batch's cap, taken by the requests as they run (from any worker thread).
class BatchBudget {
public:
    explicit BatchBudget(uint64_t limit) : limit_(limit) {}
    uint64_t limit() const { return limit_; }
    // Takes `amount` when it still fits; false (and nothing taken) otherwise.
    bool take(uint64_t amount) {
        uint64_t used = used_.load();
        do {
            if (amount > limit_ - used) return false;
        } while (!used_.compare_exchange_weak(used, used + amount));
        return true;
    }

private:
    const uint64_t limit_;
    std::atomic<uint64_t> used_{0};
};

inline std::string batch_pixels_text(uint64_t limit) {
    return "Batch pixel limit reached: the requests of this call together may decode at most " +
           std::to_string(limit) + " pixels";
}
inline std::string batch_bytes_text(uint64_t limit) {
    return "Batch size limit reached: the entries of this call together may hold at most " + std::to_string(limit) +
           " bytes";
}

}  // namespace morvask::archive
