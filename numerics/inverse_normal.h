// The inverse of the standard normal distribution function.
#pragma once

namespace morvik {

// The z with Phi(z) = p, for 0 < p < 1, to about one part in 1e16 (Wichura's
// rational approximations in three ranges of p); -inf at p = 0, +inf at
// p = 1, NaN outside [0, 1] and for NaN.
double InverseNormal(double p);

// The centre of InverseNormal, inline: for q = p - 0.5 with |q| <= 0.425 it
// gives InverseNormal(p) bit for bit (the same operations in the same
// order). T is double, or a vector of doubles (each lane is worked on as a
// double would be), so that several normals are worked on side by side.
// Always inlined: a vector instance must take its caller's target (the
// four-lane code is compiled for AVX2, engine/lane_paths_avx2.cpp).
inline constexpr double kInverseNormalCentre = 0.425;
template <class T>
[[gnu::always_inline]] inline T InverseNormalCentreOf(T q) {
  constexpr double num[8] = {3.3871328727963666080e0,  1.3314166789178437745e+2, 1.9715909503065514427e+3,
                             1.3731693765509461125e+4, 4.5921953931549871457e+4, 6.7265770927008700853e+4,
                             3.3430575583588128105e+4, 2.5090809287301226727e+3};
  constexpr double den[8] = {1.0,
                             4.2313330701600911252e+1,
                             6.8718700749205790830e+2,
                             5.3941960214247511077e+3,
                             2.1213794301586595867e+4,
                             3.9307895800092710610e+4,
                             2.8729085735721942674e+4,
                             5.2264952788528545610e+3};
  const T r = 0.180625 - q * q;
  T n = num[7] * r + num[6];
  T d = den[7] * r + den[6];
  for (int k = 5; k >= 0; --k) {
    n = n * r + num[k];
    d = d * r + den[k];
  }
  return q * n / d;
}
inline double InverseNormalCentre(double q) { return InverseNormalCentreOf(q); }

// The tails of InverseNormal, inline: for s = sqrt(-log(r)), r the smaller
// tail probability, the size of the normal (its sign is that of p - 0.5):
// the near formula for s <= kInverseNormalFar, the far one beyond. T as for
// InverseNormalCentreOf.
inline constexpr double kInverseNormalFar = 5.0;
inline constexpr double kInverseNormalNearNum[8] = {1.42343711074968357734e0,  4.63033784615654529590e0,  5.76949722146069140550e0,
                                3.64784832476320460504e0,  1.27045825245236838258e0,  2.41780725177450611770e-1,
                                2.27238449892691845833e-2, 7.74545014278341407640e-4};
inline constexpr double kInverseNormalNearDen[8] = {1.0,
                                2.05319162663775882187e0,
                                1.67638483018380384940e0,
                                6.89767334985100004550e-1,
                                1.48103976427480074590e-1,
                                1.51986665636164571966e-2,
                                5.47593808499534494600e-4,
                                1.05075007164441684324e-9};
inline constexpr double kInverseNormalFarNum[8] = {6.65790464350110377720e0,  5.46378491116411436990e0,  1.78482653991729133580e0,
                               2.96560571828504891230e-1, 2.65321895265761230930e-2, 1.24266094738807843860e-3,
                               2.71155556874348757815e-5, 2.01033439929228813265e-7};
inline constexpr double kInverseNormalFarDen[8] = {1.0,
                               5.99832206555887937690e-1,
                               1.36929880922735805310e-1,
                               1.48753612908506148525e-2,
                               7.86869131145613259100e-4,
                               1.84631831751005468180e-5,
                               1.42151175831644588870e-7,
                               2.04426310338993978564e-15};

// Horner's c[0] + c[1] r + ... + c[7] r^7.
template <class T>
[[gnu::always_inline]] inline T InverseNormalPoly7(const double* c, T r) {
  return ((((((c[7] * r + c[6]) * r + c[5]) * r + c[4]) * r + c[3]) * r + c[2]) * r + c[1]) * r + c[0];
}
template <class T>
[[gnu::always_inline]] inline T InverseNormalNearOf(T s) {
  const T r = s - 1.6;
  return InverseNormalPoly7(kInverseNormalNearNum, r) / InverseNormalPoly7(kInverseNormalNearDen, r);
}
template <class T>
[[gnu::always_inline]] inline T InverseNormalFarOf(T s) {
  const T r = s - 5.0;
  return InverseNormalPoly7(kInverseNormalFarNum, r) / InverseNormalPoly7(kInverseNormalFarDen, r);
}

}  // namespace morvik
