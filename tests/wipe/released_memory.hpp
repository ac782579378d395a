// What a call leaves behind in memory it gives up: the heap blocks it frees, as they were
// at the moment of release (tests/support/release_probe.h), and the stack it ran on, read
// the moment it returns, before its thread runs anything else there. The call runs on a
// thread whose stack this test allocated, so reading that stack reads memory the test owns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace qv::wipe_test {

using Bytes = std::vector<std::uint8_t>;

struct Released {
  std::vector<Bytes> blocks;
  Bytes stack;
};

// Runs `call` on a fresh thread with a stack of its own and the release probe armed until
// it returns (what the thread's exit frees is not the call's).
Released released_during(const std::function<void()>& call);

// Where a piece of `secret` (any aligned 16 bytes of it, or its last 16) survives: one line
// per place, empty when nothing does.
std::vector<std::string> survivors(const Released& released, std::span<const std::uint8_t> secret);

// Whether the whole of `bytes` appears in a released block: shows the probe saw the call.
bool in_released_block(const Released& released, std::span<const std::uint8_t> bytes);

}  // namespace qv::wipe_test
