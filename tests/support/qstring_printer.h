#pragma once

// Lets GoogleTest show QString values as text. Every test file that compares QStrings must
// include it, or the printers chosen in different files disagree.

#include <QString>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
