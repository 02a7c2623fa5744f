/*
 * Keeps the user's rules in memory, backed by one JSON file. The file is read once when the store
 * is built, and lock_rules_store reads it again only while an earlier read failed. Every entry
 * point that reads or changes the list first goes through lock_rules_store, which takes load_mutex
 * and then list_mutex, so a file that becomes readable is picked up before the list is used. A
 * change is made on a copy, written whole to the file, and only then moved into the list; the old
 * file is set aside first when its read dropped rules.
 */
#include "rules/rules_store.h"

#include "platform/os_error.h"
#include "stores/store_json.h"

namespace glimbra::rules {

namespace {

// Moves the vector out of a successful load, which leaves the variant holding an emptied vector; a
// StoreProblem gives an empty list.
std::vector<Rule> loaded_or_empty(std::variant<std::vector<Rule>, StoreProblem>& loaded) {
  if (auto* rules = std::get_if<std::vector<Rule>>(&loaded)) return std::move(*rules);
  return {};
}

}  // namespace

RulesStore::RulesStore(std::filesystem::path file) : path(std::move(file)) {
  StoreLoadNote note;
  auto loaded = load_rules_store(path, &note);
  // The problem is copied before loaded_or_empty runs, so the store starts unreadable with an
  // empty list; file_state and copy_before_write come from the note in either case.
  if (auto* problem = std::get_if<StoreProblem>(&loaded)) read_problem = *problem;
  rules = loaded_or_empty(loaded);
  file_state = note.state;
  copy_before_write = note.copy_before_write;
}

std::optional<std::vector<Rule>> parse_rules_store_text(std::string_view text, bool* dropped_some) {
  return parse_store_list<Rule>(
      text, "rules",
      [](const Json& element) {
        // Whatever rule_from_json writes into its second argument is not used here.
        std::string ignored;
        return rule_from_json(element, ignored);
      },
      dropped_some);
}

std::variant<std::vector<Rule>, StoreProblem> load_rules_store(const std::filesystem::path& path, StoreLoadNote* note) {
  return load_guarded_store(
      path, kRulesStoreName, std::vector<Rule>{},
      [](std::string_view text, bool& left_some_out) { return parse_rules_store_text(text, &left_some_out); }, note);
}

std::optional<std::string> lock_rules_store(RulesStore& store) {
  std::lock_guard load(store.load_mutex);
  // A store that read fine keeps its list and does not read the file again, so edits made outside
  // the program to a readable file are not picked up here.
  if (!store.read_problem) return std::nullopt;
  StoreLoadNote note;
  auto loaded = load_rules_store(store.path, &note);
  // Reading still fails: the newer problem replaces the old one, its text is returned, and the
  // list and file_state are left as they were.
  if (auto* problem = std::get_if<StoreProblem>(&loaded)) {
    store.read_problem = *problem;
    return read_problem_text(kRulesNoun, *problem);
  }
  {
    // list_mutex is taken while load_mutex is held, in the order the header requires; only the
    // list and the copy flag are changed under it.
    std::lock_guard list(store.list_mutex);
    store.rules = loaded_or_empty(loaded);
    store.copy_before_write = note.copy_before_write;
  }
  store.file_state = note.state;
  store.read_problem.reset();
  return std::nullopt;
}

std::optional<StoreProblem> rules_read_problem(RulesStore& store) {
  std::lock_guard load(store.load_mutex);
  return store.read_problem;
}

GuardedStore rules_guarded_store(RulesStore& store) {
  // Both lambdas hold the store by reference; the recover callback discards the text that
  // lock_rules_store returns.
  GuardedStore guarded{kRulesNoun, [&store] { return rules_read_problem(store); },
                       [&store] { lock_rules_store(store); }};
  guarded.notice = store_file_notice_of(kRulesNoun, store.load_mutex, store.file_state);
  return guarded;
}

std::vector<Rule> rules_snapshot(RulesStore& store) {
  // The result is ignored, so an unreadable store yields its current list, which is empty.
  lock_rules_store(store);
  std::lock_guard list(store.list_mutex);
  return store.rules;
}

std::string rules_store_text(const std::vector<Rule>& rules) {
  Json document = Json::object();
  Json list = Json::array();
  for (const Rule& rule : rules) list.push_back(rule_to_json(rule));
  document["rules"] = std::move(list);
  write_store_version(document);
  return pretty_json_text(document);
}

std::error_code write_rules_store(const std::filesystem::path& path, const std::vector<Rule>& rules) {
  return write_store_atomically(path, rules_store_text(rules));
}

std::string rules_save_failure(const std::error_code& error) {
  return "Your rules could not be saved: " + platform::os_error_text(error);
}

std::optional<std::string> change_rules(RulesStore& store, const std::function<void(std::vector<Rule>&)>& change) {
  // A store with a read problem refuses every change before `change` runs, so a file that could
  // not be read is never replaced by a list built from nothing.
  if (auto problem = lock_rules_store(store)) return problem;
  std::lock_guard list(store.list_mutex);
  // `change` works on a copy, so a failed keep or write leaves store.rules as it was.
  std::vector<Rule> copy = store.rules;
  change(copy);
  // The flag is cleared only after keep_store_copy succeeds; when it fails, nothing is written and
  // the next change tries the copy again.
  if (store.copy_before_write) {
    if (const std::error_code error = keep_store_copy(store.path, kRulesStoreName)) return rules_save_failure(error);
    store.copy_before_write = false;
  }
  if (const std::error_code error = write_rules_store(store.path, copy)) return rules_save_failure(error);
  // The list is replaced only after the file write succeeded.
  store.rules = std::move(copy);
  return std::nullopt;
}

}  // namespace glimbra::rules
