#pragma once
// One loaded ONNX Runtime session on the CPU, in the process's one environment.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

struct OrtSession;

namespace kestrin {

// Texts put in front of the runtime's message for each step that can fail.
struct OnnxStepLabels {
    const char* options;  // creating the session options
    const char* load;     // creating the session from the file
    const char* tensor;   // wrapping the input
    const char* run;      // running the model
    const char* extract;  // reading output 0 as 32-bit floats
};

// Intra-op threads of every session created from now on (the runtime's own default is one
// thread per CPU, which we never use). Defaults to the smaller of 4 and the CPU count.
void set_inference_threads(int threads);
int inference_threads();

class OnnxSession {
public:
    // Throws AppError Internal with labels.options or labels.load and the runtime's message.
    static std::unique_ptr<OnnxSession> load(const std::filesystem::path& path, const OnnxStepLabels& labels);
    ~OnnxSession();
    OnnxSession(const OnnxSession&) = delete;
    OnnxSession& operator=(const OnnxSession&) = delete;

    // Feeds one float tensor over the caller's buffer (no copy) under `input_name`, computes
    // every output, and returns all elements of output 0, which must be a float tensor.
    // Throws AppError Internal with the tensor, run or extract label.
    std::vector<float> run(const char* input_name, std::span<float> data, std::span<const std::int64_t> shape,
                           const OnnxStepLabels& labels) const;

private:
    OnnxSession() = default;
    OrtSession* session_ = nullptr;
    std::vector<std::string> outputs_;
};

}  // namespace kestrin
