/*
 * Runs the program once per damaged file; a failed EXPECT doesn't end the loop, so later faults
 * are still tried.
 */
#include "test-support/collection_faults.h"

#include <gtest/gtest.h>

#include "test-support/test_support.h"

namespace toolchain {

void expectFaultsRefusedBeforeWriting(
    const std::string& program, const std::function<void(const std::string&)>& writeCollection,
    std::span<const CollectionFault> faults) {
  for (const CollectionFault& fault : faults) {
    ScratchDir dir;
    writeCollection(dir.path());
    const std::string path = dir.file(fault.file);
    // Comes after writeCollection so that the damage replaces the good file.
    writeFile(path, fault.content);
    RunResult result = runIn(dir.path(), programPath(program), {dir.path(), dir.file("out")});
    EXPECT_EQ(result.status, 1) << fault.message;
    // The match is exact, so the message must bring its own separator after the path.
    EXPECT_EQ(result.err, "Error: " + path + fault.message);
    EXPECT_FALSE(fileExists(dir.file("out")));
  }
}

}  // namespace toolchain
