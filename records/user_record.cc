#include "records/user_record.h"

namespace quentar {
std::string EncodeRecord(const UserRecord&) { return std::string(kRecordSize, ' '); }
UserRecord DecodeRecord(std::string_view) { return {}; }
std::string StoredName(std::string_view n) { return std::string(n.substr(0, kNameSize)); }
bool NameMatches(const UserRecord&, std::string_view) { return false; }
bool DaysBetween(std::string_view, std::string_view, long& days) { days = 0; return true; }
}  // namespace quentar
