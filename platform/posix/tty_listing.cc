/*
 * Finds a serial port by address: gathers the ttyS entries of a directory, orders them by number
 * and returns the first whose port file holds the wanted value.
 */
#include "platform/posix/tty_listing.h"

#include <dirent.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <vector>

namespace quentar {
namespace {

// The number at the end of a ttyS name, for ordering ttyS2 before ttyS10.
long TtyNumber(const std::string& name) {
  // Skips the four letters of ttyS; the caller keeps only names longer than that.
  return std::strtol(name.c_str() + 4, nullptr, 10);
}

}  // namespace

std::string TtyAtIoAddress(int address, const std::string& sysTtyDir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(sysTtyDir.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string name = e->d_name;
      if (name.size() > 4 && name.compare(0, 4, "ttyS") == 0) {
        names.push_back(name);
      }
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) {
              return TtyNumber(a) < TtyNumber(b);
            });
  for (const std::string& name : names) {
    std::ifstream f(sysTtyDir + "/" + name + "/port");
    std::string text;
    if (!(f >> text)) continue;
    char* end = nullptr;
    // Hexadecimal with or without 0x, so 0x3F8 gives 1016. A port reading 0 is passed over, even
    // when address is 0.
    unsigned long value = std::strtoul(text.c_str(), &end, 16);
    if (end == text.c_str() || value == 0) continue;
    if (value == static_cast<unsigned long>(address)) return "/dev/" + name;
  }
  return "";
}

}  // namespace quentar
