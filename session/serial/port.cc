/*
 * Carries bytes between the door and the caller over a serial device, standard input and output,
 * or an inherited descriptor. Input passes through PullReceived, which strips telnet commands,
 * translates UTF-8 and fills the buffer that CharWaiting and ReadChar use; Transmit does the
 * reverse on the way out. A failed read or write sets hungUp, which stays set until a port is
 * opened anew, and CarrierLost reports it while the port is open and watched.
 */
#include "session/serial/port.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace quentar {
namespace {

// A port that has hung up still counts as open; otherwise CarrierLost would take it for a visit
// without a line.
bool PortOpen(CallerLine line) {
  return line.port.kind != PortState::Kind::kNone && line.device != nullptr;
}

// Takes whatever the line has received into the bounded buffer. Bytes that
// do not fit are read and dropped, so a flooding caller cannot stall the
// line; the pull stops after a fixed amount so that it always returns.
void PullReceived(CallerLine line) {
  if (!PortOpen(line) || line.port.hungUp) return;
  constexpr int kChunk = 512;
  constexpr size_t kMostPerPull = 16 * kReceiveBufferSize;
  unsigned char chunk[kChunk];
  size_t pulled = 0;
  // The limit is tested before each read, so a pull can pass it by at most 511 bytes.
  while (pulled < kMostPerPull) {
    int n = line.device->Read(chunk, kChunk);
    if (n < 0) {
      line.port.hungUp = true;
      return;
    }
    if (n == 0) return;
    pulled += static_cast<size_t>(n);
    std::string_view bytes(reinterpret_cast<const char*>(chunk),
                           static_cast<size_t>(n));
    // Both strings are declared outside the branches because bytes becomes a view into them and is
    // read in the loop below.
    std::string telnetKeys, keys;
    if (line.port.telnet) {
      std::string replies;
      double now = line.clock ? line.clock->MonotonicSeconds() : 0;
      line.port.telnetFilter.Receive(bytes, telnetKeys, replies, now);
      // Replies go straight to the device and not through Transmit, which would escape their
      // command bytes and record them as screen text.
      if (!replies.empty() && !line.device->Write(replies)) {
        line.port.hungUp = true;
        return;
      }
      bytes = telnetKeys;
    }
    if (line.port.utf8) {
      line.port.fromCaller.Feed(bytes, keys);
      bytes = keys;
    }
    for (char c : bytes) {
      if (line.port.received.size() >= kReceiveBufferSize) break;
      line.port.received.push_back(static_cast<unsigned char>(c));
    }
  }
}

// Call only with the port open: the device is used without a null test.
bool CarrierPresent(CallerLine line) {
  return !line.port.hungUp && line.device->Carrier();
}

}  // namespace

void OpenPort(CallerLine line, Probes* probes, int port, int16_t& fossilStatus,
              int /*dataBits*/, int /*parity*/, int /*stopBits*/,
              int32_t /*speed*/, int flowControl, int useFossil,
              const std::string& devicePath) {
  // The old port is closed while its state still tells what is open. The reset then clears hungUp
  // and every setting made on the earlier port.
  ClosePort(line);
  line.port = PortState{};
  line.port.carrierWatch = 2;
  bool rtsCts = flowControl == 2;

  if (useFossil == 1) {
    fossilStatus = 0;  // no driver answered
    if (port == 0 || line.device == nullptr) return;
    if (line.device->OpenStdio(rtsCts)) {
      line.port.kind = PortState::Kind::kStdio;
      fossilStatus = kFossilSignature;
    }
    return;
  }

  // A given path outranks the port number, so it is opened even when port is 0. With neither, the
  // port stays closed.
  std::string device =
      devicePath.empty() ? SerialDevicePath(port, probes) : devicePath;
  if (devicePath.empty() && port == 0) return;
  if (line.device == nullptr) return;
  // A missing or unopenable device is not reported: the port counts as open
  // with no carrier, so the first session check ends the visit.
  line.port.kind = PortState::Kind::kDevice;
  if (device.empty()) {
    line.port.hungUp = true;
    line.port.openFailure = "no such serial port";
  } else if (!line.device->OpenDevice(device, rtsCts)) {
    line.port.hungUp = true;
    line.port.openFailure = line.device->OpenFailure();
    if (line.port.openFailure.empty()) line.port.openFailure = "cannot open";
  }
}

bool OpenInheritedPort(CallerLine line, int fd, bool socket, int flowControl,
                       bool telnet) {
  ClosePort(line);
  line.port = PortState{};
  line.port.carrierWatch = 2;
  if (line.device == nullptr) return false;
  LineDevice::Inherited kind =
      socket ? LineDevice::Inherited::kSocket : LineDevice::Inherited::kSerial;
  // Unlike OpenPort, a failure here leaves the port closed and is returned to the caller, with the
  // reason in openFailure.
  if (!line.device->OpenInherited(fd, kind, flowControl == 2)) {
    line.port.openFailure = line.device->OpenFailure();
    if (line.port.openFailure.empty()) line.port.openFailure = "cannot use it";
    return false;
  }
  line.port.kind = PortState::Kind::kInherited;
  if (socket && telnet) {
    line.port.telnet = true;
    // A greeting that cannot be sent still returns true; the hang-up shows at the next
    // CarrierLost.
    if (!line.device->Write(TelnetFilter::Greeting())) line.port.hungUp = true;
  }
  return true;
}

void ClosePort(CallerLine line) {
  // DTR is dropped before Close, while the device is still open, and only for a device the door
  // opened itself, not for an inherited or standard line.
  if (PortOpen(line) && line.port.dropDtr &&
      line.port.kind == PortState::Kind::kDevice) {
    line.device->DropDtr();
  }
  if (PortOpen(line)) line.device->Close();
  line.port.kind = PortState::Kind::kNone;
  line.port.received.clear();
}

void PurgeInput(CallerLine line) {
  // Pulling first also discards bytes still waiting in the device, which would otherwise turn up
  // as keys after the purge.
  PullReceived(line);
  line.port.received.clear();
}

bool CharWaiting(CallerLine line) {
  if (!PortOpen(line)) return false;
  PullReceived(line);
  // In mode 2, keys already buffered are no longer offered once the carrier is lost.
  if (line.port.carrierWatch == 2 && !CarrierPresent(line)) return false;
  return !line.port.received.empty();
}

int ReadChar(CallerLine line) {
  PullReceived(line);
  // 0 stands for an empty buffer as well as for a received zero byte; CharWaiting tells them
  // apart.
  if (line.port.received.empty()) return 0;
  int c = line.port.received.front();
  line.port.received.pop_front();
  return c;
}

// Mode 0 stops CarrierLost from reporting a loss. Mode 2, set at each opening, also makes
// CharWaiting and Transmit depend on the carrier.
void SetCarrierWatch(CallerLine line, int mode) {
  line.port.carrierWatch = mode;
}

bool CarrierLost(CallerLine line) {
  if (!PortOpen(line) || line.port.carrierWatch == 0) return false;
  // The pull comes first because a failed read is one way a hang-up is noticed.
  PullReceived(line);
  return !CarrierPresent(line);
}

void Transmit(CallerLine line, std::string& callerScreen,
              std::string_view text) {
  if (!PortOpen(line) || line.port.hungUp || text.empty()) return;
  if (line.port.carrierWatch == 2 && !line.device->Carrier()) return;
  // Recorded before translation, so the record holds the door's own bytes whatever the line's
  // encoding.
  RecordScreen(callerScreen, text, true);
  std::string translated, escaped;
  if (line.port.utf8) {
    line.port.toCaller.Feed(text, translated);
    text = translated;
  }
  // Byte 255 begins a command in telnet, so it is escaped as data, after the translation so that
  // the bytes really sent are the ones examined.
  if (line.port.telnet && text.find('\xFF') != std::string_view::npos) {
    escaped = TelnetFilter::Escape(text);
    text = escaped;
  }
  if (!line.device->Write(text)) line.port.hungUp = true;
}

std::string SerialDevicePath(int port, Probes* probes) {
  // Ports 1 to 4 are counted from zero in the device name: port 1 gives /dev/ttyS0.
  if (port >= 1 && port <= 4) return "/dev/ttyS" + std::to_string(port - 1);
  if (port <= 4) return "";
  // A number above 4 is taken as an address. The probe's answer comes before the table, where
  // 0x2F8 (760) is at index 1 and gives /dev/ttyS1; an address found in neither gives an empty
  // path.
  std::string found = probes != nullptr ? probes->SerialDeviceAt(port) : "";
  if (!found.empty()) return found;
  static constexpr int kUsualAddresses[] = {0x3F8, 0x2F8, 0x3E8, 0x2E8};
  for (int i = 0; i < 4; ++i) {
    if (port == kUsualAddresses[i]) return "/dev/ttyS" + std::to_string(i);
  }
  return "";
}

}  // namespace quentar
