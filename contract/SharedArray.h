// The host's shared arrays: a heap block with a 16-byte header (4 reserved
// bytes, a 32-bit reference count, the 64-bit element count) in front of the
// elements. A variable holds the address of the first element, or null for an
// empty array.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <type_traits>

struct SharedArrayHeader {
    int32_t Reserved;
    int32_t RefCount;  // negative: a block that is never freed
    int64_t Count;
};
static_assert(sizeof(SharedArrayHeader) == 16);

template <class T>
class SharedArray {
    static_assert(std::is_trivially_copyable_v<T>, "shared arrays hold plain records");

public:
    // A new zero-filled array with one reference; null for 0 elements.
    // Throws std::bad_alloc when the block cannot be had.
    static T* Create(int64_t count)
    {
        if (count < 0)
            throw std::length_error("negative shared-array length");
        if (count == 0)
            return nullptr;
        if (static_cast<uint64_t>(count) > (UINT64_MAX - sizeof(SharedArrayHeader)) / sizeof(T))
            throw std::bad_alloc();
        void* block = std::calloc(1, sizeof(SharedArrayHeader) + static_cast<size_t>(count) * sizeof(T));
        if (block == nullptr)
            throw std::bad_alloc();
        auto* header = static_cast<SharedArrayHeader*>(block);
        header->RefCount = 1;
        header->Count = count;
        return reinterpret_cast<T*>(header + 1);
    }

    static int64_t Count(const T* elements)
    {
        return elements == nullptr ? 0 : Header(elements)->Count;
    }

    static bool InRange(const T* elements, int64_t index)
    {
        return index >= 0 && index < Count(elements);
    }

    // Element access with a range check; throws std::out_of_range.
    static T& At(T* elements, int64_t index)
    {
        if (!InRange(elements, index))
            throw std::out_of_range("index " + std::to_string(index) + " outside a shared array of " +
                                    std::to_string(Count(elements)) + " elements");
        return elements[index];
    }

    // Drops one reference and sets the variable to null; the last one frees the block.
    static void Release(T*& elements)
    {
        if (elements == nullptr)
            return;
        SharedArrayHeader* header = Header(elements);
        elements = nullptr;
        if (header->RefCount < 0)
            return;
        if (--header->RefCount == 0)
            std::free(header);
    }

    // Gives the variable a fresh array of `count` zero elements.
    static void Reset(T*& elements, int64_t count)
    {
        Release(elements);
        elements = Create(count);
    }

private:
    static SharedArrayHeader* Header(const T* elements)
    {
        return reinterpret_cast<SharedArrayHeader*>(const_cast<T*>(elements)) - 1;
    }
};
