/* A test-only PyList_Append, preloaded into an interpreter, that fails once: the first append
 * of the str named by QV_FAIL_LIST_APPEND_OF made by the extension module raises MemoryError,
 * as it would under memory pressure. Every other call goes to the interpreter's own (which
 * appends names too, compiling the package's sources). */
#define _GNU_SOURCE
#define PY_SSIZE_T_CLEAN
#include <Python.h>
#include <dlfcn.h>
#include <stdlib.h>
#include <string.h>

typedef int (*ListAppend)(PyObject*, PyObject*);

static int called_from_the_module(const void* return_address) {
  static const char suffix[] = "_core.abi3.so";
  Dl_info info;
  if (dladdr(return_address, &info) == 0 || info.dli_fname == NULL) return 0;
  const size_t length = strlen(info.dli_fname);
  return length >= sizeof suffix - 1 && strcmp(info.dli_fname + length - (sizeof suffix - 1), suffix) == 0;
}

/* Visible even in a build that hides symbols by default: it must interpose. */
__attribute__((visibility("default"))) int PyList_Append(PyObject* list, PyObject* item) {
  static ListAppend interpreters_own;
  static int failed; /* under the interpreter lock, like every caller */
  if (interpreters_own == NULL) *(void**)&interpreters_own = dlsym(RTLD_NEXT, "PyList_Append");
  const char* name = getenv("QV_FAIL_LIST_APPEND_OF");
  if (!failed && name != NULL && PyUnicode_Check(item) && PyUnicode_CompareWithASCIIString(item, name) == 0 &&
      called_from_the_module(__builtin_return_address(0))) {
    failed = 1;
    PyErr_NoMemory();
    return -1;
  }
  return interpreters_own(list, item);
}
