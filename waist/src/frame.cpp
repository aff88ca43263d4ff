/*
 * Keeps the text of the latest error for each thread and reports the library's version. The fail
 * helpers compose a message, store it and return a status code, so a wrapper can end with a single
 * return statement. Storing text may allocate, so a throw is caught and leaves an empty message
 * while the code is still returned.
 */
#include "guard.hpp"

namespace kelbo::waist {

thread_local std::string g_last_error;

int fail(int code, const char* message) noexcept {
  try {
    g_last_error.assign(message != nullptr ? message : "");
  } catch (...) {
    // Clearing keeps an older, unrelated message from being read as the reason for this failure.
    g_last_error.clear();
  }
  return code;
}

namespace {
// Builds the text as function, colon, middle, tail, for example "kelbo_judge: num_players must not
// be negative".
int fail_joined(const char* function, const char* middle, const char* tail) noexcept {
  try {
    std::string text(function);
    text += ": ";
    text += middle;
    text += tail;
    g_last_error = std::move(text);
  } catch (...) {
    g_last_error.clear();
  }
  return KELBO_EINVAL;
}
}  // namespace

int fail_null(const char* function, const char* parameter) noexcept {
  return fail_joined(function, parameter, " must not be NULL");
}
int fail_negative(const char* function, const char* parameter) noexcept {
  return fail_joined(function, parameter, " must not be negative");
}
int fail_null_array(const char* function, const char* array) noexcept {
  return fail_joined(function, array, " must not be NULL when count > 0");
}
int fail_capacity(const char* function, const char* capacity, const char* count) noexcept {
  // Joining the middle part can throw before fail_joined is entered, so this noexcept function
  // needs its own handler.
  try {
    std::string middle(capacity);
    middle += " must be >= ";
    return fail_joined(function, middle.c_str(), count);
  } catch (...) {
    g_last_error.clear();
    return KELBO_EINVAL;
  }
}
int fail_unknown(const char* function, const char* what) noexcept {
  try {
    std::string middle("unknown ");
    middle += what;
    return fail_joined(function, middle.c_str(), "");
  } catch (...) {
    g_last_error.clear();
    return KELBO_EINVAL;
  }
}

}  // namespace kelbo::waist

// KELBO_VERSION_MAJOR, _MINOR and _PATCH come from the build (project() in CMakeLists.txt).
#define KELBO_STRINGIFY_(x) #x
// The extra level expands the argument first; applying # directly would yield the macro's name
// instead of its number.
#define KELBO_STRINGIFY(x) KELBO_STRINGIFY_(x)
#define KELBO_VERSION_TEXT \
  KELBO_STRINGIFY(KELBO_VERSION_MAJOR) "." KELBO_STRINGIFY(KELBO_VERSION_MINOR) "." KELBO_STRINGIFY(KELBO_VERSION_PATCH)

using namespace kelbo::waist;

extern "C" {

int kelbo_c_abi_version(void) { return 4; }

int kelbo_version(int* major, int* minor, int* patch) {
  if (major != nullptr) *major = KELBO_VERSION_MAJOR;
  if (minor != nullptr) *minor = KELBO_VERSION_MINOR;
  if (patch != nullptr) *patch = KELBO_VERSION_PATCH;
  return KELBO_OK;
}

const char* kelbo_version_string(void) { return KELBO_VERSION_TEXT; }

// The pointer refers to this thread's string, so copy the text before another failure or a clear
// changes it.
const char* kelbo_last_error_message(void) { return g_last_error.c_str(); }

void kelbo_clear_last_error(void) { g_last_error.clear(); }

}  // extern "C"
