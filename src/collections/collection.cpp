/*
 * Converts Collection records to and from their JSON objects and orders a list of them. Reading is
 * strict: parse_collection refuses the whole collection when any of its six fields or any member
 * is missing or has the wrong type, reading texts through text_at and integer times through
 * millis_at. Writing emits the same six keys in a fixed order, members as objects of two keys.
 * Sorting works out each name's natural sort key once, then sorts stably on those keys.
 */
#include "collections/collection.h"

#include <algorithm>
#include <limits>
#include <unordered_set>
#include <utility>
#include <vector>

#include "metadata/capture_metadata.h"
#include "text/natural_order.h"

namespace glimbra {

namespace {

// Points into the object rather than copying; null when the key is absent or holds no string,
// which every caller treats as a refusal.
const std::string* text_at(const Json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_string()) return nullptr;
  return &found->get_ref<const std::string&>();
}

// Accepts both integer kinds that nlohmann may store; an unsigned value above the signed maximum,
// such as 9223372036854775808, gives none instead of wrapping, and floats, texts and other types
// give none too.
std::optional<std::int64_t> millis_at(const Json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end()) return std::nullopt;
  if (found->is_number_unsigned()) {
    const auto value = found->get<std::uint64_t>();
    if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    return static_cast<std::int64_t>(value);
  }
  if (found->is_number_integer()) return found->get<std::int64_t>();
  return std::nullopt;
}

// A member that is not an object or lacks either key makes parse_collection refuse the entire
// collection, not just skip the member.
std::optional<Member> parse_member(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  const std::string* capture_id = text_at(value, "captureId");
  const std::optional<std::int64_t> added_at = millis_at(value, "addedAt");
  if (capture_id == nullptr || !added_at) return std::nullopt;
  return Member{*capture_id, *added_at};
}

}  // namespace

std::optional<Collection> parse_collection(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  const std::string* id = text_at(value, "id");
  const std::string* name = text_at(value, "name");
  const std::string* icon = text_at(value, "icon");
  const std::string* color = text_at(value, "color");
  const std::optional<std::int64_t> created_at = millis_at(value, "createdAt");
  const auto members = value.find("members");
  if (id == nullptr || name == nullptr || icon == nullptr || color == nullptr || !created_at ||
      members == value.end() || !members->is_array()) {
    return std::nullopt;
  }
  // Icon and colour go through normalize_appearance_name as one pair before the record is built.
  const ProjectAppearance look = normalize_appearance_name({*icon, *color});
  Collection collection{*id, *name, look.icon, look.color, *created_at, {}};
  // Keeps the first occurrence of each capture id: members A, B, A become A, B, and the later A's
  // addedAt is lost.
  std::unordered_set<std::string> seen;
  for (const Json& element : *members) {
    std::optional<Member> member = parse_member(element);
    if (!member) return std::nullopt;
    if (seen.insert(member->captureId).second) collection.members.push_back(std::move(*member));
  }
  return collection;
}

Json serialize_collection(const Collection& collection) {
  Json members = Json::array();
  for (const Member& member : collection.members) {
    Json entry = Json::object();
    entry["captureId"] = member.captureId;
    entry["addedAt"] = member.addedAt;
    members.push_back(std::move(entry));
  }
  Json out = Json::object();
  out["id"] = collection.id;
  out["name"] = collection.name;
  out["icon"] = collection.icon;
  out["color"] = collection.color;
  out["createdAt"] = collection.createdAt;
  out["members"] = std::move(members);
  return out;
}

void sort_collections_by_name(std::vector<Collection>& collections) {
  if (collections.size() < 2) return;
  // Each name's key is computed once instead of on every comparison, and the collections are
  // moved, not copied, into the pairs.
  std::vector<std::pair<NaturalSortKey, Collection>> keyed;
  keyed.reserve(collections.size());
  for (Collection& c : collections) keyed.emplace_back(natural_sort_key(c.name), std::move(c));
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return natural_key_less(a.first, b.first); });
  // keyed holds exactly collections.size() entries, so every slot is refilled in sorted order.
  for (std::size_t i = 0; i < keyed.size(); ++i) collections[i] = std::move(keyed[i].second);
}

bool collections_equal(const std::vector<Collection>& a, const std::vector<Collection>& b) { return a == b; }

}  // namespace glimbra
