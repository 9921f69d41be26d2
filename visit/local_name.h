// Local mode, in place of a dropfile: the sysop types the caller's name.
#pragma once

#include "session/door.h"

namespace quentar {

// Everything goes to the local console only, as plain lines:
//   1. secondsLeft "3600", ansiFlag "1", localFlag "1", connectionText
//      "LOCAL";
//   2. the local text area cleared, "Enter Your Name:", one line read from
//      the keyboard into callerName (end of file reads as an empty name);
//   3. an empty name ends the visit at once (kRefused, status 1): no log,
//      nothing on the screen;
//   4. a look-up pass (records/checkin.h IsInUserFile, error handler
//      kLocalName): a record that matches the name accepts it without a
//      question;
//   5. otherwise, with the file closed again: an empty line, the name and
//      " does not appear in the user file!", then "Use this name? (Y/N)"
//      (render/questions.h), and a key of "ynYN": Y or y accepts the name
//      (a new player), N or n starts again at 1.
// The answer is awaited with GetKey, so its watches apply: a sysop who
// leaves the question unanswered past the inactivity warning ends the
// visit (kInactivity): the save then stores the name typed as a new player.
void PromptLocalName(Door& door);

}  // namespace quentar
