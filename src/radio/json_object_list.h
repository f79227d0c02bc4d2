// Reading a JSON answer that is a list of flat records (stations, countries)
// without building the whole document: only the named fields of each record
// are kept, so a 40 MB list costs little more than what is kept of it.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace harkwell {

// One field of a record: a string as decoded text, a number as its value (and
// its decimal text); absent for a missing key, null, true, false, an object or
// an array.
struct JsonField {
  bool present = false;
  std::string text;
  std::optional<double> number;
};

// An integer field as the directories send one: a number (fraction dropped) or
// a string starting with decimal digits; 0 otherwise.
int IntegerOf(const JsonField& field);

enum class JsonListOutcome {
  kComplete,   // the whole text was one well-formed array
  kBroken,     // the text broke off or went wrong after a start: records before it were given
  kNotAList,   // the text is not JSON, or its top level is not an array
};

// Calls `onRecord` for each object element of the top-level array, in order,
// with its fields for `keys` (same order as `keys`). Of a key repeated in one
// record the first value counts. Elements that are not objects are skipped.
// Never throws.
JsonListOutcome ForEachJsonRecord(std::string_view json, std::span<const std::string_view> keys,
                                  const std::function<void(std::span<JsonField> fields)>& onRecord);

}  // namespace harkwell
