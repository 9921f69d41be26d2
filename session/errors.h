// Error handlers and the error log. Every guarded file operation names its
// handler; a sharing conflict is retried after a short pause, any other
// error is shown locally, everything is closed, QUENTAR.ERR is written anew
// and the program ends with status 2.
#pragma once

#include <functional>
#include <string>

#include "session/door.h"

namespace quentar {

// Door error codes.
inline constexpr ErrorCode kErrIllegalCall = 5;
inline constexpr ErrorCode kErrOverflow = 6;
inline constexpr ErrorCode kErrBadFileNumber = 52;
inline constexpr ErrorCode kErrFileNotFound = 53;
inline constexpr ErrorCode kErrBadFileMode = 54;
inline constexpr ErrorCode kErrAlreadyOpen = 55;
inline constexpr ErrorCode kErrDeviceIo = 57;
inline constexpr ErrorCode kErrDiskFull = 61;
inline constexpr ErrorCode kErrPastEnd = 62;
inline constexpr ErrorCode kErrBadFileName = 64;
inline constexpr ErrorCode kErrTooManyFiles = 67;
inline constexpr ErrorCode kErrPermission = 70;
inline constexpr ErrorCode kErrNotReady = 71;
inline constexpr ErrorCode kErrAccess = 75;
inline constexpr ErrorCode kErrPathNotFound = 76;

enum class Handler {
  kConfig, kDropfile, kLocalName, kCheckIn, kInstructions, kSaving, kBulletins
};

// True when the handler retries the code.
bool IsRetried(Handler handler, ErrorCode code);
// "UNEXPECTED ERROR: #" and the code as the log writes it (" 62 ").
std::string ErrorLine(ErrorCode code);
// The whole error log for a handler and code, lines ended CR LF.
std::string ErrorLogText(Handler handler, ErrorCode code);

// Runs step until it returns 0. A retried code is tried again after about
// 50 ms, for at most about 10 seconds; any other code, or a conflict that
// outlasts that, ends the program through FatalError.
void Guard(Door& door, Handler handler, const std::function<ErrorCode()>& step);
// The unexpected-error end: the local line, everything closed, the log
// written, status 2.
[[noreturn]] void FatalError(Door& door, Handler handler, ErrorCode code);

}  // namespace quentar
