// The command line of the abastix-sim program.
#pragma once

#include <string>
#include <vector>

#include "abastix_simulator.h"

namespace vigilato {

struct SimArguments {
  SimulatorOptions options;
  bool show_help = false;
};

// Throws std::invalid_argument with a message for the user on an unknown option or a bad value.
SimArguments ParseSimArguments(const std::vector<std::string>& arguments);

std::string SimUsage();

}  // namespace vigilato
