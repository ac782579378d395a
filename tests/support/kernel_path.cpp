// Linked into the suites that run once per kernel path (qv_add_kernel_path_runs): the
// environment variable QV_TEST_KERNEL_PATH (portable, avx2 or avx512) lowers the kernels the
// library may use before any test starts. Unset, the best path the CPU has runs.
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "sha3/cpu_dispatch.hpp"

namespace {

using qv::cpu::KernelPath;

KernelPath parse(std::string_view name) {
  if (name == "portable") return KernelPath::kPortable;
  if (name == "avx2") return KernelPath::kAvx2;
  if (name == "avx512") return KernelPath::kAvx512;
  std::fprintf(stderr, "QV_TEST_KERNEL_PATH must be portable, avx2 or avx512, not '%s'\n", name.data());
  std::exit(2);
}

const bool kLimited = [] {
  const char* name = std::getenv("QV_TEST_KERNEL_PATH");
  if (name == nullptr) return false;
  qv::cpu::limit_kernel_path(parse(name));
  return true;
}();

}  // namespace
