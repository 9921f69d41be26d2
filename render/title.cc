#include "render/title.h"


namespace quentar {
namespace {


// Rows 2 to 12 of the title box; each credit line fills columns 21 to 60
// (the first from column 26) and ends with the right edge in column 61.
const std::string kTopEdge =
    "\x1b[2;20H\x1b[0;1;34m\xDB" + std::string(40, '\xDF') + "\xDB";
const std::string kBottomEdge =
    "\x1b[12;20H\xDB" + std::string(40, '\xDC') + "\xDB";
constexpr const char* kRightEdge = "\x1b[0;1;34m\xDE";

std::string CreditLine(int row, const std::string& skipAndColour,
                       const std::string& text) {
  return "\x1b[" + std::to_string(row) + ";20H\xDD" + skipAndColour + text +
         kRightEdge;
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
  out.Both("\x1b[0;37m");
  out.ClearLocal();
  out.Caller(std::string("\x1b[2J") + kLineEnd);
  out.StatusLine(StatusLineText(session));
  out.CheckNoLimit();

  out.Both(kTopEdge);
  out.Both(std::string("\x1b[3;20H\xDD\x1b[3;34H\x1b[0;36mQUENTAR   v") +
           kVersion + "\x1b[3;61H\x1b[0;1;34m\xDE");
  out.Both("\x1b[4;20H\xDD\x1b[4;61H\xDE");
  out.Both(
      "\x1b[5;20H\xDD\x1b[5C\x1b[0;31mA Klondike Solitairre Simulation"
      "\x1b[5;61H\x1b[0;1;34m\xDE");
  out.Both("\x1b[6;20H\xDD\x1b[6;61H\xDE");
  out.Both(CreditLine(7, "\x1b[5C\x1b[0;1;33m",
                      Centred(kCredits[0], kFirstCreditWidth)));
  out.Both("\x1b[8;20H\xDD\x1b[8;61H\xDE");
  out.CheckNoLimit();

  for (int i = 1; i <= 3; ++i) {
    out.Both(CreditLine(8 + i, "\x1b[0;37m",
                        Centred(kCredits[i], kCreditWidth)));
  }
  out.Both(kBottomEdge + kLineEnd);
  out.Both(kLineEnd);
  out.CheckNoLimit();

  out.Both(
      "\x1b[15;14H\x1b[1;32mDo you wish to play 3 card draw or 1 card draw? "
      "\x1b[1;37m(3/1)");
}

void ClearForInstructions(Frame& out) {
  out.Local("\x1b[0;37m");
  out.ClearLocal();
  out.Caller("\x1b[2J\x1b[0;37m");
}

void DrawInstructionLine(Frame& out, const std::string& line) {
  out.Both(line + kLineEnd);
}

void DrawPagePrompt(Frame& out) {
  const std::string prompt =
      "\x1b[22C\x1b[1;32mQ\x1b[1;33m>Quit  Any other key to continue...";
  // The console's text area ends at row 24, where the prompt stands: its
  // line end would scroll the page's first line away.
  out.Local(prompt);
  out.Caller(prompt + kLineEnd);
}

void ClearForNextPage(Frame& out) {
  out.Local("\x1b[0;37m");
  out.ClearLocal();
  out.Caller("\x1b[0;37m\x1b[2J");
}

void DrawInstructionsEnd(Frame& out) {
  out.Both(std::string("\x1b[0;1;31m\x1b[79D\x1b[25CPress <ANY KEY> to "
                       "continue...") +
           kLineEnd);
}

}  // namespace quentar
