// The machine as the door sees it: every facility the door touches (clock,
// random source, sysop's console, caller's line, files, waiting) behind a
// small interface. The POSIX implementations live in platform/posix/; tests
// use the fakes in tests/support/.
//
// Text is CP437 bytes everywhere in the door. Only the console implementation
// translates to and from UTF-8.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error_codes.h"
#include "platform/status.h"

namespace quentar {

// The local date and time of day of one reading of the wall clock.
struct LocalMoment {
  std::string date;                 // "MM-DD-YYYY"
  double secondsSinceMidnight = 0;  // with fraction, 0 <= s < 86400
};

struct Clock {
  virtual ~Clock() = default;
  // The date and the time of day from one reading: what stamps a log line,
  // which two readings could put a day off at midnight.
  [[nodiscard]] virtual LocalMoment Now() = 0;
  // Local wall clock: seconds since midnight, with fraction, 0 <= s < 86400.
  [[nodiscard]] virtual double SecondsSinceMidnight() = 0;
  // Seconds on a clock that never jumps (system time and DST changes do not
  // move it). Only differences of readings mean anything.
  [[nodiscard]] virtual double MonotonicSeconds() = 0;
  // Today's local date as "MM-DD-YYYY".
  [[nodiscard]] virtual std::string Today() = 0;
  // A plain pause that watches nothing (error retries, the FOSSIL refusal).
  virtual void Sleep(double seconds) = 0;
};

struct Random {
  virtual ~Random() = default;
  // A uniform value u with 0 <= u < 1 (k / 2^53 for a random 53-bit k).
  [[nodiscard]] virtual double Next() = 0;
  // Seeds the generator; the door does this once per run.
  virtual void Seed(uint64_t seed) = 0;
};

// The sysop's screen and keyboard. Output is an ANSI byte stream in CP437;
// row 25 is outside the text area (scrolling region rows 1 to 24).
struct Console {
  virtual ~Console() = default;
  // Takes the terminal over: rows 1-24 as the text area, keyboard raw while
  // keys are awaited. Called once at start-up.
  virtual void Open() = 0;
  // Gives the terminal back exactly as it was found. Safe to call twice.
  virtual void Close() = 0;
  // Writes ANSI text (CP437) to the screen.
  virtual void Write(std::string_view text) = 0;
  // Writes a start-up refusal or the "UNEXPECTED ERROR" line: on the screen,
  // or on standard error when there is no console, so the board's log keeps
  // it.
  virtual void WriteNotice(std::string_view text) = 0;
  // Clears rows 1 to 24 in light grey on black and homes the cursor; row 25
  // is kept.
  virtual void ClearText() = 0;
  // Writes text on row 25 from `column`, black on light grey, as glyphs only,
  // leaving the cursor and the current colours of the ANSI stream as they
  // were.
  virtual void WriteStatus(int column, std::string_view text) = 0;
  // True when a key is waiting. Never blocks.
  [[nodiscard]] virtual bool KeyReady() = 0;
  // Takes the waiting key: one byte, or byte 0 and a PC scan code for a
  // special key. Empty when none is waiting.
  [[nodiscard]] virtual std::string TakeKey() = 0;
  // The local name prompt: switches the keyboard to an ordinary echoed
  // line first, drops whatever was typed before, then writes `prompt`
  // (CP437) and reads one line, converted to CP437, without its line end.
  // So a name typed the instant the prompt appears is read whole. False at
  // end of file or hang-up.
  [[nodiscard]] virtual bool ReadLine(std::string_view prompt,
                                      std::string& line) = 0;
  // True once the keyboard has reached end of file or hung up.
  [[nodiscard]] virtual bool HungUp() = 0;
  // Writes text on the screen (when there is one) and on standard error as
  // well: what the error log would have said, when it cannot be written.
  virtual void WriteNoticeEverywhere(std::string_view text) = 0;
  // The board hands the caller over on standard input and output: when that
  // is this very terminal, it is the caller's and no console from now on
  // (notices go to standard error, where the board's log keeps them).
  // Called before the first message that could reach the caller.
  virtual void StandAsideForStdio() = 0;
  // True when there is a terminal to show the console on (none when the
  // door has no controlling terminal, or it became the caller's).
  [[nodiscard]] virtual bool HasTerminal() = 0;
};

// The raw caller's line under the serial-port component
// (session/serial/port.h holds the door's eight operations over it).
struct LineDevice {
  virtual ~LineDevice() = default;
  // The board's driver: standard input and output. False when they are not
  // both open as a socket, a pipe or a terminal. A terminal is put in raw
  // mode until Close.
  [[nodiscard]] virtual bool OpenStdio(bool rtsCts) = 0;
  // A serial device opened by the door itself, raw, with RTS/CTS or XON/XOFF.
  // False when it cannot be opened; OpenFailure then says why.
  [[nodiscard]] virtual bool OpenDevice(const std::string& path,
                                        bool rtsCts) = 0;
  // The caller's line handed over by the board as a descriptor the door
  // inherited (the handle of a DOOR32.SYS): a connected TCP socket
  // (kSocket), or a serial line, a terminal device used as OpenDevice uses
  // one (kSerial). False when the descriptor is not that (not open, another
  // kind of file, a socket that is not connected); OpenFailure says why.
  // Close gives back what it changed and closes the descriptor, but never
  // shuts a connection down: the board goes on with the caller.
  // A stream socket whose peer reset or closed it before the door began is
  // taken too, as a line that has hung up already.
  enum class Inherited { kSocket, kSerial };
  [[nodiscard]] virtual bool OpenInherited(int fd, Inherited kind,
                                           bool rtsCts) = 0;
  // True when fd, a descriptor the board may have left open for the door,
  // is a stream socket that is connected, or was and whose peer has gone
  // (a caller who hung up just before the door began). Reads nothing.
  [[nodiscard]] virtual bool IsConnection(int fd) = 0;
  // What fd is when it is no connection, in the sysop's words ("descriptor
  // 9 is a pipe, not a socket", "descriptor -1 is not open"); empty for a
  // connection. Reads nothing.
  [[nodiscard]] virtual std::string WhyNoConnection(int fd) = 0;
  // True when standard input and output are both what OpenStdio takes (a
  // socket, a pipe or a terminal), asked without taking them over.
  [[nodiscard]] virtual bool StdioIsLine() = 0;
  // Why the last OpenDevice or OpenInherited failed, as the system says it
  // ("No such file or directory"); empty after a success.
  [[nodiscard]] virtual std::string OpenFailure() const = 0;
  // Releases the line and restores its settings. Harmless when not open.
  virtual void Close() = 0;
  // Drops DTR on a serial device the door opened itself, so that the modem
  // hangs up (the sysop ended the visit); nothing on any other line.
  virtual void DropDtr() {}
  // Takes up to `max` received bytes without waiting. Returns the count
  // (0 when none is there) or -1 once the line has hung up.
  [[nodiscard]] virtual int Read(unsigned char* buffer, int max) = 0;
  // Writes every byte, waiting while the line accepts bytes. False when the
  // line hung up or took no byte at all for 60 seconds.
  [[nodiscard]] virtual bool Write(std::string_view bytes) = 0;
  // Carrier present: DCD on a device with modem lines, else "not hung up".
  [[nodiscard]] virtual bool Carrier() = 0;
};

// Waiting without spinning.
struct Events {
  virtual ~Events() = default;
  // Sleeps until the keyboard or the caller's line may have input, or
  // `maxSeconds` have passed.
  virtual void WaitForInput(double maxSeconds) = 0;
  // True once SIGHUP, SIGTERM or SIGINT has arrived: treated as lost carrier.
  [[nodiscard]] virtual bool HangUpRequested() = 0;
};

// One open pass over a file of records. Destroying it closes the file and
// releases its lock.
struct RecordFile {
  virtual ~RecordFile() = default;
  virtual Status Length(int64_t& bytes) = 0;
  // Reads exactly n bytes at offset; 62 when fewer are there.
  virtual Status Read(int64_t offset, size_t n, std::string& out) = 0;
  virtual Status Write(int64_t offset, std::string_view bytes) = 0;
  // Cuts the file back to `bytes` long (a write that stopped part of the way
  // through a new record at the end takes it off again).
  virtual Status Truncate(int64_t bytes) = 0;
  // Puts what was written on the disk (the data, before the lock goes).
  virtual Status Sync() = 0;
  // Puts `bytes` in place of the whole file at once, while this pass still
  // holds its lock: written to a new file beside it, synced, given the
  // file's owner and permissions and renamed over it, so that whatever
  // stops the door, the file is the old one or the new one, never a mix.
  // Nodes waiting for the lock then find the path names a new file and
  // open that. The pass goes on reading the old file; it must not write.
  virtual Status ReplaceAll(std::string_view bytes) = 0;
};

enum class LockMode { kShared, kExclusive };

// The longest line ReadLines keeps: a file of one endless line (a device, a
// file without line ends) cannot grow the door without bound.
inline constexpr size_t kMostLineBytes = size_t{64} * 1024;

// What is at a path, as the set-up checks and the refusals that name what
// they looked for see it: looked at only, nothing opened, created or
// changed. `readable` and `writable` are as the door's own user would find
// them (a directory that can be written takes new files).
struct PathFacts {
  enum class Kind { kMissing, kFile, kDirectory, kOther };
  Kind kind = Kind::kMissing;
  std::string path;    // absolute, under the name found (another case too)
  std::string reason;  // the system's words when it is missing or refused
  bool readable = false;
  bool writable = false;
  int64_t bytes = 0;  // a file's length
  std::string owner;  // "root:root", when it cannot be read or written
  // When it exists: the permission bits (07777: setgid 02000, the group's
  // 0070), its group's id and when it was last changed (Unix seconds).
  int mode = 0;
  int64_t groupId = -1;
  int64_t modified = 0;
};

// Who the door runs as: the names of its effective user and group.
struct Identity {
  std::string user;
  std::string group;
  bool root = false;
};
// What a path leads to, as FileSystem::Identify tells it: the file that is
// there (through links, in another letter case), or, when nothing is there,
// the path of what would be made, absolute and tidied, its name in capitals.
struct FileIdentity {
  bool exists = false;
  uint64_t device = 0, inode = 0;  // when it exists
  std::string comparable;          // when it does not
};

// The same file: the same file on disk when both exist, the same path to
// make when neither does, never one that exists and one that does not.
inline bool SameIdentity(const FileIdentity& a, const FileIdentity& b) {
  if (a.exists != b.exists) return false;
  if (a.exists) return a.device == b.device && a.inode == b.inode;
  return a.comparable == b.comparable;
}

// Paths are used as given. A file that the door reads or opens for records
// and that does not exist under its exact name is looked for under the same
// name in another letter case in the same directory (files come from
// case-blind systems; the first such name in byte order when there are
// several); a file that is created keeps the name as given. What the door
// reads, appends to, and the user file, must be regular files (a symbolic
// link to one counts): anything else (a device, a FIFO, a directory) gives
// 54 without being opened, so /dev/zero is not read to the end, a FIFO
// without a writer does not hold the door and a save never "succeeds" into
// /dev/null. Every call asks the disk: what an earlier call found never
// stands for what is there now.
// Every operation that can fail gives a Status (platform/status.h): its
// failure says what the call was doing, on which path, and the system's
// reason ("writing /srv/bbs/text/QUENTAR.ANS: Permission denied") for the
// error log, and carries the Denial when a permission refused it (70, as a
// lock held elsewhere gives, but no wait mends a permission). A missing
// directory on the way gives 76, a missing file 53. A record file's
// operations give theirs the same way.
struct FileSystem {
  virtual ~FileSystem() = default;
  // True when something other than a directory is there (a device too, so
  // that its reader gets the 54).
  [[nodiscard]] virtual bool Exists(const std::string& path) = 0;
  // Reads text lines (ends CR LF, LF or CR), at most maxLines (0 = all),
  // reading no further than they reach; a line longer than kMostLineBytes
  // is cut there (the rest of it is skipped).
  virtual Status ReadLines(const std::string& path, size_t maxLines,
                           std::vector<std::string>& lines) = 0;
  // Reads the first n bytes; 62 when the file is shorter.
  virtual Status ReadBytes(const std::string& path, size_t n,
                           std::string& out) = 0;
  // Creates or truncates the file and writes bytes (the error log).
  virtual Status WriteFile(const std::string& path, std::string_view bytes) = 0;
  // Writes a new file beside the target and renames it over the target, so
  // that a reader never sees half of it. A target that is a symbolic link is
  // followed: the file it points to is replaced, in its own directory, and
  // the link stays. A target that exists and is no regular file (a device, a
  // FIFO) is refused with 54 and not touched. A temporary left by a door
  // that was killed is removed by the next replace in that directory.
  virtual Status ReplaceFile(const std::string& path,
                             std::string_view bytes) = 0;
  // Appends bytes to a file (created when missing) in one write, so that
  // lines from several nodes never mix. When the file has already reached
  // `limit` bytes it is first renamed to `oldPath` (replacing an older one)
  // and a new file is started; while that cannot be done, nothing is
  // appended and 71 says why; a node that waited for another's rotation
  // appends to the new file. A log that is a link is rotated beside the
  // file it leads to. A file that turns out, once open, to be one
  // of `keepOut` (a link into another of the door's files) gets nothing:
  // 54.
  virtual Status AppendFile(const std::string& path, std::string_view bytes,
                            size_t limit, const std::string& oldPath,
                            const std::vector<std::string>& keepOut) = 0;
  // True when both paths lead to the same file: the same file on disk when
  // both exist (through links and another letter case too), else the same
  // path once made absolute and tidied.
  [[nodiscard]] virtual bool SameFile(const std::string& a,
                                      const std::string& b) = 0;
  // What one path leads to, asked of the disk once: paths are then
  // compared in memory (SameIdentity), each as SameFile would.
  [[nodiscard]] virtual FileIdentity Identify(const std::string& path) = 0;
  // Opens (creating it empty when missing) a file of records for one pass,
  // holding a flock of the given mode. A lock held by another process is
  // waited for, in turn, up to a limit of the file system's (10 s on
  // POSIX), then gives 70. Once locked, the path still names the file
  // opened: one replaced or removed meanwhile is opened again.
  virtual Status OpenRecords(const std::string& path, LockMode mode,
                             std::unique_ptr<RecordFile>& out) = 0;
  // OpenRecords without the wait: a lock held by another process gives 70
  // at once (a run no one waits for, that skips when another is going).
  virtual Status TryOpenRecords(const std::string& path, LockMode mode,
                                std::unique_ptr<RecordFile>& out) {
    return OpenRecords(path, mode, out);
  }
  // The league's directories (the mailer's inbound and outbound). Only the
  // league needs these: a file system that does not have them (a test's
  // small fake) gives 5.
  // The names of the regular files in a directory, in byte order; links,
  // directories and anything else are left out.
  virtual Status ListFiles(const std::string& /*dir*/,
                           std::vector<std::string>& /*names*/) {
    return Status::Failure(kErrIllegalCall);
  }
  // Removes a file (a link itself, never what it points to).
  virtual Status RemoveFile(const std::string& /*path*/) {
    return Status::Failure(kErrIllegalCall);
  }
  // Renames a file within its file system; 55 when `to` already exists
  // (it is never replaced).
  virtual Status RenameNew(const std::string& /*from*/,
                           const std::string& /*to*/) {
    return Status::Failure(kErrIllegalCall);
  }
  // Creates a file that does not exist yet, never through a link, and
  // writes bytes to it (a mailer's busy flag); 55 when anything is there.
  virtual Status CreateNew(const std::string& /*path*/,
                           std::string_view /*bytes*/) {
    return Status::Failure(kErrIllegalCall);
  }
  // The files a mailer running as another user in the directory's group
  // shares with the door (platform/posix/files/mailer_files.h): none of these
  // follows a link or waits on an open.
  // Creates a new file (a packet, a busy flag), never through a link: 55
  // when anything is there. It gets the directory's group and group read
  // and write whatever the umask, or is removed again: 75, saying why.
  virtual Status CreateForMailer(const std::string& /*path*/,
                                 std::string_view /*bytes*/) {
    return Status::Failure(kErrIllegalCall);
  }
  // Appends in one write to a flow file that is a regular file of one name
  // (made as CreateForMailer makes one when missing); a link or anything
  // else gets nothing: 54.
  virtual Status AppendForMailer(const std::string& /*path*/,
                                 std::string_view /*bytes*/) {
    return Status::Failure(kErrIllegalCall);
  }
  // Reads a received file whole when, once open, it is a regular file of
  // at most `most` bytes: 54 for a link or anything else, 6 when larger.
  virtual Status ReadReceived(const std::string& /*path*/, size_t /*most*/,
                              std::string& /*out*/) {
    return Status::Failure(kErrIllegalCall);
  }
  // Creates a new file for the door's user alone (0600 whatever the
  // umask), never through a link: 55 when anything is there.
  virtual Status CreatePrivate(const std::string& /*path*/,
                               std::string_view /*bytes*/) {
    return Status::Failure(kErrIllegalCall);
  }
};

// The set-up's looks at the machine, for the set-up check, the refusals
// that name what they looked for and the advice after a refused
// permission: nothing is opened for use, created or changed.
struct Probes {
  virtual ~Probes() = default;
  // What is at a path, its name found as the readers find it (another
  // letter case too).
  [[nodiscard]] virtual PathFacts LookAt(const std::string& path) = 0;
  // Opens a serial device without waiting and without taking it as the
  // controlling terminal, and closes it at once: success, or the failure
  // saying why it cannot be opened.
  virtual Status ProbeDevice(const std::string& path) = 0;
  [[nodiscard]] virtual Identity RunningAs() = 0;
  // A group's name for PathFacts::groupId; its number when it has none.
  [[nodiscard]] virtual std::string GroupNameOf(int64_t groupId) = 0;
  // The serial device the kernel lists at a UART's I/O address (a
  // configured base address such as 3F8): "/dev/ttyS0" and the like; empty
  // when none is listed or the system cannot tell.
  [[nodiscard]] virtual std::string SerialDeviceAt(int ioAddress) = 0;
};

// After a read of `path` failed with `read`: whether the file is not there
// as Exists tells it. A missing file, or a missing directory on the way,
// says so by its code; any other failure asks Exists (a directory is not
// there either, a device is).
inline bool NothingToRead(FileSystem& files, const std::string& path,
                          const Status& read) {
  return read.code() == kErrFileNotFound || read.code() == kErrPathNotFound ||
         !files.Exists(path);
}

// Every facility of one run. Not owned.
struct Platform {
  Clock* clock = nullptr;
  Random* random = nullptr;
  Console* console = nullptr;
  LineDevice* line = nullptr;
  Events* events = nullptr;
  FileSystem* files = nullptr;
  Probes* probes = nullptr;
};

}  // namespace quentar
