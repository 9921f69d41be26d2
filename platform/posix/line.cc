#include "platform/posix/line.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/posix/clock.h"
#include "platform/posix/handover.h"
#include "platform/posix/signals.h"
#include "platform/posix/terminal_mode.h"

namespace quentar {
namespace {

// A socket, a pipe/FIFO or a terminal, open in the direction needed; `st`
// gets what it is.
bool IsLine(int fd, bool forReading, struct stat& st) {
  if (fd == STDIN_FILENO ? !CachedStandardInputStat(st) : fstat(fd, &st) != 0) {
    return false;
  }
  // A socket is always open both ways.
  if (S_ISSOCK(st.st_mode)) return true;
  bool kind = S_ISFIFO(st.st_mode) || (S_ISCHR(st.st_mode) && isatty(fd));
  if (!kind) return false;
  int flags = fcntl(fd, F_GETFL);
  if (flags < 0) return false;
  int access = flags & O_ACCMODE;
  return forReading ? access != O_WRONLY : access != O_RDONLY;
}

// Raw mode with the line's speed and character format kept.
termios RawMode(termios t, bool rtsCts, bool device) {
  t.c_iflag &= ~static_cast<tcflag_t>(BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                      ICRNL | IXON | IXOFF | IXANY);
#ifdef IUCLC
  t.c_iflag &= ~static_cast<tcflag_t>(IUCLC);
#endif
  if (!rtsCts) t.c_iflag |= IXON | IXOFF;
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL | ICANON |
                                      ISIG | IEXTEN);
  // One byte is enough for a read, which the door makes only once poll has
  // shown the line ready; a VMIN of 0 would make an empty line read as end
  // of file.
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  if (device) {
    t.c_cflag |= CREAD;
    if (rtsCts) {
      t.c_cflag |= CRTSCTS;
    } else {
      t.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
    }
  }
  return t;
}

std::string Descriptor(int fd) { return "descriptor " + std::to_string(fd); }

std::string SystemSays(int fd) {
  return Descriptor(fd) + ": " + std::strerror(errno);
}

// Empty when fd is a terminal device open both ways, else why not.
std::string WhyNotATerminal(int fd) {
  if (fcntl(fd, F_GETFD) < 0) return Descriptor(fd) + " is not open";
  if (!isatty(fd)) return Descriptor(fd) + " is not a terminal device";
  int flags = fcntl(fd, F_GETFL);
  if (flags < 0) return SystemSays(fd);
  if ((flags & O_ACCMODE) != O_RDWR) {
    return Descriptor(fd) + " is not open for both reading and writing";
  }
  return "";
}

bool WouldBlock(int err) { return err == EAGAIN || err == EWOULDBLOCK; }

// The most a write hands a pipe or a terminal that poll has shown ready:
// a pipe with room takes PIPE_BUF bytes whole, and a terminal shows ready
// only while fewer than 256 bytes wait in its queue, with room for more.
// The open file is the board's too, so it stays blocking: a bigger write
// could wait for the caller with nothing to cut it short.
size_t MostForOneWrite(bool terminal) { return terminal ? 256 : PIPE_BUF; }

// Whether poll shows `fd` ready for `events` right now; a hang-up or an
// error counts as ready, so that the read or write that follows reports it.
bool ReadyNow(int fd, short events) {
  pollfd p = {fd, events, 0};
  for (;;) {
    int r = poll(&p, 1, 0);
    if (r >= 0) return r > 0;
    if (errno != EINTR) return true;  // let the call itself say what is wrong
  }
}

// How long the look cache keeps a look at the line. The board and card
// drawing check the line after every picture: looking at most this often
// spares a system call per picture, and a hang-up is still seen well within
// a second.
constexpr double kLookCacheSeconds = 0.02;

constexpr short kGone = POLLHUP | POLLERR | POLLNVAL;

// True when a look taken at `when` (-1: none) is still in the look cache.
bool Cached(double when) {
  return when >= 0 && MonotonicNow() - when < kLookCacheSeconds;
}

}  // namespace

PosixLine::PosixLine(int stdinFd, int stdoutFd)
    : stdinFd_(stdinFd), stdoutFd_(stdoutFd) {}

PosixLine::~PosixLine() { Close(); }

bool PosixLine::OpenStdio(bool rtsCts) {
  Close();
  struct stat in, out;
  if (!IsLine(stdinFd_, true, in) || !IsLine(stdoutFd_, false, out)) {
    return false;
  }
  inIsSocket_ = S_ISSOCK(in.st_mode);
  outIsSocket_ = S_ISSOCK(out.st_mode);
  // A socket is written with MSG_NOSIGNAL: only a pipe or a terminal can
  // raise SIGPIPE.
  if (!outIsSocket_) IgnoreBrokenPipe();
  ownsFd_ = false;
  // Only a character device can be a terminal: a socket or a pipe is not
  // asked.
  Start(stdinFd_, stdoutFd_, rtsCts, false, S_ISCHR(in.st_mode),
        S_ISCHR(out.st_mode));
  if (onOpenStdio) onOpenStdio(stdinFd_);
  return true;
}

bool PosixLine::OpenDevice(const std::string& path, bool rtsCts) {
  Close();
  openFailure_.clear();
  int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    openFailure_ = std::strerror(errno);
    return false;
  }
  if (!isatty(fd)) {  // not a serial line at all
    close(fd);
    openFailure_ = "not a terminal device";
    return false;
  }
  IgnoreBrokenPipe();
  inIsSocket_ = outIsSocket_ = false;
  ownsFd_ = true;
  Start(fd, fd, rtsCts, true);
  if (onOpenDevice) onOpenDevice(fd);
  return true;
}

bool PosixLine::OpenInherited(int fd, Inherited kind, bool rtsCts) {
  Close();
  bool peerGone = false;
  if (kind == Inherited::kSocket) {
    peerGone = LookAtHandedSocket(fd, &openFailure_) == HandedSocket::kPeerGone;
  } else {
    openFailure_ = WhyNotATerminal(fd);
  }
  if (!openFailure_.empty()) return false;  // left as it was handed over
  inIsSocket_ = outIsSocket_ = kind == Inherited::kSocket;
  if (!outIsSocket_) IgnoreBrokenPipe();
  ownsFd_ = true;  // the door's own copy: closed at Close, never shut down
  bool serial = kind == Inherited::kSerial;
  Start(fd, fd, rtsCts, serial);
  // A caller who hung up just before the door began is a hang-up like any
  // other, not a board's mistake.
  if (peerGone) hungUp_ = true;
  if (serial && onOpenDevice) onOpenDevice(fd);
  return true;
}

bool PosixLine::IsConnection(int fd) {
  return LookAtHandedSocket(fd, nullptr) != HandedSocket::kUnusable;
}

std::string PosixLine::WhyNoConnection(int fd) {
  std::string whyNot;
  (void)LookAtHandedSocket(fd, &whyNot);  // whyNot says all that is needed
  return whyNot;
}

bool PosixLine::StdioIsLine() {
  struct stat in, out;
  return IsLine(stdinFd_, true, in) && IsLine(stdoutFd_, false, out);
}

void PosixLine::Start(int in, int out, bool rtsCts, bool device,
                      bool inMayBeTerminal, bool outMayBeTerminal) {
  // Whether each is a terminal, asked once.
  const bool inTerminal = inMayBeTerminal && isatty(in);
  const bool outTerminal =
      out == in ? inTerminal : outMayBeTerminal && isatty(out);
  // Both descriptors' settings are taken before either is changed: they
  // may share one open file or one terminal.
  savedIn_ = Capture(in, inTerminal);
  if (out != in) savedOut_ = Capture(out, outTerminal);
  Apply(savedIn_, rtsCts, device);
  if (out != in) Apply(savedOut_, rtsCts, device);
  in_ = in;
  out_ = out;
  outMost_ = MostForOneWrite(outTerminal);
  int status = 0;
  modemLines_ = inTerminal && ioctl(in, TIOCMGET, &status) == 0;
  hungUp_ = false;
  pending_.clear();
  ClearLookCache();
}

PosixLine::Saved PosixLine::Capture(int fd, bool terminal) {
  Saved saved;
  saved.fd = fd;
  saved.hasTermios = terminal && tcgetattr(fd, &saved.mode) == 0;
  return saved;
}

void PosixLine::Apply(const Saved& saved, bool rtsCts, bool device) {
  if (saved.hasTermios) {
    termios mode = RawMode(saved.mode, rtsCts, device);
    SetTerminalMode(saved.fd, mode);
  }
}

void PosixLine::Restore(Saved& saved) {
  if (saved.fd < 0) return;
  if (saved.hasTermios) SetTerminalMode(saved.fd, saved.mode);
  saved = Saved{};
}

void PosixLine::Close() {
  Flush();
  queued_.clear();
  if (in_ < 0) return;
  // A board may stop reading the moment the door exits: the last screen
  // must have left first.
  if (!hungUp_ && lastWrite_ >= 0) {
    WaitUntilTaken(out_, kDrainSeconds, lastWrite_ + kDrainSeconds,
                   hangUpRequested);
  }
  lastWrite_ = -1;
  // In the reverse order of Start, so that a shared terminal ends as found.
  Restore(savedOut_);
  Restore(savedIn_);
  if (ownsFd_) close(in_);
  in_ = out_ = -1;
  ownsFd_ = false;
  inIsSocket_ = outIsSocket_ = false;
  modemLines_ = false;
  hungUp_ = false;
  pending_.clear();
  ClearLookCache();
}

void PosixLine::ClearLookCache() { lookCache_ = LookCache{}; }

void PosixLine::NoteError(int err) {
  if (err == EINTR || WouldBlock(err)) return;
  hungUp_ = true;  // EIO, ECONNRESET, EPIPE and anything else: gone
}

// Asks poll whether the line has hung up, unless a look still stands (a
// failing read or write notes a hang-up at once anyway).
bool PosixLine::CheckHangUp() {
  if (hungUp_) return true;
  if (in_ < 0 || Cached(lookCache_.hangUpPoll)) return false;
  SendBeforeLook();
  if (hungUp_) return true;
  lookCache_.hangUpPoll = MonotonicNow();
  pollfd fds[2] = {{in_, 0, 0}, {out_, 0, 0}};
  nfds_t count = out_ != in_ ? 2 : 1;
  if (poll(fds, count, 0) > 0) {
    for (nfds_t i = 0; i < count; ++i) {
      if (fds[i].revents & kGone) hungUp_ = true;
    }
  }
  return hungUp_;
}

int PosixLine::Read(unsigned char* buffer, int max) {
  if (max <= 0) return 0;
  if (!pending_.empty()) {
    size_t n = std::min(pending_.size(), static_cast<size_t>(max));
    std::copy(pending_.begin(), pending_.begin() + static_cast<long>(n),
              buffer);
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<long>(n));
    return static_cast<int>(n);
  }
  if (in_ < 0) return 0;
  if (hungUp_) return -1;
  if (Cached(lookCache_.quiet)) return CheckHangUp() ? -1 : 0;
  // A write that finds the line gone leaves what the caller sent before it
  // to be read all the same.
  SendBeforeLook();
  for (;;) {
    ssize_t n = ReadSome(buffer, static_cast<size_t>(max));
    if (n > 0) {
      // Less than asked for: that was all the line had.
      if (n < max) lookCache_.quiet = MonotonicNow();
      return static_cast<int>(n);
    }
    if (n == 0) {  // end of file: the caller has gone
      hungUp_ = true;
      return -1;
    }
    if (errno == EINTR) continue;
    if (WouldBlock(errno)) {
      lookCache_.quiet = MonotonicNow();
      return CheckHangUp() ? -1 : 0;
    }
    NoteError(errno);
    return -1;
  }
}

void PosixLine::Drain() {
  if (in_ < 0 || hungUp_) return;
  if (Cached(lookCache_.quiet)) {
    CheckHangUp();
    return;
  }
  SendBeforeLook();
  unsigned char chunk[1024];
  // Bounded, so that a caller flooding the line cannot keep the door here.
  for (size_t total = 0; total < 16 * kPendingSize;) {
    ssize_t n = ReadSome(chunk, sizeof chunk);
    if (n > 0) {
      total += static_cast<size_t>(n);
      size_t room = kPendingSize - pending_.size();
      size_t keep = std::min(room, static_cast<size_t>(n));
      pending_.insert(pending_.end(), chunk, chunk + keep);
      continue;
    }
    if (n == 0) {
      hungUp_ = true;
      return;
    }
    if (errno == EINTR) continue;
    if (WouldBlock(errno)) {
      lookCache_.quiet = MonotonicNow();
      CheckHangUp();
    } else {
      NoteError(errno);
    }
    return;
  }
}

ssize_t PosixLine::ReadSome(unsigned char* buffer, size_t max) {
  if (inIsSocket_) return recv(in_, buffer, max, MSG_DONTWAIT);
  if (!ReadyNow(in_, POLLIN)) {
    errno = EAGAIN;
    return -1;
  }
  return read(in_, buffer, max);
}

ssize_t PosixLine::WriteSome(const char* bytes, size_t size) {
  if (outIsSocket_) {
    return send(out_, bytes, size, MSG_NOSIGNAL | MSG_DONTWAIT);
  }
  if (!ReadyNow(out_, POLLOUT)) {
    errno = EAGAIN;
    return -1;
  }
  return write(out_, bytes, std::min(size, outMost_));
}

int PosixLine::InputFd() const { return in_ < 0 || hungUp_ ? -1 : in_; }

int PosixLine::PollFds(pollfd* fds) const {
  if (InputFd() < 0) return 0;
  fds[0] = pollfd{in_, POLLIN, 0};
  if (out_ == in_) return 1;
  fds[1] = pollfd{out_, 0, 0};
  return 2;
}

void PosixLine::NotePoll(const pollfd* fds, int count, int result) {
  if (count == 0) return;
  if (result < 0) {  // interrupted: nothing is known
    lookCache_.quiet = -1;
    return;
  }
  double now = MonotonicNow();
  bool gone = false;
  for (int i = 0; i < count; ++i) gone = gone || (fds[i].revents & kGone);
  lookCache_.quiet = (fds[0].revents & (POLLIN | kGone)) ? -1 : now;
  // A poll that showed no hang-up counts as CheckHangUp's own; one that
  // showed a hang-up leaves every look to be taken again.
  lookCache_.hangUpPoll = gone ? -1 : now;
  if (gone) lookCache_.carrierRead = -1;
}

bool PosixLine::Write(std::string_view bytes) {
  if (out_ < 0 || hungUp_) return false;
  if (!batchOutput) return WriteNow(bytes);
  queued_.append(bytes);
  return queued_.size() < 16384 || Flush();
}

bool PosixLine::Flush() {
  if (queued_.empty()) return out_ >= 0 && !hungUp_;
  bool sent = out_ >= 0 && !hungUp_ && WriteNow(queued_);
  queued_.clear();  // the room stays for the next screen
  sentSinceAsked_ = true;
  return sent;
}

bool PosixLine::SentSinceAsked() {
  bool sent = sentSinceAsked_;
  sentSinceAsked_ = false;
  return sent;
}

void PosixLine::SendBeforeLook() {
  if (!queued_.empty()) Flush();
}

bool PosixLine::WriteNow(std::string_view bytes) {
  const char* p = bytes.data();
  size_t left = bytes.size();
  double lastTaken = MonotonicNow();
  while (left > 0) {
    ssize_t n = WriteSome(p, left);
    if (n > 0) {
      p += n;
      left -= static_cast<size_t>(n);
      lastTaken = MonotonicNow();
      lastWrite_ = lastTaken;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && !WouldBlock(errno)) {
      NoteError(errno);
      return false;
    }
    // The line is full: wait for room a quarter second at a time, so that
    // a hang-up signal is noticed while the caller's side is stalled.
    double waited = MonotonicNow() - lastTaken;
    if (waited >= stallSeconds || (hangUpRequested && hangUpRequested())) {
      hungUp_ = true;
      return false;
    }
    double slice = std::min(0.25, stallSeconds - waited);
    pollfd pfd = {out_, POLLOUT, 0};
    int r = poll(&pfd, 1, std::max(1, static_cast<int>(slice * 1000 + 0.999)));
    if (r > 0 && ((pfd.revents & (POLLERR | POLLNVAL)) ||
                  ((pfd.revents & POLLHUP) && !(pfd.revents & POLLOUT)))) {
      hungUp_ = true;
      return false;
    }
  }
  return true;
}

void PosixLine::DropDtr() {
  if (in_ < 0 || !modemLines_) return;
  int dtr = TIOCM_DTR;
  ioctl(in_, TIOCMBIC, &dtr);
}

bool PosixLine::Carrier() {
  if (in_ < 0 || hungUp_) return false;
  if (modemLines_) {
    if (!Cached(lookCache_.carrierRead)) {
      SendBeforeLook();
      if (hungUp_) return false;
      int status = 0;
      if (ioctl(in_, TIOCMGET, &status) != 0) {
        hungUp_ = true;  // the device has gone
        return false;
      }
      carrier_ = (status & TIOCM_CAR) != 0;
      lookCache_.carrierRead = MonotonicNow();
    }
    return carrier_;
  }
  return !CheckHangUp();
}

}  // namespace quentar
