// The extension module quorvantis._core: single-phase initialisation, once per process.
#include <Python.h>

#include "python_bindings/functions.hpp"
#include "python_bindings/py_support.hpp"
#include "python_bindings/value_classes.hpp"

namespace qv::python {

namespace {

constexpr const char* kModuleVersion = "1.0.0";
constexpr const char* kModuleDoc = "CRYSTALS-Kyber-768 Post-Quantum Cryptography";
// The stable ABI's module API version.
constexpr int kModuleApiVersion = 3;

// Size 0 and no method table: the module keeps no per-module state, and init_module adds every
// class and function itself. The doc string here is overwritten by kModuleDoc when init_module
// sets __doc__.
PyModuleDef module_definition = {
    PyModuleDef_HEAD_INIT,
    "_core",
    "Initialize the Quorvantis PQC Python module",
    0,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

// The module after its first successful initialisation; never emptied. The type objects
// and the module are process-wide, so a second initialisation could only share them.
PyObject* module_cell = nullptr;

// The name enters __all__ (made on first use) before the attribute is set.
bool add_module_attribute(PyObject* module, PyObject* name, PyObject* value) {
  // An AttributeError means __all__ does not exist yet, so a new empty list is installed; any
  // other error is passed on.
  PyRef all(PyObject_GetAttrString(module, "__all__"));
  if (!all) {
    if (PyErr_ExceptionMatches(PyExc_AttributeError) == 0) return false;
    PyErr_Clear();
    all = checked(PyList_New(0));
    if (PyObject_SetAttrString(module, "__all__", all.get()) < 0) return false;
  }
  // A failed append ends in a fault rather than a false return.
  if (PyList_Append(all.get(), name) < 0) fault("could not append __name__ to __all__");
  return PyObject_SetAttr(module, name, value) == 0;
}

bool add_module_attribute(PyObject* module, const char* name, PyObject* value) {
  const PyRef name_object = checked(PyUnicode_FromString(name));
  return add_module_attribute(module, name_object.get(), value);
}

bool add_string_attribute(PyObject* module, const char* name, const char* text) {
  const PyRef value = checked(PyUnicode_FromString(text));
  return add_module_attribute(module, name, value.get());
}

// Replaces the pending error with a RuntimeError naming the class, the original as its cause.
void raise_class_init_error(const char* name) noexcept {
  PyObject* type = nullptr;
  PyObject* cause = nullptr;
  PyObject* traceback = nullptr;
  PyErr_Fetch(&type, &cause, &traceback);
  // Normalising makes cause an exception instance, so the traceback can be attached to it and it
  // can serve as __cause__.
  PyErr_NormalizeException(&type, &cause, &traceback);
  if (cause != nullptr && traceback != nullptr) PyException_SetTraceback(cause, traceback);
  Py_XDECREF(type);
  Py_XDECREF(traceback);

  // The new RuntimeError is set first; if there was no pending error it stands alone.
  PyErr_Format(PyExc_RuntimeError, "An error occurred while initializing class %s", name);
  if (cause == nullptr) return;
  PyObject* error_type = nullptr;
  PyObject* error = nullptr;
  PyObject* error_traceback = nullptr;
  PyErr_Fetch(&error_type, &error, &error_traceback);
  PyErr_NormalizeException(&error_type, &error, &error_traceback);
  if (error != nullptr)
    PyException_SetCause(error, cause);  // takes the reference
  else
    Py_DECREF(cause);
  PyErr_Restore(error_type, error, error_traceback);
}

template <class Class>
bool add_class(PyObject* module) {
  PyTypeObject* type = build_class_type<Class>();
  if (type == nullptr) {
    raise_class_init_error(Class::kName);
    return false;
  }
  return add_module_attribute(module, Class::kName, reinterpret_cast<PyObject*>(type));
}

bool add_function(PyObject* module, PyMethodDef& definition, PyObject* module_name) {
  // The function is bound with the module as self and the module name as __module__; its __name__
  // comes from the definition's ml_name.
  const PyRef function(PyCFunction_NewEx(&definition, module, module_name));
  if (!function) return false;
  const PyRef name(PyObject_GetAttrString(function.get(), "__name__"));
  if (!name) return false;
  return add_module_attribute(module, name.get(), function.get());
}

// Stops at the first failure, leaving its error set.
bool init_module(PyObject* module) {
  if (!add_string_attribute(module, "__version__", kModuleVersion)) return false;
  if (!add_string_attribute(module, "__doc__", kModuleDoc)) return false;
  // Classes go in before the functions, in this order; || stops at the first that fails.
  if (!add_class<PublicKeyClass>(module) || !add_class<SecretKeyClass>(module) || !add_class<CiphertextClass>(module))
    return false;
  const char* module_name = PyModule_GetName(module);
  if (module_name == nullptr) return false;
  const PyRef name = checked(PyUnicode_FromString(module_name));
  for (PyMethodDef& definition : module_functions()) {
    if (!add_function(module, definition, name.get())) return false;
  }
  return true;
}

PyObject* initialize() {
  if (module_cell != nullptr) {
    PyErr_SetString(PyExc_ImportError, "quorvantis._core may be initialized only once per interpreter process");
    return nullptr;
  }
  // make_fault_type runs before the module is created; if it fails, no module object is made.
  if (!make_fault_type()) return nullptr;
  PyRef module(PyModule_Create2(&module_definition, kModuleApiVersion));
  if (!module) {
    // Ensures that a null return always comes with an exception set.
    if (PyErr_Occurred() == nullptr)
      PyErr_SetString(PyExc_SystemError, "attempted to fetch exception but none was set");
    return nullptr;
  }
  // On failure the half-built module is dropped and module_cell stays null, so a later import
  // tries again from the start.
  if (!init_module(module.get())) return nullptr;
  // One reference is kept by module_cell for the rest of the process, the other goes to the
  // interpreter.
  Py_INCREF(module.get());
  module_cell = module.get();
  return module.release();
}

}  // namespace

}  // namespace qv::python

// The name PyInit__core matches the module name _core, and default visibility exports it for the
// interpreter's import lookup.
extern "C" __attribute__((visibility("default"))) PyObject* PyInit__core() noexcept {
  return qv::python::guarded([] { return qv::python::initialize(); });
}
