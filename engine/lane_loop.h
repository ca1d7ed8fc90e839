// The W-lane path loop behind engine/lane_paths.h, for its two source files
// only: W paths of a block side by side, each lane one path's state; the
// day's normals, vol lookup, step and daily tests W-wide, the note's rules
// of an event day lane by lane; every lane does the operations of the
// one-path loop of engine/simulate.cpp, in the same order.
// Internal linkage throughout: the AVX2 file compiles it under its target
// pragma (see numerics/philox_lanes.h).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/correlate.h"
#include "engine/daily_step.h"
#include "engine/engine_grids.h"
#include "engine/note_state.h"
#include "engine/path_periods.h"
#include "engine/path_rows.h"
#include "engine/simulate.h"
#include "engine/vol_surface.h"
#include "numerics/addressed_normal.h"
#include "numerics/conventions.h"
#include "numerics/philox_lanes.h"

namespace morvik {
namespace {

#if defined(MORVIK_LANES)

// Paths a lane loop takes at a time: their outcomes wait for the slowest
// of them before they enter the sums in path order.
constexpr long long kLaneChunk = 128;

// Days of each lane's path drawn at a time (LaneNormals): two measured as
// fast as three or four, and waste less when a path ends.
constexpr int kLaneDrawDays = 2;

// One path's outcome: its slot, payoff and present value.
struct LaneOutcome {
  int slot = 0;
  double payoff = 0.0;
  double pv = 0.0;
};

// One lane: its path's memory flags, window copy and a row of its day's
// closes for the rules that read them (event days), and the state the
// one-path loop keeps in its locals. The closes and surface places
// themselves live stock-major in LaneRows, lane l of stock i at i * W + l.
struct Lane {
  int* mem = nullptr;
  double* window = nullptr;
  double* y = nullptr;
  note::State st;
  PathPeriod pp;
  long long path = -1;  // -1: idle
  int n = 1;            // the day the lane simulates next
  int quiet = 0;        // days before this one have no event (LaneEventDay false)
};

// Every lane's rows, allocated once per call: closes and surface places
// (stock-major, W lanes a stock), the per-stock thresholds of the lanes'
// current knock-out and coupon events (same layout), and per lane its
// memory flags, day row and a copy of the windows.
struct LaneRows {
  std::vector<double> x, ko, cp, y, window;
  std::vector<int> mem, place;

  void Bind(Lane* lanes, int W, int S, const std::vector<double>& windows) {
    const std::size_t s = static_cast<std::size_t>(S), n = windows.size();
    const std::size_t sw = s * static_cast<std::size_t>(W);
    x.assign(sw, 0.0);
    ko.assign(sw, 0.0);
    cp.assign(sw, 0.0);
    place.assign(sw, 0);
    y.assign(sw, 0.0);
    mem.assign(sw, 0);
    window.resize(n * static_cast<std::size_t>(W));
    for (int l = 0; l < W; ++l) {
      const std::size_t at = static_cast<std::size_t>(l);
      std::copy(windows.begin(), windows.end(), window.begin() + static_cast<std::ptrdiff_t>(at * n));
      lanes[l].y = y.data() + at * s;
      lanes[l].mem = mem.data() + at * s;
      lanes[l].window = window.data() + at * n;
    }
  }
};

// The lane's current knock-out and coupon thresholds into the rows the
// day's W-wide tests read (after its start and after each event day).
template <int W, int NS>
[[gnu::always_inline]] inline void LaneThresholds(const EngineGrids& g, LaneRows& r, const Lane& L, int l) {
  const int S = NS > 0 ? NS : g.NStock;
  for (int i = 0; i < S; ++i) r.ko[static_cast<std::size_t>(i * W + l)] = BarrierAt(L.pp.knockOut.threshold, i);
  if (L.pp.coupon != nullptr) {
    for (int i = 0; i < S; ++i)
      r.cp[static_cast<std::size_t>(i * W + l)] = BarrierAt(L.pp.coupon->breach.threshold, i);
  }
}

// Path p enters lane l: the one-path loop's start.
template <int W, int NS>
[[gnu::always_inline]] inline void StartLane(const EngineGrids& g, LaneRows& r, Lane& L, int l, long long p) {
  L.st = StartPathState<NS>(g, r.x.data() + l, L.mem, r.place.data() + l, W);
  StartPeriods(g, L.window, L.pp);
  L.path = p;
  L.n = 1;
  LaneThresholds<W, NS>(g, r, L, l);
}

// Whether lane L's day L.n needs the one-path loop's rules in full: a
// coupon observation, a window or observation day, or the last day.
[[gnu::always_inline]] inline bool LaneEventDay(const EngineGrids& g, const Lane& L) {
  const int n = L.n;
  return (L.pp.coupon != nullptr && n == L.pp.couponDay) || (L.pp.winStart < n && n <= L.pp.T) || n == L.pp.T ||
         n == g.D;
}

// The first day from which LaneEventDay may hold for the lane's current
// periods: every day before it has no event.
[[gnu::always_inline]] inline int LaneQuietUntil(const EngineGrids& g, const Lane& L) {
  int e = g.D;
  if (L.pp.T < e) e = L.pp.T;
  if (L.pp.winStart + 1 < e) e = L.pp.winStart + 1;
  if (L.pp.coupon != nullptr && L.pp.couponDay < e) e = L.pp.couponDay;
  return e;
}

// The note's rules of the lane's day L.n on its closes L.y, as the one-path
// loop runs them. Returns true when the path ends that day, its outcome in
// `o`; its coupons go straight into `t` (each coupon's sums add the same
// value for every path that collects it, so their order cannot change them).
// Out of line: event days are few.
template <int NS>
[[gnu::noinline]] bool LaneEvent(const EngineGrids& g, Tally& t, Lane& L, LaneOutcome& o) {
  const int S = NS > 0 ? NS : g.NStock;
  const int K = g.NStrike;
  const int n = L.n;
  const double* y = L.y;
  PathPeriod& pp = L.pp;
  auto finish = [&](int slot, int payDate, double payoff) {
    o.slot = slot;
    o.payoff = payoff;
    o.pv = g.date[payDate].df * payoff + pp.couponValue + pp.runningValue;
    return true;
  };

  note::OnDay<NS>(L.st, g.rules, pp.coupon, n == pp.couponDay, pp.knockOut, y,
                  [&](bool paid) { NextCoupon(g, t, pp, paid); });

  if (pp.winStart < n && n <= pp.T) {
    double* row = pp.win + static_cast<std::size_t>(n - pp.winStart - 1) * S;
    for (int i = 0; i < S; ++i) row[i] = y[i];
  }

  if (n == pp.T) {
    note::State at = L.st;
    const note::DateOutcome r = note::OnObservation<NS>(at, g.rules, *pp.date, y, pp.win);
    L.st = at;
    if (r.result == note::DateResult::Redeemed) return finish(pp.d, pp.d, r.payoff);
    if (r.result == note::DateResult::Matured) return finish(r.knockedIn ? K + 1 : K, K - 1, r.payoff);
    NextPeriod(g, L.window, pp);
  }
  if (n == g.D) {
    const MaturityOutcome m = note::AtMaturity<NS>(L.st, g.rules, y);
    return finish(m.knockedIn ? K + 1 : K, K - 1, m.payoff);
  }
  L.n = n + 1;
  return false;
}

template <class V, class T>
[[gnu::always_inline]] inline V LaneLoad(const T* p) {
  V v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Stock i's close of the day for W lanes from their closes x (lanes on days
// dayRow[l]), as SurfaceVolAt and StepClose compute it lane by lane: the
// segment check, the search only for the live lanes that left their segment
// (`live`: bit per lane), the weight, the four corner products summed in the
// same order, then the step. Moves the lanes' places.
template <int W, bool Plain>
[[gnu::always_inline]] inline typename Lanes<W>::D LaneStep(const EngineGrids& g, int i, const DayCoef* const* dayRow,
                                                            const typename Lanes<W>::D& x, int* place,
                                                            const typename Lanes<W>::D& z, unsigned live) {
  typedef typename Lanes<W>::D D;
  const double dt = 1.0 / kDaysPerYear;
  const double sqdt = std::sqrt(1.0 / kDaysPerYear);
  const VolSurface& vs = g.surface[static_cast<std::size_t>(i)];
  D s;
  if (vs.bucketed != 0) {
    // Each lane's segment (from, to, lo, width) and corners as columns.
    static_assert(sizeof(MoneynessSegment) == 4 * sizeof(double), "a segment is four doubles");
    const MoneynessSegment* seg = vs.segment.data();
    D sc[4];
    const double* segRow[W];
    for (int l = 0; l < W; ++l) segRow[l] = &seg[place[l]].from;
    LaneColumns(segRow, sc);
    unsigned left = ~LaneBits((x >= sc[0]) & (x < sc[1])) & live;
    if (left != 0) {
      do {
        const int l = __builtin_ctz(left);
        left &= left - 1;
        place[l] = MoneynessSegmentOf(vs, x[l]);
      } while (left != 0);
      for (int l = 0; l < W; ++l) segRow[l] = &seg[place[l]].from;
      LaneColumns(segRow, sc);
    }
    const double* q[W];
    for (int l = 0; l < W; ++l) q[l] = dayRow[l][i].vol.corner + 4 * place[l];
    D c[4];  // the corners as columns
    LaneColumns(q, c);
    const D& lo = sc[2];
    const D& width = sc[3];
    const D u = LaneMake<D>([&](int l) { return dayRow[l][i].vol.time.u; });
    const D um = LaneMake<D>([&](int l) { return dayRow[l][i].vol.um; });
    D w = (x - lo) / width;
    w = LaneSelect(w != w, D{} + 1.0, w);
    const D omw = 1.0 - w;
    s = omw * um * c[0] + omw * u * c[1] + w * um * c[2] + w * u * c[3];
  } else {
    s = LaneMake<D>([&](int l) {
      return LocalVolAt(vs.P, vs.np, vs.nt, vs.V, place[l], x[l], dayRow[l][i].vol.time);
    });
  }
  const D one = LaneMake<D>([&](int l) { return dayRow[l][i].one; });
  const unsigned char plain = g.plainDrift[static_cast<std::size_t>(i)];
  const unsigned char cash = g.cash[static_cast<std::size_t>(i)];
  const double p0 = g.p0[static_cast<std::size_t>(i)];
  if (Plain || plain != 0) {
    const D y = x * (one + s * sqdt * z);
    if (Plain || cash == 0) return y;
    return y - LaneMake<D>([&](int l) { return dayRow[l][i].div; }) * x / p0;
  }
  const D r = LaneMake<D>([&](int l) { return dayRow[l][i].r; });
  const D rv = LaneMake<D>([&](int l) { return dayRow[l][i].rv; });
  const D div = LaneMake<D>([&](int l) { return dayRow[l][i].div; });
  if (cash == 0) return x * (1.0 + (r - rv * s - div) * dt + s * sqdt * z);
  return x * (1.0 + (r - rv * s) * dt + s * sqdt * z) - div * x / p0;
}

// The generator's rows of W lanes on the path-addressed stream: each lane's
// day n - 1 of its path (PathNormals' rows), drawn and correlated W-wide.
template <int W, int NS>
class LaneNormals {
 public:
  typedef typename Lanes<W>::D D;

  LaneNormals(const double* chol, int stocks, std::uint64_t seed)
      : L_(chol),
        S_(NS > 0 ? NS : stocks),
        seed_(seed),
        key_(seed),
        z_(static_cast<std::size_t>((S_ + 3) / 4 * 4 * W * kLaneDrawDays), 0.0),
        rows_(static_cast<std::size_t>(S_ * W * kLaneDrawDays), 0.0),
        one_(static_cast<std::size_t>((S_ + 3) / 4 * 4 + S_), 0.0) {}

  void Start(int l, long long p) { path_[l] = static_cast<std::uint64_t>(p); }

  // The rows of the lanes' current days. Each lane's next kLaneDrawDays
  // days are drawn together (their Philox rounds interleaved) and read day
  // after day; a lane whose path changed meanwhile draws its row alone.
  [[gnu::always_inline]] void Draw(const Lane* lanes) {
    const int S = NS > 0 ? NS : S_;
    if (at_ < kLaneDrawDays) {
      double* row = rows_.data() + static_cast<std::size_t>(at_ * S * W);
      row_ = row;
      for (int l = 0; l < W; ++l) {
        if (lanes[l].path < 0) continue;
        const std::uint32_t day = static_cast<std::uint32_t>(lanes[l].n - 1);
        if (drawnPath_[l] == path_[l] && days_[at_][l] == day) continue;
        double* z = one_.data();
        double* w = one_.data() + (S + 3) / 4 * 4;
        for (int g = 0; 4 * g < S; ++g) {
          const int used = S - 4 * g < 4 ? S - 4 * g : 4;
          AddressedNormals(seed_, path_[l], day, static_cast<std::uint32_t>(g), z + 4 * g, used);
        }
        CorrelateRow<NS>(L_, S, z, w);
        for (int i = 0; i < S; ++i) row[i * W + l] = w[i];
      }
      ++at_;
      return;
    }
    constexpr int K = kLaneDrawDays;
    unsigned live = 0;
    for (int l = 0; l < W; ++l) {
      for (int k = 0; k < K; ++k) days_[k][l] = static_cast<std::uint32_t>(lanes[l].n - 1 + k);
      drawnPath_[l] = path_[l];
      if (lanes[l].path >= 0) live |= 1u << l;
    }
    const std::uint64_t* paths[K];
    const std::uint32_t* days[K];
    unsigned lives[K];
    for (int k = 0; k < K; ++k) {
      paths[k] = path_;
      days[k] = days_[k];
      lives[k] = live;
    }
    double* z = z_.data();
    const int padded = (S + 3) / 4 * 4;
    for (int g = 0; 4 * g < S; ++g) {
      const int used = S - 4 * g < 4 ? S - 4 * g : 4;
      D out[K][4];
      AddressedNormalLanesK<W, K>(key_, paths, days, static_cast<std::uint32_t>(g), out, used, lives);
      for (int k = 0; k < K; ++k)
        for (int j = 0; j < used; ++j) std::memcpy(z + (k * padded + 4 * g + j) * W, &out[k][j], sizeof(D));
    }
    // CorrelateRow's sums, W lanes at once.
    for (int k = 0; k < K; ++k) {
      double* row = rows_.data() + static_cast<std::size_t>(k * S * W);
      const double* zk = z + k * padded * W;
#pragma GCC unroll 4
      for (int i = 0; i < S; ++i) {
        const double* Li = L_ + static_cast<long>(i) * S;
        D v = D{} + 0.0;
#pragma GCC unroll 4
        for (int m = 0; m <= i; ++m) v = v + Li[m] * LaneLoad<D>(zk + m * W);
        std::memcpy(row + static_cast<std::size_t>(i * W), &v, sizeof(D));
      }
    }
    row_ = rows_.data();
    at_ = 1;
  }
  // Stock i's correlated normals of the lanes' days.
  [[gnu::always_inline]] D Z(int i) const { return LaneLoad<D>(row_ + i * W); }

 private:
  const double* L_;
  int S_;
  std::uint64_t seed_;
  PhiloxKeyLanes<W> key_;  // the seed's round keys
  std::uint64_t path_[W] = {};
  int at_ = kLaneDrawDays;                   // the next drawn day to read
  std::uint64_t drawnPath_[W] = {};          // the paths of the drawn days
  std::uint32_t days_[kLaneDrawDays][W] = {};  // and their days
  std::vector<double> z_;     // per drawn day, per stock, W lanes
  std::vector<double> rows_;  // per drawn day, per stock, W lanes
  const double* row_ = nullptr;  // the current day's
  std::vector<double> one_;   // one lane's normals and row
};

// The rows of a cache of rows (engine/path_rows.h) on the path-addressed
// stream: PathNormals' rows of a slot's path, W days side by side (each day
// a lane of AddressedNormalLanes), correlated as CorrelateRow does.
template <int W>
class LaneDayRows final : public PathRowSource {
 public:
  typedef typename Lanes<W>::D D;

  LaneDayRows(const double* chol, int stocks, std::uint64_t seed, int slots)
      : L_(chol),
        S_(stocks),
        key_(seed),
        path_(static_cast<std::size_t>(slots), 0),
        z_(static_cast<std::size_t>((stocks + 3) / 4 * 4 * W), 0.0) {}

  void Start(int slot, long long path) override {
    path_[static_cast<std::size_t>(slot)] = static_cast<std::uint64_t>(path);
  }

  void Draw(int slot, int from, int to, double* out) override {
    const std::uint64_t path = path_[static_cast<std::size_t>(slot)];
    switch (S_) {
      case 1:
        return DrawDays<1>(path, from, to, out);
      case 2:
        return DrawDays<2>(path, from, to, out);
      case 3:
        return DrawDays<3>(path, from, to, out);
      default:
        return DrawDays<0>(path, from, to, out);
    }
  }

 private:
  template <int NS>
  void DrawDays(std::uint64_t path, int from, int to, double* out) {
    const int S = NS > 0 ? NS : S_;
    std::uint64_t paths[W];
    for (int l = 0; l < W; ++l) paths[l] = path;
    double* z = z_.data();
    for (int d = from; d < to; d += W) {
      const int n = to - d < W ? to - d : W;
      const unsigned live = (1u << n) - 1u;
      std::uint32_t day[W];
      for (int l = 0; l < W; ++l) day[l] = static_cast<std::uint32_t>(d + l);
      for (int b = 0; 4 * b < S; ++b) {
        const int used = S - 4 * b < 4 ? S - 4 * b : 4;
        D zb[4];
        AddressedNormalLanes<W>(key_, paths, day, static_cast<std::uint32_t>(b), zb, used, live);
        for (int j = 0; j < used; ++j) std::memcpy(z + (4 * b + j) * W, &zb[j], sizeof(D));
      }
      double* row = out + static_cast<std::size_t>(d - from) * static_cast<std::size_t>(S);
#pragma GCC unroll 4
      for (int i = 0; i < S; ++i) {
        const double* Li = L_ + static_cast<long>(i) * S;
        D v = D{} + 0.0;
#pragma GCC unroll 4
        for (int k = 0; k <= i; ++k) v = v + Li[k] * LaneLoad<D>(z + k * W);
        for (int l = 0; l < n; ++l) row[l * S + i] = v[l];
      }
    }
  }

  const double* L_;
  int S_;
  PhiloxKeyLanes<W> key_;            // the seed's round keys
  std::vector<std::uint64_t> path_;  // per slot
  std::vector<double> z_;            // per stock, W lanes
};

// The rows of W lanes read from a cache of rows (engine/path_rows.h), each
// lane through its own copy of the reader.
template <int W>
class LaneRowReaders {
 public:
  LaneRowReaders(const PathRowReader& reader, int stocks)
      : S_(stocks), zero_(static_cast<std::size_t>(stocks), 0.0) {
    for (int l = 0; l < W; ++l) {
      reader_.push_back(reader);
      row_[l] = zero_.data();
    }
  }
  void Start(int l, long long p) { reader_[static_cast<std::size_t>(l)].StartPath(p); }
  [[gnu::always_inline]] void Draw(const Lane* lanes) {
    for (int l = 0; l < W; ++l)
      if (lanes[l].path >= 0) row_[l] = reader_[static_cast<std::size_t>(l)].Row(S_);
  }
  // As LaneNormals::Z (an idle lane reads its last row, or zeros).
  [[gnu::always_inline]] typename Lanes<W>::D Z(int i) const {
    return LaneMake<typename Lanes<W>::D>([&](int l) { return row_[l][i]; });
  }

 private:
  int S_;
  std::vector<PathRowReader> reader_;
  std::vector<double> zero_;
  const double* row_[W];
};

// Paths [from, to) (and below NTrials), W at a time: a lane whose path ends
// takes the next path of its chunk; at the end of each chunk the outcomes
// enter the sums in path order, as the one-path loop adds them. Each day
// the vol lookup and the step run W-wide, and so do the daily tests of the
// lanes on a day without event (knock-out touch, knock-in, daily coupon
// watch: W-wide comparisons whose bits set each lane's state as the
// one-path loop's tests would); a lane on an event day runs LaneEvent.
template <int W, int NS, bool Plain, class Source>
[[gnu::always_inline]] inline void RunLanes(const EngineGrids& g, RunTally& acc, const PathScratch& w,
                                            Source& src, long long from, long long to) {
  typedef typename Lanes<W>::D D;
  const int S = NS > 0 ? NS : g.NStock;
  Lane lanes[W];
  LaneRows rows;
  rows.Bind(lanes, W, S, w.window);
  LaneOutcome outcome[kLaneChunk];
  Tally& t = acc.t;
  const note::Rules& rules = g.rules;
  const bool worstTouch = rules.touchMode == KnockOutTouch::Worst;
  const bool dailyKnockIn = rules.knockIn == KnockIn::DailyWithLoss;
  const bool dailyCoupon = rules.couponWatch == CouponWatch::Daily;
  double* X = rows.x.data();
  int* place = rows.place.data();
  // Per stock, the lanes at or above their knock-out barrier (stock by stock
  // touch).
  std::vector<unsigned> reachRow(static_cast<std::size_t>(S), 0u);
  unsigned* reach = reachRow.data();
  // Bit l set where lane l's state would change on a hit of the test: the
  // knock-out touch, the daily knock-in, the daily coupon watch.
  unsigned touchOpen = 0, kiOpen = 0, couponOpen = 0;
  auto reopen = [&](int l) {
    const Lane& L = lanes[l];
    const unsigned bit = 1u << l;
    touchOpen = (touchOpen & ~bit) | (L.st.touch == 0 ? bit : 0u);
    kiOpen = (kiOpen & ~bit) | (dailyKnockIn && L.st.knockIn == 0 ? bit : 0u);
    couponOpen = (couponOpen & ~bit) | (dailyCoupon && L.pp.coupon != nullptr && L.st.breach == 0 ? bit : 0u);
    lanes[l].quiet = LaneQuietUntil(g, L);
    // Flags that already all count as set make a touch with no hit that day
    // (the pricing date counts only flags of 1): that lane's next day runs
    // the rules in full.
    if (!worstTouch && L.st.touch == 0) {
      bool all = true;
      for (int i = 0; i < S; ++i) all = all && L.mem[i] != 0;
      if (all) lanes[l].quiet = 0;
    }
  };
  for (long long first = from;;) {
    long long end = first;
    while (end < to && end - first < kLaneChunk && static_cast<double>(end) < g.trials) ++end;
    if (end == first) break;
    long long next = first;
    unsigned live = 0;
    for (int l = 0; l < W; ++l) {
      lanes[l].path = -1;
      if (next == end) continue;
      StartLane<W, NS>(g, rows, lanes[l], l, next);
      src.Start(l, next++);
      live |= 1u << l;
      reopen(l);
    }
    while (live != 0) {
      src.Draw(lanes);
      const DayCoef* dayRow[W];
      for (int l = 0; l < W; ++l) dayRow[l] = g.day.data() + static_cast<std::size_t>(lanes[l].n - 1) * S;
      // The day's closes, W-wide, and the daily tests' bits.
      D worst{};
      unsigned touchBits = 0, kiBits = 0, couponBits = 0;
#pragma GCC unroll 4
      for (int i = 0; i < S; ++i) {
        const std::size_t at = static_cast<std::size_t>(i * W);
        const D x = LaneLoad<D>(X + at);
        const D y = LaneStep<W, Plain>(g, i, dayRow, x, place + at, src.Z(i), live);
        std::memcpy(X + at, &y, sizeof y);
        if (worstTouch) {
          worst = i == 0 ? y : LaneSelect(y < worst, y, worst);
        } else {
          reach[i] = LaneBits(y >= LaneLoad<D>(rows.ko.data() + at));
        }
        if (dailyKnockIn) kiBits |= LaneBits(y < D{} + BarrierAt(rules.knockInBarrier.threshold, i));
        if (dailyCoupon) couponBits |= LaneBits(y <= LaneLoad<D>(rows.cp.data() + at));
      }
      if (worstTouch) {
        touchBits = LaneBits(worst >= LaneLoad<D>(rows.ko.data()));
      } else {
        for (int i = 0; i < S; ++i) touchBits |= reach[i];
      }

      // Most days no lane needs more than its day counter moved on: no
      // event, and no test that hit changes its state (its bit in the
      // `open` masks). The others run the day's rules lane by lane.
      unsigned attention = (touchBits & touchOpen) | (kiBits & kiOpen) | (couponBits & couponOpen);
      for (int l = 0; l < W; ++l) attention |= static_cast<unsigned>(lanes[l].n >= lanes[l].quiet) << l;
      attention &= live;
      const unsigned quiet = live & ~attention;
      for (int l = 0; l < W; ++l) lanes[l].n += static_cast<int>((quiet >> l) & 1u);
      while (attention != 0) {
        const int l = __builtin_ctz(attention);
        attention &= attention - 1;
        Lane& L = lanes[l];
        if (!LaneEventDay(g, L)) {
          // OnDay on a day that settles no coupon, bit for bit.
          const unsigned bit = 1u << l;
          if (L.pp.coupon != nullptr && (couponBits & bit) != 0) L.st.breach = 1;
          if (L.st.touch == 0) {
            if (worstTouch) {
              L.st.touch = (touchBits & bit) != 0 ? 1 : 0;
            } else {
              bool all = true;
              for (int i = 0; i < S; ++i) {
                if ((reach[i] & bit) != 0) L.mem[i] = 1;
                all = all && L.mem[i] != 0;
              }
              L.st.touch = all ? 1 : 0;
            }
          }
          if (dailyKnockIn && L.st.knockIn == 0 && (kiBits & bit) != 0) L.st.knockIn = 1;
          ++L.n;
          reopen(l);
          continue;
        }
        for (int i = 0; i < S; ++i) L.y[i] = X[i * W + l];
        if (!LaneEvent<NS>(g, t, L, outcome[L.path - first])) {
          LaneThresholds<W, NS>(g, rows, L, l);
          reopen(l);
          continue;
        }
        if (next < end) {
          StartLane<W, NS>(g, rows, L, l, next);
          src.Start(l, next++);
          reopen(l);
        } else {
          L.path = -1;
          live &= ~(1u << l);
        }
      }
    }
    for (long long p = first; p < end; ++p) {
      const LaneOutcome& o = outcome[p - first];
      t.prob[static_cast<std::size_t>(o.slot)] += 1.0;
      t.cf[static_cast<std::size_t>(o.slot)] += o.payoff;
      AddPathValue(acc, p, o.pv, g.trials);
    }
    first = end;
  }
}

// RunLanes with the loops over stocks unrolled for the usual basket sizes
// and only the plain step when every stock may take it (as RunPathsFor);
// `make.template For<NS>()` gives the source of the lanes' rows.
template <int W, int NS, class Make>
[[gnu::always_inline]] inline void RunLanesStep(const EngineGrids& g, RunTally& acc, const PathScratch& w,
                                                Make& make, long long from, long long to) {
  auto src = make.template For<NS>();
  bool plain = true;
  for (int i = 0; i < g.NStock; ++i) plain = plain && g.plainDrift[i] != 0 && g.cash[i] == 0;
  if (plain) {
    RunLanes<W, NS, true>(g, acc, w, src, from, to);
  } else {
    RunLanes<W, NS, false>(g, acc, w, src, from, to);
  }
}

// Loops unrolled for one to three stocks (the general loop for any other
// count; the rules of event days are out of line, so each instance stays
// small).
template <int W, class Make>
[[gnu::always_inline]] inline void RunLanesSized(const EngineGrids& g, RunTally& acc, const PathScratch& w,
                                                 Make& make, long long from, long long to) {
  switch (g.NStock) {
    case 1:
      return RunLanesStep<W, 1>(g, acc, w, make, from, to);
    case 2:
      return RunLanesStep<W, 2>(g, acc, w, make, from, to);
    case 3:
      return RunLanesStep<W, 3>(g, acc, w, make, from, to);
    default:
      break;
  }
  RunLanesStep<W, 0>(g, acc, w, make, from, to);
}

// The sources of the two entries.
template <int W>
struct MakeLaneNormals {
  const EngineGrids& g;
  std::uint64_t seed;
  template <int NS>
  LaneNormals<W, NS> For() const {
    return LaneNormals<W, NS>(g.chol.data(), g.NStock, seed);
  }
};
template <int W>
struct MakeLaneReaders {
  const EngineGrids& g;
  const PathRowReader& rows;
  template <int NS>
  LaneRowReaders<W> For() const {
    return LaneRowReaders<W>(rows, g.NStock);
  }
};

#endif  // MORVIK_LANES

}  // namespace
}  // namespace morvik
