// The two-lane path-addressed normals (numerics/philox_lanes.h): each lane
// gives the bits AddressedNormals gives for its own address, tails included,
// for paths and seeds that use their high 32 bits.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "numerics/addressed_normal.h"
#include "numerics/philox_lanes.h"

namespace morvik {
namespace {

#if defined(MORVIK_LANES)

std::uint64_t Bits(double v) {
  std::uint64_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

TEST(PhiloxLanes, EachLaneIsTheAddressedNormalOfItsAddress) {
  const std::uint64_t seeds[] = {0, 7, 0x123456789abcdef0ull};
  int tails = 0;
  for (const std::uint64_t seed : seeds) {
    for (int k = 0; k < 400; ++k) {
      // Two different paths on two different days, one with high bits.
      const std::uint64_t path[2] = {static_cast<std::uint64_t>(k) * 977u,
                                     (static_cast<std::uint64_t>(k) << 33) + 5u};
      const std::uint32_t day[2] = {static_cast<std::uint32_t>(k % 750), static_cast<std::uint32_t>(3 * k + 1)};
      const std::uint32_t g = static_cast<std::uint32_t>(k % 3);
      const int used = 1 + k % 4;
      Lanes<2>::D out[4];
      AddressedNormalLanes<2>(seed, path, day, g, out, used);
      for (int l = 0; l < 2; ++l) {
        double want[4];
        AddressedNormals(seed, path[l], day[l], g, want, used);
        for (int j = 0; j < used; ++j) {
          ASSERT_EQ(Bits(out[j][l]), Bits(want[j])) << "seed " << seed << " k " << k << " lane " << l << " word " << j;
          tails += std::fabs(want[j]) > 1.4396 ? 1 : 0;  // a tail: |q| > 0.425
        }
      }
    }
  }
  EXPECT_GT(tails, 100);  // the lane-by-lane tails were exercised
}

// Two sets of lanes drawn together (their rounds interleaved), a lane left
// out of one set: every other lane the bits of its own address.
TEST(PhiloxLanes, SetsDrawnTogetherGiveEachLanesBits) {
  const std::uint64_t seed = 0x9e3779b97f4a7c15ull;
  int tails = 0;
  for (int k = 0; k < 300; ++k) {
    const std::uint64_t path0[2] = {static_cast<std::uint64_t>(k), static_cast<std::uint64_t>(k) << 32};
    const std::uint64_t path1[2] = {static_cast<std::uint64_t>(k) + 1000u, 42u};
    const std::uint32_t day0[2] = {static_cast<std::uint32_t>(k), static_cast<std::uint32_t>(k + 1)};
    const std::uint32_t day1[2] = {static_cast<std::uint32_t>(2 * k), 7u};
    const std::uint64_t* const paths[2] = {path0, path1};
    const std::uint32_t* const days[2] = {day0, day1};
    const unsigned live[2] = {3u, k % 2 == 0 ? 1u : 3u};
    const int used = 1 + k % 4;
    Lanes<2>::D out[2][4];
    AddressedNormalLanesK<2, 2>(seed, paths, days, static_cast<std::uint32_t>(k % 2), out, used, live);
    for (int set = 0; set < 2; ++set) {
      for (int l = 0; l < 2; ++l) {
        if (((live[set] >> l) & 1u) == 0) continue;
        double want[4];
        AddressedNormals(seed, paths[set][l], days[set][l], static_cast<std::uint32_t>(k % 2), want, used);
        for (int j = 0; j < used; ++j) {
          ASSERT_EQ(Bits(out[set][j][l]), Bits(want[j])) << "k " << k << " set " << set << " lane " << l;
          tails += std::fabs(want[j]) > 1.4396 ? 1 : 0;
        }
      }
    }
  }
  EXPECT_GT(tails, 50);
}

// Rows of four doubles at unaligned places, as columns: column j lane l is
// row l's element j.
TEST(PhiloxLanes, RowsBecomeColumns) {
  double table[13];
  for (int k = 0; k < 13; ++k) table[k] = 0.5 + k;
  const double* const rows[2] = {table + 9, table + 1};
  Lanes<2>::D out[4];
  LaneColumns(rows, out);
  for (int j = 0; j < 4; ++j)
    for (int l = 0; l < 2; ++l) EXPECT_EQ(out[j][l], rows[l][j]) << "column " << j << " lane " << l;
}

#endif

}  // namespace
}  // namespace morvik
