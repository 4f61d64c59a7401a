#pragma once

#include <string>

// Why the system cannot be given name, or empty. It takes a name up to its
// first NUL, so such a name would open or create another file than the one
// typed.
inline std::string unopenable_name_reason(const std::string& name) {
    return name.find('\0') == std::string::npos ? std::string() : "the name holds a NUL character";
}

// A name pasted the Windows way: dragging a file into a console window, or
// Explorer's "Copy as path", puts a path in double quotes. A Windows file
// name cannot hold '"', so one pair of them around the whole answer is
// taken away there; on other systems '"' is part of a name.
inline void unquote_pasted_name(std::string& name) {
#ifdef _WIN32
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
#else
    (void)name;
#endif
}
