// A check the collection splitters' tests share: a program that reads a
// collection folder refuses a damaged file of it before it writes anything.
#ifndef TEST_SUPPORT_COLLECTION_FAULTS_H_
#define TEST_SUPPORT_COLLECTION_FAULTS_H_

#include <functional>
#include <span>
#include <string>

namespace toolchain {

// One damaged file of a collection and what the program says of it.
struct CollectionFault {
  const char* file;     // the file of the collection to replace
  const char* content;  // its content
  const char* message;  // after "Error: <path>"
};

// For each fault: writes a whole collection into a fresh scratch folder
// (`writeCollection` is given the folder), replaces the fault's file with its
// content, runs `program` on the folder with an output folder below it and
// expects status 1, "Error: <path of the file>" and the message on standard
// error, and no output folder.
void expectFaultsRefusedBeforeWriting(
    const std::string& program, const std::function<void(const std::string&)>& writeCollection,
    std::span<const CollectionFault> faults);

}  // namespace toolchain

#endif  // TEST_SUPPORT_COLLECTION_FAULTS_H_
