// abastix-sim: the price-service simulator as a program. Runs until interrupted (Ctrl+C or SIGTERM).
#include <atomic>
#include <chrono>
#include <csignal>
#include <exception>
#include <iostream>
#include <thread>

#include "abastix_simulator.h"
#include "sim_arguments.h"

namespace {

// Set by the signal handler and polled every 100 ms by the loop in main, so the program reacts to
// a signal within about that time.
std::atomic<bool> stop_requested{false};

// Does nothing but store the flag. Stopping the simulator joins a thread, which must not be done
// inside a signal handler, so that is left to main.
extern "C" void RequestStop(int) { stop_requested = true; }

}  // namespace

int main(int argc, char** argv) {
  try {
    const vigilato::SimArguments arguments =
        vigilato::ParseSimArguments(std::vector<std::string>(argv + 1, argv + argc));
    if (arguments.show_help) {
      std::cout << vigilato::SimUsage();
      return 0;
    }
    vigilato::AbastixSimulator simulator(arguments.options);
    simulator.Start();
    // Installed after Start has returned, so a signal that comes earlier still ends the process by
    // its default action.
    std::signal(SIGINT, RequestStop);
    std::signal(SIGTERM, RequestStop);
    // Scripts read the address from this line.
    std::cout << "abastix-sim listening on " << simulator.BaseUrl() << "/" << std::endl;
    while (!stop_requested) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    simulator.Stop();
    return 0;
  } catch (const std::exception& error) {
    std::cerr << "abastix-sim: " << error.what() << "\n";
    std::cerr << "Try abastix-sim --help.\n";
    // A bad option and a port that cannot be bound both end here with exit code 2, while --help
    // and an ordinary stop return 0.
    return 2;
  }
}
