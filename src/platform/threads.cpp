/*
 * Gives threads a name as they start: spawn_named_thread for threads the caller keeps,
 * run_on_thread_with_stack for a blocking run with a chosen stack size.
 */
#include "platform/threads.h"

#include <pthread.h>

namespace glimbra::platform {

void set_current_thread_name(const std::string& name) {
  // pthread_setname_np refuses names over 15 bytes plus the terminator, so "thumbnail-worker" (16)
  // becomes "thumbnail-worke".
  pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
}

std::thread spawn_named_thread(std::string name, std::function<void()> body) {
  return std::thread([name = std::move(name), body = std::move(body)] {
    set_current_thread_name(name);
    body();
  });
}

int run_on_thread_with_stack(const std::string& name, std::size_t stack_bytes, const std::function<void()>& body) {
  struct Job {
    // References into the caller's frame suffice: the thread is joined before this call returns.
    const std::string& name;
    const std::function<void()>& body;
  } job{name, body};
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, stack_bytes);
  pthread_t thread;
  const int status = pthread_create(
      &thread, &attributes,
      [](void* data) -> void* {
        const auto& job = *static_cast<Job*>(data);
        set_current_thread_name(job.name);
        job.body();
        return nullptr;
      },
      &job);
  pthread_attr_destroy(&attributes);
  // pthread_create's own error number; body never ran.
  if (status != 0) return status;
  pthread_join(thread, nullptr);
  return 0;
}

}  // namespace glimbra::platform
