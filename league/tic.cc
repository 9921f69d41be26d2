/*
 * Reads and writes TIC files, the "Keyword value" text that accompanies a file in a file echo.
 * DecodeTic tests each line's size and bytes before its keyword, collects Path and Seenby lines in
 * vectors, takes other known fields at most once, and finally demands the five it cannot do
 * without. EncodeTic writes a Tic back out through Line without checking it. TicAddress brings
 * addresses to one spelling on the way in, and TicCrc computes a CRC-32 for comparing with or
 * filling the Crc field.
 */
#include "league/tic.h"

#include <zlib.h>

#include <cstdio>

#include "league/ftn_address.h"

namespace quentar {
namespace {

std::string_view Trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(" \t");
  // For "  a b " the first kept index is 2 and the last 4, so 3 characters remain. The view shares
  // the caller's storage.
  return text.substr(first, last - first + 1);
}

// Folds ASCII letters only and does not depend on the locale.
char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameWord(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

// Digits only, at most `most` of them.
bool Decimal(std::string_view text, size_t most, int64_t& value) {
  // The length limit is what prevents overflow: the callers allow 12 digits, far below what
  // int64_t holds. `value` is untouched on failure.
  if (text.empty() || text.size() > most) return false;
  int64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  value = n;
  return true;
}

bool Hex32(std::string_view text, uint32_t& value) {
  // Eight digits of 4 bits fill a uint32_t exactly, so nothing is shifted out. Shorter text is
  // accepted: "1F" is 31.
  if (text.empty() || text.size() > 8) return false;
  uint32_t n = 0;
  for (char c : text) {
    const char l = Lower(c);
    uint32_t digit = 0;
    if (l >= '0' && l <= '9') {
      digit = static_cast<uint32_t>(l - '0');
    } else if (l >= 'a' && l <= 'f') {
      digit = static_cast<uint32_t>(l - 'a' + 10);
    } else {
      return false;
    }
    n = n << 4 | digit;
  }
  value = n;
  return true;
}

void Line(std::string& out, const char* keyword, const std::string& value) {
  // An empty value leaves the line out altogether, which is how EncodeTic omits optional fields.
  if (value.empty()) return;
  out += keyword;
  out += ' ';
  out += value;
  out += "\r\n";
}

}  // namespace

uint32_t TicCrc(std::string_view bytes) {
  uLong crc = crc32(0L, Z_NULL, 0);
  // zlib takes a uInt a call: a large buffer in pieces.
  while (!bytes.empty()) {
    const size_t piece =
        bytes.size() < (size_t{1} << 30) ? bytes.size() : size_t{1} << 30;
    // Passing the running value back in makes the pieces give the same result as one call over the
    // whole buffer. Empty input gives 0.
    crc = crc32(crc, reinterpret_cast<const Bytef*>(bytes.data()),
                static_cast<uInt>(piece));
    bytes.remove_prefix(piece);
  }
  return static_cast<uint32_t>(crc);
}

// Slash, backslash, colon and blanks are not in the allowed set and a leading dot is refused, so
// an accepted name has no directory part and cannot be "..".
bool IsPlainFileName(std::string_view name) {
  if (name.empty() || name.size() > kMostTicFileNameBytes || name[0] == '.') {
    return false;
  }
  for (char c : name) {
    const bool alnum = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                       (c >= '0' && c <= '9');
    if (!alnum &&
        std::string_view("._-~!#$%&+").find(c) == std::string_view::npos) {
      return false;
    }
  }
  return true;
}

// Gives the address in FtnAddressText's form, or an empty string as the sign of failure.
// "2:5020/1042@fidonet" is parsed as "2:5020/1042"; without '@' the whole text is used.
std::string TicAddress(std::string_view text) {
  const std::string plain(text.substr(0, text.find('@')));
  FtnAddress address;
  if (plain.find_first_of(" \t") != std::string::npos ||
      !ParseFtnAddress(plain, address)) {
    return {};
  }
  return FtnAddressText(address);
}

std::string EncodeTic(const Tic& tic) {
  std::string out;
  Line(out, "Area", tic.area);
  Line(out, "Origin", tic.origin);
  Line(out, "From", tic.from);
  Line(out, "To", tic.to);
  Line(out, "File", tic.file);
  Line(out, "Replaces", tic.replaces);
  // A negative size stands for "not given", while 0 is written as a real size.
  if (tic.size >= 0) Line(out, "Size", std::to_string(tic.size));
  // A flag is needed because 0 is itself a possible CRC. The value is padded to eight upper-case
  // digits: 0x1F becomes "0000001F".
  if (tic.hasCrc) {
    char crc[16];
    std::snprintf(crc, sizeof crc, "%08X", static_cast<unsigned>(tic.crc));
    Line(out, "Crc", crc);
  }
  Line(out, "Desc", tic.desc);
  Line(out, "Created", tic.created);
  for (const TicHop& hop : tic.path) {
    std::string value = hop.address + " " + std::to_string(hop.time);
    if (!hop.when.empty()) value += " " + hop.when;
    Line(out, "Path", value);
  }
  // One address a line, though DecodeTic also accepts several.
  for (const std::string& seen : tic.seenby) Line(out, "Seenby", seen);
  Line(out, "Pw", tic.pw);
  return out;
}

// `tic` is reset first and filled as lines are read, so after false it may hold part of the file.
bool DecodeTic(std::string_view bytes, Tic& tic, std::string& why) {
  tic = Tic{};
  if (bytes.size() > kMostTicBytes) {
    why = "it is larger than " + std::to_string(kMostTicBytes) + " bytes";
    return false;
  }
  // Which single fields were given: a second one is a fault, not a choice.
  enum Single {
    kArea,
    kOrigin,
    kFrom,
    kTo,
    kFile,
    kReplaces,
    kSize,
    kCrc,
    kDesc,
    kCreated,
    kPw,
    kSingles
  };
  // Must keep the order of Single, whose values index both this table and `seen`. kSingles is the
  // count and also marks a keyword that is not in the table.
  static constexpr const char* kNames[kSingles] = {
      "Area", "Origin", "From", "To",      "File", "Replaces",
      "Size", "Crc",    "Desc", "Created", "Pw"};
  bool seen[kSingles] = {};
  // Old DOS writers end the file with ^Z.
  while (!bytes.empty() && bytes.back() == '\x1a') bytes.remove_suffix(1);
  size_t lines = 0;
  size_t at = 0;
  while (at < bytes.size()) {
    size_t end = bytes.find('\n', at);
    // A last line without a newline still counts; `at` then moves past the end and stops the loop.
    if (end == std::string_view::npos) end = bytes.size();
    std::string_view line = bytes.substr(at, end - at);
    at = end + 1;
    // The '\r' of a DOS line ending has to go before the control-byte test, which would refuse it.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::string where = "line " + std::to_string(++lines) + ": ";
    if (lines > kMostTicLines) {
      why = "it has more than " + std::to_string(kMostTicLines) + " lines";
      return false;
    }
    if (line.size() > kMostTicLineBytes) {
      why =
          where + "longer than " + std::to_string(kMostTicLineBytes) + " bytes";
      return false;
    }
    for (char c : line) {
      const auto byte = static_cast<unsigned char>(c);
      // Bytes from 0x80 up pass, so text in national character sets is accepted. Without the cast,
      // a signed char would make them look smaller than a blank.
      if ((byte < ' ' && c != '\t') || byte == 0x7f) {
        why = where + "a control byte: not a TIC file";
        return false;
      }
    }
    line = Trimmed(line);
    if (line.empty()) continue;
    const size_t blank = line.find_first_of(" \t");
    const std::string_view keyword = line.substr(0, blank);
    const std::string_view value = blank == std::string_view::npos
                                       ? std::string_view{}
                                       : Trimmed(line.substr(blank));
    if (SameWord(keyword, "Path")) {
      // "2:5020/100 86400 some text" splits into the address, the time 86400 and "some text" for
      // `when`. With nothing after the address, `rest` is empty and Decimal refuses it.
      const size_t space = value.find(' ');
      const std::string_view rest = space == std::string_view::npos
                                        ? std::string_view{}
                                        : Trimmed(value.substr(space));
      const size_t space2 = rest.find(' ');
      TicHop hop;
      hop.address = TicAddress(value.substr(0, space));
      if (hop.address.empty() ||
          !Decimal(rest.substr(0, space2), 12, hop.time)) {
        why = where + "Path must be an address and a Unix time";
        return false;
      }
      if (space2 != std::string_view::npos) {
        hop.when = std::string(Trimmed(rest.substr(space2)));
      }
      tic.path.push_back(std::move(hop));
      continue;
    }
    if (SameWord(keyword, "Seenby")) {
      // Some processors list several addresses on one line.
      std::string_view rest = value;
      // Each turn takes one address off the front and trims what is left, so runs of blanks do no
      // harm. A Seenby line without a value adds nothing.
      while (!rest.empty()) {
        const size_t space = rest.find_first_of(" \t");
        const std::string address = TicAddress(rest.substr(0, space));
        if (address.empty()) {
          why = where + "Seenby must list addresses";
          return false;
        }
        tic.seenby.push_back(address);
        rest = space == std::string_view::npos ? std::string_view{}
                                               : Trimmed(rest.substr(space));
      }
      continue;
    }
    int single = kSingles;
    for (int i = 0; i < kSingles; ++i) {
      if (SameWord(keyword, kNames[i])) single = i;
    }
    // Unknown keywords are skipped, though their lines have already passed the size and byte
    // tests.
    if (single == kSingles) continue;  // LDesc, Magic, Date, ...: not used
    if (seen[single]) {
      why = where + kNames[single] + " is given twice";
      return false;
    }
    seen[single] = true;
    const std::string text(value);
    // An empty value is a fault by default. Cases that only store the text rely on this; Desc and
    // Created set `ok` back to true because they may be empty.
    bool ok = !text.empty();
    switch (single) {
      case kArea: tic.area = text; break;
      // The assignment sits inside the test: the address is stored in its normal spelling, and an
      // empty result refuses the line.
      case kOrigin: ok = !(tic.origin = TicAddress(text)).empty(); break;
      case kFrom: ok = !(tic.from = TicAddress(text)).empty(); break;
      case kTo: tic.to = text; break;
      case kFile:
        tic.file = text;
        ok = IsPlainFileName(text);
        break;
      case kReplaces:
        tic.replaces = text;
        // Replaces may hold wildcards: '?' and '*' besides a plain name.
        for (char& c : tic.replaces) {
          if (c == '?' || c == '*') c = 'x';
        }
        ok = IsPlainFileName(tic.replaces);
        tic.replaces = text;
        break;
      case kSize: ok = Decimal(text, 12, tic.size); break;
      // hasCrc follows the parse, so it is true only when tic.crc holds a value read from the
      // file.
      case kCrc: ok = tic.hasCrc = Hex32(text, tic.crc); break;
      case kDesc:
        tic.desc = text;
        ok = true;
        break;
      case kCreated:
        tic.created = text;
        ok = true;
        break;
      case kPw: tic.pw = text; break;
      default: break;
    }
    if (!ok) {
      why = where + kNames[single] + " is not in its form" +
            (single == kFile || single == kReplaces
                 ? " (a plain file name in the TIC's directory)"
                 : "");
      return false;
    }
  }
  // The first absent field in this order is the one named in `why`; the remaining fields may be
  // left out.
  for (int need : {kArea, kFile, kSize, kCrc, kFrom}) {
    if (!seen[need]) {
      why = std::string(kNames[need]) + " is missing";
      return false;
    }
  }
  return true;
}

}  // namespace quentar
