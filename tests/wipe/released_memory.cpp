#include "released_memory.hpp"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>

#include <algorithm>
#include <stdexcept>

#include "release_probe.h"

namespace qv::wipe_test {

namespace {

constexpr std::size_t kStackBytes = std::size_t{1} << 20;
constexpr std::size_t kPiece = 16;

// A mapping of fresh zero pages, released on destruction.
class OwnedStack {
 public:
  OwnedStack() : base_(mmap(nullptr, kStackBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)) {
    if (base_ == MAP_FAILED) throw std::runtime_error("mmap failed");
  }
  OwnedStack(const OwnedStack&) = delete;
  OwnedStack& operator=(const OwnedStack&) = delete;
  ~OwnedStack() { munmap(base_, kStackBytes); }

  void* base() const { return base_; }
  Bytes contents() const {
    const auto* p = static_cast<const std::uint8_t*>(base_);
    return Bytes(p, p + kStackBytes);
  }

 private:
  void* base_;
};

// The call and its thread meet twice: the thread parks as soon as the call returns, and
// goes on to exit once the caller has copied its stack and the probe's blocks. Whatever the
// thread ran after the call would lie just below this function's frame, where the call's
// dead frames are: its exit alone (the C library's per-thread clean-up, which frees and
// consolidates the thread's heap cache) overwrites them. So between the call and the copy
// nothing is called; the __atomic builtins compile inline at every optimisation level.
struct Meeting {
  const std::function<void()>* call;
  int returned = 0;  // set by the call's thread
  int copied = 0;    // set by the caller
};

inline __attribute__((always_inline)) void spin_pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

void* run_call(void* meeting) {
  auto& m = *static_cast<Meeting*>(meeting);
  (*m.call)();
  __atomic_store_n(&m.returned, 1, __ATOMIC_RELEASE);
  while (__atomic_load_n(&m.copied, __ATOMIC_ACQUIRE) == 0) spin_pause();
  return nullptr;
}

// The first exception a process throws binds the unwinder's entry points: the C++ runtime
// and libgcc_s are linked lazily (unlike this project's binaries), so that throw runs the
// dynamic linker's resolver deep on its thread's stack, over the dead frames of the call
// that threw. That state is per process; one throw here, before any call is watched, lets
// every fault path be seen alike, whichever runs first.
[[gnu::noinline]] void throw_once() {
  try {
    throw std::runtime_error("binds the unwinder before any call is watched");
  } catch (const std::exception&) {
  }
}

// std::search rather than std::ranges::search: clang 14 cannot compile libstdc++ 12's ranges.
bool contains(std::span<const std::uint8_t> haystack, std::span<const std::uint8_t> needle) {
  return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
}

}  // namespace

Released released_during(const std::function<void()>& call) {
  static const bool unwinder_bound = (throw_once(), true);
  (void)unwinder_bound;
  const OwnedStack stack;
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstack(&attributes, stack.base(), kStackBytes);
  Meeting meeting{&call};
  qv_release_probe_arm();
  pthread_t thread;
  const int created = pthread_create(&thread, &attributes, run_call, &meeting);
  if (created == 0)
    while (__atomic_load_n(&meeting.returned, __ATOMIC_ACQUIRE) == 0) sched_yield();
  // What the thread's exit frees is the C library's and OpenSSL's per-thread state, which a
  // caller's own thread would keep: the probe sees the call only.
  qv_release_probe_disarm();
  pthread_attr_destroy(&attributes);
  EXPECT_EQ(created, 0);
  EXPECT_EQ(qv_release_probe_overflowed(), 0) << "the probe's store was too small";

  Released released;
  for (std::size_t i = 0; i < qv_release_probe_blocks(); ++i) {
    std::size_t length = 0;
    const std::uint8_t* block = qv_release_probe_block(i, &length);
    released.blocks.emplace_back(block, block + length);
  }
  released.stack = stack.contents();
  if (created == 0) {
    __atomic_store_n(&meeting.copied, 1, __ATOMIC_RELEASE);
    pthread_join(thread, nullptr);
  }
  return released;
}

std::vector<std::string> survivors(const Released& released, std::span<const std::uint8_t> secret) {
  std::vector<std::string> places;
  if (secret.size() < kPiece) return places;
  for (std::size_t at = 0; at < secret.size(); at += kPiece) {
    const std::size_t start = std::min(at, secret.size() - kPiece);
    const auto piece = secret.subspan(start, kPiece);
    for (const Bytes& block : released.blocks)
      if (contains(block, piece))
        places.push_back("bytes " + std::to_string(start) + ".. in a released block of " +
                         std::to_string(block.size()) + " bytes");
    if (contains(released.stack, piece)) places.push_back("bytes " + std::to_string(start) + ".. on the stack");
  }
  return places;
}

bool in_released_block(const Released& released, std::span<const std::uint8_t> bytes) {
  return std::ranges::any_of(released.blocks, [&](const Bytes& block) { return contains(block, bytes); });
}

}  // namespace qv::wipe_test
