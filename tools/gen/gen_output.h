// Shared by the table generators: writes a generated source file to the path
// given as the first argument, or to standard output when there is none.
#pragma once

#include <fstream>
#include <iostream>
#include <string>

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

}  // namespace gen
