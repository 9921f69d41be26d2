/*
 * Gives a command one way to stop from any depth: the refusal and failure helpers throw, and the
 * runner turns what it catches into text and a status.
 */
#include "session/sysop_command.h"

#include <exception>
#include <utility>

#include "session/visit_end.h"

namespace quentar {

void RefuseCommand(std::string message) {
  throw CommandStop{kExitRefused, std::move(message)};
}

void FailCommand(std::string message) {
  throw CommandStop{kExitError, std::move(message)};
}

int RunSysopCommand(CommandOutput& output, std::string_view unexpected,
                    const std::function<int()>& command) {
  try {
    return command();
  } catch (const CommandStop& stop) {
    // Added as it stands, so the message must bring its own line end; the handlers below add one.
    output.err += stop.message;
    return stop.status;
  } catch (const VisitEnd& end) {
    output.err += std::string(unexpected) + end.failure + "\n";
  } catch (const std::exception& e) {
    output.err += std::string(unexpected) + e.what() + "\n";
  }
  return kExitError;
}

}  // namespace quentar
