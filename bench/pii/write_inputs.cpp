// Writes the benchmark's inputs into a folder, one file each (prose.txt, <case>_<bytes>.txt),
// with the library's pattern table (patterns.json), so that compare.py can time Python's
// regex module on exactly the same texts. The worst cases come also at 4 and 16 KiB, sizes
// at which a quadratic search still ends.
#include <filesystem>
#include <fstream>
#include <iostream>

#include "inputs.hpp"
#include "pii/patterns.hpp"

int main(int argc, char** argv) {
  using namespace qv::pii::bench;
  if (argc != 2) {
    std::cerr << "usage: " << argv[0] << " FOLDER\n";
    return 2;
  }
  const std::filesystem::path dir(argv[1]);
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "patterns.json", std::ios::binary) << qv::pii::embedded_pattern_table;
  std::ofstream(dir / "prose.txt", std::ios::binary) << prose(kProseBytes);
  for (const WorstCase& c : worst_cases()) {
    for (const std::size_t bytes : {std::size_t{4096}, std::size_t{16384}, kWorstSmall, kWorstLarge})
      std::ofstream(dir / (std::string(c.name) + "_" + std::to_string(bytes) + ".txt"), std::ios::binary)
          << c.make(bytes);
  }
  return 0;
}
