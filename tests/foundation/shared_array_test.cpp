// The host's shared arrays: the 16-byte header in front of the elements, the
// range-checked access, and the reference count that frees the block.
#include <gtest/gtest.h>

#include <malloc.h>

#include <cstring>
#include <stdexcept>

#include "contract/SharedArray.h"
#include "contract/UtilTrU4.h"

namespace {

// The reference count is a 32-bit value and the element count a 64-bit one; both are read straight
// from memory so that the checks do not depend on SharedArray's own code.
int32_t RefCountOf(const void* elements) { return *reinterpret_cast<const int32_t*>(static_cast<const char*>(elements) - 12); }
int64_t CountOf(const void* elements) { return *reinterpret_cast<const int64_t*>(static_cast<const char*>(elements) - 8); }

// A block laid out by hand the way the host makes one.
struct HandMadeBlock {
    // The fields fall at offsets 0, 4, 8 and 16. Seen from the elements at 16, refCount is at 4,
    // which is -12, and count is at 8, which is -8.
    int32_t reserved = 0;
    int32_t refCount;
    int64_t count = 3;
    double elements[3] = {1.5, 2.5, 3.5};
};
// If the elements moved, SharedArray would read its header from the wrong bytes of this block.
static_assert(offsetof(HandMadeBlock, elements) == 16);

}  // namespace

TEST(SharedArray, HeaderHoldsCountAtMinus8AndReferenceCountAtMinus12)
{
    double* vector = SharedArray<double>::Create(5);
    ASSERT_NE(vector, nullptr);
    EXPECT_EQ(CountOf(vector), 5);
    EXPECT_EQ(RefCountOf(vector), 1);
    EXPECT_EQ(SharedArray<double>::Count(vector), 5);
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(vector[k], 0.0);
    SharedArray<double>::Release(vector);
    EXPECT_EQ(vector, nullptr);

    AComposant* components = SharedArray<AComposant>::Create(3);
    EXPECT_EQ(CountOf(components), 3);
    // Fixes the size of one AComposant at 6680 bytes: element 2 must start 13360 bytes after
    // element 0.
    EXPECT_EQ(reinterpret_cast<char*>(&components[2]) - reinterpret_cast<char*>(components), 2 * 6680);
    SharedArray<AComposant>::Release(components);
}

// The block is on the stack and is only read here, so it is never released.
TEST(SharedArray, ReadsAHostMadeBlock)
{
    HandMadeBlock block;
    block.refCount = 1;
    double* vector = block.elements;
    EXPECT_EQ(SharedArray<double>::Count(vector), 3);
    EXPECT_EQ(SharedArray<double>::At(vector, 2), 3.5);
}

TEST(SharedArray, NullIsAnEmptyArrayAndEveryIndexIsOutOfRange)
{
    double* none = nullptr;
    EXPECT_EQ(SharedArray<double>::Count(none), 0);
    EXPECT_THROW(SharedArray<double>::At(none, 0), std::out_of_range);
    EXPECT_EQ(SharedArray<double>::Create(0), nullptr);
    // A count of 0 is valid and gives null, but a negative one is an error.
    EXPECT_THROW(SharedArray<double>::Create(-1), std::length_error);
    SharedArray<double>::Release(none);  // nothing to release
    EXPECT_EQ(none, nullptr);
}

TEST(SharedArray, AtChecksBothEnds)
{
    double* vector = SharedArray<double>::Create(4);
    // For four elements the first bad index is 4. The two extremes catch a check that first turns
    // the index into a byte offset, which could overflow.
    for (int64_t index : {int64_t{-1}, int64_t{4}, int64_t{5}, INT64_MIN, INT64_MAX})
        EXPECT_THROW(SharedArray<double>::At(vector, index), std::out_of_range) << index;
    SharedArray<double>::At(vector, 0) = 1.0;
    SharedArray<double>::At(vector, 3) = 4.0;
    EXPECT_EQ(vector[0], 1.0);
    EXPECT_EQ(vector[3], 4.0);
    SharedArray<double>::Release(vector);
}

// The count goes from 2 to 1, so the block stays in use and its elements are untouched. The
// caller's variable is still set to null, because its own reference is gone.
TEST(SharedArray, ReleaseDropsOneReferenceAndLeavesSharedBlocks)
{
    HandMadeBlock block;
    block.refCount = 2;
    double* variable = block.elements;
    SharedArray<double>::Release(variable);
    EXPECT_EQ(variable, nullptr);
    EXPECT_EQ(block.refCount, 1);
    EXPECT_EQ(block.elements[1], 2.5);
}

TEST(SharedArray, ANegativeReferenceCountIsNeverFreed)
{
    // The block is not on the heap: freeing it would crash.
    HandMadeBlock block;
    // A negative count marks a block that is not counted: Release must neither lower it nor free
    // it, however often it is called.
    block.refCount = -1;
    double* variable = block.elements;
    SharedArray<double>::Release(variable);
    EXPECT_EQ(variable, nullptr);
    EXPECT_EQ(block.refCount, -1);
    EXPECT_EQ(block.count, 3);
    double* again = block.elements;
    SharedArray<double>::Release(again);
    EXPECT_EQ(block.refCount, -1);
}

TEST(SharedArray, TheLastReleaseFreesTheBlock)
{
    // 64 MiB: the allocator maps a block this large on its own and unmaps it when freed.
    const int64_t count = int64_t{8} << 20;
#ifndef __GLIBC__
    GTEST_SKIP() << "only the GNU C library reports its mapped blocks";
#else
    // hblkhd is the number of bytes in separately mapped blocks, so it rises by at least 8388608 *
    // 8 = 67108864 here and must return to its old value.
    const size_t before = mallinfo2().hblkhd;
    double* vector = SharedArray<double>::Create(count);
    const size_t during = mallinfo2().hblkhd;
    // A replacement allocator may not update this figure, in which case the test has nothing to
    // measure; the array is still released.
    if (during < before + static_cast<size_t>(count) * sizeof(double)) {
        SharedArray<double>::Release(vector);
        GTEST_SKIP() << "this allocator does not report mapped blocks";
    }
    vector[count - 1] = 1.0;
    SharedArray<double>::Release(vector);
    EXPECT_EQ(mallinfo2().hblkhd, before);
#endif
}

// Reset replaces the array in the caller's variable: the 9.0 is not carried over, and the new
// block starts with one reference. A size of 0 leaves null.
TEST(SharedArray, ResetGivesAFreshZeroedArray)
{
    double* vector = SharedArray<double>::Create(2);
    vector[0] = 9.0;
    SharedArray<double>::Reset(vector, 3);
    EXPECT_EQ(SharedArray<double>::Count(vector), 3);
    EXPECT_EQ(RefCountOf(vector), 1);
    EXPECT_EQ(vector[0], 0.0);
    SharedArray<double>::Reset(vector, 0);
    EXPECT_EQ(vector, nullptr);
}
