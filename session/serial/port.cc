#include "session/serial/port.h"

namespace quentar {
void OpenPort(Door&, int, int16_t&, int, int, int, int32_t, int, int, const std::string&) {}
void ClosePort(Door&) {}
void PurgeInput(Door&) {}
bool CharWaiting(Door&) { return false; }
int ReadChar(Door&) { return 0; }
void SetCarrierWatch(Door&, int) {}
bool CarrierLost(Door&) { return false; }
void Transmit(Door&, std::string_view) {}
std::string SerialDevicePath(int) { return ""; }
}  // namespace quentar
