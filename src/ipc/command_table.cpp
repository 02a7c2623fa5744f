#include "ipc/command_table.h"

#include "base/fatal.h"

namespace glimbra {

using enum ArgKind;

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
        values.add(arg.key, ArgValues::Value(std::in_place_type<std::optional<std::string>>, read.optional_text(arg.key)));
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
        values.add(arg.key, ArgValues::Value(std::in_place_type<std::any>, arg.read_record(read, arg.key)));
        break;
    }
    if (!read.ok()) return read.error();
  }
  return std::nullopt;
}

}  // namespace glimbra
