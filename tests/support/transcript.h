#pragma once

#include <string>
#include <vector>

// What the console must show, piece by piece, written out as the user sees it.
namespace transcript {

inline std::string banner() {
    return "\t*************************************************\n"
           "\t*                                               *\n"
           "\t*           Welcome to BRUNAVEL.                *\n"
           "\t*                                               *\n"
           "\t*   brunavel: MicroDem DEM to USGS DEM          *\n"
           "\t*   a converter by the brunavel project         *\n"
           "\t*   version 1.0, 2026                           *\n"
           "\t*                                               *\n"
           "\t*   The program accepts as input MicroDem DEM   *\n"
           "\t*   files and converts them to                  *\n"
           "        *   USGS native DEM files.                      *\n"
           "        *   Input files should be of the                *\n"
           "\t*   form: '<inputfile>.dem'.                    *\n"
           "        *   Follow the prompts                          *\n"
           "        *   to create the output USGS .dem file.        *\n"
           "\t*                                               *\n"
           "\t*   Note:  The MicroDem native DEM file does    *\n"
           "\t*   not preserve most of the USGS native DEM    *\n"
           "\t*   metadata.  As a result, this data is        *\n"
           "\t*   missing from the output file.  Examine the  *\n"
           "\t*   output file carefully.  See Readme.txt      *\n"
           "\t*   file for list of preserved metadata.        *\n"
           "\t*                                               *\n"
           "\t*************************************************\n"
           "\n"
           "  Press any key to continue\n";
}

inline std::string input_question() {
    return "\n\nInput the Microdem Dem file name.\n\n"
           "\nThe correct file will look like '<filename>.dem'\n"
           "Please type in the complete file name including the directory path\n"
           "for example: c:\\inputfile.dem\n\n";
}

inline std::string output_question() {
    return "\n\nInput the name of the output DEM file\n\n"
           "Please type in the complete file name including the directory path\n"
           "for example: a:\\outfile.dem\n\n";
}

inline std::string cannot_open(const std::string& name) { return "**Cannot open" + name + "**\nPlease try again.\n\n"; }

// A question asked until a name opens, after the names that did not.
inline std::string asked(const std::string& question, const std::vector<std::string>& failed_names) {
    std::string s;
    for (const std::string& name : failed_names) s += question + cannot_open(name);
    return s + question;
}

inline std::string input_asked(const std::vector<std::string>& failed_names = {}) {
    return asked(input_question(), failed_names);
}

inline std::string output_asked(const std::vector<std::string>& failed_names = {}) {
    return asked(output_question(), failed_names);
}

inline std::string closing() { return "Press any key to continue\nDone\n"; }

// What the reader and the Type A writer echo for the three-by-two fixture
// (support/fixtures.h).
inline std::string three_by_two_header_echo() {
    return "number_columns is:  3\n"
           "number_rows is:  2\n"
           "basex_ut is:  120\n"
           "basey_ut is:  240\n"
           "\n"
           "elevation_units_type is:  0\n"
           "spacing_units is:  0\n";
}

inline std::string three_by_two_corner_echo() {
    return "elevation_divider is:  1\n"
           "swx is:  120\nswy is:  240\n\n"
           "nwx is:  120\nnwy is:  270\n\n"
           "nex is:  140\nney is:  270\n\n"
           "sex is:  140\nsey is:  240\n\n"
           "min_elevation is:  -7\nmax_elevation is:  400\n\n";
}

// A run that converts: the banner, both questions, and what the reader and
// the Type A writer echo. The questions are asked once each unless the
// parts given hold the repeats after names that did not open.
inline std::string whole_run(const std::string& reader_echo, const std::string& corner_echo,
                             const std::string& input_part = input_question(),
                             const std::string& output_part = output_question()) {
    return banner() + input_part + reader_echo + output_part + corner_echo + closing();
}

// A run that stops after reading the input: no output question.
inline std::string stopped_after_reading(const std::string& reader_echo) {
    return banner() + input_question() + reader_echo + closing();
}

// On standard error when the answers end at the input question.
inline std::string input_ended() {
    return "brunavel: the answers ended before an input file was named; nothing was converted\n";
}

// Why an output name that leads to the input is refused.
inline const std::string kIsInput = "it is the input file, which is never overwritten";

// Why a name did not open, on standard error.
inline std::string why_not_open(const std::string& name, const std::string& reason) {
    return "brunavel: cannot open '" + name + "': " + reason + "\n";
}

}  // namespace transcript
