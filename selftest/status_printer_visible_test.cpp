// A file that includes only framework headers other than the status printer's
// own still prints a VexoStatus by name: every framework header that brings
// in the library's interface brings the printer with it, so no file gets
// GoogleTest's default printer for the same type.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "framework/backend_memory.hpp"
#include "framework/compare.hpp"

namespace {

TEST(FrameworkStatusPrinter, VisibleThroughEveryFrameworkHeader) {
    EXPECT_EQ(testing::PrintToString(VEXO_SUCCESS), "VEXO_SUCCESS");
    EXPECT_EQ(testing::PrintToString(VEXO_ERROR_OUT_OF_BOUND_SRC_ROI), "VEXO_ERROR_OUT_OF_BOUND_SRC_ROI");
    EXPECT_NONFATAL_FAILURE(EXPECT_EQ(VEXO_ERROR_INVALID_ARGUMENTS, VEXO_SUCCESS), "VEXO_ERROR_INVALID_ARGUMENTS");
}

}  // namespace
