/*
 * Decides what a failed file step does to the visit. Guard runs a step, repeats it while IsRetried
 * calls the failure a passing one, and otherwise throws a VisitEnd with the handler, the code and
 * a text of what failed. FatalError takes the same three facts and turns them into a notice, a
 * closed line and console, an error log and an exit status. The handler matters at both ends: it
 * decides which codes are retried and which advice the log gives.
 */
#include "session/errors.h"

#include <utility>
#include <vector>

#include "text/numbers.h"
#include "session/serial/port.h"
#include "session/terminal.h"

namespace quentar {

namespace {

// The advice each handler writes under the first line of the log, byte for
// byte as sysops know it.
std::vector<const char*> AdviceLines(Handler handler) {
  // A handler without a case falls through to an empty list, and its log then holds only the error
  // line and the failure.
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
      // Neighbouring literals without a comma join into one line, so this advice is six lines; a
      // comma added between two halves would break a line of the log.
      return {
          "Error occured while reading your user file and writing the "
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

FileWork FileWorkOf(Door& door) {
  // The clock, files and probes pointers are dereferenced here, so the platform must be filled in
  // before the first guarded step.
  return {*door.io.clock, *door.io.files, *door.io.probes};
}

// A code that is not retried ends the visit at its first failure. A true result is not the last
// word: Guard still fails at once when the status carries a denial.
bool IsRetried(Handler handler, ErrorCode code) {
  switch (code) {
    case kErrPermission:
    case kErrAlreadyOpen: return true;
    case kErrAccess: return handler != Handler::kInstructions;
    case kErrBadFileNumber: return handler == Handler::kLocalName;
    default: return false;
  }
}

std::string ErrorLine(ErrorCode code) {
  // NumberText puts a blank before a positive number, so error 62 reads "UNEXPECTED ERROR: # 62 ".
  return "UNEXPECTED ERROR: #" + NumberText(code) + " ";
}

std::string ErrorLogText(Handler handler, ErrorCode code,
                         const std::string& failure) {
  std::string text = ErrorLine(code) + kLineEnd;
  for (const char* line : AdviceLines(handler)) {
    text += line;
    text += kLineEnd;
  }
  // The failure may itself be several lines, as when Guard has added the advice for a denial; it
  // comes last so that the familiar text stays on top.
  if (!failure.empty()) text += failure + kLineEnd;
  return text;
}

// Guard's text for a status that has no message of its own. An unlisted code still shows its
// number; kErrPastEnd gives "error 62: input past end of file".
std::string ErrorMeaning(ErrorCode code) {
  const char* meaning = "unknown error";
  switch (code) {
    case kErrIllegalCall: meaning = "illegal function call"; break;
    case kErrOverflow: meaning = "overflow"; break;
    case kErrBadFileNumber: meaning = "bad file number"; break;
    case kErrFileNotFound: meaning = "file not found"; break;
    case kErrBadFileMode: meaning = "not a regular file"; break;
    case kErrAlreadyOpen: meaning = "file already open"; break;
    case kErrDeviceIo: meaning = "device I/O error"; break;
    case kErrDiskFull: meaning = "disk full"; break;
    case kErrPastEnd: meaning = "input past end of file"; break;
    case kErrBadFileName: meaning = "bad file name"; break;
    case kErrTooManyFiles: meaning = "too many files"; break;
    case kErrPermission: meaning = "permission denied or locked"; break;
    case kErrNotReady: meaning = "disk not ready"; break;
    case kErrAccess: meaning = "path/file access error"; break;
    case kErrPathNotFound: meaning = "path not found"; break;
    default: break;
  }
  return "error " + std::to_string(code) + ": " + meaning;
}

std::string DenialAdvice(Probes& probes, const Denial& denial) {
  if (denial.kind == Denial::Kind::kNone) return "";
  const Identity who = probes.RunningAs();
  std::string text;
  if (!who.user.empty()) {
    text += "The door runs as the user " + who.user + " (group " + who.group +
            ")." + kLineEnd;
  }
  // Tested before the ownership advice, since chown cannot help on a read-only file system.
  if (denial.kind == Denial::Kind::kReadOnly) {
    return text + "Fix: " + denial.path +
           " is on a read-only file system: mount it read-write, or move "
           "the door's files to one that is.";
  }
  const std::string owner =
      who.user.empty() ? "the board's user" : who.user + ":" + who.group;
  // For user "bbs" in group "bbs" the command ends "chown bbs:bbs " and the path. No line end
  // follows, because ErrorLogText and FatalError add one after the failure.
  return text + "Fix: give the board's user " +
         (denial.reading ? "read" : "write") + " access: chown " + owner + " " +
         denial.path;
}

// Returns only once the step has succeeded; every failure it gives up on is thrown. The step can
// run many times, so it must be fit to start again from the beginning.
void Guard(FileWork work, Handler handler,
           const std::function<Status()>& step) {
  Clock& clock = work.clock;
  bool failing = false;
  double firstFailure = 0;
  // Ends in a throw on every path, so the calls below need no return after them.
  auto fail = [&](const Status& status) {
    std::string failure = status.message();
    if (failure.empty()) failure = ErrorMeaning(status.code());
    VisitEnd end{EndCause::kError, handler, status.code(), failure};
    // A refused permission: no wait mends it, and the log says who the door
    // runs as and what to change.
    if (status.denial().kind != Denial::Kind::kNone) {
      end.denied = true;
      end.failure += kLineEnd + DenialAdvice(work.probes, status.denial());
    }
    throw end;
  };
  for (;;) {
    // A lock is waited for inside the step (the file system waits in turn
    // for it): that wait counts against the limit too.
    const double tryStart = clock.MonotonicSeconds();
    const Status status = step();
    if (status.ok()) return;
    if (!IsRetried(handler, status.code())) fail(status);
    // Not a sharing conflict: another node's lock never shows as these.
    if (status.denial().kind != Denial::Kind::kNone) fail(status);
    double now = clock.MonotonicSeconds();
    if (!failing) {
      failing = true;
      // Set once, to the start of the first failing try, and kept through the later ones. A first
      // try that itself waits kRetrySeconds therefore fails without another.
      firstFailure = tryStart;
    }
    // The conflict has outlasted any lock another node would hold.
    if (now - firstFailure >= kRetrySeconds) fail(status);
    clock.Sleep(kRetryPause);
  }
}

// For failures a step finds itself, such as a dropfile with too few lines. That one's code,
// kErrPastEnd, is not retried, so Guard ends the visit at once.
Status StepFailed(ErrorCode code, std::string what) {
  return Status::Failure(code, std::move(what));
}

int FatalError(Door& door, Handler handler, ErrorCode code,
               const std::string& failure) {
  std::string notice = std::string(kLineEnd) + ErrorLine(code) + kLineEnd;
  if (!failure.empty()) notice += failure + kLineEnd;
  // Shown before the port and the console are closed. The notice has the error line and the
  // failure but not the advice, which goes to the log.
  ShowNotice(door, notice);
  ClosePort(LineOf(door));
  door.io.console->Close();
  const std::string log = ErrorLogText(handler, code, failure);
  // Written directly and not through Guard: a failed write is neither retried nor thrown, and the
  // whole log goes out as a notice instead so that its text is not lost.
  if (const Status written = door.io.files->WriteFile(kErrorLogName, log);
      !written.ok()) {
    const std::string& why = written.message();
    door.io.console->WriteNoticeEverywhere(
        std::string(kLineEnd) + "The error log could not be written" +
        (why.empty() ? std::string() : " (" + why + ")") +
        "; it says:" + kLineEnd + log);
  }
  // The status is handed back, not acted on: ending the process is left to the caller.
  return kExitError;
}

}  // namespace quentar
