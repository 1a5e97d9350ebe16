// ProgramHelp is what a program prints for --help and --version. The help is
// kept as data, one entry per option, so that adding an option means adding
// one line to its program's table; formatHelp() lays the entries out in
// aligned columns.
#ifndef BASE_PROGRAM_HELP_H_
#define BASE_PROGRAM_HELP_H_

#include <string>
#include <string_view>
#include <vector>

namespace toolchain {

struct HelpOption {
  // The option as typed, with its argument: "--trace DIR".
  std::string_view names;
  // What it does, on one line that fits 80 columns after the names (longer
  // explanations belong in the description). Newlines start continuation
  // lines, indented to the column of the first line.
  std::string_view text;
};

struct ProgramHelp {
  // The program's name as users type it: "tarnix".
  std::string_view program;
  // The command line after the program name: "[options] pathOne ...".
  std::string_view synopsis;
  // A paragraph on what the program does and which files it reads and
  // writes, with its own line breaks and a trailing newline.
  std::string_view description;
  // Every option, in the order they are listed; the standard -h/--help and
  // --version lines are added by formatHelp().
  std::vector<HelpOption> options;
  // The closing example: three command lines, each ended by a newline.
  std::string_view example;
};

// The --help text: "Usage: <program> <synopsis>", the description, the
// option lines and the example.
std::string formatHelp(const ProgramHelp& help);

// The --version text: "<program> <project version>\n".
std::string formatVersion(std::string_view program);

// The project's version, one number for every program.
std::string_view projectVersion();

// What a command-line word asks for when it is one of the options every
// program has.
enum class InfoRequest { kNone, kHelp, kVersion };
// "-h" and "--help" ask for the help, "--version" for the version.
InfoRequest infoRequest(std::string_view word);

// Prints what `request` asks for (formatHelp(help) or the version of
// help.program) on standard output; nothing for kNone.
void printInfo(InfoRequest request, const ProgramHelp& help);

// When `word` is one of the standard options, prints what it asks for and
// returns true; else returns false.
bool answerInfoRequest(std::string_view word, const ProgramHelp& help);

// The line every program prints on standard error after its usage line:
// "Try '<invocationName> --help'.\n".
std::string tryHelpLine(std::string_view invocationName);

}  // namespace toolchain

#endif  // BASE_PROGRAM_HELP_H_
