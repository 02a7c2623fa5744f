// The command table and its dispatch: argument reading by kind over every command, unknown names, and
// where the bodies run.
#include <gtest/gtest.h>
#include <pthread.h>

#include <condition_variable>
#include <map>
#include <set>

#include "ipc/command_table.h"
#include "ipc/dispatch.h"
#include "platform/file_calls.h"
#include "program/app.h"
#include "program/program_commands.h"
#include "support/fake_app.h"
#include "support/file_faults.h"
#include "support/generated_golden.h"
#include "support/program_folders.h"
#include "support/wait.h"

namespace glimbra {
namespace {

using testing::call_command;
using testing::FakeApp;

// Each test gets a fresh FakeApp whose program is set up by setup_app, with false as its last
// argument, on top of the folders ProgramFoldersTest prepares.
class DispatchTest : public testing::ProgramFoldersTest {
 protected:
  void SetUp() override {
    ProgramFoldersTest::SetUp();
    app_ = std::make_unique<FakeApp>();
    // setup_app reports failure as an optional error, so nullopt means success; ASSERT stops SetUp
    // if it fails.
    ASSERT_EQ(setup_app(app_->program, *app_, false), std::nullopt);
  }
  void TearDown() override {
    // The app is released before the base TearDown, so it goes away while the folders it was set
    // up with still exist.
    app_.reset();
    ProgramFoldersTest::TearDown();
  }

  std::unique_ptr<FakeApp> app_;
};

// Builds the exact sentence dispatch returns when an argument fails to read. With an empty reason
// it is the prefix that the record and ordering checks match with rfind(..., 0) == 0.
std::string invalid(const std::string& key, const std::string& command, const std::string& reason) {
  return "invalid args `" + key + "` for command `" + command + "`: " + reason;
}

// Nested inside invalid() for a required key that is absent. For example, a missing name on
// collection_create reads "invalid args `name` for command `collection_create`: command
// collection_create missing required key name".
std::string missing_key_text(const std::string& command, const std::string& key) {
  return "command " + command + " missing required key " + key;
}

// A value each kind accepts; records take a value their owner's reader accepts.
Json valid_value(std::string_view command, const ArgSpec& arg) {
  // Text arguments get "x", except appearance, which gets "dark" because set_appearance accepts
  // only three names (see the test below).
  switch (arg.kind) {
    case ArgKind::text:
    case ArgKind::optional_text:
      return arg.key == "appearance" ? "dark" : "x";
    case ArgKind::boolean:
    case ArgKind::optional_boolean:
      return false;
    case ArgKind::texts:
      return Json::array();
    case ArgKind::optional_number:
      return 1;
    case ArgKind::record:
      // Record readers differ per command: metadata_set accepts an empty object, and
      // metadata_set_many accepts an empty array.
      if (command == "metadata_set") return Json::object();
      if (command == "metadata_set_many") return Json::array();
      if (arg.key == "rule") {
        return Json::parse(R"({"id":"r1","name":"Shots","isEnabled":true,"condition":{"kind":"isScreenshot"},
          "action":{"kind":"favourite"},"createdAt":1,"activeFrom":1})");
      }
      // The mode of rules_readiness is declared as a record, yet its reader takes a plain string.
      if (command == "rules_readiness" && arg.key == "mode") return "new";
      if (arg.key == "event") return Json::parse(R"({"name":"screen_viewed","props":{"screen":"recents"}})");
      if (arg.key == "context") {
        return Json::parse(R"({"locale":"en","language":"en","viewMode":"grid","sort":"newest","inspector":false})");
      }
      // A record key not covered here is flagged as a test failure, rather than quietly sending
      // null and blaming dispatch.
      ADD_FAILURE() << "no valid value for the record " << arg.key << " of " << command;
      return nullptr;
  }
  return nullptr;
}

Json valid_args(const CommandSpec& command) {
  // Each argument gets a value its reader accepts, so when one key is later removed or spoiled,
  // any argument-reading error can only come from that key.
  Json args = Json::object();
  for (const ArgSpec& arg : command.args) args[std::string(arg.key)] = valid_value(command.name, arg);
  return args;
}

// Only these three kinds may be absent or null; record, texts, text and boolean are all required.
bool optional_kind(ArgKind kind) {
  return kind == ArgKind::optional_text || kind == ArgKind::optional_boolean || kind == ArgKind::optional_number;
}

// Values of the wrong JSON type for each kind, with the reader's description of the mismatch (records are
// described by their own reader, so only the prefix is checked for them).
std::vector<std::pair<Json, std::string>> wrong_values(ArgKind kind) {
  // The strings are the reader's exact wording. Required text and boolean also refuse null, while
  // the optional kinds accept null, so for them only a value of the wrong type is listed. For
  // texts, both a non-array and an array holding a non-string element fail.
  switch (kind) {
    case ArgKind::text:
      return {{7, "invalid type: integer `7`, expected a string"}, {nullptr, "invalid type: null, expected a string"}};
    case ArgKind::optional_text:
      return {{true, "invalid type: boolean `true`, expected a string"}};
    case ArgKind::boolean:
      return {{"yes", "invalid type: string \"yes\", expected a boolean"},
              {nullptr, "invalid type: null, expected a boolean"}};
    case ArgKind::optional_boolean:
      return {{"no", "invalid type: string \"no\", expected a boolean"}};
    case ArgKind::texts:
      return {{"a", "invalid type: string \"a\", expected a sequence"},
              {Json::array({"a", 1}), "invalid type: integer `1`, expected a string"}};
    case ArgKind::optional_number:
      return {{1.5, "invalid type: floating point `1.5`, expected u32"}};
    case ArgKind::record:
      // An empty reason tells the caller to check only the prefix `invalid args `key` for command
      // `name`: `.
      return {{7, ""}};
  }
  return {};
}

TEST_F(DispatchTest, EveryCommandReadsItsArgumentsByItsDeclaredKinds) {
  // Sweeps every command in the program's table and each of its arguments, checking a missing key,
  // a null where allowed, and every wrong type.
  for (const CommandSpec& command : app_->program.commands) {
    const std::string name(command.name);
    for (const ArgSpec& arg : command.args) {
      const std::string key(arg.key);
      SCOPED_TRACE(::testing::Message() << name << ' ' << key);
      // Rebuilt for each argument, so that a key erased or spoiled in one pass does not leak into
      // the next.
      Json args = valid_args(command);

      // An optional key may be left out. Its command may still fail for other reasons, so only the
      // absence of "invalid args" is checked. A required key must give the exact missing-key
      // sentence.
      args.erase(key);
      CommandResult missing = call_command(*app_, name, args);
      if (optional_kind(arg.kind)) {
        EXPECT_EQ(missing.error.find("invalid args"), std::string::npos) << missing.error;
        // A null counts the same as an absent key for the optional kinds.
        args[key] = nullptr;
        CommandResult null = call_command(*app_, name, args);
        EXPECT_EQ(null.error.find("invalid args"), std::string::npos) << null.error;
      } else {
        EXPECT_EQ(missing.error, invalid(key, name, missing_key_text(name, key)));
      }

      for (const auto& [value, reason] : wrong_values(arg.kind)) {
        args[key] = value;
        CommandResult wrong = call_command(*app_, name, args);
        EXPECT_FALSE(wrong.ok);
        if (arg.kind == ArgKind::record) {
          // rfind(..., 0) == 0 is a starts-with test; the rest of the message comes from the
          // record's own reader.
          EXPECT_EQ(wrong.error.rfind(invalid(key, name, ""), 0), 0u) << wrong.error;
        } else {
          EXPECT_EQ(wrong.error, invalid(key, name, reason));
        }
      }
    }
  }
}

// Integer 7 is the wrong type for the text, boolean, texts and record kinds. The error must name
// the first declared key, so reading stops at the first failure in declaration order.
TEST_F(DispatchTest, TheFirstFailingArgumentInReadingOrderIsTheOneReported) {
  for (const CommandSpec& command : app_->program.commands) {
    // With fewer than two arguments there is no order to observe.
    if (command.args.size() < 2) continue;
    const std::string name(command.name);
    Json args = Json::object();
    for (const ArgSpec& arg : command.args) args[std::string(arg.key)] = 7;
    const std::string first(command.args[0].key);
    EXPECT_EQ(call_command(*app_, name, args).error.rfind(invalid(first, name, ""), 0), 0u) << name;
  }
}

// These spellings are written into the golden table, so they must match the kind names the page
// declares.
std::string_view kind_name(ArgKind kind) {
  switch (kind) {
    case ArgKind::text:
      return "text";
    case ArgKind::optional_text:
      return "optional_text";
    case ArgKind::boolean:
      return "boolean";
    case ArgKind::optional_boolean:
      return "optional_boolean";
    case ArgKind::texts:
      return "texts";
    case ArgKind::record:
      return "record";
    case ArgKind::optional_number:
      return "optional_number";
  }
  return "unknown";
}

// The page declares every command with its arguments in src/app/commands.ts, and its test compares that map
// with this file: a command or argument renamed, added or dropped on one side fails the other's build.
TEST_F(DispatchTest, TheCommandTableIsTheOneThePageDeclares) {
  // std::map sorts by name, so the dumped table's order does not depend on the order of the
  // command table.
  std::map<std::string_view, Json> commands;
  for (const CommandSpec& command : app_->program.commands) {
    Json args = Json::array();
    for (const ArgSpec& arg : command.args) args.push_back({{"key", arg.key}, {"kind", kind_name(arg.kind)}});
    // Runs::task is written as "worker" and every other Runs value as "blocking".
    commands[command.name] = {{"args", std::move(args)}, {"runs", command.runs == Runs::task ? "worker" : "blocking"}};
  }
  Json table = Json::object();
  for (auto& [name, command] : commands) table[std::string(name)] = std::move(command);
  // The dump uses an indent of 2, leaves non-ASCII unescaped and replaces invalid UTF-8 rather
  // than throwing; the trailing newline is part of the compared text.
  EXPECT_TRUE(testing::matches_generated_golden("commands.json",
                                                table.dump(2, ' ', false, Json::error_handler_t::replace) + "\n"));
}

TEST_F(DispatchTest, CommandsWithoutArgumentsIgnoreWhateverIsSent) {
  for (const CommandSpec& command : app_->program.commands) {
    if (!command.args.empty()) continue;
    // "path" is a key that some commands do read, and 7 is the wrong type for it; a command
    // without arguments must not read either key.
    CommandResult result = call_command(*app_, std::string(command.name), Json{{"junk", {1, 2}}, {"path", 7}});
    EXPECT_EQ(result.error.find("invalid args"), std::string::npos) << command.name << ": " << result.error;
  }
}

TEST_F(DispatchTest, AnAppearanceOutsideTheThreeNamesFailsInTheDispatch) {
  // The variant match is case-sensitive: "Dark" is refused while reading arguments, before any
  // body runs.
  EXPECT_EQ(
      call_command(*app_, "set_appearance", {{"appearance", "Dark"}}).error,
      invalid("appearance", "set_appearance", "unknown variant `Dark`, expected one of `dark`, `light`, `system`"));
  EXPECT_TRUE(call_command(*app_, "set_appearance", {{"appearance", "light"}}).ok);
}

TEST_F(DispatchTest, OnlyTheExactNameIsFound) {
  // The probes differ only by case, a trailing space, a prefix, emptiness, or a length past the
  // 27-character bound checked below.
  for (const char* name :
       {"Launch_state", "launch_state ", "launch", "ping", "", "launch_state_and_more_than_27_chars"}) {
    // invoke_command returns false when no command starts; the reply callback is left empty
    // because nothing should answer.
    bool started = invoke_command(app_->program, *app_, {name, Json::object(), [](const CommandResult&) {}});
    EXPECT_FALSE(started) << name;
  }
  EXPECT_EQ(command_not_found_text("nope"), "Command nope not found");
  std::set<std::string_view> names;
  for (const CommandSpec& command : app_->program.commands) {
    // insert(...).second is false on a duplicate name.
    EXPECT_TRUE(names.insert(command.name).second) << command.name;
    EXPECT_GE(command.name.size(), 9u);
    EXPECT_LE(command.name.size(), 27u);
  }
}

// Concatenates piece times times; with zero it returns an empty string.
std::string repeated(const std::string& piece, size_t times) {
  std::string out;
  for (size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// The same rule as valid_value's, with its name and action chosen by the caller.
Json rule_with(const std::string& name, const Json& action) {
  return {{"id", "r1"},       {"name", name},   {"isEnabled", true}, {"condition", {{"kind", "isScreenshot"}}},
          {"action", action}, {"createdAt", 1}, {"activeFrom", 1}};
}

// Names count characters, not bytes (255 two-byte letters pass); notes and source addresses count bytes.
TEST_F(DispatchTest, TextsLongerThanAnyoneTypesAreRefusedWithTheirSentence) {
  const std::string name_255 = repeated("\u00e9", 255);
  const std::string name_256 = repeated("a", 256);
  const std::string collection_long = "Please enter a shorter name for the Collection (at most 255 characters).";
  const std::string rule_long = "Please give the rule a shorter name (at most 255 characters).";
  const std::string tag_long = "Please enter a shorter tag (at most 255 characters).";
  const std::string notes_long = "Please shorten the notes: they can hold at most 64 KB of text.";
  const std::string source_long = "Please enter a shorter source address (at most 8 KB).";
  struct Case {
    std::string command;
    Json args;
    std::string error;  // empty: accepted
  };
  // Each limit is probed at its bound and one past it: 64 * 1024 = 65536 bytes of notes pass and
  // 65537 fail. The source address is 18 bytes of prefix plus 8192, so it fails.
  const std::vector<Case> cases = {
      {"collection_create", {{"name", name_255}, {"icon", "star"}, {"color", "teal"}}, ""},
      {"collection_create", {{"name", name_256}, {"icon", "star"}, {"color", "teal"}}, collection_long},
      {"rules_commit", {{"rule", rule_with(name_256, {{"kind", "favourite"}})}, {"clearHistory", false}}, rule_long},
      {"rules_commit",
       {{"rule", rule_with("Tags", {{"kind", "addTag"}, {"tag", name_256}})}, {"clearHistory", false}},
       tag_long},
      {"metadata_set", {{"id", "abc"}, {"metadata", {{"tags", {name_255}}}}}, ""},
      {"metadata_set", {{"id", "abc"}, {"metadata", {{"tags", {"ok", name_256}}}}}, tag_long},
      {"metadata_set", {{"id", "abc"}, {"metadata", {{"notes", std::string(64 * 1024, 'n')}}}}, ""},
      {"metadata_set", {{"id", "abc"}, {"metadata", {{"notes", std::string(64 * 1024 + 1, 'n')}}}}, notes_long},
      {"metadata_set",
       {{"id", "abc"}, {"metadata", {{"sourceURL", "https://a.example/" + std::string(8 * 1024, 'x')}}}},
       source_long},
      {"metadata_set_many",
       {{"entries", Json::array({Json::array({"abd", {{"notes", "fine"}}}),
                                 Json::array({"abe", {{"notes", std::string(64 * 1024 + 1, 'n')}}})})}},
       notes_long},
  };
  for (const Case& c : cases) {
    const CommandResult result = call_command(*app_, c.command, c.args);
    // Errors are compared exactly, and an empty expected error means the call must succeed.
    EXPECT_EQ(result.error, c.error) << c.command << " " << c.args.dump().substr(0, 120);
  }
  const Json stored = call_command(*app_, "metadata_all", Json::object()).value;
  // abc last accepted 65536 bytes of notes; the later case with 65537 bytes was refused and must
  // not have overwritten it.
  EXPECT_EQ(stored["abc"]["notes"], std::string(64 * 1024, 'n')) << "a refused record leaves the stored one as it was";
  // abd's own notes were fine, but its batch also held abe, which was over the limit.
  EXPECT_FALSE(stored.contains("abd")) << "a refused batch stores none of its records";
}

// Every write of the collections store waits at a gate, so fifty edits stay in flight; the workers must still
// answer a cheap command meanwhile. Were the edits on the workers, metadata_all would wait for the gate.
TEST_F(DispatchTest, ACheapCommandAnswersWhileFiftyStoreWritesWait) {
  const CommandResult created =
      call_command(*app_, "collection_create", {{"name", "Held"}, {"icon", "star"}, {"color", "teal"}});
  ASSERT_TRUE(created.ok) << created.error;
  const std::string id = created.value["id"].get<std::string>();

  std::mutex mutex;
  std::condition_variable changed;
  bool open = false;
  int waiting = 0;
  int answers = 0;
  // A file-call hook runs this lambda on the collections store's fsync: it counts itself as
  // waiting, wakes the test, and blocks until open is set.
  platform::ScopedFileCalls calls(
      testing::faulty_file_calls({testing::acting(testing::FileCall::fsync, 0, "collections", [&] {
        std::unique_lock lock(mutex);
        ++waiting;
        changed.notify_all();
        changed.wait(lock, [&] { return open; });
      })}));
  // Fifty adds are started without waiting for them; each reply increments answers under the
  // mutex.
  constexpr int kWrites = 50;
  for (int i = 0; i < kWrites; ++i) {
    ASSERT_TRUE(invoke_command(app_->program, *app_,
                               {"collection_add",
                                {{"id", id}, {"captureIds", Json::array({"p" + std::to_string(1000 + i)})}},
                                [&](const CommandResult&) {
                                  std::lock_guard lock(mutex);
                                  ++answers;
                                  changed.notify_all();
                                }}));
  }
  {
    std::unique_lock lock(mutex);
    // Waits, bounded by kPatience, until at least one write has reached the gate, so that
    // metadata_all below runs while a store write is held.
    ASSERT_TRUE(changed.wait_for(lock, testing::kPatience, [&] { return waiting >= 1; }));
  }
  const CommandResult all = call_command(*app_, "metadata_all", Json::object());
  EXPECT_TRUE(all.ok) << all.error;
  std::unique_lock lock(mutex);
  // None of the fifty writes may have answered while the gate is closed.
  EXPECT_EQ(answers, 0) << "the writes were meant to be held at the gate";
  // Opening the gate and then waiting for all fifty answers means no reply touches these locals
  // after the test returns.
  open = true;
  changed.notify_all();
  ASSERT_TRUE(changed.wait_for(lock, testing::kPatience, [&] { return answers == kWrites; }));
}

TEST(DeclaredArgs, AnOptionalNumberIsAnIntegerFrom0To4294967295OrNull) {
  // The spec is fed straight to read_declared_args; its body is left empty, as nothing runs it.
  CommandSpec spec{"test_numbers", {{"count", ArgKind::optional_number}}, Runs::task, {}};
  struct Case {
    Json args;
    std::optional<std::string> error;
  };
  const std::string prefix = "invalid args `count` for command `test_numbers`: ";
  // The cases cover the u32 bounds: 4294967295 is accepted and 4294967296 and -1 are refused. A
  // float is refused by type even when it is whole, as with 2.0, and so is a numeric string.
  for (const auto& [args, error] : std::vector<Case>{
           {Json::object(), std::nullopt},
           {{{"count", nullptr}}, std::nullopt},
           {{{"count", 0}}, std::nullopt},
           {{{"count", 4294967295u}}, std::nullopt},
           {{{"count", 4294967296u}}, prefix + "invalid value: integer `4294967296`, expected u32"},
           {{{"count", -1}}, prefix + "invalid value: integer `-1`, expected u32"},
           {{{"count", 1.5}}, prefix + "invalid type: floating point `1.5`, expected u32"},
           {{{"count", 2.0}}, prefix + "invalid type: floating point `2.0`, expected u32"},
           {{{"count", "3"}}, prefix + "invalid type: string \"3\", expected u32"},
       }) {
    ArgValues values;
    // read_declared_args returns nullopt on success and fills values; on failure it returns the
    // full error sentence.
    EXPECT_EQ(read_declared_args(spec, args, values), error) << args;
    if (!error) {
      // An absent key and a null both read back as nullopt; otherwise the stored number is the one
      // sent.
      EXPECT_EQ(values.optional_number("count"), args.contains("count") && !args["count"].is_null()
                                                     ? std::optional(args["count"].get<std::uint32_t>())
                                                     : std::nullopt)
          << args;
    }
  }
}

// Returns the calling thread's name, which tells which pool ran a body.
std::string thread_name() {
  char name[32] = {};
  pthread_getname_np(pthread_self(), name, sizeof name);
  return name;
}

TEST(DispatchThreads, TaskBodiesRunOnWorkersAndBlockingBodiesOnTheBlockingPool) {
  FakeApp app(false);
  std::mutex mutex;
  std::condition_variable answered;
  std::map<std::string, std::string> ran_on;
  // One body serves both commands. It records the running thread under the "which" argument and
  // returns a success with a null value.
  auto body = [&](ArgValues& args) -> std::optional<CommandResult> {
    std::lock_guard lock(mutex);
    ran_on[args.text("which")] = thread_name();
    return CommandResult::success(nullptr);
  };
  // A private table that differs only in Runs, dispatched with dispatch_from so that the program's
  // own table plays no part.
  CommandTable table{{"test_task_cmd", {{"which", ArgKind::text}}, Runs::task, body},
                     {"test_pool_cmd", {{"which", ArgKind::text}}, Runs::pool, body}};
  int answers = 0;
  auto reply = [&](const CommandResult&) {
    std::lock_guard lock(mutex);
    ++answers;
    answered.notify_all();
  };
  ASSERT_TRUE(dispatch_from(table, app.runtime(), {"test_task_cmd", {{"which", "task"}}, reply}));
  ASSERT_TRUE(dispatch_from(table, app.runtime(), {"test_pool_cmd", {{"which", "pool"}}, reply}));
  std::unique_lock lock(mutex);
  // ran_on is read only after both replies have arrived under the same mutex.
  ASSERT_TRUE(answered.wait_for(lock, testing::kPatience, [&] { return answers == 2; }));
  // The task body must run on a thread named runtime-… and the pool body on one named blocking-….
  EXPECT_EQ(ran_on["task"].rfind("runtime-", 0), 0u) << ran_on["task"];
  EXPECT_EQ(ran_on["pool"].rfind("blocking-", 0), 0u) << ran_on["pool"];
}

}  // namespace
}  // namespace glimbra
