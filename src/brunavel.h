#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/console.h"
#include "input/input_file.h"
#include "input/microdem_evidence.h"
#include "output/output_file.h"

// The converter. Constructing it performs the whole conversion: banner,
// input question, reading the MicroDem file, output question, writing the
// USGS DEM file. Destroying it closes both files, releases the grid and
// runs the closing dialogue. Every step exchanges data through the members.
//
// Every member whose width the formats fix has it: counts, codes and
// elevations are std::int16_t, the origin std::int32_t, the reals of the
// output IEEE single-precision floats.
class brunavel {
public:
    typedef unsigned char BYTE;

    // Runs the whole conversion on the console, the process's own unless
    // one is given (tests and the fuzzer give a scripted one). The exit
    // status of the run (0, or 1 when something failed) is stored in
    // exit_status when the converter is destroyed, after the closing
    // dialogue.
    explicit brunavel(int& exit_status, Console console = Console::standard());

    // A converter in its constructed state that runs nothing, with a
    // scripted console: for driving single steps from the tests, the
    // fuzzers and the benchmark.
    struct Detached {};
    explicit brunavel(Detached, Console console = Console::scripted({}));

    brunavel(const brunavel&) = delete;
    brunavel& operator=(const brunavel&) = delete;
    ~brunavel();

    // The operations of the run. Some are kept only because the
    // converter's interface names them: allocate2, de_allocate2,
    // WriteOneByte and BigEndian, which no step calls; GetMicrodemData,
    // which only the tests call (the run takes the reader's two steps
    // apart, below); and the members row_index and temp_storage, which
    // nothing uses, and dem_used, which the reader fills and nothing reads.
    void OpenForOutput(OutputFile& otherFile, std::string& otherfileBuffer);
    void OpenForInput(InputFile& someFile, std::string& somefileBuffer);
    BYTE ReadOneByte(InputFile& someFile);
    void WriteOneByte(OutputFile& someFile, BYTE someByte);
    std::uint16_t BigEndian(BYTE low, BYTE high);
    std::uint16_t LittleEndian(BYTE low, BYTE high);
    void Write_Banner();
    void allocate(std::int16_t** tempArray, std::int16_t rows, std::int16_t columns);
    void de_allocate(std::int16_t** tempArray, std::int16_t rows);
    void allocate2(std::uint16_t** tempArray, std::int16_t rows, std::int16_t columns);
    void de_allocate2(std::uint16_t** tempArray, std::int16_t rows);
    void WriteTypeAHeader(OutputFile& headerFile);
    void ContainerFunction();
    void strip(InputFile& someFile, std::int16_t bytes_to_strip);
    std::int16_t GetInteger(InputFile& someFile);
    std::int32_t ThreeByteLittleEndian(BYTE low, BYTE middle, BYTE high);
    void setup_array(std::int16_t columns, std::int16_t ints_per_column);
    void GetMicrodemData();
    void WriteTypeABody(std::int16_t nrows, std::int16_t ncols, float origin_x, float origin_y, std::int16_t lowest,
                        std::int16_t highest, const char* datum_bytes);
    void WriteTypeBRecord(std::int16_t profile_number, std::int16_t elevation_count, float profile_x, float profile_y);
    void WriteTypeCRecord();
    void strip_text(InputFile& someFile);

    // The reader's two steps, which the run takes one at a time: the
    // header, at the input question, which asks again for a file that is
    // refused, then the grid; GetMicrodemData takes both at once. The
    // header is shown only when the file may be a MicroDem file; otherwise
    // ReadMicrodemHeader returns why not, for the caller to report.
    std::string ReadMicrodemHeader();
    std::string InputRefusal(bool signature_found);
    // Why the output named so is not written, or empty (the dialogue's).
    std::string OutputRefusal(const OutputTarget& target);
    void ReadMicrodemGrid();
    // The records of the output file, Type A to Type C, as the run writes them.
    void WriteUsgsRecords();

    // The state of the run.
    std::int16_t** raw_array = nullptr;  // raw_array[i][j]: elevation j of column i
    std::string infileBuffer;            // the input file's name as typed, whatever its length
    std::string outfileBuffer;           // the output file's name as typed
    std::int16_t number_rows = 0;        // elevations per column, and per profile
    std::int16_t number_columns = 0;
    std::int16_t max_elevation = 0;
    std::int16_t min_elevation = 9000;  // the starting value the converter has always had, kept; the header replaces it
    std::int16_t x_spacing = 0;
    std::int16_t y_spacing = 0;
    std::int16_t utm_zone = 0;
    std::int16_t elevation_units_type = 0;
    std::int16_t dem_used = 0;
    std::int16_t spacing_units = 0;
    std::int16_t row_index = 0;
    std::int16_t column_index = 0;  // 1-based number of the profile being written
    std::int32_t basex_ut = 0;      // easting of the origin; in the profile loop, of the next profile
    std::int32_t basey_ut = 0;
    char datum[5] = {};        // five header bytes, no terminator
    std::int16_t integer = 0;  // the last value GetInteger assembled
    std::int16_t number_elevation_values = 0;
    unsigned char lowbyte = 0;
    unsigned char middlebyte = 0;
    unsigned char highbyte = 0;
    unsigned char temp_storage = 0;
    float basex_float = 0;
    float basey_float = 0;
    std::int16_t elevation_divider = 1;         // divides the header elevations of the Type A record
    microdem_evidence::TextPrefix text_prefix;  // what strip_text saw of the input's text prefix
    // Set by the reader when the conversion lacks elevations of the file
    // (it ended early, or a read failed) or the input lacks the signature
    // byte: such a conversion is kept under a new name, with its warning,
    // but never takes the place of an existing file.
    bool input_cut_or_doubtful = false;

    // The grid's own void value, which the reader also gives to elevations
    // that the file does not hold in full.
    static constexpr std::int16_t kVoidElevation = -9999;

    // The fixed texts of columns 1-162 and 529-544 of the Type A record, as
    // the converter's interface names them. The Type A writer puts those
    // texts in as fields of the record (type_a.cpp), so nothing fills one;
    // the type is kept as the members above that no step uses are.
    struct DEM_Header {
        char description[81];
        char blanks1[81];
        char L0000A0[17];
        char L000210[17];
    };

    InputFile infile1;
    OutputFile outfile1;

    // How the run goes on. A step that cannot go on stops the run: the rest
    // of it is left out, but the closing dialogue still runs, unless the
    // console input has ended, when no key can come.
    enum class Run { going_on, stopped, console_ended };

    Console console;
    Run run = Run::going_on;
    int exit_status = 0;  // 1 once anything failed, warnings included

    // A failure, on standard error: Warn lets the run go on, StopRun ends it.
    void Warn(std::string_view message);
    void StopRun(std::string_view message, Run how = Run::stopped);

private:
    bool FinishOutput();
    template <typename Open>
    bool AskUntilOpen(std::string_view question, std::string& buffer, Open open);

    int* exit_status_out = nullptr;  // null for a detached converter, which runs no dialogue
};
