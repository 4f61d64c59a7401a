#pragma once

#include <string>
#include <vector>

// Expected USGS records built from field values that a test states, with
// iostream formatting of its own, apart from the converter's.
namespace usgs_model {

struct TypeA {
    int zone = 0;
    double corners[8] = {};  // SW x, y; NW x, y; NE x, y; SE x, y
    double min = 0, max = 0;
    double dx = 30, dy = 30;
    int profiles = 0;
    char horizontal_datum = '4';
};

struct Profile {
    int column = 1;
    double x = 0, y = 0;
    double min = 32767, max = 0;
    std::vector<int> values;  // as written; m is their count
};

std::string type_a(const TypeA& a);
std::string type_b(const Profile& p);
std::string type_c();

// Console echo of the header values, and of the divider, corners and range.
std::string header_echo(int columns, int rows, long basex, long basey, int units, int spacing_units);
std::string corner_echo(int divider, const TypeA& a);

}  // namespace usgs_model
