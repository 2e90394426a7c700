// Tests of the library's handle calls on both backends: create and destroy,
// the batch size round trip, and the refusals of vexoDestroy.
#include <cstddef>
#include <string>

#include <gtest/gtest.h>
#include <vexo.h>

#include "framework/backend_param.hpp"
#include "framework/skip_list.hpp"
#include "framework/stderr_capture.hpp"

namespace {

using namespace vexotest;

class HandleTest : public SkipListTest<VexoBackend> {};

TEST_P(HandleTest, CreateDestroy) {
    vexoHandle_t handle = nullptr;
    // The backend comes from the test parameter. ASSERT ends the test if creation fails, so the
    // calls below never run on a handle that was not created.
    ASSERT_EQ(vexoCreate(&handle, 4, 0, nullptr, GetParam()), vexoStatusSuccess);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(vexoDestroy(handle, GetParam()), vexoStatusSuccess);
}

TEST_P(HandleTest, BatchSizeRoundTrip) {
    vexoHandle_t handle = nullptr;
    size_t batchSize = 0;
    ASSERT_EQ(vexoCreate(&handle, 4, 0, nullptr, GetParam()), vexoStatusSuccess);
    EXPECT_EQ(vexoSetBatchSize(handle, 16), vexoStatusSuccess);
    // Cleared before each query, so a call that reports success without writing cannot pass on a
    // leftover value; below, the old 16 would otherwise remain.
    batchSize = 0;
    EXPECT_EQ(vexoGetBatchSize(handle, &batchSize), vexoStatusSuccess);
    EXPECT_EQ(batchSize, 16u);
    // Below the size given at creation too: a handle that only ever grows
    // its batch size would still report 16.
    EXPECT_EQ(vexoSetBatchSize(handle, 2), vexoStatusSuccess);
    batchSize = 0;
    EXPECT_EQ(vexoGetBatchSize(handle, &batchSize), vexoStatusSuccess);
    EXPECT_EQ(batchSize, 2u);
    EXPECT_EQ(vexoDestroy(handle, GetParam()), vexoStatusSuccess);
}

TEST_P(HandleTest, DestroyNullHandle) {
    // Capture has to start before the call, and the status is kept in a variable so that the log
    // is collected before any check runs.
    vexotest::start_stderr_capture();
    const vexoStatus_t status = vexoDestroy(nullptr, GetParam());
    const std::string log = vexotest::captured_stderr();
    EXPECT_EQ(status, vexoStatusBadParm);
    EXPECT_NE(log.find("Dereferencing nullptr"), std::string::npos) << log;
}

TEST_P(HandleTest, DestroyInvalidBackendKeepsHandle) {
    vexoHandle_t handle = nullptr;
    size_t batchSize = 0;
    ASSERT_EQ(vexoCreate(&handle, 4, 0, nullptr, GetParam()), vexoStatusSuccess);
    // 99 names no backend. The refusal must leave the handle usable: it still reports the 4 given
    // at creation, and the matching destroy then succeeds.
    EXPECT_EQ(vexoDestroy(handle, static_cast<VexoBackend>(99)), vexoStatusNotImplemented);
    batchSize = 0;
    EXPECT_EQ(vexoGetBatchSize(handle, &batchSize), vexoStatusSuccess);
    EXPECT_EQ(batchSize, 4u);
    EXPECT_EQ(vexoDestroy(handle, GetParam()), vexoStatusSuccess);
}

TEST_P(HandleTest, DestroyWithOtherBackend) {
    vexoHandle_t handle = nullptr;
    ASSERT_EQ(vexoCreate(&handle, 4, 0, nullptr, GetParam()), vexoStatusSuccess);
    // Picks whichever backend did not create the handle. The call must succeed, so the handle is
    // gone afterwards and is not destroyed a second time.
    const VexoBackend other = GetParam() == VEXO_HOST_BACKEND ? VEXO_TAVU_BACKEND : VEXO_HOST_BACKEND;
    EXPECT_EQ(vexoDestroy(handle, other), vexoStatusSuccess);
}

// The prefix is empty, so test names carry only the backend name as suffix; GoogleTest needs those
// names to be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(, HandleTest, testing::ValuesIn(available_backends()),
                         [](const testing::TestParamInfo<VexoBackend>& info) {
                             return backend_name(info.param);
                         });

}  // namespace
