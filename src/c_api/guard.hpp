// The fault guard of the C exports. A fault has already been reported on standard error
// where it was raised; unwinding to here has released every temporary and wiped every
// secret held in an RAII type. The guard turns it into -2 (or NULL for constructors).
// Any other exception escaping a body is a bug: the exports are noexcept, so it ends the
// process, as does a fault raised while one unwinds (destructors are noexcept). Tests drive
// this path through c_api/fault_point.hpp.
#pragma once

#include <type_traits>

#include "c_api/status.hpp"
#include "utils/fault.hpp"

namespace qv::capi {

template <class Body>
int guarded(Body&& body) noexcept {
  try {
    return body();
  } catch (const Fault&) {
    return ERR_OPERATION_FAILED;
  }
}

template <class Body>
auto guarded_handle(Body&& body) noexcept -> decltype(body()) {
  static_assert(std::is_pointer_v<decltype(body())>);
  try {
    return body();
  } catch (const Fault&) {
    return nullptr;
  }
}

}  // namespace qv::capi
