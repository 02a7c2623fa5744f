/*
 * Checks how command arguments are read and how call text is bounded. CommandArgs reads typed
 * values by key from a JSON object and keeps only the first failure. Each failure message names
 * the key and the command and then gives serde-style detail. `parse_call_text` refuses text past a
 * byte size, a nesting depth, or a key count per object or in total, and says which bound was
 * broken. `top_level_text` takes one top-level string field without checking those bounds.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ipc/args.h"
#include "ipc/call_text.h"

using namespace glimbra;

namespace {

// Reads one argument of the named kind from `args` and gives the value as JSON, or the error text.
std::string read_one(const std::string& kind, const Json& args) {
  // Runs one reader by kind. The optional readers map an absent value to the string "absent", so
  // it cannot be confused with null, false or zero. After any failed read, the error text is
  // returned instead of the value.
  CommandArgs read("some_command", args);
  Json value;
  if (kind == "text") value = read.text("k");
  if (kind == "optional text") {
    const auto text = read.optional_text("k");
    value = text ? Json(*text) : Json("absent");
  }
  if (kind == "boolean") value = read.boolean("k");
  if (kind == "optional boolean") {
    const auto flag = read.optional_boolean("k");
    value = flag ? Json(*flag) : Json("absent");
  }
  if (kind == "texts") value = read.texts("k");
  if (kind == "optional number") {
    const auto number = read.optional_number("k");
    value = number ? Json(*number) : Json("absent");
  }
  return read.ok() ? value.dump() : read.error();
}

}  // namespace

TEST(CommandArgs, KindsTable) {
  // Every failure starts with this prefix naming the key and the command. A missing key adds the
  // "missing required key" detail.
  const std::string invalid = "invalid args `k` for command `some_command`: ";
  const std::string missing = invalid + "command some_command missing required key k";
  struct Case {
    std::string kind;
    Json args;
    std::string result;
  };
  // Null arguments count as a missing key. For the optional kinds a null value counts as absent.
  // Numbers must fit u32: 4294967295 passes, while 4294967296, -1 and the float 2.0 are refused.
  const std::vector<Case> cases = {
      {"text", {{"k", "v"}, {"other", 1}}, "\"v\""},
      {"text", Json::object(), missing},
      {"text", nullptr, missing},
      {"text", {{"k", nullptr}}, invalid + "invalid type: null, expected a string"},
      {"text", {{"k", 1.5}}, invalid + "invalid type: floating point `1.5`, expected a string"},
      {"optional text", Json::object(), "\"absent\""},
      {"optional text", {{"k", nullptr}}, "\"absent\""},
      {"optional text", {{"k", false}}, invalid + "invalid type: boolean `false`, expected a string"},
      {"boolean", {{"k", true}}, "true"},
      {"boolean", {{"k", "true"}}, invalid + "invalid type: string \"true\", expected a boolean"},
      {"boolean", Json::object(), missing},
      {"optional boolean", {{"k", nullptr}}, "\"absent\""},
      {"optional boolean", {{"k", 0}}, invalid + "invalid type: integer `0`, expected a boolean"},
      {"texts", {{"k", {"a", "b"}}}, R"(["a","b"])"},
      {"texts", {{"k", {"a", nullptr}}}, invalid + "invalid type: null, expected a string"},
      {"texts", {{"k", {{"a", 1}}}}, invalid + "invalid type: map, expected a sequence"},
      {"optional number", {{"k", 4294967295u}}, "4294967295"},
      {"optional number", {{"k", nullptr}}, "\"absent\""},
      {"optional number", {{"k", 4294967296u}}, invalid + "invalid value: integer `4294967296`, expected u32"},
      {"optional number", {{"k", -1}}, invalid + "invalid value: integer `-1`, expected u32"},
      {"optional number", {{"k", 2.0}}, invalid + "invalid type: floating point `2.0`, expected u32"},
  };
  for (const auto& c : cases) EXPECT_EQ(read_one(c.kind, c.args), c.result) << c.kind << " " << c.args.dump();
}

TEST(CommandArgs, FirstFailureWins) {
  // "a" is missing and "b" holds a number where text is wanted. The error keeps the message for
  // "a", the first failure.
  const Json args = {{"b", 1}};
  CommandArgs read("some_command", args);
  read.text("a");
  read.text("b");
  EXPECT_EQ(read.error(), "invalid args `a` for command `some_command`: command some_command missing required key a");
  EXPECT_FALSE(read.failure().ok);
}

namespace {

// `{"k0":0,"k1":0,...}` with `count` keys.
std::string object_of_keys(std::size_t count) {
  // For example, a count of 2 gives {"k0":0,"k1":0}, and 0 gives {}.
  std::string text = "{";
  for (std::size_t i = 0; i < count; ++i) text += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":0";
  return text + "}";
}

// Depth counts bracket pairs: 2 gives "[[]]".
std::string nested_arrays(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

}  // namespace

TEST(CallText, BoundsTable) {
  const std::string too_many_keys = "the arguments hold more than 100000 keys in one object or 1000000 in all";
  // Eleven objects of 99,000 keys: each within the object bound, together past the total one.
  std::string many_objects = "[";
  // Each object has 99,000 keys, within the 100,000 bound, but the eleven together hold 1,089,000,
  // past the 1,000,000 total.
  for (int i = 0; i < 11; ++i) many_objects += (i ? "," : "") + object_of_keys(99'000);
  many_objects += "]";
  struct Case {
    std::string name;
    std::string text;
    bool read;
    std::string broken_bound;
  };
  // Each bound is checked at its edge: kMaxCallObjectKeys keys pass and one more fails, 64 levels
  // pass and 65 fail. A string of kMaxCallBytes letters plus its two quotes is past the size
  // bound. Text that is not JSON, or that has something after the value, fails with an empty
  // `broken_bound`, which tells it apart from a broken bound.
  const std::vector<Case> cases = {
      {"an ordinary call", R"({"id":"a","metadata":{"tags":["x"],"viewport":{"w":1}}})", true, ""},
      {"as many keys as one object may hold", object_of_keys(kMaxCallObjectKeys), true, ""},
      {"one key more", object_of_keys(kMaxCallObjectKeys + 1), false, too_many_keys},
      {"more keys in all than a call may hold", many_objects, false, too_many_keys},
      {"64 levels", nested_arrays(64), true, ""},
      {"65 levels", nested_arrays(65), false, "the arguments nest more than 64 levels deep"},
      {"larger than 16 MiB", "\"" + std::string(kMaxCallBytes, 'a') + "\"", false,
       "the arguments are larger than 16 MiB"},
      {"not JSON", "{not json", false, ""},
      {"text after the value", "{} {}", false, ""},
  };
  for (const Case& c : cases) {
    const CallText call = parse_call_text(c.text);
    EXPECT_EQ(call.value.has_value(), c.read) << c.name;
    EXPECT_EQ(call.broken_bound, c.broken_bound) << c.name;
  }
  EXPECT_EQ(call_bound_error("metadata_set", "why"), "invalid args for command `metadata_set`: why");
}

TEST(CallText, ARepeatedKeyKeepsItsLastValueInItsFirstPlace) {
  // The second "a" overwrites the value, 3, but the key stays before "b".
  const CallText call = parse_call_text(R"({"a":1,"b":2,"a":3})");
  ASSERT_TRUE(call.value);
  EXPECT_EQ(call.value->dump(), R"({"a":3,"b":2})");
}

TEST(CallText, TheCommandNameIsFoundWithoutReadingTheRest) {
  // The args hold one key more than an object may, yet "cmd" is still found. A "cmd" nested in
  // args is ignored. A number, an array at the top or a cut-off text gives nothing.
  const std::string huge_args = object_of_keys(kMaxCallObjectKeys + 1);
  EXPECT_EQ(top_level_text(R"({"cmd":"ping","args":)" + huge_args + "}", "cmd"), "ping");
  EXPECT_EQ(top_level_text(R"({"args":{"cmd":"inner"},"cmd":"outer"})", "cmd"), "outer");
  EXPECT_EQ(top_level_text(R"({"cmd":7})", "cmd"), std::nullopt);
  EXPECT_EQ(top_level_text(R"(["cmd","ping"])", "cmd"), std::nullopt);
  EXPECT_EQ(top_level_text("{\"cmd\":", "cmd"), std::nullopt);
}

TEST(CommandArgs, EveryKeyOfALargeObjectIsFound) {
  // This is the largest object the bound allows. Its first and last keys are found. A key past
  // them reads as absent and leaves the reader without an error.
  CallText call = parse_call_text(object_of_keys(kMaxCallObjectKeys));
  ASSERT_TRUE(call.value);
  CommandArgs read("some_command", *call.value);
  EXPECT_EQ(read.optional_number("k0"), 0u);
  EXPECT_EQ(read.optional_number("k99999"), 0u);
  EXPECT_EQ(read.optional_number("k100000"), std::nullopt);
  EXPECT_TRUE(read.ok());
}
