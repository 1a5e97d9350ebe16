// The tarnix program: the index builder (builder_driver.h).
#include <string>
#include <vector>

#include "error-messages/error_messages.h"
#include "tarnix/builder_driver.h"

int main(int argc, char** argv) {
  using namespace toolchain;
  // An argc of 0 leaves the name empty; the loop starts at 1 because runBuilder takes only the
  // words after the invocation name.
  return runWordedProgram("tarnix", [&] {
    std::string invocationName = argc > 0 && argv[0] != nullptr ? argv[0] : "";
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
    return runBuilder(invocationName, arguments);
  });
}
