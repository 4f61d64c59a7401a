#pragma once

#include <string>

// The full path of a file's name as the system resolves it now: a name
// without a folder or drive is in the current folder. For telling the
// user where a file went; name itself when the system cannot say.
std::string full_path(const std::string& name);
