// The path-addressed normals of several paths at once: Philox-4x32-10 on W
// counters side by side in the vector registers (W = 2 on baseline SSE2, 4
// with AVX2), and the inverse normal's centre W-wide. Every lane gets the
// bits AddressedNormals gives for its own address.
//
// Everything here has internal linkage: a file that compiles the four-lane
// code under `#pragma GCC target("avx2")` includes this header after that
// pragma (with MORVIK_AVX2_REGION defined), and its AVX2 copies never
// replace the baseline copies of another file.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include "numerics/inverse_normal.h"
#include "numerics/philox.h"

#include "numerics/lane_support.h"

#if defined(MORVIK_LANES)
#include <immintrin.h>
#endif

namespace morvik {
namespace {

#if defined(MORVIK_LANES)

template <int W>
struct Lanes;
template <>
struct Lanes<2> {
  typedef double D __attribute__((vector_size(16)));
  typedef std::uint64_t U __attribute__((vector_size(16)));
  typedef std::int64_t M __attribute__((vector_size(16)));
};
template <>
struct Lanes<4> {
  typedef double D __attribute__((vector_size(32)));
  typedef std::uint64_t U __attribute__((vector_size(32)));
  typedef std::int64_t M __attribute__((vector_size(32)));
};

// A vector of W lanes, lane l set to f(l): built in registers, so that no
// load has to wait for the separate stores of its lanes.
template <class V, class F>
[[gnu::always_inline]] inline V LaneMake(F f) {
  if constexpr (sizeof(V) == 16) {
    return V{f(0), f(1)};
  } else {
    return V{f(0), f(1), f(2), f(3)};
  }
}

// Four consecutive doubles of each lane's row, one vector per column:
// out[j][l] = row[l][j]. Each row is loaded whole and the W rows
// transposed in registers, rather than gathered element by element.
[[gnu::always_inline]] inline void LaneColumns(const double* const row[2], Lanes<2>::D out[4]) {
  const __m128d a0 = _mm_loadu_pd(row[0]), a1 = _mm_loadu_pd(row[1]);
  const __m128d b0 = _mm_loadu_pd(row[0] + 2), b1 = _mm_loadu_pd(row[1] + 2);
  out[0] = reinterpret_cast<Lanes<2>::D>(_mm_unpacklo_pd(a0, a1));
  out[1] = reinterpret_cast<Lanes<2>::D>(_mm_unpackhi_pd(a0, a1));
  out[2] = reinterpret_cast<Lanes<2>::D>(_mm_unpacklo_pd(b0, b1));
  out[3] = reinterpret_cast<Lanes<2>::D>(_mm_unpackhi_pd(b0, b1));
}
#if defined(MORVIK_AVX2_REGION)
[[gnu::always_inline]] inline void LaneColumns(const double* const row[4], Lanes<4>::D out[4]) {
  const __m256d r0 = _mm256_loadu_pd(row[0]), r1 = _mm256_loadu_pd(row[1]);
  const __m256d r2 = _mm256_loadu_pd(row[2]), r3 = _mm256_loadu_pd(row[3]);
  const __m256d t0 = _mm256_unpacklo_pd(r0, r1), t1 = _mm256_unpackhi_pd(r0, r1);
  const __m256d t2 = _mm256_unpacklo_pd(r2, r3), t3 = _mm256_unpackhi_pd(r2, r3);
  out[0] = reinterpret_cast<Lanes<4>::D>(_mm256_permute2f128_pd(t0, t2, 0x20));
  out[1] = reinterpret_cast<Lanes<4>::D>(_mm256_permute2f128_pd(t1, t3, 0x20));
  out[2] = reinterpret_cast<Lanes<4>::D>(_mm256_permute2f128_pd(t0, t2, 0x31));
  out[3] = reinterpret_cast<Lanes<4>::D>(_mm256_permute2f128_pd(t1, t3, 0x31));
}
#endif

// Low 32 bits of a times low 32 bits of b, lane by lane, as 64-bit products.
[[gnu::always_inline]] inline void MulWide(const Lanes<2>::U& a, const Lanes<2>::U& b, Lanes<2>::U& out) {
  out = reinterpret_cast<Lanes<2>::U>(_mm_mul_epu32(reinterpret_cast<__m128i>(a), reinterpret_cast<__m128i>(b)));
}
#if defined(MORVIK_AVX2_REGION)
[[gnu::always_inline]] inline void MulWide(const Lanes<4>::U& a, const Lanes<4>::U& b,
                                                                           Lanes<4>::U& out) {
  out = reinterpret_cast<Lanes<4>::U>(
      _mm256_mul_epu32(reinterpret_cast<__m256i>(a), reinterpret_cast<__m256i>(b)));
}
#endif

// Correctly rounded square roots, lane by lane (as std::sqrt).
[[gnu::always_inline]] inline Lanes<2>::D SqrtLanes(const Lanes<2>::D& a) {
  return reinterpret_cast<Lanes<2>::D>(_mm_sqrt_pd(reinterpret_cast<__m128d>(a)));
}
#if defined(MORVIK_AVX2_REGION)
[[gnu::always_inline]] inline Lanes<4>::D SqrtLanes(const Lanes<4>::D& a) {
  return reinterpret_cast<Lanes<4>::D>(_mm256_sqrt_pd(reinterpret_cast<__m256d>(a)));
}
#endif

// Bit l set where lane l of the mask is set.
[[gnu::always_inline]] inline unsigned LaneBits(const Lanes<2>::M& m) {
  return static_cast<unsigned>(_mm_movemask_pd(reinterpret_cast<__m128d>(m)));
}
#if defined(MORVIK_AVX2_REGION)
[[gnu::always_inline]] inline unsigned LaneBits(const Lanes<4>::M& m) {
  return static_cast<unsigned>(_mm256_movemask_pd(reinterpret_cast<__m256d>(m)));
}
#endif

// a where the mask is set, else b, lane by lane.
template <class D, class M>
[[gnu::always_inline]] inline D LaneSelect(const M& m, const D& a, const D& b) {
  M ai, bi;
  std::memcpy(&ai, &a, sizeof a);
  std::memcpy(&bi, &b, sizeof b);
  const M r = (ai & m) | (bi & ~m);
  D out;
  std::memcpy(&out, &r, sizeof out);
  return out;
}

// Philox4x32's round keys of one key, in every lane: round r's pair is the
// key bumped r times by the Weyl constants (modulo 2^32: only the low 32
// bits of a lane count). Built once per generator, not per draw.
template <int W>
struct PhiloxKeyLanes {
  typename Lanes<W>::U k0[10], k1[10];

  explicit PhiloxKeyLanes(std::uint64_t seed) {
    std::uint32_t a = static_cast<std::uint32_t>(seed), b = static_cast<std::uint32_t>(seed >> 32);
    for (int round = 0; round < 10; ++round) {
      k0[round] = typename Lanes<W>::U{} + a;
      k1[round] = typename Lanes<W>::U{} + b;
      a += 0x9E3779B9u;
      b += 0xBB67AE85u;
    }
  }
};

// Philox4x32 (numerics/philox.h) on K sets of W counters at once: x[k][j]
// holds word j of every lane's counter of set k in the low 32 bits of its
// 64-bit lane, and on return word j of every lane's block (high bits
// cleared). The key is the same for all lanes. The sets' rounds are
// interleaved, so that one set's multiplies wait on the other's. Within
// the rounds the high 32 bits of a lane are left as they fall: the
// multiplies read only the low 32 bits, and the other operations (xor,
// shift of a product) never carry high bits into low ones; they are
// cleared once at the end.
template <int W, int K>
[[gnu::always_inline]] inline void Philox4x32Lanes(typename Lanes<W>::U (*x)[4], const PhiloxKeyLanes<W>& key) {
  typedef typename Lanes<W>::U U;
  const U m0 = U{} + 0xD2511F53u;
  const U m1 = U{} + 0xCD9E8D57u;
  const U low = U{} + 0xFFFFFFFFu;
#pragma GCC unroll 10
  for (int round = 0; round < 10; ++round) {
#pragma GCC unroll 4
    for (int k = 0; k < K; ++k) {
      U p0, p1;
      MulWide(x[k][0], m0, p0);
      MulWide(x[k][2], m1, p1);
      const U y0 = (p1 >> 32) ^ x[k][1] ^ key.k0[round];
      const U y2 = (p0 >> 32) ^ x[k][3] ^ key.k1[round];
      x[k][0] = y0;
      x[k][1] = p1;
      x[k][2] = y2;
      x[k][3] = p0;
    }
  }
  for (int k = 0; k < K; ++k)
    for (int j = 0; j < 4; ++j) x[k][j] = x[k][j] & low;
}

// OpenUniform of each lane's word (below 2^32): the word is formed exactly
// as 2^52 + w from its bits and 2^52 taken off, which is its conversion to
// a double; then the same + 0.5 and * 2^-32.
template <int W>
[[gnu::always_inline]] inline typename Lanes<W>::D OpenUniformLanes(const typename Lanes<W>::U& w) {
  typedef typename Lanes<W>::D D;
  const typename Lanes<W>::U bits = w | (typename Lanes<W>::U{} + 0x4330000000000000ull);
  D v;
  std::memcpy(&v, &bits, sizeof v);
  v = v - 0x1.0p52;
  return (v + 0.5) * 0x1.0p-32;
}

// The normals of stocks 4g .. 4g+used-1 (used <= 4) of K sets of W paths
// on their own days: out[k][j][l] is word j's normal of lane l of set k,
// the bits of AddressedNormals(seed, path[k][l], day[k][l], g)[j]. Only the
// lanes of live[k] (bit l for lane l) are sure to get them: the tails of
// the others are not redone (their centre formula's value is left). `key`
// holds the seed's round keys.
template <int W, int K>
[[gnu::always_inline]] inline void AddressedNormalLanesK(const PhiloxKeyLanes<W>& key, const std::uint64_t* const* path,
                                                         const std::uint32_t* const* day, std::uint32_t g,
                                                         typename Lanes<W>::D (*out)[4], int used,
                                                         const unsigned* live) {
  typedef typename Lanes<W>::U U;
  typedef typename Lanes<W>::D D;
  typedef typename Lanes<W>::M M;
  U x[K][4];
  for (int k = 0; k < K; ++k) {
    x[k][0] = LaneMake<U>([&](int l) -> std::uint64_t { return static_cast<std::uint32_t>(path[k][l]); });
    x[k][1] = LaneMake<U>([&](int l) -> std::uint64_t { return static_cast<std::uint32_t>(path[k][l] >> 32); });
    x[k][2] = LaneMake<U>([&](int l) -> std::uint64_t { return day[k][l]; });
    x[k][3] = U{} + g;
  }
  Philox4x32Lanes<W, K>(x, key);
  D p[K][4], q[K][4];
  for (int k = 0; k < K; ++k) {
    for (int j = 0; j < used; ++j) {
      p[k][j] = OpenUniformLanes<W>(x[k][j]);
      q[k][j] = p[k][j] - 0.5;
      out[k][j] = InverseNormalCentreOf(q[k][j]);
    }
  }
  for (int k = 0; k < K; ++k) {
    for (int j = 0; j < used; ++j) {
      const M inside = (q[k][j] <= kInverseNormalCentre) & (q[k][j] >= -kInverseNormalCentre);
      const unsigned tail = ~LaneBits(inside) & live[k] & ((1u << W) - 1u);
      if (tail == 0) continue;
      // The tails: InverseNormal's operations on an open uniform p (never
      // 0, 1 or NaN), its logarithm lane by lane and the rest W-wide; a
      // lane beyond the near formula's range (none for 32-bit uniforms) is
      // redone by InverseNormal itself.
      const M below = q[k][j] < 0.0;
      const D r = LaneSelect(below, p[k][j], 1.0 - p[k][j]);
      D logr = D{} - 1.0;
      for (int l = 0; l < W; ++l)
        if (((tail >> l) & 1u) != 0) logr[l] = std::log(r[l]);
      const D s = SqrtLanes(-logr);
      const D z = InverseNormalNearOf(s);
      const D signedZ = LaneSelect(below, -z, z);
      for (int l = 0; l < W; ++l) {
        if (((tail >> l) & 1u) == 0) continue;
        out[k][j][l] = s[l] <= kInverseNormalFar ? signedZ[l] : InverseNormal(p[k][j][l]);
      }
    }
  }
}

// AddressedNormalLanesK from the seed itself.
template <int W, int K>
[[gnu::always_inline]] inline void AddressedNormalLanesK(std::uint64_t seed, const std::uint64_t* const* path,
                                                         const std::uint32_t* const* day, std::uint32_t g,
                                                         typename Lanes<W>::D (*out)[4], int used,
                                                         const unsigned* live) {
  AddressedNormalLanesK<W, K>(PhiloxKeyLanes<W>(seed), path, day, g, out, used, live);
}

// One set of AddressedNormalLanesK.
template <int W>
[[gnu::always_inline]] inline void AddressedNormalLanes(const PhiloxKeyLanes<W>& key, const std::uint64_t path[W],
                                                        const std::uint32_t day[W], std::uint32_t g,
                                                        typename Lanes<W>::D out[4], int used = 4,
                                                        unsigned live = ~0u) {
  const std::uint64_t* const paths[1] = {path};
  const std::uint32_t* const days[1] = {day};
  typename Lanes<W>::D (*sets)[4] = reinterpret_cast<typename Lanes<W>::D (*)[4]>(out);
  AddressedNormalLanesK<W, 1>(key, paths, days, g, sets, used, &live);
}

// AddressedNormalLanes from the seed itself.
template <int W>
[[gnu::always_inline]] inline void AddressedNormalLanes(std::uint64_t seed, const std::uint64_t path[W],
                                                        const std::uint32_t day[W], std::uint32_t g,
                                                        typename Lanes<W>::D out[4], int used = 4,
                                                        unsigned live = ~0u) {
  AddressedNormalLanes<W>(PhiloxKeyLanes<W>(seed), path, day, g, out, used, live);
}

#endif  // MORVIK_LANES

}  // namespace
}  // namespace morvik
