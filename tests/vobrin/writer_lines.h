// The lines the test writer (writer_main.cpp) writes, for it and the tests
// that read them back.
#pragma once

#include <string>

namespace vorn::test {

// "<name> line=<n> " and a padding of n % 53 "x", so that lines differ in
// length and rotation splits batches at varying places.
inline std::string WriterLine(const std::string& name, int n) {
    return name + " line=" + std::to_string(n) + " " +
           std::string(static_cast<size_t>(n % 53), 'x');
}

inline std::u16string WriterLineText(const std::string& name, int n) {
    const std::string line = WriterLine(name, n) + "\n";
    return std::u16string(line.begin(), line.end());
}

}  // namespace vorn::test
