// The door's directory for one end-to-end run: the configuration file, a
// DOOR.SYS dropfile, the user file read back, and a fixture that checks after
// every run that the sysop's terminal was given back as it was found.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/door_process.h"
#include "tests/support/fakes.h"

namespace quentar::test {

inline const std::string kEsc = "\x1b";

// The twelve configuration lines, defaulting to a remote caller on the
// board's driver.
struct ConfigFile {
  std::string bbsName = "Quiet Harbour BBS";
  std::string line2 = "SYSOP";
  std::string dropfile = "DOOR.SYS";
  std::string ansiBulletin = "QUENTAR.ANS";
  std::string plainBulletin = "QUENTAR.ASC";
  std::string playsPerDay = "5";
  std::string port = "1";
  std::string irq = "0";
  std::string useFossil = "Y";
  std::string hardwareFlow = "Y";
  std::string line11 = "0";
  std::string purgeDays = "30";

  // The first `lines` lines, each ended by CR LF.
  std::string Text(int lines = 12) const;
};

// A DOOR.SYS of 31 lines; only the fields the door reads are settable.
struct DoorSys {
  std::string comPort = "COM1:";      // line 1
  std::string connection = "38400";   // line 2
  std::string name = "Ada Lovelace";  // line 10
  std::string seconds = "1800";       // line 18
  std::string graphics = "GR";        // line 20
  std::string Text() const;
};

// One 75-byte record of QUENTAR.USR, decoded.
struct StoredRecord {
  std::string name;  // 50 bytes, padding included
  std::string lastPlayed;
  int32_t totalScore = 0;
  int32_t gamesPlayed = 0;
  int16_t playsToday = 0;
  int32_t gamesWon = 0;
  char purged = 0;
};
std::vector<StoredRecord> DecodeUserFile(const std::string& bytes);
// The 75 bytes of a record (the name padded or cut to 50 bytes).
std::string EncodeRecord(const StoredRecord& record);

// Today's local date as the door writes it: "MM-DD-YYYY".
std::string TodayText();
// A text split at CR LF; a last piece without CR LF is kept.
std::vector<std::string> SplitCrLf(const std::string& text);
// `text` padded with blanks on the right to `width`.
std::string Pad(const std::string& text, size_t width);

// The draw-mode question of the title screen, the key help that ends every
// full board, and the two questions at the end of a game, as sent.
extern const std::string kTitleQuestion;
extern const std::string kBoardEnd;
extern const std::string kPlayAgain;
extern const std::string kHighScoreOffer;

class DoorTest : public ::testing::Test {
 protected:
  // Writes the configuration (and the dropfile, unless `dropfile` is empty)
  // into the door's directory.
  void WriteFiles(const ConfigFile& config, const std::string& dropfile);
  // Prepare creates the lines (so that the device's path can go into the
  // configuration), Start runs the door; Launch does both.
  void Prepare(const LaunchOptions& options) { door.Prepare(options); }
  void Start(const std::vector<std::string>& args);
  void Launch(const LaunchOptions& options, std::vector<std::string> args);
  // Launch with "quentar.cfg" as the only argument.
  void Launch(const LaunchOptions& options) {
    Launch(options, {"quentar.cfg"});
  }
  // Answers a question the caller sees: waits a moment so that the door's
  // wait has begun (its purge would drop an early key), sends the key and
  // waits for `reply` in the caller's stream after `from`. Returns the offset
  // past the reply, or npos.
  size_t Answer(const std::string& key, const std::string& reply, size_t from);
  // The same for a key typed on the sysop's keyboard; the reply is looked
  // for on the console.
  size_t AnswerLocally(const std::string& key, const std::string& reply,
                       size_t from);

  // After the door ended by itself: the console's settings are exactly as
  // before and the scrolling region has been reset.
  void TearDown() override;

  TempDir dir;
  DoorProcess door;
  bool launched = false;
};

}  // namespace quentar::test
