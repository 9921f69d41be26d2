#include "platform/posix/console.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/clock.h"
#include "platform/posix/handover.h"
#include "platform/posix/signals.h"
#include "platform/posix/terminal_mode.h"
#include "text/ansi.h"

namespace quentar {
namespace {

constexpr double kStallSeconds = 60;  // a terminal taking nothing this long
constexpr int kPollSliceMs = 250;     // how often blocking loops look round
constexpr int kScreenColumns = 80;

// Batched output is written out once this much is queued.
constexpr size_t kBatchLimit = 16384;

// How long the cache of a look that found the keyboard empty keeps it: the
// door asks before every key wait, and a wait's poll looks as well.
constexpr double kQuietCacheSeconds = 0.02;

void WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return;
    }
  }
}

}  // namespace

PosixConsole::PosixConsole()
    : fd_(open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK)),
      noticeFd_(STDERR_FILENO) {
  controlling_ = fd_ >= 0;
}

PosixConsole::PosixConsole(int fd, int noticeFd)
    : fd_(fd), noticeFd_(noticeFd) {
  if (fd_ >= 0) {
    int flags = fcntl(fd_, F_GETFL);
    if (flags >= 0) fcntl(fd_, F_SETFL, flags | O_NONBLOCK);
  }
}

PosixConsole::~PosixConsole() {
  Close();
  if (fd_ >= 0) close(fd_);
}

void PosixConsole::Open() {
  if (!Present() || opened_) return;
  opened_ = true;
  if (tcgetattr(fd_, &saved_) == 0) {
    haveSaved_ = true;
    raw_ = saved_;
    raw_.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
    raw_.c_lflag |= ISIG;  // Ctrl-C still raises SIGINT
    raw_.c_iflag &=
        ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | ISTRIP);
    // The door writes its own CR LF, as on DOS.
    raw_.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    raw_.c_cc[VMIN] = 1;
    raw_.c_cc[VTIME] = 0;
    SetTerminalMode(fd_, raw_);
  }
  // Sent with the first output: should the terminal turn out to be the
  // caller's line, the caller never sees it.
  pendingSetup_ = "\x1b[1;24r";
}

void PosixConsole::Close() {
  if (!opened_) return;
  TranslateQueued();
  opened_ = false;
  pendingSetup_.clear();
  if (!detached_ && wroteAny_) {
    // "\e[r" homes the cursor, so the cursor is saved around it; the
    // shell's prompt then comes on a fresh line (below the status line when
    // one was drawn).
    std::string restore =
        "\x1b"
        "7\x1b[r\x1b"
        "8\x1b[0m\x1b[?25h";
    if (statusDrawn_) restore += ansi::At(25, 1);
    restore += "\r\n";
    Send(restore);
  }
  Flush();
  if (haveSaved_) SetTerminalMode(fd_, saved_);
}

void PosixConsole::Send(const std::string& text) {
  TranslateQueued();
  if (!Present() || outputGone_) return;
  queued_ += pendingSetup_;
  pendingSetup_.clear();
  wroteAny_ = true;
  queued_ += text;
  if (!batchOutput || queued_.size() >= kBatchLimit) Flush();
}

void PosixConsole::TranslateQueued() {
  if (untranslated_.empty()) return;
  // Translated straight onto the queue, as Send queues; both buffers keep
  // their room for the next screen.
  if (Present() && !outputGone_) {
    queued_ += pendingSetup_;
    pendingSetup_.clear();
    wroteAny_ = true;
    translator_.Feed(untranslated_, queued_);
  }
  untranslated_.clear();
  if (!batchOutput || queued_.size() >= kBatchLimit) Flush();
}

void PosixConsole::Flush() {
  TranslateQueued();
  if (queued_.empty()) return;
  if (Present() && !outputGone_) WriteOut(queued_);
  queued_.clear();
}

void PosixConsole::WriteOut(const std::string& bytes) {
  lastScreenWrite_ = MonotonicNow();
  size_t done = 0;
  double lastProgress = MonotonicNow();
  while (done < bytes.size()) {
    ssize_t n = write(fd_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      lastProgress = MonotonicNow();
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // A frozen screen must not hold the door past a hang-up signal or for
      // ever: its output is dropped from then on.
      if (HangUpSignalArrived() ||
          MonotonicNow() - lastProgress >= kStallSeconds) {
        outputGone_ = true;
        return;
      }
      pollfd p{fd_, POLLOUT, 0};
      poll(&p, 1, kPollSliceMs);
    } else {
      outputGone_ = true;  // EIO: the terminal has gone
      return;
    }
  }
}

void PosixConsole::Write(std::string_view text) {
  if (!Present()) return;
  if (batchOutput && !outputGone_) {
    untranslated_.append(text);
    if (untranslated_.size() >= kBatchLimit) Flush();
    return;
  }
  std::string out;
  out.reserve(text.size() + text.size() / 2);
  translator_.Feed(text, out);
  Send(out);
}

void PosixConsole::WriteNotice(std::string_view text) {
  if (Present() && !outputGone_) {
    Write(text);
    Flush();
    return;
  }
  std::string out;
  ConsoleTranslator plain;
  plain.Feed(text, out);
  WriteAll(noticeFd_, out);
  lastNoticeWrite_ = MonotonicNow();
}

void PosixConsole::ClearText() {
  std::string clear = ansi::Sgr(ansi::kReset);
  clear += ClearTextRows();
  Send(clear);
}

void PosixConsole::WriteStatus(int column, std::string_view text) {
  if (!Present()) return;
  if (column < 1 || column > kScreenColumns) return;
  // Nothing goes past column 80. A blank in the screen's last cell is
  // erased rather than written: writing that cell scrolls a screen that
  // wraps at once, as ANSI.SYS does.
  auto room = static_cast<size_t>(kScreenColumns - column + 1);
  std::string_view shown = text.substr(0, std::min(text.size(), room));
  bool lastCellBlank =
      column + static_cast<int>(shown.size()) - 1 == kScreenColumns &&
      shown.back() == ' ';
  if (lastCellBlank) shown.remove_suffix(1);
  // The cursor saved, black on light grey on row 25, the cursor given back.
  std::string out =
      "\x1b"
      "7" +
      ansi::At(25, column) +
      ansi::Sgr(ansi::kReset, ansi::kBlack, ansi::kOnWhite);
  out += GlyphsOnly(shown);
  if (lastCellBlank) out += "\x1b[K";
  out +=
      "\x1b"
      "8";
  Send(out);
  statusDrawn_ = true;
}

void PosixConsole::Drain() {
  if (!Present() || hungUp_) return;
  double now = MonotonicNow();
  if (quietCachedAt_ < 0 || now - quietCachedAt_ >= kQuietCacheSeconds)
    ReadKeys(now);
  decoder_.Expire(now);  // a lone ESC becomes a key once nothing follows
}

void PosixConsole::ReadKeys(double now) {
  unsigned char buffer[256];
  for (;;) {
    ssize_t n = read(fd_, buffer, sizeof buffer);
    if (n > 0) {
      for (ssize_t i = 0; i < n; ++i) decoder_.Feed(buffer[i], now);
      if (static_cast<size_t>(n) == sizeof buffer) continue;
      quietCachedAt_ = now;  // less than asked for: that was all there was
      return;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      quietCachedAt_ = now;
      return;
    }
    hungUp_ = true;  // 0 is end of file; anything else (EIO) a hang-up
    return;
  }
}

int PosixConsole::PollFds(pollfd* fds) const {
  if (InputFd() < 0) return 0;
  fds[0] = pollfd{fd_, POLLIN, 0};
  return 1;
}

void PosixConsole::NotePoll(const pollfd* fds, int count, int result) {
  if (count == 0) return;
  bool quiet = result >= 0 &&
               !(fds[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL));
  quietCachedAt_ = quiet ? MonotonicNow() : -1;
}

bool PosixConsole::KeyReady() {
  if (!Present() || hungUp_) return false;
  Drain();
  return decoder_.HasKey();
}

std::string PosixConsole::TakeKey() {
  if (!decoder_.HasKey() && !KeyReady()) return "";
  return decoder_.TakeKey();
}

bool PosixConsole::ReadLine(std::string_view prompt, std::string& line) {
  if (!Present() || hungUp_) {
    Write(prompt);
    Flush();
    return false;
  }
  // The line mode first, then the queue emptied, then the prompt: a name
  // typed the instant the prompt shows lands in the line being read, and
  // nothing typed before it does.
  termios cooked{};
  bool changeMode = opened_ && haveSaved_;
  if (changeMode) {
    cooked = saved_;
    cooked.c_lflag |= ICANON | ECHO | ISIG;
    cooked.c_iflag |= ICRNL;
    cooked.c_iflag &= ~static_cast<tcflag_t>(INLCR | IGNCR);
    SetTerminalMode(fd_, cooked);
  }
  tcflush(fd_, TCIFLUSH);
  decoder_.Clear();
  Write(prompt);
  Flush();
  std::string text;
  bool gotLine = false;
  while (!gotLine && !hungUp_ && !HangUpSignalArrived()) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, kPollSliceMs) <= 0) continue;
    char buffer[256];
    ssize_t n = read(fd_, buffer, sizeof buffer);
    if (n > 0) {
      text.append(buffer, static_cast<size_t>(n));
      gotLine = text.back() == '\n';
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
      hungUp_ = true;
    }
  }
  if (changeMode) SetTerminalMode(fd_, raw_);
  if (!gotLine) return false;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
    text.pop_back();
  }
  line = Utf8ToCp437(text);
  return true;
}

void PosixConsole::WriteNoticeEverywhere(std::string_view text) {
  WriteNotice(text);
  // Standard error too, unless that is where WriteNotice just wrote, or the
  // very terminal of the console.
  if (!Present() || outputGone_ || IsSameTerminal(noticeFd_)) return;
  std::string out;
  ConsoleTranslator plain;
  plain.Feed(text, out);
  WriteAll(noticeFd_, out);
  lastNoticeWrite_ = MonotonicNow();
}

void PosixConsole::WaitUntilRead(bool terminalToo) {
  const double until = MonotonicNow() + kDrainSeconds;
  auto wait = [until](int fd, double lastWrite) {
    if (lastWrite < 0) return;
    WaitUntilTaken(fd, until - MonotonicNow(), lastWrite + kDrainSeconds,
                   [] { return HangUpSignalArrived(); });
  };
  // Asked through standard input: /dev/tty shows a device of its own, not
  // the pseudo-terminal it is.
  if (terminalToo && fd_ >= 0 && IsSameTerminal(STDIN_FILENO)) {
    wait(STDIN_FILENO, lastScreenWrite_);
  }
  wait(noticeFd_, lastNoticeWrite_);
}

void PosixConsole::StandAsideForStdio() {
  if (IsSameTerminal(0)) Detach();
}

bool PosixConsole::IsSameTerminal(int fd) const {
  // Standard input stays what the board handed over: its answer is cached.
  if (fd != STDIN_FILENO) return AskSameTerminal(fd);
  if (stdinSameCache_ < 0) stdinSameCache_ = AskSameTerminal(fd) ? 1 : 0;
  return stdinSameCache_ == 1;
}

bool PosixConsole::AskSameTerminal(int fd) const {
  if (fd_ < 0 || fd < 0) return false;
  // Only a character device can be a terminal: a socket or a pipe is not
  // asked further.
  struct stat mine {
  }, theirs{};
  if (fd == STDIN_FILENO ? !CachedStandardInputStat(theirs)
                         : fstat(fd, &theirs) != 0) {
    return false;
  }
  if (!S_ISCHR(theirs.st_mode) || !isatty(fd)) return false;
  if (fstat(fd_, &mine) == 0 && S_ISCHR(mine.st_mode) &&
      mine.st_rdev == theirs.st_rdev) {
    return true;
  }
  // /dev/tty itself shows its own device number, not the terminal's: the
  // terminal is ours when it is the controlling terminal of our session.
  if (controlling_) {
    pid_t sid = tcgetsid(fd);
    return sid != -1 && sid == getsid(0);
  }
  return false;
}

void PosixConsole::Detach() {
  if (fd_ < 0 || detached_) return;
  TranslateQueued();
  pendingSetup_.clear();
  // The whole screen is the caller's now.
  if (opened_ && wroteAny_) Send("\x1b[r\x1b[0m\x1b[?25h");
  Flush();
  detached_ = true;
  decoder_.Clear();
}

int PosixConsole::InputFd() const { return Present() && !hungUp_ ? fd_ : -1; }

double PosixConsole::SecondsToKeyExpiry() const {
  return Present() && !hungUp_ ? decoder_.SecondsToExpiry(MonotonicNow()) : -1;
}

}  // namespace quentar
