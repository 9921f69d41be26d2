// The files the league's runs keep in the door's directory, beside
// QUENTAR.LGC (league/settings.h) and QUENTAR.KEY (league/signing.h); what
// each holds is in league/commands.h.
#pragma once

namespace quentar {

inline constexpr char kStandingsFile[] = "QUENTAR.LGS";
inline constexpr char kLeagueLockFile[] = "QUENTAR.LGK";
inline constexpr char kLeagueLogFile[] = "QUENTAR.LGL";
// Made by the first after-visit run that skips, removed by the next run:
// so the log tells of skipping once, not once a visit.
inline constexpr char kLeagueSkipNote[] = "QUENTAR.LGN";

}  // namespace quentar
