/*
 * Checks a board's league set-up and writes the findings as report lines, adding to the caller's
 * counts of items and problems. The settings file is read and parsed first, because the later
 * checks take their paths and ids from it. After that the key, the directories, the bulletins and
 * the mailer are checked independently, so one wrong part doesn't hide the others. Within a check
 * the first problem ends it, which leaves one finding per part, and each problem carries the step
 * that mends it.
 */
#include "league/check.h"

#include <vector>

#include "league/settings.h"
#include "league/signing.h"
#include "records/set_up.h"
#include "text/printable.h"

namespace quentar {
namespace {

constexpr int kSetGid = 02000;
constexpr int kGroupAll = 0070;

// Collects findings in the caller's text and counts. It holds references, so it must not outlive
// them, and the counts carry on from whatever the caller had already counted.
class Report {
 public:
  Report(std::string& out, int& items, int& problems)
      : out_(out), items_(items), problems_(problems) {}
  void Ok(const std::string& text) {
    ++items_;
    out_ += CheckLines({{"ok", text}});
  }
  // The text is given without a full stop, since one is added before the fix.
  void Wrong(const std::string& text, const std::string& fix) {
    ++items_;
    ++problems_;
    out_ += CheckLines({{"WRONG", text + ". Fix: " + fix}});
  }
  // A note counts neither as an item nor as a problem: it tells of something that was not checked.
  void Note(const std::string& text) { out_ += CheckLines({{"note", text}}); }

 private:
  std::string& out_;
  int& items_;
  int& problems_;
};

// Writes four octal digits, the highest being the setuid, setgid and sticky bits: 02775 gives
// "2775", and 0640 gives "0640".
std::string Octal(int mode) {
  std::string text;
  for (int shift = 9; shift >= 0; shift -= 3) {
    text += static_cast<char>('0' + ((mode >> shift) & 7));
  }
  return text;
}

// "out/top.ans" gives "out", "/top.ans" gives "/", and a bare "top.ans" gives ".", the current
// directory.
std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Tests in order that the key is there, can be read, is closed to others and agrees with the
// member list. The seed is needed for the last step, as the public key is worked out from it.
void CheckKey(FileSystem& files, Probes& probes, const LeagueSettings& settings,
              Report& r) {
  const PathFacts key = probes.LookAt(kLeagueKeyFile);
  const std::string name = kLeagueKeyFile;
  if (key.kind == PathFacts::Kind::kMissing) {
    r.Wrong(name + " (this board's league key) is not there",
            "run quentar --league-key in the door's directory as the "
            "board's user, and give the other sysops the member line it "
            "prints");
    return;
  }
  std::string text, seed;
  const Status read = files.ReadBytes(kLeagueKeyFile, 4096, text);
  // A read that reports kErrPastEnd still counts as read, so a key file shorter than the 4096
  // bytes asked for is taken. SeedOfKeyFile then decides whether the text is a key.
  if ((!read.ok() && read.code() != kErrPastEnd) ||
      !SeedOfKeyFile(text, seed)) {
    r.Wrong(name + " is not a league key the door can read" +
                (read.message().empty() ? "" : " (" + read.message() + ")"),
            "restore it from a backup, or move it away and make a new one "
            "(quentar --league-key; every board then needs the new member "
            "line)");
    return;
  }
  // Any permission bit for group or others fails: 0640 leaves 0040 here, while 0600 leaves 0.
  if ((key.mode & 0077) != 0) {
    r.Wrong(name + " may be read by others than its owner (mode " +
                Octal(key.mode) + ")",
            "chmod 600 " + key.path);
    return;
  }
  // Built from the key file itself, so both the fix and the good report show the line that matches
  // the key in use.
  const std::string line =
      "member = " + settings.board + " " + HexOf(PublicKeyOf(seed));
  for (const LeagueMember& m : settings.members) {
    // Only an entry with this board's own id is compared; the other members' keys are expected to
    // differ.
    if (m.id == settings.board && m.publicKey != PublicKeyOf(seed)) {
      r.Wrong(std::string(kLeagueSettingsFile) + " lists this board " +
                  settings.board + " with another key than " + name + "'s",
              "put \"" + line + "\" in its place, here and on every board");
      return;
    }
  }
  r.Ok(name + ": this board's key, mode 0600; its line is \"" + line + "\"");
}

// Used for the inbound and the outbound, with the settings key's name opening each message. It
// goes from the basic to the subtle: is it a directory, can this user work in it, can its group,
// and will new files belong to that group.
void CheckDirectory(FileSystem& files, Probes& probes, const char* key,
                    const std::string& dir, const Identity& who, Report& r) {
  const PathFacts facts = probes.LookAt(dir);
  const std::string what = std::string(key) + " " + dir;
  if (facts.kind != PathFacts::Kind::kDirectory) {
    r.Wrong(what + " is not a directory" +
                (facts.reason.empty() ? "" : " (" + facts.reason + ")"),
            "make it (under /var/spool/ftn/, where Debian's binkd.service "
            "may write) owned by the mailer's user and group, mode 2775");
    return;
  }
  std::vector<std::string> names;
  // The listing is really tried besides looking at the access flags, and its own message is shown
  // when it fails.
  const Status listed = files.ListFiles(dir, names);
  if (!facts.readable || !facts.writable || !listed.ok()) {
    r.Wrong(what + " cannot be listed and written by this user" +
                (facts.owner.empty() ? "" : " (owned by " + facts.owner + ")") +
                (listed.ok() ? "" : ": " + listed.message()),
            "make the board's user a member of the directory's group and "
            "chmod g+rwxs " +
                facts.path);
    return;
  }
  const std::string group = probes.GroupNameOf(facts.groupId);
  // All three group bits are needed: mode 2755 gives 0050 here, not 0070, and is refused for lack
  // of group write.
  if ((facts.mode & kGroupAll) != kGroupAll) {
    r.Wrong(what + ": its group " + group +
                " may not read, write and enter it (mode " + Octal(facts.mode) +
                ")",
            "chmod g+rwxs " + facts.path);
    return;
  }
  // Without the setgid bit a new file takes the group of the process that makes it. That does no
  // harm when the door already runs with the directory's group, so only a differing group is
  // reported.
  if ((facts.mode & kSetGid) == 0 && who.group != group) {
    r.Wrong(what +
                " is not setgid: the files the door makes there would "
                "get the door's group " +
                who.group + ", not " + group,
            "chmod g+s " + facts.path);
    return;
  }
  r.Ok(what + ": a directory this user may list and write, of group " + group +
       " (mode " + Octal(facts.mode) + ")");
}

// The file area the board's own TIC processor files the echo in: only
// read, never written.
void CheckImportDir(FileSystem& files, Probes& probes, const std::string& dir,
                    Report& r) {
  const PathFacts facts = probes.LookAt(dir);
  std::vector<std::string> names;
  const std::string what = "import_dir " + dir;
  // The tests run left to right, so the listing is tried only on something that is a readable
  // directory.
  if (facts.kind != PathFacts::Kind::kDirectory || !facts.readable ||
      !files.ListFiles(dir, names).ok()) {
    r.Wrong(what + " is not a directory this user may list" +
                (facts.reason.empty() ? "" : " (" + facts.reason + ")"),
            "give import_dir the directory the board's TIC processor files "
            "the league's echo in, readable by the board's user");
    return;
  }
  r.Ok(what + ": a directory this user may list");
}

// A bulletin that doesn't exist yet is no problem. What is tested is that nothing but a regular
// file stands at its path and that the directory holding it can be written.
void CheckBulletin(Probes& probes, const char* key, const std::string& path,
                   Report& r) {
  const PathFacts facts = probes.LookAt(path);
  const PathFacts dir = probes.LookAt(DirectoryOf(path));
  const std::string what = std::string(key) + " " + path;
  if (facts.kind == PathFacts::Kind::kDirectory ||
      facts.kind == PathFacts::Kind::kOther) {
    r.Wrong(what + " is not a regular file",
            "give the league bulletin a file's path");
  } else if (dir.kind != PathFacts::Kind::kDirectory || !dir.writable) {
    r.Wrong(what + ": its directory " + dir.path +
                " cannot be written by this user" +
                (dir.reason.empty() ? "" : " (" + dir.reason + ")"),
            "make the directory, writable by the board's user");
  } else {
    r.Ok(what + ": can be written");
  }
}

// binkd's configuration: the first word of a line and the rest.
void CheckMailer(FileSystem& files, const LeagueSettings& settings, Report& r) {
  // The setting is optional, so its absence gives a note and leaves the counts as they are.
  if (settings.mailerConfig.empty()) {
    r.Note(
        "mailer_config is not given: not checked that binkd keeps the files "
        "of sessions without a password out of the inbound (binkd: "
        "inbound-nonsecure in a directory of its own)");
    return;
  }
  std::vector<std::string> lines;
  if (Status s = files.ReadLines(settings.mailerConfig, 0, lines); !s.ok()) {
    r.Wrong("mailer_config " + settings.mailerConfig +
                " cannot be read: " + s.message(),
            "name binkd's configuration, readable by the board's user");
    return;
  }
  std::string inbound, nonsecure;
  // Looks for two keywords and passes over the rest. When a keyword is given twice, the later line
  // wins.
  for (const std::string& line : lines) {
    const size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#') continue;
    // For "inbound /var/in" the word ends at 7 and the value starts at 8. A keyword alone on its
    // line, with no blank after it, is skipped.
    const size_t end = line.find_first_of(" \t", start);
    if (end == std::string::npos) continue;
    const std::string word = line.substr(start, end - start);
    const size_t value = line.find_first_not_of(" \t", end);
    // The carriage return is trimmed too, so a file with CR LF line ends gives the same path.
    const size_t last = line.find_last_not_of(" \t\r");
    if (value == std::string::npos) continue;
    std::string text = line.substr(value, last + 1 - value);
    // The whole word is compared, so "inbound-nonsecure" is not taken for "inbound".
    if (word == "inbound") inbound = text;
    if (word == "inbound-nonsecure") nonsecure = text;
  }
  const std::string what = "mailer_config " + settings.mailerConfig;
  // SameFile is asked instead of comparing the texts, because one directory can be written as
  // different paths.
  if (inbound.empty() || !files.SameFile(inbound, settings.inbound)) {
    r.Wrong(what + ": its inbound is " +
                (inbound.empty() ? "not given" : PrintableText(inbound)) +
                ", not the league's " + settings.inbound,
            "give binkd's inbound and QUENTAR.LGC's inbound the same "
            "directory");
  } else if (nonsecure.empty() || files.SameFile(nonsecure, inbound)) {
    r.Wrong(what +
                ": files from sessions without a password land in the "
                "league's inbound",
            "give binkd an inbound-nonsecure directory of its own");
  } else {
    r.Ok(what +
         ": only password-protected sessions deliver into the "
         "inbound");
  }
}

}  // namespace

// Adds its section to `out` and its findings to the running counts.
void CheckLeague(FileSystem& files, Probes& probes, std::string& out,
                 int& items, int& problems) {
  // Without a settings file there is no league to check, so not even the heading is written.
  if (!files.Exists(kLeagueSettingsFile)) return;
  out += std::string(kLeagueSettingsFile) + ":\n";
  Report r(out, items, problems);
  std::vector<std::string> lines;
  LeagueSettings settings;
  std::string why;
  if (Status s = files.ReadLines(kLeagueSettingsFile, 0, lines); !s.ok()) {
    r.Wrong(
        std::string(kLeagueSettingsFile) + " cannot be read: " + s.message(),
        "make it readable by the board's user");
    return;
  }
  // A failed parse ends the whole check, as the paths and ids below can't be relied on; `why`
  // tells what is wrong.
  if (!ParseLeagueSettings(lines, settings, why)) {
    r.Wrong(std::string(kLeagueSettingsFile) + ", " + why,
            "correct that line (README: \"A league across boards\")");
    return;
  }
  r.Ok("every line is right: league " + PrintableText(settings.league) +
       ", board " + settings.board + ", " +
       std::to_string(settings.members.size()) + " members, " +
       std::to_string(settings.nodes.size()) + " nodes");
  CheckKey(files, probes, settings, r);
  // Asked once and used for both directories, whose setgid test needs the group this process runs
  // with.
  const Identity who = probes.RunningAs();
  CheckDirectory(files, probes, "inbound", settings.inbound, who, r);
  CheckDirectory(files, probes, "outbound", settings.outbound, who, r);
  // The import directory is optional, and leaving it out is neither counted nor noted.
  if (!settings.echo.importDir.empty()) {
    CheckImportDir(files, probes, settings.echo.importDir, r);
  }
  CheckBulletin(probes, "ansi_bulletin", settings.ansiBulletin, r);
  CheckBulletin(probes, "plain_bulletin", settings.plainBulletin, r);
  CheckMailer(files, settings, r);
}

}  // namespace quentar
