/*
 * Paints the title, the board and the instructions, and waits for the keys that the title and the
 * instructions need. The instructions file is read whole before its first line is painted, then
 * sent line by line with a counter for the pages.
 */
#include "visit/screens.h"

#include <string>
#include <vector>

#include "render/board.h"
#include "render/title.h"
#include "session/errors.h"
#include "session/terminal.h"

namespace quentar {

void ShowTitleScreen(Door& door) {
  Frame title;
  DrawTitleScreen(title, door.session);
  Paint(door, title);
  door.game.drawCount = GetKey(door, "13") == "1" ? 1 : 3;
}

void ShowBoard(Door& door) {
  Frame board;
  DrawBoard(board, door.game, door.player);
  Paint(door, board);
}

void ShowInstructions(Door& door) {
  Frame start;
  ClearForInstructions(start);
  Paint(door, start);

  std::vector<std::string> lines;
  Guard(FileWorkOf(door), Handler::kInstructions, [&door, &lines] {
    lines.clear();
    return door.io.files->ReadLines(kInstructionsName, 0, lines);
  });

  int counter = 0;
  for (const std::string& line : lines) {
    ++counter;
    Frame page;
    DrawInstructionLine(page, line);
    if (counter == kPageLines) {
      DrawPagePrompt(page);
      Paint(door, page);
      const std::string key = GetKey(door, "");
      if (key == "Q" || key == "q") return;
      counter = 0;
      // The full page is already sent; the fresh Frame carries only the clearing, painted below. A
      // file of 50 lines stops after 23 and 46, then shows 4 more.
      page = Frame{};
      ClearForNextPage(page);
    }
    page.Check();
    Paint(door, page);
  }
  Frame end;
  DrawInstructionsEnd(end);
  Paint(door, end);
  WaitAnyKey(door);
}

}  // namespace quentar
