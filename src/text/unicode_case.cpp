/*
 * Lower-cases UTF-8 by decoding each code point and looking it up in sorted tables of mappings and
 * character properties, with an ASCII fast path. to_lower maps each character alone.
 * to_lower_words decodes the whole text first so that the final-sigma test can look at the
 * characters on both sides of a sigma.
 */
#include "text/unicode_case.h"

#include <algorithm>
#include <vector>

#include "text/unicode_data.h"
#include "text/utf8.h"

namespace glimbra::unicode {

namespace {

using unicode_data::CodePointRange;

bool in_ranges(const CodePointRange* ranges, std::size_t size, char32_t cp) {
  const CodePointRange* end = ranges + size;
  const CodePointRange* it =
      std::upper_bound(ranges, end, cp, [](char32_t value, const CodePointRange& r) { return value < r.first; });
  // The ranges must be sorted by first: upper_bound finds the first range that starts after cp, so
  // cp is inside only if it falls within the range before. With ranges [9,13] and [32,32], cp 11
  // lands before [32,32], and 11 <= 13 holds.
  return it != ranges && cp <= (it - 1)->last;
}

constexpr char32_t kCapitalSigma = 0x03A3;
constexpr char32_t kFinalSigma = 0x03C2;

std::vector<char32_t> decode_all(std::string_view text) {
  std::vector<char32_t> out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) out.push_back(utf8::decode_next(text, pos));
  return out;
}

// The Final_Sigma condition: a cased letter comes before the sigma (case-ignorable characters may stand
// between) and none comes after it in the same way.
bool ends_word(const std::vector<char32_t>& chars, std::size_t index) {
  bool cased_before = false;
  // Walks back past case-ignorable characters; the first other character decides, and reaching the
  // start of the text means no cased letter.
  for (std::size_t i = index; i-- > 0;) {
    if (is_cased(chars[i])) {
      cased_before = true;
      break;
    }
    if (!is_case_ignorable(chars[i])) break;
  }
  if (!cased_before) return false;
  for (std::size_t i = index + 1; i < chars.size(); ++i) {
    if (is_cased(chars[i])) return false;
    // The first character after the sigma that is neither ignorable nor cased ends the word, as
    // does the end of the text.
    if (!is_case_ignorable(chars[i])) return true;
  }
  return true;
}

}  // namespace

void append_lower(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp >= 'A' && cp <= 'Z' ? cp + 32 : cp));
    return;
  }
  using unicode_data::kLowerMappings;
  const auto* end = kLowerMappings + unicode_data::kLowerMappings_size;
  const auto* it = std::lower_bound(kLowerMappings, end, cp, [](const unicode_data::LowerMapping& m, char32_t value) {
    return m.code_point < value;
  });
  // lower_bound needs kLowerMappings sorted by code point; a code point with no entry is written
  // back unchanged.
  if (it == end || it->code_point != cp) {
    utf8::append(out, cp);
    return;
  }
  for (std::uint8_t i = 0; i < it->length; ++i) utf8::append(out, it->lower[i]);
}

std::string to_lower(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) append_lower(out, utf8::decode_next(text, pos));
  return out;
}

std::string to_lower_words(std::string_view text) {
  const std::vector<char32_t> chars = decode_all(text);
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < chars.size(); ++i) {
    if (chars[i] == kCapitalSigma && ends_word(chars, i)) {
      utf8::append(out, kFinalSigma);
    } else {
      append_lower(out, chars[i]);
    }
  }
  return out;
}

bool is_white_space(char32_t cp) { return in_ranges(unicode_data::kWhiteSpace, unicode_data::kWhiteSpace_size, cp); }
bool is_cased(char32_t cp) { return in_ranges(unicode_data::kCased, unicode_data::kCased_size, cp); }
bool is_case_ignorable(char32_t cp) {
  return in_ranges(unicode_data::kCaseIgnorable, unicode_data::kCaseIgnorable_size, cp);
}

}  // namespace glimbra::unicode
