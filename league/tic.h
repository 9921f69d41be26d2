// TIC files (FTS-5006): the control file that goes with every file of a
// file echo, from the board that hatches it through each hub to every
// board linked to the echo. One keyword and its value a line, ended CR LF
// (LF alone is read too); keywords in any letter case:
//
//   Area QLEAGUE                  the echo's area tag
//   Origin 2:5020/1042            where the file entered the echo
//   From 2:5020/100               the system this TIC came from (last hop)
//   To 2:5020/1042                the system it is sent to
//   File HARBOUR.QLP              the file, in the same directory as the TIC
//   Replaces HARBOUR.QLP          the older file of the echo it replaces
//   Size 1234                     the file's length in bytes
//   Crc 1A2B3C4D                  its CRC-32, hexadecimal (TicCrc)
//   Desc ...                      one line about it
//   Created by QUENTAR            the program that made it
//   Path 2:5020/1042 1798000000 Mon Jan 04 19:54:09 2027 UTC
//                                 one line a system it passed, with the
//                                 Unix time it left that system
//   Seenby 2:5020/100             one line a system that has it (or is
//                                 being sent it), in no particular order
//   Pw SECRET                     the password of the link it came over
//
// A TIC file is outside input: DecodeTic reads at most kMostTicBytes and
// kMostTicLines lines of kMostTicLineBytes, refuses control bytes, gives
// File and Replaces only as a plain name in the TIC's own directory (no
// '/', '\', ':', no leading '.'), and the addresses only in their
// zone:net/node.point form (a "@domain" after one is dropped). Keywords it
// does not know are skipped, as FTS-5006 asks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quentar {

inline constexpr size_t kMostTicBytes = size_t{64} * 1024;
inline constexpr size_t kMostTicLineBytes = 512;
inline constexpr size_t kMostTicLines = 4000;
inline constexpr size_t kMostTicFileNameBytes = 64;

struct TicHop {
  std::string address;  // zone:net/node.point
  int64_t time = 0;     // Unix time it left that system
  std::string when;     // the rest of the line, as written
};

struct Tic {
  std::string area;
  std::string origin;  // addresses: zone:net/node.point, or empty
  std::string from;
  std::string to;  // as written (a name and an address, or an address)
  std::string file;
  std::string replaces;
  int64_t size = -1;  // -1: not given
  bool hasCrc = false;
  uint32_t crc = 0;
  std::string desc;
  std::string created;
  std::vector<TicHop> path;
  std::vector<std::string> seenby;
  std::string pw;
};

// CRC-32 as FTS-5006 gives it (the one of ZIP, ZMODEM and PNG; zlib's).
uint32_t TicCrc(std::string_view bytes);

// True for a name DecodeTic gives in File: 1 to kMostTicFileNameBytes of
// A-Z a-z 0-9 . _ - ~ ! # $ % & + (no path, no blank), not starting with '.'.
bool IsPlainFileName(std::string_view name);

// "Z:N/F", "Z:N/F.P", either with "@domain": the address without the
// domain, in its plain form; empty when it is not one.
std::string TicAddress(std::string_view text);

// The TIC file's bytes: the fields given (empty ones and a size of -1
// left out), in the order above, each line ended CR LF.
std::string EncodeTic(const Tic& tic);

// Reads a TIC file. False and why, one line for the log ("line 3: File
// names a path"), for one that is not whole text, too large, or has a
// field out of form; Area, File, Size, Crc and From must be there.
[[nodiscard]] bool DecodeTic(std::string_view bytes, Tic& tic,
                             std::string& why);

}  // namespace quentar
