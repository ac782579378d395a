// Which kernels run, from the best the CPU offers down to the portable code. The CPU is
// asked once per process; the answer is cached.
//
//   kPortable  plain C++ on any x86-64 (the reference);
//   kAvx2      the AVX2 kernels, with BMI1/BMI2 for the scalar Keccak;
//   kAvx512    the same kernels where AVX-512VL makes the four-way Keccak cheaper (its
//              rotations and three-input logic become single instructions).
//
// Every path gives the same bytes. Tests and benchmarks lower the limit to run each path on
// one machine; nothing else changes the choice.
#pragma once

#include <atomic>

namespace qv::cpu {

enum class KernelPath { kPortable, kAvx2, kAvx512 };

namespace detail {
// The path in force: set when the library is loaded (portable until then) and by the limit.
extern std::atomic<KernelPath> active_kernel_path;
}  // namespace detail

// The best path this CPU supports (cached at the first call).
KernelPath best_kernel_path() noexcept;

// The best path, or the limit when that is lower. One relaxed load: kernels ask per call.
inline KernelPath kernel_path() noexcept { return detail::active_kernel_path.load(std::memory_order_relaxed); }

inline bool use_avx2() noexcept { return kernel_path() >= KernelPath::kAvx2; }
inline bool use_avx512() noexcept { return kernel_path() >= KernelPath::kAvx512; }

// For tests and benchmarks: no kernel above `limit` runs until the limit is raised again.
void limit_kernel_path(KernelPath limit) noexcept;

}  // namespace qv::cpu
