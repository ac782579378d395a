// The shipped fault point: nothing happens. A test build links the injection hook instead;
// keeping this in its own archive (never linked whole) lets the hook's definition win.
#include "c_api/fault_point.hpp"

namespace qv::capi {

void fault_point(const char*, const std::source_location&) {}

}  // namespace qv::capi
