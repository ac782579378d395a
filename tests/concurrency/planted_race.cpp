// The planted fault of the ThreadSanitizer run: a shared counter, without a lock, bumped by
// every guarded export. Linked ahead of the libraries, this takes the place of their empty
// fault points (src/c_api/fault_point_none.cpp).
#include "c_api/fault_point.hpp"

namespace {
unsigned long calls;
}

namespace qv::capi {

void fault_point(const char*, const std::source_location&) { ++calls; }

}  // namespace qv::capi
