#include "session/errors.h"

#include "session/session.h"

namespace quentar {
bool IsRetried(Handler, ErrorCode) { return false; }
std::string ErrorLine(ErrorCode) { return ""; }
std::string ErrorLogText(Handler, ErrorCode) { return ""; }
void Guard(Door& door, Handler handler, const std::function<ErrorCode()>& step) {
  if (ErrorCode c = step()) FatalError(door, handler, c);
}
void FatalError(Door& door, Handler, ErrorCode) { EndProgram(door, kExitError); }
}  // namespace quentar
