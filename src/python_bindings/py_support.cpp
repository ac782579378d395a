/*
 * Implements the helpers between the interpreter's C API and the library. A NULL from an API call
 * becomes a fault once the pending error is printed, and a fault becomes the module's
 * BaseException-derived fault exception. Call arguments are bound to a fixed list of required
 * parameter names: bind_arguments fills slots by position first, then bind_keywords fills the
 * rest, so a slot already set by position is reported as repeated. The fault type is a
 * process-wide pointer that make_fault_type sets once and raise_fault reads.
 */
#include "python_bindings/py_support.hpp"

#include <string>

namespace qv::python {

namespace {

constexpr const char* kFaultTypeName = "quorvantis._core.Fault";
constexpr const char* kFaultTypeDoc =
    "A fault inside quorvantis: an internal invariant broke or the operating system could not serve a call.\n"
    "It derives from BaseException, so `except Exception` does not swallow it.";

// Made by make_fault_type() and kept for the life of the process (under the interpreter lock).
PyObject* fault_type = nullptr;

// The position of the parameter that keyword `key` names, or names.size() for none.
std::size_t parameter_index(PyObject* key, std::span<const char* const> names) noexcept {
  // A non-string key matches no name. bind_keywords checks the key type again to choose between
  // its two error messages.
  if (!PyUnicode_Check(key)) return names.size();
  for (std::size_t i = 0; i < names.size(); ++i) {
    // A zero result means equal. The first matching name wins.
    if (PyUnicode_CompareWithASCIIString(key, names[i]) == 0) return i;
  }
  return names.size();
}

// Stores each keyword value in `out` at its parameter's position. It runs after the positional
// pass, so a non-null slot means the argument was already given. For example, with names {"data"}
// a call f(b'x', data=b'y') fails with "got multiple values for argument 'data'". Values are
// borrowed from the dict, and the first bad key stops the walk with the TypeError set.
bool bind_keywords(const char* function, PyObject* kwargs, std::span<const char* const> names,
                   std::span<PyObject*> out) noexcept {
  Py_ssize_t position = 0;
  PyObject* key = nullptr;
  PyObject* value = nullptr;
  // PyDict_Next advances `position` from 0 and hands out borrowed key and value references.
  while (PyDict_Next(kwargs, &position, &key, &value)) {
    const std::size_t index = parameter_index(key, names);
    if (index == names.size()) {
      if (PyUnicode_Check(key))
        PyErr_Format(PyExc_TypeError, "%s() got an unexpected keyword argument '%U'", function, key);
      else
        PyErr_Format(PyExc_TypeError, "%s() keywords must be strings", function);
      return false;
    }
    if (out[index] != nullptr) {
      PyErr_Format(PyExc_TypeError, "%s() got multiple values for argument '%s'", function, names[index]);
      return false;
    }
    out[index] = value;
  }
  return true;
}

}  // namespace

void python_call_failed(const std::source_location& where) {
  // Printing clears the pending error and leaves sys.last_* alone. When no error is set, only the
  // fault's text reports the failure.
  if (PyErr_Occurred() != nullptr) PyErr_PrintEx(0);
  fault("Python API call failed", where);
}

PyRef checked(PyObject* object, const std::source_location& where) {
  // python_call_failed never returns, so a NULL never reaches PyRef. `where` defaults at the
  // caller's call site, so the fault names the caller.
  if (object == nullptr) python_call_failed(where);
  return PyRef(object);
}

bool make_fault_type() noexcept {
  // A failed attempt leaves the pointer null, so a later call tries again. A successful one is
  // reused from then on.
  if (fault_type == nullptr)
    fault_type = PyErr_NewExceptionWithDoc(kFaultTypeName, kFaultTypeDoc, PyExc_BaseException, nullptr);
  return fault_type != nullptr;
}

void raise_fault(const Fault& fault) noexcept {
  // Without the type no entry point but the initialiser is reachable, and it makes the type first.
  PyObject* type = fault_type != nullptr ? fault_type : PyExc_SystemError;
  const std::string& text = fault.text();
  // "replace" substitutes invalid UTF-8 sequences instead of failing. If the decode still fails,
  // its own error stays pending and no fault exception is set. PyErr_SetObject takes its own
  // reference, and the PyRef drops this one.
  PyRef message(PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "replace"));
  if (message) PyErr_SetObject(type, message.get());
}

bool bind_arguments(const char* function, PyObject* args, PyObject* kwargs, std::span<const char* const> names,
                    std::span<PyObject*> out) noexcept {
  // A negative size means `args` was no tuple, and that error is already set.
  const Py_ssize_t given = PyTuple_Size(args);
  if (given < 0) return false;
  const auto count = static_cast<Py_ssize_t>(names.size());
  // With one name and two positional arguments, this reads "f() takes 1 positional argument but 2
  // were given".
  if (given > count) {
    PyErr_Format(PyExc_TypeError, "%s() takes %zd positional argument%s but %zd were given", function, count,
                 count == 1 ? "" : "s", given);
    return false;
  }
  // The items are borrowed. `out` must be all null on entry, because null marks a parameter not
  // yet given; the template overload zero-initialises it.
  for (Py_ssize_t i = 0; i < given; ++i) out[static_cast<std::size_t>(i)] = PyTuple_GetItem(args, i);
  if (kwargs != nullptr && !bind_keywords(function, kwargs, names, out)) return false;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (out[i] == nullptr) {
      // The position is 1-based, so the first parameter reads "(pos 1)".
      PyErr_Format(PyExc_TypeError, "%s() missing required argument '%s' (pos %zu)", function, names[i], i + 1);
      return false;
    }
  }
  return true;
}

void raise_conversion_error(const char* parameter, PyObject* object, const char* expected) noexcept {
  // A failed lookup leaves its own error pending, and nothing further is set.
  PyRef qualname(PyObject_GetAttrString(reinterpret_cast<PyObject*>(Py_TYPE(object)), "__qualname__"));
  if (!qualname) return;  // that error is raised instead
  PyErr_Format(PyExc_TypeError, "argument '%s': '%U' object cannot be converted to '%s'", parameter, qualname.get(),
               expected);
}

std::optional<std::span<const std::uint8_t>> bytes_argument(PyObject* object, const char* parameter) noexcept {
  if (!PyBytes_Check(object)) {
    raise_conversion_error(parameter, object, "bytes");
    return std::nullopt;
  }
  const char* data = PyBytes_AsString(object);
  const Py_ssize_t size = PyBytes_Size(object);
  // A failure from either call leaves its error set. The span points into the object's own buffer
  // and lives only as long as the object.
  if (data == nullptr || size < 0) return std::nullopt;
  return std::span(reinterpret_cast<const std::uint8_t*>(data), static_cast<std::size_t>(size));
}

PyRef new_bytes(std::span<const std::uint8_t> bytes) {
  return checked(
      PyBytes_FromStringAndSize(reinterpret_cast<const char*>(bytes.data()), static_cast<Py_ssize_t>(bytes.size())));
}

PyRef new_pair(PyRef first, PyRef second) {
  // The tuple exists before either reference is released, so a fault here still lets `first` and
  // `second` drop their references as the fault unwinds. PyTuple_SetItem steals each released
  // reference.
  PyRef pair = checked(PyTuple_New(2));
  PyTuple_SetItem(pair.get(), 0, first.release());
  PyTuple_SetItem(pair.get(), 1, second.release());
  return pair;
}

}  // namespace qv::python
