// A small process-wide table of values that depend only on the temperature
// and on a few constants of a line: computed once per key, read by the solver's
// evaluations at an unchanged temperature with a few loads instead of an exp,
// a pow or a log.
//
// The table takes no lock and no thread-local storage (whose every access in a
// shared library is a call): each entry is a sequence lock, read by comparing
// its counter before and after. A reader that finds another key, or meets a
// write in progress, computes the values itself (and offers them to the
// table); a writer that meets another writer leaves the entry to it. The values
// are pure functions of the key, so every reader gets the same bits either way.
#pragma once

#include <atomic>
#include <bit>
#include <cstdint>

namespace qimtra {

// Keys: key[0] holds the bits of the single-precision TK, the others the bits
// of doubles. Entries are chosen by TK and key[Keys - 1].
template <int Keys, int Values, unsigned Entries = 16>
class TemperatureTable {
    static_assert(Entries == 16, "Index gives four bits");

public:
    using Key = uint64_t[Keys];
    using Result = double[Values];

    // The values kept for `key`; false when the entry holds another key or is
    // being written.
    [[gnu::always_inline]] bool Find(const Key& key, Result& values) const
    {
        const Entry& e = entries_[Index(key)];
        const uint32_t before = e.sequence.load(std::memory_order_acquire);
        uint64_t differs = 0;
        for (int k = 0; k < Keys; ++k)
            differs |= e.key[k].load(std::memory_order_relaxed) ^ key[k];
        uint64_t bits[Values];
        for (int v = 0; v < Values; ++v)
            bits[v] = e.value[v].load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        if (differs != 0 || (before & 1u) != 0 || e.sequence.load(std::memory_order_relaxed) != before) [[unlikely]]
            return false;
        for (int v = 0; v < Values; ++v)
            values[v] = std::bit_cast<double>(bits[v]);
        return true;
    }

    // Keeps `values` for `key` unless another writer is at work in the entry.
    void Offer(const Key& key, const Result& values)
    {
        Entry& e = entries_[Index(key)];
        uint32_t sequence = e.sequence.load(std::memory_order_relaxed);
        if ((sequence & 1u) != 0 ||
            !e.sequence.compare_exchange_strong(sequence, sequence + 1, std::memory_order_relaxed))
            return;
        std::atomic_thread_fence(std::memory_order_release);
        for (int k = 0; k < Keys; ++k)
            e.key[k].store(key[k], std::memory_order_relaxed);
        for (int v = 0; v < Values; ++v)
            e.value[v].store(std::bit_cast<uint64_t>(values[v]), std::memory_order_relaxed);
        e.sequence.store(sequence + 2, std::memory_order_release);
    }

private:
    struct Entry {
        std::atomic<uint32_t> sequence{0};
        // An empty entry holds bits as TK that no float widened to 64 bits has.
        std::atomic<uint64_t> key[Keys] = {~uint64_t{0}};
        std::atomic<uint64_t> value[Values] = {};
    };

    [[gnu::always_inline]] static unsigned Index(const Key& key)
    {
        const uint32_t mixed =
            (static_cast<uint32_t>(key[0]) ^ static_cast<uint32_t>(key[Keys - 1] >> 32)) * 0x9E3779B1u;
        return mixed >> 28;
    }

    Entry entries_[Entries];
};

// The bits of TK and of a double, as table keys.
inline uint64_t KeyOf(float TK_K) { return std::bit_cast<uint32_t>(TK_K); }
inline uint64_t KeyOf(double value) { return std::bit_cast<uint64_t>(value); }

}  // namespace qimtra
