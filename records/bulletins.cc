#include "records/bulletins.h"

#include <algorithm>

#include "records/user_record.h"
#include "session/errors.h"
#include "text/ansi.h"
#include "text/numbers.h"
#include "text/printable.h"

namespace quentar {
namespace {

// CP437 frame characters.
constexpr char kTopLeft = '\xDA';
constexpr char kTopRight = '\xBF';
constexpr char kBottomLeft = '\xC0';
constexpr char kBottomRight = '\xD9';
constexpr char kHorizontal = '\xC4';
constexpr char kVertical = '\xB3';
constexpr char kUpperHalf = '\xDF';

constexpr size_t kRowNameWidth = 30;
// After the date: 7 blanks, the score column (11), the hands-won column (10).
constexpr long kTailWidth = 28;
constexpr long kScoreAt = 7;
constexpr long kWonAt = 18;

std::string Blanks(size_t n) { return std::string(n, ' '); }
std::string Line(size_t n) { return std::string(n, kHorizontal); }

std::string Fitted(const std::string& s, size_t width) {
  std::string out = s.substr(0, width);
  out.resize(width, ' ');
  return out;
}

// The 28 characters after the date. A number longer than its column starts
// early enough to end where its column ends.
std::string RowTail(const std::string& score, const std::string& won) {
  // Placed from the right: the wins take their column or start earlier to end at 28, then the
  // score gives way to them. Wins of 12 characters start at 16, and a score of 11 then starts at 5
  // instead of 7.
  long wonAt = std::min(kWonAt, kTailWidth - static_cast<long>(won.size()));
  long scoreAt = std::min(kScoreAt, wonAt - static_cast<long>(score.size()));
  if (scoreAt < 1) {
    // No room even so: both whole, the line grows.
    return Blanks(kScoreAt) +
           Fitted(score, std::max<size_t>(11, score.size())) + won;
  }
  std::string tail = Blanks(kTailWidth);
  tail.replace(static_cast<size_t>(scoreAt), score.size(), score);
  tail.replace(static_cast<size_t>(wonAt), won.size(), won);
  return tail;
}

using Colours = BulletinColours;

// Visible characters between the two vertical bars. A row fills it exactly: 5 for the rank, 30 for
// the name, 2 blanks, 10 for the date, 28 for the tail.
constexpr size_t kInner = 75;

}  // namespace

std::string FittedText(const std::string& text, size_t width) {
  return Fitted(text, width);
}

std::string CentredInFrame(const std::string& text, const std::string& colour,
                           const Colours& c) {
  // The text must fit in 75 characters, as the subtraction is unsigned. An odd remainder goes to
  // the right: a title of 20 leaves 55, split 27 and 28.
  size_t left = (kInner - text.size()) / 2;
  return Blanks(left) + colour + text + Blanks(kInner - left - text.size()) +
         c.frame;
}

// second and heads go in as they are, so the caller has to bring 75 visible characters in each and
// end with c.frame if it changed the colour.
std::string FramedBulletin(const std::string& second, const std::string& title,
                           const std::string& heads, const TopTen& table,
                           const std::string& today, const Colours& c) {
  const std::string v(1, kVertical);
  const std::string open = " " + v;
  std::string out;
  auto line = [&](const std::string& text) { out += text + kLineEnd; };
  line(" " + c.start + kTopLeft + Line(32) + " " + c.title + "QUENTAR " +
       c.frame + Line(34) + kTopRight);
  line(open + second + v);
  line(open + CentredInFrame(title, c.heading, c) + v);
  line(open + Blanks(25) + Line(24) + Blanks(26) + v);
  line(open + CentredInFrame("UPDATED ON: " + Fitted(today, 10), c.date, c) +
       v);
  line(open + Blanks(kInner) + v);
  line(open + heads + v);
  line(open + " " + c.rule + std::string(73, kUpperHalf) + " " + c.frame + v);
  for (size_t r = 1; r <= 10; ++r) {
    // Rank 10 gets one blank less before it, so either width of number takes 5 characters with the
    // blanks around it.
    line(open + (r < 10 ? "  " : " ") + c.label + std::to_string(r) + "  " +
         RowText(table[r - 1]) + c.frame + v);
  }
  line(" " + std::string(1, kBottomLeft) + Line(kInner) + kBottomRight);
  return out;
}

namespace {

// The high scores' own lines 2, 3 and 7.
std::string Bulletin(const TopTen& table, const std::string& today,
                     const Colours& c) {
  return FramedBulletin(Blanks(kInner), "TOP TEN HIGH SCORES!",
                        Blanks(5) + c.heads + "NAME" + Blanks(28) +
                            "LAST PLAYED" + Blanks(7) + "SCORE" + Blanks(4) +
                            "HANDS WON" + Blanks(2) + c.frame,
                        table, today, c);
}

}  // namespace

Status RankUserFile(UserFilePass& pass, TopTen& table) {
  table = TopTen{};
  int64_t at = 0;
  return ScanRecords(
      pass,
      [&](int64_t, std::string_view bytes) {
        // Most records are below the tenth row: skip them undecoded.
        if (bytes[kPurgedOffset] == 'Y' ||
            StoredScore(bytes) < table[9].totalScore) {
          // A score equal to the tenth is not skipped, since RankRecord lets it in.
          return false;
        }
        RankRecord(table, DecodeRecord(bytes));
        return false;
      },
      at);
}

void RankRecord(TopTen& table, const UserRecord& record) {
  if (record.purged == 'Y') return;
  // The first row not above the record's score is its place, so a later record goes ahead of an
  // earlier one with the same score: 30 offered to 50, 30 takes the second row. A record below all
  // ten falls out of the loop and changes nothing.
  for (size_t j = 0; j < table.size(); ++j) {
    if (table[j].totalScore > record.totalScore) continue;
    // Shifts the rows from j down by one and drops the last, working from the end because the
    // ranges overlap. For j = 9 nothing moves and the last row is overwritten.
    std::move_backward(table.begin() + j, table.end() - 1, table.end());
    table[j].name = record.name;
    table[j].lastPlayed = record.lastPlayed;
    table[j].totalScore = record.totalScore;
    table[j].gamesWon = record.gamesWon;
    return;
  }
}

// The text is cleaned before it is fitted, so the columns hold even if cleaning changes its
// length.
std::string RowText(const TopTenRow& row) {
  // Names and dates come from the user file: nothing in them may act on the
  // terminals of the callers who read the bulletins.
  return Fitted(PrintableText(row.name), kRowNameWidth) + Blanks(2) +
         Fitted(PrintableText(row.lastPlayed), 10) +
         RowTail(NumberText(static_cast<double>(row.totalScore)),
                 NumberText(static_cast<double>(row.gamesWon)));
}

BulletinColours AnsiBulletinColours() {
  using ansi::kBlue;
  using ansi::kBright;
  using ansi::kCyan;
  using ansi::kGreen;
  using ansi::kMagenta;
  using ansi::kRed;
  using ansi::kReset;
  using ansi::kYellow;
  using ansi::Sgr;
  Colours c;
  c.start = Sgr(kReset, kBright, kYellow);
  c.frame = Sgr(kBright, kYellow);
  c.title = Sgr(kReset, kBright, kMagenta);
  c.heading = Sgr(kBright, kCyan);
  c.date = Sgr(kBright, kRed);
  c.heads = Sgr(kReset, kBright);
  c.rule = Sgr(kBright, kGreen);
  c.label = Sgr(kBright, kBlue);
  return c;
}

std::string AnsiBulletin(const TopTen& table, const std::string& today) {
  return Bulletin(table, today, AnsiBulletinColours());
}

std::string PlainBulletin(const TopTen& table, const std::string& today) {
  return Bulletin(table, today, Colours{});
}

bool BeginsAsABulletin(std::string_view start) {
  if (start.empty()) return true;
  const std::string_view first = start.substr(0, start.find('\n'));
  return first.find(kTopLeft) != std::string_view::npos &&
         first.find("QUENTAR") != std::string_view::npos;
}

std::string NoBulletinBeginning(FileSystem& files, const std::string& path) {
  std::string start;
  const Status read = files.ReadBytes(path, kBulletinLookBytes, start);
  // Nothing there yet is fine; a file that cannot be read is refused by
  // the replace itself, as ever.
  if (!read.ok() && read.code() != kErrPastEnd) return "";
  if (BeginsAsABulletin(start)) return "";
  return PrintableText(start.substr(0, 24));
}

std::string NoBulletinFix(const std::string& which) {
  return "give the " + which +
         " a file of its own, or empty this file if it is the bulletin";
}

Status MayReplaceWithABulletin(FileSystem& files, const std::string& path,
                               const std::string& which) {
  const std::string begins = NoBulletinBeginning(files, path);
  if (begins.empty()) return Status();
  return StepFailed(
      kErrBadFileMode,
      "replacing " + path + ", the " + which +
          ": it is no bulletin (it begins \"" + begins +
          "\"), so it is left as it is. Fix: " + NoBulletinFix(which));
}

void WriteBulletins(FileWork work, const Config& config) {
  const std::string today = work.clock.Today();
  // The shared lock is held from the ranking until both bulletins are in
  // place, so another node's save comes either before the ranking or after
  // the renames: the bulletins renamed last always hold every saved player.
  Guard(work, Handler::kBulletins, [&]() -> Status {
    UserFilePass pass;
    if (Status s = OpenUserFile(work.files, LockMode::kShared, pass); !s.ok()) {
      return s;
    }
    TopTen table;
    if (Status s = RankUserFile(pass, table); !s.ok()) return s;
    // Looked at before either is replaced: one bulletin path on another
    // node's configuration leaves both bulletins as they were.
    if (Status s = MayReplaceWithABulletin(work.files, config.ansiBulletinPath,
                                           "ANSI bulletin (line 4)");
        !s.ok()) {
      return s;
    }
    if (Status s = MayReplaceWithABulletin(work.files, config.plainBulletinPath,
                                           "plain bulletin (line 5)");
        !s.ok()) {
      return s;
    }
    if (Status s = work.files.ReplaceFile(config.ansiBulletinPath,
                                          AnsiBulletin(table, today));
        !s.ok()) {
      return s;
    }
    return work.files.ReplaceFile(config.plainBulletinPath,
                                  PlainBulletin(table, today));
  });
}

std::vector<std::string> ReadAnsiBulletin(FileWork work, const Config& config) {
  std::vector<std::string> lines;
  Guard(work, Handler::kBulletins, [&] {
    return work.files.ReadLines(config.ansiBulletinPath, 0, lines);
  });
  return lines;
}

}  // namespace quentar
