// The reader of one key press on a POSIX terminal, fed byte by byte, in
// the character set the converter reads a terminal in (C.UTF-8 where the
// locale would give ASCII alone), the sequences it drops, and the keys of
// the line editor as the manual page lists them.

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "console/keys.h"

namespace {

// kGap stands for a wait in which no byte came.
constexpr int kGap = -1;

class KeyReader : public testing::Test {
protected:
    void SetUp() override {
        before_ = std::setlocale(LC_CTYPE, nullptr);
        if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) GTEST_SKIP() << "this system has no C.UTF-8 locale";
    }
    void TearDown() override { std::setlocale(LC_CTYPE, before_.c_str()); }

private:
    std::string before_;
};

// The bytes of a sequence that arrive in several reads still make one key,
// a wait without a byte ends the key there, and what comes after the key
// is left.
TEST_F(KeyReader, TakesOneKeyPressWhole) {
    // clang-format off
    struct Case {
        const char* what;
        std::vector<int> bytes;  // the first byte, then what each later wait gives
        std::string key;
        std::size_t left;  // bytes and waits not taken
    } cases[] = {
        {"Up", {0x1b, '[', 'A', 'x'}, "\x1b[A", 1},
        {"lone Esc, then x", {0x1b, kGap, 'x'}, "\x1b", 1},
        {"Esc [ then a wait", {0x1b, '[', kGap, 'A'}, "\x1b[", 1},
        {"F5", {0x1b, '[', '1', '5', '~', 'i'}, "\x1b[15~", 1},
        {"Shift-Up", {0x1b, '[', '1', ';', '2', 'A'}, "\x1b[1;2A", 0},
        {"F1 on the Linux console", {0x1b, '[', '[', 'A', '['}, "\x1b[[A", 1},
        {"F1", {0x1b, 'O', 'P', 'O'}, "\x1bOP", 1},
        {"Alt-b", {0x1b, 'b', 'b'}, "\x1b" "b", 1},
        {"e acute", {0xc3, 0xa9, 0xc3}, "\xc3\xa9", 1},
        {"Devanagari a, lead byte 0xE0", {0xe0, 0xa4, 0x85, 'x'}, "\xe0\xa4\x85", 1},
        {"Thai ko kai, lead byte 0xE0", {0xe0, 0xb8, 0x81, 0xe0}, "\xe0\xb8\x81", 1},
        {"the euro sign", {0xe2, 0x82, 0xac, 'a'}, "\xe2\x82\xac", 1},
        {"four-byte character", {0xf0, 0x9f, 0x98, 0x80, 'a'}, "\xf0\x9f\x98\x80", 1},
        {"a character cut short", {0xe2, 0x82, kGap, 0xac}, "\xe2\x82", 1},
        {"a byte that starts no character", {0xff, 0x41}, "\xff", 1},
        {"a letter", {'a', 'b'}, "a", 1},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::size_t next = 1;
        auto next_byte = [&]() { return next < c.bytes.size() ? c.bytes[next++] : kGap; };
        EXPECT_EQ(console_keys::whole_key(static_cast<unsigned char>(c.bytes[0]), next_byte), c.key);
        EXPECT_EQ(c.bytes.size() - std::min(next, c.bytes.size()), c.left);
    }
}

// Every sequence the line editor binds goes to it, in the CSI form and in
// the SS3 form of the terminal's application mode; any other sequence is
// dropped whole; characters and Alt keys are no sequences.
TEST_F(KeyReader, UnboundSequencesAreTheOnesDropped) {
    // clang-format off
    struct Case {
        const char* key;
        bool dropped;
    } cases[] = {
        {"\x1b[A", false},  {"\x1bOA", false},  // Up
        {"\x1b[B", false},  {"\x1bOB", false},  // Down
        {"\x1b[C", false},  {"\x1bOC", false},  // Right
        {"\x1b[D", false},  {"\x1bOD", false},  // Left
        {"\x1b[H", false},  {"\x1bOH", false},  {"\x1b[1~", false},  // Home
        {"\x1b[F", false},  {"\x1bOF", false},  {"\x1b[4~", false},  // End
        {"\x1b[3~", false},                     // Delete
        {"\x1b", false},                        // Esc
        {"\x1b" "b", false},                    // Alt-b
        {"\xc3\xa9", false},                    // e acute
        {"\x1b[15~", true},   // F5
        {"\x1b[24~", true},   // F12
        {"\x1b[2~", true},    // Insert
        {"\x1b[5~", true},    // Page Up
        {"\x1bOP", true},     // F1
        {"\x1b[[A", true},    // F1 on the Linux console
        {"\x1b[1;5C", true},  // Ctrl-Right
    };
    // clang-format on
    for (const Case& c : cases) EXPECT_EQ(console_keys::is_unbound_sequence(c.key), c.dropped) << c.key + 1;
}

// The manual page lists the keys that the line editor binds, as their
// table names them, in its order.
TEST(EditorKeys, ManualPageListsTheKeysBound) {
    std::string names;
    std::size_t left = std::size(console_keys::kEditorKeys);
    for (const console_keys::EditorKey& key : console_keys::kEditorKeys) {
        names.append(key.name).append(--left > 1 ? ", " : left == 1 ? " and " : "");
    }
    std::ifstream file(std::string(BRUNAVEL_SOURCE_DIR) + "/doc/brunavel.1");
    std::string page, word;
    while (file >> word) page += word + " ";  // the page's lines joined
    EXPECT_NE(page.find("the keys " + names + ";"), std::string::npos) << "the manual page lists no keys " << names;
}

}  // namespace
