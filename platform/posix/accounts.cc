/*
 * Looks up a number in a colon-separated account file and gives the name on its line, or the
 * number in decimal when the file cannot be opened, is not regular or has no match. AccountName
 * reads in blocks, gathers one line at a time and passes it to NameOnLine, which has NumberOf
 * parse the third field. The first matching line ends the search.
 */
#include "platform/posix/accounts.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string_view>

namespace quentar {
namespace {

// The decimal number a whole field spells, or false.
bool NumberOf(std::string_view field, unsigned long& value) {
  if (field.empty()) return false;
  value = 0;
  for (char c : field) {
    if (c < '0' || c > '9') return false;
    const auto digit = static_cast<unsigned long>(c - '0');
    // Tested before the multiplication, so that a huge field cannot wrap round to another
    // account's number: with ULONG_MAX at 4294967295, 429496729 may take a 5 but not a 6.
    if (value > (ULONG_MAX - digit) / 10) return false;
    value = value * 10 + digit;
  }
  return true;
}

// The line's name when its third field is `number`. A line that was cut
// counts only when its number field ends before the cut.
bool NameOnLine(std::string_view line, bool cut, unsigned long number,
                std::string& name) {
  if (line.empty() || line[0] == '#' || line[0] == '+' || line[0] == '-') {
    return false;
  }
  const size_t first = line.find(':');
  if (first == 0 || first == std::string_view::npos) return false;
  const size_t second = line.find(':', first + 1);
  if (second == std::string_view::npos) return false;
  size_t third = line.find(':', second + 1);
  if (third == std::string_view::npos) {
    // With no third colon the cut may have taken digits: 1000 kept as 10 would match account 10.
    if (cut) return false;
    third = line.size();
  }
  unsigned long value = 0;
  if (!NumberOf(line.substr(second + 1, third - second - 1), value) ||
      value != number) {
    return false;
  }
  name = std::string(line.substr(0, first));
  return true;
}

}  // namespace

std::string AccountName(const std::string& accountFile, unsigned long number) {
  // O_NONBLOCK keeps a FIFO without a writer from blocking the open before fstat can turn it down.
  const int fd =
      open(accountFile.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return std::to_string(number);
  std::string name;
  bool found = false;
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    std::string line;
    bool cut = false;
    char buffer[4096];
    bool ended = false;
    while (!found && !ended) {
      const ssize_t got = read(fd, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      ended = got <= 0;
      const size_t count = ended ? 0 : static_cast<size_t>(got);
      for (size_t i = 0; i < count && !found; ++i) {
        if (buffer[i] == '\n') {
          found = NameOnLine(line, cut, number, name);
          line.clear();
          cut = false;
        } else if (line.size() < kAccountLineBytes) {
          line += buffer[i];
        } else {
          cut = true;
        }
      }
      // A last line without its end counts too.
      if (ended && !found) found = NameOnLine(line, cut, number, name);
    }
  }
  close(fd);
  return found ? name : std::to_string(number);
}

}  // namespace quentar
