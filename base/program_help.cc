/*
 * Builds the help and version texts as strings and prints them on standard output. A command-line
 * word is mapped to a request, the request selects the formatter, and the result of
 * answerInfoRequest tells the caller whether the word was one of the standard options. The option
 * table takes two passes, one to find the widest names and one to write the rows.
 */
#include "base/program_help.h"

#include <algorithm>
#include <cstdio>

namespace toolchain {

namespace {

constexpr HelpOption kStandardOptions[] = {
    {"-h, --help", "show this text and exit"},
    {"--version", "show the program's version and exit"},
};

// column must be at least option.names.size(), because the padding is an unsigned difference;
// formatHelp measures every option it later passes here.
void appendOption(std::string& out, const HelpOption& option, size_t column) {
  out += "  ";
  out += option.names;
  out.append(column - option.names.size(), ' ');
  std::string_view text = option.text;
  for (;;) {
    const size_t lineEnd = text.find('\n');
    out += text.substr(0, lineEnd);
    out += '\n';
    if (lineEnd == std::string_view::npos) break;
    text.remove_prefix(lineEnd + 1);
    // The 2 matches the indent of the row, so with column 13 a continuation line starts after 15
    // blanks, right under the text above it.
    out.append(column + 2, ' ');
  }
}

}  // namespace

std::string formatHelp(const ProgramHelp& help) {
  size_t width = 0;
  for (const HelpOption& option : help.options) width = std::max(width, option.names.size());
  for (const HelpOption& option : kStandardOptions) width = std::max(width, option.names.size());
  // Two blanks part the widest names from their text: if "--trace DIR" (11 characters) is the
  // widest, column is 13 and "-h, --help" (10) gets 3 blanks.
  const size_t column = width + 2;

  std::string out = "Usage: ";
  out += help.program;
  out += ' ';
  out += help.synopsis;
  out += "\n\n";
  out += help.description;
  out += "\nOptions:\n";
  for (const HelpOption& option : help.options) appendOption(out, option, column);
  for (const HelpOption& option : kStandardOptions) appendOption(out, option, column);
  out += "\nExample:\n";
  out += help.example;
  return out;
}

std::string_view projectVersion() { return PROJECT_VERSION; }

std::string formatVersion(std::string_view program) {
  std::string out(program);
  out += ' ';
  out += projectVersion();
  out += '\n';
  return out;
}

// Only the exact word matches, so "--help=x" gives kNone.
InfoRequest infoRequest(std::string_view word) {
  if (word == "-h" || word == "--help") return InfoRequest::kHelp;
  if (word == "--version") return InfoRequest::kVersion;
  return InfoRequest::kNone;
}

std::string tryHelpLine(std::string_view invocationName) {
  std::string out = "Try '";
  out += invocationName;
  out += " --help'.\n";
  return out;
}

void printInfo(InfoRequest request, const ProgramHelp& help) {
  switch (request) {
    case InfoRequest::kHelp:
      std::fputs(formatHelp(help).c_str(), stdout);
      break;
    case InfoRequest::kVersion:
      std::fputs(formatVersion(help.program).c_str(), stdout);
      break;
    case InfoRequest::kNone:
      break;
  }
}

bool answerInfoRequest(std::string_view word, const ProgramHelp& help) {
  const InfoRequest request = infoRequest(word);
  printInfo(request, help);
  return request != InfoRequest::kNone;
}

}  // namespace toolchain
