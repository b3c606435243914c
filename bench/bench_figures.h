// Figures of a benchmark run: timing samples and their statistics, the resident memory of a process,
// and the results table and file.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vigilato::bench {

double Median(std::vector<double> samples);
double Percentile(std::vector<double> samples, double share);  // nearest rank, share in (0, 1]

// Seconds `work` took on the steady clock.
double TimeSeconds(const std::function<void()>& work);

// "1k", "10k", "50k", or the plain number.
std::string SizeLabel(int item_count);

// Named figures in the order they were added; a figure may be missing (null in the file).
class Results {
 public:
  void Set(const std::string& key, std::optional<double> value);
  void SetText(const std::string& key, const std::string& value);
  std::optional<double> Get(const std::string& key) const;

  // Writes every figure as one JSON object.
  void WriteJson(const std::string& path) const;

 private:
  std::vector<std::string> order_;
  std::map<std::string, std::optional<double>> numbers_;
  std::map<std::string, std::string> texts_;
};

// Ratio, or nothing when either side is missing or the floor is zero.
std::optional<double> Ratio(std::optional<double> value, std::optional<double> floor);

}  // namespace vigilato::bench
