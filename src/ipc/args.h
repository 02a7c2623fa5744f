// Reading a command's arguments by key, with the argument errors the page receives word for word.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/json.h"
#include "ipc/host.h"

namespace glimbra {

// "invalid type: <what the value is>, expected <expected>", as the JSON reader words a type mismatch.
std::string json_type_mismatch(const Json& value, std::string_view expected);

// A record reader: the value, or nothing with `error` set to the reader's message.
template <class T>
using RecordReader = std::optional<T> (*)(const Json& value, std::string& error);

// Reads arguments in order; the first failure is kept and turns every later read into a no-op that gives
// the type's empty value, so a body checks `ok()` once after reading all of them.
class CommandArgs {
 public:
  // Keeps a reference to `args`, which must outlive the reader, and indexes its keys so every lookup takes
  // constant time however many keys a hostile call sends.
  CommandArgs(std::string command, const Json& args);
  CommandArgs(std::string command, Json&& args) = delete;

  std::string text(std::string_view key);
  std::optional<std::string> optional_text(std::string_view key);
  bool boolean(std::string_view key);
  std::optional<bool> optional_boolean(std::string_view key);
  std::vector<std::string> texts(std::string_view key);
  std::optional<std::uint32_t> optional_number(std::string_view key);

  template <class T>
  T record(std::string_view key, RecordReader<T> reader) {
    const Json* value = required(key);
    if (value == nullptr) return T{};
    std::string message;
    std::optional<T> read = reader(*value, message);
    if (!read) {
      fail(key, message);
      return T{};
    }
    return std::move(*read);
  }

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  CommandResult failure() const { return CommandResult::failure(error_); }

 private:
  // The value under `key`, or nullptr after recording the missing-key error (or an earlier failure).
  const Json* required(std::string_view key);
  // The value under `key`, or nullptr when it is missing or null (or after an earlier failure).
  const Json* optional(std::string_view key);
  // The value under `key`, or nullptr.
  const Json* find(std::string_view key) const;
  void fail(std::string_view key, std::string_view reason);

  std::string command_;
  const Json& args_;
  std::unordered_map<std::string_view, const Json*> index_;
  std::string error_;
};

}  // namespace glimbra
