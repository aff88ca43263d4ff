#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

#include "common.hpp"

namespace kelbo_py {
namespace {

// Sets a Python exception with a message from the C ABI or the core. Messages
// may echo the caller's input bytes, which need not be UTF-8 (a bytes range
// text, say): such bytes become \xNN escapes, so the exception keeps its type
// and its text instead of turning into a decoding error.
void set_error(PyObject* type, const char* message) {
  const char* text = message != nullptr ? message : "";
  PyObject* value = PyUnicode_DecodeUTF8(text, static_cast<Py_ssize_t>(std::strlen(text)), "backslashreplace");
  if (value == nullptr) return;  // out of memory: that error is already set
  PyErr_SetObject(type, value);
  Py_DECREF(value);
}

}  // namespace

void raise_status_message(int status, const char* message) {
  // Indexed by status + 3 for the codes -3..-1.
  static PyObject* const* const kTypes[] = {&PyExc_MemoryError, &PyExc_IndexError, &PyExc_ValueError};
  PyObject* type = (status >= -3 && status <= -1) ? *kTypes[status + 3]
                   : status == KELBO_ECANCELLED       ? PyExc_KeyboardInterrupt
                                                      : PyExc_RuntimeError;
  set_error(type, message);
  throw py::error_already_set();
}

void raise_status(int status) { raise_status_message(status, kelbo_last_error_message()); }

void raise_value_error(const char* text) { raise_status_message(KELBO_EINVAL, text); }

void raise_runtime_error(const char* text) {
  set_error(PyExc_RuntimeError, text);
  throw py::error_already_set();
}

void raise_state_type_error(const char* type_name, const char* field, const py::handle& value) {
  const std::string text = std::string(type_name) + ".__setstate__: field '" + field +
                           "' of the pickled state has the wrong type (" +
                           py::str(py::type::of(value).attr("__name__")).cast<std::string>() + ")";
  set_error(PyExc_TypeError, text.c_str());
  throw py::error_already_set();
}

}  // namespace kelbo_py

namespace kelbo_py {
void register_tables_module(py::module_& m);  // tables.cpp
}  // namespace kelbo_py

PYBIND11_MODULE(_kelbo, m) {
  using namespace kelbo_py;
  m.doc() = "Kelbo: an experimental Python binding for the library's modern native programming interface.";
  m.attr("__version__") = kelbo_version_string();

  py::register_exception_translator([](std::exception_ptr p) {
    try {
      if (p) std::rethrow_exception(p);
    } catch (const std::invalid_argument& e) {
      set_error(PyExc_ValueError, e.what());
    } catch (const std::out_of_range& e) {
      set_error(PyExc_IndexError, e.what());
    } catch (const std::bad_alloc& e) {
      set_error(PyExc_MemoryError, e.what());
    }
  });

  register_card_module(m);
  register_deck_module(m);
  py::module_ simulation = register_simulation_gametype(m);
  register_eval_module(m);
  register_range_module(m);
  register_simulation_module(m, simulation);
  register_utils_module(m);
  register_canonicalize_module(m);
  register_preflop_module(m);
  register_tables_module(m);
}
