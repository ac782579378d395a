// The six module functions: key generation, encapsulation and decapsulation with the
// library's own Kyber-768, and its size constants.
#pragma once

#include <Python.h>

#include <span>

namespace qv::python {

// The method definitions, in the order the module adds them.
std::span<PyMethodDef> module_functions() noexcept;

}  // namespace qv::python
