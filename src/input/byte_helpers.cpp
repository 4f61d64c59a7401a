// The byte helpers of the converter's interface: the reading of the
// input's text prefix and header (single bytes, runs of bytes, the text
// prefix, little-endian numbers), and WriteOneByte, which writes one byte
// through the output file and which no step calls. The two assembly
// helpers put their first argument in the most significant place, so
// their callers pass the bytes in the reverse of file order. The grid,
// which can reach 2 GiB, is decoded a block at a time by
// InputFile::read_int16_le, which gives the values GetInteger would give.

#include "brunavel.h"
#include "input/microdem_evidence.h"

brunavel::BYTE brunavel::ReadOneByte(InputFile& someFile) { return someFile.get(); }

void brunavel::WriteOneByte(OutputFile& someFile, BYTE someByte) { someFile.put(static_cast<char>(someByte)); }

void brunavel::strip(InputFile& someFile, std::int16_t bytes_to_strip) {
    for (int i = 0; i < bytes_to_strip; ++i) ReadOneByte(someFile);
}

// One byte of any value, everything up to and including the first '*' after
// it, then three more bytes. The search stops at the end of the file. What
// the prefix showed is kept for telling a file of another kind.
void brunavel::strip_text(InputFile& someFile) { text_prefix = microdem_evidence::skip_text_prefix(someFile); }

std::int16_t brunavel::GetInteger(InputFile& someFile) {
    BYTE first = ReadOneByte(someFile);
    BYTE second = ReadOneByte(someFile);
    integer = static_cast<std::int16_t>(LittleEndian(second, first));
    return integer;
}

std::uint16_t brunavel::LittleEndian(BYTE low, BYTE high) {
    std::uint16_t value = 0;
    value |= low;
    value = static_cast<std::uint16_t>(value << 8);
    value |= high;
    return value;
}

std::uint16_t brunavel::BigEndian(BYTE low, BYTE high) { return static_cast<std::uint16_t>(high << 8 | low); }

std::int32_t brunavel::ThreeByteLittleEndian(BYTE low, BYTE middle, BYTE high) {
    std::uint32_t value = 0;
    value |= low;
    value <<= 8;
    value |= middle;
    value <<= 8;
    value |= high;
    return static_cast<std::int32_t>(value);
}
