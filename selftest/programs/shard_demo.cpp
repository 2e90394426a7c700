// Cases for the self-tests of sharded runs (GTEST_TOTAL_SHARDS, GTEST_SHARD_INDEX): the
// suite's own entry point (included below) over two cases and a disabled one.
#include <gtest/gtest.h>

#include "main.cpp"

namespace {

TEST(Shard, First) {}

TEST(Shard, Second) {}

TEST(Shard, DISABLED_Third) {}

}  // namespace
