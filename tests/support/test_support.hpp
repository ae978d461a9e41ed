#pragma once
// Shared helpers for the tests: temporary folders, environment overrides, child processes.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/json.hpp"

namespace kestrin::test {

// A private temporary folder, removed with everything in it on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// Sets (or unsets, with nullopt) an environment variable until destruction.
class ScopedEnv {
public:
    ScopedEnv(std::string name, std::optional<std::string> value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

void write_file(const std::filesystem::path& path, const std::string& bytes);
std::string read_file(const std::filesystem::path& path);

struct ProcessResult {
    int status = -1;  // exit status, or 128 + signal
    std::string out;
    std::string err;
    std::uint64_t peak_rss_bytes = 0;  // the child's largest resident set
};
// Runs argv (no shell) with environment changes ("K=V" sets, a bare "K" removes); stdin is a
// pipe fed `stdin_text`.
ProcessResult run_process(const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
                          const std::string& stdin_text = "");

// Runs `body` in a forked copy of this process; `out` is the text it returns. The copy ends with
// _exit, so nothing of this process (test results included) is torn down twice. Its peak
// resident set starts at what it shares with this process: compare with resident_bytes().
ProcessResult run_forked(const std::function<std::string()>& body);
// This process's resident set now.
std::uint64_t resident_bytes();

// Debian's interpreter, which sees python3-cryptography, numpy, PIL and onnx.
inline const char* system_python() { return KESTRIN_SYSTEM_PYTHON; }
inline std::filesystem::path test_source_dir() { return KESTRIN_TEST_DIR; }
inline std::filesystem::path build_dir() { return KESTRIN_BUILD_DIR; }
inline std::string kestrin_call_path() { return (build_dir() / "kestrin-call").string(); }

// Runs a Python snippet with Debian's interpreter; extra args follow as sys.argv[1:].
ProcessResult run_python(const std::string& code, const std::vector<std::string>& args = {});
// Runs the script at `script` (relative to tests/) with Debian's interpreter.
ProcessResult run_python_script(const std::filesystem::path& script, const std::vector<std::string>& args = {});

// Ed25519 over the SHA-256 of `message`, checked by Python's cryptography.
bool python_ed25519_verifies(const std::string& public_hex, const std::string& message,
                             const std::string& signature_hex);
// SHA-256 of a file by Python's hashlib, not by our own code.
std::string python_sha256(const std::filesystem::path& file);

// The folder of the test models, made once per process and removed when it exits.
const std::filesystem::path& test_models_dir();
// A test model of tests/analysis/make_models.py, made on first use; one folder per spec, so the
// same name with other values is another model.
std::filesystem::path test_model(const std::string& spec);

// The display text of the E that `f` throws, or "(no error)".
template <typename E>
std::string error_text(const std::function<void()>& f) {
    try {
        f();
    } catch (const E& e) {
        return e.display();
    }
    return "(no error)";
}

// Polls until `done` holds or the time is up; true when it held.
bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(20));

// The keys of a JSON object, in order.
std::vector<std::string> json_keys(const Json& object);
// The JSON values of a file of JSON lines; empty lines are skipped.
std::vector<Json> read_json_lines(const std::filesystem::path& path);

}  // namespace kestrin::test
