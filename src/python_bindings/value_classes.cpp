/*
 * Builds three immutable Python classes, each holding one fixed-length byte string, from a single
 * template driven by a traits struct. ClassDefinition supplies the method table, the getter and
 * the slot list, and build_class_type turns them into a heap type on first use and caches it.
 * Because the type's new slot refuses construction, instances come only from new_class_object: it
 * allocates through the type's allocator and placement-constructs raw_bytes. release_object undoes
 * this in reverse: it destroys raw_bytes, frees the memory, then drops the type reference.
 * from_bytes checks the length before copying, and borrow_class_argument lends a fixed-size span
 * into an instance.
 */
#include "python_bindings/value_classes.hpp"

#include <array>
#include <cstring>
#include <new>
#include <string>
#include <utility>

namespace qv::python {

namespace {

// The instance layout. The object memory comes from the type's allocator; raw_bytes is
// constructed in place once the allocation succeeded and destroyed in the release slot.
template <class Class>
struct ValueObject {
  // The object header must come first, so that a PyObject* can be cast to and from ValueObject*.
  PyObject ob_base;
  typename Class::Bytes raw_bytes;
};

template <class Class>
ValueObject<Class>* as_value(PyObject* object) noexcept {
  // Valid only for objects of the class's own type. Callers either check the type or receive
  // `self` through the class's own slots.
  return reinterpret_cast<ValueObject<Class>*>(object);
}

std::string repr_text(PyObject* object) noexcept {
  // Any step may fail. A failure clears the error and returns the fixed text, so this function
  // never leaves an error pending.
  PyRef text(PyObject_Repr(object));
  PyRef utf8(text ? PyUnicode_AsUTF8String(text.get()) : nullptr);
  const char* chars = utf8 ? PyBytes_AsString(utf8.get()) : nullptr;
  if (chars == nullptr) {
    PyErr_Clear();
    return "<unprintable error>";
  }
  // `chars` points into `utf8`, so it is copied into the returned string before `utf8` drops.
  return chars;
}

// Object allocation failed: the pending error (or a SystemError when none is set) becomes
// part of the fault's text.
[[noreturn]] void object_allocation_failed() {
  PyObject* type = nullptr;
  PyObject* value = nullptr;
  PyObject* traceback = nullptr;
  // Fetch hands over three possibly null references. Normalising turns a raw value into an
  // exception instance, so its repr reads as the exception. The PyRefs drop all three when the
  // fault unwinds.
  PyErr_Fetch(&type, &value, &traceback);
  PyErr_NormalizeException(&type, &value, &traceback);
  const PyRef owned_type(type), owned_value(value), owned_traceback(traceback);
  const std::string diagnostic =
      value != nullptr ? repr_text(value) : "SystemError('attempted to fetch exception but none was set')";
  fault("could not allocate a Python object: " + diagnostic);
}

template <class Class>
[[noreturn]] void type_object_failure() {
  // The pending error is printed and cleared before faulting, as python_call_failed does.
  PyErr_PrintEx(0);
  fault(std::string("failed to create type object for ") + Class::kName);
}

// The type object for use by a member or a module function, where a failure can only fault.
template <class Class>
PyTypeObject* class_type() {
  // The type is cached after the first success. A failure leaves the cache null, so the next call
  // tries again.
  PyTypeObject* type = build_class_type<Class>();
  if (type == nullptr) type_object_failure<Class>();
  return type;
}

template <class Class>
PyObject* from_bytes(PyObject* /*static*/, PyObject* args, PyObject* kwargs) noexcept {
  return guarded([&]() -> PyObject* {
    static constexpr std::array<const char*, 1> kParameters{"data"};
    // Binding under the qualified name makes errors read, for example, "PublicKey.from_bytes()
    // missing required argument 'data' (pos 1)".
    const auto bound = bind_arguments(Class::kFromBytesName, args, kwargs, kParameters);
    if (!bound) return nullptr;
    const auto data = bytes_argument((*bound)[0], "data");
    if (!data) return nullptr;
    // The length must match exactly, and it is checked before any copy. Passing the bytes of one
    // class to another class's from_bytes fails here whenever their lengths differ.
    if (data->size() != Class::kLength) {
      PyErr_SetString(PyExc_ValueError, Class::kSizeError);
      return nullptr;
    }
    typename Class::Bytes bytes(Class::kLength);
    // The memcpy copies exactly kLength bytes, the length just checked.
    std::memcpy(bytes.bytes().data(), data->data(), Class::kLength);
    // A failure here is a fault, which the guard turns into the fault exception with NULL
    // returned.
    return new_class_object<Class>(std::move(bytes)).release();
  });
}

template <class Class>
PyObject* to_bytes(PyObject* self, PyObject* /*unused*/) noexcept {
  return guarded([&] { return new_bytes(as_value<Class>(self)->raw_bytes.bytes()).release(); });
}

template <class Class>
PyObject* get_size(PyObject* self, void* /*closure*/) noexcept {
  return guarded([&] { return checked(PyLong_FromSize_t(as_value<Class>(self)->raw_bytes.size())).release(); });
}

// Shows the length only, never a byte of the value.
template <class Class>
PyObject* text_form(PyObject* self) noexcept {
  return guarded([&] {
    return checked(PyUnicode_FromFormat("%s(%zu bytes)", Class::kName, as_value<Class>(self)->raw_bytes.size()))
        .release();
  });
}

PyObject* refuse_construction(PyTypeObject* /*type*/, PyObject* /*args*/, PyObject* /*kwargs*/) noexcept {
  // Calling the class directly, for example PublicKey(), gets this TypeError.
  PyErr_SetString(PyExc_TypeError, "No constructor defined");
  return nullptr;
}

// The release slot. Destroying raw_bytes frees it, wiping a secret key first. Instances of a
// heap type hold a reference to it, which goes last.
template <class Class>
void release_object(PyObject* self) noexcept {
  // The type is read before the memory is freed, because Py_TYPE reads the object itself.
  PyTypeObject* type = Py_TYPE(self);
  using Bytes = typename Class::Bytes;
  // This explicit destructor call pairs with the placement new in new_class_object.
  as_value<Class>(self)->raw_bytes.~Bytes();
  const auto free_object = reinterpret_cast<freefunc>(PyType_GetSlot(type, Py_tp_free));
  free_object(self);
  // The type reference is dropped last, because the free slot just used was read from the type.
  Py_DECREF(type);
}

template <class Function>
void* slot(Function* function) noexcept {
  return reinterpret_cast<void*>(function);
}

template <class Class>
struct ClassDefinition {
  // from_bytes is a static method that accepts keywords. as_cfunction casts it to the stored
  // signature.
  static inline PyMethodDef methods[] = {
      {"from_bytes", as_cfunction(&from_bytes<Class>), METH_VARARGS | METH_KEYWORDS | METH_STATIC,
       Class::kFromBytesDoc},
      {"to_bytes", &to_bytes<Class>, METH_NOARGS, Class::kToBytesDoc},
      {nullptr, nullptr, 0, nullptr},
  };
  static inline PyGetSetDef getset[] = {
      {"size", &get_size<Class>, nullptr, Class::kSizeDoc, nullptr},
      {nullptr, nullptr, nullptr, nullptr, nullptr},
  };
  // The slot list ends at the {0, nullptr} entry.
  static inline PyType_Slot slots[] = {
      {Py_tp_base, &PyBaseObject_Type},
      {Py_tp_dealloc, slot(&release_object<Class>)},
      {Py_tp_doc, const_cast<char*>(Class::kDoc)},
      {Py_tp_repr, slot(&text_form<Class>)},
      {Py_tp_methods, methods},
      {Py_tp_getset, getset},
      {Py_tp_new, slot(&refuse_construction)},
      {0, nullptr},
  };
  // Default flags only: no base-type flag (the classes cannot be subclassed) and no
  // garbage-collector flag (instances reference no other object).
  static inline PyType_Spec spec = {
      Class::kTypeName,
      static_cast<int>(sizeof(ValueObject<Class>)),
      0,
      static_cast<unsigned int>(Py_TPFLAGS_DEFAULT),
      slots,
  };
  static inline PyTypeObject* type = nullptr;
};

}  // namespace

template <class Class>
PyTypeObject* build_class_type() noexcept {
  auto& type = ClassDefinition<Class>::type;
  // The new reference from PyType_FromSpec is kept for the life of the process. On failure it
  // stays null with the error set.
  if (type == nullptr) type = reinterpret_cast<PyTypeObject*>(PyType_FromSpec(&ClassDefinition<Class>::spec));
  return type;
}

template <class Class>
PyRef new_class_object(typename Class::Bytes bytes) {
  PyTypeObject* type = class_type<Class>();
  auto allocate = reinterpret_cast<allocfunc>(PyType_GetSlot(type, Py_tp_alloc));
  // PyType_GenericAlloc zero-fills the object and, for a heap type, takes the type reference that
  // release_object later drops.
  if (allocate == nullptr) allocate = PyType_GenericAlloc;
  PyObject* object = allocate(type, 0);
  // raw_bytes is not yet constructed at this point, so there is nothing to destroy. The by-value
  // `bytes` parameter is destroyed as the fault unwinds.
  if (object == nullptr) object_allocation_failed();
  using Bytes = typename Class::Bytes;
  // The buffer is moved into the object, so the caller's `bytes` no longer owns it.
  new (&as_value<Class>(object)->raw_bytes) Bytes(std::move(bytes));
  return PyRef(object);
}

template <class Class>
std::optional<std::span<const std::uint8_t, Class::kLength>> borrow_class_argument(PyObject* object,
                                                                                   const char* parameter) {
  PyTypeObject* type = class_type<Class>();
  // An exact type match skips the subtype query.
  if (Py_TYPE(object) != type && PyType_IsSubtype(Py_TYPE(object), type) == 0) {
    raise_conversion_error(parameter, object, Class::kName);
    return std::nullopt;
  }
  // as_const selects the const bytes() accessor. first<kLength> needs at least kLength stored
  // bytes, which from_bytes checks and new_class_object's contract requires.
  return std::as_const(as_value<Class>(object)->raw_bytes).bytes().template first<Class::kLength>();
}

// The templates are defined only in this file, so other files can use them only for the three
// classes instantiated below.
#define QV_INSTANTIATE_VALUE_CLASS(Class)                                                             \
  template PyTypeObject* build_class_type<Class>() noexcept;                                          \
  template PyRef new_class_object<Class>(Class::Bytes bytes);                                         \
  template std::optional<std::span<const std::uint8_t, Class::kLength>> borrow_class_argument<Class>( \
      PyObject * object, const char* parameter);

QV_INSTANTIATE_VALUE_CLASS(PublicKeyClass)
QV_INSTANTIATE_VALUE_CLASS(SecretKeyClass)
QV_INSTANTIATE_VALUE_CLASS(CiphertextClass)

#undef QV_INSTANTIATE_VALUE_CLASS

}  // namespace qv::python
