// Wichura's percentage points of the normal distribution (Applied
// Statistics, 1988): a rational function of (0.180625 - q^2) near the
// centre, and of sqrt(-log(r)) - 1.6 or - 5 in the tails, r the smaller tail
// probability.
#include "numerics/inverse_normal.h"

#include <cmath>
#include <limits>

namespace morvik {

double InverseNormal(double p) {
  if (!(p >= 0.0 && p <= 1.0)) return std::numeric_limits<double>::quiet_NaN();
  const double q = p - 0.5;
  if (std::fabs(q) <= kInverseNormalCentre) return InverseNormalCentre(q);
  double r = q < 0.0 ? p : 1.0 - p;
  if (r <= 0.0) return q < 0.0 ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
  r = std::sqrt(-std::log(r));
  const double z = r <= kInverseNormalFar ? InverseNormalNearOf(r) : InverseNormalFarOf(r);
  return q < 0.0 ? -z : z;
}

}  // namespace morvik
