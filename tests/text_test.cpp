#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "text/natural_order.h"
#include "text/unicode_case.h"
#include "text/utf8.h"
#include "text/web_address.h"

using namespace glimbra;

TEST(Utf8, MalformedSequencesReadAsReplacementCharacters) {
  struct Case {
    std::string in;
    std::string out;
  };
  const std::vector<Case> cases = {
      {"plain", "plain"},
      {"caf\xC3\xA9", "caf\xC3\xA9"},
      {"\xEF\xBF\xBD", "\xEF\xBF\xBD"},  // a real U+FFFD stays
      {"a\xFF"
       "b",
       "a\xEF\xBF\xBD"
       "b"},                                                     // a stray byte
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // overlong: each byte replaced
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate
      {"\xE2\x82", "\xEF\xBF\xBD"},                              // cut short: one replacement for the prefix
      {"\xE2\x82x", "\xEF\xBF\xBDx"},                            // the next character survives
      {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // beyond U+10FFFF
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf8::make_valid(c.in), c.out) << c.in;
    EXPECT_TRUE(utf8::is_valid(utf8::make_valid(c.in)));
  }
}

TEST(UnicodeLower, FullMappingsWithoutLocale) {
  struct Case {
    std::string in;
    std::string out;
  };
  const std::vector<Case> cases = {
      {"ABC xyz 123", "abc xyz 123"},
      {"\xC3\x89"
       "clair",
       "\xC3\xA9"
       "clair"},                                 // É
      {"\xC4\xB0", "i\xCC\x87"},                 // İ becomes i + U+0307
      {"I", "i"},                                // no Turkish dotless i
      {"\xC3\x9F", "\xC3\x9F"},                  // ß has no lower-case mapping
      {"\xCE\xA3\xCE\xA3", "\xCF\x83\xCF\x83"},  // ΣΣ: capital sigma always small sigma
      {"\xE1\xBA\x9E", "\xC3\x9F"},              // ẞ
      {"\xF0\x90\x90\x80", "\xF0\x90\x90\xA8"},  // Deseret, outside the BMP
      {"\xE2\x84\xAA", "k"},                     // Kelvin sign
      {"A\xFF"
       "B",
       "a\xEF\xBF\xBD"
       "b"},  // malformed bytes do not stop it
  };
  for (const auto& c : cases) EXPECT_EQ(unicode::to_lower(c.in), c.out) << c.in;
}

TEST(UnicodeLower, FinalSigmaOnlyWhenLowerCasingWholeWords) {
  // ΟΔΟΣ ends in a final sigma; a lone Σ and a Σ inside a word do not.
  EXPECT_EQ(unicode::to_lower_words("\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3"), "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82");
  EXPECT_EQ(unicode::to_lower_words("\xCE\xA3"), "\xCF\x83");
  EXPECT_EQ(unicode::to_lower_words("\xCE\xA3\xCE\x91"), "\xCF\x83\xCE\xB1");
  EXPECT_EQ(unicode::to_lower_words("A\xCE\xA3'"), "a\xCF\x82'");  // case-ignorable apostrophe after it
  EXPECT_EQ(unicode::to_lower("\xCE\x9F\xCE\xA3"), "\xCE\xBF\xCF\x83");
}

TEST(UnicodeProperties, WhiteSpaceIsTheUnicodeProperty) {
  for (char32_t cp :
       {U' ', U'\t', U'\n', U'\v', U'\f', U'\r', char32_t{0x85}, char32_t{0xA0}, char32_t{0x2028}, char32_t{0x3000}}) {
    EXPECT_TRUE(unicode::is_white_space(cp)) << static_cast<unsigned>(cp);
  }
  for (char32_t cp : {U'a', char32_t{0x200B}, char32_t{0xFEFF}}) EXPECT_FALSE(unicode::is_white_space(cp));
}

// -1: a before b, 0: equal, 1: after.
int order(const std::string& a, const std::string& b) {
  const bool before = natural_compare(a, b);
  const bool after = natural_compare(b, a);
  EXPECT_FALSE(before && after) << a << " / " << b;
  return before ? -1 : after ? 1 : 0;
}

TEST(NaturalOrder, Table) {
  struct Case {
    std::string a;
    std::string b;
    int expected;
  };
  const std::string zeros45(45, '0');
  const std::vector<Case> cases = {
      {"", "a", -1},
      {"", "0", -1},
      {"", "", 0},
      {"A", "a", 0},
      {"img2", "img10", -1},
      {"file-9", "file-10", -1},
      {"a", "a1", -1},
      {"a1", "aa", -1},
      {"10x", "x", -1},
      {"x1", "x-1", -1},
      {"report 9", "Report 10", -1},
      {"File007", "file7", 0},
      {zeros45 + "1", "1", 0},
      {std::string(40, '9'), std::string(41, '9'), 0},
      {std::string(39, '9'), "340282366920938463463374607431768211455", 0},  // both beyond 128 bits
      {"340282366920938463463374607431768211454", "340282366920938463463374607431768211455", -1},
      {"a\xD9\xA1", "a1", 1},          // Arabic-Indic one is text, and text follows numbers
      {"a\xD9\xA1", "a\xD9\xA2", -1},  // compared as text
      {"\xC3\x89"
       "clair",
       "\xC3\xA9"
       "clair",
       0},                          // Éclair, éclair
      {"i", "\xC4\xB0", -1},        // İ sorts as i + U+0307: after i ...
      {"\xC4\xB0", "j", -1},        // ... and before j
      {"z", "\xC3\xA9", -1},        // code-point order of the lower-cased text
      {"\xFF", "\xEF\xBF\xBD", 0},  // a malformed byte reads as U+FFFD
  };
  for (const auto& c : cases) EXPECT_EQ(order(c.a, c.b), c.expected) << "'" << c.a << "' vs '" << c.b << "'";
}

TEST(NaturalOrder, IsAStrictWeakOrderingThatSortsStably) {
  std::vector<std::string> names = {"img10", "IMG2", "img2",   "img02",  "",   "b", "a10b", "a9b", "a10a",
                                    "x-1",   "x1",   "Éclair", "éclair", "10", "9", "0009", "a",   "A"};
  // Irreflexive, transitive, with transitive equivalence: what std::sort needs.
  for (const auto& a : names) {
    EXPECT_FALSE(natural_compare(a, a));
    for (const auto& b : names) {
      for (const auto& c : names) {
        if (natural_compare(a, b) && natural_compare(b, c)) {
          EXPECT_TRUE(natural_compare(a, c));
        }
        const bool ab_equal = !natural_compare(a, b) && !natural_compare(b, a);
        const bool bc_equal = !natural_compare(b, c) && !natural_compare(c, b);
        if (ab_equal && bc_equal) {
          EXPECT_TRUE(!natural_compare(a, c) && !natural_compare(c, a));
        }
      }
    }
  }
  std::mt19937 random(7);
  for (int round = 0; round < 5; ++round) {
    std::shuffle(names.begin(), names.end(), random);
    std::sort(names.begin(), names.end(), [](const auto& a, const auto& b) { return natural_compare(a, b); });
    EXPECT_TRUE(
        std::is_sorted(names.begin(), names.end(), [](const auto& a, const auto& b) { return natural_compare(a, b); }));
  }
  EXPECT_EQ(names.front(), "");
}

TEST(WebAddress, Table) {
  struct Case {
    std::string text;
    bool expected;
  };
  const std::vector<Case> cases = {
      {"http://", false},
      {"https://", false},
      {"http://a", true},
      {"https://a", true},
      {"HTTPS://A", true},
      {"HtTp://x", true},
      {"  \t https://example.com \n", true},
      {"\xE2\x80\x83https://x\xE3\x80\x80", true},  // em space before, ideographic space after
      {"https://\xC3\xA9", true},                   // a non-ASCII character counts
      {"https:// ", false},                         // the trailing space is trimmed away
      {"ftp://example.com", false},
      {"http:/example.com", false},
      {"", false},
      {"   ", false},
      {"\xE2\x80\x8Bhttps://x", false},  // zero-width space is not white space
      {"\xC4\xB0https://x", false},      // only ASCII letters are lower-cased
      {"http\xFF://x", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_web_address(c.text), c.expected) << c.text;
}
