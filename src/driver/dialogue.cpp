// The console dialogue: the banner, the two questions asked until a name
// opens, and why an input or an output named so is refused.

#include <string>
#include <string_view>

#include "brunavel.h"
#include "console/shown_name.h"
#include "platform/file_names.h"

namespace {

constexpr std::string_view kTab = "\t";
constexpr std::string_view kEightBlanks = "        ";

struct BannerRow {
    std::string_view indent;
    std::string_view text;
};

// Each row is a box line of 49 characters; with tab stops every eight
// columns both indentations put the box in the same columns.
constexpr BannerRow kBanner[] = {
    {kTab, "*************************************************"},
    {kTab, "*                                               *"},
    {kTab, "*           Welcome to BRUNAVEL.                *"},
    {kTab, "*                                               *"},
    {kTab, "*   brunavel: MicroDem DEM to USGS DEM          *"},
    {kTab, "*   a converter by the brunavel project         *"},
    {kTab, "*   version 1.0, 2026                           *"},
    {kTab, "*                                               *"},
    {kTab, "*   The program accepts as input MicroDem DEM   *"},
    {kTab, "*   files and converts them to                  *"},
    {kEightBlanks, "*   USGS native DEM files.                      *"},
    {kEightBlanks, "*   Input files should be of the                *"},
    {kTab, "*   form: '<inputfile>.dem'.                    *"},
    {kEightBlanks, "*   Follow the prompts                          *"},
    {kEightBlanks, "*   to create the output USGS .dem file.        *"},
    {kTab, "*                                               *"},
    {kTab, "*   Note:  The MicroDem native DEM file does    *"},
    {kTab, "*   not preserve most of the USGS native DEM    *"},
    {kTab, "*   metadata.  As a result, this data is        *"},
    {kTab, "*   missing from the output file.  Examine the  *"},
    {kTab, "*   output file carefully.  See Readme.txt      *"},
    {kTab, "*   file for list of preserved metadata.        *"},
    {kTab, "*                                               *"},
    {kTab, "*************************************************"},
};

constexpr bool banner_rows_are_boxed() {
    for (const BannerRow& row : kBanner) {
        if (row.text.size() != 49 || row.text.front() != '*' || row.text.back() != '*') return false;
    }
    return true;
}
static_assert(std::size(kBanner) == 24 && banner_rows_are_boxed());

std::string cannot_open(const std::string& name, const std::string& reason) {
    return "brunavel: cannot open '" + shown_name(name) + "': " + reason + "\n";
}

// A refusal of the name given, which the program says in its own words.
std::string name_refused(const std::string& name, const std::string& why) {
    return "brunavel: '" + shown_name(name) + "' " + why + "\n";
}

// Why Windows must not be given name: it names a device, or a stream of
// another file, though it opens. Empty where it is a file's name.
std::string windows_refusal(const std::string& name, bool for_output) {
    WindowsNameRule rule = windows_name_rule_here(name, for_output);
    switch (rule.broken) {
        case WindowsNameRule::Broken::none: return {};
        case WindowsNameRule::Broken::reserved_device:
            return name_refused(rule.part, "is a device name that Windows reserves; name another file");
        case WindowsNameRule::Broken::colon:
            return name_refused(rule.part, "holds ':', which Windows does not allow in a file name");
    }
    return {};
}

std::string no_memory_for(const char* what, std::size_t bytes) {
    return std::string("brunavel: cannot allocate memory for ") + what + " (" + std::to_string(bytes) +
           " bytes); nothing was converted\n";
}

// The same failure message for both questions; the name as held, with no blank around it.
void write_open_failure(Console& console, const std::string& name) {
    console.write("**Cannot open" + shown_name(name) + "**\n");
    console.write("Please try again.\n\n");
}

}  // namespace

void brunavel::Write_Banner() {
    for (const BannerRow& row : kBanner) {
        console.write(row.indent);
        console.write_line(row.text);
    }
    console.write_line("");
    console.write_line("  Press any key to continue");
    console.wait_key();
}

// Asks until a name opens. False when the console has no more input: the
// run then ends, since every later question would be asked in vain. open
// returns an empty text when the name opened, and otherwise the line for
// standard error that says why it did not; or it stops the run.
template <typename Open>
bool brunavel::AskUntilOpen(std::string_view question, std::string& buffer, Open open) {
    for (;;) {
        console.write(question);
        if (!console.read_line(buffer)) return false;
        unquote_pasted_name(buffer);
        std::string refusal = buffer.empty() ? "brunavel: no name was given\n" : open(buffer);
        if (run != Run::going_on || refusal.empty()) return true;
        console.error(refusal);
        write_open_failure(console, buffer);
    }
}

void brunavel::OpenForInput(InputFile& someFile, std::string& somefileBuffer) {
    constexpr std::string_view kQuestion =
        "\n\nInput the Microdem Dem file name.\n\n"
        "\nThe correct file will look like '<filename>.dem'\n"
        "Please type in the complete file name including the directory path\n"
        "for example: c:\\inputfile.dem\n\n";
    // A file that is no MicroDem file is asked again, as a name that does
    // not open: its header is read here, and shown only if it may be one.
    auto open = [&](const std::string& name) {
        std::string unnamable = windows_refusal(name, false);
        if (!unnamable.empty()) return unnamable;
        OpenResult opened = someFile.open(name);
        if (opened.outcome == OpenResult::Outcome::no_memory) {
            StopRun(no_memory_for("the input file's buffer", InputFile::kBlockSize));
            return std::string();
        }
        if (opened.outcome == OpenResult::Outcome::refused) return cannot_open(name, opened.reason);
        std::string refused = ReadMicrodemHeader();
        if (refused.empty()) return refused;
        someFile.close();
        return refused + "\n";
    };
    if (!AskUntilOpen(kQuestion, somefileBuffer, open)) {
        StopRun("brunavel: the answers ended before an input file was named; nothing was converted\n",
                Run::console_ended);
    }
}

// Every reason to refuse an output name, decided before anything is made:
// the line for standard error, or empty. The input file is never replaced
// by its own conversion, under whatever name or link it is given, and no
// other MicroDem file is either: it is the user's source data, and the
// banner's examples name both files .dem. Nor is anything the dialogue
// itself is read from or written to.
std::string brunavel::OutputRefusal(const OutputTarget& target) {
    const std::string& name = target.name;
    if (target.unsafe == OutputTarget::Unsafe::link_of_another_user) {
        return name_refused(target.unsafe_link,
                            "is a link of another user in a shared folder; brunavel does not follow it");
    }
    if (target.unsafe == OutputTarget::Unsafe::changed) return OutputFile::changed_note(name);
    if (!target.error.empty()) return cannot_open(name, target.error);
    if (target.identity.same_file(infile1.identity())) {
        return cannot_open(name, "it is the input file, which is never overwritten");
    }
    if (target.identity.same_file(console.output_identity())) {
        return name_refused(name, "is the standard output, where the dialogue is written; name a file or a FIFO");
    }
    if (target.identity.same_file(console.input_identity())) {
        return name_refused(name, "is the standard input, where the answers are read; name a file or a FIFO");
    }
    if (target.terminal) return name_refused(name, "is the terminal of the dialogue; name a file or a FIFO");
    if (target.in_use) return name_refused(name, "is in use by another program");
    if (target.kind == OutputTarget::Kind::regular &&
        microdem_evidence::is_microdem_file(first_bytes(target, microdem_evidence::kMicrodemFileStart))) {
        return name_refused(name, "is a MicroDem DEM file; brunavel never overwrites one");
    }
    // A new file is made in the folder; so is the conversion of a cut or
    // doubtful input over an existing file, which it never replaces.
    bool made_in_folder = target.kind == OutputTarget::Kind::missing ||
                          (input_cut_or_doubtful && target.kind == OutputTarget::Kind::regular && !target.descriptor);
    if (made_in_folder && !target.folder_writable) {
        return cannot_open(name, "the folder '" + shown_name(target.folder) + "' cannot be written");
    }
    return {};
}

void brunavel::OpenForOutput(OutputFile& otherFile, std::string& otherfileBuffer) {
    constexpr std::string_view kQuestion =
        "\n\nInput the name of the output DEM file\n\n"
        "Please type in the complete file name including the directory path\n"
        "for example: a:\\outfile.dem\n\n";
    auto open = [&](const std::string& name) {
        std::string unnamable = windows_refusal(name, true);
        if (!unnamable.empty()) return unnamable;
        OutputTarget target = examine_output(name);
        std::string refusal = OutputRefusal(target);
        if (!refusal.empty()) return refusal;
        OpenResult opened =
            otherFile.open(std::move(target), input_cut_or_doubtful ? InPlace::never : InPlace::allowed);
        switch (opened.outcome) {
            case OpenResult::Outcome::opened: return std::string();
            case OpenResult::Outcome::refused: return cannot_open(name, opened.reason);
            case OpenResult::Outcome::changed: return OutputFile::changed_note(name);
            case OpenResult::Outcome::no_memory:
                StopRun(no_memory_for("the output file's buffer", OutputFile::kBufferSize));
                return std::string();
        }
        return std::string();
    };
    if (!AskUntilOpen(kQuestion, otherfileBuffer, open)) {
        StopRun("brunavel: the answers ended before an output file was named; nothing was written\n",
                Run::console_ended);
    }
}
