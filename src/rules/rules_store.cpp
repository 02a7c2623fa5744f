#include "rules/rules_store.h"

#include "platform/os_error.h"
#include "stores/store_json.h"

namespace glimbra::rules {

namespace {

// Repeated keys are not an error in this file: the last one counts.
StoreJsonLimits rules_json_limits() {
  StoreJsonLimits limits;
  limits.refuse_duplicates_to_depth = 0;
  return limits;
}

std::vector<Rule> loaded_or_empty(std::variant<std::vector<Rule>, StoreProblem>& loaded) {
  if (auto* rules = std::get_if<std::vector<Rule>>(&loaded)) return std::move(*rules);
  return {};
}

}  // namespace

RulesStore::RulesStore(std::filesystem::path file) : path(std::move(file)) {
  auto loaded = load_rules_store(path, &dropped_on_load);
  if (auto* problem = std::get_if<StoreProblem>(&loaded)) read_problem = *problem;
  rules = loaded_or_empty(loaded);
  copy_before_write = dropped_on_load;
}

std::optional<std::vector<Rule>> parse_rules_store_text(std::string_view text, bool* dropped_some) {
  const std::optional<Json> document = parse_store_json(text, rules_json_limits());
  if (!document || !document->is_object()) return std::nullopt;
  const auto list = document->find("rules");
  if (list == document->end() || !list->is_array()) return std::nullopt;
  std::vector<Rule> rules;
  for (const Json& element : *list) {
    std::string ignored;
    if (std::optional<Rule> rule = rule_from_json(element, ignored)) {
      rules.push_back(std::move(*rule));
    } else if (dropped_some != nullptr) {
      *dropped_some = true;
    }
  }
  return rules;
}

std::variant<std::vector<Rule>, StoreProblem> load_rules_store(const std::filesystem::path& path, bool* dropped_some) {
  StoreRead read = read_store_file(path);
  if (auto* problem = std::get_if<StoreProblem>(&read)) return *problem;
  if (std::holds_alternative<StoreMissing>(read)) return std::vector<Rule>{};
  if (auto rules = parse_rules_store_text(std::get<std::string>(read), dropped_some)) return std::move(*rules);
  set_aside_corrupt_store(path, kRulesStoreName);
  return std::vector<Rule>{};
}

std::optional<std::string> lock_rules_store(RulesStore& store) {
  std::lock_guard load(store.load_mutex);
  if (!store.read_problem) return std::nullopt;
  bool dropped_some = false;
  auto loaded = load_rules_store(store.path, &dropped_some);
  if (auto* problem = std::get_if<StoreProblem>(&loaded)) {
    store.read_problem = *problem;
    return read_problem_text(kRulesNoun, *problem);
  }
  {
    std::lock_guard list(store.list_mutex);
    store.rules = loaded_or_empty(loaded);
    store.copy_before_write = dropped_some;
  }
  store.dropped_on_load = dropped_some;
  store.read_problem.reset();
  return std::nullopt;
}

std::optional<StoreProblem> rules_read_problem(RulesStore& store) {
  std::lock_guard load(store.load_mutex);
  return store.read_problem;
}

GuardedStore rules_guarded_store(RulesStore& store) {
  GuardedStore guarded{kRulesNoun, [&store] { return rules_read_problem(store); },
                       [&store] { lock_rules_store(store); }};
  guarded.notice = dropped_entries_notice(kRulesNoun, store.load_mutex, store.dropped_on_load);
  return guarded;
}

std::vector<Rule> rules_snapshot(RulesStore& store) {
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
  if (auto problem = lock_rules_store(store)) return problem;
  std::lock_guard list(store.list_mutex);
  std::vector<Rule> copy = store.rules;
  change(copy);
  if (store.copy_before_write) {
    if (const std::error_code error = keep_store_copy(store.path, kRulesStoreName)) return rules_save_failure(error);
    store.copy_before_write = false;
  }
  if (const std::error_code error = write_rules_store(store.path, copy)) return rules_save_failure(error);
  store.rules = std::move(copy);
  return std::nullopt;
}

}  // namespace glimbra::rules
