#include "fake_app.h"

#include <condition_variable>

#include "ipc/dispatch.h"
#include "program/program_commands.h"

namespace glimbra::testing {

CommandResult call_command(AppHandle& app, const std::string& name, Json args) {
  std::mutex mutex;
  std::condition_variable done;
  std::optional<CommandResult> result;
  bool started = dispatch_command(app, {name, std::move(args), [&](CommandResult answer) {
                                          std::lock_guard lock(mutex);
                                          result = std::move(answer);
                                          done.notify_all();
                                        }});
  if (!started) return CommandResult::failure(command_not_found_text(name));
  std::unique_lock lock(mutex);
  done.wait(lock, [&] { return result.has_value(); });
  return *result;
}

}  // namespace glimbra::testing
