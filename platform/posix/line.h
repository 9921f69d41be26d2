// The caller's line on POSIX.
//
// - OpenStdio: the board's driver is the door's standard input and output,
//   each of which must be a socket, a pipe/FIFO or a terminal (a closed
//   descriptor, /dev/null or a regular file is refused). A terminal is put
//   in raw mode: no echo, no line editing, no signals or break interrupts
//   from the caller, no CR/LF translation on input, no output processing;
//   IXON/IXOFF only when XON/XOFF flow control was asked for. Speed,
//   character size, parity and stop bits stay as the board left them.
//   Sockets and pipes pass bytes unchanged.
// - OpenDevice: a serial device the door opens itself, without becoming its
//   controlling terminal and without blocking; raw as above, with CRTSCTS
//   for RTS/CTS, else IXON|IXOFF.
// - OpenInherited: the caller's line is a descriptor the board left open
//   for the door (the handle of a DOOR32.SYS), used for reading and
//   writing alike.
//   - kSocket: it must be a connected stream socket (TCP; a local stream
//     socket passes too). Bytes pass unchanged, as with a socket on
//     standard input and output; the carrier is the connection.
//   - kSerial: it must be a terminal device, taken raw with its flow
//     control as OpenDevice takes one it opened itself, DCD included.
//   A stream socket whose peer reset or closed it before the door began is
//   taken all the same, and is hung up from the start.
//   Anything else is refused and left as it was; OpenFailure then says why
//   for the sysop: "descriptor 5 is not open"; for kSocket "... is a pipe,
//   not a socket" (or a terminal, a regular file, ...), "... is a socket
//   that is not a stream (TCP) socket", "... is a socket that is not
//   connected" (a listening socket too); for kSerial
//   "... is not a terminal device", "... is not open for both reading and
//   writing".
// - No file status flag is ever changed: the open file of standard input
//   and output, or of an inherited descriptor, is the board's too, and a
//   door killed on the spot must leave it as the board gave it. A socket is
//   read and written with MSG_DONTWAIT; a pipe or a terminal only once
//   poll shows it ready, and a write then hands it no more than it takes
//   without waiting (PIPE_BUF bytes to a pipe, 256 to a terminal). A
//   terminal's settings are given back at Close exactly as found. A device
//   the door opened and an inherited descriptor (the door's own copy) are
//   then closed; standard input and output stay open. No connection is
//   ever shut down: a board that keeps its copy of the socket goes on with
//   the caller after the door.
// - Close first waits, at most kDrainSeconds, until the line has taken the
//   last bytes written (platform/posix/handover.h), unless it has hung up
//   or a hang-up signal came.
// - Hang-up: end of file, a read or write error (EIO, EPIPE, ECONNRESET,
//   ...), a hang-up reported by poll, or a write that gets no byte taken for
//   stallSeconds. After it, Read gives -1 (once the bytes already taken are
//   read) and Carrier is false. On a device with modem lines Carrier is DCD.
// - The look cache: the door asks Read and Carrier after every picture it
//   draws, so a look at the line (a read that finds it empty, a poll for a
//   hang-up, DCD) is kept for 20 ms, and asking again within that time
//   makes no system call. A wait's poll counts as a look (NotePoll): a line it
//   shows readable or hung up is read at the very next Read. A look that does
//   ask the system first sends the batched output: the caller is waiting
//   for the picture just drawn, which need not wait for the look.
// - SIGPIPE is ignored from the first open on: a caller who has gone makes
//   a write fail, never kills the door.
#pragma once

#include <poll.h>
#include <sys/types.h>
#include <termios.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace quentar {

class PosixLine : public LineDevice {
 public:
  // The board's driver is on stdinFd and stdoutFd (0 and 1; other
  // descriptors in tests). They are never closed by the line.
  explicit PosixLine(int stdinFd = 0, int stdoutFd = 1);
  ~PosixLine() override;
  PosixLine(const PosixLine&) = delete;
  PosixLine& operator=(const PosixLine&) = delete;

  bool OpenStdio(bool rtsCts) override;
  bool OpenDevice(const std::string& path, bool rtsCts) override;
  bool OpenInherited(int fd, Inherited kind, bool rtsCts) override;
  bool IsConnection(int fd) override;
  std::string WhyNoConnection(int fd) override;
  bool StdioIsLine() override;
  std::string OpenFailure() const override { return openFailure_; }
  // Clears DTR on a serial device with modem lines (TIOCMBIC), so that the
  // modem hangs up before the line is closed.
  void DropDtr() override;
  void Close() override;
  // Bytes taken by Drain first, then what the line has ready.
  int Read(unsigned char* buffer, int max) override;
  bool Write(std::string_view bytes) override;
  // When on, Write queues its bytes (up to 16 KiB) and they leave at Flush:
  // the door's waits flush before they sleep, so that a redraw goes out in
  // one write instead of one per picture. A failure then shows at the flush
  // or the next read. Off by default (every Write goes at once).
  bool batchOutput = false;
  bool Flush();
  // True when batched bytes wait for the next Flush.
  bool HasQueued() const { return !queued_.empty(); }
  // True when batched bytes have left (at a Flush or before a look) since
  // this was last asked.
  bool SentSinceAsked();
  bool Carrier() override;

  // The descriptor to poll for the caller's bytes; -1 when closed or hung
  // up.
  int InputFd() const;
  // Takes every byte the line has ready into a pending buffer of at most
  // kPendingSize bytes (the rest is dropped, as an overrun would), without
  // blocking; notes end of file and errors as a hang-up.
  void Drain();
  // True when Drain has taken bytes that Read has not handed on yet: a wait
  // must not sleep then.
  bool HasPending() const { return !pending_.empty(); }
  // The descriptors a wait polls for the line: the input for bytes and
  // hang-ups, and the output, when it is another descriptor, for hang-ups.
  // Fills fds (room for two) and returns how many; none once closed or
  // hung up.
  int PollFds(pollfd* fds) const;
  // What that poll found: `fds` and `count` as PollFds gave them, `result`
  // what poll returned.
  void NotePoll(const pollfd* fds, int count, int result);

  static constexpr size_t kPendingSize = 4096;
  // Called with the standard input descriptor after a successful
  // OpenStdio (main detaches the console when it is the same terminal).
  std::function<void(int fd)> onOpenStdio;
  // Called with the device's descriptor after a successful OpenDevice or
  // OpenInherited of a serial line: a board on a serial line may run the
  // door with that very tty as its controlling terminal, which then is no
  // console either.
  std::function<void(int fd)> onOpenDevice;
  // Asked while a write waits for the line; true abandons the write as a
  // hang-up (a SIGHUP or SIGTERM must end the visit within a second).
  std::function<bool()> hangUpRequested;
  // A write that gets no byte taken for this long counts as a hang-up.
  double stallSeconds = 60;
  // Close waits at most this long for the line to take the last bytes.
  static constexpr double kDrainSeconds = 1.0;

 private:
  // One descriptor's terminal settings as found, given back at Close.
  struct Saved {
    int fd = -1;
    bool hasTermios = false;
    termios mode{};
  };
  // Takes the line over: notes both descriptors' settings, then makes
  // terminals raw.
  // `inMayBeTerminal` and `outMayBeTerminal` false: known to be no
  // terminal (a socket or a pipe), not asked.
  void Start(int in, int out, bool rtsCts, bool device,
             bool inMayBeTerminal = true, bool outMayBeTerminal = true);
  static Saved Capture(int fd, bool terminal);
  static void Apply(const Saved& saved, bool rtsCts, bool device);
  static void Restore(Saved& saved);
  bool CheckHangUp();
  // Sends the batched output before a look asks the system (a failed write
  // marks the hang-up, which the look then reports).
  void SendBeforeLook();
  void NoteError(int err);
  void ClearLookCache();
  // One read or write that never waits: the count, or -1 with errno (EAGAIN
  // when the line has nothing, or no room, right now).
  ssize_t ReadSome(unsigned char* buffer, size_t max);
  ssize_t WriteSome(const char* bytes, size_t size);

  int stdinFd_, stdoutFd_;
  int in_ = -1, out_ = -1;
  bool ownsFd_ = false;  // a device or inherited line it closes
  bool inIsSocket_ = false;
  bool outIsSocket_ = false;
  size_t outMost_ = 0;       // the most one write to a pipe or terminal
                             // hands over
  bool modemLines_ = false;  // TIOCMGET works: DCD is the carrier
  bool WriteNow(std::string_view bytes);
  std::string queued_;  // batched output not yet written
  bool sentSinceAsked_ = false;
  bool hungUp_ = false;
  double lastWrite_ = -1;    // monotonic time of the last byte taken
  std::string openFailure_;  // why the last OpenDevice or OpenInherited
                             // failed
  // The look cache: monotonic times of the last looks (-1: none kept), a
  // poll for a hang-up, the input found empty, DCD read into carrier_; each
  // kept for 20 ms, cleared at every open and close.
  struct LookCache {
    double hangUpPoll = -1;
    double quiet = -1;
    double carrierRead = -1;
  };
  LookCache lookCache_;
  bool carrier_ = false;
  Saved savedIn_, savedOut_;
  std::vector<unsigned char> pending_;
};

}  // namespace quentar
