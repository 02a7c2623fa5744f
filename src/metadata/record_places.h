// Where each record's capture lies, below the Glimbra or the Screenshots folder, kept with the records so that a file
// another program writes anew there while the program is closed finds its records at the next start.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "metadata/metadata_store.h"

namespace glimbra {

// Tells the store where the program's libraries list captures. From then on a record made for a capture, or a
// record changed that has no place yet, takes the capture's place with the change, so the save that first holds
// the record holds its place too: a file written anew there while the program is closed (after a crash, before
// any pass brought the places in step) finds its records at the next start.
void set_capture_where(MetadataStore& store, CaptureWhere where);

// Where the capture lies now, for a record of it that has no place yet; none when its record has one or no library
// lists it. The store mutex is held for the look at the record alone.
std::optional<CapturePlace> place_for_record(MetadataStore& store, const std::string& id);

// Gives each of these captures that has no record a record holding nothing but its place, and a record that has
// no place its place, where the libraries list them: a capture just put into a collection keeps its memberships
// through a file written anew at its place. Nothing changes while the store cannot be read.
void place_captures(MetadataStore& store, const std::vector<std::string>& ids);

// Brings the stored places up to date with what one library lists: `where` tells where it lists a capture now
// (none: it does not list it). A record's place follows its capture; a capture in `placed` (the collections' members,
// and others whose place must be known at a start) without a record gets one that holds its place, so its memberships
// can follow it after a restart too; a record that holds nothing but a place goes once its capture is not in `placed`.
// Places that would take the file past its limit are left out. Nothing changes while the store cannot be read.
void keep_capture_places(MetadataStore& store, const CaptureWhere& where,
                         const std::unordered_set<std::string>& placed);

// The records of captures that are gone for good keep no place: the next file at it is not theirs. A record that held
// nothing but its place goes. True when something changed.
bool forget_capture_places(MetadataStore& store, const std::vector<std::string>& ids);

// Where the records place captures, as a library whose folder is `root` asks at its first pass.
struct PlacedIds {
  // Path below `root` → capture id; a place two records claim is left out.
  std::unordered_map<std::string, std::string> by_path;
  // Capture id → its path, for places in other folders.
  std::unordered_map<std::string, std::string> elsewhere;
};
PlacedIds capture_ids_by_place(MetadataStore& store, std::string_view root);

}  // namespace glimbra
