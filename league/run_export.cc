#include "league/run.h"

#include <algorithm>
#include <cstdio>

#include "league/echo.h"

namespace quentar {
namespace {

// The pause between tries of the mailer's busy flag.
constexpr double kBusyPause = 0.2;

}  // namespace

bool LeagueRun::QueueFor(const FtnAddress& node, const std::string& packet) {
  const std::string base = FlowBase(settings_, node);
  char hex[16];
  std::snprintf(hex, sizeof hex, "%04x%04x", static_cast<unsigned>(node.net),
                static_cast<unsigned>(node.node));
  std::string copy = settings_.outbound + "/" + settings_.board + "-" +
                     std::to_string(standings_.sent) + "-" + hex +
                     (node.point != 0 ? "." + std::to_string(node.point) : "") +
                     ".qlp";
  const std::string address = FtnAddressText(node);
  // Created new under its name: whatever is there already (a link planted
  // under the predictable name) is refused and left as it is.
  if (Status s = files_.CreateForMailer(copy, packet); !s.ok()) {
    Report("export: " + address + " skipped: " + s.message());
    nodeFailed_ = true;
    return false;
  }
  const std::string busy = base + ".bsy";
  const Status flagged = Retried(
      [&] { return files_.CreateForMailer(busy, "quentar\n"); }, kBusyPause);
  if (flagged.ok()) {
    const Status listed =
        files_.AppendForMailer(base + ".flo", "^" + copy + "\n");
    if (const Status removed = files_.RemoveFile(busy); !removed.ok()) {
      Report("export: the busy flag " + busy +
             " could not be removed: " + removed.message());
    }
    if (listed.ok()) {
      Report("export: queued " + copy + " for " + address);
      return true;
    }
    Report("export: " + address + " skipped: " + listed.message());
    nodeFailed_ = true;
  } else if (flagged.code() == kErrAlreadyOpen) {
    Report("export: " + address + " skipped: the mailer holds " + busy +
           " (the next export sends a newer standing)");
  } else {
    Report("export: " + address + " skipped: " + flagged.message());
    nodeFailed_ = true;
  }
  // A copy left in the outbound is only a file no flow names: the next
  // export writes another.
  files_.RemoveFile(copy).IgnoreError();
  return false;
}

void LeagueRun::Export() {
  BoardStanding standing;
  standing.id = settings_.board;
  standing.name = config_.bbsName.substr(0, kMostBoardNameBytes);
  standing.stamp = std::max(now_, standings_.sent + 1);
  // A stamp sent while the clock was far ahead would make every later one
  // too far ahead for the other boards: once the clock is right again, the
  // clock's own seconds (the others refused those stamps anyway).
  if (standing.stamp > now_ + kMostStampAhead) {
    Report("export: the last stamp sent, " + std::to_string(standings_.sent) +
           ", is ahead of this board's clock: stamped " + std::to_string(now_) +
           " instead");
    standing.stamp = now_;
  }
  standing.players = own_;
  if (standing.players.size() > settings_.echo.playersPerPacket) {
    standing.players.resize(settings_.echo.playersPerPacket);
  }
  standings_.sent = standing.stamp;
  // The stamp is kept before anything is queued, so a later export never
  // sends the same stamp again.
  WriteStandings();
  const std::string packet = EncodePacket(settings_.league, standing, seed_);
  size_t queued = 0;
  for (const FtnAddress& node : settings_.nodes) {
    if (QueueFor(node, packet)) ++queued;
  }
  const EchoExport echo =
      ExportToUplinks(files_, *io_.clock, settings_, packet, standing.stamp,
                      [this](const std::string& line) { Report(line); });
  nodeFailed_ = nodeFailed_ || echo.failed;
  Report("export: " + PlayersText(standing.players.size()) + ", stamp " +
         std::to_string(standing.stamp) + ", queued for " +
         std::to_string(queued) + " of " +
         std::to_string(settings_.nodes.size()) + " nodes");
}

}  // namespace quentar
