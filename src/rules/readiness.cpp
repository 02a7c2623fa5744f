/*
 * Counts how many captures a rule would act on and shapes the reply as ready, waiting or failed.
 * readiness_captures turns an open library into a part. rules_readiness checks each part's kind
 * first and only then calls count_rule_matches. That function gathers captures from the ready
 * parts, looks up each one's applied-rule ids and source URL in the metadata store in a single
 * locked pass, then tests the rule's condition against each capture.
 */
#include "rules/readiness.h"

#include <vector>

#include "ipc/args.h"
#include "library/library.h"
#include "rules/matching.h"

namespace glimbra::rules {

namespace {

// One capture to test, tagged with its source and given the metadata found for it; capture points
// into a part's snapshot, which the caller's parts keep alive for the whole count.
struct Counted {
  const index::Capture* capture;
  bool from_screenshots;
  bool acted = false;
  std::string source_url;
};

void gather(std::vector<Counted>& list, const ReadinessPart& part, bool from_screenshots) {
  // Parts that are not ready add nothing, so the empty part passed for screenshot-only rules is
  // skipped here.
  if (part.kind != ReadinessPart::Kind::ready || !part.snapshot) return;
  for (const index::Capture& capture : part.snapshot->captures) list.push_back({&capture, from_screenshots, false, {}});
}

Json failed(const char* reason) { return Json{{"status", "failed"}, {"reason", reason}}; }
Json waiting() { return Json{{"status", "waiting"}}; }

}  // namespace

std::optional<ReadinessMode> readiness_mode_from_json(const Json& value, std::string& error) {
  if (!value.is_string()) {
    error = json_type_mismatch(value, "a string");
    return std::nullopt;
  }
  const std::string text = value.get<std::string>();
  // The JSON text "new" maps to the fresh mode.
  if (text == "new") return ReadinessMode::fresh;
  if (text == "edited") return ReadinessMode::edited;
  if (text == "reEnabled") return ReadinessMode::reEnabled;
  error = "unknown variant `" + text + "`, expected one of `new`, `edited`, `reEnabled`";
  return std::nullopt;
}

ReadinessPart readiness_captures(const library::LibraryHandle& handle) {
  library::Library& library = handle.library();
  if (library::library_root_status(library) != platform::FolderStatus::available) {
    return {ReadinessPart::Kind::unavailable, nullptr};
  }
  library::SnapshotPtr snapshot = library::current_index_snapshot(library);
  // A scan in progress counts as waiting even when an older snapshot exists, so no count is taken
  // while the index is changing.
  if (!snapshot || library::library_is_scanning(library)) return {ReadinessPart::Kind::waiting, nullptr};
  return {ReadinessPart::Kind::ready, std::move(snapshot)};
}

ReadinessCount count_rule_matches(const Rule& rule, ReadinessMode mode, const ReadinessPart& glimbra,
                                  const ReadinessPart& screenshots, MetadataStore& metadata) {
  std::vector<Counted> list;
  gather(list, glimbra, false);
  gather(list, screenshots, true);

  // One look at the store for every capture, the file read again first when it could not be read.
  ensure_metadata_loaded(metadata);
  {
    // The lock covers only the lookups; a capture with no record keeps acted false and an empty
    // source URL.
    std::lock_guard lock(metadata.mutex);
    for (Counted& item : list) {
      const auto found = metadata.captures.find(item.capture->id);
      if (found == metadata.captures.end()) continue;
      item.acted = rule_applied(found->second.appliedRuleIDs, rule.id);
      item.source_url = found->second.sourceURL;
    }
  }

  // The condition is prepared once and reused for every capture.
  const PreparedCondition condition = prepare_condition(rule.condition);
  ReadinessCount result;
  for (const Counted& item : list) {
    // For new and re-enabled rules, captures this rule already acted on are left out; an edited
    // rule counts them again.
    if (mode != ReadinessMode::edited && item.acted) continue;
    LazyHost host(*item.capture, item.source_url);
    if (!condition_matches(condition, *item.capture, host.get(), item.from_screenshots)) continue;
    // all counts every match, while count leaves out older captures only when re-enabling a
    // futureOnly rule; e.g. with activeFrom 1000, a capture taken at 900 adds to all but not to
    // count.
    ++result.all;
    const bool before_start = rule.scope == RuleScope::futureOnly && item.capture->captured_at < rule.activeFrom;
    if (mode == ReadinessMode::reEnabled && before_start) continue;
    ++result.count;
  }
  return result;
}

Json rules_readiness(const Rule& rule, ReadinessMode mode, const ReadinessPart& glimbra,
                     const ReadinessPart& screenshots, MetadataStore& metadata) {
  using Kind = ReadinessPart::Kind;
  const ReadinessPart nothing;
  // A screenshot-only condition depends on the Screenshots part alone, so the library's state is
  // not checked and an empty part stands in for its captures.
  if (std::holds_alternative<IsScreenshot>(rule.condition)) {
    if (screenshots.kind == Kind::unavailable) return failed(kScreenshotsUnreadableReason);
    if (screenshots.kind == Kind::waiting) return waiting();
  } else {
    // Other conditions need a connected library, so none fails just like unavailable; library
    // problems are reported before Screenshots problems.
    if (glimbra.kind == Kind::unavailable || glimbra.kind == Kind::none) return failed(kLibraryUnreadableReason);
    if (glimbra.kind == Kind::waiting) return waiting();
    if (screenshots.kind == Kind::unavailable) return failed(kScreenshotsUnreadableReason);
    if (screenshots.kind == Kind::waiting) return waiting();
  }
  const bool screenshots_only = std::holds_alternative<IsScreenshot>(rule.condition);
  const ReadinessCount counted =
      count_rule_matches(rule, mode, screenshots_only ? nothing : glimbra, screenshots, metadata);
  return Json{{"status", "ready"}, {"count", counted.count}, {"all", counted.all}};
}

}  // namespace glimbra::rules
