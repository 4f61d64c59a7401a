// The answers' text: their input's form by its byte order mark, UTF-16 in
// either byte order read into UTF-8, the test for UTF-8, and the choice of
// the code page of an answer that is not UTF-8.

#include "console/answer_text.h"

namespace answer_text {

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
constexpr std::string_view kUtf16BeMark = "\xFE\xFF";
constexpr char32_t kReplacement = 0xFFFD;  // what stands for a UTF-16 unit without its pair
constexpr char32_t kLastCharacter = 0x10FFFF;

bool is_high_surrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

void append_utf8(std::string& out, char32_t c) {
    auto byte = [&](char32_t value) { out += static_cast<char>(value); };
    if (c < 0x80) {
        byte(c);
    } else if (c < 0x800) {
        byte(0xC0 | c >> 6);
        byte(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        byte(0xE0 | c >> 12);
        byte(0x80 | (c >> 6 & 0x3F));
        byte(0x80 | (c & 0x3F));
    } else {
        byte(0xF0 | c >> 18);
        byte(0x80 | (c >> 12 & 0x3F));
        byte(0x80 | (c >> 6 & 0x3F));
        byte(0x80 | (c & 0x3F));
    }
}

// Appends the UTF-16 units of bytes, in the byte order given, to out in
// UTF-8 and takes them from bytes. An unfinished unit or pair at the end
// is left in bytes, unless ended: then it stands for a character that
// cannot be read.
void utf16_to_utf8(std::string& bytes, bool big_endian, bool ended, std::string& out) {
    std::size_t at = 0;
    auto unit = [&](std::size_t i) {
        auto first = static_cast<unsigned char>(bytes[i]), second = static_cast<unsigned char>(bytes[i + 1]);
        return static_cast<char32_t>(big_endian ? first << 8 | second : second << 8 | first);
    };
    while (bytes.size() - at >= 2) {
        char32_t first = unit(at);
        if (!is_high_surrogate(first)) {
            append_utf8(out, is_low_surrogate(first) ? kReplacement : first);
            at += 2;
        } else if (bytes.size() - at < 4) {
            if (!ended) break;
            append_utf8(out, kReplacement);
            at += 2;
        } else if (char32_t second = unit(at + 2); is_low_surrogate(second)) {
            append_utf8(out, 0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00));
            at += 4;
        } else {
            append_utf8(out, kReplacement);
            at += 2;
        }
    }
    if (ended && at < bytes.size()) {  // an odd byte at the end
        append_utf8(out, kReplacement);
        at = bytes.size();
    }
    bytes.erase(0, at);
}

bool is_separator(char c) { return c == '\\' || c == '/' || c == ':'; }

}  // namespace

void Decoder::take(std::string_view bytes, bool ended, std::string& out) {
    undecoded_ += bytes;
    if (form_ == Form::unknown) {
        bool may_be_a_mark = kUtf8Mark.starts_with(undecoded_) || kUtf16LeMark.starts_with(undecoded_) ||
                             kUtf16BeMark.starts_with(undecoded_);
        if (may_be_a_mark && undecoded_.size() < kUtf8Mark.size() && !ended) return;
        form_ = Form::bytes;
        for (auto [mark, form] : {std::pair{kUtf8Mark, Form::utf8}, std::pair{kUtf16LeMark, Form::utf16le},
                                  std::pair{kUtf16BeMark, Form::utf16be}}) {
            if (undecoded_.starts_with(mark)) {
                undecoded_.erase(0, mark.size());
                form_ = form;
                break;
            }
        }
    }
    if (form_ == Form::utf16le || form_ == Form::utf16be) {
        utf16_to_utf8(undecoded_, form_ == Form::utf16be, ended, out);
    } else {
        out += undecoded_;
        undecoded_.clear();
    }
}

bool is_utf8(std::string_view text) {
    // The least character of each length, so that none is in a longer form than its own.
    constexpr char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
    for (std::size_t i = 0; i < text.size();) {
        auto lead = static_cast<unsigned char>(text[i]);
        std::size_t more = 0;  // the bytes that follow the lead byte
        char32_t c = lead;
        if (lead >= 0xC0 && lead < 0xE0) {
            more = 1, c = lead & 0x1F;
        } else if (lead >= 0xE0 && lead < 0xF0) {
            more = 2, c = lead & 0x0F;
        } else if (lead >= 0xF0 && lead < 0xF8) {
            more = 3, c = lead & 0x07;
        } else if (lead >= 0x80) {
            return false;  // a byte that follows a lead byte, or none of UTF-8
        }
        if (text.size() - i <= more) return false;
        for (std::size_t k = 1; k <= more; ++k) {
            auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            c = c << 6 | (next & 0x3F);
        }
        if (c < kLeast[more] || is_high_surrogate(c) || is_low_surrogate(c) || c > kLastCharacter) return false;
        i += more + 1;
    }
    return true;
}

std::string folder_of(const std::string& name) {
    std::size_t end = name.size();
    while (end > 0 && !is_separator(name[end - 1])) --end;
    return name.substr(0, end);
}

std::size_t chosen_reading(const std::vector<std::string>& readings,
                           const std::function<bool(const std::string&)>& exists,
                           std::optional<std::size_t>& found_before) {
    for (std::size_t i = 0; i < readings.size(); ++i) {
        if (exists(readings[i])) {
            found_before = i;
            return i;
        }
    }
    // A new name (an output) exists nowhere yet; a folder beyond ASCII may.
    std::vector<bool> folder_exists;
    for (const std::string& reading : readings) {
        std::string folder = folder_of(reading);
        folder_exists.push_back(folder.empty() || exists(folder));
    }
    bool some = false, all = true;
    for (bool e : folder_exists) {
        some = some || e;
        all = all && e;
    }
    if (some && !all) {
        for (std::size_t i = 0; i < readings.size(); ++i) {
            if (folder_exists[i]) {
                found_before = i;
                return i;
            }
        }
    }
    return found_before.value_or(0);
}

}  // namespace answer_text
