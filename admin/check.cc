/*
 * Builds the sysop's set-up report as text in output.out and turns it into an exit status. Each
 * configuration named on the command line is checked in turn and its findings become table rows,
 * while two running totals, items and problems, carry over from one configuration to the next. The
 * league check follows the last one, and the totals then give both the summary line and the
 * status.
 */
#include "admin/check.h"

#include <exception>
#include <string>
#include <vector>

#include "league/check.h"
#include "records/set_up.h"
#include "session/facts.h"
#include "session/visit_end.h"

namespace quentar {

int RunCheck(int argc, const char* const* argv, Platform& io,
             CommandOutput& output) {
  return RunSysopCommand(output, "The check failed: ", [&] {
    if (argc < 3) RefuseCommand("usage: quentar --check CONFIG...\n");
    std::string& out = output.out;
    const Identity who = io.probes->RunningAs();
    out += "Checked as the user " + (who.user.empty() ? "?" : who.user) +
           " (group " + (who.group.empty() ? "?" : who.group) + ") in " +
           io.probes->LookAt(".").path + "\n";
    if (who.root) {
      out +=
          "note   run as root, which may write any file: run the check as "
          "the board's user too (sudo -u USER /usr/games/quentar --check "
          "...); a visit run as root leaves files that user cannot write\n";
    }
    int problems = 0;
    int items = 0;
    for (int i = 2; i < argc; ++i) {
      out += std::string(argv[i]) + ":\n";
      Config config;
      std::vector<SetUpItem> found;
      try {
        found = CheckSetUp(FileWork{*io.clock, *io.files, *io.probes}, argv[i],
                           config);
      } catch (const std::exception& e) {
        // A throw leaves found empty, since the assignment never happened, so this is the
        // configuration's one row; it counts as a problem and the loop goes on to the next
        // configuration.
        found.push_back(
            SetUpItem{false, std::string("the check failed: ") + e.what(), ""});
      }
      std::vector<std::vector<std::string>> rows;
      for (const SetUpItem& item : found) {
        ++items;
        if (!item.ok) ++problems;
        rows.push_back({item.ok ? "ok" : "WRONG", SetUpLine(item)});
      }
      out += CheckLines(rows);
    }
    CheckLeague(*io.files, *io.probes, out, items, problems);
    // The program and the option take the first two places: with two configurations argc is 4.
    const int configs = argc - 2;
    out += std::to_string(configs) +
           (configs == 1 ? " configuration, " : " configurations, ") +
           std::to_string(items) + " items: " +
           (problems == 0 ? std::string("all ok")
                          : std::to_string(problems) +
                                (problems == 1 ? " problem" : " problems")) +
           "\n";
    return problems == 0 ? 0 : kExitRefused;
  });
}

}  // namespace quentar
