#include "session/terminal.h"

#include "session/serial/port.h"
#include "records/save.h"

namespace quentar {
void Show(Door& door, std::string_view text) {
  door.io.console->Write(text);
  Transmit(door, text);
}
void ShowLocal(Door& door, std::string_view text) { door.io.console->Write(text); }
void ShowNotice(Door& door, std::string_view text) { door.io.console->WriteNotice(text); }
void ClearLocalText(Door& door) { door.io.console->ClearText(); }
std::string GetKey(Door&, std::string_view) { return ""; }
void WaitAnyKey(Door&) {}
void CheckSession(Door&, bool) {}
void Delay(Door&, double) {}
void WarnInactivity(Door&) {}
void ShowOutOfTime(Door& door) { SavePlayerAndExit(door); }
double ClockReading(const Door&) { return 0; }
float MinutesLeft(const Door&) { return 0; }
bool CallerGone(Door&) { return false; }
std::string MinutesField(float) { return ""; }
}  // namespace quentar
