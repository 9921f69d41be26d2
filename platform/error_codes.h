// The door's error codes for failing file operations. Each platform call's
// failure becomes one of these in exactly one place (ErrorCodeForErrno on
// POSIX); the door's error handlers (session/errors.h) decide which are
// retried. 0 means success.
#pragma once

namespace quentar {

using ErrorCode = int;

inline constexpr ErrorCode kErrIllegalCall = 5;     // value out of range
inline constexpr ErrorCode kErrOverflow = 6;        // number too large
inline constexpr ErrorCode kErrBadFileNumber = 52;  // file not open
inline constexpr ErrorCode kErrFileNotFound = 53;
inline constexpr ErrorCode kErrBadFileMode = 54;
inline constexpr ErrorCode kErrAlreadyOpen = 55;
inline constexpr ErrorCode kErrDeviceIo = 57;
inline constexpr ErrorCode kErrDiskFull = 61;
inline constexpr ErrorCode kErrPastEnd = 62;  // input past end of file
inline constexpr ErrorCode kErrBadFileName = 64;
inline constexpr ErrorCode kErrTooManyFiles = 67;
inline constexpr ErrorCode kErrPermission = 70;  // locked or protected
inline constexpr ErrorCode kErrNotReady = 71;
inline constexpr ErrorCode kErrAccess = 75;  // path/file access error
inline constexpr ErrorCode kErrPathNotFound = 76;

}  // namespace quentar
