// The sysop's console on POSIX: the door's controlling terminal, a UTF-8
// terminal that plays the part of an 80 x 25 CP437 ANSI screen.
//
// - Output: every byte is translated from CP437 to UTF-8 (text/cp437.h);
//   escape sequences pass; "\e[2J" clears rows 1 to 24 only. Each Write is
//   sent with one write() where the terminal takes it. Output processing is
//   off from Open to Close: the door writes its own CR LF. A screen that
//   fails, or takes nothing for a minute (or stalls after a hang-up
//   signal), gets no more output, so it can never hold the door.
// - Row 25 is the status line: Open sets the scrolling region to rows 1 to
//   24 (sent just before the first output, so that a terminal that turns
//   out to be the caller's line never gets it), ClearText leaves row 25
//   alone and WriteStatus writes there with the cursor and colours saved
//   and restored around it, never into column 81 and never a blank into
//   the screen's last cell (a screen that wraps at once would scroll).
// - Keyboard: raw (no echo, no line editing, Enter gives CR; the interrupt
//   key stays on, so Ctrl-C raises SIGINT) from Open to Close, decoded into
//   PC keys by a KeyDecoder (text/key_decoder.h). ReadLine reads one
//   ordinary echoed line for the local name prompt.
// - End of file, or a hang-up of the terminal, makes HungUp true: the door
//   treats it as a lost carrier.
// - The door asks for keys before every key wait: a look that found the
//   keyboard empty is cached for 20 ms, and asking again within that time
//   makes no system call. A wait's poll counts as a look (NotePoll): a
//   keyboard it shows readable or hung up is read at the very next Drain.
// - Without a terminal (none, or detached because it is the caller's line)
//   output is dropped, no key ever comes and WriteNotice goes to standard
//   error (as it does once the screen has failed), so that the board's log
//   keeps refusals and errors.
// Close gives the terminal back as it was found: line settings, scrolling
// region, colours, a visible cursor on a fresh line. It is safe to call
// more than once; ConsoleGuard calls it on every way out of main.
#pragma once

#include <poll.h>
#include <termios.h>

#include <string>
#include <string_view>

#include "text/cp437.h"
#include "text/key_decoder.h"
#include "platform/platform.h"

namespace quentar {

class PosixConsole : public Console {
 public:
  // The controlling terminal (/dev/tty), or no console when there is none.
  PosixConsole();
  // The terminal on `fd`, which the console owns from now on (a
  // pseudo-terminal in tests); -1 for no console. Notices go to `noticeFd`
  // when there is no console.
  PosixConsole(int fd, int noticeFd);
  ~PosixConsole() override;
  PosixConsole(const PosixConsole&) = delete;
  PosixConsole& operator=(const PosixConsole&) = delete;

  void Open() override;
  void Close() override;
  void Write(std::string_view text) override;
  void WriteNotice(std::string_view text) override;
  void ClearText() override;
  void WriteStatus(int column, std::string_view text) override;
  bool KeyReady() override;
  std::string TakeKey() override;
  bool ReadLine(std::string_view prompt, std::string& line) override;
  bool HungUp() override { return hungUp_; }
  void WriteNoticeEverywhere(std::string_view text) override;
  void StandAsideForStdio() override;
  bool HasTerminal() override { return Present(); }

  // True when fd is this console's own terminal device.
  bool IsSameTerminal(int fd) const;
  // Before the door exits: waits until what it wrote where a board may be
  // reading has been read, at most kDrainSeconds in all, so that a board
  // which stops reading when the door exits keeps the last bytes: standard
  // error once notices went there (a pipe to the board's log is measured),
  // and, with `terminalToo`, the terminal when it is standard input's too
  // (a board running the door on the caller's pseudo-terminal, whose reader
  // cannot be seen: the last write plus the bound). Ends early at a hang-up
  // signal.
  void WaitUntilRead(bool terminalToo);
  static constexpr double kDrainSeconds = 1.0;
  // Gives the screen back and acts as no console from then on: the terminal
  // has become the caller's line. Its line settings now belong to the line,
  // which restores them when it closes; Close then puts back the settings
  // found at Open.
  void Detach();
  // The descriptor to poll for keys; -1 when there is no console or it hung
  // up.
  int InputFd() const;
  // Reads every byte the keyboard has ready into the key decoder without
  // blocking (unless a look still stands), settles a lone ESC that nothing
  // followed, and notices end of file and hang-ups.
  void Drain();
  // The descriptor a wait polls for keys: fills fds (room for one) and
  // returns 1, or 0 when there is no console or it hung up.
  int PollFds(pollfd* fds) const;
  // What that poll found: `fds` and `count` as PollFds gave them, `result`
  // what poll returned.
  void NotePoll(const pollfd* fds, int count, int result);
  // True when a decoded key is waiting (after Drain), without reading.
  bool HasKey() const { return decoder_.HasKey(); }

  // When on, output is queued and leaves at Flush: the door's waits flush
  // before they sleep, so that a redraw reaches the screen in one write
  // instead of one per picture. Written text is translated to UTF-8 only
  // then too, after the caller's bytes have left. Off by default (every
  // Write goes at once).
  bool batchOutput = false;
  void Flush();
  // True when batched output waits for the next Flush.
  bool HasQueued() const { return !queued_.empty() || !untranslated_.empty(); }
  // Seconds until an unfinished escape sequence settles (a lone ESC becomes
  // a key); negative when none is unfinished. The waits sleep no longer.
  double SecondsToKeyExpiry() const;

 private:
  bool Present() const { return fd_ >= 0 && !detached_; }
  // Sends bytes with as few write() calls as the terminal allows; a
  // terminal that takes nothing for a minute is written no more.
  void Send(const std::string& text);
  void WriteOut(const std::string& bytes);
  // Reads what the keyboard has into the decoder, noting when it was found
  // empty and any hang-up.
  void ReadKeys(double now);
  std::string queued_;        // batched output not yet written
  std::string untranslated_;  // batched Write text, before queued_'s end
  // Moves untranslated_ through the translator onto the queue.
  void TranslateQueued();
  // IsSameTerminal as the system answers it.
  bool AskSameTerminal(int fd) const;

  int fd_ = -1;
  int noticeFd_ = 2;
  bool controlling_ = false;  // fd_ is /dev/tty
  bool detached_ = false;
  bool hungUp_ = false;      // the keyboard reached end of file or hung up
  bool outputGone_ = false;  // the screen failed or took nothing for a minute
  bool opened_ = false;      // Open ran and Close has not
  bool haveSaved_ = false;
  bool statusDrawn_ = false;
  bool wroteAny_ = false;        // some byte has reached the screen
  double lastScreenWrite_ = -1;  // monotonic time of the last (-1: none)
  double lastNoticeWrite_ = -1;  // the same for standard error
  double quietCachedAt_ = -1;  // the keyboard was last found empty (-1: never)
  std::string pendingSetup_;   // the text-area set-up, sent with first output
  // A cache for the console's life of IsSameTerminal(0) as first answered
  // (the board never puts another file on standard input); -1 until then.
  mutable int stdinSameCache_ = -1;
  termios saved_{};
  termios raw_{};
  ConsoleTranslator translator_;
  KeyDecoder decoder_;
};

// Closes the console when it goes out of scope, however that happens.
class ConsoleGuard {
 public:
  explicit ConsoleGuard(Console& console) : console_(console) {}
  ~ConsoleGuard() { console_.Close(); }
  ConsoleGuard(const ConsoleGuard&) = delete;
  ConsoleGuard& operator=(const ConsoleGuard&) = delete;

 private:
  Console& console_;
};

}  // namespace quentar
