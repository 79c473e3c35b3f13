// The three forms of a comparison: text for a person (80 columns), CSV and JSON for scripts.
#pragma once

#include <string>

#include "compare/comparison.h"

namespace compare {

struct TextStyle {
  bool exact_bytes = false;  // grouped byte counts in place of IEC units
  bool unicode = false;      // block elements for the bars, else "#"
  int width = 80;
};

std::string TextForm(const Comparison& comparison, const TextStyle& style);
std::string CsvForm(const Comparison& comparison);
std::string JsonForm(const Comparison& comparison);

}  // namespace compare
