// The ASCII result file (.frd) that CalculiX writes: node results by block, in the order written.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace psens::fem {

struct FrdBlock {
  std::string name;  // DISP, TOSTRAIN, ...
  double time = 0;   // total time at which it was written (steps follow each other in time)
  std::map<int, std::vector<double>> values;  // node id -> components
};

struct FrdResult {
  std::size_t node_count = 0;
  std::vector<FrdBlock> blocks;
  // The last block of that name written at a time not after `time` (null when there is none).
  const FrdBlock* last(const std::string& name, double time = 1e300) const;
};

// Reads the text of a .frd file; throws Error when it is not one.
FrdResult parse_frd(const std::string& text);

}  // namespace psens::fem
