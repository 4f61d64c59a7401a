#pragma once

#include <string>

// Why the system cannot be given name, or empty. It takes a name up to its
// first NUL, so such a name would open or create another file than the one
// typed.
inline std::string unopenable_name_reason(const std::string& name) {
    return name.find('\0') == std::string::npos ? std::string() : "the name holds a NUL character";
}
