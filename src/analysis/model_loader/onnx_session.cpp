// ONNX Runtime sessions: loading a model on the CPU and running one input.

#include "analysis/model_loader/onnx_session.hpp"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

#include "analysis/model_loader/ort_api.hpp"
#include "base/app_error.hpp"

namespace kestrin {

namespace {

// hardware_concurrency may return 0 when the count is unknown, and the clamp turns that into 1; a
// 16-thread machine gives 4. The value is atomic because it may be set while another thread loads
// a model.
std::atomic<int> g_threads{std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 4)};

// The runtime's log messages are dropped.
void drop_log(void*, int, const char*, const char*, const char*, const char*) {}

// Takes ownership of a status: null is success; otherwise throws label + message.
void check(const ort::Api& a, OrtStatus* status, const char* label) {
    // The message text belongs to the status, so it is copied into a string before ReleaseStatus
    // frees it.
    if (!status) return;
    std::string message = a.GetErrorMessage(status);
    a.ReleaseStatus(status);
    throw AppError::internal(std::string(label) + message);
}

// ort::api sets `error` whenever it returns null, so appending it to the label is valid on that
// path.
const ort::Api& api_or_throw(const char* label) {
    const char* error = nullptr;
    const ort::Api* a = ort::api(&error);
    if (!a) throw AppError::internal(std::string(label) + error);
    return *a;
}

// The one environment of the process, created on first use.
OrtEnv* environment(const ort::Api& a, const char* label) {
    static std::once_flag once;
    static OrtEnv* env = nullptr;
    static std::string failure;
    // The lambda runs once even when creation fails: the failure text is kept and no second
    // attempt is made. It is stored without a label, so each later caller throws it behind its
    // own.
    std::call_once(once, [&] {
        OrtStatus* st = a.CreateEnvWithCustomLogger(drop_log, nullptr, ort::kLogFatal, "default", &env);
        if (st) {
            failure = a.GetErrorMessage(st);
            a.ReleaseStatus(st);
            env = nullptr;
        }
    });
    if (!env) throw AppError::internal(std::string(label) + failure);
    return env;
}

// Releases the options on every way out of load, including a throwing check. `p` stays null until
// CreateSessionOptions succeeds, and then there is nothing to release.
struct OptionsGuard {
    const ort::Api& a;
    OrtSessionOptions* p = nullptr;
    ~OptionsGuard() {
        if (p) a.ReleaseSessionOptions(p);
    }
};

std::vector<std::string> output_names(const ort::Api& a, OrtSession* s, const char* label) {
    OrtAllocator* alloc = nullptr;
    check(a, a.GetAllocatorWithDefaultOptions(&alloc), label);
    std::size_t n = 0;
    check(a, a.SessionGetOutputCount(s, &n), label);
    std::vector<std::string> out;
    // The runtime allocates each name with `alloc`, so it is copied into a string and handed back
    // to the same allocator. A failed free only has its status released, because the copy is
    // already made.
    for (std::size_t i = 0; i < n; ++i) {
        char* name = nullptr;
        check(a, a.SessionGetOutputName(s, i, alloc, &name), label);
        out.emplace_back(name ? name : "");
        if (name)
            if (OrtStatus* freed = a.AllocatorFree(alloc, name)) a.ReleaseStatus(freed);
    }
    return out;
}

}  // namespace

// Values below 1 become 1, since 0 would let the runtime pick its own thread count. Sessions that
// are already loaded keep the count they were created with.
void set_inference_threads(int threads) { g_threads = std::max(1, threads); }
int inference_threads() { return g_threads; }

std::unique_ptr<OnnxSession> OnnxSession::load(const std::filesystem::path& path, const OnnxStepLabels& labels) {
    const ort::Api& a = api_or_throw(labels.options);
    OptionsGuard opts{a};
    check(a, a.CreateSessionOptions(&opts.p), labels.options);
    check(a, a.SetIntraOpNumThreads(opts.p, g_threads.load()), labels.options);
    // Nodes run one after another in sequential mode, so parallelism comes from the intra-op
    // threads alone.
    check(a, a.SetInterOpNumThreads(opts.p, 1), labels.options);
    check(a, a.SetSessionExecutionMode(opts.p, ort::kExecutionSequential), labels.options);
    check(a, a.SetSessionLogSeverityLevel(opts.p, ort::kLogFatal), labels.options);

    OrtEnv* env = environment(a, labels.load);
    // The constructor is private, which rules out make_unique. Holding the object before
    // CreateSession fills session_ means that a throw from output_names still releases the session
    // through the destructor.
    std::unique_ptr<OnnxSession> s(new OnnxSession());
    check(a, a.CreateSession(env, path.c_str(), opts.p, &s->session_), labels.load);
    s->outputs_ = output_names(a, s->session_, labels.load);
    return s;
}

OnnxSession::~OnnxSession() {
    // A non-null session_ means that load already got the API table, and that table stays bound,
    // so the pointer needs no check here.
    if (session_) ort::api()->ReleaseSession(session_);
}

std::vector<float> OnnxSession::run(const char* input_name, std::span<float> data, std::span<const std::int64_t> shape,
                                    const OnnxStepLabels& labels) const {
    const ort::Api& a = *ort::api();
    OrtMemoryInfo* mem = nullptr;
    check(a, a.CreateCpuMemoryInfo(ort::kArenaAllocator, ort::kMemTypeDefault, &mem), labels.tensor);
    OrtValue* input = nullptr;
    // The tensor borrows the caller's buffer, which must stay alive and unchanged until Run
    // returns. The status is held back so that the memory info is released on success and failure
    // alike before check can throw.
    OrtStatus* st = a.CreateTensorWithDataAsOrtValue(mem, data.data(), data.size_bytes(), shape.data(), shape.size(),
                                                     ort::kElementFloat, &input);
    a.ReleaseMemoryInfo(mem);
    check(a, st, labels.tensor);

    std::vector<const char*> out_names;
    for (const auto& n : outputs_) out_names.push_back(n.c_str());
    // Null entries ask the runtime to allocate the outputs itself, so every non-null entry
    // afterwards is ours to release.
    std::vector<OrtValue*> outputs(out_names.size(), nullptr);
    const OrtValue* inputs[] = {input};
    const char* in_names[] = {input_name};
    st = a.Run(session_, nullptr, in_names, inputs, 1, out_names.data(), out_names.size(), outputs.data());
    // This frees only the wrapper, not the caller's data, and comes before the status is looked at
    // so that a failed run does not leak it.
    a.ReleaseValue(input);
    auto release_outputs = [&] {
        for (auto* v : outputs)
            if (v) a.ReleaseValue(v);
    };
    // A failed run may still have filled some entries, so they are released first; check then
    // throws, as `st` is not null.
    if (st) {
        release_outputs();
        check(a, st, labels.run);
    }
    // From here on any throw, even a failed allocation of the result, passes through the catch
    // block that releases the outputs.
    try {
        if (outputs.empty() || !outputs[0]) throw AppError::internal(std::string(labels.extract) + "the model has no output");
        int is_tensor = 0;
        check(a, a.IsTensor(outputs[0], &is_tensor), labels.extract);
        if (!is_tensor) throw AppError::internal(std::string(labels.extract) + "the first output is not a tensor");
        OrtTensorTypeAndShapeInfo* info = nullptr;
        check(a, a.GetTensorTypeAndShape(outputs[0], &info), labels.extract);
        int type = 0;
        std::size_t rank = 0;
        // Each query runs only if the ones before it succeeded, so at most one of s1, s2 and s3 is
        // set. Checking them waits until `info` is released, because check throws.
        OrtStatus* s1 = a.GetTensorElementType(info, &type);
        OrtStatus* s2 = s1 ? nullptr : a.GetDimensionsCount(info, &rank);
        std::vector<std::int64_t> dims(rank);
        OrtStatus* s3 = (s1 || s2) ? nullptr : a.GetDimensions(info, dims.data(), rank);
        a.ReleaseTensorTypeAndShapeInfo(info);
        check(a, s1, labels.extract);
        check(a, s2, labels.extract);
        check(a, s3, labels.extract);
        if (type != ort::kElementFloat)
            throw AppError::internal(std::string(labels.extract) + "the first output holds elements of type " +
                                     std::to_string(type) + ", not 32-bit floats");
        std::size_t count = 1;
        // The element count is the product of the dimensions: [1, 2] gives 2, a scalar with no
        // dimensions gives 1, and a dimension of 0 or less makes it 0, which returns an empty
        // vector without touching the data pointer.
        for (auto d : dims) count *= d > 0 ? static_cast<std::size_t>(d) : 0;
        std::vector<float> result;
        if (count > 0) {
            void* p = nullptr;
            check(a, a.GetTensorMutableData(outputs[0], &p), labels.extract);
            const float* f = static_cast<const float*>(p);
            // `p` points into memory owned by outputs[0], so the values must be copied before the
            // outputs are released.
            result.assign(f, f + count);
        }
        release_outputs();
        return result;
    } catch (...) {
        release_outputs();
        throw;
    }
}

}  // namespace kestrin
