// The run: the converter's two constructors and its destructor, the steps
// from the input question to the records in order, how the output is put
// in place or left out, and where a failure is recorded.

#include "brunavel.h"

#include <string>

#include "console/shown_name.h"
#include "driver/progress.h"
#include "platform/full_path.h"

brunavel::brunavel(int& exit_status_out_ref, Console given_console)
    : console(std::move(given_console)), exit_status_out(&exit_status_out_ref) {
    Write_Banner();
    ContainerFunction();
}

brunavel::brunavel(Detached, Console given_console) : console(std::move(given_console)) {}

brunavel::~brunavel() {
    infile1.close();
    bool output_written = FinishOutput();
    if (raw_array != nullptr) {
        de_allocate(raw_array, number_columns);
        raw_array = nullptr;
    }
    // With its console input ended no key can come, unless the console is
    // a window of the program's own, which closes when it ends: its user
    // gets the time to read why. That window was opened by a double-click
    // or a drop, whose current folder is seldom the input's: it says
    // where the output went.
    if (exit_status_out != nullptr && (run != Run::console_ended || console.closes_with_program())) {
        if (output_written && console.closes_with_program()) {
            console.error("brunavel: wrote " + shown_name(full_path(outfileBuffer)) + "\n");
        }
        console.write_line("Press any key to continue");
        console.wait_key();
        console.write_line("Done");
    }
    console.flush();
    if (exit_status_out != nullptr) *exit_status_out = exit_status;
}

// Closes the output, which puts it in the place of its name; true when
// it is there, whole. One that could not be written in full is not left
// behind as if it were a DEM, and a file it was to replace is left as it
// was; so is one that a cut or doubtful input's conversion was to replace.
bool brunavel::FinishOutput() {
    if (!outfile1.is_open()) return false;
    if (input_cut_or_doubtful && outfile1.replaces_existing()) {
        outfile1.abandon();
        Warn("brunavel: '" + shown_name(outfileBuffer) +
             "' is left as it was; to keep this conversion, name a new file\n");
        return false;
    }
    if (outfile1.close()) return true;
    Warn(outfile1.failure_report());
    return false;
}

// The one place where a failure is recorded.
void brunavel::Warn(std::string_view message) {
    console.error(message);
    exit_status = 1;
}

void brunavel::StopRun(std::string_view message, Run how) {
    Warn(message);
    run = how;
}

void brunavel::ContainerFunction() {
    elevation_divider = 1;
    // The input question reads the file's header (GetMicrodemData's first
    // half), so that a file that is refused is asked again.
    OpenForInput(infile1, infileBuffer);
    if (run != Run::going_on) return;
    ReadMicrodemGrid();
    if (run != Run::going_on) return;
    OpenForOutput(outfile1, outfileBuffer);
    if (run != Run::going_on) return;

    console.write("elevation_divider is:  " + std::to_string(elevation_divider));
    WriteUsgsRecords();
}

void brunavel::WriteUsgsRecords() {
    WriteTypeAHeader(outfile1);
    WriteTypeABody(number_rows, number_columns, basex_float, basey_float, min_elevation, max_elevation, datum);

    column_index = 1;
    number_elevation_values = number_rows;
    // Once a write has failed nothing more reaches the file; the error is
    // reported when it is closed.
    Progress progress(console, number_columns);
    for (int i = 0; i < number_columns && !outfile1.write_failed(); ++i) {
        WriteTypeBRecord(column_index, number_elevation_values, static_cast<float>(basex_ut),
                         static_cast<float>(basey_ut));
        basex_ut += x_spacing;  // the next column of the grid
        column_index = static_cast<std::int16_t>(column_index + 1);
        progress.update(i + 1, outfile1.bytes_written());
    }
    progress.finish();
    WriteTypeCRecord();
}
