/*
 * Holds one call's arguments as key and variant pairs and fills them from a command's JSON
 * arguments. read_declared_args walks the spec's arguments in declared order and reads each by its
 * kind through one CommandArgs reader. It stores each value as the variant alternative that the
 * typed accessors later ask for through get.
 */
#include "ipc/command_table.h"

#include "base/fatal.h"

namespace glimbra {

using enum ArgKind;

template <class V>
V& ArgValues::get(std::string_view key) {
  // A linear scan where the first entry with this key decides, so a repeated key's later entries
  // are never reached, and a kind mismatch stops the search.
  for (auto& [name, value] : values_) {
    if (name != key) continue;
    if (V* typed = std::get_if<V>(&value)) return *typed;
    break;
  }
  undeclared(key);
}

ArgValues::ArgValues() = default;
ArgValues::~ArgValues() = default;

// Keys are kept as views, so the spec's key text must outlive this object.
void ArgValues::add(std::string_view key, Value value) { values_.emplace_back(key, std::move(value)); }

std::string& ArgValues::text(std::string_view key) { return get<std::string>(key); }
std::optional<std::string>& ArgValues::optional_text(std::string_view key) {
  return get<std::optional<std::string>>(key);
}
bool ArgValues::boolean(std::string_view key) { return get<bool>(key); }
std::optional<bool> ArgValues::optional_boolean(std::string_view key) { return get<std::optional<bool>>(key); }
std::vector<std::string>& ArgValues::texts(std::string_view key) { return get<std::vector<std::string>>(key); }
std::optional<std::uint32_t> ArgValues::optional_number(std::string_view key) {
  return get<std::optional<std::uint32_t>>(key);
}
// The header's inline record<T> calls get<std::any> and declares it extern, so this is the
// definition every unit links to.
template std::any& ArgValues::get<std::any>(std::string_view key);

void ArgValues::undeclared(std::string_view key) {
  fatal("a command body asked for the argument `" + std::string(key) + "` as a kind it was not declared as");
}

std::optional<std::string> read_declared_args(const CommandSpec& command, const Json& args, ArgValues& values) {
  CommandArgs read(std::string(command.name), args);
  for (const ArgSpec& arg : command.args) {
    switch (arg.kind) {
      case text:
        values.add(arg.key, ArgValues::Value(std::in_place_type<std::string>, read.text(arg.key)));
        break;
      case optional_text:
        values.add(arg.key,
                   ArgValues::Value(std::in_place_type<std::optional<std::string>>, read.optional_text(arg.key)));
        break;
      case boolean:
        values.add(arg.key, ArgValues::Value(std::in_place_type<bool>, read.boolean(arg.key)));
        break;
      case optional_boolean:
        values.add(arg.key, ArgValues::Value(std::in_place_type<std::optional<bool>>, read.optional_boolean(arg.key)));
        break;
      case texts:
        values.add(arg.key, ArgValues::Value(std::in_place_type<std::vector<std::string>>, read.texts(arg.key)));
        break;
      case optional_number:
        values.add(arg.key,
                   ArgValues::Value(std::in_place_type<std::optional<std::uint32_t>>, read.optional_number(arg.key)));
        break;
      case record:
        // The value keeps the type the spec's reader returned; record<T> must name that same type,
        // or the cast yields null and the process ends.
        values.add(arg.key, ArgValues::Value(std::in_place_type<std::any>, arg.read_record(read, arg.key)));
        break;
    }
    // Checked after every argument, so reading stops at the first failure and later arguments are
    // never read.
    if (!read.ok()) return read.error();
  }
  return std::nullopt;
}

}  // namespace glimbra
