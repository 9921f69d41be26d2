/*
 * Runs the league's commands and the run after a visit. Import, export and the visit's run share
 * one path: a LeagueRun is prepared, imports, exports, writes the bulletins and is marked, in that
 * order, with its text gathered in a CommandOutput. Making the key stands apart and needs no
 * configuration.
 */
#include "league/commands.h"

#include <cstring>
#include <vector>

#include "league/run.h"
#include "league/settings.h"
#include "league/signing.h"
#include "session/errors.h"
#include "session/sysop_command.h"

namespace quentar {
namespace {

constexpr int kExitDone = 0;

int Run(Platform& io, const std::string& configPath, bool import,
        bool exportStanding, int64_t now, CommandOutput& output,
        bool afterVisit) {
  // Made outside the lambda because MarkRun below still needs it after a step has thrown.
  LeagueRun league(io, now, output.out, afterVisit);
  bool skipped = false;
  bool marked = false;
  const int status = RunSysopCommand(output, "The league run failed: ", [&] {
    try {
      league.Prepare(configPath, exportStanding);
      if (import) league.Import();
      if (exportStanding) league.Export();
      league.WriteBulletins();
      league.MarkRun();
      marked = true;
      // Asked last, so a node that failed changes the status only: the import, the bulletins and
      // the run's mark are already done.
      if (league.NodeFailed()) {
        output.err +=
            "The standing could not be queued for every node: the lines "
            "above say why.\n";
        return kExitError;
      }
      return kExitDone;
    } catch (const Skip& skip) {
      league.NoteSkip(skip.why);
      // Keeps a skipped run from being marked. With an interval of 10 minutes and a visit every 5,
      // marking the skips too would start the wait anew each time, and no visit would ever run the
      // league.
      skipped = true;
      return kExitDone;
    }
  });
  // A run that stopped counts as a run: the runs after visits wait their
  // interval from it.
  if (!skipped && !marked) league.MarkRun();
  return status;
}

// --league-key: the board's key, made once; its member line printed.
int MakeKey(Platform& io, CommandOutput& output) {
  FileSystem& files = *io.files;
  return RunSysopCommand(output, "Making the league key failed: ", [&] {
    std::string text, seed;
    const bool had = ReadLeagueKeyFile(files, text);
    // An existing key is read back, so a second call prints the same member line instead of making
    // a new key.
    if (had && !SeedOfKeyFile(text, seed)) {
      RefuseCommand(std::string(kLeagueKeyFile) +
                    " is there but is not a league key; move it away first.\n");
    }
    if (!had) {
      seed = NewSeed();
      if (Status s = files.CreatePrivate(kLeagueKeyFile, KeyFileText(seed));
          !s.ok()) {
        FailCommand("Making the league key failed: " + s.message() + "\n");
      }
    }
    std::vector<std::string> lines;
    std::string board = "BOARD";
    // Only the board line is looked for, without ParseLeagueSettings, so settings that are not
    // complete yet do not stop the key's member line from being printed.
    if (files.Exists(kLeagueSettingsFile) &&
        files.ReadLines(kLeagueSettingsFile, 0, lines).ok()) {
      std::string id = LeagueSettingOf(lines, "board");
      if (IsBoardId(id)) board = id;
    }
    output.out +=
        (had ? std::string("This board's league key is ") + kLeagueKeyFile
             : std::string("A new league key is in ") + kLeagueKeyFile +
                   " (readable by this user only: keep a copy of it "
                   "somewhere safe)") +
        ". Its member line, for this board's " + kLeagueSettingsFile +
        " and every other board's:\n" + "member = " + board + " " +
        HexOf(PublicKeyOf(seed)) + "\n";
    if (board == "BOARD") {
      output.out +=
          "(BOARD stands for this board's id: QUENTAR.LGC has no board line "
          "yet.)\n";
    }
    return kExitDone;
  });
}

}  // namespace

bool IsLeagueCommand(const char* arg) {
  return arg != nullptr && (std::strcmp(arg, "--league-export") == 0 ||
                            std::strcmp(arg, "--league-import") == 0 ||
                            std::strcmp(arg, "--league-key") == 0);
}

int RunLeagueCommand(int argc, const char* const* argv, Platform& io,
                     int64_t now, CommandOutput& output) {
  // Tested before the general check, which would refuse the two-argument form. A third argument is
  // accepted and not used.
  if (argc >= 2 && argc <= 3 && std::strcmp(argv[1], "--league-key") == 0) {
    return MakeKey(io, output);
  }
  if (argc != 3 || !IsLeagueCommand(argv[1])) {
    output.err +=
        "usage: quentar --league-export CONFIG\n"
        "       quentar --league-import CONFIG\n"
        "       quentar --league-key\n";
    return kExitRefused;
  }
  // Only import and export get this far, as --league-key with three arguments has returned above;
  // so not import means export.
  bool import = std::strcmp(argv[1], "--league-import") == 0;
  return Run(io, argv[2], import, !import, now, output, false);
}

AfterVisit LeagueAfterVisit(FileSystem& files) {
  AfterVisit what;
  std::vector<std::string> lines;
  LeagueSettings settings;
  std::string why;
  // The order counts: the lines must have been read before they are parsed. Any failure returns
  // the defaults, both false, and the reason is dropped.
  if (!files.Exists(kLeagueSettingsFile) ||
      !files.ReadLines(kLeagueSettingsFile, 0, lines).ok() ||
      !ParseLeagueSettings(lines, settings, why)) {
    return what;
  }
  what.import = settings.importAfterVisit;
  what.exportStanding = settings.exportAfterVisit;
  return what;
}

int RunLeagueAfterVisit(Platform& io, const std::string& configPath,
                        const AfterVisit& what, int64_t now) {
  CommandOutput output;
  int status =
      Run(io, configPath, what.import, what.exportStanding, now, output, true);
  // A skip returns kExitDone, so it adds no line here; only the text of a refusal or failure does.
  if (status != kExitDone) {
    std::string line = "after a visit: " + output.err;
    // The last word of a run no one watches: nowhere else to say it.
    AppendLeagueLog(*io.files, line);
  }
  return status;
}

}  // namespace quentar
