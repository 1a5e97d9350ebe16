/*
 * Keeps two model input streams and one borrowed query vector file in variables that live as long
 * as the program. Model calls pass through slotOf, so a selector other than 1 or 2 ends as false,
 * nullptr or no action.
 */
#include "index-store/vector_line_streams.h"

#include <optional>

namespace {

struct ModelInput {
  File file;
  std::optional<LineReader> reader;
};

ModelInput model_inputs[2];
File* query_vector_file = nullptr;

ModelInput* slotOf(int selector) {
  if (selector != 1 && selector != 2) return nullptr;
  return &model_inputs[selector - 1];
}

}  // namespace

bool openModelInput(int selector, const std::string& path) {
  ModelInput* input = slotOf(selector);
  if (input == nullptr) return false;
  // Drops the old reader before the file under it is replaced.
  closeModelInput(selector);
  input->file = File::openForReading(path);
  if (!input->file.isOpen()) return false;
  input->reader.emplace(input->file.get());
  return true;
}

void closeModelInput(int selector) {
  ModelInput* input = slotOf(selector);
  if (input == nullptr) return;
  input->reader.reset();
  input->file.close();
}

LineReader* modelInput(int selector) {
  ModelInput* input = slotOf(selector);
  if (input == nullptr || !input->reader.has_value()) return nullptr;
  return &*input->reader;
}

void setQueryVectorFile(File* file) { query_vector_file = file; }

File* queryVectorFile() {
  // Checked on each call, so a file closed after registration also gives nullptr.
  if (query_vector_file == nullptr || !query_vector_file->isOpen()) return nullptr;
  return query_vector_file;
}
