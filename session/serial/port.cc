#include "session/serial/port.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <vector>

namespace quentar {
namespace {

bool PortOpen(const Door& door) {
  return door.port.kind != PortState::Kind::kNone && door.io.line != nullptr;
}

// Takes whatever the line has received into the bounded buffer. Bytes that
// do not fit are read and dropped, so a flooding caller cannot stall the
// line; the pull stops after a fixed amount so that it always returns.
void PullReceived(Door& door) {
  if (!PortOpen(door) || door.port.hungUp) return;
  constexpr int kChunk = 512;
  constexpr size_t kMostPerPull = 16 * kReceiveBufferSize;
  unsigned char chunk[kChunk];
  size_t pulled = 0;
  while (pulled < kMostPerPull) {
    int n = door.io.line->Read(chunk, kChunk);
    if (n < 0) {
      door.port.hungUp = true;
      return;
    }
    if (n == 0) return;
    pulled += static_cast<size_t>(n);
    std::string_view bytes(reinterpret_cast<const char*>(chunk),
                           static_cast<size_t>(n));
    std::string telnetKeys, keys;
    if (door.port.telnet) {
      std::string replies;
      double now = door.io.clock ? door.io.clock->MonotonicSeconds() : 0;
      door.port.telnetFilter.Receive(bytes, telnetKeys, replies, now);
      if (!replies.empty() && !door.io.line->Write(replies)) {
        door.port.hungUp = true;
        return;
      }
      bytes = telnetKeys;
    }
    if (door.port.utf8) {
      door.port.fromCaller.Feed(bytes, keys);
      bytes = keys;
    }
    for (char c : bytes) {
      if (door.port.received.size() >= kReceiveBufferSize) break;
      door.port.received.push_back(static_cast<unsigned char>(c));
    }
  }
}

bool CarrierPresent(Door& door) {
  return !door.port.hungUp && door.io.line->Carrier();
}

}  // namespace

void OpenPort(Door& door, int port, int16_t& fossilStatus, int /*dataBits*/,
              int /*parity*/, int /*stopBits*/, int32_t /*speed*/,
              int flowControl, int useFossil, const std::string& devicePath) {
  ClosePort(door);
  door.port = PortState{};
  door.port.carrierWatch = 2;
  bool rtsCts = flowControl == 2;

  if (useFossil == 1) {
    fossilStatus = 0;  // no driver answered
    if (port == 0 || door.io.line == nullptr) return;
    if (door.io.line->OpenStdio(rtsCts)) {
      door.port.kind = PortState::Kind::kStdio;
      fossilStatus = kFossilSignature;
    }
    return;
  }

  std::string device =
      devicePath.empty() ? SerialDevicePath(port, door.io.files) : devicePath;
  if (devicePath.empty() && port == 0) return;
  if (door.io.line == nullptr) return;
  // A missing or unopenable device is not reported: the port counts as open
  // with no carrier, so the first session check ends the visit.
  door.port.kind = PortState::Kind::kDevice;
  if (device.empty()) {
    door.port.hungUp = true;
    door.port.openFailure = "no such serial port";
  } else if (!door.io.line->OpenDevice(device, rtsCts)) {
    door.port.hungUp = true;
    door.port.openFailure = door.io.line->OpenFailure();
    if (door.port.openFailure.empty()) door.port.openFailure = "cannot open";
  }
}

bool OpenInheritedPort(Door& door, int fd, bool socket, int flowControl) {
  ClosePort(door);
  door.port = PortState{};
  door.port.carrierWatch = 2;
  if (door.io.line == nullptr) return false;
  LineDevice::Inherited kind =
      socket ? LineDevice::Inherited::kSocket : LineDevice::Inherited::kSerial;
  if (!door.io.line->OpenInherited(fd, kind, flowControl == 2)) {
    door.port.openFailure = door.io.line->OpenFailure();
    if (door.port.openFailure.empty()) door.port.openFailure = "cannot use it";
    return false;
  }
  door.port.kind = PortState::Kind::kInherited;
  if (socket) {
    door.port.telnet = true;
    if (!door.io.line->Write(TelnetFilter::Greeting())) door.port.hungUp = true;
  }
  return true;
}

void ClosePort(Door& door) {
  if (PortOpen(door) && door.port.dropDtr &&
      door.port.kind == PortState::Kind::kDevice) {
    door.io.line->DropDtr();
  }
  if (PortOpen(door)) door.io.line->Close();
  door.port.kind = PortState::Kind::kNone;
  door.port.received.clear();
}

void PurgeInput(Door& door) {
  PullReceived(door);
  door.port.received.clear();
}

bool CharWaiting(Door& door) {
  if (!PortOpen(door)) return false;
  PullReceived(door);
  if (door.port.carrierWatch == 2 && !CarrierPresent(door)) return false;
  return !door.port.received.empty();
}

int ReadChar(Door& door) {
  PullReceived(door);
  if (door.port.received.empty()) return 0;
  int c = door.port.received.front();
  door.port.received.pop_front();
  return c;
}

void SetCarrierWatch(Door& door, int mode) { door.port.carrierWatch = mode; }

bool CarrierLost(Door& door) {
  if (!PortOpen(door) || door.port.carrierWatch == 0) return false;
  PullReceived(door);
  return !CarrierPresent(door);
}

void Transmit(Door& door, std::string_view text) {
  if (!PortOpen(door) || door.port.hungUp || text.empty()) return;
  if (door.port.carrierWatch == 2 && !door.io.line->Carrier()) return;
  RecordScreen(door.visit.screens.caller, text, true);
  std::string translated, escaped;
  if (door.port.utf8) {
    door.port.toCaller.Feed(text, translated);
    text = translated;
  }
  if (door.port.telnet && text.find('\xFF') != std::string_view::npos) {
    escaped = TelnetFilter::Escape(text);
    text = escaped;
  }
  if (!door.io.line->Write(text)) door.port.hungUp = true;
}

std::string SerialDevicePath(int port, FileSystem* files) {
  if (port >= 1 && port <= 4) return "/dev/ttyS" + std::to_string(port - 1);
  if (port <= 4) return "";
  std::string found = files != nullptr ? files->SerialDeviceAt(port) : "";
  if (!found.empty()) return found;
  static constexpr int kUsualAddresses[] = {0x3F8, 0x2F8, 0x3E8, 0x2E8};
  for (int i = 0; i < 4; ++i) {
    if (port == kUsualAddresses[i]) return "/dev/ttyS" + std::to_string(i);
  }
  return "";
}

}  // namespace quentar
