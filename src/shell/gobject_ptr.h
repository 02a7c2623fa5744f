// Owning pointers for GLib, GObject and WebKit references, so each reference is dropped exactly once.
#pragma once

#include <glib-object.h>

#include <memory>

namespace glimbra::shell {

// Drops a reference with the library's own function.
template <auto Free>
struct FreeWith {
  template <class T>
  void operator()(T* value) const {
    Free(value);
  }
};

template <class T>
using GObjectPtr = std::unique_ptr<T, FreeWith<g_object_unref>>;
using BytesPtr = std::unique_ptr<GBytes, FreeWith<g_bytes_unref>>;
using UriPtr = std::unique_ptr<GUri, FreeWith<g_uri_unref>>;
using CharsPtr = std::unique_ptr<char, FreeWith<g_free>>;

// A reference of our own to an object someone else owns.
template <class T>
GObjectPtr<T> add_ref(T* object) {
  g_object_ref(object);
  return GObjectPtr<T>(object);
}

}  // namespace glimbra::shell
