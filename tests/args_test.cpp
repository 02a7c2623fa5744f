#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ipc/args.h"

using namespace glimbra;

namespace {

// Reads one argument of the named kind from `args` and gives the value as JSON, or the error text.
std::string read_one(const std::string& kind, const Json& args) {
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
  const std::string invalid = "invalid args `k` for command `some_command`: ";
  const std::string missing = invalid + "command some_command missing required key k";
  struct Case {
    std::string kind;
    Json args;
    std::string result;
  };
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
  const Json args = {{"b", 1}};
  CommandArgs read("some_command", args);
  read.text("a");
  read.text("b");
  EXPECT_EQ(read.error(), "invalid args `a` for command `some_command`: command some_command missing required key a");
  EXPECT_FALSE(read.failure().ok);
}
