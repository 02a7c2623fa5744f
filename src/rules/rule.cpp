/*
 * Reads and writes rules in their JSON form. Each reader builds a FieldReader over one object.
 * After the first failure its methods return empty values, so a parser can read every field in
 * sequence and check ok() once, with only the first message kept in the caller's string.
 * Enumeration fields go through small text tables that serve both reading and writing. The writers
 * emit the kind text chosen by the variant's index, followed by that alternative's own fields.
 */
#include "rules/rule.h"

#include <array>
#include <limits>
#include <string_view>
#include <utility>

#include "ipc/args.h"

namespace glimbra::rules {

namespace {

// Each table maps JSON text to an enumeration value; choice searches it by text and text_of
// searches it by value.
constexpr std::array<std::pair<std::string_view, index::CaptureFormat>, 3> kFormats{
    {{"png", index::CaptureFormat::png}, {"jpeg", index::CaptureFormat::jpeg}, {"pdf", index::CaptureFormat::pdf}}};
constexpr std::array<std::pair<std::string_view, CaptureShape>, 5> kShapes{{{"landscape", CaptureShape::landscape},
                                                                            {"portrait", CaptureShape::portrait},
                                                                            {"square", CaptureShape::square},
                                                                            {"veryTall", CaptureShape::veryTall},
                                                                            {"veryWide", CaptureShape::veryWide}}};
constexpr std::array<std::pair<std::string_view, RuleScope>, 2> kScopes{
    {{"existingAndFuture", RuleScope::existingAndFuture}, {"futureOnly", RuleScope::futureOnly}}};

template <class T, std::size_t N>
std::string_view text_of(const std::array<std::pair<std::string_view, T>, N>& table, T value) {
  for (const auto& [text, entry] : table) {
    if (entry == value) return text;
  }
  // A value absent from the table writes as the first entry's text.
  return table.front().first;
}

// Reads the fields of one JSON object; the first failure is kept and later reads give empty values.
class FieldReader {
 public:
  FieldReader(const Json& value, std::string& error) : value_(value), error_(error) {
    // A non-object fails at once, so every later read on this reader returns an empty value.
    if (!value.is_object()) fail(json_type_mismatch(value, "a map"));
  }

  bool ok() const { return ok_; }

  std::string text(std::string_view key) {
    const Json* found = required(key);
    if (found == nullptr) return {};
    if (!found->is_string()) return fail_type(key, *found, "a string"), std::string{};
    return found->get<std::string>();
  }

  // An absent or null key gives none without failing; any other non-string value fails.
  std::optional<std::string> optional_text(std::string_view key) {
    if (!ok_) return std::nullopt;
    const auto found = value_.find(key);
    if (found == value_.end() || found->is_null()) return std::nullopt;
    if (!found->is_string()) return fail_type(key, *found, "a string"), std::nullopt;
    return found->get<std::string>();
  }

  bool boolean(std::string_view key) {
    const Json* found = required(key);
    if (found == nullptr) return false;
    if (!found->is_boolean()) return fail_type(key, *found, "a boolean"), false;
    return found->get<bool>();
  }

  std::int64_t signed_number(std::string_view key) {
    const Json* found = required(key);
    if (found == nullptr) return 0;
    // Unsigned JSON numbers are accepted only up to INT64_MAX, so 9223372036854775808 fails;
    // floating values match neither branch and fail as well.
    if (found->is_number_unsigned() &&
        found->get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return found->get<std::int64_t>();
    }
    if (found->is_number_integer() && !found->is_number_unsigned()) return found->get<std::int64_t>();
    return fail_type(key, *found, "i64"), 0;
  }

  std::uint64_t unsigned_number(std::string_view key, std::optional<std::uint64_t> absent = std::nullopt) {
    // With a default given, only a missing key yields it; a present null or a value of the wrong
    // type still fails.
    if (absent && ok_ && !value_.contains(key)) return *absent;
    const Json* found = required(key);
    if (found == nullptr) return 0;
    // A value built in memory may hold a non-negative count as a signed number.
    const bool unsigned_value =
        found->is_number_unsigned() || (found->is_number_integer() && found->get<std::int64_t>() >= 0);
    // Negative integers and floating values fail here.
    if (!unsigned_value) return fail_type(key, *found, "u64"), 0;
    return found->get<std::uint64_t>();
  }

  template <class T, std::size_t N>
  T choice(std::string_view key, const std::array<std::pair<std::string_view, T>, N>& table,
           std::optional<T> absent = std::nullopt) {
    // Same default handling as unsigned_number: only an absent key takes the default.
    if (absent && ok_ && !value_.contains(key)) return *absent;
    const std::string name = text(key);
    // When text failed, the table's first value is returned as a filler; finished discards it
    // because ok() is false.
    if (!ok_) return table.front().second;
    for (const auto& [text, entry] : table) {
      if (text == name) return entry;
    }
    // Table texts must match exactly, including case; e.g. "PNG" is an unknown variant.
    fail("unknown variant `" + name + "` for `" + std::string(key) + "`");
    return table.front().second;
  }

  const Json* required(std::string_view key) {
    if (!ok_) return nullptr;
    const auto found = value_.find(key);
    // A missing key fails with its name in the message and returns null to the caller.
    if (found == value_.end()) return fail("missing field `" + std::string(key) + "`"), nullptr;
    return &*found;
  }

  void fail(std::string message) {
    // Only the first message is kept, so the error names the earliest problem in read order.
    if (!ok_) return;
    ok_ = false;
    error_ = std::move(message);
  }

 private:
  void fail_type(std::string_view key, const Json& found, std::string_view expected) {
    fail(std::string("`").append(key).append("`: ").append(json_type_mismatch(found, expected)));
  }

  const Json& value_;
  std::string& error_;
  bool ok_ = true;
};

template <class T>
std::optional<T> finished(const FieldReader& read, T value) {
  // A record in which any read failed comes back as none, so partly read values do not leave this
  // function.
  if (!read.ok()) return std::nullopt;
  return value;
}

}  // namespace

const char* condition_kind(const Condition& condition) {
  constexpr std::array<const char*, 6> kinds{
      "sourceDomainEquals", "sourceDomainContains", "isScreenshot", "formatIs", "shapeIs", "fileSizeGreaterThanMB"};
  // Indexed by the variant's index, so this array's order must follow the order of Condition's
  // alternatives; action_kind relies on the same rule for Action.
  return kinds[condition.index()];
}

const char* action_kind(const Action& action) {
  constexpr std::array<const char*, 4> kinds{"moveToProject", "addToCollection", "addTag", "favourite"};
  return kinds[action.index()];
}

std::optional<Condition> condition_from_json(const Json& value, std::string& error) {
  FieldReader read(value, error);
  const std::string kind = read.text("kind");
  // Returning here keeps the reader's message, e.g. "missing field `kind`", instead of an
  // unknown-kind one.
  if (!read.ok()) return std::nullopt;
  if (kind == "sourceDomainEquals") return finished<Condition>(read, SourceDomainEquals{read.text("value")});
  if (kind == "sourceDomainContains") return finished<Condition>(read, SourceDomainContains{read.text("value")});
  // Kinds without fields return directly; their objects need no more keys.
  if (kind == "isScreenshot") return Condition{IsScreenshot{}};
  if (kind == "formatIs") return finished<Condition>(read, FormatIs{read.choice("format", kFormats)});
  if (kind == "shapeIs") return finished<Condition>(read, ShapeIs{read.choice("shape", kShapes)});
  if (kind == "fileSizeGreaterThanMB") {
    return finished<Condition>(read, FileSizeGreaterThanMb{read.unsigned_number("megabytes")});
  }
  // An unknown kind sets the error directly, since the reader itself has not failed.
  error = "unknown condition kind `" + kind + "`";
  return std::nullopt;
}

std::optional<Action> action_from_json(const Json& value, std::string& error) {
  FieldReader read(value, error);
  const std::string kind = read.text("kind");
  if (!read.ok()) return std::nullopt;
  if (kind == "moveToProject") {
    MoveToProject move;
    move.project = read.text("project");
    // projectId may be absent or null; only another type fails the action.
    move.projectId = read.optional_text("projectId");
    return finished<Action>(read, std::move(move));
  }
  if (kind == "addToCollection") return finished<Action>(read, AddToCollection{read.text("collection")});
  if (kind == "addTag") return finished<Action>(read, AddTag{read.text("tag")});
  if (kind == "favourite") return Action{Favourite{}};
  error = "unknown action kind `" + kind + "`";
  return std::nullopt;
}

std::optional<Rule> rule_from_json(const Json& value, std::string& error) {
  FieldReader read(value, error);
  Rule rule;
  rule.id = read.text("id");
  rule.name = read.text("name");
  rule.isEnabled = read.boolean("isEnabled");
  // The nested object is parsed into its own error string and then failed with a field prefix,
  // e.g. "`condition`: missing field `kind`". When an earlier field already failed, required
  // returns null and the nested object is not read.
  if (const Json* condition = read.required("condition")) {
    std::string reason;
    if (auto parsed = condition_from_json(*condition, reason)) {
      rule.condition = std::move(*parsed);
    } else {
      read.fail("`condition`: " + reason);
    }
  }
  if (const Json* action = read.required("action")) {
    std::string reason;
    if (auto parsed = action_from_json(*action, reason)) {
      rule.action = std::move(*parsed);
    } else {
      read.fail("`action`: " + reason);
    }
  }
  rule.createdAt = read.signed_number("createdAt");
  // appliedCount and scope take defaults when their keys are absent, while createdAt and
  // activeFrom are required.
  rule.appliedCount = read.unsigned_number("appliedCount", 0);
  rule.scope = read.choice<RuleScope>("scope", kScopes, RuleScope::existingAndFuture);
  rule.activeFrom = read.signed_number("activeFrom");
  return finished(read, std::move(rule));
}

Json condition_to_json(const Condition& condition) {
  // The kind is written first; IsScreenshot and Favourite add no other keys.
  Json json = {{"kind", condition_kind(condition)}};
  std::visit(
      [&json](const auto& c) {
        using T = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<T, SourceDomainEquals> || std::is_same_v<T, SourceDomainContains>) {
          json["value"] = c.value;
        } else if constexpr (std::is_same_v<T, FormatIs>) {
          // The format and shape are written through the same tables the reader uses.
          json["format"] = std::string(text_of(kFormats, c.format));
        } else if constexpr (std::is_same_v<T, ShapeIs>) {
          json["shape"] = std::string(text_of(kShapes, c.shape));
        } else if constexpr (std::is_same_v<T, FileSizeGreaterThanMb>) {
          json["megabytes"] = c.megabytes;
        }
      },
      condition);
  return json;
}

Json action_to_json(const Action& action) {
  Json json = {{"kind", action_kind(action)}};
  std::visit(
      [&json](const auto& a) {
        using T = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<T, MoveToProject>) {
          json["project"] = a.project;
          // The projectId key is written only when an id is set, so an id-less action reads back
          // with none.
          if (a.projectId) json["projectId"] = *a.projectId;
        } else if constexpr (std::is_same_v<T, AddToCollection>) {
          json["collection"] = a.collection;
        } else if constexpr (std::is_same_v<T, AddTag>) {
          json["tag"] = a.tag;
        }
      },
      action);
  return json;
}

// Every Rule field is written under the key rule_from_json reads, so a written rule reads back
// equal whenever its enumeration values appear in the tables.
Json rule_to_json(const Rule& rule) {
  Json json = Json::object();
  json["id"] = rule.id;
  json["name"] = rule.name;
  json["isEnabled"] = rule.isEnabled;
  json["condition"] = condition_to_json(rule.condition);
  json["action"] = action_to_json(rule.action);
  json["createdAt"] = rule.createdAt;
  json["appliedCount"] = rule.appliedCount;
  json["scope"] = std::string(text_of(kScopes, rule.scope));
  json["activeFrom"] = rule.activeFrom;
  return json;
}

}  // namespace glimbra::rules
