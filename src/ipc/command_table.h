// The page's commands as one declarative list: each name with its argument keys and kinds in reading
// order, where its work runs, and its body, which receives the arguments already read and checked.
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "ipc/args.h"
#include "ipc/host.h"

namespace glimbra {

enum class ArgKind {
  text,              // a string
  optional_text,     // a string, or null / missing
  boolean,           // true or false
  optional_boolean,  // true, false, or null / missing
  texts,             // an array of strings
  record,            // what the argument's record reader accepts
  optional_number,   // an integer 0..4294967295, or null / missing
};

// Reads one record argument with its own reader; the value is the reader's type.
using RecordArgReader = std::any (*)(CommandArgs& read, std::string_view key);

struct ArgSpec {
  std::string_view key;
  ArgKind kind;
  RecordArgReader read_record = nullptr;  // set for ArgKind::record only
};

// A record argument read by `Reader` into a `T`.
template <class T, RecordReader<T> Reader>
ArgSpec record_arg(std::string_view key) {
  return {key, ArgKind::record,
          [](CommandArgs& read, std::string_view name) -> std::any { return read.record<T>(name, Reader); }};
}

// One call's declared arguments after reading, by key. Asking for a key the command does not declare, or
// as another kind than declared, is a programming error and ends the process. The members are defined out of
// line: every unit that includes the command table would otherwise instantiate the vector and variant behind them.
class ArgValues {
 public:
  using Value = std::variant<std::string, std::optional<std::string>, bool, std::optional<bool>,
                             std::vector<std::string>, std::optional<std::uint32_t>, std::any>;

  ArgValues();
  ~ArgValues();
  ArgValues(const ArgValues&) = delete;
  ArgValues& operator=(const ArgValues&) = delete;

  void add(std::string_view key, Value value);

  std::string& text(std::string_view key);
  std::optional<std::string>& optional_text(std::string_view key);
  bool boolean(std::string_view key);
  std::optional<bool> optional_boolean(std::string_view key);
  std::vector<std::string>& texts(std::string_view key);
  std::optional<std::uint32_t> optional_number(std::string_view key);
  template <class T>
  T& record(std::string_view key) {
    T* value = std::any_cast<T>(&get<std::any>(key));
    if (value == nullptr) undeclared(key);
    return *value;
  }

 private:
  // Instantiated in command_table.cpp for the seven kinds of value.
  template <class V>
  V& get(std::string_view key);
  [[noreturn]] static void undeclared(std::string_view key);

  std::vector<std::pair<std::string_view, Value>> values_;
};
extern template std::any& ArgValues::get<std::any>(std::string_view key);

// The reply, or nothing when the command must not answer (the program is restarting).
using CommandBody = std::function<std::optional<CommandResult>(ArgValues& args)>;

// task: the body runs on a runtime worker; pool: on the blocking pool, because it waits on files or time.
enum class Runs { task, pool };

struct CommandSpec {
  std::string_view name;
  std::vector<ArgSpec> args;
  Runs runs;
  CommandBody body;
};

using CommandTable = std::vector<CommandSpec>;

// Reads the declared arguments in order into `values` and returns the text of the first that fails
// ("invalid args `{key}` for command `{name}`: " and the reason), or nothing.
std::optional<std::string> read_declared_args(const CommandSpec& command, const Json& args, ArgValues& values);

}  // namespace glimbra
