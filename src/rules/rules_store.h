// The user's rules in memory and in rules.json: loading, the read problem, and the one change procedure
// by which every change is made and written whole.
#pragma once

#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>
#include <vector>

#include "rules/rule.h"
#include "stores/store_file.h"
#include "stores/store_recovery.h"

namespace glimbra::rules {

inline constexpr std::string_view kRulesStoreName = "rules";

struct RulesStore {
  // Reads the file; a read problem leaves the list empty and the store unreadable. Never fails.
  explicit RulesStore(std::filesystem::path path);

  const std::filesystem::path path;

  // Guards `read_problem`, `file_state` and every reading of the file; taken before `list_mutex`, never after
  // it.
  std::mutex load_mutex;
  std::optional<StoreProblem> read_problem;
  StoreFileState file_state = StoreFileState::Whole;  // what the user is told of the file read

  // Guards the list and `copy_before_write`; held by a change through its file write.
  std::mutex list_mutex;
  std::vector<Rule> rules;
  // The file read held rules that were left out (or could not be set aside), so a copy of it is kept aside
  // before the first write replaces it.
  bool copy_before_write = false;
};

// The rules a file's text holds, in file order, those that do not read left out (and `dropped_some` set, when
// given, as it is for a repeated key, whose last value counts); none when the text is not an object holding a
// "rules" array.
std::optional<std::vector<Rule>> parse_rules_store_text(std::string_view text, bool* dropped_some = nullptr);

// The rules in file order; a missing file gives none; a file that does not parse, or is above the read limit, is
// set aside and gives none; rules that do not read are dropped. `note`, when given, tells which of these happened.
std::variant<std::vector<Rule>, StoreProblem> load_rules_store(const std::filesystem::path& path,
                                                               StoreLoadNote* note = nullptr);

// Success (empty) or the read-problem text; reads the file again only while it could not be read.
std::optional<std::string> lock_rules_store(RulesStore& store);

// The current read problem, without reading the file.
std::optional<StoreProblem> rules_read_problem(RulesStore& store);

// The store as the stores-recovered poller and stores_status see it: its read problem and the notice of a file
// that was not read whole. The store must outlive the result.
GuardedStore rules_guarded_store(RulesStore& store);

// A copy of the list after one chance to read an unreadable file again (empty while it cannot be read).
std::vector<Rule> rules_snapshot(RulesStore& store);

// The whole file text: pretty-printed, "version" first, no line break at the end.
std::string rules_store_text(const std::vector<Rule>& rules);

std::error_code write_rules_store(const std::filesystem::path& path, const std::vector<Rule>& rules);

// "Your rules could not be saved: {error}".
std::string rules_save_failure(const std::error_code& error);

// Applies the change to a copy of the list, writes the copy (keeping a copy of a file whose rules were left out
// first) and only then puts it in place, all under the list mutex. Success (empty), the read-problem text, or the
// save failure; on failure nothing changed.
std::optional<std::string> change_rules(RulesStore& store, const std::function<void(std::vector<Rule>&)>& change);

}  // namespace glimbra::rules
