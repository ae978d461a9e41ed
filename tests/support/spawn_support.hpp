#pragma once
// The pieces of the support's posix_spawn calls.

#include <string>
#include <vector>

namespace kestrin::test {

// This process's environment with `changes`: "K=V" sets K, a bare "K" removes it.
std::vector<std::string> child_environment(const std::vector<std::string>& changes);
// Pointers to `strings` and a final null, as posix_spawn takes argv and envp.
std::vector<char*> c_strings(std::vector<std::string>& strings);

}  // namespace kestrin::test
