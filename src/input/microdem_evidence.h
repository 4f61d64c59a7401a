#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

class InputFile;

// What the first bytes of a file tell of whether it can be a MicroDem DEM
// file at all: the signature of another format, the Type A record of a USGS
// DEM, text alone, a text prefix that no '*' ends, or one whose text holds
// bytes that are not text. A file that passes is read as a MicroDem file, whatever
// else is wrong with it.
namespace microdem_evidence {

constexpr std::uint8_t kSignature = 13;  // the first byte of the header body, after the text prefix

// Columns 1-168 of a USGS DEM's Type A record: the fields that tell one,
// up to its zone.
constexpr std::size_t kTypeAStart = 168;

// What skipping the text prefix showed: one byte of any value, the bytes up
// to and including the first '*' after it, three more bytes.
struct TextPrefix {
    bool ended = false;                // a '*' was found before the end of the file
    bool cut_off = false;              // none was found where a text prefix can end, and the file may go on
    std::uint64_t scanned = 0;         // the bytes looked at for the '*', the first one included
    bool holds_control = false;        // a byte of its text is no text (see is_text)
    std::uint64_t control_offset = 0;  // where the first such byte stands
    std::uint8_t control_byte = 0;
    // The file's first bytes, as far as the search for the '*' read them.
    std::array<std::uint8_t, kTypeAStart> first_bytes{};
    std::size_t first_count = 0;
};

// A text prefix is a short line: its '*' is looked for in the first MiB
// alone, so that neither a large file of text without one (a USGS DEM) nor
// an endless device (/dev/zero) is read whole to be told apart.
constexpr std::uint64_t kPrefixScan = 1 << 20;

// Skips the text prefix of file from where it stands, as strip_text does,
// looking at no more than the first kPrefixScan bytes for the '*'.
TextPrefix skip_text_prefix(InputFile& file);

// The format whose signature start (the file's first bytes, as
// InputFile::start() keeps them) begins with, as "a TIFF image", or empty.
std::string other_format(std::span<const std::uint8_t> start);

// Why a file that begins with start and has this text prefix is no MicroDem
// file, for the rules that need nothing of its header; empty when it may be
// one.
std::string refusal(std::span<const std::uint8_t> start, const TextPrefix& prefix);

// For a header without the signature byte: why its grid cannot be the
// file's, or empty. bytes_after_header is known for a regular file only.
std::string grid_refusal(std::int16_t columns, std::int16_t rows, std::optional<std::uint64_t> bytes_after_header);

// The first bytes of a file that tell whether it is a MicroDem DEM file:
// its text prefix, as far as it is looked for, and the signature byte.
constexpr std::size_t kMicrodemFileStart = kPrefixScan + 4;

// Whether a regular file that begins with first_bytes (as much of its
// start as kMicrodemFileStart asks for) is a MicroDem DEM file by this
// evidence: no rule above refuses it, and its signature byte is 13.
bool is_microdem_file(std::string_view first_bytes);

}  // namespace microdem_evidence
