/*
 * Turns timing samples into medians, percentiles and ratios, and keeps a run's named figures until
 * they are written as JSON. Results holds the order of the keys apart from the values, so the file
 * follows the order of first setting while look-ups go by key. A figure can therefore be set as
 * missing early and filled in later without losing its place.
 */
#include "bench_figures.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

namespace vigilato::bench {

double Median(std::vector<double> samples) {
  if (samples.empty()) return 0;
  std::sort(samples.begin(), samples.end());
  const std::size_t middle = samples.size() / 2;
  // For an even count the two middle samples are averaged: 1, 2, 3, 4 gives 2.5.
  return samples.size() % 2 == 1 ? samples[middle] : (samples[middle - 1] + samples[middle]) / 2;
}

double Percentile(std::vector<double> samples, double share) {
  if (samples.empty()) return 0;
  std::sort(samples.begin(), samples.end());
  // With 30 samples and a share of 0.95, 28.5 rounds up to rank 29, which is index 28.
  const auto rank = static_cast<std::size_t>(std::ceil(share * static_cast<double>(samples.size())));
  return samples[std::clamp<std::size_t>(rank, 1, samples.size()) - 1];
}

double TimeSeconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string SizeLabel(int item_count) {
  // Only whole thousands are shortened: 10000 becomes "10k", while 1500 and 312 stay as they are.
  if (item_count >= 1000 && item_count % 1000 == 0) return std::to_string(item_count / 1000) + "k";
  return std::to_string(item_count);
}

void Results::Set(const std::string& key, std::optional<double> value) {
  if (numbers_.count(key) == 0 && texts_.count(key) == 0) order_.push_back(key);
  numbers_[key] = value;
}

void Results::SetText(const std::string& key, const std::string& value) {
  if (numbers_.count(key) == 0 && texts_.count(key) == 0) order_.push_back(key);
  texts_[key] = value;
}

std::optional<double> Results::Get(const std::string& key) const {
  const auto found = numbers_.find(key);
  // A key never set and a key set without a value look the same to the caller.
  return found == numbers_.end() ? std::nullopt : found->second;
}

void Results::WriteJson(const std::string& path) const {
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  for (const std::string& key : order_) {
    // A key set both ways is written once, as its text.
    if (const auto text = texts_.find(key); text != texts_.end()) {
      json[key] = text->second;
    } else if (const std::optional<double>& value = numbers_.at(key)) {
      // Rounded to six decimals, so 0.12345678 is written as 0.123457.
      json[key] = std::round(*value * 1e6) / 1e6;
    } else {
      json[key] = nullptr;
    }
  }
  std::ofstream file(path);
  if (!file) throw std::runtime_error("cannot write " + path);
  file << json.dump(2) << '\n';
}

std::optional<double> Ratio(std::optional<double> value, std::optional<double> floor) {
  if (!value || !floor || *floor <= 0) return std::nullopt;
  return *value / *floor;
}

}  // namespace vigilato::bench
