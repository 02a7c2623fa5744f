/*
 * Reads and writes the hash-cache text. parse_hash_cache refuses a second byte-order mark or a NUL
 * byte, then runs CacheReader under nlohmann's strict SAX parser. The reader keeps a stack of the
 * containers it knows, works out which key or array position the next value fills, and skips the
 * values of unknown keys by counting depth. hash_cache_text builds the compact document by hand
 * and quotes plain ASCII ids and hashes directly.
 */
#include "duplicates/hash_cache_file.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "base/json.h"

namespace glimbra::duplicates {

namespace {

// Reads the document from nlohmann's SAX events in one go, without building it: the reader must refuse a
// repeated `version` or `hash` yet let a repeated capture id through (the later wins), which no general
// parse offers, and a large cache then costs no second copy.
class CacheReader : public JsonSaxTypes {
 public:
  // Null, boolean and float values carry kind other, so take() refuses them except in an ignored
  // slot or inside a skipped container.
  bool null() { return scalar(Value{}); }
  bool boolean(bool) { return scalar(Value{}); }
  bool number_integer(number_integer_t value) { return scalar(Value{Value::integer, value, 0, nullptr}); }
  bool number_unsigned(number_unsigned_t value) { return scalar(Value{Value::unsigned_integer, 0, value, nullptr}); }
  bool number_float(number_float_t, const string_t&) { return scalar(Value{}); }
  bool string(string_t& value) { return scalar(Value{Value::text, 0, 0, &value}); }
  bool binary(binary_t&) { return false; }

  bool start_object(std::size_t) { return open_container(false); }
  bool start_array(std::size_t) { return open_container(true); }
  bool end_object() { return end_container(); }
  bool end_array() { return end_container(); }

  // Inside a skipped container every key is passed over. Otherwise the key sets pending_, the slot
  // its value will fill. An unknown key in the top object or in an entry object becomes ignored.
  bool key(string_t& name) {
    if (skip_depth_ > 0) return true;
    Level& level = stack_.back();
    switch (level.frame) {
      case Frame::top_object:
        // claim fails on a second "version" or "entries", which ends the parse.
        if (name == "version") return claim(level, 0, Slot::version);
        if (name == "entries") return claim(level, 1, Slot::entries);
        break;
      case Frame::entries:
        // Each key directly under entries is a capture id. A repeated id is let through here, and
        // the later entry replaces the earlier one at insert_or_assign.
        entry_id_ = std::move(name);
        pending_ = Slot::entry;
        return true;
      case Frame::entry_object:
        if (name == "hash") return claim(level, 0, Slot::hash);
        if (name == "fileSize") return claim(level, 1, Slot::file_size);
        if (name == "modifiedAt") return claim(level, 2, Slot::modified_at);
        // Bits 3 and 4 are the ones end_container tests with 0b11000 to decide whether the entry
        // names its file.
        if (name == "inode") return claim(level, 3, Slot::inode);
        if (name == "changedNs") return claim(level, 4, Slot::changed_ns);
        break;
      default:
        return false;
    }
    pending_ = Slot::ignored;
    return true;
  }

  // Returning false on a syntax error makes sax_parse return false, and parse_hash_cache then
  // gives none.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

  // A complete document of another version gives an empty map rather than none. For example,
  // version 2 with entries gives {}.
  std::optional<HashCacheEntries> result() && {
    if (!complete_) return std::nullopt;
    if (version_ != 1) return HashCacheEntries{};
    return std::move(entries_);
  }

 private:
  enum class Frame { top_object, top_array, entries, entry_object, entry_array };
  enum class Slot { root, version, entries, entry, hash, file_size, modified_at, inode, changed_ns, ignored, none };

  struct Value {
    enum Kind { other, integer, unsigned_integer, text } kind = other;
    number_integer_t integer_value = 0;
    number_unsigned_t unsigned_value = 0;
    string_t* text_value = nullptr;
  };

  struct Level {
    Frame frame;
    unsigned seen = 0;      // bit per known key of an object
    std::size_t index = 0;  // values so far in an array
  };

  // What the next value stands for, from where the parse is.
  Slot next_slot() const {
    // Before the root opens, the next value is the root. After it closes, Slot::none refuses
    // anything more.
    if (stack_.empty()) return complete_ ? Slot::none : Slot::root;
    const Level& level = stack_.back();
    switch (level.frame) {
      case Frame::top_array:
        // A third element in either array form gets Slot::none, which fails in take or in
        // open_container.
        return level.index == 0 ? Slot::version : level.index == 1 ? Slot::entries : Slot::none;
      case Frame::entry_array:
        return level.index == 0   ? Slot::hash
               : level.index == 1 ? Slot::file_size
               : level.index == 2 ? Slot::modified_at
                                  : Slot::none;
      default:
        return pending_;
    }
  }

  bool claim(Level& level, unsigned bit, Slot slot) {
    // Example: after hash and modifiedAt, seen is 0b101. A second hash tests bit 0, finds it set,
    // and returns false.
    if (level.seen & (1u << bit)) return false;
    level.seen |= 1u << bit;
    pending_ = slot;
    return true;
  }

  bool open_container(bool array) {
    if (skip_depth_ > 0) {
      ++skip_depth_;
      return true;
    }
    switch (next_slot()) {
      case Slot::root:
        return push(array ? Frame::top_array : Frame::top_object);
      case Slot::entries:
        return !array && push(Frame::entries);
      case Slot::entry:
        // Resetting entry_ drops the previous entry's hash and file. inode_ and changed_ns_ are
        // not reset, but they are read only when this entry sets both bits.
        entry_ = {};
        return push(array ? Frame::entry_array : Frame::entry_object);
      case Slot::ignored:
        // The whole container of an ignored key is skipped. skip_depth_ counts nesting down to the
        // matching close, where value_done advances the parent once.
        skip_depth_ = 1;
        return true;
      default:
        return false;
    }
  }

  bool push(Frame frame) {
    stack_.push_back(Level{frame});
    return true;
  }

  bool scalar(const Value& value) {
    if (skip_depth_ > 0) return true;
    if (!take(next_slot(), value)) return false;
    value_done();
    return true;
  }

  bool take(Slot slot, const Value& value) {
    switch (slot) {
      case Slot::version:
        // Any unsigned value up to 4294967295 is stored here, and result() keeps entries only for
        // 1. A signed value passes only when it is 0, so a negative version fails.
        if (value.kind == Value::unsigned_integer && value.unsigned_value <= std::numeric_limits<uint32_t>::max()) {
          version_ = static_cast<uint32_t>(value.unsigned_value);
          return true;
        }
        if (value.kind == Value::integer && value.integer_value == 0) {
          version_ = 0;
          return true;
        }
        return false;
      case Slot::hash:
        if (value.kind != Value::text) return false;
        entry_.hash = std::move(*value.text_value);
        return true;
      case Slot::file_size:
        return unsigned_of(value, entry_.file_size);
      case Slot::modified_at:
        return signed_of(value, entry_.modified_at);
      case Slot::inode:
        return unsigned_of(value, inode_);
      case Slot::changed_ns:
        return signed_of(value, changed_ns_);
      case Slot::ignored:
        return true;
      default:
        return false;
    }
  }

  // A negative value fails; for example, a fileSize of -1 ends the parse.
  static bool unsigned_of(const Value& value, uint64_t& out) {
    if (value.kind == Value::unsigned_integer) {
      out = value.unsigned_value;
      return true;
    }
    if (value.kind == Value::integer && value.integer_value >= 0) {
      out = static_cast<uint64_t>(value.integer_value);
      return true;
    }
    return false;
  }

  // An unsigned value above INT64_MAX fails instead of wrapping, for example 9223372036854775808
  // as modifiedAt.
  static bool signed_of(const Value& value, int64_t& out) {
    if (value.kind == Value::integer) {
      out = value.integer_value;
      return true;
    }
    if (value.kind == Value::unsigned_integer &&
        value.unsigned_value <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
      out = static_cast<int64_t>(value.unsigned_value);
      return true;
    }
    return false;
  }

  bool end_container() {
    if (skip_depth_ > 0) {
      --skip_depth_;
      if (skip_depth_ == 0) value_done();
      return true;
    }
    const Level level = stack_.back();
    stack_.pop_back();
    switch (level.frame) {
      case Frame::top_object:
        // The top object needs both version (bit 0) and entries (bit 1).
        if (level.seen != 0b11) return false;
        break;
      case Frame::top_array:
        // index counts the values taken, so the array must hold exactly two: version, then
        // entries.
        if (level.index != 2) return false;
        break;
      case Frame::entries:
        break;
      case Frame::entry_object:
        // hash, fileSize and modifiedAt are required; inode and changedNs are optional.
        if ((level.seen & 0b111) != 0b111) return false;
        // The file is named by both or not at all.
        if ((level.seen & 0b11000) == 0b11000) entry_.file = HashedFile{inode_, changed_ns_, std::nullopt};
        entries_.insert_or_assign(std::move(entry_id_), std::move(entry_));
        break;
      case Frame::entry_array:
        // The array form has no inode or changedNs, so its file stays unset.
        if (level.index != 3) return false;
        entries_.insert_or_assign(std::move(entry_id_), std::move(entry_));
        break;
    }
    value_done();
    return true;
  }

  // Called after each whole value to advance the parent's index. When the root itself ends, it
  // marks the document complete so that next_slot refuses any more values.
  void value_done() {
    if (stack_.empty()) {
      complete_ = true;
      return;
    }
    ++stack_.back().index;
  }

  std::vector<Level> stack_;
  Slot pending_ = Slot::none;
  std::size_t skip_depth_ = 0;
  bool complete_ = false;
  uint32_t version_ = 0;
  std::string entry_id_;
  HashCacheEntry entry_;
  uint64_t inode_ = 0;
  int64_t changed_ns_ = 0;
  HashCacheEntries entries_;
};

void append_json_string(std::string& out, const std::string& text) {
  // Ids and hashes are plain ASCII as the program makes them; anything else takes the general writer.
  const bool plain = std::all_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x20 && byte < 0x80 && c != '"' && c != '\\';
  });
  if (!plain) {
    // The replace handler turns invalid UTF-8 into U+FFFD instead of throwing. The writer escapes
    // quotes, backslashes and control bytes.
    out += Json(text).dump(-1, ' ', false, Json::error_handler_t::replace);
    return;
  }
  out += '"';
  out += text;
  out += '"';
}

}  // namespace

std::optional<HashCacheEntries> parse_hash_cache(std::string_view text) {
  // The store read dropped one byte-order mark already; nlohmann would skip a second one.
  if (text.starts_with("\xEF\xBB\xBF") || holds_nul_byte(text)) return std::nullopt;
  CacheReader reader;
  // Strict mode makes anything but white space after the document an error, and comments are
  // refused.
  const bool ok = Json::sax_parse(text.begin(), text.end(), &reader, nlohmann::detail::input_format_t::json,
                                  /*strict=*/true, /*ignore_comments=*/false);
  if (!ok) return std::nullopt;
  return std::move(reader).result();
}

std::string hash_cache_text(const HashCacheEntries& entries) {
  // About 150 bytes of fixed text are reserved per entry beyond its id and hash. For example, 2
  // entries with 10-byte ids and 64-digit hashes reserve 32 + 2 × 224 = 480.
  std::size_t estimate = 32;
  for (const auto& [id, entry] : entries) estimate += id.size() + entry.hash.size() + 150;
  std::string out;
  out.reserve(estimate);
  out += R"({"version":1,"entries":{)";
  bool first = true;
  for (const auto& [id, entry] : entries) {
    if (!first) out += ',';
    first = false;
    append_json_string(out, id);
    out += R"(:{"hash":)";
    append_json_string(out, entry.hash);
    out += R"(,"fileSize":)";
    out += std::to_string(entry.file_size);
    out += R"(,"modifiedAt":)";
    out += std::to_string(entry.modified_at);
    // inode and changedNs are written together or not at all, which is what the reader needs to
    // restore file. device is never written.
    if (entry.file) {
      out += R"(,"inode":)";
      out += std::to_string(entry.file->inode);
      out += R"(,"changedNs":)";
      out += std::to_string(entry.file->changed_ns);
    }
    out += '}';
  }
  out += "}}";
  return out;
}

}  // namespace glimbra::duplicates
