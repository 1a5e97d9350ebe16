// Fingerprint hashes a byte string to 64 bits for the index builder's flat
// hash tables: FNV-1a over the bytes, then a final mix so that the low bits,
// which pick a table slot, depend on every byte. Bytes can be added one at a
// time, so the fingerprint of every prefix of a string is available on the
// way. Not for anything that needs resistance to chosen inputs: the tables
// compare the bytes themselves (or confirm with an exact lookup), so a
// collision costs time, never a wrong result.
#ifndef INDEX_BUILDER_FINGERPRINT_H_
#define INDEX_BUILDER_FINGERPRINT_H_

#include <cstdint>
#include <string_view>

namespace toolchain {

class Fingerprint {
 public:
  void add(unsigned char byte) {
    state_ ^= byte;
    state_ *= 0x100000001b3ull;
  }

  // The fingerprint of the bytes added so far.
  uint64_t value() const {
    uint64_t hash = state_;
    hash ^= hash >> 33;
    hash *= 0xff51afd7ed558ccdull;
    hash ^= hash >> 33;
    return hash;
  }

  static uint64_t of(std::string_view bytes) {
    Fingerprint fingerprint;
    for (unsigned char byte : bytes) fingerprint.add(byte);
    return fingerprint.value();
  }

 private:
  uint64_t state_ = 0xcbf29ce484222325ull;
};

}  // namespace toolchain

#endif  // INDEX_BUILDER_FINGERPRINT_H_
