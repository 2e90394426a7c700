// A fresh host-backend operand buffer holds the fill pattern, not what the
// heap held before: a library that leaves an element unwritten cannot pass on
// the previous case's freed output.
#include <cstddef>
#include <vector>

#include <gtest/gtest.h>

#include "framework/backend_memory.hpp"

namespace {

using vexotest::DeviceTensor;

TEST(FrameworkDeviceTensor, FreshHostBufferHoldsTheFillPatternNotStaleData) {
    const std::size_t bytes = 4096;
    const std::vector<unsigned char> previous(bytes, 0x5C);
    {
        DeviceTensor earlier(VEXO_HOST_BACKEND, bytes);
        earlier.write(previous.data(), bytes);
    }
    DeviceTensor fresh(VEXO_HOST_BACKEND, bytes);
    std::vector<unsigned char> seen(bytes, 0);
    fresh.read(seen.data(), bytes);
    for (std::size_t i = 0; i < bytes; ++i) ASSERT_EQ(seen[i], DeviceTensor::host_fill_byte(i)) << "byte " << i;
}

}  // namespace
