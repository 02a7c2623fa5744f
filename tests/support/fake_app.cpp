#include "fake_app.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>

#include "ipc/dispatch.h"
#include "wait.h"

namespace glimbra::testing {

CommandResult call_command(FakeApp& app, const std::string& name, Json args) {
  // Shared with the reply, which may still come after a wait that ran out.
  struct Answer {
    std::mutex mutex;
    std::condition_variable done;
    std::optional<CommandResult> result;
  };
  auto answer = std::make_shared<Answer>();
  bool started = invoke_command(app.program, app, {name, std::move(args), [answer](CommandResult result) {
                                                     std::lock_guard lock(answer->mutex);
                                                     answer->result = std::move(result);
                                                     answer->done.notify_all();
                                                   }});
  if (!started) return CommandResult::failure(command_not_found_text(name));
  std::unique_lock lock(answer->mutex);
  if (!answer->done.wait_for(lock, kPatience, [&] { return answer->result.has_value(); })) {
    ADD_FAILURE() << name << " was never answered";
    return CommandResult::failure("no answer");
  }
  CommandResult result = std::move(*answer->result);
  // A reply written as text reads as the value the page parses from it.
  if (!result.value_text.empty()) result.value = Json::parse(result.value_text);
  return result;
}

}  // namespace glimbra::testing
