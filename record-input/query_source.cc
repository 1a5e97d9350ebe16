#include "record-input/query_source.h"

#include <string_view>
#include <utility>

#include "base/fatal_error.h"
#include "record-input/compressed_input.h"

namespace toolchain {

namespace {

// The position is the index into `sections` in readTopics(): 0 gives the id, 1 to 3 can give text.
constexpr const char* kTopicFields[] = {"num", "title", "desc", "narr"};

// Bytes of one read of a topics file, and the most one topic's sections (or
// one tag) may hold: the scanner takes no longer text.
constexpr size_t kTopicBlockBytes = size_t{1} << 20;
constexpr size_t kMaxTopicBytes = size_t{1} << 30;

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

std::string trimmed(std::string_view text) {
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  return std::string(text);
}

// `text` without a leading `label` (and the blanks after it).
std::string withoutLabel(const std::string& text, std::string_view label) {
  // The match is exact and only at the very start, so callers trim the text first.
  if (!std::string_view(text).starts_with(label)) return text;
  return trimmed(std::string_view(text).substr(label.size()));
}

}  // namespace

bool QuerySource::isTopicField(const std::string& name) {
  for (const char* field : kTopicFields) {
    // "num" is refused because that section supplies the id, not query text.
    if (name == field && name != "num") return true;
  }
  return false;
}

QuerySource::QuerySource(Kind kind, std::string path, std::vector<std::string> fields)
    : kind_(kind), path_(std::move(path)), fields_(std::move(fields)) {}

QuerySource::~QuerySource() = default;

// The topics file is read in blocks and parsed byte by byte, one topic at
// a time: memory holds one block and the topic being read, whatever the
// file's size.
struct QuerySource::TopicReader {
  explicit TopicReader(const std::string& path) : input(path) {}
  CompressedInput input;
  std::unique_ptr<char[]> block = std::make_unique<char[]>(kTopicBlockBytes);
  size_t at = 0;
  size_t end = 0;
  bool eof = false;
  int64_t line = 1;
  // Inside a tag: its text so far and the line of its "<".
  bool inTag = false;
  std::string tag;
  int64_t tagLine = 0;
  // The topic being read: its sections' texts, and where it began.
  bool inTopic = false;
  int64_t topicLine = 0;
  std::string sections[4];
  size_t topicBytes = 0;
  int section = -1;  // index into kTopicFields, -1 outside a section
};

bool QuerySource::readTopic(Topic& topic) {
  if (topics_ == nullptr) {
    topics_ = std::make_unique<TopicReader>(path_);
    if (!topics_->input.isOpen()) {
      failWith({.kind = ErrorKind::kQueryFileUnopened, .path = path_});
    }
  }
  TopicReader& r = *topics_;
  auto malformed = [&](int64_t line, const std::string& what) {
    failWith({.kind = ErrorKind::kMalformedTopic, .path = path_, .line = line, .value = what});
  };
  for (;;) {
    if (r.at == r.end) {
      if (r.eof) break;
      r.at = 0;
      r.end = r.input.read(r.block.get(), kTopicBlockBytes);
      if (r.end == 0) {
        r.eof = true;
        break;
      }
    }
    const char c = r.block[r.at++];
    if (!r.inTag) {
      if (c == '<') {
        r.inTag = true;
        r.tag.clear();
        r.tagLine = r.line;
        continue;
      }
      // Text outside a topic: its first byte that is no blank names the line.
      if (!r.inTopic && !isSpace(c)) malformed(r.line, "text outside <top> ... </top>");
      if (r.section >= 0) {
        if (++r.topicBytes > kMaxTopicBytes) {
          malformed(r.topicLine, "the topic is longer than 1 GB");
        }
        r.sections[r.section].push_back(c);
      }
      if (c == '\n') ++r.line;
      continue;
    }
    if (c != '>') {
      if (r.tag.size() == kMaxTopicBytes) malformed(r.tagLine, "a tag without '>'");
      r.tag.push_back(c);
      if (c == '\n') ++r.line;
      continue;
    }
    r.inTag = false;
    const std::string& tag = r.tag;
    if (tag == "top") {
      if (r.inTopic) {
        malformed(r.line,
                  "<top> before the </top> of the topic at line " + std::to_string(r.topicLine));
      }
      r.inTopic = true;
      r.topicLine = r.line;
      r.topicBytes = 0;
      for (std::string& text : r.sections) text.clear();
      continue;
    }
    if (!r.inTopic) malformed(r.line, "<" + tag + "> outside <top> ... </top>");
    // Any tag ends the section it stands in; a section's own tag starts it.
    r.section = -1;
    if (tag == "/top") {
      r.inTopic = false;
      topic = Topic();
      topic.line = r.topicLine;
      topic.id = withoutLabel(trimmed(r.sections[0]), "Number:");
      if (topic.id.empty()) malformed(r.topicLine, "the topic has no <num>");
      for (const std::string& field : fields_) {
        for (int k = 1; k < 4; ++k) {
          if (field != kTopicFields[k]) continue;
          std::string text = trimmed(r.sections[k]);
          text = withoutLabel(withoutLabel(withoutLabel(text, "Description:"), "Narrative:"),
                              "Topic:");
          if (!topic.text.empty()) topic.text.push_back('\n');
          topic.text += text;
        }
      }
      for (std::string& text : r.sections) std::string().swap(text);
      return true;
    }
    for (int k = 0; k < 4; ++k) {
      if (tag == kTopicFields[k]) r.section = k;
    }
  }
  if (r.inTag) malformed(r.tagLine, "a tag without '>'");
  if (r.inTopic) malformed(r.topicLine, "the topic has no </top>");
  return false;
}

bool QuerySource::nextQuery(Topic& topic) {
  if (kind_ == Kind::kTsv) {
    if (!started_) {
      RecordOptions options;
      options.format = RecordFormat::kTsv;
      tsv_ = std::make_unique<DocumentRecordReader>(path_, options);
      if (!tsv_->isOpen()) failWith({.kind = ErrorKind::kQueryFileUnopened, .path = path_});
      started_ = true;
    }
    SourceRecord record;
    if (!tsv_->next(record)) return false;
    topic.id = std::move(record.id);
    topic.text = std::move(record.text);
    topic.line = record.line;
    return true;
  }
  return readTopic(topic);
}

bool QuerySource::next(DocumentFeed::Document& document) {
  try {
    Topic topic;
    if (!nextQuery(topic)) return false;
    if (!seen_.insert(topic.id).second) {
      failWith({.kind = ErrorKind::kDuplicateQueryId,
                .path = path_,
                .line = topic.line,
                .value = topic.id});
    }
    document.step.isFile = true;
    document.step.path = std::move(topic.id);
    document.step.invalidHandleCode = 0;
    document.inMemory = true;
    document.text = std::move(topic.text);
    document.origin = {};
    document.origin.file = path_;
    document.origin.line = topic.line;
    return true;
  } catch (const FatalError&) {
    document.failWith(std::current_exception());
    return true;
  }
}

}  // namespace toolchain
