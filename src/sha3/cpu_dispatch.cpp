#include "sha3/cpu_dispatch.hpp"

#include <algorithm>

namespace qv::cpu {

namespace {

KernelPath query_cpu() noexcept {
  __builtin_cpu_init();
  const bool avx2 =
      __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2");
  if (!avx2) return KernelPath::kPortable;
  const bool avx512 = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl");
  return avx512 ? KernelPath::kAvx512 : KernelPath::kAvx2;
}

// Constant-initialized, so a limit set while other objects are being initialized holds
// whichever order their initialisers run in.
std::atomic<KernelPath> path_limit{KernelPath::kAvx512};

KernelPath path_within(KernelPath limit) noexcept { return std::min(best_kernel_path(), limit); }

}  // namespace

namespace detail {
std::atomic<KernelPath> active_kernel_path{path_within(path_limit.load())};
}  // namespace detail

KernelPath best_kernel_path() noexcept {
  static const KernelPath best = query_cpu();
  return best;
}

void limit_kernel_path(KernelPath limit) noexcept {
  path_limit.store(limit);
  detail::active_kernel_path.store(path_within(limit));
}

}  // namespace qv::cpu
