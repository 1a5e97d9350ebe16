// The search program: ranks the documents of an index for a query given as
// words, for each line of standard input, or, with --serve, on a local web
// page.
#include <cstdio>
#include <iostream>
#include <string>

#include "base/detail_line.h"
#include "base/fatal_error.h"
#include "base/program_help.h"
#include "error-messages/error_messages.h"
#include "search-engine/ascii_words_note.h"
#include "search-engine/query_runner.h"
#include "search-engine/search_engine.h"
#include "search-web/search_json.h"
#include "search-web/search_page.h"
#include "search-web/search_server.h"
#include "search/console_text.h"
#include "search/search_command_line.h"

namespace toolchain {

namespace {

void print(const std::string& text) { std::fwrite(text.data(), 1, text.size(), stdout); }

// Prints the hits of `query`, or says on standard error why there are none.
void answer(SearchEngine& engine, const std::string& query, const SearchOptions& options,
            bool count, bool json) {
  if (const std::string note = asciiWordsNote(query); !note.empty()) printDetailLine(note);
  // The hits alone need no count of every match: the total is then shown
  // only when the hits run out, where the ranking holds every match.
  SearchOptions answerOptions = options;
  answerOptions.countMatches = count || json;
  const SearchResponse response = runSearchQuery(engine, query, answerOptions);
  print(response.console);
  if (json) {
    // The same reasons on standard error; the answer always goes out.
    if (response.noTerms) {
      printDetailLine("the query '" + query + "' has no terms after stopword removal and stemming");
    }
    print(renderSearchJson(query, response, options.offset));
    return;
  }
  if (response.noTerms) {
    printDetailLine("the query '" + query + "' has no terms after stopword removal and stemming");
    return;
  }
  if (response.total == 0) {
    printDetailLine("no document matches '" + query + "'");
    return;
  }
  if (response.hits.empty()) {
    printDetailLine(std::to_string(response.total) + " documents match '" + query +
                    "', none after the first " + std::to_string(options.offset));
    return;
  }
  std::string out;
  if (count) {
    if (!response.hits.empty()) {
      out += std::to_string(response.hits.front().rank) + "-" +
             std::to_string(response.hits.back().rank) + " of ";
    }
    out += std::to_string(response.total) + (response.total == 1 ? " document\n" : " documents\n");
  }
  for (const SearchHit& hit : response.hits) {
    // Names and snippets come from the indexed files: their control bytes
    // are shown escaped, never sent to the terminal.
    out += std::to_string(hit.rank) + " " + formatHitScore(hit) + " " +
           escapeControlBytes(hit.path) + "\n    " + escapeControlBytes(hit.snippet.marked()) +
           "\n";
  }
  print(out);
}

int searchMain(int argc, char** argv) {
  const SearchCommandLine command = parseSearchCommandLine(argc, argv);
  if (command.help) {
    print(formatHelp(searchHelp()));
    return 0;
  }
  if (command.version) {
    print(formatVersion("search"));
    return 0;
  }
  // The page offers feedback as one of its options whenever the index
  // allows it, so the server keeps the rows feedback needs.
  SearchEngine::Opening opening;
  opening.keepRows = command.options.feedback.method != FeedbackSettings::Method::kNone;
  opening.keepRowsUnlessSharded = command.serve;
  opening.verbose = command.verbose;
  opening.shardsRefusedFor = command.options.scoring.kind;
  opening.jobsBoundOpening = command.jobsGiven;
  SearchEngine engine(command.indexDirectory, command.jobs, opening);
  if (const std::string warning = engine.locateDocuments(command.indexDirectory);
      !warning.empty()) {
    printDetailLine(warning);
  }
  if (command.serve) {
    // With --jobs N the answers are computed on N workers; the connections
    // are still read and written on this thread.
    SearchServer server(engine, command.indexDirectory, command.options, command.ranking,
                        command.jobsGiven ? command.jobs : 0);
    server.setStatusWording(
        [](const ErrorStatus& status) { return wordedError("search", status); });
    const int port = server.bind(command.listenAddress, command.port);
    const bool ipv6 = command.listenAddress.find(':') != std::string::npos;
    print("search: serving " + command.indexDirectory + " at http://" +
          (ipv6 ? "[" + command.listenAddress + "]" : command.listenAddress) + ":" +
          std::to_string(port) + "/\n");
    std::fflush(stdout);
    server.serve();
    return 0;
  }
  if (!command.words.empty()) {
    std::string query;
    for (const std::string& word : command.words) query += (query.empty() ? "" : " ") + word;
    answer(engine, query, command.options, command.count, command.json);
    return 0;
  }
  // One query per line; each block of hits starts with the query and ends
  // with a blank line, so a loop's output reads query by query.
  std::string line;
  while (std::getline(std::cin, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (command.json) {
      // One answer a line (JSON Lines).
      answer(engine, line, command.options, false, true);
      std::fflush(stdout);
      continue;
    }
    print("query: " + line + "\n");
    answer(engine, line, command.options, command.count, false);
    print("\n");
    std::fflush(stdout);
  }
  return 0;
}

}  // namespace

}  // namespace toolchain

int main(int argc, char** argv) {
  using namespace toolchain;
  return runWordedProgram("search", [&] { return searchMain(argc, argv); });
}
