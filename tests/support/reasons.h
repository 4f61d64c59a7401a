#pragma once

#include <string>

namespace testing_support {

// Why the system refused, as the converter under test words it: the
// POSIX build gives strerror's text; the Windows build gives the system's
// own message for the Windows error code (as FormatMessageW words it, in
// the user's language), without its final period and line end.
struct Reason {
    const char* posix;
    unsigned long windows_code;
};

// The codes of winerror.h that the cases meet.
inline constexpr Reason kFileNotFound = {"No such file or directory", 2};  // ERROR_FILE_NOT_FOUND
inline constexpr Reason kPathNotFound = {"No such file or directory", 3};  // ERROR_PATH_NOT_FOUND
inline constexpr Reason kNameTooLong = {"File name too long", 206};        // ERROR_FILENAME_EXCED_RANGE
inline constexpr Reason kInvalidName = {"Invalid argument", 123};          // ERROR_INVALID_NAME
inline constexpr Reason kDiskFull = {"No space left on device", 112};      // ERROR_DISK_FULL
inline constexpr Reason kDeviceFailure = {"Input/output error", 31};       // ERROR_GEN_FAILURE
inline constexpr Reason kAccessDenied = {"Permission denied", 5};          // ERROR_ACCESS_DENIED
inline constexpr Reason kNoSuchDrive = {"No such file or directory", 15};  // ERROR_INVALID_DRIVE

// The reason's text for the converter under test. For the Windows build
// it asks system-message.exe, a Windows tool of the tests that
// BRUNAVEL_TEST_MESSAGES names, once for each code.
std::string said(const Reason& reason);

// A folder given as a file: the POSIX reason, or the Windows build's own
// words, as Windows says only "access denied".
std::string is_a_folder();

}  // namespace testing_support
