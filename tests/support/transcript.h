#pragma once

#include <string>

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

inline std::string closing() { return "Press any key to continue\nDone\n"; }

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

// The warning for an in.dem that ends `bytes` bytes early, lacking `elevations` elevations.
inline std::string ends_early(unsigned long long bytes, unsigned long long elevations) {
    return "brunavel: warning: the input file 'in.dem' ends " + std::to_string(bytes) +
           (bytes == 1 ? " byte" : " bytes") + " early; " +
           (elevations == 1 ? std::string("1 elevation is missing and written as a void")
                            : std::to_string(elevations) + " elevations are missing and written as voids") +
           "\n";
}

// On standard error when the answers end at the input question.
inline std::string input_ended() {
    return "brunavel: console input ended before an input file was named; nothing was converted\n";
}

// Why a name did not open, on standard error.
inline std::string why_not_open(const std::string& name, const std::string& reason) {
    return "brunavel: cannot open '" + name + "': " + reason + "\n";
}

}  // namespace transcript
