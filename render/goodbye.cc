#include "render/goodbye.h"

namespace quentar {

void DrawOutOfPlays(Frame& out, const Config& config) {
  const std::string sentence =
      "\x1b[10;14H\x1b[0;1;35mYou are out of plays for today(" +
      config.playsPerDay + ")!  Call back tomorrow!";
  const std::string press =
      "\x1b[12;25H\x1b[37mPress \x1b[32m<ANY KEY> \x1b[37mto continue...";
  out.ClearLocal()
      .Local(sentence)
      .Caller("\x1b[2J" + sentence)
      .Local(press + kLineEnd)
      .Caller(press);
}

}  // namespace quentar
