// Shared by the table generators: writes a generated source file to the path
// given as the first argument, or to standard output when there is none.
#pragma once

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace gen {

// Returns the program's exit status: 0 when the whole text was written.
inline int write_output(int argc, char **argv, const std::string &text) {
  if (argc > 1) {
    std::ofstream f(argv[1], std::ios::binary);
    f << text;
    return f.good() ? 0 : 1;
  }
  std::cout << text;
  return std::cout.good() ? 0 : 1;
}

// Writes a constant int16_t table, `name[length]`, eight values a row; the
// number of values is a multiple of eight.
inline void write_int16_table(std::ostream &out, const std::string &name, const std::string &length,
                              const std::vector<int> &values) {
  out << "const int16_t " << name << "[" << length << "] = {\n";
  for (size_t i = 0; i < values.size(); i += 8) {
    out << "   ";
    for (size_t j = i; j < i + 8; ++j) {
      char buf[16];
      std::snprintf(buf, sizeof buf, " %6d,", values[j]);
      out << buf;
    }
    out << "\n";
  }
  out << "};\n";
}

}  // namespace gen
