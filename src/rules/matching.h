// When a rule acts on a capture: the active-rule test, the source host that the domain conditions compare,
// the condition test and the candidate test. Shared by the rules run and the readiness count.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "index/capture_record.h"
#include "rules/rule.h"

namespace glimbra::rules {

// Enabled, named, and with a complete condition and action.
bool rule_is_active(const Rule& rule);

// Whether the condition or the action has every field it needs to act (blank texts count as missing,
// except a collection id, which is taken as it is).
bool condition_complete(const Condition& condition);
bool action_complete(const Action& action);

// The host of the capture's source: the record's sourceURL, else the embedded host name, else the
// embedded page address, else the download address; lower-cased, without "www.".
std::optional<std::string> capture_source_host(const index::Capture& capture, std::string_view source_url);

bool shape_matches(CaptureShape shape, std::uint32_t width, std::uint32_t height);

bool condition_matches(const Condition& condition, const index::Capture& capture,
                       const std::optional<std::string>& host, bool from_screenshots);

// A condition made ready to be tested against many captures: the text of a domain condition is normalised once,
// not once per capture.
struct PreparedCondition {
  const Condition* condition = nullptr;
  // The host a "sourceDomainEquals" wants or the lower-cased text a "sourceDomainContains" looks for; none when
  // the text gives none, so the condition holds for no capture.
  std::optional<std::string> domain;
};

PreparedCondition prepare_condition(const Condition& condition);

bool condition_matches(const PreparedCondition& prepared, const index::Capture& capture,
                       const std::optional<std::string>& host, bool from_screenshots);

// An active rule with its condition prepared; the rule must outlive it.
struct ActiveRule {
  const Rule* rule;
  PreparedCondition condition;
};

std::vector<ActiveRule> prepare_rules(const std::vector<const Rule*>& rules);

// The targets a run knows of: whether an action's project or collection exists.
struct RuleTargets {
  std::function<bool(const MoveToProject&)> project_exists;
  std::function<bool(const std::string& collection_id)> collection_exists;
};

// The host of one capture, computed the first time a condition asks for it.
class LazyHost {
 public:
  LazyHost(const index::Capture& capture, std::string_view source_url) : capture_(capture), url_(source_url) {}
  const std::optional<std::string>& get();

 private:
  const index::Capture& capture_;
  std::string_view url_;
  bool known_ = false;
  std::optional<std::string> host_;
};

// Whether the capture's applied rule ids hold `id`.
bool rule_applied(const std::vector<std::string>& applied_ids, std::string_view id);

// The active rules (in order) that are candidates for the capture: not acted on yet, in scope, their target
// present and their condition true.
std::vector<const Rule*> matching_rules(const std::vector<ActiveRule>& active, const index::Capture& capture,
                                        bool from_screenshots, const std::vector<std::string>& applied_ids,
                                        LazyHost& host, const RuleTargets& targets);

}  // namespace glimbra::rules
