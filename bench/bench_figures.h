#pragma once
// What the benchmarks share for their figures: seconds since a point of the steady clock, the
// median of a side's rounds and the rounds written out, and whole-number arguments.

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

namespace bench {

inline double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

inline double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The figures of the rounds, each with two decimals after a blank.
inline std::string Figures(const std::vector<double>& values) {
  std::string text;
  char buffer[32];
  for (double v : values) {
    std::snprintf(buffer, sizeof buffer, " %.2f", v);
    text += buffer;
  }
  return text;
}

// Digits only, at least one.
inline bool IsWholeNumber(const std::string& arg) {
  return !arg.empty() && arg.find_first_not_of("0123456789") == std::string::npos;
}

}  // namespace bench
