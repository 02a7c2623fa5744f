#include "shell/single_instance.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <variant>

#include "platform/launch_token.h"

namespace glimbra::shell {

namespace {

// How long a launch waits for a program on its way out to end. Closing saves the stores before the process
// ends, which takes moments; a program still holding the lock after this is not closing.
constexpr std::chrono::seconds kClosingPatience{10};

enum class Registration : std::uint8_t {
  primary,  // this launch holds the application id on the bus
  remote,   // a running program holds it and answered
  alone,    // no session bus: GLib registers as if alone
  failed,   // the bus answered with an error, as when the id's holder ends in the middle of the registration
};

Registration register_on_bus(GApplication* application) {
  GError* error = nullptr;
  const bool registered = g_application_register(application, nullptr, &error);
  if (error) {
    std::fprintf(stderr, "glimbra-pro: the session bus did not take the program's name: %s\n", error->message);
    g_clear_error(&error);
  }
  if (!registered) return Registration::failed;
  if (g_application_get_is_remote(application)) return Registration::remote;
  return g_application_get_dbus_connection(application) ? Registration::primary : Registration::alone;
}

}  // namespace

std::unique_ptr<SingleInstance> SingleInstance::claim(const std::string& identifier, const std::string& launch_token,
                                                      const std::optional<std::filesystem::path>& lock_file) {
  std::unique_ptr<SingleInstance> instance(new SingleInstance());
  const auto attempt = [&] {
    instance->application_.reset(gtk_application_new(identifier.c_str(), G_APPLICATION_DEFAULT_FLAGS));
    return register_on_bus(G_APPLICATION(instance->application_.get()));
  };
  const auto hand_over = [&] {
    // GTK adds the startup id to the request, and the running program's GTK takes it before it comes forward; GTK 3
    // takes an activation token as the startup id too.
    GApplication* application = G_APPLICATION(instance->application_.get());
    platform::restore_startup_id(launch_token);
    g_application_activate(application);
    g_dbus_connection_flush_sync(g_application_get_dbus_connection(application), nullptr, nullptr);
    instance->role_ = Role::handed_over;
    return std::move(instance);
  };

  Registration registration = attempt();
  if (registration == Registration::remote) return hand_over();
  if (lock_file) {
    // The lock held while no program answers on the bus: one is closing, its name given up or its exit cutting
    // this registration short. Without a bus nothing tells closing from running, so only a launch on the bus waits.
    const auto patience = registration == Registration::alone ? std::chrono::milliseconds{} : kClosingPatience;
    auto taken = platform::InstanceLock::take(*lock_file, patience);
    if (auto* lock = std::get_if<platform::InstanceLock>(&taken)) {
      instance->lock_.emplace(std::move(*lock));
    } else if (const std::error_code error = std::get<std::error_code>(taken); error.value() == EWOULDBLOCK) {
      instance->role_ = registration == Registration::alone ? Role::refused : Role::unanswered;
      return instance;
    } else {
      instance->role_ = Role::lock_failed;
      instance->lock_failure_ = {*lock_file, error};
      return instance;
    }
  }
  // The program that held the name has ended: the name is free now, or a later launch holds it and answers.
  if (registration == Registration::failed) registration = attempt();
  if (registration == Registration::remote) return hand_over();
  if (registration == Registration::primary) {
    instance->activate_handler_ =
        g_signal_connect_swapped(instance->application_.get(), "activate", G_CALLBACK(+[](SingleInstance* self) {
                                   if (self->bring_forward_) self->bring_forward_();
                                 }),
                                 instance.get());
  }
  return instance;
}

SingleInstance::~SingleInstance() {
  if (activate_handler_) g_signal_handler_disconnect(application_.get(), activate_handler_);
}

}  // namespace glimbra::shell
