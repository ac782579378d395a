// Status codes of the C interface.
#pragma once

#include <cstdint>
#include <limits>

#include "quorvantis.h"

namespace qv::capi {

inline constexpr int ERR_INVALID_ARGUMENT = QUORVANTIS_ERR_INVALID_ARGUMENT;
inline constexpr int ERR_OPERATION_FAILED = QUORVANTIS_ERR_OPERATION_FAILED;
inline constexpr int ERR_BUFFER_TOO_SMALL = QUORVANTIS_ERR_BUFFER_TOO_SMALL;

// The largest byte count an int result can report.
inline constexpr std::size_t MAX_REPORTABLE_BYTES = static_cast<std::size_t>(std::numeric_limits<int>::max());

}  // namespace qv::capi
