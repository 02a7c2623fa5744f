/*
 * Writes events to their wire form and checks their contents. Each event is flattened into a fixed
 * array of members from its field list, its tagged variant, or nothing. The members hold views
 * into static names and the event's own strings. They become a JSON object, compact text sorted by
 * key, or, for the state snapshot, text in declared order. Static asserts require every key and
 * value-set name to need no escaping, so only free text goes through append_json_string. The other
 * functions check cohort and version texts and map raw values into buckets.
 */
#include "analytics/events.h"

#include <algorithm>

#include "analytics/json_text.h"

namespace glimbra::analytics {

namespace {

using namespace std::string_view_literals;

// Wire names and keys are written without a look for characters to escape: they have none.
constexpr bool plain(std::string_view text) {
  // Printable ASCII other than quote and backslash: text that JSON writes unchanged.
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7f && c != '"' && c != '\\'; });
}

// Only for text that passes plain; other text goes through append_json_string.
void append_quoted(std::string& out, std::string_view plain_text) {
  out += '"';
  out += plain_text;
  out += '"';
}

// One props member: the name of a value-set member, a text, or a boolean.
struct Member {
  enum class Kind : std::uint8_t { Name, Text, Flag };
  // Views into static names or into the event's strings, so a Members value must not outlive its
  // event.
  std::string_view key;
  std::string_view text;
  Kind kind = Kind::Name;
  bool flag = false;
};

// The members of one event's props; no case has more than ten.
struct Members {
  std::array<Member, 10> items;
  std::size_t size = 0;

  void add(Member member) { items[size++] = member; }
  auto begin() const { return items.begin(); }
  auto end() const { return items.begin() + static_cast<std::ptrdiff_t>(size); }
};

template <ValueSetMember E>
constexpr bool plain_names() {
  return std::all_of(ValueSet<E>::names.begin(), ValueSet<E>::names.end(), plain);
}

void add_field(Members& out, std::string_view key, bool value) { out.add({key, {}, Member::Kind::Flag, value}); }
void add_field(Members& out, std::string_view key, const std::string& value) {
  out.add({key, value, Member::Kind::Text});
}
template <ValueSetMember E>
void add_field(Members& out, std::string_view key, E value) {
  // A compile-time check that every name of the value set can be written unescaped.
  static_assert(plain_names<E>());
  out.add({key, value_name(value)});
}

template <class Record>
void add_fields(Members& out, const Record& record) {
  static_assert(std::apply([](const auto&... fields) { return (plain(fields.name) && ...); }, Fields<Record>::list));
  // Adds one member per entry of Fields<Record>::list, in list order. Each value is read through
  // its member pointer, and overloading chooses a flag, a text or a name.
  std::apply([&](const auto&... fields) { (add_field(out, fields.name, record.*(fields.member)), ...); },
             Fields<Record>::list);
}

template <class Kind, class Variant>
void add_tagged(Members& out, std::string_view tag, const Variant& value) {
  static_assert(plain_names<Kind>());
  // The tag names the held alternative by casting the variant index to Kind, so Kind's enumerators
  // follow the variant's alternatives in order; the value is the held member's name.
  out.add({tag, value_name(static_cast<Kind>(value.index()))});
  out.add({"value", std::visit([](auto member) { return value_name(member); }, value)});
}

// The members in declared order: the fields of a record, "key" and "value" of a setting, "control" and
// "value" of a view control, none for a case without content.
Members declared_members(const Event& event) {
  Members out;
  std::visit(
      [&](const auto& payload) {
        using Case = std::decay_t<decltype(payload)>;
        if constexpr (std::is_same_v<Case, SettingChanged>) {
          add_tagged<SettingKey>(out, "key", payload.setting);
        } else if constexpr (std::is_same_v<Case, ViewChanged>) {
          add_tagged<ViewControlKind>(out, "control", payload.control);
        } else if constexpr (!kCaseWithoutContent<Case>) {
          add_fields(out, payload);
        }
      },
      event);
  return out;
}

Members sorted_members(const Event& event) {
  Members members = declared_members(event);
  // Sorted by key bytes so the text form does not depend on declaration order.
  std::sort(members.items.begin(), members.items.begin() + static_cast<std::ptrdiff_t>(members.size),
            [](const Member& a, const Member& b) { return a.key < b.key; });
  return members;
}

void append_members_text(std::string& out, const Members& members) {
  out += '{';
  bool first = true;
  for (const Member& member : members) {
    if (!first) out += ',';
    first = false;
    append_quoted(out, member.key);
    out += ':';
    switch (member.kind) {
      case Member::Kind::Name:
        append_quoted(out, member.text);
        break;
      case Member::Kind::Text:
        append_json_string(out, member.text);
        break;
      case Member::Kind::Flag:
        out += member.flag ? "true"sv : "false"sv;
        break;
    }
  }
  out += '}';
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// "older", or YYYY-MM whose month reads (a leading "+" allowed, as a number reader takes it) as 1 to 12.
bool check_cohort(std::string_view cohort) {
  if (cohort == "older") return true;
  // Worked cases: "2024-07" and "2024-+7" give month 7; "2024-00", "2024-13" and "2024-+0" are
  // rejected.
  if (cohort.size() != 7 || cohort[4] != '-') return false;
  if (!std::all_of(cohort.begin(), cohort.begin() + 4, is_digit)) return false;
  const char high = cohort[5];
  const char low = cohort[6];
  if (!is_digit(low)) return false;
  int month = low - '0';
  if (is_digit(high)) {
    month += 10 * (high - '0');
  } else if (high != '+') {
    return false;
  }
  return month >= 1 && month <= 12;
}

ErrorArea area_of(ErrorCode code) {
  switch (code) {
    case ErrorCode::FolderUnavailable:
    case ErrorCode::ScanFailed:
    case ErrorCode::MetadataSaveFailed:
      return ErrorArea::Library;
    case ErrorCode::RuleFailed:
      return ErrorArea::Rules;
    case ErrorCode::CheckFailed:
    case ErrorCode::InstallFailed:
      return ErrorArea::Update;
    // Every code not listed, ErrorCode::Other included, falls into Organise.
    default:
      return ErrorArea::Organise;
  }
}

}  // namespace

// kEventNames is indexed by the variant index, the same table that event_reader.cpp searches.
std::string_view event_name(const Event& event) { return kEventNames[event.index()]; }

Json event_props(const Event& event) {
  Json props = Json::object();
  for (const Member& member : sorted_members(event)) {
    // Name and text members both become JSON strings; only flags stay booleans.
    props[std::string(member.key)] =
        member.kind == Member::Kind::Flag ? Json(member.flag) : Json(std::string(member.text));
  }
  return props;
}

void append_props_text(std::string& out, const Event& event) { append_members_text(out, sorted_members(event)); }

Json event_wire_json(const Event& event) {
  Json wire = Json::object();
  wire["name"] = std::string(event_name(event));
  // A case without content gets no props key, which read_event accepts for such cases.
  if (std::visit([](const auto& payload) { return !kCaseWithoutContent<std::decay_t<decltype(payload)>>; }, event)) {
    wire["props"] = event_props(event);
  }
  return wire;
}

std::string state_snapshot_text(const StateSnapshot& snapshot) {
  std::string text = R"({"name":"state_snapshot","props":)";
  // Declared order here, not sorted; the temporary Event lives until the statement ends, which
  // covers every use of its member views.
  append_members_text(text, declared_members(Event(snapshot)));
  text += '}';
  return text;
}

bool check_version_text(std::string_view text) {
  // The most digits allowed per part: three for the first two parts, four for the last.
  constexpr std::size_t kMaxDigits[] = {3, 3, 4};
  std::size_t part = 0;
  std::size_t digits = 0;
  for (const char c : text) {
    if (c == '.') {
      // An empty part or a fourth part fails; checking part before indexing keeps kMaxDigits in
      // bounds.
      if (digits == 0 || ++part > 2) return false;
      digits = 0;
    } else if (!is_digit(c) || ++digits > kMaxDigits[part]) {
      return false;
    }
  }
  // Exactly three non-empty parts: "1.0.0" and "999.999.9999" pass, while "1.2", "1.2." and "1..2"
  // fail.
  return part == 2 && digits > 0;
}

bool check_event_props(const Event& event) {
  if (const auto* active = std::get_if<AppActive>(&event)) return check_cohort(active->cohort);
  if (const auto* updated = std::get_if<AppUpdated>(&event)) return check_version_text(updated->from_version);
  if (const auto* error = std::get_if<ErrorShown>(&event)) {
    // ErrorCode::Other pairs with any area; every other code must carry the area area_of gives it.
    return error->code == ErrorCode::Other || area_of(error->code) == error->area;
  }
  return true;
}

// Only the listed locales map to their own codes; any other, including "pt-PT", falls back to
// "en".
std::string_view language_code(std::string_view locale) {
  if (locale == "zh-CN") return "zh";
  if (locale == "pt-BR") return "pt_br";
  for (std::string_view same : {"es", "ko", "ja", "de", "fr", "it"}) {
    if (locale == same) return same;
  }
  return "en";
}

// Upper bounds are inclusive: 50 is From1To50, 51 is From51To500, and 5001 is Above5000.
CountBucket count_bucket(std::uint64_t count) {
  if (count == 0) return CountBucket::Zero;
  if (count <= 50) return CountBucket::From1To50;
  if (count <= 500) return CountBucket::From51To500;
  if (count <= 5000) return CountBucket::From501To5000;
  return CountBucket::Above5000;
}

ScanDuration scan_duration(double seconds) {
  // Lower bounds are inclusive: 1 s is From1To5s and 30 s is Above30s; a NaN fails every test and
  // also lands in Above30s.
  if (seconds < 1) return ScanDuration::Below1s;
  if (seconds < 5) return ScanDuration::From1To5s;
  if (seconds < 30) return ScanDuration::From5To30s;
  return ScanDuration::Above30s;
}

}  // namespace glimbra::analytics
