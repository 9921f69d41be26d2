// The dropfile readers on any bytes: the first byte chooses a line reader,
// the rest is the file; the whole input is also read as PCBOARD.SYS and as
// a path. The flags the door tests must come out as "0" or "1".
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "session/dropfile.h"
#include "text/lines.h"
#include "text/numbers.h"

namespace {

bool IsFlag(const std::string& flag) { return flag == "0" || flag == "1"; }

// The booleans say what the texts always meant.
bool FlagsAgree(const quentar::SessionInfo& s) {
  return s.ansi == (s.ansiFlag != "0") && s.local == (s.localFlag == "1");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using quentar::DropfileKind;
  std::string bytes(reinterpret_cast<const char*>(data), size);

  // Only a crash or a hang counts here: the kind itself is checked below.
  (void)quentar::DropfileKindFor(bytes);

  quentar::SessionInfo pcboard;
  quentar::ParsePcboardSys(bytes, pcboard);
  if (!IsFlag(pcboard.ansiFlag) || !IsFlag(pcboard.localFlag)) std::abort();
  if (!FlagsAgree(pcboard)) std::abort();
  if (pcboard.callerName.size() > 25 || pcboard.connectionText.size() > 5) {
    std::abort();
  }

  if (size == 0) return 0;
  constexpr DropfileKind kLineKinds[] = {
      DropfileKind::kChainTxt, DropfileKind::kDoorSys,
      DropfileKind::kDorinfo,  DropfileKind::kCallinfoBbs,
      DropfileKind::kInfoBbs,  DropfileKind::kSfdoorDat};
  DropfileKind kind = kLineKinds[data[0] % 6];
  std::string text = bytes.substr(1);
  quentar::SessionInfo info;
  quentar::ParseDropfileLines(
      kind, quentar::SplitLines(text, quentar::DropfileLinesRead(kind)), info);
  if (!IsFlag(info.localFlag) || !FlagsAgree(info)) std::abort();
  if (kind != DropfileKind::kChainTxt && kind != DropfileKind::kDoorSys &&
      !std::isfinite(quentar::ReadNumber(info.secondsLeft))) {
    std::abort();
  }
  (void)quentar::MinutesToSeconds(text);  // any value will do: no crash
  return 0;
}
