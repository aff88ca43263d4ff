// Small helpers for the C ABI tests.
#pragma once

#include <string>

#include "kelbo/waist.h"

// The last-error text of the calling thread, as a std::string.
inline std::string last_error() { return kelbo_last_error_message(); }
