#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

// A fresh directory, removed with everything in it at the end of the test.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

    void write(const std::string& name, const std::vector<unsigned char>& bytes) const;
    void write(const std::string& name, const std::string& bytes) const;
    std::string read(const std::string& name) const;
    bool exists(const std::string& name) const;

private:
    std::filesystem::path path_;
};

struct RunOptions {
    int timeout_seconds = 30;
    std::optional<unsigned long> address_space_bytes;  // RLIMIT_AS of the run
};

struct RunResult {
    std::string out;
    std::string err;
    int exit_status = -1;  // -1 when ended by a signal
    int signal = 0;
    bool timed_out = false;
};

// Runs the built converter in dir with standard input read from a file that
// holds script, as a shell pipeline or a redirection would give it.
RunResult run_brunavel(const TempDir& dir, const std::string& script, const RunOptions& options = {});

}  // namespace testing_support
