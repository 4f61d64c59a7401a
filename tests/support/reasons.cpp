/*
 * Words a refusal as the converter under test would: the POSIX text comes straight from the
 * Reason, while for the Windows build a child process is asked for the system's message, which is
 * then kept by code until the test program ends.
 */
#include "support/reasons.h"

#include <cstdlib>
#include <map>

#include "support/processes.h"
#include "support/run.h"

namespace testing_support {

namespace {

std::string system_message(unsigned long code) {
    const char* tool = std::getenv("BRUNAVEL_TEST_MESSAGES");
    if (tool == nullptr) return "(BRUNAVEL_TEST_MESSAGES names no system-message.exe)";
    std::string text = shell_output(runner_command(tool) + " " + std::to_string(code) + " 2>/dev/null");
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    // Only after the line end is gone is the period last: "Access is denied.\r\n" becomes "Access
    // is denied".
    if (!text.empty() && text.back() == '.') text.pop_back();
    return text.empty() ? "(no system message for " + std::to_string(code) + ")" : text;
}

}  // namespace

std::string said(const Reason& reason) {
    if (!runs_windows_build()) return reason.posix;
    static std::map<unsigned long, std::string> messages;
    auto [at, added] = messages.try_emplace(reason.windows_code);
    // A fallback text is kept too, so a failed lookup is not tried again.
    if (added) at->second = system_message(reason.windows_code);
    return at->second;
}

std::string is_a_folder() { return runs_windows_build() ? "it is a folder" : "Is a directory"; }

}  // namespace testing_support
