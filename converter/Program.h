// The program entry: one access key in, the page beside the program converted and saved, every
// step reported on the console in Portuguese, the elapsed time last.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace Pagrel {

// Characters 21 and 22 of a 44-character key; the empty text for any other length.
std::string ModelFromAccessKey(std::string_view key);
// The folder of the running program, ending with "/".
std::string ExecutableFolder();
// Where the run's console lines go, one call per line: UTF-8 text without the line break.
using ConsoleLines = std::function<void(std::string_view utf8Line)>;
// The whole run for the arguments after the program name, with `programFolder` (ending in "/")
// as the folder beside the program. Always returns 0: success and failure are told on the
// console only. With `wholeProcess` (the program's own run, not a test inside a shared process)
// the process's memory is laid out for the page it converts.
int Run(const std::vector<std::string>& args, const std::string& programFolder, const ConsoleLines& console,
        bool wholeProcess = false);
// Run with each console line written to the stream, ended by "\n", and the stream flushed last.
int Run(const std::vector<std::string>& args, const std::string& programFolder, std::ostream& console);
// Run with the process's arguments, its own folder and standard output.
int ProgramMain(int argc, char** argv);

}  // namespace Pagrel
