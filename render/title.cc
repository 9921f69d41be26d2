#include "render/title.h"

#include "session/visit_clock.h"
#include "text/ansi.h"

namespace quentar {
namespace {

using ansi::At;
using ansi::kBlue;
using ansi::kBright;
using ansi::kCyan;
using ansi::kGreen;
using ansi::kRed;
using ansi::kReset;
using ansi::kWhite;
using ansi::kYellow;
using ansi::Left;
using ansi::Right;
using ansi::Sgr;

// Rows 2 to 12 of the title box, a bright blue frame in columns 20 to 61;
// each credit line fills columns 21 to 60 (the first from column 26) and
// ends with the right edge in column 61.
std::string TopEdge() {
  return At(2, 20) + Sgr(kReset, kBright, kBlue) + "\xDB" +
         std::string(40, '\xDF') + "\xDB";
}

std::string BottomEdge() {
  return At(12, 20) + "\xDB" + std::string(40, '\xDC') + "\xDB";
}

// The right edge after a line of text in its own colour: the frame's blue
// again.
std::string RightEdge() { return Sgr(kReset, kBright, kBlue) + "\xDE"; }

// A line of the box with nothing between its edges.
std::string EmptyLine(int row) {
  return At(row, 20) + "\xDD" + At(row, 61) + "\xDE";
}

std::string CreditLine(int row, const std::string& skipAndColour,
                       const std::string& text) {
  return At(row, 20) + "\xDD" + skipAndColour + text + RightEdge();
}

// The text centred in a field of `width` cells (the credit lines).
std::string Centred(const std::string& text, size_t width) {
  const size_t left = (width - text.size()) / 2;
  return std::string(left, ' ') + text +
         std::string(width - left - text.size(), ' ');
}

// The first credit line has columns 26-60, the others columns 21-60.
constexpr size_t kFirstCreditWidth = 35;
constexpr size_t kCreditWidth = 40;
constexpr const char* kCredits[] = {
    "Written by the QUENTAR authors",
    "A one-player Klondike solitaire door",
    "for bulletin boards, in ANSI colour",
    "Top-ten high scores kept for the board",
};

}  // namespace

void DrawTitleScreen(Frame& out, const SessionInfo& session) {
  out.Both(Sgr(kReset, kWhite));
  out.ClearLocal();
  out.Caller(std::string(ansi::kClear) + kLineEnd);
  out.StatusLine(StatusLineText(session));
  out.CheckNoLimit();

  out.Both(TopEdge());
  out.Both(At(3, 20) + "\xDD" + At(3, 34) + Sgr(kReset, kCyan) + "QUENTAR   v" +
           kVersion + At(3, 61) + RightEdge());
  out.Both(EmptyLine(4));
  out.Both(At(5, 20) + "\xDD" + Right(5) + Sgr(kReset, kRed) +
           "A Klondike Solitairre Simulation" + At(5, 61) + RightEdge());
  out.Both(EmptyLine(6));
  out.Both(CreditLine(7, Right(5) + Sgr(kReset, kBright, kYellow),
                      Centred(kCredits[0], kFirstCreditWidth)));
  out.Both(EmptyLine(8));
  out.CheckNoLimit();

  for (int i = 1; i <= 3; ++i) {
    out.Both(CreditLine(8 + i, Sgr(kReset, kWhite),
                        Centred(kCredits[i], kCreditWidth)));
  }
  out.Both(BottomEdge() + kLineEnd);
  out.Both(kLineEnd);
  out.CheckNoLimit();

  out.Both(At(15, 14) + Sgr(kBright, kGreen) +
           "Do you wish to play 3 card draw or 1 card draw? " +
           Sgr(kBright, kWhite) + "(3/1)");
}

void ClearForInstructions(Frame& out) {
  out.Local(Sgr(kReset, kWhite));
  out.ClearLocal();
  out.Caller(ansi::kClear + Sgr(kReset, kWhite));
}

void DrawInstructionLine(Frame& out, const std::string& line) {
  out.Both(line + kLineEnd);
}

void DrawPagePrompt(Frame& out) {
  const std::string prompt = Right(22) + Sgr(kBright, kGreen) + "Q" +
                             Sgr(kBright, kYellow) +
                             ">Quit  Any other key to continue...";
  // The console's text area ends at row 24, where the prompt stands: its
  // line end would scroll the page's first line away.
  out.Local(prompt);
  out.Caller(prompt + kLineEnd);
}

void ClearForNextPage(Frame& out) {
  out.Local(Sgr(kReset, kWhite));
  out.ClearLocal();
  out.Caller(Sgr(kReset, kWhite) + ansi::kClear);
}

void DrawInstructionsEnd(Frame& out) {
  // From wherever the last line left the cursor: back to column 1, then in.
  out.Both(Sgr(kReset, kBright, kRed) + Left(79) + Right(25) +
           "Press <ANY KEY> to continue..." + kLineEnd);
}

}  // namespace quentar
