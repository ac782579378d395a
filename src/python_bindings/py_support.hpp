// The small binding layer between the interpreter's limited C API and the library: owned
// references, the entry-point guard that turns a fault into the module's fault exception,
// argument binding by position or keyword, and the conversion errors.
//
// Every entry point runs with the interpreter lock held and never releases it.
#pragma once

#include <Python.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <source_location>
#include <span>
#include <utility>

#include "utils/fault.hpp"

namespace qv::python {

// One strong reference, dropped when the holder goes (also while a fault unwinds).
class PyRef {
 public:
  PyRef() noexcept = default;
  explicit PyRef(PyObject* object) noexcept : object_(object) {}
  PyRef(PyRef&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  PyRef& operator=(PyRef&& other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }
  PyRef(const PyRef&) = delete;
  PyRef& operator=(const PyRef&) = delete;
  ~PyRef() { Py_XDECREF(object_); }

  PyObject* get() const noexcept { return object_; }
  explicit operator bool() const noexcept { return object_ != nullptr; }
  // Hands the reference to the caller (or to a call that steals it).
  PyObject* release() noexcept { return std::exchange(object_, nullptr); }

 private:
  PyObject* object_ = nullptr;
};

// A C API call returned NULL where the library cannot go on: the pending error is printed to
// standard error and the call faults with "Python API call failed".
[[noreturn]] void python_call_failed(const std::source_location& where = std::source_location::current());

// The new reference `object`, or the fault above when it is NULL.
PyRef checked(PyObject* object, const std::source_location& where = std::source_location::current());

// Makes the module's fault exception, a BaseException subclass named Fault that is no
// attribute of the module. The initialiser calls it before anything can fail, so raising a
// fault never has to make the type while another error is pending. False with the error set
// when it cannot be made.
bool make_fault_type() noexcept;

// Sets the module's fault exception with the fault's text, replacing any pending error. The
// report itself already went to standard error when the fault was raised.
void raise_fault(const Fault& fault) noexcept;

// Runs one entry point. A fault ends it with the fault exception set and NULL returned; any
// other exception is a bug and ends the process (the function is noexcept).
template <class Body>
PyObject* guarded(Body&& body) noexcept {
  try {
    return body();
  } catch (const Fault& fault) {
    raise_fault(fault);
    return nullptr;
  }
}

// A METH_VARARGS | METH_KEYWORDS function as the method table stores it.
using KeywordFunction = PyObject* (*)(PyObject* self, PyObject* args, PyObject* kwargs) noexcept;
inline PyCFunction as_cfunction(KeywordFunction function) noexcept {
  return reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(function));
}

// Binds the arguments of a call to its parameters, all required and each given by position
// or keyword. On a surplus, missing, unknown or repeated argument it sets a TypeError that
// names `function` followed by "()" and returns false. The results are borrowed.
bool bind_arguments(const char* function, PyObject* args, PyObject* kwargs, std::span<const char* const> names,
                    std::span<PyObject*> out) noexcept;

template <std::size_t N>
std::optional<std::array<PyObject*, N>> bind_arguments(const char* function, PyObject* args, PyObject* kwargs,
                                                       const std::array<const char*, N>& names) noexcept {
  std::array<PyObject*, N> out{};
  if (!bind_arguments(function, args, kwargs, names, out)) return std::nullopt;
  return out;
}

// Sets the TypeError "argument '<parameter>': '<type of object>' object cannot be converted
// to '<expected>'".
void raise_conversion_error(const char* parameter, PyObject* object, const char* expected) noexcept;

// The contents of a bytes object (or an instance of a bytes subclass), read in place; for
// anything else the conversion TypeError for `parameter` is set and nothing is returned.
std::optional<std::span<const std::uint8_t>> bytes_argument(PyObject* object, const char* parameter) noexcept;

// A new bytes object holding a copy of `bytes`; faults when the interpreter cannot make it.
PyRef new_bytes(std::span<const std::uint8_t> bytes);

// A new 2-tuple that takes over both references; faults when it cannot be made.
PyRef new_pair(PyRef first, PyRef second);

}  // namespace qv::python
