// Shared objects registered once by type and looked up by type: how commands and handlers reach AppState.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>

#include "base/fatal.h"

namespace glimbra {

// The readable name of a type, such as "glimbra::AppState".
std::string type_name(const std::type_info& type);

class ManagedState {
 public:
  // Registers `value` under its type. The first registration of a type stays; later ones return false.
  template <class T>
  bool manage(std::shared_ptr<T> value) {
    std::lock_guard lock(mutex_);
    return values_.emplace(std::type_index(typeid(T)), std::move(value)).second;
  }

  template <class T>
  std::shared_ptr<T> try_state() const {
    std::lock_guard lock(mutex_);
    auto found = values_.find(std::type_index(typeid(T)));
    return found == values_.end() ? nullptr : std::static_pointer_cast<T>(found->second);
  }

  // The registered value; a lookup before registration is a programming error and ends the process.
  template <class T>
  std::shared_ptr<T> state() const {
    auto value = try_state<T>();
    if (!value) fatal("state() called before manage() for " + type_name(typeid(T)));
    return value;
  }

 private:
  mutable std::mutex mutex_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> values_;
};

}  // namespace glimbra
