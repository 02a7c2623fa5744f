// A Collection and its members: the records, their strict reading from collections.json, their JSON form
// and the order of the list.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"

namespace glimbra {

struct Member {
  std::string captureId;
  std::int64_t addedAt = 0;

  bool operator==(const Member&) const = default;
};

struct Collection {
  std::string id;
  std::string name;
  std::string icon;
  std::string color;
  std::int64_t createdAt = 0;
  std::vector<Member> members;  // each capture id at most once; newest first

  bool operator==(const Collection&) const = default;
};

// Reads one element of the file's "collections" array: an object holding all six keys with the right
// types (integers within the signed 64-bit range), every member an object with "captureId" and "addedAt".
// A read collection is tidied: icon and colour normalised, repeated capture ids after the first dropped.
std::optional<Collection> parse_collection(const Json& value);

// The record as an object with the keys "id", "name", "icon", "color", "createdAt", "members".
Json serialize_collection(const Collection& collection);

// Ascending natural order of the names; a stable sort, so equal names keep their order.
void sort_collections_by_name(std::vector<Collection>& collections);

// Same length and, position by position, equal fields and members (texts byte for byte).
bool collections_equal(const std::vector<Collection>& a, const std::vector<Collection>& b);

}  // namespace glimbra
