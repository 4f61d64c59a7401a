/*
 * Loads a checked-in test file whole, byte for byte, and throws with its name if it cannot be
 * opened.
 */
#include "support/fixtures.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace fixtures {

std::string checked_in(const std::string& name) {
    std::ifstream in(std::string(BRUNAVEL_FIXTURES_DIR) + "/" + name, std::ios::binary);
    if (!in) throw std::runtime_error("no fixture " + name);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace fixtures
