#include "text/telnet.h"

#include <algorithm>

namespace quentar {
namespace {

// Telnet's command bytes (RFC 854) and the options the door takes part in.
constexpr unsigned char kIac = 255, kDont = 254, kDo = 253, kWont = 252,
                        kWill = 251, kSb = 250, kSe = 240;
constexpr unsigned char kEcho = 1, kSuppressGoAhead = 3;

void Put(std::string& out, unsigned char verb, unsigned char option) {
  out += static_cast<char>(kIac);
  out += static_cast<char>(verb);
  out += static_cast<char>(option);
}

}  // namespace

// An answer to the door's own request (kWantYes) needs none.
bool TelnetFilter::TurnOn(Side& side) {
  bool changes = side == Side::kNo;
  side = Side::kYes;
  return changes;
}

// A refusal of the door's own request (kWantYes) needs no answer.
bool TelnetFilter::TurnOff(Side& side) {
  bool changes = side == Side::kYes;
  side = Side::kNo;
  return changes;
}

std::string TelnetFilter::Greeting() {
  std::string out;
  Put(out, kWill, kEcho);
  Put(out, kWill, kSuppressGoAhead);
  Put(out, kDo, kSuppressGoAhead);
  return out;
}

std::string TelnetFilter::Escape(std::string_view bytes) {
  auto iacs = static_cast<size_t>(
      std::count(bytes.begin(), bytes.end(), static_cast<char>(kIac)));
  std::string out;
  out.reserve(bytes.size() + iacs);
  for (char c : bytes) {
    out += c;
    if (static_cast<unsigned char>(c) == kIac) out += c;
  }
  return out;
}

void TelnetFilter::Receive(std::string_view bytes, std::string& keys,
                           std::string& replies, double now) {
  now_ = now;
  bool inSub = state_ == State::kSub || state_ == State::kSubIac;
  if (inSub && now - subStartedAt_ >= kMostSubnegotiationSeconds) {
    state_ = State::kData;  // its end is not coming: keys again
  }
  for (char c : bytes) {
    auto byte = static_cast<unsigned char>(c);
    switch (state_) {
      case State::kData: Data(byte, keys); break;
      case State::kCommand: Command(byte, keys); break;
      case State::kOption:
        state_ = State::kData;
        Negotiate(byte, replies);
        break;
      case State::kSub: Sub(byte, keys); break;
      case State::kSubIac: SubIac(byte, keys); break;
    }
  }
}

void TelnetFilter::Data(unsigned char byte, std::string& keys) {
  if (byte == kIac) {
    state_ = State::kCommand;
    return;
  }
  Key(byte, keys);
}

// A CR stays pending across commands: they are outside the data, so
// "CR IAC NOP LF" is still one Enter.
void TelnetFilter::Key(unsigned char byte, std::string& keys) {
  if (afterCr_) {
    afterCr_ = false;
    if (byte == '\n' || byte == 0) return;
  }
  if (byte == 0) return;  // the NVT's no-op, not Ctrl-@
  keys += static_cast<char>(byte);
  afterCr_ = byte == '\r';
}

void TelnetFilter::Command(unsigned char byte, std::string& keys) {
  state_ = State::kData;
  switch (byte) {
    case kIac: Key(byte, keys); break;
    case kWill:
    case kWont:
    case kDo:
    case kDont:
      verb_ = byte;
      state_ = State::kOption;
      break;
    case kSb:
      subBytes_ = 0;
      subStartedAt_ = now_;
      state_ = State::kSub;
      break;
    default: break;  // NOP, GA, IP, AYT, ... and unknown bytes: dropped
  }
}

void TelnetFilter::Sub(unsigned char byte, std::string& keys) {
  if (subBytes_ >= kMostSubnegotiationBytes) {
    // No end in sight: the client is broken, and keys must get through.
    state_ = State::kData;
    Data(byte, keys);
    return;
  }
  if (byte == kIac) {
    state_ = State::kSubIac;
    return;
  }
  ++subBytes_;
}

void TelnetFilter::SubIac(unsigned char byte, std::string& keys) {
  if (byte == kIac) {
    ++subBytes_;  // a 0xFF of the subnegotiation's own
    state_ = State::kSub;
  } else if (byte == kSe) {
    state_ = State::kData;
  } else {
    // A command where only SE or IAC may stand: the subnegotiation was
    // broken off, and the command is taken as if outside it.
    Command(byte, keys);
  }
}

// RFC 1143 without the queue. An answer is sent only when a request changes
// what the door counts as on or off, so a repeated request gets none and
// two ends following these rules settle at once. The exception is a request
// for an option the door does not know: refused each time it comes, which
// cannot loop either, as a refusal (WONT, DONT) never asks for anything.
void TelnetFilter::Negotiate(unsigned char option, std::string& replies) {
  Side* ours = option == kEcho              ? &ourEcho_
               : option == kSuppressGoAhead ? &ourSga_
                                            : nullptr;
  Side* theirs = option == kSuppressGoAhead ? &theirSga_ : nullptr;
  switch (verb_) {
    case kDo:
      if (ours == nullptr) {
        Put(replies, kWont, option);
      } else if (TurnOn(*ours)) {
        Put(replies, kWill, option);
      }
      break;
    case kDont:
      if (ours != nullptr && TurnOff(*ours)) Put(replies, kWont, option);
      break;
    case kWill:
      if (theirs == nullptr) {
        Put(replies, kDont, option);
      } else if (TurnOn(*theirs)) {
        Put(replies, kDo, option);
      }
      break;
    case kWont:
      if (theirs != nullptr && TurnOff(*theirs)) Put(replies, kDont, option);
      break;
    default: break;
  }
}

}  // namespace quentar
