/*
 * Builds each card picture once as a finished byte string and hands it out by code. DrawCard asks
 * CardPicture, which searches the table that Pictures fills on its first call and keeps until the
 * program ends. Nothing changes the table after that, so the references handed out stay valid.
 */
#include "render/card_art.h"

#include <utility>
#include <vector>

#include "text/ansi.h"

namespace quentar {
namespace {

using ansi::kBlack;
using ansi::kBlue;
using ansi::kBright;
using ansi::kOnBlack;
using ansi::kOnCyan;
using ansi::kOnWhite;
using ansi::kRed;
using ansi::kReset;
using ansi::Sgr;

constexpr char kShade = '\xB0';

// The colour, then the four rows, each next one a row down and five
// columns back.
std::string Rows(const std::string& colour, const std::string& r1,
                 const std::string& r2, const std::string& r3,
                 const std::string& r4) {
  // Five columns back returns to the picture's left edge only because each row is exactly five
  // cells wide; a shorter or longer row would shift those below it.
  const std::string step = ansi::Down(1) + ansi::Left(5);
  return colour + r1 + step + r2 + step + r3 + step + r4;
}

std::string FacePicture(char rank, char suitLetter) {
  char symbol = 0;
  switch (suitLetter) {
    case 'C': symbol = '\x05'; break;
    case 'S': symbol = '\x06'; break;
    case 'D': symbol = '\x04'; break;
    default: symbol = '\x03'; break;  // hearts
  }
  const bool red = suitLetter == 'D' || suitLetter == 'H';
  const std::string colour = Sgr(kReset, red ? kRed : kBlack, kOnWhite);
  const std::string label = rank == 'T' ? "10" : std::string(1, rank);
  const std::string s(1, symbol);
  std::string top = label + s;
  // "QD" gives two characters and three blanks, "TS" three characters ("10" and the suit) and two
  // blanks. A label has at most two characters, so the subtraction cannot wrap.
  top.append(5 - top.size(), ' ');
  const std::string bottom = std::string(5 - label.size(), ' ') + label;
  const std::string middle = "  " + s + "  ";
  return Rows(colour, top, middle, middle, bottom);
}

using PictureTable = std::vector<std::pair<std::string, std::string>>;

// Built once, in lookup order: clubs, spades, diamonds, hearts (ace to king
// each), then the back and the two empty marks.
PictureTable BuildPictures() {
  PictureTable table;
  for (char suit : std::string("CSDH")) {
    for (char rank : std::string("A23456789TJQK")) {
      // The braces make a two-character string such as "AC"; parentheses would read rank as a
      // repeat count.
      table.emplace_back(std::string{rank, suit}, FacePicture(rank, suit));
    }
  }
  const std::string diamonds(5, '\x04');
  const std::string shade(5, kShade);
  const std::string grey = Sgr(kReset, kBright, kBlack, kOnBlack);
  table.emplace_back("BK", Rows(Sgr(kReset, kBlue, kOnCyan), diamonds, diamonds,
                                diamonds, diamonds));
  table.emplace_back("NA", Rows(grey, "A" + std::string(4, kShade), shade,
                                shade, std::string(4, kShade) + "A"));
  table.emplace_back("NK", Rows(grey, shade, shade, shade, shade));
  return table;
}

const PictureTable& Pictures() {
  static const PictureTable table = BuildPictures();
  return table;
}

}  // namespace

const std::string& CardPicture(std::string_view code) {
  static const std::string none;
  for (const auto& [name, picture] : Pictures()) {
    if (name == code) return picture;
  }
  return none;
}

void DrawCard(Frame& out, std::string_view code, int blankRows) {
  const std::string& picture = CardPicture(code);
  if (!picture.empty()) out.Both(picture);
  // Each blank row ends just right of its five cells, where a picture ends too, so the rows can be
  // chained without positioning.
  for (int i = 0; i < blankRows; ++i) out.Both(kBlankRow);
  out.Check();
}

}  // namespace quentar
