// The program's command line: `quentar CONFIGFILE [/L] [/U] [/R]` for a visit,
// or one of the options below as the first argument. The list of options
// is kept here, in one table: the usage text is made from it and an
// argument that begins with "-" and is not in it is refused, so a typing
// slip (`quentar --player node1.cfg`) is never taken for a configuration
// path. A new option is a row of the table and a branch in main.cc.
#pragma once

#include <string>
#include <string_view>

#include "session/sysop_command.h"

namespace quentar {

struct ProgramOption {
  const char* name;       // "--check"
  const char* arguments;  // "CONFIG...", shown in the usage
  const char* meaning;    // one line for --help
};

inline constexpr ProgramOption kProgramOptions[] = {
    {"--check", "CONFIG...", "checks a set-up (as the board's user)"},
    {"--players", "CONFIG [--all]", "the players, best first"},
    {"--remove", "CONFIG NAME", "a player taken out of QUENTAR.USR"},
    {"--new-season", "CONFIG [--yes]", "every player's scores back to 0"},
    {"--league-export", "CONFIG", "this board's standing sent to the league"},
    {"--league-import", "CONFIG", "the league's packets merged"},
    {"--league-key", "", "this board's league key, made once; its member line"},
    {"--help", "", "this text (also -h)"},
    {"-h", "", ""},
    {"--version", "", "the door's version"},
};

// True when `arg` is the name of one of kProgramOptions.
bool IsProgramOption(std::string_view arg);

// The whole --help text: how a board starts the door, every option with
// its arguments and meaning, the files of the door's directory.
std::string UsageText();

// Answers a command line that only asks or is mistaken, before anything
// else runs, and returns true with the exit status in *status and the
// answer in `output` (main.cc writes it as the commands' output, 1 when it
// could not be written):
//   "--help" or "-h" first: UsageText on standard output, 0;
//   "--version" first: "quentar 1.2" on standard output, 0;
//   an argument beginning with "-" that is no option, first or after a
//   configuration path (a visit, or --check): "quentar: unknown option"
//   and the usage on standard error, 1.
// False for every other command line: a visit or one of the commands,
// which check their own arguments.
bool AnswerInfoRequest(int argc, const char* const* argv, CommandOutput& output,
                       int* status);

}  // namespace quentar
