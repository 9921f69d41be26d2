// Error handlers and the error log.
//
// Every file operation of the door runs under the handler of the operation
// it belongs to (configuration, dropfile, local name, check-in,
// instructions, saving, bulletins). A handler retries the sharing conflicts
// it knows (another node holds the file) after a short pause; any other
// error, or a conflict that lasts too long, ends the visit: Guard throws a
// VisitEnd of cause kError with the handler and the code, and the top of the
// visit runs FatalError: the local screen shows "UNEXPECTED ERROR: #" and
// the code, the port and console are closed, QUENTAR.ERR is written anew in
// the door's directory with the handler's advice and the program ends with
// status 2. The caller sees nothing and nothing about the caller is saved.
#pragma once

#include <functional>
#include <string>

#include "platform/platform.h"
#include "session/visit_end.h"

namespace quentar {

struct Door;

// How long a sharing conflict is retried, and the pause between tries.
inline constexpr double kRetrySeconds = 10.0;
inline constexpr double kRetryPause = 0.05;

// True when the handler retries the code.
bool IsRetried(Handler handler, ErrorCode code);
// "UNEXPECTED ERROR: #" and the code with a blank in place of the sign and
// one trailing blank: code 62 gives "UNEXPECTED ERROR: # 62 ".
std::string ErrorLine(ErrorCode code);
// The whole error log for a handler and code: ErrorLine, then the handler's
// lines of advice, then `failure` (what failed: the operation, the path and
// the system's message) when there is one, every line ended CR LF. The
// advice is the door's own old text and can point the wrong way (delete
// the user file for a bulletin directory that cannot be written); the
// failure line says what really went wrong.
std::string ErrorLogText(Handler handler, ErrorCode code,
                         const std::string& failure = "");
// What a code means, for a failure that no file operation described:
// "error 62: input past end of file".
std::string ErrorMeaning(ErrorCode code);

// What a guarded step works with: the clock its retries are timed and
// paused on, and the file system. A visit lends its own (FileWorkOf); the
// player commands make one of the platform, without a visit.
struct FileWork {
  Clock& clock;
  FileSystem& files;
  Probes& probes;  // who the door runs as, for a refused permission's advice
};
FileWork FileWorkOf(Door& door);

// Runs step until it succeeds. A failure whose code the handler retries is
// tried again after kRetryPause (work.clock.Sleep, never a spin), for at most
// about kRetrySeconds of the monotonic clock from the start of the first
// try that failed (so a lock the file system waited for inside the step
// counts, and a wait of the whole limit is not waited again); then, or at
// once for any other code, the visit ends: VisitEnd{kError, handler, code}
// is thrown, with the failure's message (or ErrorMeaning when it has none).
// A failure that carries a refused permission or a read-only file system
// (Status::denial) is never retried, whatever its code (70, as a lock is):
// the VisitEnd is marked denied and its failure gains DenialAdvice's lines.
// step must be safe to run again from its beginning (it opens what it uses
// and closes it before it returns).
void Guard(FileWork work, Handler handler, const std::function<Status()>& step);
// The lines that follow a refused permission's failure, ended by CR LF
// between them: who the door runs as ("The door runs as the user bbs
// (group bbs).") and the fix ("Fix: give the board's user write access:
// chown bbs:bbs /srv/bbs/doors/quentar"; for a read-only file system, to
// mount it read-write). Empty for Denial::Kind::kNone.
std::string DenialAdvice(Probes& probes, const Denial& denial);
// For a step that finds the failure itself (a file too short, a record
// without a valid date): the failure `code`, with `what` it found wrong as
// its message for the error log.
Status StepFailed(ErrorCode code, std::string what);

// The unexpected-error end, run by the top of the visit, in this order: on
// the local screen only (or standard error when there is no console) CR LF,
// ErrorLine(code), CR LF and the failure line with CR LF when there is
// one; ClosePort (harmless when none is open); the console given back; the
// error log written anew with ErrorLogText. When the log cannot be written
// (a read-only directory, a full disk), its text goes to the console and
// to standard error instead, so that it is not lost. Returns kExitError.
[[nodiscard]] int FatalError(Door& door, Handler handler, ErrorCode code,
                             const std::string& failure = "");

}  // namespace quentar
