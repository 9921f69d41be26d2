/*
 * Sorts a command line before any real work starts: it is either answered here with text and an
 * exit status, or left to the caller by returning false. The usage text and the test for a known
 * option read the same table. A mistaken line gets the same usage text as a request for help, but
 * on output.err and with status 1.
 */
#include "admin/options.h"

#include <cstring>

#include "session/door.h"

namespace quentar {
namespace {

constexpr const char* kHowABoardStartsIt =
    "usage: quentar CONFIGFILE [/L] [/U] [/R]\n"
    "       quentar OPTION ...\n"
    "\n"
    "A Klondike solitaire door: a bulletin-board system starts it for one\n"
    "caller at a time, in the door's directory.\n"
    "\n"
    "  quentar CONFIGFILE      a visit of the caller the board's dropfile\n"
    "                          names (CONFIGFILE's line 3 says where it is)\n"
    "  quentar CONFIGFILE /L   a local visit: the door asks for a name on\n"
    "                          the console and reads no dropfile\n"
    "  /U                      the caller's terminal speaks UTF-8: the door\n"
    "                          sends UTF-8 instead of CP437 and reads the\n"
    "                          caller's keys as UTF-8\n"
    "  /R                      the DOOR32.SYS socket is the board's relay,\n"
    "                          which speaks telnet with the caller itself:\n"
    "                          the door sends none (Synchronet: by line 4)\n"
    "\n"
    "The sysop's commands, run in the door's directory:\n";

constexpr const char* kFiles =
    "\n"
    "The working directory is the door's directory, shared by every node:\n"
    "the door keeps QUENTAR.USR (the players), QUENTAR.ERR (the last\n"
    "unexpected error) and QUENTAR.LOG (one line per visit) there, and reads\n"
    "PLAYER.DOC (the caller's instructions) from there. CONFIGFILE holds\n"
    "twelve lines; the manual page quentar(6) says what each one is. A\n"
    "package install puts the program in /usr/games, which is not on root's\n"
    "PATH: run /usr/games/quentar.\n";

// Returns true so that AnswerInfoRequest can answer and return in one statement. The status is
// written only here, so it stays untouched when that function returns false.
bool Answered(std::string& to, const std::string& text, int ok, int* status) {
  to += text;
  *status = ok;
  return true;
}

bool LooksLikeOption(const char* arg) { return arg[0] == '-'; }

}  // namespace

bool IsProgramOption(std::string_view arg) {
  for (const ProgramOption& option : kProgramOptions) {
    // The whole word must match: "--player" is not taken for "--players".
    if (arg == option.name) return true;
  }
  return false;
}

std::string UsageText() {
  std::string text = kHowABoardStartsIt;
  for (const ProgramOption& option : kProgramOptions) {
    // A row without a meaning is still accepted on the command line but gets no usage line.
    if (option.meaning[0] == '\0') continue;
    std::string call = std::string("quentar ") + option.name;
    if (option.arguments[0] != '\0')
      call += std::string(" ") + option.arguments;
    text += "  " + call;
    // Meanings start after 40 characters, two of them the indent: "quentar --players CONFIG
    // [--all]" has 32 and gets 6 blanks. A call of 38 or more puts its meaning on the next line,
    // so the unsigned subtraction cannot wrap.
    text += call.size() < 38 ? std::string(38 - call.size(), ' ')
                             : "\n" + std::string(40, ' ');
    text += std::string(option.meaning) + "\n";
  }
  return text + kFiles;
}

bool AnswerInfoRequest(int argc, const char* const* argv, CommandOutput& output,
                       int* status) {
  if (argc < 2) return false;
  const char* first = argv[1];
  if (std::strcmp(first, "--version") == 0) {
    return Answered(output.out, std::string("quentar ") + kVersion + "\n", 0,
                    status);
  }
  if (std::strcmp(first, "--help") == 0 || std::strcmp(first, "-h") == 0) {
    return Answered(output.out, UsageText(), 0, status);
  }
  // The player commands read their own switches (and a name may begin
  // with "-"); a visit and --check take none.
  const bool command = LooksLikeOption(first);
  if (command && !IsProgramOption(first)) {
    return Answered(
        output.err,
        std::string("quentar: unknown option ") + first + "\n\n" + UsageText(),
        1, status);
  }
  if (command && std::strcmp(first, "--check") != 0) return false;
  // Starts past --check itself, which would otherwise be refused. Even a known option is refused
  // from here on: `quentar node1.cfg --players` is an error, while /L passes.
  for (int i = command ? 2 : 1; i < argc; ++i) {
    if (LooksLikeOption(argv[i])) {
      return Answered(output.err,
                      std::string("quentar: unknown option ") + argv[i] +
                          "\n\n" + UsageText(),
                      1, status);
    }
  }
  return false;
}

}  // namespace quentar
