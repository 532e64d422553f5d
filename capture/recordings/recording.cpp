/*
 * Keeps the option values in a list searched by name, one entry per option. Setters go through
 * Take, which finds or adds the entry; getters go through Find and fall back when there is none.
 */
#include "capture/recordings/recording.h"

#include <utility>

namespace capture {

const OptionValues::Given* OptionValues::Find(std::string_view name) const {
  for (const Given& given : given_) {
    if (given.name == name) return &given;
  }
  return nullptr;
}

OptionValues::Given& OptionValues::Take(std::string_view name) {
  for (Given& given : given_) {
    if (given.name == name) return given;
  }
  given_.emplace_back();
  // Only a view is kept, so the name's characters must outlive this object.
  given_.back().name = name;
  return given_.back();
}

const std::string& OptionValues::Text(std::string_view name) const {
  // Static, so the reference returned for an option not given stays valid.
  static const std::string none;
  const Given* given = Find(name);
  return given != nullptr ? given->text : none;
}

uint64_t OptionValues::Number(std::string_view name, uint64_t fallback) const {
  const Given* given = Find(name);
  return given != nullptr ? given->number : fallback;
}

RetraceRange OptionValues::Range(std::string_view name) const {
  const Given* given = Find(name);
  return given != nullptr ? given->range : RetraceRange{0, 0};
}

void OptionValues::SetText(std::string_view name, std::string text) {
  Take(name).text = std::move(text);
}

void OptionValues::SetNumber(std::string_view name, uint64_t number) {
  Take(name).number = number;
}

void OptionValues::SetRange(std::string_view name, RetraceRange range) {
  Take(name).range = range;
}

}  // namespace capture
