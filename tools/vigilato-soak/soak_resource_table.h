// The worker's resources over the run, sampled once a minute and printed as one table at the end: the
// resident memory, open file descriptors and threads of its process as Linux counts them (under Wine a
// Windows program's files and sockets are descriptors too), and the figures an outside command reports (for a
// Windows program under Wine, what Windows' own calls tell of it: working set, private bytes, handles,
// GDI and USER objects). The command prints two lines: its column heads, then its figures.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vigilato {

class SoakResourceTable {
 public:
  // `command` may be empty: then only the resident memory is sampled.
  SoakResourceTable(int process_id, std::string command);

  void Sample(double minutes);
  std::string Table() const;

 private:
  struct Row {
    double minutes = 0;
    std::optional<double> resident_mb;
    long descriptors = -1;  // -1: not known
    long threads = -1;
    std::string figures;
  };

  int process_id_;
  std::string command_;
  std::string heads_;
  std::vector<Row> rows_;
};

}  // namespace vigilato
