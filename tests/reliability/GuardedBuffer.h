// A caller's text buffer with canary regions on both sides. The fault and fuzz
// tests hand exports a buffer of exactly the capacity they announce; any unit
// written outside it shows in the canaries, and under AddressSanitizer the
// canaries are also poisoned, so that a stray read or write stops at the faulty
// instruction instead of being found afterwards.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QIM_GUARD_POISON 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(QIM_GUARD_POISON)
#define QIM_GUARD_POISON 1
#endif
#ifdef QIM_GUARD_POISON
#include <sanitizer/asan_interface.h>
#endif

namespace qimtest {

class GuardedBuffer {
public:
    static constexpr char16_t kCanary = u'\xC3A5';
    static constexpr char16_t kFill = u'\xBEEF';
    static constexpr size_t kCanaryUnits = 64;

    // A buffer of `capacity` units (0 for none) filled with kFill, or with `text`
    // as far as it fits (no terminator is added: the caller decides).
    explicit GuardedBuffer(size_t capacity, std::u16string_view text = {})
        : capacity_(capacity)
    {
        // The buffer ends on an 8-byte boundary so that the poisoned canary after
        // it starts exactly at its end.
        lead_ = kCanaryUnits + (4 - capacity % 4) % 4;
        storage_.assign(lead_ + capacity + kCanaryUnits + 4, kCanary);
        std::fill_n(data(), capacity, kFill);
        std::copy_n(text.data(), std::min(text.size(), capacity), data());
        Poison(true);
    }
    ~GuardedBuffer() { Poison(false); }
    GuardedBuffer(const GuardedBuffer&) = delete;
    GuardedBuffer& operator=(const GuardedBuffer&) = delete;

    char16_t* data() { return storage_.data() + lead_; }
    const char16_t* data() const { return storage_.data() + lead_; }
    size_t capacity() const { return capacity_; }

    // True when no unit before or after the buffer changed.
    bool CanariesIntact() const
    {
        Poison(false);
        const auto intact = [](const char16_t* from, const char16_t* to) {
            return std::all_of(from, to, [](char16_t c) { return c == kCanary; });
        };
        const bool ok = intact(storage_.data(), data()) &&
                        intact(data() + capacity_, storage_.data() + storage_.size());
        Poison(true);
        return ok;
    }

    // The buffer's units, all of them.
    std::u16string Units() const { return std::u16string(data(), capacity_); }

    // The text before the first terminator; *terminated tells whether there is one.
    std::u16string Text(bool* terminated) const
    {
        const char16_t* end = std::find(data(), data() + capacity_, u'\0');
        *terminated = end != data() + capacity_;
        return std::u16string(data(), end);
    }

private:
    void Poison(bool on) const
    {
#ifdef QIM_GUARD_POISON
        const char16_t* base = storage_.data();
        const size_t leadBytes = lead_ * sizeof(char16_t);
        const size_t tailBytes = (storage_.size() - lead_ - capacity_) * sizeof(char16_t);
        if (on) {
            ASAN_POISON_MEMORY_REGION(base, leadBytes);
            ASAN_POISON_MEMORY_REGION(base + lead_ + capacity_, tailBytes);
        } else {
            ASAN_UNPOISON_MEMORY_REGION(base, leadBytes);
            ASAN_UNPOISON_MEMORY_REGION(base + lead_ + capacity_, tailBytes);
        }
#else
        (void)on;
#endif
    }

    size_t capacity_;
    size_t lead_;
    std::vector<char16_t> storage_;
};

}  // namespace qimtest
