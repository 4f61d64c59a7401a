// Arbitrary bytes as the console script of a whole run: answers of any
// length, CR, NUL, bytes above 127, key waits, input ending anywhere. The
// run works in a folder of its own that holds a small valid MicroDem file
// under a few names and a subfolder, so that some answers open and some do
// not. Besides the sanitizers' findings, it checks the run's end state:
// the folder holds a new or changed file only when the run converted, that
// file is the conversion of the input, byte for byte, and no input file
// ever changes.
//
// Answers are names in that folder: a script with a '/' in it is not run,
// so that no answer reaches a file outside it.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

#include "microdem_writer.h"
#include "support/conversion.h"

namespace {

namespace fs = std::filesystem;

// The names the valid input is held under, and a folder that opens as neither file.
const char* const kInputNames[] = {"in.dem", "a", "IN.DEM", "in.dem "};
constexpr const char* kSubfolder = "folder";
constexpr char kPathSeparator = '/';

// Four columns of three elevations, a void among them.
constexpr std::int16_t kColumns = 4;
constexpr std::int16_t kRows = 3;

void check(bool ok) {
    if (!ok) __builtin_trap();
}

std::string file_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Folder {
    fs::path path;
    std::string input;      // the bytes of the valid input
    std::string converted;  // its conversion
};

Folder* folder = nullptr;

void remove_folder() {
    if (folder == nullptr) return;
    std::error_code ignored;
    fs::current_path(fs::temp_directory_path(), ignored);
    fs::remove_all(folder->path, ignored);
}

// Empties the folder, then puts back the inputs and the subfolder.
void reset_folder() {
    for (const fs::directory_entry& entry : fs::directory_iterator(folder->path)) fs::remove_all(entry.path());
    for (const char* name : kInputNames) {
        std::ofstream(name, std::ios::binary) << folder->input;
    }
    fs::create_directory(kSubfolder);
}

// Every file of the folder, by name, with its bytes.
std::map<std::string, std::string> folder_files() {
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder->path)) {
        if (entry.is_regular_file()) files[entry.path().filename().string()] = file_text(entry.path());
    }
    return files;
}

struct Outcome {
    bool converted = false;
    int exit_status = 0;
    std::string output_name;
};

// The whole run as users run it: the constructor runs the dialogue and the
// conversion, the destructor closes the output and runs the closing
// dialogue, and only then is the exit status known.
Outcome run_dialogue(std::string script) {
    Outcome outcome;
    {
        brunavel c(outcome.exit_status, Console::scripted(std::move(script)));
        outcome.converted = c.run == brunavel::Run::going_on;
        outcome.output_name = c.outfileBuffer;
        check(outcome.converted == c.outfile1.is_open());
    }
    return outcome;
}

std::string microdem_input() {
    microdem::Header header;
    header.columns = kColumns;
    header.rows = kRows;
    header.max_elevation = 900;
    header.min_elevation = 10;
    header.x_spacing = 30;
    header.y_spacing = 30;
    header.basex = 500010;
    header.basey = 3999990;
    header.utm_zone = 18;
    std::vector<std::int16_t> elevations = {10, 20, 30, 40, -9999, 60, 70, 80, 90, 100, 110, 900};
    std::vector<std::uint8_t> bytes = microdem::file_bytes(header, elevations);
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string pattern = (fs::temp_directory_path() / "brunavel-dialogue-fuzz-XXXXXX").string();
    check(mkdtemp(pattern.data()) != nullptr);
    folder = new Folder{pattern, microdem_input(), {}};
    std::atexit(remove_folder);
    fs::current_path(folder->path);
    reset_folder();
    // The conversion in memory, without the dialogue, is what every run that converts must write.
    const std::string& input = folder->input;
    testing_support::Conversion reference =
        testing_support::convert({reinterpret_cast<const std::uint8_t*>(input.data()), input.size()});
    check(reference.written && reference.status == 0);
    folder->converted = reference.output;
    Outcome plain = run_dialogue("in.dem\nout.dem\n");
    check(plain.converted && plain.exit_status == 0);
    check(file_text("out.dem") == folder->converted);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string script(reinterpret_cast<const char*>(data), size);
    if (script.find(kPathSeparator) != std::string::npos)
        return -1;  // a name outside the folder: not added to the corpus

    reset_folder();
    const std::map<std::string, std::string> before = folder_files();
    Outcome outcome = run_dialogue(script);
    const std::map<std::string, std::string> after = folder_files();

    // A run that converted has no failure to report; one that did not ended with the console input.
    check((outcome.exit_status == 0) == outcome.converted);
    for (const auto& [name, bytes] : after) {
        if (outcome.converted && name == outcome.output_name) {
            check(bytes == folder->converted);
        } else {
            auto was = before.find(name);
            check(was != before.end() && was->second == bytes);  // nothing new, nothing changed
        }
    }
    for (const auto& [name, bytes] : before) check(after.count(name) == 1);  // nothing removed
    if (outcome.converted) check(after.count(outcome.output_name) == 1);
    return 0;
}
