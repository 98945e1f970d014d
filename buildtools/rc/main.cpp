// kelvq_rc: compiles resource scripts into the C++ source of a resource table.
//   kelvq_rc -o out.cpp [-I folder]... script.rc...
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "compiler.h"
#include "lexer.h"

namespace fs = std::filesystem;

namespace {

// Status 2 marks a bad command line; failures while compiling or writing return 1.
int Usage() {
  std::cerr << "usage: kelvq_rc -o out.cpp [-I folder]... script.rc...\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  fs::path output;
  std::vector<fs::path> includeDirs;
  std::vector<fs::path> scripts;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // An -o or -I that ends the command line has no value, fails both tests and falls through to
    // the usage message. A repeated -o replaces the earlier one.
    if (arg == "-o" && i + 1 < argc) output = argv[++i];
    else if (arg == "-I" && i + 1 < argc) includeDirs.push_back(argv[++i]);
    else if (!arg.empty() && arg[0] == '-') return Usage();
    else scripts.push_back(arg);
  }
  if (output.empty() || scripts.empty()) return Usage();

  try {
    // One set takes in the scripts in command-line order, and a single table is generated from it.
    rc::ResourceSet set;
    std::vector<std::string> names;
    for (const fs::path& script : scripts) {
      set.CompileScript(script, includeDirs);
      names.push_back(script.filename().string());
    }
    // The whole text exists before the disk is touched, so a script error leaves the previous
    // output as it was.
    std::string text = rc::GenerateTable(set.Sorted(), names);

    // Written beside the target and renamed, so a failed run leaves no half table.
    if (output.has_parent_path()) fs::create_directories(output.parent_path());
    fs::path temp = output;
    temp += ".tmp";
    {
      std::ofstream out(temp, std::ios::binary | std::ios::trunc);
      out << text;
      // Closed before the test because buffered data may fail to be written only at this point.
      out.close();
      if (!out) {
        std::cerr << "kelvq_rc: cannot write " << temp.string() << "\n";
        return 1;
      }
    }
    fs::rename(temp, output);
  } catch (const rc::Error& e) {
    // The message already begins with script and line, so the program name is not put in front.
    std::cerr << e.what() << "\n";
    return 1;
  } catch (const std::exception& e) {
    std::cerr << "kelvq_rc: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
