#include "visit/local_name.h"

#include <string>

#include "records/checkin.h"
#include "render/questions.h"
#include "session/terminal.h"

namespace quentar {

void PromptLocalName(Door& door) {
  SessionInfo& s = door.session;
  for (;;) {
    SetSecondsLeft(s, "3600");
    SetAnsiFlag(s, "1");
    SetLocalFlag(s, "1");
    s.connectionText = "LOCAL";
    Paint(door, Frame{}.ClearLocal());
    // The console's own line input shows the prompt and echoes the name.
    std::string name;
    if (!door.io.console->ReadLine("Enter Your Name:", name)) name.clear();
    s.callerName = name;
    if (name.empty()) EndVisitWith(EndCause::kRefused);
    if (IsInUserFile(FileWorkOf(door), name)) return;

    // Until the answer, an end (a hang-up, the board's SIGTERM, the
    // inactivity limit) saves no record under the name.
    door.visit.start.nameUnconfirmed = true;
    Frame question;
    DrawUnknownName(question, name);
    Paint(door, question);
    std::string key = GetKey(door, "ynYN");
    door.visit.start.nameUnconfirmed = false;
    if (key == "Y" || key == "y") return;
  }
}

}  // namespace quentar
