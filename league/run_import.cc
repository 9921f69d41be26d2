/*
 * Merges the packets waiting in the inbound directory into standings_ and then clears them away.
 * Import lets ImportFromEcho go first, then decodes each other file named like a packet and notes
 * it as taken or refused, or leaves it for the next run. Its own loop only reads: taken files are
 * deleted and refused ones set aside as .bad after any changed standings are written. KeepFewBad
 * then limits how many .bad files stay. Prepare must have run before, since the lock, the settings
 * and the standings come from it.
 */
#include "league/run.h"

#include <algorithm>
#include <vector>

#include "league/echo.h"
#include "text/numbers.h"
#include "text/printable.h"

namespace quentar {
namespace {

constexpr size_t kMostBadPackets = 20;

// "x.qlp", "X.QLP", "x.qlp.3": a packet as the mailer leaves it.
bool IsPacketName(const std::string& name) {
  std::string upper = UpperAscii(name);
  // The last ".QLP" counts, and only a dot and digits may follow it. "x.qlp.3" leaves ".3" and
  // passes; "x.qlp.bad" leaves ".BAD" and fails, so a packet set aside is not read again. A bare
  // ".qlp" has nothing before it and fails too.
  size_t at = upper.rfind(".QLP");
  if (at == std::string::npos || at == 0) return false;
  std::string rest = upper.substr(at + 4);
  if (rest.empty()) return true;
  if (rest.size() < 2 || rest[0] != '.') return false;
  return rest.find_first_not_of("0123456789", 1) == std::string::npos;
}

}  // namespace

void LeagueRun::Import() {
  std::vector<std::string> names;
  if (Status s = files_.ListFiles(settings_.inbound, names); !s.ok()) {
    Failed(s, "Listing the inbound directory " + settings_.inbound);
  }
  std::vector<std::string> taken;
  struct Refused {
    std::string path, shown, why;
  };
  std::vector<Refused> refused;
  const EchoReport report = [this](const std::string& line) { Report(line); };
  // The names were listed before this call, so files it claims are still among them; the loop
  // skips those by echo.claimed. It merges into the same standings_, and echo.changed makes sure
  // they are written even if the loop takes nothing.
  const EchoImport echo =
      ImportFromEcho(files_, *io_.probes, settings_, now_, standings_, report);
  bool changed = echo.changed;
  for (const std::string& name : names) {
    if (!IsPacketName(name) || echo.claimed.count(name) != 0) continue;
    const std::string path = settings_.inbound + "/" + name;
    // The mailer keeps the sender's name for a file: shown harmless.
    const std::string shown = PrintableText(name);
    std::string bytes;
    // Opened as the file it is now, not as the listing saw it: a packet
    // swapped for a link or a FIFO meanwhile is refused, never followed.
    const Status read = files_.ReadReceived(path, kMostPacketBytes, bytes);
    // These two are refused for good; other read errors may pass, so those files stay where they
    // are.
    if (read.code() == kErrBadFileMode || read.code() == kErrOverflow) {
      refused.push_back({path, shown, PrintableText(read.message())});
      continue;
    }
    if (!read.ok()) {
      Report("import: " + shown +
             " left for the next run: " + PrintableText(read.message()));
      continue;
    }
    BoardStanding standing;
    std::string why;
    if (!DecodePacket(bytes, settings_.league, settings_.members, now_,
                      standing, why)) {
      refused.push_back({path, shown, why});
      continue;
    }
    // DecodePacket accepts any listed member, this board included. Its own packet coming back must
    // not be merged, as its players already come from own_.
    if (standing.id == settings_.board) {
      refused.push_back(
          {path, shown, "it carries this board's own id " + standing.id});
      continue;
    }
    // Taken and not-newer packets both leave the switch and join the files to delete; a full
    // league skips that by continue. If a board's packets with stamps 200 and 100 come in that
    // order, the second is not newer, and both files go.
    switch (MergeStanding(standings_, standing)) {
      case Merge::kTaken:
        changed = true;
        Report("import: " + shown + " taken: board " + standing.id + ", " +
               PlayersText(standing.players.size()));
        break;
      case Merge::kNotNewer:
        Report("import: " + shown + " removed: board " + standing.id +
               " has a standing as new or newer");
        break;
      case Merge::kFull:
        refused.push_back({path, shown,
                           "the league holds " + std::to_string(kMostBoards) +
                               " boards already"});
        continue;
    }
    taken.push_back(path);
  }
  // The standings first: a kill before they are in place leaves every
  // packet for the next run.
  if (changed) WriteStandings();
  FinishEchoImport(files_, echo, report);
  // A packet that cannot be deleted is harmless next time: its stamp is in the standings by now,
  // so the merge finds it not newer.
  for (const std::string& path : taken) {
    if (const Status removed = files_.RemoveFile(path); !removed.ok()) {
      Report("import: " + PrintableText(removed.message()) +
             " (importing it again changes nothing)");
    }
  }
  for (const Refused& r : refused) {
    std::string aside = r.path + ".bad";
    if (!files_.RenameNew(r.path, aside).ok()) {
      // An empty aside marks that the rename failed, and the log line below then says so.
      aside.clear();
      // A packet that stays is read again and refused again next run.
      files_.RemoveFile(r.path).IgnoreError();
    }
    Report("import: " + r.shown + " refused: " + r.why +
           (aside.empty() ? " (removed)" : " (set aside as .bad)"));
  }
  if (!refused.empty() || !echo.aside.empty()) KeepFewBad();
  if (names.empty() ||
      (taken.empty() && refused.empty() && echo.handled == 0)) {
    Report("import: no packets in " + settings_.inbound);
  }
}

void LeagueRun::KeepFewBad() {
  std::vector<std::string> names;
  if (!files_.ListFiles(settings_.inbound, names).ok()) return;
  struct Aside {
    int64_t modified;
    std::string name;
  };
  std::vector<Aside> bad;
  for (const std::string& name : names) {
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".bad") == 0) {
      const PathFacts facts =
          io_.probes->LookAt(settings_.inbound + "/" + name);
      bad.push_back({facts.modified, name});
    }
  }
  if (bad.size() <= kMostBadPackets) return;
  std::sort(bad.begin(), bad.end(), [](const Aside& a, const Aside& b) {
    // Oldest first; equal times fall back on the name, so the choice does not depend on the
    // listing's order.
    return a.modified != b.modified ? a.modified < b.modified : a.name < b.name;
  });
  size_t removed = 0;
  // Stops with the newest 20 left: of 23 files, 0, 1 and 2 are removed. One that cannot be removed
  // is passed over and not counted.
  for (size_t i = 0; i + kMostBadPackets < bad.size(); ++i) {
    if (files_.RemoveFile(settings_.inbound + "/" + bad[i].name).ok()) {
      ++removed;
    }
  }
  Report("import: " + std::to_string(removed) +
         " of the oldest packets set aside as .bad removed (at most " +
         std::to_string(kMostBadPackets) + " are kept)");
}

}  // namespace quentar
