// A rule: one condition that a capture must pass and one action done to it, with its single JSON form (the
// rules file and the page use the same) and its strict reader.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "base/json.h"
#include "index/capture_format.h"

namespace glimbra::rules {

enum class RuleScope : std::uint8_t { existingAndFuture, futureOnly };

enum class CaptureShape : std::uint8_t { landscape, portrait, square, veryTall, veryWide };

struct SourceDomainEquals {
  std::string value;
  bool operator==(const SourceDomainEquals&) const = default;
};
struct SourceDomainContains {
  std::string value;
  bool operator==(const SourceDomainContains&) const = default;
};
struct IsScreenshot {
  bool operator==(const IsScreenshot&) const = default;
};
struct FormatIs {
  index::CaptureFormat format = index::CaptureFormat::png;
  bool operator==(const FormatIs&) const = default;
};
struct ShapeIs {
  CaptureShape shape = CaptureShape::landscape;
  bool operator==(const ShapeIs&) const = default;
};
struct FileSizeGreaterThanMb {
  std::uint64_t megabytes = 0;
  bool operator==(const FileSizeGreaterThanMb&) const = default;
};

using Condition =
    std::variant<SourceDomainEquals, SourceDomainContains, IsScreenshot, FormatIs, ShapeIs, FileSizeGreaterThanMb>;

struct MoveToProject {
  std::string project;                   // the project's folder name
  std::optional<std::string> projectId;  // the project's id, when known
  bool operator==(const MoveToProject&) const = default;
};
struct AddToCollection {
  std::string collection;  // a collection id
  bool operator==(const AddToCollection&) const = default;
};
struct AddTag {
  std::string tag;
  bool operator==(const AddTag&) const = default;
};
struct Favourite {
  bool operator==(const Favourite&) const = default;
};

using Action = std::variant<MoveToProject, AddToCollection, AddTag, Favourite>;

struct Rule {
  std::string id;
  std::string name;
  bool isEnabled = false;
  Condition condition;
  Action action;
  std::int64_t createdAt = 0;
  std::uint64_t appliedCount = 0;
  RuleScope scope = RuleScope::existingAndFuture;
  std::int64_t activeFrom = 0;
  bool operator==(const Rule&) const = default;
};

// The "kind" texts, as the JSON form writes them.
const char* condition_kind(const Condition& condition);
const char* action_kind(const Action& action);

// Readers that judge types, not meaning: a missing required key, a value of another JSON type, a number
// with a fraction or out of range, an unknown kind or enumeration text, or null (except for "projectId")
// rejects the record, with the reason in `error`. Unknown keys are ignored.
std::optional<Condition> condition_from_json(const Json& value, std::string& error);
std::optional<Action> action_from_json(const Json& value, std::string& error);
std::optional<Rule> rule_from_json(const Json& value, std::string& error);

// All nine keys in their fixed order; "projectId" only when present.
Json condition_to_json(const Condition& condition);
Json action_to_json(const Action& action);
Json rule_to_json(const Rule& rule);

}  // namespace glimbra::rules
