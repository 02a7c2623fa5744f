#include "shell/single_instance.h"

#include <cerrno>
#include <cstdio>
#include <variant>

#include "platform/launch_token.h"

namespace glimbra::shell {

std::unique_ptr<SingleInstance> SingleInstance::claim(const std::string& identifier, const std::string& launch_token,
                                                      const std::optional<std::filesystem::path>& lock_file) {
  std::unique_ptr<SingleInstance> instance(new SingleInstance());
  instance->application_.reset(gtk_application_new(identifier.c_str(), G_APPLICATION_DEFAULT_FLAGS));
  GApplication* application = G_APPLICATION(instance->application_.get());
  GError* error = nullptr;
  const bool registered = g_application_register(application, nullptr, &error);
  if (error) {
    std::fprintf(stderr, "glimbra-pro: the session bus did not take the program's name: %s\n", error->message);
    g_clear_error(&error);
  }
  if (registered && g_application_get_is_remote(application)) {
    // GTK adds the startup id to the request, and the running program's GTK takes it before it comes forward; GTK 3
    // takes an activation token as the startup id too.
    platform::restore_startup_id(launch_token);
    g_application_activate(application);
    g_dbus_connection_flush_sync(g_application_get_dbus_connection(application), nullptr, nullptr);
    instance->role_ = Role::handed_over;
    return instance;
  }
  if (registered && g_application_get_dbus_connection(application)) {
    instance->activate_handler_ =
        g_signal_connect_swapped(application, "activate", G_CALLBACK(+[](SingleInstance* self) {
                                   if (self->bring_forward_) self->bring_forward_();
                                 }),
                                 instance.get());
    return instance;
  }
  // GLib registers without a session bus as if alone; the lock keeps a second process off the stores instead.
  if (!lock_file) return instance;
  auto taken = platform::InstanceLock::take(*lock_file);
  if (auto* lock = std::get_if<platform::InstanceLock>(&taken)) {
    instance->lock_.emplace(std::move(*lock));
  } else if (std::get<std::error_code>(taken).value() == EWOULDBLOCK) {
    instance->role_ = Role::refused;
  }
  return instance;
}

SingleInstance::~SingleInstance() {
  if (activate_handler_) g_signal_handler_disconnect(application_.get(), activate_handler_);
}

}  // namespace glimbra::shell
