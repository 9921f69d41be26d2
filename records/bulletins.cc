#include "records/bulletins.h"

#include "session/session.h"

namespace quentar {
void RankRecord(TopTen&, const UserRecord&) {}
std::string AnsiBulletin(const TopTen&, const std::string&) { return ""; }
std::string PlainBulletin(const TopTen&, const std::string&) { return ""; }
int GoodbyeColumn(const std::string&) { return 1; }
void FinishSession(Door& door) { EndProgram(door, kExitGoodbye); }
}  // namespace quentar
