/*
 * Turns reference CSV files into rows of text and their fields into colours and numbers. The
 * reader and the parsers throw on missing or malformed input, so a damaged reference file stops a
 * test instead of feeding it wrong values.
 */
#include "reference_data.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

#ifndef VELKIN_COLOUR_REFERENCE_DIR
#error "VELKIN_COLOUR_REFERENCE_DIR must name the folder of the reference CSV files"
#endif

namespace velkin::test {
namespace {

// A plain split without quoting. An empty field in the middle is kept, but not one after a
// trailing comma: "a,,b" gives three fields and "a,b," gives two.
CsvRow splitRow(const std::string& line) {
    CsvRow fields;
    std::istringstream stream(line);
    std::string field;
    while (std::getline(stream, field, ',')) {
        fields.push_back(field);
    }
    return fields;
}

} // namespace

std::vector<CsvRow> readReferenceCsv(const std::string& fileName) {
    const std::string path = std::string(VELKIN_COLOUR_REFERENCE_DIR) + "/" + fileName;
    std::ifstream file(path);
    if (!file) {
        throw std::runtime_error("cannot open " + path);
    }
    std::vector<CsvRow> rows;
    std::string line;
    std::getline(file, line); // header
    while (std::getline(file, line)) {
        if (!line.empty()) {
            rows.push_back(splitRow(line));
        }
    }
    if (rows.empty()) {
        throw std::runtime_error("no rows in " + path);
    }
    return rows;
}

std::uint32_t parseArgb(const std::string& hex) {
    std::size_t used = 0;
    const unsigned long value = std::stoul(hex, &used, 16);
    // Both checks are needed: "FF0000" parses completely but is too short, and "FF00ZZ00" has the
    // right length but parsing stops after four characters.
    if (used != hex.size() || hex.size() != 8) {
        throw std::invalid_argument("not an 8-digit ARGB value: " + hex);
    }
    return static_cast<std::uint32_t>(value);
}

double parseDouble(const std::string& text) {
    std::size_t used = 0;
    const double value = std::stod(text, &used);
    // stod accepts a numeric prefix, so "1.5x" would otherwise pass as 1.5.
    if (used != text.size()) {
        throw std::invalid_argument("not a number: " + text);
    }
    return value;
}

std::string hex(std::uint32_t argb) {
    // Eight digits and the terminating zero.
    char text[9];
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(argb));
    return text;
}

} // namespace velkin::test
