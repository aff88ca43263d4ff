// Combo weights as the exact pair loop sums them.
//
// Weights enter the sums as m * 2^e. Aggregates are ratios of sums of weight
// products, and any finite positive weights must give the right ratio: raw
// products of weights such as 1e308 overflow to inf, and products of weights
// such as 1e-200 vanish to 0.
//
// Scaled: every weight of a list is multiplied by one power of two that brings
// the list's largest weight into [1, 2), and e is 0. Scaling by a power of two
// is exact, and so is every sum and product of scaled values as long as they
// stay normal, so the ratios are bit for bit those of the raw weights whenever
// the raw sums were normal too. They stay normal when no scaled weight is below
// 2^-kScaledSpread: products of two are then at least 2^-896, times a pair
// share (at least 2^-23, or 0) still far above the smallest normal 2^-1022,
// and sums stay below 4 * pairs.
//
// Wide: for lists whose weights lie further apart, each weight keeps its own
// exponent (m in [1, 2)) and the sums carry a running exponent (WideSum).
#pragma once

#include <algorithm>
#include <climits>
#include <cmath>
#include <span>
#include <vector>

namespace kelbo::internal {

inline constexpr int kScaledSpread = 448;

struct Weight {
  double m = 0.0;
  int e = 0;
};

inline Weight product(const Weight& a, const Weight& b) noexcept { return {a.m * b.m, a.e + b.e}; }

// The largest weight's exponent: multiplying by 2^-that puts it into [1, 2).
template <class Combo>
int top_exponent(std::span<const Combo> list) noexcept {
  double top = 0.0;
  for (const Combo& c : list) top = std::max(top, c.weight);
  return std::ilogb(top);
}

template <class Combo>
bool fits_scaled(std::span<const Combo> list, int top) noexcept {
  for (const Combo& c : list) {
    if (std::ilogb(c.weight) - top < -kScaledSpread) return false;
  }
  return true;
}

template <class Combo>
std::vector<Weight> weights_of(std::span<const Combo> list, bool wide, int top) {
  std::vector<Weight> out(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    const double w = list[i].weight;
    const int e = wide ? std::ilogb(w) : top;  // ilogb is exact for subnormal weights too
    out[i] = {std::scalbn(w, -e), wide ? e : 0};
  }
  return out;
}

// Sums of scaled weights: plain doubles; the exponent is always 0.
struct ScaledSum {
  double total = 0.0;
  double weight = 0.0;

  void add(double share, const Weight& w) noexcept {
    total += w.m * share;
    weight += w.m;
  }
  void merge(const ScaledSum& other) noexcept {
    total += other.total;
    weight += other.weight;
  }
};

// Sums of (total, weight) * 2^exp, where exp is the largest exponent added so
// far: a new larger term shifts the sums down (dropping only parts below
// 2^-1074 of it), a smaller term is shifted down to them. The ratio
// total / weight does not depend on exp, so callers keep the two sums without it.
struct WideSum {
  double total = 0.0;
  double weight = 0.0;
  int exp = INT_MIN / 2;  // no term yet

  void add_scaled(double t, double w, int e) noexcept {
    if (e > exp) {
      total = std::scalbn(total, exp - e);
      weight = std::scalbn(weight, exp - e);
      exp = e;
    } else if (e < exp) {
      t = std::scalbn(t, e - exp);
      w = std::scalbn(w, e - exp);
    }
    total += t;
    weight += w;
  }
  void add(double share, const Weight& w) noexcept { add_scaled(w.m * share, w.m, w.e); }
  void merge(const WideSum& other) noexcept {
    if (other.weight > 0.0) add_scaled(other.total, other.weight, other.exp);
  }
};

}  // namespace kelbo::internal
