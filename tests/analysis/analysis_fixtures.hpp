#pragma once
// Helpers shared by the analysis tests: the Python fixture scripts of this folder.

#include <string>
#include <vector>

#include "support/test_support.hpp"

namespace kestrin::test {

// Runs tests/analysis/<script> with Debian's interpreter.
inline ProcessResult run_analysis_script(const std::string& script, const std::vector<std::string>& args) {
    std::vector<std::string> argv = {system_python(), (test_source_dir() / "analysis" / script).string()};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_process(argv);
}

}  // namespace kestrin::test
