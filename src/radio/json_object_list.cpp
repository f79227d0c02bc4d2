// A SAX reader over nlohmann-json: strings arrive decoded (escapes, \uXXXX,
// surrogate pairs) and malformed text ends the walk with the records read so far.
#include "radio/json_object_list.h"

#include <cmath>
#include <limits>
#include <vector>

#include <nlohmann/json.hpp>

namespace harkwell {
namespace {

using Json = nlohmann::json;

class RecordReader {
 public:
  RecordReader(std::span<const std::string_view> keys,
               const std::function<void(std::span<JsonField>)>& onRecord)
      : keys_(keys), fields_(keys.size()), onRecord_(onRecord) {}

  bool null() { return Scalar(nullptr, std::nullopt); }
  bool boolean(bool) { return Scalar(nullptr, std::nullopt); }
  bool number_integer(Json::number_integer_t value) {
    return Scalar(nullptr, static_cast<double>(value), std::to_string(value));
  }
  bool number_unsigned(Json::number_unsigned_t value) {
    return Scalar(nullptr, static_cast<double>(value), std::to_string(value));
  }
  bool number_float(Json::number_float_t value, const Json::string_t& text) {
    return Scalar(nullptr, value, text);
  }
  bool string(Json::string_t& value) { return Scalar(&value, std::nullopt); }
  bool binary(Json::binary_t&) { return Scalar(nullptr, std::nullopt); }

  bool start_object(std::size_t) {
    if (depth_ == 0) return false;  // a top-level object is not a list
    if (depth_ == 1) {
      for (JsonField& field : fields_) field = JsonField{};
      currentKey_ = -1;
    }
    ++depth_;
    return true;
  }
  bool key(Json::string_t& name) {
    if (depth_ == 2) currentKey_ = KeyIndex(name);
    return true;
  }
  bool end_object() {
    --depth_;
    if (depth_ == 1) onRecord_(fields_);
    if (depth_ == 2) currentKey_ = -1;
    return true;
  }
  bool start_array(std::size_t) {
    if (depth_ == 0) started_ = true;
    ++depth_;
    return true;
  }
  bool end_array() {
    --depth_;
    if (depth_ == 2) currentKey_ = -1;
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

  bool Started() const { return started_; }

 private:
  // A value: kept when it belongs to a wanted key of a record and is its first.
  bool Scalar(Json::string_t* text, std::optional<double> number, std::string numberText = {}) {
    if (depth_ == 0) return false;  // a top-level scalar is not a list
    if (depth_ != 2 || currentKey_ < 0) return true;
    JsonField& field = fields_[static_cast<std::size_t>(currentKey_)];
    currentKey_ = -1;
    if (field.present || (text == nullptr && !number)) return true;
    field.present = true;
    field.number = number;
    field.text = text != nullptr ? std::move(*text) : std::move(numberText);
    return true;
  }

  int KeyIndex(std::string_view name) const {
    for (std::size_t index = 0; index < keys_.size(); ++index) {
      if (keys_[index] == name) return static_cast<int>(index);
    }
    return -1;
  }

  std::span<const std::string_view> keys_;
  std::vector<JsonField> fields_;
  const std::function<void(std::span<JsonField>)>& onRecord_;
  int depth_ = 0;
  int currentKey_ = -1;
  bool started_ = false;
};

}  // namespace

int IntegerOf(const JsonField& field) {
  if (!field.present) return 0;
  if (field.number) {
    const double value = std::trunc(*field.number);
    if (!std::isfinite(value)) return 0;
    if (value >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (value <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return static_cast<int>(value);
  }
  long long value = 0;
  for (const char c : field.text) {
    if (c < '0' || c > '9') break;
    value = value * 10 + (c - '0');
    if (value > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  }
  return static_cast<int>(value);
}

JsonListOutcome ForEachJsonRecord(std::string_view json, std::span<const std::string_view> keys,
                                  const std::function<void(std::span<JsonField>)>& onRecord) {
  RecordReader reader(keys, onRecord);
  bool complete = false;
  try {
    complete = Json::sax_parse(json.begin(), json.end(), &reader);
  } catch (...) {
    // The reader never throws and never asks the parser to; kept for safety
    // on a worker thread, where an escaping exception would end the program.
    complete = false;
  }
  if (complete) return JsonListOutcome::kComplete;
  return reader.Started() ? JsonListOutcome::kBroken : JsonListOutcome::kNotAList;
}

}  // namespace harkwell
