// The real console on a pseudo-terminal: the bytes the sysop's screen
// receives, the keyboard modes, keys and the name line, hang-ups, the
// console that is not there or has become the caller's line, and the
// terminal given back exactly as found.
#include "platform/posix/console.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "platform/posix/events.h"
#include "platform/posix/line.h"

namespace quentar::test {
namespace {

// Everything the terminal's screen side has received, once it goes quiet.
std::string Received(int master, int quietMs = 100) {
  std::string got;
  char buffer[4096];
  pollfd p{master, POLLIN, 0};
  while (poll(&p, 1, quietMs) > 0 && (p.revents & POLLIN)) {
    ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) break;
    got.append(buffer, static_cast<size_t>(n));
  }
  return got;
}

void Type(int master, const std::string& keys) {
  ASSERT_EQ(write(master, keys.data(), keys.size()),
            static_cast<ssize_t>(keys.size()));
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
}

bool SameMode(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag &&
         a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

termios ModeOf(int fd) {
  termios t{};
  EXPECT_EQ(tcgetattr(fd, &t), 0);
  return t;
}

// A pseudo-terminal whose slave is the console; the test keeps the master
// (the sysop's screen and keyboard) and its own handle on the slave.
struct ConsolePty {
  ConsolePty() {
    winsize size{25, 80, 0, 0};
    if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) std::abort();
    if (pipe(notices) != 0) std::abort();
    fcntl(notices[0], F_SETFL, O_NONBLOCK);
    console = std::make_unique<PosixConsole>(dup(slave), notices[1]);
  }
  ~ConsolePty() {
    console.reset();
    if (master >= 0) close(master);
    close(slave);
    close(notices[0]);
    close(notices[1]);
  }
  std::string Screen() { return Received(master); }
  std::string Notices() {
    char buffer[512];
    ssize_t n = read(notices[0], buffer, sizeof buffer);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : "";
  }
  void HangUp() {
    close(master);
    master = -1;
  }
  int master = -1, slave = -1;
  int notices[2];
  std::unique_ptr<PosixConsole> console;
};

constexpr const char* kRestore =
    "\x1b"
    "7\x1b[r\x1b"
    "8\x1b[0m\x1b[?25h";

TEST(PosixConsole, OpenAndCloseGiveTheTerminalBackExactlyAsFound) {
  ConsolePty pty;
  termios found = ModeOf(pty.slave);
  ASSERT_TRUE(found.c_lflag & ICANON);
  pty.console->Open();
  termios raw = ModeOf(pty.slave);
  EXPECT_FALSE(raw.c_lflag & ICANON);
  EXPECT_FALSE(raw.c_lflag & ECHO);
  EXPECT_TRUE(raw.c_lflag & ISIG) << "Ctrl-C must still raise SIGINT";
  EXPECT_FALSE(raw.c_iflag & ICRNL) << "Enter must give CR";
  EXPECT_FALSE(raw.c_oflag & OPOST) << "the door's CR LF must pass as it is";
  EXPECT_EQ(raw.c_cc[VMIN], 1);

  pty.console->Write("x");
  EXPECT_EQ(pty.Screen(), "\x1b[1;24rx");
  pty.console->Close();
  EXPECT_EQ(pty.Screen(), std::string(kRestore) + "\r\n");
  EXPECT_TRUE(SameMode(ModeOf(pty.slave), found));
  pty.console->Close();
  EXPECT_EQ(pty.Screen(), "");
  EXPECT_TRUE(SameMode(ModeOf(pty.slave), found));
}

TEST(PosixConsole, AVisitThatNeverWroteLeavesTheScreenUntouched) {
  ConsolePty pty;
  termios found = ModeOf(pty.slave);
  pty.console->Open();
  pty.console->Close();
  EXPECT_EQ(pty.Screen(), "");
  EXPECT_TRUE(SameMode(ModeOf(pty.slave), found));
}

TEST(PosixConsole, AfterTheStatusLineThePromptComesBelowIt) {
  ConsolePty pty;
  pty.console->Open();
  pty.console->WriteStatus(70, "30.00");
  pty.Screen();
  pty.console->Close();
  EXPECT_EQ(pty.Screen(), std::string(kRestore) + "\x1b[25;1H\r\n");
}

TEST(PosixConsole, WriteSendsTheTranslationWithTheClearKeptOffRow25) {
  ConsolePty pty;
  pty.console->Open();
  pty.console->Write("\x1b[0;1;31m\xDA\xC4\x03\x1b[2J\r\n\xB0\x7f");
  EXPECT_EQ(pty.Screen(),
            "\x1b[1;24r\x1b[0;1;31m┌─♥" + ClearTextRows() + "\r\n░⌂");
  pty.console->ClearText();
  EXPECT_EQ(pty.Screen(), "\x1b[0m" + ClearTextRows());
}

TEST(PosixConsole, TheStatusLineIsGlyphsInBlackOnGreyWithTheCursorKept) {
  struct Case {
    int column;
    std::string text;
    std::string sent;
  } cases[] = {
      {70, " 5.00",
       "\x1b"
       "7\x1b[25;70H\x1b[0;30;47m 5.00\x1b"
       "8"},
      // A name holding controls shows them as glyphs.
      {1, "A\x1b[2J\r\n\a",
       "\x1b"
       "7\x1b[25;1H\x1b[0;30;47mA←[2J♪◙•\x1b"
       "8"},
      // The last cell's blank is erased, not written; nothing past 80.
      {76, "min. ",
       "\x1b"
       "7\x1b[25;76H\x1b[0;30;47mmin.\x1b[K\x1b"
       "8"},
      {78, "abcdef",
       "\x1b"
       "7\x1b[25;78H\x1b[0;30;47mabc\x1b"
       "8"},
  };
  for (const Case& c : cases) {
    ConsolePty pty;
    pty.console->Open();
    pty.console->WriteStatus(c.column, c.text);
    EXPECT_EQ(pty.Screen(), "\x1b[1;24r" + c.sent) << c.column;
  }
}

TEST(PosixConsole, KeysArriveDecodedAndEnterIsCarriageReturn) {
  ConsolePty pty;
  pty.console->Open();
  EXPECT_FALSE(pty.console->KeyReady());
  EXPECT_EQ(pty.console->TakeKey(), "");
  Type(pty.master, "\x1b[Aq\r\x1b[21~é");
  ASSERT_TRUE(pty.console->KeyReady());
  EXPECT_EQ(pty.console->TakeKey(), std::string("\0H", 2));
  EXPECT_EQ(pty.console->TakeKey(), "q");
  EXPECT_EQ(pty.console->TakeKey(), "\r");
  EXPECT_EQ(pty.console->TakeKey(), std::string("\0D", 2));
  EXPECT_EQ(pty.console->TakeKey(), "\x82");
  EXPECT_FALSE(pty.console->KeyReady());
  EXPECT_EQ(pty.Screen(), "") << "keys are never echoed";
}

TEST(PosixConsole, ALoneEscIsAKeyOnceNothingFollowsIt) {
  ConsolePty pty;
  pty.console->Open();
  Type(pty.master, "\x1b");
  EXPECT_FALSE(pty.console->KeyReady());
  EXPECT_GT(pty.console->SecondsToKeyExpiry(), 0.0);
  std::this_thread::sleep_for(std::chrono::milliseconds(80));
  ASSERT_TRUE(pty.console->KeyReady());
  EXPECT_EQ(pty.console->TakeKey(), "\x1b");
}

TEST(PosixConsole, TheNameLineIsEchoedReadAsCp437AndTheKeyboardGoesBackToRaw) {
  ConsolePty pty;
  pty.console->Open();
  std::thread typist([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    Type(pty.master, "Zoë Ñ\r");
  });
  std::string name;
  ASSERT_TRUE(pty.console->ReadLine("", name));
  typist.join();
  EXPECT_EQ(name, "Zo\x89 \xA5");
  EXPECT_NE(pty.Screen().find("Zoë Ñ"), std::string::npos)
      << "the line is echoed";
  termios after = ModeOf(pty.slave);
  EXPECT_FALSE(after.c_lflag & (ICANON | ECHO));
  Type(pty.master, "k");
  EXPECT_TRUE(pty.console->KeyReady());
}

// Keys typed before the name prompt shows are no part of the name, and a
// name typed the instant the prompt appears is read on its first Enter (the
// keyboard is in line mode before the prompt is written).
TEST(PosixConsole, ANameTypedAsThePromptAppearsIsReadOnTheFirstEnter) {
  ConsolePty pty;
  pty.console->Open();
  Type(pty.master, "early");
  std::atomic<bool> secondEnter{false};
  std::thread typist([&] {
    std::string seen;
    char buffer[256];
    for (int tries = 0;
         tries < 300 && seen.find("Enter Your Name:") == std::string::npos;
         ++tries) {
      pollfd p{pty.master, POLLIN, 0};
      if (poll(&p, 1, 10) <= 0) continue;
      ssize_t n = read(pty.master, buffer, sizeof buffer);
      if (n > 0) seen.append(buffer, static_cast<size_t>(n));
    }
    ASSERT_EQ(write(pty.master, "JOHN\r", 5), 5);
    // A second Enter, in case the first one was lost.
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    secondEnter = true;
    ASSERT_EQ(write(pty.master, "\r", 1), 1);
  });
  std::string name;
  ASSERT_TRUE(pty.console->ReadLine("Enter Your Name:", name));
  const bool neededASecondEnter = secondEnter;
  typist.join();
  EXPECT_EQ(name, "JOHN");
  EXPECT_FALSE(neededASecondEnter);
  pty.console->Close();
}

TEST(PosixConsole, AHungUpTerminalEndsKeysAndLinesAndNoticesGoToTheLog) {
  ConsolePty pty;
  pty.console->Open();
  ASSERT_GE(pty.console->InputFd(), 0);
  pty.HangUp();
  EXPECT_FALSE(pty.console->KeyReady());
  EXPECT_TRUE(pty.console->HungUp());
  EXPECT_EQ(pty.console->InputFd(), -1);
  std::string line;
  EXPECT_FALSE(pty.console->ReadLine("", line));
  pty.console->Write("lost");  // fails: the screen is gone
  pty.console->WriteNotice("UNEXPECTED ERROR: # 57 \r\n");
  EXPECT_EQ(pty.Notices(), "UNEXPECTED ERROR: # 57 \r\n");
  pty.console->Close();
}

// Keys are looked for before every wait and a look stands for a moment,
// but never long: a terminal gone is seen by the first look after it.
TEST(PosixConsole, AHangUpIsSeenOnceTheLastLookHasRunOut) {
  ConsolePty pty;
  pty.console->Open();
  ASSERT_FALSE(pty.console->KeyReady());
  pty.HangUp();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_FALSE(pty.console->KeyReady());
  EXPECT_TRUE(pty.console->HungUp());
  EXPECT_EQ(pty.console->InputFd(), -1);
}

TEST(PosixConsole, WithoutATerminalOutputIsDroppedAndNoticesGoToTheLog) {
  int notices[2];
  ASSERT_EQ(pipe(notices), 0);
  {
    PosixConsole none(-1, notices[1]);
    none.Open();
    none.Write("dropped");
    none.ClearText();
    none.WriteStatus(1, "status");
    EXPECT_FALSE(none.KeyReady());
    EXPECT_EQ(none.TakeKey(), "");
    std::string line;
    EXPECT_FALSE(none.ReadLine("", line));
    EXPECT_FALSE(none.HungUp()) << "no console is not a lost caller";
    EXPECT_EQ(none.InputFd(), -1);
    EXPECT_FALSE(none.IsSameTerminal(0));
    none.WriteNotice("Fossil driver not present.\r\n");
    none.Close();
  }
  close(notices[1]);
  char buffer[256];
  ssize_t n = read(notices[0], buffer, sizeof buffer);
  close(notices[0]);
  EXPECT_EQ(std::string(buffer, n > 0 ? static_cast<size_t>(n) : 0),
            "Fossil driver not present.\r\n");
}

TEST(PosixConsole,
     ADetachedConsoleLeavesTheLineAloneAndRestoresTheFoundSettingsLast) {
  ConsolePty pty;
  termios found = ModeOf(pty.slave);
  pty.console->Open();
  pty.console->Detach();
  // The line takes the terminal over with settings of its own.
  termios lines = ModeOf(pty.slave);
  cfmakeraw(&lines);
  ASSERT_EQ(tcsetattr(pty.slave, TCSANOW, &lines), 0);
  pty.console->Write("not for the caller");
  pty.console->WriteStatus(70, "30.00");
  pty.console->ClearText();
  Type(pty.master, "k");
  EXPECT_FALSE(pty.console->KeyReady());
  EXPECT_EQ(pty.console->InputFd(), -1);
  EXPECT_TRUE(SameMode(ModeOf(pty.slave), lines))
      << "the line's mode was changed";
  pty.console->WriteNotice("This game requires ANSI!\r\n");
  EXPECT_EQ(pty.Notices(), "This game requires ANSI!\r\n");
  pty.console->Close();
  EXPECT_EQ(pty.Screen(), "") << "the caller saw console bytes";
  EXPECT_TRUE(SameMode(ModeOf(pty.slave), found));
}

TEST(PosixConsole, DetachingAfterOutputGivesTheWholeScreenBack) {
  ConsolePty pty;
  pty.console->Open();
  pty.console->Write("x");
  pty.console->Detach();
  pty.console->Write("y");
  pty.console->Close();
  EXPECT_EQ(pty.Screen(), "\x1b[1;24rx\x1b[r\x1b[0m\x1b[?25h");
}

TEST(PosixConsole, IsSameTerminalKnowsItsOwnDeviceOnly) {
  ConsolePty pty;
  int again = open(ttyname(pty.slave), O_RDWR | O_NOCTTY);
  ASSERT_GE(again, 0);
  int otherMaster, otherSlave;
  ASSERT_EQ(openpty(&otherMaster, &otherSlave, nullptr, nullptr, nullptr), 0);
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  EXPECT_TRUE(pty.console->IsSameTerminal(pty.slave));
  EXPECT_TRUE(pty.console->IsSameTerminal(again));
  EXPECT_FALSE(pty.console->IsSameTerminal(otherSlave));
  EXPECT_FALSE(pty.console->IsSameTerminal(p[0]));
  EXPECT_FALSE(pty.console->IsSameTerminal(-1));
  for (int fd : {again, otherMaster, otherSlave, p[0], p[1]}) close(fd);
}

// Run in a child that makes the pseudo-terminal its controlling terminal.
int ControllingTerminalChild() {
  int master, slave, otherMaster, otherSlave;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0 ||
      openpty(&otherMaster, &otherSlave, nullptr, nullptr, nullptr) != 0 ||
      setsid() < 0 || ioctl(slave, TIOCSCTTY, 0) != 0) {
    return 3;
  }
  PosixConsole console;
  if (console.InputFd() < 0) return 1;
  if (!console.IsSameTerminal(slave)) return 2;
  if (console.IsSameTerminal(otherSlave)) return 4;
  return 0;
}

TEST(PosixConsole, TheControllingTerminalIsRecognisedThroughDevTty) {
  EXPECT_EXIT(std::_Exit(ControllingTerminalChild()),
              ::testing::ExitedWithCode(0), "");
}

int NoTerminalChild() {
  if (setsid() < 0) return 3;  // a new session has no terminal
  PosixConsole console;
  return console.InputFd() == -1 && !console.KeyReady() ? 0 : 1;
}

TEST(PosixConsole, WithoutAControllingTerminalThereIsNoConsole) {
  EXPECT_EXIT(std::_Exit(NoTerminalChild()), ::testing::ExitedWithCode(0), "");
}

// A wait sends what the screens were given, the caller's on the line and
// the console's copy, before it returns: after its pause for the caller's
// side, or without it when a key is there to be answered (still on the
// line, or already taken in).
TEST(PosixConsole, AWaitSendsTheCallersBytesAndTheConsolesCopyBeforeItReturns) {
  ConsolePty pty;
  pty.console->Open();
  pty.console->batchOutput = true;
  int ends[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
  {
    PosixLine line(ends[0], ends[0]);
    line.batchOutput = true;
    ASSERT_TRUE(line.OpenStdio(false));
    PosixEvents events(pty.console.get(), &line);
    std::string setup = "\x1b[1;24r";
    enum class Key { kNone, kOnTheLine, kTakenIn };
    for (Key key : {Key::kNone, Key::kOnTheLine, Key::kTakenIn}) {
      SCOPED_TRACE(static_cast<int>(key));
      ASSERT_TRUE(line.Write("\x1b[16;15H\x04"));
      pty.console->Write("\x1b[16;15H\x04");
      if (key != Key::kNone) {
        ASSERT_EQ(write(ends[1], " ", 1), 1);
      }
      if (key == Key::kTakenIn) {
        line.Drain();
        ASSERT_TRUE(line.HasPending());
      }
      // A key on the line cuts the wait short; one taken in before it does
      // not (the door's key waits look for it first).
      events.WaitForInput(key == Key::kOnTheLine ? 60 : 0.01);
      char got[64];
      pollfd p{ends[1], POLLIN, 0};
      ASSERT_EQ(poll(&p, 1, 0), 1) << "the caller's bytes had not left";
      ssize_t n = read(ends[1], got, sizeof got);
      EXPECT_EQ(std::string(got, static_cast<size_t>(std::max<ssize_t>(n, 0))),
                "\x1b[16;15H\x04");
      EXPECT_EQ(pty.Screen(), setup + "\x1b[16;15H\xE2\x99\xA6");
      setup.clear();
      if (key != Key::kNone) {
        unsigned char byte = 0;
        EXPECT_EQ(line.Read(&byte, 1), 1);
        EXPECT_EQ(byte, ' ');
      }
    }
  }
  close(ends[0]);
  close(ends[1]);
}

}  // namespace
}  // namespace quentar::test
