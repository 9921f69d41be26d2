// How a visit ends. Every end (the caller declines another game, the plays
// or the time are used up, the caller is gone, the inactivity warning
// expires, a start-up refusal, an unexpected error) is thrown as a VisitEnd
// from wherever it is found and unwinds to the top of the visit
// (visit/end.h), the one place that runs what an end runs: the save, the
// bulletins, the goodbye and the exit status. Nothing below the top catches
// it.
#pragma once

#include <string>
#include <utility>

#include "platform/error_codes.h"

namespace quentar {

// Exit statuses of the program.
inline constexpr int kExitGoodbye = 0;  // the visit ended through the goodbye
inline constexpr int kExitRefused = 1;  // a start-up refusal
inline constexpr int kExitError = 2;    // an unexpected error, QUENTAR.ERR

enum class EndCause {
  kDeclined,    // the caller answered N to another game
  kOutOfPlays,  // the daily plays are used up (their screen was shown)
  kCallerGone,  // carrier lost, a hang-up signal, the sysop's keyboard closed
  kTimeUp,      // fewer than five minutes left at an enforcing check
  kInactivity,  // the inactivity warning went unanswered
  kRefused,     // a start-up refusal, its message already shown
  kError,       // an unexpected file error: handler and code say which
};

// The error handlers, one per guarded operation (session/errors.h).
enum class Handler {
  kConfig,        // ReadConfig: retries 70 55 75
  kDropfile,      // ReadDropfile: retries 70 55 75
  kLocalName,     // PromptLocalName: retries 70 55 75 52
  kCheckIn,       // CheckInPlayer: retries 70 55 75
  kInstructions,  // ShowInstructions: retries 70 55
  kSaving,        // SavePlayer: retries 70 55 75
  kBulletins      // WriteBulletins and the high scores shown: 70 55 75
};

struct VisitEnd {
  explicit VisitEnd(EndCause why) : cause(why) {}
  VisitEnd(EndCause why, Handler inHandler, ErrorCode withCode,
           std::string what = "")
      : cause(why),
        handler(inHandler),
        code(withCode),
        failure(std::move(what)) {}

  EndCause cause;
  Handler handler = Handler::kConfig;  // kError only
  ErrorCode code = 0;                  // kError only
  std::string failure;                 // kError: what failed, for the log
  bool denied = false;  // kError: a refused permission, not a conflict

  // True for the ends that keep the player: the save, the bulletins and
  // the goodbye run.
  bool KeepsPlayer() const {
    return cause != EndCause::kRefused && cause != EndCause::kError;
  }
};

// Ends the visit: throws VisitEnd{cause}.
[[noreturn]] inline void EndVisitWith(EndCause cause) { throw VisitEnd{cause}; }

}  // namespace quentar
