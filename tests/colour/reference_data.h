#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Reads the CSV files that the reference generator writes beside itself.
namespace velkin::test {

using CsvRow = std::vector<std::string>;

// All data rows (the header line is skipped); throws when the file is missing or empty.
std::vector<CsvRow> readReferenceCsv(const std::string& fileName);

std::uint32_t parseArgb(const std::string& hex);
double parseDouble(const std::string& text);

// Upper-case, 8 digits: failures then print as the CSV files spell colours.
std::string hex(std::uint32_t argb);

} // namespace velkin::test
