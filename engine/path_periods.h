// How a simulated path starts and walks through the note's periods: its
// closes, memory flags and surface places on the pricing date, its current
// observation date (window, knock-out event) and coupon, the values it has
// collected, and the moves to the next date and the next coupon. Written
// once for the one-path loop (engine/simulate.cpp) and the lane loop
// (engine/lane_loop.h).
#pragma once

#include <cstddef>

#include "engine/engine_grids.h"
#include "engine/note_state.h"
#include "engine/simulate.h"
#include "engine/vol_surface.h"

namespace morvik {

// A path's current observation period and coupon.
struct PathPeriod {
  int d = 0;             // current observation date
  int T = 0;             // its day
  int winStart = 0;      // days after winStart up to T fill its window
  double* win = nullptr;  // its window in the path's window buffer
  const note::DateTerms* date = nullptr;
  note::Event knockOut;
  int c = 0;  // current coupon
  const note::CouponTerms* coupon = nullptr;  // null when no coupon is left
  int couponDay = 0;
  double couponValue = 0.0;   // present value of the coupons paid so far
  double runningValue = 0.0;  // present value of the redemption coupons so far
};

// A path's start: closes at the pricing-date performances, the memory flags
// and surface places of the pricing date (stock i at index i * stride), and
// the note's pricing-date state.
template <int NS>
[[gnu::always_inline]] inline note::State StartPathState(const EngineGrids& g, double* x, int* mem, int* place,
                                                         int stride) {
  const int S = NS > 0 ? NS : g.NStock;
  for (int i = 0; i < S; ++i) x[i * stride] = g.p0[static_cast<std::size_t>(i)];
  for (int i = 0; i < S; ++i) mem[i] = g.memoryInit[static_cast<std::size_t>(i)];
  for (int i = 0; i < S; ++i)
    place[i * stride] = SurfacePlaceOf(g.surface[static_cast<std::size_t>(i)], g.p0[static_cast<std::size_t>(i)]);
  note::State st;
  st.memory = mem;
  st.touch = g.touchInit;
  st.knockIn = g.kiInit;
  st.breach = g.couponBreachInit;
  return st;
}

// The first period of a path whose window buffer is `window`.
[[gnu::always_inline]] inline void StartPeriods(const EngineGrids& g, double* window, PathPeriod& p) {
  p.d = 0;
  p.T = g.date[0].day;
  p.winStart = p.T - g.date[0].windowLen;
  p.win = window + g.date[0].windowAt;
  p.date = g.dateTerms.data();
  p.knockOut = p.date->knockOut;
  p.c = 0;
  p.coupon = g.NCoupon > 0 ? g.couponTerms.data() : nullptr;
  p.couponDay = g.NCoupon > 0 ? g.coupon[0].day : 0;
  p.couponValue = 0.0;
  p.runningValue = 0.0;
}

// The current date did not redeem and a later one remains: its redemption
// coupon is collected and the next date's period starts.
[[gnu::always_inline]] inline void NextPeriod(const EngineGrids& g, double* window, PathPeriod& p) {
  p.runningValue += g.date[static_cast<std::size_t>(p.d)].df * p.date->redemCoupon;
  ++p.d;
  ++p.date;
  p.knockOut = p.date->knockOut;
  const ObservationDate& next = g.date[static_cast<std::size_t>(p.d)];
  p.T = next.day;
  p.winStart = p.T - next.windowLen;
  p.win = window + next.windowAt;
}

// The current coupon settles (paid or not, into the sums `t`) and the next
// one becomes current.
[[gnu::always_inline]] inline void NextCoupon(const EngineGrids& g, Tally& t, PathPeriod& p, bool paid) {
  const int c = p.c;
  if (paid) {
    t.couponProb[static_cast<std::size_t>(c)] += 1.0;
    t.couponCf[static_cast<std::size_t>(c)] += p.coupon->amount;
    p.couponValue += p.coupon->amount * g.coupon[static_cast<std::size_t>(c)].df;
  }
  p.c = c + 1;
  p.coupon = p.c < g.NCoupon ? p.coupon + 1 : nullptr;
  p.couponDay = p.c < g.NCoupon ? g.coupon[static_cast<std::size_t>(p.c)].day : 0;
}

}  // namespace morvik
