#pragma once

#include <cctype>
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

// What Windows does not take as a file's name, though it opens something
// under it: a device name that it reserves, which names the device itself
// wherever it stands (aux.dem in any folder is the AUX device), and a
// colon anywhere but after a drive letter, which names an alternate data
// stream of another file on NTFS. The rules are Windows', and hold there
// alone (windows_name_rule_here); they are plain text rules, so that they
// can be tried everywhere.
struct WindowsNameRule {
    enum class Broken { none, reserved_device, colon };
    Broken broken = Broken::none;
    std::string part;  // the last part of the name, which breaks it
};

// The device names Windows reserves: CON, PRN, AUX, NUL, COM1 to COM9,
// LPT1 to LPT9, CONIN$ and CONOUT$, in any case, with any extension, and
// with blanks or dots after them. NUL as the whole name is the null device,
// to which an output is thrown away as to /dev/null, when nul_alone_is_allowed.
inline WindowsNameRule windows_name_rule(const std::string& name, bool nul_alone_is_allowed) {
    WindowsNameRule rule;
    std::size_t slash = name.find_last_of("\\/");
    rule.part = slash == std::string::npos ? name : name.substr(slash + 1);
    // The drive's colon, as in C:\ and in \\?\C:\.
    const bool prefixed = name.starts_with("\\\\?\\") || name.starts_with("\\\\.\\");
    const std::size_t start = prefixed ? 4 : 0;
    std::size_t drive_colon = std::string::npos;
    if (name.size() > start + 1 && std::isalpha(static_cast<unsigned char>(name[start])) && name[start + 1] == ':') {
        drive_colon = start + 1;
    }
    for (std::size_t at = name.find(':'); at != std::string::npos; at = name.find(':', at + 1)) {
        if (at != drive_colon) {
            rule.broken = WindowsNameRule::Broken::colon;
            return rule;
        }
    }
    if (name.starts_with("\\\\.\\")) return rule;  // a device named as one, on purpose
    std::string device = rule.part.substr(0, rule.part.find('.'));
    while (!device.empty() && device.back() == ' ') device.pop_back();
    for (char& c : device) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    bool numbered = device.size() == 4 && (device.starts_with("COM") || device.starts_with("LPT")) &&
                    device[3] >= '1' && device[3] <= '9';
    bool reserved = numbered || device == "CON" || device == "PRN" || device == "AUX" || device == "NUL" ||
                    device == "CONIN$" || device == "CONOUT$";
    std::string whole = name;
    for (char& c : whole) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (reserved && !(nul_alone_is_allowed && whole == "NUL")) rule.broken = WindowsNameRule::Broken::reserved_device;
    return rule;
}

// The same, on Windows; nothing breaks a name elsewhere.
inline WindowsNameRule windows_name_rule_here(const std::string& name, bool nul_alone_is_allowed) {
#ifdef _WIN32
    return windows_name_rule(name, nul_alone_is_allowed);
#else
    (void)name;
    (void)nul_alone_is_allowed;
    return {};
#endif
}
