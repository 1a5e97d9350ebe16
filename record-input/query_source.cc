/*
 * Turns one query file into a stream of documents, one per next() call. The first call decides
 * how: TSV input opens a record reader that yields a row at a time, while a topics file is parsed
 * whole into topics_ and then handed out by index. Both routes fill a Topic, which next() checks
 * against the ids already seen before moving it into the document. Failures raised anywhere below
 * next() as FatalError come out as a document too.
 */
#include "record-input/query_source.h"

#include <string_view>
#include <utility>

#include "base/fatal_error.h"
#include "record-input/compressed_input.h"

namespace toolchain {

namespace {

// The position is the index into `sections` in readTopics(): 0 gives the id, 1 to 3 can give text.
constexpr const char* kTopicFields[] = {"num", "title", "desc", "narr"};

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

void QuerySource::readTopics() {
  std::string content;
  if (!readDecompressed(path_, content)) {
    failOnStderr("Error: cannot open query file '" + path_ + "'\n", 1);
  }
  auto malformed = [&](int64_t line, const std::string& what) {
    failOnStderr("Error: malformed topic in '" + path_ + "' at line " + std::to_string(line) +
                     ": " + what + "\n",
                 1);
  };
  int64_t line = 1;
  size_t at = 0;
  // The topic being read: its sections' texts, and where it began.
  bool inTopic = false;
  int64_t topicLine = 0;
  std::string sections[4];
  int section = -1;  // index into kTopicFields, -1 outside a section
  size_t textBegin = 0;
  // Appends rather than assigns, so a section opened twice in one topic keeps both texts. With no
  // section open it does nothing.
  auto closeSection = [&](size_t end) {
    if (section >= 0) sections[section] += content.substr(textBegin, end - textBegin);
    section = -1;
  };
  while (at < content.size()) {
    const size_t open = content.find('<', at);
    const size_t end = open == std::string::npos ? content.size() : open;
    if (!inTopic) {
      // Text outside a topic: its first byte that is no blank names the line.
      int64_t strayLine = line;
      for (size_t i = at; i < end; ++i) {
        if (!isSpace(content[i])) malformed(strayLine, "text outside <top> ... </top>");
        strayLine += content[i] == '\n' ? 1 : 0;
      }
    }
    for (size_t i = at; i < end; ++i) line += content[i] == '\n' ? 1 : 0;
    // The check above has already run, so trailing blanks end the file quietly and trailing text
    // does not.
    if (open == std::string::npos) break;
    const size_t close = content.find('>', open);
    if (close == std::string::npos) malformed(line, "a tag without '>'");
    const std::string tag = content.substr(open + 1, close - open - 1);
    // A tag may itself span lines, and its newlines must count for later messages to stay right.
    for (size_t i = open; i < close; ++i) line += content[i] == '\n' ? 1 : 0;
    at = close + 1;
    if (tag == "top") {
      if (inTopic)
        malformed(line,
                  "<top> before the </top> of the topic at line " + std::to_string(topicLine));
      inTopic = true;
      topicLine = line;
      // The buffers outlive a topic; without this, text of the previous topic would run into the
      // next.
      for (std::string& text : sections) text.clear();
      continue;
    }
    if (!inTopic) malformed(line, "<" + tag + "> outside <top> ... </top>");
    // Done before the tag is looked at, so whatever tag comes next ends the section, and the text
    // stops just before its '<'.
    closeSection(open);
    if (tag == "/top") {
      inTopic = false;
      Topic topic;
      topic.line = topicLine;
      // " Number: 301 " is trimmed to "Number: 301" and then becomes "301".
      topic.id = withoutLabel(trimmed(sections[0]), "Number:");
      if (topic.id.empty()) malformed(topicLine, "the topic has no <num>");
      for (const std::string& field : fields_) {
        // The outer loop follows `fields_`, so the caller's order decides the order of the text,
        // not the order in the file. A name that matches no section adds nothing.
        for (int k = 1; k < 4; ++k) {
          if (field != kTopicFields[k]) continue;
          std::string text = trimmed(sections[k]);
          // Labels are tried from the inside out, Description, Narrative, Topic, each removed at
          // most once.
          text = withoutLabel(withoutLabel(withoutLabel(text, "Description:"), "Narrative:"),
                              "Topic:");
          // The newline goes in only after earlier text, so an empty first section leaves no blank
          // line in front.
          if (!topic.text.empty()) topic.text.push_back('\n');
          topic.text += text;
        }
      }
      topics_.push_back(std::move(topic));
      continue;
    }
    for (int k = 0; k < 4; ++k) {
      if (tag == kTopicFields[k]) {
        section = k;
        textBegin = at;
      }
    }
    // Any other tag (a closing tag of a section, an unknown element) ends
    // the section it stands in.
  }
  if (inTopic) malformed(topicLine, "the topic has no </top>");
}

bool QuerySource::nextQuery(Topic& topic) {
  if (kind_ == Kind::kTsv) {
    if (!started_) {
      RecordOptions options;
      options.format = RecordFormat::kTsv;
      tsv_ = std::make_unique<DocumentRecordReader>(path_, options);
      if (!tsv_->isOpen()) failOnStderr("Error: cannot open query file '" + path_ + "'\n", 1);
      started_ = true;
    }
    SourceRecord record;
    if (!tsv_->next(record)) return false;
    topic.id = std::move(record.id);
    topic.text = std::move(record.text);
    topic.line = record.line;
    return true;
  }
  if (!started_) {
    readTopics();
    started_ = true;
  }
  if (next_topic_ == topics_.size()) return false;
  // Moves the topic out; the index only goes forward, so a topic is handed out once.
  topic = std::move(topics_[next_topic_++]);
  return true;
}

bool QuerySource::next(DocumentFeed::Document& document) {
  try {
    Topic topic;
    if (!nextQuery(topic)) return false;
    // The set keeps its own copy of the id, which is moved away below.
    if (!seen_.insert(topic.id).second) {
      failOnStderr("Error: query id '" + topic.id + "' given twice in '" + path_ + "' at line " +
                       std::to_string(topic.line) + "\n",
                   1);
    }
    // Fills the step as for a file found by a walk, with the query id in place of its path.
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
    // True, because the failure is itself a document to take; false would look like the end of the
    // queries.
    return true;
  }
}

}  // namespace toolchain
