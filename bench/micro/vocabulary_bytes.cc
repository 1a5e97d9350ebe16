// vocabulary_bytes: the memory a vocabulary (TermTrie) takes per term. Reads
// the terms of a file, one per line (a term weight file's first fields, for
// instance), or makes COUNT distinct terms of its own; inserts each once,
// numbers the vocabulary and prints, per term, the bytes the allocator
// handed out for it (counted by the replaced operator new, at the sizes
// malloc_usable_size reports) and the growth of the resident set.
//
//   vocabulary_bytes FILE
//   vocabulary_bytes --generate COUNT
#include <malloc.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "index-model/term_trie.h"

namespace {

std::atomic<int64_t> liveBytes{0};

int64_t residentBytes() {
  std::ifstream statm("/proc/self/statm");
  int64_t size = 0;
  int64_t resident = 0;
  statm >> size >> resident;
  return resident * 4096;
}

// Terms like those of a growing collection: a word stem, a round number
// and letters, so that they share prefixes as real vocabularies do.
std::vector<std::string> generatedTerms(size_t count) {
  static const char* const kStems[] = {"inform",  "retriev", "comput", "system", "network",
                                       "process", "languag", "model",  "vector", "index"};
  std::vector<std::string> terms;
  terms.reserve(count);
  uint64_t state = 88172645463325252ULL;
  for (size_t i = 0; i < count; ++i) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    std::string term = kStems[state % 10];
    for (size_t n = i; n > 0; n /= 26) term.push_back(static_cast<char>('a' + n % 26));
    term += std::to_string(state % 1000);
    terms.push_back(std::move(term));
  }
  return terms;
}

}  // namespace

void* operator new(size_t size) {
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) throw std::bad_alloc();
  liveBytes += static_cast<int64_t>(malloc_usable_size(block));
  return block;
}

void operator delete(void* block) noexcept {
  if (block == nullptr) return;
  liveBytes -= static_cast<int64_t>(malloc_usable_size(block));
  std::free(block);
}

void operator delete(void* block, size_t) noexcept { operator delete(block); }

int main(int argc, char** argv) {
  using namespace toolchain;
  std::vector<std::string> terms;
  if (argc == 3 && std::string(argv[1]) == "--generate") {
    terms = generatedTerms(std::strtoull(argv[2], nullptr, 10));
  } else if (argc == 2) {
    std::ifstream in(argv[1]);
    for (std::string line; std::getline(in, line);) terms.push_back(line);
  } else {
    std::fputs("usage: vocabulary_bytes FILE | --generate COUNT\n", stderr);
    return 1;
  }
  int64_t textBytes = 0;
  for (const std::string& term : terms) textBytes += static_cast<int64_t>(term.size());
  const int64_t bytesBefore = liveBytes.load();
  const int64_t residentBefore = residentBytes();
  TermTrie trie;
  for (const std::string& term : terms) trie.insertTerm(term);
  trie.numberTerms();
  const int64_t allocated = liveBytes.load() - bytesBefore;
  const int64_t resident = residentBytes() - residentBefore;
  const double count = trie.recordCount() > 0 ? trie.recordCount() : 1;
  std::printf("terms %d, text %.1f bytes a term; allocated %.1f bytes a term, resident %.1f\n",
              trie.recordCount(),
              static_cast<double>(textBytes) / static_cast<double>(terms.size()),
              static_cast<double>(allocated) / count, static_cast<double>(resident) / count);
  return 0;
}
