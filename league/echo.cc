#include "league/echo.h"

#include <cstdio>
#include <utility>

#include "league/tic.h"
#include "league/utc_time.h"
#include "text/numbers.h"
#include "text/printable.h"

namespace quentar {
namespace {

// How long the mailer's busy flag is waited for, and the pause between
// tries (as the full-mesh export waits).
constexpr double kBusyWaitSeconds = 10.0;
constexpr double kBusyPause = 0.2;
constexpr size_t kMostFlowBytes = size_t{1024} * 1024;

uint64_t Fnv1a(std::string_view text) {
  uint64_t hash = 0xcbf29ce484222325ULL;
  for (char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

bool EndsWithNoCase(const std::string& name, const char* end) {
  const std::string upper = UpperAscii(name);
  const std::string tail = end;
  return upper.size() > tail.size() &&
         upper.compare(upper.size() - tail.size(), tail.size(), tail) == 0;
}

// "X.QLP" itself, or "X.QLP.3" as binkd names a second file of a name.
bool IsNameOrRenamed(const std::string& name, const std::string& file) {
  const std::string upper = UpperAscii(name);
  const std::string want = UpperAscii(file);
  if (upper == want) return true;
  return upper.size() > want.size() + 1 &&
         upper.compare(0, want.size(), want) == 0 &&
         upper[want.size()] == '.' &&
         upper.find_first_not_of("0123456789", want.size() + 1) ==
             std::string::npos;
}

// A name as EchoPacketName makes them, or as binkd renames one.
bool IsEchoPacketName(const std::string& name) {
  const std::string upper = UpperAscii(name);
  const size_t dot = upper.find(".QLP");
  if (dot == 0 || dot == std::string::npos || dot > 8) return false;
  for (size_t i = 0; i < dot; ++i) {
    const char c = upper[i];
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
          c == '_')) {
      return false;
    }
  }
  return IsNameOrRenamed(upper, upper.substr(0, dot + 4));
}

bool SameNoCase(const std::string& a, const std::string& b) {
  return UpperAscii(a) == UpperAscii(b);
}

std::string TicName(const std::string& board, const FtnAddress& uplink) {
  char name[16];
  std::snprintf(name, sizeof name, "Q%07X.TIC",
                static_cast<unsigned>(
                    Fnv1a(board + " " + FtnAddressText(uplink)) & 0xfffffff));
  return name;
}

// True when the flow file lists `line` as one not yet sent.
bool FlowLists(FileSystem& files, const std::string& flow,
               const std::string& line) {
  std::string bytes;
  if (!files.ReadReceived(flow, kMostFlowBytes, bytes).ok()) return false;
  size_t at = 0;
  while (at < bytes.size()) {
    size_t end = bytes.find('\n', at);
    if (end == std::string::npos) end = bytes.size();
    std::string_view one(bytes.data() + at, end - at);
    if (!one.empty() && one.back() == '\r') one.remove_suffix(1);
    if (one == line) return true;
    at = end + 1;
  }
  return false;
}

// Removes what an older export left under `path` (a link itself, never
// what it points to), then creates the file anew for the mailer.
Status Rewrite(FileSystem& files, const std::string& path,
               std::string_view bytes) {
  if (files.Exists(path)) {
    if (Status removed = files.RemoveFile(path); !removed.ok()) return removed;
  }
  return files.CreateForMailer(path, bytes);
}

Status TakeFlag(FileSystem& files, Clock& clock, const std::string& flag) {
  const double start = clock.MonotonicSeconds();
  for (;;) {
    Status s = files.CreateForMailer(flag, "quentar\n");
    if (s.code() != kErrAlreadyOpen) return s;
    if (clock.MonotonicSeconds() - start >= kBusyWaitSeconds) return s;
    clock.Sleep(kBusyPause);
  }
}

}  // namespace

std::string EchoPacketName(const std::string& board) {
  bool plain = !board.empty() && board.size() <= 8;
  for (char c : board) {
    plain = plain && ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '_');
  }
  if (plain) return board + ".QLP";
  // Ids with small letters or longer than 8: 8 letters and digits from the
  // id's hash (36^8 names: two boards of one league share one by chance
  // about once in 10^6 leagues of 1,000 boards).
  uint64_t hash = Fnv1a(board);
  std::string name;
  for (int i = 0; i < 8; ++i) {
    name += "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"[hash % 36];
    hash /= 36;
  }
  return name + ".QLP";
}

EchoExport ExportToUplinks(FileSystem& files, Clock& clock,
                           const LeagueSettings& s, const std::string& packet,
                           int64_t now, const EchoReport& report) {
  EchoExport done;
  if (s.echo.uplinks.empty()) return done;
  std::vector<std::string> held;
  auto release = [&] {
    for (const std::string& flag : held) {
      if (const Status removed = files.RemoveFile(flag); !removed.ok()) {
        report("export: the busy flag " + flag +
               " could not be removed: " + removed.message());
      }
    }
  };
  for (const Uplink& link : s.echo.uplinks) {
    const std::string flag = FlowBase(s, link.address) + ".bsy";
    const Status taken = TakeFlag(files, clock, flag);
    if (!taken.ok()) {
      release();
      if (taken.code() == kErrAlreadyOpen) {
        report("export: the file echo skipped: the mailer holds " + flag +
               " (the next export sends a newer standing)");
      } else {
        report("export: the file echo skipped: " + taken.message());
        done.failed = true;
      }
      return done;
    }
    held.push_back(flag);
  }
  const std::string name = EchoPacketName(s.board);
  const std::string path = s.outbound + "/" + name;
  if (const Status written = Rewrite(files, path, packet); !written.ok()) {
    release();
    report("export: the file echo skipped: " + written.message());
    done.failed = true;
    return done;
  }
  const std::string own = FtnAddressText(s.echo.address);
  for (const Uplink& link : s.echo.uplinks) {
    const std::string address = FtnAddressText(link.address);
    Tic tic;
    tic.area = s.echo.fileEcho;
    tic.origin = own;
    tic.from = own;
    tic.to = address;
    tic.file = name;
    tic.replaces = name;
    tic.size = static_cast<int64_t>(packet.size());
    tic.hasCrc = true;
    tic.crc = TicCrc(packet);
    tic.desc = "QUENTAR league standing of board " + s.board;
    tic.created = "by QUENTAR";
    tic.path.push_back({own, now, UtcTimeText(now)});
    tic.seenby = {own, address};
    tic.pw = link.password;
    const std::string ticPath =
        s.outbound + "/" + TicName(s.board, link.address);
    const std::string flow = FlowBase(s, link.address) + ".flo";
    Status queued = Rewrite(files, ticPath, EncodeTic(tic));
    // The packet first: a TIC processor finds the file when its TIC comes.
    for (const std::string& line : {path, "^" + ticPath}) {
      if (queued.ok() && !FlowLists(files, flow, line)) {
        queued = files.AppendForMailer(flow, line + "\n");
      }
    }
    if (queued.ok()) {
      ++done.queued;
      report("export: queued " + name + " with its TIC file for uplink " +
             address + " (" + s.echo.fileEcho + ")");
    } else {
      report("export: uplink " + address + " skipped: " + queued.message());
      done.failed = true;
    }
  }
  release();
  return done;
}

namespace {

class Importer {
 public:
  Importer(FileSystem& files, Probes& probes, const LeagueSettings& s,
           int64_t now, Standings& standings, const EchoReport& report)
      : files_(files),
        probes_(probes),
        s_(s),
        now_(now),
        standings_(standings),
        report_(report) {}

  void Inbound();
  void ImportDir();
  EchoImport found;

 private:
  enum class Offered { kTaken, kOld, kOwn, kRefused };
  // Reads a packet's bytes as the full-mesh import does and merges it.
  Offered Offer(const std::string& bytes, const std::string& shown,
                std::string& why);
  void Ticked(const std::string& name, const std::vector<std::string>& names);
  void Aside(std::vector<std::string> paths, const std::string& shown,
             const std::string& why) {
    ++found.handled;
    found.aside.push_back({std::move(paths), shown, why});
  }
  // True when the file came (was last changed) kTicWaitSeconds ago or
  // more: its partner will not come now.
  bool Waited(const std::string& path) {
    return now_ - probes_.LookAt(path).modified >= kTicWaitSeconds;
  }
  // False for a file not read: `refused` says why when it is to be set
  // aside (a link, a FIFO, larger than `most`), else it is left (and
  // logged) for the next run.
  bool Read(const std::string& path, size_t most, std::string& bytes,
            std::string& refused);

  FileSystem& files_;
  Probes& probes_;  // a file's age
  const LeagueSettings& s_;
  int64_t now_;
  Standings& standings_;
  const EchoReport& report_;
  std::set<std::string> used_;  // the inbound's files a TIC has taken
};

bool Importer::Read(const std::string& path, size_t most, std::string& bytes,
                    std::string& refused) {
  // Opened as the file it is now, not as the listing saw it: one swapped
  // for a link or a FIFO meanwhile is refused, never followed.
  const Status read = files_.ReadReceived(path, most, bytes);
  refused.clear();
  if (read.ok()) return true;
  if (read.code() == kErrBadFileMode || read.code() == kErrOverflow) {
    refused = PrintableText(read.message());
  } else {
    report_("import: " + PrintableText(path) +
            " left for the next run: " + PrintableText(read.message()));
  }
  return false;
}

Importer::Offered Importer::Offer(const std::string& bytes,
                                  const std::string& shown, std::string& why) {
  BoardStanding standing;
  if (!DecodePacket(bytes, s_.league, s_.members, now_, standing, why)) {
    return Offered::kRefused;
  }
  if (standing.id == s_.board) {
    why = "it carries this board's own id " + standing.id;
    return Offered::kOwn;
  }
  switch (MergeStanding(standings_, standing)) {
    case Merge::kTaken:
      found.changed = true;
      report_("import: " + shown + " taken: board " + standing.id + ", " +
              std::to_string(standing.players.size()) + " players");
      return Offered::kTaken;
    case Merge::kNotNewer: return Offered::kOld;
    case Merge::kFull: break;
  }
  why = "the league holds " + std::to_string(kMostBoards) + " boards already";
  return Offered::kRefused;
}

void Importer::Ticked(const std::string& name,
                      const std::vector<std::string>& names) {
  const std::string ticPath = s_.inbound + "/" + name;
  const std::string shown = PrintableText(name);
  std::string bytes;
  std::string why;
  if (!Read(ticPath, kMostTicBytes, bytes, why)) {
    if (!why.empty()) Aside({ticPath}, shown, why);
    return;
  }
  Tic tic;
  if (!DecodeTic(bytes, tic, why)) {
    Aside({ticPath}, shown, "a damaged TIC file: " + why);
    return;
  }
  const bool leaguesFile = EndsWithNoCase(tic.file, ".QLP");
  // Another echo's file is another program's business.
  if (!SameNoCase(tic.area, s_.echo.fileEcho) && !leaguesFile) return;
  std::vector<std::string> files;
  for (const std::string& other : names) {
    if (IsNameOrRenamed(other, tic.file)) files.push_back(other);
  }
  for (const std::string& f : files) found.claimed.insert(f);
  std::vector<std::string> both = {ticPath};
  const bool exact = !files.empty() && SameNoCase(files.front(), tic.file);
  if (exact) both.push_back(s_.inbound + "/" + files.front());
  const std::string about = shown + " (" + PrintableText(tic.file) + ")";
  if (!SameNoCase(tic.area, s_.echo.fileEcho)) {
    Aside(both, about,
          "its area is " + PrintableText(tic.area) + ", not the league's " +
              s_.echo.fileEcho);
    return;
  }
  if (!leaguesFile) {
    Aside(both, about, "its file is not a league packet");
    return;
  }
  const Uplink* link = nullptr;
  for (const Uplink& u : s_.echo.uplinks) {
    if (FtnAddressText(u.address) == tic.from) link = &u;
  }
  if (link == nullptr) {
    Aside(both, about,
          "it comes from " + tic.from + ", not an uplink of this board");
    return;
  }
  if (!SameNoCase(link->password, tic.pw)) {
    Aside(both, about, "its password is not the one of uplink " + tic.from);
    return;
  }
  // The file with the TIC's size and CRC, under its name or binkd's.
  std::string packet;
  std::string packetName;
  for (const std::string& f : files) {
    // Two TIC files of the same packet (two routes): one file each.
    if (used_.count(f) != 0) continue;
    std::string candidate;
    std::string refused;
    if (!Read(s_.inbound + "/" + f, kMostPacketBytes, candidate, refused)) {
      if (refused.empty()) return;
      continue;  // not the TIC's file
    }
    if (static_cast<int64_t>(candidate.size()) == tic.size &&
        TicCrc(candidate) == tic.crc) {
      packet = std::move(candidate);
      packetName = f;
      break;
    }
  }
  if (packetName.empty()) {
    if (exact) {
      Aside(both, about, "its file's size or CRC is not the TIC's");
      return;
    }
    if (Waited(ticPath)) {
      Aside({ticPath}, about, "its file did not come within a day");
      return;
    }
    report_("import: " + about +
            " left for the next run: its file has not "
            "arrived yet");
    return;
  }
  used_.insert(packetName);
  const std::string packetPath = s_.inbound + "/" + packetName;
  const std::string took = PrintableText(packetName) + " (" + shown + ")";
  switch (Offer(packet, took, why)) {
    case Offered::kOwn:
    case Offered::kRefused: Aside({ticPath, packetPath}, took, why); return;
    case Offered::kOld:
      report_("import: " + took +
              " removed: that board has a standing as "
              "new or newer");
      break;
    case Offered::kTaken: break;
  }
  ++found.handled;
  found.take.push_back(packetPath);
  found.take.push_back(ticPath);
}

void Importer::Inbound() {
  std::vector<std::string> names;
  if (!files_.ListFiles(s_.inbound, names).ok())
    return;  // the plain import says why
  for (const std::string& name : names) {
    if (EndsWithNoCase(name, ".TIC")) Ticked(name, names);
  }
  if (s_.echo.uplinks.empty()) return;
  // The echo's packets that no TIC names (yet).
  for (const std::string& name : names) {
    if (!IsEchoPacketName(name) || found.claimed.count(name) != 0) continue;
    found.claimed.insert(name);
    const std::string path = s_.inbound + "/" + name;
    std::string bytes;
    std::string why;
    if (!Read(path, kMostPacketBytes, bytes, why)) {
      if (!why.empty()) Aside({path}, PrintableText(name), why);
      continue;
    }
    BoardStanding standing;
    if (DecodePacket(bytes, s_.league, s_.members, now_, standing, why) &&
        !Waited(path)) {
      report_("import: " + PrintableText(name) +
              " left for the next run: no TIC file names it yet");
      continue;
    }
    Aside({path}, PrintableText(name), "no TIC file came with it");
  }
}

void Importer::ImportDir() {
  if (s_.echo.importDir.empty()) return;
  std::vector<std::string> names;
  if (Status s = files_.ListFiles(s_.echo.importDir, names); !s.ok()) {
    report_("import: import_dir: " + PrintableText(s.message()));
    return;
  }
  for (const std::string& name : names) {
    if (!EndsWithNoCase(name, ".QLP")) continue;
    const std::string path = s_.echo.importDir + "/" + name;
    const std::string shown = PrintableText(path);
    std::string bytes;
    bool whole = false;
    // A file the TIC processor replaced while it was read: read again.
    for (int tries = 0; tries < 2 && !whole; ++tries) {
      const FileIdentity before = files_.Identify(path);
      std::string refused;
      if (!Read(path, kMostPacketBytes, bytes, refused)) {
        if (!refused.empty())
          report_("import: " + shown + " refused: " + refused);
        break;
      }
      const FileIdentity after = files_.Identify(path);
      whole = SameIdentity(before, after) && before.exists;
    }
    if (!whole) {
      report_("import: " + shown +
              " left for the next run: it changed while "
              "it was read");
      continue;
    }
    std::string why;
    // The area holds this board's own packet too, as the echo carried it.
    if (Offer(bytes, shown, why) == Offered::kRefused) {
      // Not ours to set aside: said on every run while it is there.
      report_("import: " + shown + " refused: " + why);
    }
  }
}

}  // namespace

EchoImport ImportFromEcho(FileSystem& files, Probes& probes,
                          const LeagueSettings& settings, int64_t now,
                          Standings& standings, const EchoReport& report) {
  Importer importer(files, probes, settings, now, standings, report);
  importer.Inbound();
  importer.ImportDir();
  return std::move(importer.found);
}

void FinishEchoImport(FileSystem& files, const EchoImport& found,
                      const EchoReport& report) {
  for (const std::string& path : found.take) {
    if (const Status removed = files.RemoveFile(path); !removed.ok()) {
      report("import: " + PrintableText(removed.message()) +
             " (importing it again changes nothing)");
    }
  }
  for (const EchoImport::Aside& a : found.aside) {
    bool kept = true;
    for (const std::string& path : a.paths) {
      if (!files.RenameNew(path, path + ".bad").ok()) {
        kept = false;
        // A file that stays is read again and refused again next run.
        files.RemoveFile(path).IgnoreError();
      }
    }
    report("import: " + a.shown + " refused: " + a.why +
           (kept ? " (set aside as .bad)" : " (removed)"));
  }
}

}  // namespace quentar
