// What the program's libraries list, shared by them: a capture one library listed that another finds at a name of its
// own was moved from one folder into the other, and is that capture, never a file written anew at the name.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace glimbra::library {

struct LibrarySnapshot;

class SharedListings {
 public:
  // `holder` starts a pass: what leaves another library from now on is kept at least until this pass has ended.
  void pass_started(std::uint64_t holder);

  // `holder` published `snapshot` at the end of its pass (the same one again when nothing changed). The ids its
  // snapshot before listed and this one does not are kept for the other libraries until each has ended a pass
  // started after they left: a pass that finds such a capture at a name of its own, started before its move or
  // after, asks while it is kept.
  void published(std::uint64_t holder, std::shared_ptr<const LibrarySnapshot> snapshot);

  // Whether a library other than `holder` lists `id`, or listed it until lately.
  bool listed_by_another(std::uint64_t holder, std::string_view id) const;

  // Everything of `holder` goes (its library closed).
  void release(std::uint64_t holder);

 private:
  struct Listing {
    std::shared_ptr<const LibrarySnapshot> snapshot;
    std::unordered_map<std::string, std::uint64_t> left;  // id → when it left, in steps of `step_`
    std::uint64_t started = 0;                            // when its latest pass started
    std::uint64_t ended = 0;                              // when the latest pass it published started
  };

  // Lets go of the ids every other library has ended a pass since.
  void forget_seen();

  mutable std::mutex mutex_;
  std::uint64_t step_ = 0;
  std::unordered_map<std::uint64_t, Listing> listings_;
};

// Whether a library other than `holder` lists `id`, or listed it until lately; never with no listings to ask (a
// library on its own).
bool listed_by_another(const std::shared_ptr<SharedListings>& listings, std::uint64_t holder, std::string_view id);

}  // namespace glimbra::library
