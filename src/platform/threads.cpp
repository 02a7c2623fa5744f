#include "platform/threads.h"

#include <pthread.h>

namespace glimbra::platform {

void set_current_thread_name(const std::string& name) {
  pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
}

std::thread spawn_named_thread(std::string name, std::function<void()> body) {
  return std::thread([name = std::move(name), body = std::move(body)] {
    set_current_thread_name(name);
    body();
  });
}

}  // namespace glimbra::platform
