/*
 * Decides which rules act on a capture. A rule is active only when it is enabled and named and its
 * condition and action are complete. prepare_rules normalises each domain condition's text once.
 * matching_rules then drops rules already applied, rules out of scope and rules whose target is
 * gone before testing the condition. The capture's source host comes from LazyHost, which works it
 * out on first use.
 */
#include "rules/matching.h"

#include <algorithm>
#include <cmath>

#include "embedded/download_source.h"
#include "text/text_trim.h"
#include "text/unicode_case.h"

namespace glimbra::rules {

namespace {

// Text made only of white space counts as blank.
bool blank(std::string_view text) { return trim_white_space(text).empty(); }

constexpr std::string_view kFinalSigma = "\u03C2";
constexpr std::string_view kSigma = "\u03C3";

// Lower-case text with the final sigma written as the medial one. The needle and the host are both lower-cased
// with the final-sigma rule, but a needle's last word may end inside a word of the host, and a host's word may
// end inside the needle, so the two forms of the letter count as one when one is looked for in the other.
std::string sigma_folded(std::string text) {
  // The two forms are as long in UTF-8, so each is overwritten in place.
  static_assert(kFinalSigma.size() == kSigma.size());
  // Each search restarts at the overwritten position. That spot now holds the medial form, so the
  // loop moves on to the next final sigma.
  for (std::size_t at = text.find(kFinalSigma); at != std::string::npos; at = text.find(kFinalSigma, at)) {
    std::copy(kSigma.begin(), kSigma.end(), text.begin() + static_cast<std::ptrdiff_t>(at));
  }
  return text;
}

}  // namespace

bool condition_complete(const Condition& condition) {
  if (const auto* equals = std::get_if<SourceDomainEquals>(&condition)) return !blank(equals->value);
  if (const auto* contains = std::get_if<SourceDomainContains>(&condition)) return !blank(contains->value);
  // Any nonzero size is complete; a zero threshold also never matches in condition_matches.
  if (const auto* size = std::get_if<FileSizeGreaterThanMb>(&condition)) return size->megabytes != 0;
  return true;
}

bool action_complete(const Action& action) {
  if (const auto* move = std::get_if<MoveToProject>(&action)) return !blank(move->project);
  // A collection id is checked only for emptiness, not trimmed.
  if (const auto* add = std::get_if<AddToCollection>(&action)) return !add->collection.empty();
  if (const auto* tag = std::get_if<AddTag>(&action)) return !blank(tag->tag);
  return true;
}

bool rule_is_active(const Rule& rule) {
  return rule.isEnabled && !blank(rule.name) && condition_complete(rule.condition) && action_complete(rule.action);
}

// The source URL is tried first, then each embedded field and then the download address. The next
// one is tried only when the one before gives no host.
std::optional<std::string> capture_source_host(const index::Capture& capture, std::string_view source_url) {
  if (auto host = embedded::source_host(source_url)) return host;
  if (capture.embedded) {
    if (capture.embedded->hostname) {
      if (auto host = embedded::source_host(*capture.embedded->hostname)) return host;
    }
    if (capture.embedded->page_url) return embedded::source_host(*capture.embedded->page_url);
  }
  if (capture.downloaded_from) return embedded::source_host(*capture.downloaded_from);
  return std::nullopt;
}

bool shape_matches(CaptureShape shape, std::uint32_t width, std::uint32_t height) {
  // The ratio and the bounds are compared in double precision exactly as written, so 95x100 and 105x100 fall
  // between portrait, square and landscape.
  const double ratio = static_cast<double>(width) / static_cast<double>(height);
  // The shapes can overlap. For example, 40x100 has ratio 0.4, so it is both very tall and
  // portrait, and 250x100 has ratio 2.5, so it is both very wide and landscape.
  switch (shape) {
    case CaptureShape::landscape:
      return ratio > 1.05;
    case CaptureShape::portrait:
      return ratio < 0.95;
    case CaptureShape::square:
      return std::abs(ratio - 1.0) <= 0.05;
    case CaptureShape::veryTall:
      return ratio <= 0.4;
    case CaptureShape::veryWide:
      return ratio >= 2.5;
  }
  return false;
}

PreparedCondition prepare_condition(const Condition& condition) {
  PreparedCondition prepared{&condition, std::nullopt};
  if (const auto* equals = std::get_if<SourceDomainEquals>(&condition)) {
    // The wanted domain goes through source_host, the same normalisation capture_source_host
    // applies to the capture side, so equal hosts compare equal as text.
    prepared.domain = embedded::source_host(equals->value);
  } else if (const auto* contains = std::get_if<SourceDomainContains>(&condition)) {
    std::string needle = sigma_folded(unicode::to_lower_words(trim_white_space(contains->value)));
    // A value that trims to nothing leaves domain empty, so the condition matches no capture.
    if (!needle.empty()) prepared.domain = std::move(needle);
  }
  return prepared;
}

bool condition_matches(const Condition& condition, const index::Capture& capture,
                       const std::optional<std::string>& host, bool from_screenshots) {
  return condition_matches(prepare_condition(condition), capture, host, from_screenshots);
}

bool condition_matches(const PreparedCondition& prepared, const index::Capture& capture,
                       const std::optional<std::string>& host, bool from_screenshots) {
  const Condition& condition = *prepared.condition;
  if (std::holds_alternative<SourceDomainEquals>(condition)) {
    return host && prepared.domain && *prepared.domain == *host;
  }
  if (std::holds_alternative<SourceDomainContains>(condition)) {
    if (!host || !prepared.domain) return false;
    // Without a final sigma in the host, folding would not change it, so the raw host is searched
    // and no copy is made.
    if (host->find(kFinalSigma) == std::string::npos) return host->find(*prepared.domain) != std::string::npos;
    return sigma_folded(*host).find(*prepared.domain) != std::string::npos;
  }
  if (std::holds_alternative<IsScreenshot>(condition)) return from_screenshots;
  if (const auto* format = std::get_if<FormatIs>(&condition)) return capture.format == format->format;
  if (const auto* shape = std::get_if<ShapeIs>(&condition)) {
    // A missing or zero dimension never matches, which also keeps shape_matches from dividing by
    // zero.
    if (!capture.pixel_width || !capture.pixel_height || *capture.pixel_width == 0 || *capture.pixel_height == 0) {
      return false;
    }
    return shape_matches(shape->shape, *capture.pixel_width, *capture.pixel_height);
  }
  // After the other checks, file size is the only kind left to test.
  const auto& size = std::get<FileSizeGreaterThanMb>(condition);
  if (size.megabytes == 0) return false;
  // Saturating: a threshold beyond the largest file size is never passed.
  if (size.megabytes > UINT64_MAX / 1000000) return false;
  // The comparison is strict: with a 5 MB threshold (5,000,000 bytes), a file of exactly 5,000,000
  // bytes does not match.
  return capture.file_size > size.megabytes * 1000000;
}

// known_ separates "not yet computed" from "computed and none", so a capture with no host is not
// looked up again.
const std::optional<std::string>& LazyHost::get() {
  if (!known_) {
    host_ = capture_source_host(capture_, url_);
    known_ = true;
  }
  return host_;
}

bool rule_applied(const std::vector<std::string>& applied_ids, std::string_view id) {
  return std::find(applied_ids.begin(), applied_ids.end(), id) != applied_ids.end();
}

std::vector<ActiveRule> prepare_rules(const std::vector<const Rule*>& rules) {
  std::vector<ActiveRule> prepared;
  prepared.reserve(rules.size());
  // Each prepared condition points into its rule's condition, so the rules passed in must outlive
  // the result.
  for (const Rule* rule : rules) prepared.push_back({rule, prepare_condition(rule->condition)});
  return prepared;
}

std::vector<const Rule*> matching_rules(const std::vector<ActiveRule>& active, const index::Capture& capture,
                                        bool from_screenshots, const std::vector<std::string>& applied_ids,
                                        LazyHost& host, const RuleTargets& targets) {
  std::vector<const Rule*> candidates;
  for (const auto& [rule, condition] : active) {
    // The cheap checks come first. The host is read only for a rule that reaches the condition
    // test, and at most once for all such rules.
    if (rule_applied(applied_ids, rule->id)) continue;
    // A capture taken exactly at activeFrom is still in scope; only earlier ones are skipped for a
    // future-only rule.
    if (rule->scope == RuleScope::futureOnly && capture.captured_at < rule->activeFrom) continue;
    // Only moves and collection adds name a target; other actions skip this check.
    if (const auto* move = std::get_if<MoveToProject>(&rule->action)) {
      if (!targets.project_exists(*move)) continue;
    } else if (const auto* add = std::get_if<AddToCollection>(&rule->action)) {
      if (!targets.collection_exists(add->collection)) continue;
    }
    if (condition_matches(condition, capture, host.get(), from_screenshots)) candidates.push_back(rule);
  }
  return candidates;
}

}  // namespace glimbra::rules
