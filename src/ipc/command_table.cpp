#include "ipc/command_table.h"

#include "ipc/args.h"

namespace glimbra {

using enum ArgKind;

std::optional<std::string> read_declared_args(const CommandSpec& command, const Json& args) {
  CommandArgs read(std::string(command.name), args);
  for (const ArgSpec& arg : command.args) {
    switch (arg.kind) {
      case text:
        read.text(arg.key);
        break;
      case optional_text:
        read.optional_text(arg.key);
        break;
      case boolean:
        read.boolean(arg.key);
        break;
      case optional_boolean:
        read.optional_boolean(arg.key);
        break;
      case texts:
        read.texts(arg.key);
        break;
      case optional_number:
        read.optional_number(arg.key);
        break;
      case record:
        return std::nullopt;
    }
    if (!read.ok()) return read.error();
  }
  return std::nullopt;
}

}  // namespace glimbra
