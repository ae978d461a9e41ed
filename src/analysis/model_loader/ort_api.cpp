/*
 * Binds the ONNX Runtime function table once per process and hands out typed pointers to it. The
 * first call of api fetches the raw table and copies the needed entries by index; later calls
 * return the same result, whether binding worked or not.
 */
#include "analysis/model_loader/ort_api.hpp"

#include <mutex>

namespace kestrin::ort {

namespace {

using Fn = void (*)();

template <typename T>
void bind(T& slot, const Fn* table, std::size_t index) {
    // The target type comes from the field in Api, so the compiler cannot notice a wrong index or
    // signature; a mismatch would call the wrong function with the wrong arguments.
    slot = reinterpret_cast<T>(table[index]);
}

struct Binding {
    Api api{};
    bool ok = false;
};

const Binding& binding() {
    // Initialisation of a local static is thread-safe, so concurrent first callers wait for one
    // binding. An early return leaves `ok` false for good.
    static const Binding b = [] {
        Binding r;
        const OrtApiBase* base = OrtGetApiBase();
        const void* raw = base ? base->GetApi(kApiVersion) : nullptr;
        if (!raw) return r;
        const Fn* t = static_cast<const Fn*>(raw);
        Api& a = r.api;
        bind(a.GetErrorMessage, t, 2);
        bind(a.CreateEnvWithCustomLogger, t, 4);
        bind(a.CreateSession, t, 7);
        bind(a.Run, t, 9);
        bind(a.CreateSessionOptions, t, 10);
        bind(a.SetSessionExecutionMode, t, 13);
        bind(a.SetSessionLogSeverityLevel, t, 22);
        bind(a.SetIntraOpNumThreads, t, 24);
        bind(a.SetInterOpNumThreads, t, 25);
        bind(a.SessionGetOutputCount, t, 31);
        bind(a.SessionGetOutputName, t, 37);
        bind(a.CreateTensorWithDataAsOrtValue, t, 49);
        bind(a.IsTensor, t, 50);
        bind(a.GetTensorMutableData, t, 51);
        bind(a.GetTensorElementType, t, 60);
        bind(a.GetDimensionsCount, t, 61);
        bind(a.GetDimensions, t, 62);
        bind(a.GetTensorTypeAndShape, t, 65);
        bind(a.CreateCpuMemoryInfo, t, 69);
        bind(a.AllocatorFree, t, 76);
        bind(a.GetAllocatorWithDefaultOptions, t, 78);
        bind(a.ReleaseStatus, t, 93);
        bind(a.ReleaseMemoryInfo, t, 94);
        bind(a.ReleaseSession, t, 95);
        bind(a.ReleaseValue, t, 96);
        bind(a.ReleaseTensorTypeAndShapeInfo, t, 99);
        bind(a.ReleaseSessionOptions, t, 100);
        r.ok = true;
        return r;
    }();
    return b;
}

}  // namespace

const Api* api(const char** error) {
    const Binding& b = binding();
    if (!b.ok) {
        // The version is written out in this text, so it has to change together with kApiVersion.
        // The string is a literal, and the caller must not free it.
        if (error) *error = "ONNX Runtime does not offer API version 22";
        return nullptr;
    }
    return &b.api;
}

}  // namespace kestrin::ort
