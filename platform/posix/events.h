// The door's one way of waiting on POSIX.
//
// PosixEvents installs the board's signals (platform/posix/signals.h) when
// it is made, for good, and WaitForInput sleeps in poll() on the local keyboard
// and the caller's line, waking on input, a signal or the timeout.
#pragma once

#include "platform/platform.h"
#include "platform/posix/signals.h"

namespace quentar {

class PosixConsole;
class PosixLine;

class PosixEvents : public Events {
 public:
  // Installs the signal handlers, which stay until the process exits.
  // Either pointer may be null (no console, a local visit).
  PosixEvents(PosixConsole* console, PosixLine* line);
  PosixEvents(const PosixEvents&) = delete;
  PosixEvents& operator=(const PosixEvents&) = delete;

  // Sends the batched output, the caller's first and the console's a
  // moment later (at most half a millisecond, less when input comes), then
  // takes in what the keyboard and the line have ready (so that poll never
  // wakes for bytes already seen), returns at once when a key is decoded or
  // a hang-up signal has come, else polls both until input, a signal or
  // maxSeconds (less when an unfinished escape sequence settles sooner).
  void WaitForInput(double maxSeconds) override;
  bool HangUpRequested() override { return HangUpSignalArrived(); }

 private:
  // Polls the keyboard and the line for at most `seconds` (less when an
  // unfinished escape sequence settles sooner; rounded up to whole
  // milliseconds when asked) and tells both what it saw.
  void Sleep(double seconds, bool wholeMilliseconds);

  PosixConsole* console_;
  PosixLine* line_;
  HangUpSignals signals_;
};

}  // namespace quentar
