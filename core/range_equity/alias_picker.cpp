#include <algorithm>
#include <stdexcept>

#include "kelbo/kelbo.hpp"
#include "range_equity/alias_picker.hpp"

namespace kelbo::internal {

AliasPicker::AliasPicker(const std::uint64_t* items, const double* weights, std::size_t n) {
  if (n == 0) throw std::invalid_argument("AliasPicker: n must be >= 1");
  n_ = static_cast<std::uint32_t>(n);
  first_ = items[0];
  uniform_ = true;
  for (std::size_t i = 1; i < n; ++i) {
    if (weights[i] != weights[0]) {
      uniform_ = false;
      break;
    }
  }
  if (uniform_) {
    items_.assign(items, items + n);
    return;
  }

  // Scale the weights so that they average 1.
  const double largest = *std::max_element(weights, weights + n);
  std::vector<double> p(n);
  double sum = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    p[i] = weights[i] / largest;
    sum += p[i];
  }
  const double scale = static_cast<double>(n) / sum;
  for (double& x : p) x *= scale;

  entries_.resize(n + 1);
  for (std::size_t i = 0; i < n; ++i) entries_[i] = {1.0, items[i], items[i]};

  // One worklist: the small slots form a stack at the front, the large ones
  // fill the back from the end.
  std::vector<std::size_t> work(n);
  std::size_t small = 0;
  std::size_t large = n;
  for (std::size_t i = 0; i < n; ++i) {
    if (p[i] < 1.0) {
      work[small++] = i;
    } else {
      work[--large] = i;
    }
  }
  // Each step settles one small slot by topping it up from a large one; the
  // large one either stays large or takes the small slot's place on the stack.
  while (small > 0 && large < n) {
    const std::size_t s = work[small - 1];
    const std::size_t l = work[large];
    entries_[s].prob = p[s];
    entries_[s].alias = items[l];
    p[l] = (p[s] + p[l]) - 1.0;
    if (p[l] < 1.0) {
      work[small - 1] = l;
      ++large;
    } else {
      --small;
    }
  }
  entries_[n] = entries_[n - 1];  // guard for a draw that rounds up to n
}

}  // namespace kelbo::internal
