/*
 * Composes the closing screens as escape sequences and text in a Frame, without waiting for a key.
 * The caller's clear travels in the byte stream, while the local side is cleared through
 * ClearLocal.
 */
#include "render/goodbye.h"

#include <algorithm>

#include "text/trim.h"

namespace quentar {

void DrawOutOfPlays(Frame& out, const Config& config) {
  const std::string sentence =
      "\x1b[10;14H\x1b[0;1;35mYou are out of plays for today(" +
      config.playsPerDay + ")!  Call back tomorrow!";
  // Sets only colours, so the brightness turned on by the sentence before it carries over.
  const std::string press =
      "\x1b[12;25H\x1b[37mPress \x1b[32m<ANY KEY> \x1b[37mto continue...";
  out.ClearLocal()
      .Local(sentence)
      .Caller("\x1b[2J" + sentence)
      .Local(press + kLineEnd)
      .Caller(press);
}

void DrawHighScoreOffer(Frame& out) {
  out.Both(
      "\x1b[18;25H\x1b[1;33mWould you like to see the High Scores "
      "\x1b[1;36m(Y/N)\x1b[1;33m?");
}

void ClearForGoodbye(Frame& out) {
  out.Local("\x1b[0m").ClearLocal().Caller("\x1b[0m\x1b[2J");
}

void DrawBulletinShown(Frame& out, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) out.Both(line + kLineEnd);
  out.Both("\x1b[1;31m" + std::string(25, ' ') +
           "Press <ANY KEY> to continue...");
}

void DrawThankYou(Frame& out, const Config& config) {
  out.Both("\x1b[5;25H\x1b[1;35mThank you for playing \x1b[32mQUENTAR!");
  out.Both("\x1b[7;" + std::to_string(GoodbyeColumn(config.bbsName)) +
           "H\x1b[36mNow returning you to " + config.bbsName + "!");
}

int GoodbyeColumn(const std::string& bbsName) {
  size_t length = WithoutBlanks(bbsName).size();
  // The length is made signed before subtracting, since an unsigned result would wrap for long
  // names. Ten characters give column 24; sixty give -1, which the next line raises to 1.
  long column = 29 - static_cast<long>(length / 2);
  return static_cast<int>(std::max(1L, column));
}

}  // namespace quentar
