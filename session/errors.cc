#include "session/errors.h"

#include <vector>

#include "text/numbers.h"
#include "session/serial/port.h"
#include "session/terminal.h"

namespace quentar {

namespace {

// The advice each handler writes under the first line of the log, byte for
// byte as sysops know it.
std::vector<const char*> AdviceLines(Handler handler) {
  switch (handler) {
    case Handler::kConfig:
      return {"Error occured while reading your config file!",
              "Make sure your config file has 12 lines (at least) and",
              "it is setup properly."};
    case Handler::kDropfile:
      return {"Error occured while reading your dropfile!",
              "Make sure the dropfile exists, and in the location",
              "you set in the configuration file."};
    case Handler::kLocalName:
      return {"Error occured while reading your user file!",
              "More than likely it is corrupt.  Just delete the file",
              "QUENTAR.USR and it should work correctly.  This will delete",
              "all your users from the game though."};
    case Handler::kCheckIn:
      return {"Error occured while reading your user file!",
              "More than likely it is corrupt.  Just delete the file",
              "QUENTAR.USR.  This will delete all of your users from the",
              "game though."};
    case Handler::kInstructions:
      return {"Error occured while reading the PLAYER.DOC file!",
              "Make sure it still exists.  If not, get a new one from the "
              "compressed",
              "package of the game."};
    case Handler::kSaving:
      return {"Error occured while reading and writing your user file!",
              "More than likely this file has become corrupt.",
              "Just delete QUENTAR.USR file to fix it.  This will delete",
              "all of your users from the game though."};
    case Handler::kBulletins:
      return {"Error occured while reading your user file and writing the "
              "highscore files!",
              "Make sure your config file has the correct pathanmes for the "
              "highscore",
              "files.  Also, make sure the paths you set exist.  If the "
              "highscore files",
              "are OK, then the problem must lie in your user file.",
              "Just delete the QUENTAR.USR file.  This will delete your users "
              "from the game",
              "though."};
  }
  return {};
}

}  // namespace

bool IsRetried(Handler handler, ErrorCode code) {
  switch (code) {
    case kErrPermission:
    case kErrAlreadyOpen:
      return true;
    case kErrAccess:
      return handler != Handler::kInstructions;
    case kErrBadFileNumber:
      return handler == Handler::kLocalName;
    default:
      return false;
  }
}

std::string ErrorLine(ErrorCode code) {
  return "UNEXPECTED ERROR: #" + NumberText(code) + " ";
}

std::string ErrorLogText(Handler handler, ErrorCode code) {
  std::string text = ErrorLine(code) + kLineEnd;
  for (const char* line : AdviceLines(handler)) {
    text += line;
    text += kLineEnd;
  }
  return text;
}

void Guard(Door& door, Handler handler, const std::function<ErrorCode()>& step) {
  Clock& clock = *door.io.clock;
  bool failing = false;
  double firstFailure = 0;
  for (;;) {
    ErrorCode code = step();
    if (code == 0) return;
    if (!IsRetried(handler, code)) {
      throw VisitEnd{EndCause::kError, handler, code};
    }
    double now = clock.MonotonicSeconds();
    if (!failing) {
      failing = true;
      firstFailure = now;
    }
    // The conflict has outlasted any lock another node would hold.
    if (now - firstFailure >= kRetrySeconds) {
      throw VisitEnd{EndCause::kError, handler, code};
    }
    clock.Sleep(kRetryPause);
  }
}

int FatalError(Door& door, Handler handler, ErrorCode code) {
  ShowNotice(door, std::string(kLineEnd) + ErrorLine(code) + kLineEnd);
  ClosePort(door);
  door.io.console->Close();
  // Nothing more can be done when the log cannot be written; end anyway.
  (void)door.io.files->WriteFile(kErrorLogName, ErrorLogText(handler, code));
  return kExitError;
}

}  // namespace quentar
