/*
 * Builds the files a door run needs, decodes and encodes its user file, and drives the running
 * door for the end-to-end tests. A fixture test writes its files, launches the door, then
 * alternates keys with waits for exact screen bytes, so the prompt constants must match the door's
 * output down to each colour and cursor code. The launched flag links starting the door to the
 * terminal check made after the test.
 */
#include "tests/e2e/visit_support.h"

#include <unistd.h>

#include <ctime>

#ifndef QUENTAR_BINARY
#define QUENTAR_BINARY "quentar"
#endif

namespace quentar::test {

const std::string kTitleQuestion =
    "\x1b[15;14H\x1b[1;32mDo you wish to play 3 card draw or 1 card draw? "
    "\x1b[1;37m(3/1)";
const std::string kBoardEnd =
    "\x1b[24;2H\x1b[0;1;37m SPACE/ENTER = \x1b[33mDraw Card(s)";
const std::string kPlayAgain =
    "\x1b[17;35H\x1b[0;1;33mPlay another game \x1b[1;36m(Y/N)\x1b[1;33m?";
const std::string kHighScoreOffer =
    "\x1b[18;25H\x1b[1;33mWould you like to see the High Scores "
    "\x1b[1;36m(Y/N)\x1b[1;33m?";

// Keeps the first lines only, so Text(11) drops purgeDays and yields a configuration one line
// short; a count above 12 still gives 12.
std::string ConfigFile::Text(int lines) const {
  const std::string all[12] = {
      bbsName, line2, dropfile,  ansiBulletin, plainBulletin, playsPerDay,
      port,    irq,   useFossil, hardwareFlow, line11,        purgeDays};
  std::string out;
  for (int i = 0; i < lines && i < 12; ++i) out += all[i] + "\r\n";
  return out;
}

std::string DoorSys::Text() const {
  const std::vector<std::string> lines = {
      comPort,     connection, "8",  "1",  "38400",      "Y",
      "N",         "Y",        "Y",  name, "Lisbon, PT", "555-0100",
      "555-0101",  "SECRET",   "30", "12", "01-01-2026", seconds,
      "30",        graphics,   "23", "Y",  "",           "",
      "",          "",         "0",  "0",  "0",          "999",
      "01-01-2026"};
  std::string out;
  for (const std::string& l : lines) out += l + "\r\n";
  return out;
}

namespace {

// Works from the highest byte down: bytes 2C 01 with width 2 give 0x012C, or 300. The unsigned
// char cast stops bytes from 0x80 up from sign-extending over the rest. The caller must ensure
// that at + width lies within b.
uint32_t Le(const std::string& b, size_t at, int width) {
  uint32_t v = 0;
  for (int i = width - 1; i >= 0; --i)
    v = (v << 8) | static_cast<unsigned char>(b[at + static_cast<size_t>(i)]);
  return v;
}

}  // namespace

std::vector<StoredRecord> DecodeUserFile(const std::string& bytes) {
  std::vector<StoredRecord> out;
  // A record is 50 + 10 + 4 + 4 + 2 + 4 + 1 = 75 bytes. An incomplete tail is ignored: 160 bytes
  // give two records. Text fields keep their padding.
  for (size_t at = 0; at + 75 <= bytes.size(); at += 75) {
    StoredRecord r;
    r.name = bytes.substr(at, 50);
    r.lastPlayed = bytes.substr(at + 50, 10);
    r.totalScore = static_cast<int32_t>(Le(bytes, at + 60, 4));
    r.gamesPlayed = static_cast<int32_t>(Le(bytes, at + 64, 4));
    r.playsToday = static_cast<int16_t>(Le(bytes, at + 68, 2));
    r.gamesWon = static_cast<int32_t>(Le(bytes, at + 70, 4));
    r.purged = bytes[at + 74];
    out.push_back(r);
  }
  return out;
}

// Mirrors the field order of DecodeUserFile. Pad never shortens, so the name is cut first;
// lastPlayed must not exceed 10 characters, or the later fields shift.
std::string EncodeRecord(const StoredRecord& r) {
  std::string out = Pad(r.name.substr(0, 50), 50) + Pad(r.lastPlayed, 10);
  auto le = [&out](uint32_t v, int width) {
    for (int i = 0; i < width; ++i)
      out += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  le(static_cast<uint32_t>(r.totalScore), 4);
  le(static_cast<uint32_t>(r.gamesPlayed), 4);
  le(static_cast<uint16_t>(r.playsToday), 2);
  le(static_cast<uint32_t>(r.gamesWon), 4);
  out += r.purged;
  return out;
}

std::string TodayText() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[16];
  std::strftime(text, sizeof text, "%m-%d-%Y", &local);
  return text;
}

// A final CRLF adds no empty entry, but a blank line within the text does: "a\r\n\r\nb" gives "a",
// "" and "b".
std::vector<std::string> SplitCrLf(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      out.push_back(text.substr(start));
      break;
    }
    out.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return out;
}

std::string Pad(const std::string& text, size_t width) {
  return text.size() >= width ? text
                              : text + std::string(width - text.size(), ' ');
}

// An empty dropfile text means that no dropfile is written.
void DoorTest::WriteFiles(const ConfigFile& config,
                          const std::string& dropfile) {
  dir.Write("quentar.cfg", config.Text());
  if (!dropfile.empty()) dir.Write(config.dropfile, dropfile);
}

void DoorTest::Start(const std::vector<std::string>& args) {
  door.Start(QUENTAR_BINARY, args, dir.path());
  launched = true;
}

void DoorTest::Launch(const LaunchOptions& options,
                      std::vector<std::string> args) {
  Prepare(options);
  Start(args);
}

// Searching from the previous match keeps an earlier copy of the same prompt from counting as the
// reply; tests pass each result on as the next from.
size_t DoorTest::Answer(const std::string& key, const std::string& reply,
                        size_t from) {
  door.Pause(0.05);
  door.SendCaller(key);
  return door.WaitForCaller(reply, 10, from);
}

size_t DoorTest::AnswerLocally(const std::string& key, const std::string& reply,
                               size_t from) {
  door.Pause(0.05);
  door.TypeConsole(key);
  return door.WaitForConsole(reply, 10, from);
}

void DoorTest::TearDown() {
  // A door still running has not yet had its chance to restore the terminal, so only a finished
  // one is judged.
  if (!launched || door.running()) return;
  termios now{};
  if (door.ConsoleSettings(now)) {
    EXPECT_EQ(TermiosDifference(door.consoleSettingsAtStart(), now), "")
        << "the console's line settings were not given back";
    std::string region = LastScrollRegion(door.consoleUtf8());
    EXPECT_TRUE(region == "none" || region == "" || region == "1;25")
        << "the scrolling region was left at " << region;
  }
}

}  // namespace quentar::test
