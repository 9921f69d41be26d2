// The league over an FTN file echo (FTS-5006): the export hands this
// board's packet and a TIC file for it to each uplink (a hub), which
// passes both on to every board linked to the echo; the import takes the
// packets that arrive with their TIC files in the mailer's inbound, and
// those the board's own TIC processor files in import_dir. The settings
// are league/echo_settings.h's; the commands (league/commands.h) call
// these beside the full-mesh export and import, under the league's lock.
//
// Export: the packet is "<name>.QLP" in the outbound (EchoPacketName: 8.3,
// upper case, the same for a board every time, so that the echo's Replaces
// keeps one packet a board in the hubs' file areas), written anew on each
// export and kept there (the flow line has no prefix: the mailer sends it
// and leaves it). For each uplink a TIC file "Q<7 hex>.TIC" (the same name
// for the same board and uplink) is written beside it and sent with "^"
// (deleted once sent). Both are listed in the uplink's flow file unless a
// line there lists them already (not yet sent). The busy flags of every
// uplink are held together while the files are replaced, so no session
// sends half a new packet; one the mailer holds past the wait skips the
// echo's export for this run (the next export sends a newer one).
//
// Import from the inbound: every "*.TIC" is read as outside input
// (league/tic.h). One of another area that names no ".qlp" file is not the
// league's and is left alone. Its file must be in the inbound under the
// name it gives (or as binkd renames a second file of a name, ".N" after
// it), with the Size and Crc the TIC gives; its From must be an uplink
// and its Pw that uplink's password (both empty, or the same in any
// letter case). A TIC whose file has not arrived is left for the next run,
// for at most kTicWaitSeconds after the TIC arrived (its time of last
// change); then it is set aside. A packet that passes is read as the full-mesh
// import reads one (league/packet.h), and both files are removed once the
// standings are written; a packet or TIC refused is set aside with its
// partner as "<name>.bad". A packet named as the echo names them but named
// by no TIC waits for its TIC as long (a damaged one is set aside at once).
// Seen-by lines are read but not asked for anything: the hub that sent a file
// need not be in them.
//
// Import from import_dir: every packet there is read (nothing there is
// removed or renamed: the directory is the TIC processor's file area; this
// board's own packet there is passed over, one refused is logged); a
// packet whose file changed while it was read is read once more, then
// left for the next run. The same packet arriving by two routes, or
// again, changes nothing (its stamp is not newer).
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "league/packet.h"
#include "league/settings.h"
#include "platform/platform.h"

namespace quentar {

inline constexpr int64_t kTicWaitSeconds = 86400;

// One line for the league log.
using EchoReport = std::function<void(const std::string&)>;

// "HARBOUR.QLP" for the board id HARBOUR: the id itself when it is 1 to 8
// of A-Z 0-9 - _; else 8 letters and digits made from it.
std::string EchoPacketName(const std::string& board);

struct EchoExport {
  size_t queued = 0;    // uplinks the packet was queued for
  bool failed = false;  // a file error (not a busy mailer) for one
};
// Queues `packet` (made at `now`) and its TIC files for every uplink.
EchoExport ExportToUplinks(FileSystem& files, Clock& clock,
                           const LeagueSettings& settings,
                           const std::string& packet, int64_t now,
                           const EchoReport& report);

// What the import found, to finish once the standings are written.
struct EchoImport {
  bool changed = false;  // a packet changed the standings
  size_t handled = 0;    // packets taken, removed or refused
  // The inbound's names that are the echo's: the full-mesh import leaves
  // them alone.
  std::set<std::string> claimed;
  std::vector<std::string> take;  // paths to remove
  struct Aside {
    std::vector<std::string> paths;  // set aside as .bad
    std::string shown, why;
  };
  std::vector<Aside> aside;
};
EchoImport ImportFromEcho(FileSystem& files, Probes& probes,
                          const LeagueSettings& settings, int64_t now,
                          Standings& standings, const EchoReport& report);
// Removes what was taken and sets aside what was refused.
void FinishEchoImport(FileSystem& files, const EchoImport& found,
                      const EchoReport& report);

}  // namespace quentar
