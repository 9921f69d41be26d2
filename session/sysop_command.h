// What the sysop's commands (admin/, league/commands.h) share, run from a
// shell beside the visits: one kind of output and one way to stop.
//
// Output: a command gives its words back as text, whole lines for a UTF-8
// terminal: what it did in `out`, its refusals and failures in `err`.
// main.cc writes them once the command returns, `out` first. The one
// question a command asks (a new season's) goes through `ask`, which puts
// what `out` holds so far before the question.
//
// Stopping: a command that cannot go on throws where it finds why:
// RefuseCommand for what the sysop can mend (status 1), FailCommand for an
// unexpected failure (status 2). RunSysopCommand is the only place that
// catches it: the message goes to `err`, once, and its status is the
// command's. The table layout they share is text/table.h.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace quentar {

struct CommandOutput {
  std::string out;
  std::string err;
  // Puts `out` (emptied) and `question` before the sysop and reads the
  // answer, one line without its end; false at the end of the input. Null
  // when there is no terminal to ask on.
  std::function<bool(CommandOutput& output, const std::string& question,
                     std::string& answer)>
      ask;
};

// The end of a command before it is done: its status and what `err` is
// told (whole lines).
struct CommandStop {
  int status;
  std::string message;
};

[[noreturn]] void RefuseCommand(std::string message);
[[noreturn]] void FailCommand(std::string message);

// Runs `command` and returns its status. A CommandStop's message is added
// to output.err and its status returned; any other exception is an
// unexpected failure: `unexpected`, its words and "\n" to output.err,
// status 2. Never throws.
int RunSysopCommand(CommandOutput& output, std::string_view unexpected,
                    const std::function<int()>& command);

}  // namespace quentar
