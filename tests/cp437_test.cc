// The console's CP437/UTF-8 translation: the glyph table, typed names back
// to CP437, and the stream rules (controls, escape sequences, the clear).
#include "text/cp437.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace quentar::test {
namespace {

std::string Translate(std::string_view cp437) {
  ConsoleTranslator t;
  std::string out;
  t.Feed(cp437, out);
  return out;
}

TEST(Cp437Glyph, DrawingCharactersSuitsAndLettersShowAsTheirUnicodeGlyphs) {
  struct Case {
    unsigned char byte;
    const char* utf8;
  } cases[] = {
      {0xDA, "┌"}, {0xC4, "─"}, {0xBF, "┐"}, {0xB3, "│"}, {0xC0, "└"},
      {0xD9, "┘"}, {0xC9, "╔"}, {0xCD, "═"}, {0xBC, "╝"}, {0xDB, "█"},
      {0xDF, "▀"}, {0xDC, "▄"}, {0xDD, "▌"}, {0xDE, "▐"}, {0xB0, "░"},
      {0xB1, "▒"}, {0xB2, "▓"}, {3, "♥"},    {4, "♦"},    {5, "♣"},
      {6, "♠"},    {1, "☺"},    {7, "•"},    {10, "◙"},   {13, "♪"},
      {27, "←"},   {127, "⌂"},  {0x80, "Ç"}, {0x81, "ü"}, {0x82, "é"},
      {0x84, "ä"}, {0x94, "ö"}, {0x99, "Ö"}, {0x9A, "Ü"}, {0xA4, "ñ"},
      {0xE1, "ß"}, {0xE3, "π"}, {0xF8, "°"}, {0xFE, "■"}, {0xFF, "\u00A0"},
      {'A', "A"},  {'~', "~"},  {0, " "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Cp437Glyph(c.byte), c.utf8) << "byte " << int(c.byte);
  }
}

TEST(Cp437Glyph, EveryByteHasItsOwnGlyphAndMapsBackToItself) {
  std::set<std::string> seen;
  for (int b = 1; b < 256; ++b) {
    std::string glyph(Cp437Glyph(static_cast<unsigned char>(b)));
    EXPECT_TRUE(seen.insert(glyph).second)
        << "byte " << b << " repeats " << glyph;
    if (b >= 32) {
      EXPECT_EQ(Utf8ToCp437(glyph), std::string(1, static_cast<char>(b)))
          << "byte " << b;
    }
  }
}

TEST(Utf8ToCp437, TypedNamesBecomeTheBytesTheBoardStores) {
  struct Case {
    const char* typed;
    std::string stored;
  } cases[] = {
      {"Ada Lovelace", "Ada Lovelace"},
      {"Zoë Müller", "Zo\x89 M\x81ller"},
      {"José Ñúñez",
       "Jos\x82 \xA5\xA3\xA4"
       "ez"},
      {"Åsa Ørn",
       "\x8F"
       "sa ?rn"},  // CP437 has no Ø
      {"Straße",
       "Stra\xE1"
       "e"},
      {"βeta",
       "\xE1"
       "eta"},                // beta shows as the sharp s
      {"日本", "??"},         // no glyph
      {"😀x", "?x"},           // four-byte character
      {"a\xC3", "a?"},        // cut short at the end
      {"a\xC3z", "a?z"},      // cut short in the middle
      {"\x80\xFF", "??"},     // not UTF-8 at all
      {"\xE0\x80\x80", "?"},  // overlong NUL
      {"\xED\xA0\x80", "?"},  // a surrogate
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Utf8ToCp437(c.typed), c.stored) << c.typed;
  }
}

TEST(GlyphsOnly, ControlBytesNeverReachTheScreenAsControls) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  std::string out = GlyphsOnly(all);
  for (char c : out) {
    unsigned char u = static_cast<unsigned char>(c);
    EXPECT_TRUE(u >= 0x20 && u != 0x7F) << "control byte " << int(u);
  }
  EXPECT_EQ(GlyphsOnly("\x1b[2J\r\n"), "←[2J♪◙");
}

TEST(ConsoleTranslator, TextBecomesGlyphsWhileControlsAndSequencesPass) {
  struct Case {
    std::string in;
    std::string out;
  } cases[] = {
      {"\xDA\xC4\xBF \x03\x06", "┌─┐ ♥♠"},
      {"a\rb\nc\td\be\a", "a\rb\nc\td\be\a"},  // BEL BS TAB LF CR stay
      {"\x01\x0B\x0C\x1F\x7F", "☺♂♀▼⌂"},       // other controls are glyphs
      {"\x1b[0;1;33mHi", "\x1b[0;1;33mHi"},
      {"\x1b[17;35H\xB0", "\x1b[17;35H░"},
      {"\x1b[s\x1b[u\x1b[K", "\x1b[s\x1b[u\x1b[K"},
      {"\x1b[?25l", "\x1b[?25l"},
      {"\x1b"
       "7x\x1b"
       "8",
       "\x1b"
       "7x\x1b"
       "8"},                         // ESC and one byte
      {"\x1b\x1b[m", "\x1b\x1b[m"},  // an ESC that starts nothing
      {"\x1b[1\x03", "\x1b[1♥"},     // broken off by text
      {"\x1b[2;1J", "\x1b[2;1J"},    // not the full clear
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Translate(c.in), c.out) << c.in;
  }
}

TEST(ConsoleTranslator, FullClearEmptiesOnlyTheTextAreaAndHomes) {
  std::string out = Translate("A\x1b[2JB");
  ASSERT_EQ(out.find("\x1b[2J"), std::string::npos) << out;
  EXPECT_EQ(out, "A" + ClearTextRows() + "B");
  for (int row = 1; row <= 24; ++row) {
    EXPECT_NE(
        ClearTextRows().find("\x1b[" + std::to_string(row) + ";1H\x1b[2K"),
        std::string::npos)
        << "row " << row;
  }
  EXPECT_EQ(ClearTextRows().find("\x1b[25;"), std::string::npos);
  EXPECT_EQ(ClearTextRows().substr(ClearTextRows().size() - 3), "\x1b[H");
}

TEST(ConsoleTranslator, SequencesSplitAcrossWritesComeOutWhole) {
  const std::string stream =
      "x\x1b[2J\x1b[1;31m\xDB\x1b"
      "7y";
  std::string whole = Translate(stream);
  for (size_t cut = 1; cut < stream.size(); ++cut) {
    ConsoleTranslator t;
    std::string out;
    t.Feed(stream.substr(0, cut), out);
    t.Feed(stream.substr(cut), out);
    EXPECT_EQ(out, whole) << "cut at " << cut;
  }
}

// A caller's UTF-8 terminal keeps its whole screen: the clear stays and
// is followed by a cursor home, which terminals other than ANSI.SYS need.
TEST(ConsoleTranslator, ForACallerTheClearIsKeptAndHomesTheCursor) {
  ConsoleTranslator caller(ConsoleTranslator::Screen::kCaller);
  std::string out;
  caller.Feed("\x1b[0m\x1b[2J\x1b[10;7H\x06", out);
  EXPECT_EQ(out, "\x1b[0m\x1b[2J\x1b[H\x1b[10;7H\u2660");
}

// Keys typed on a UTF-8 terminal, in any pieces, become the CP437 bytes the
// door compares; what CP437 lacks, or shows for a control byte, becomes
// "?"; broken bytes give no key.
TEST(Utf8KeyReader, CharactersSplitAcrossReadsBecomeOneKey) {
  struct Case {
    std::string utf8, keys;
  } cases[] = {
      {"y", "y"},
      {"\xC3\xA9", "\x82"},                // é
      {"\xE2\x99\xA5 1", "? 1"},           // ♥ (byte 3), a blank, 1
      {"\xE2\x99\xAA\xE2\x97\x98", "??"},  // ♪ and ◘: not CR and BS
      {"\xE2\x8C\x82\x7F", "?\x7F"},       // ⌂ is not DEL; DEL is
      {"\xF0\x9F\x98\x80Q", "?Q"},         // an emoji CP437 lacks
      {"\xA9z", "z"},                      // a stray continuation
      {"\xC3z", "z"},                      // a character cut short
      {"\xE2\x99\xE2\x99\xA5", "?"},       // cut short by the next one
      {"\xC0\xAFx", "x"},                  // an overlong "/"
      {"\xED\xA0\x80x", "x"},              // a surrogate
  };
  for (const Case& c : cases) {
    for (size_t cut = 0; cut <= c.utf8.size(); ++cut) {
      Utf8KeyReader reader;
      std::string keys;
      reader.Feed(c.utf8.substr(0, cut), keys);
      reader.Feed(c.utf8.substr(cut), keys);
      EXPECT_EQ(keys, c.keys) << "cut at " << cut;
    }
  }
}

}  // namespace
}  // namespace quentar::test
