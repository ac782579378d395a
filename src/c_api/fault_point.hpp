// Named places inside guarded exports where a test build can make a fault happen, so that
// the fault paths (the -2 or NULL result, the wipes on unwinding, the next call working)
// can be driven from outside.
//
// In the shipped libraries fault_point is an empty function (fault_point_none.cpp, target
// qv_fault_points). Test builds link the hook of tests/c_api/fault_injection.h in its
// place, which faults when the named site is armed. Call it only inside a guarded body.
#pragma once

#include <source_location>

namespace qv::capi {

// `site` names the export and, where it has several, the step: "composite_keygen".
void fault_point(const char* site, const std::source_location& where = std::source_location::current());

}  // namespace qv::capi
