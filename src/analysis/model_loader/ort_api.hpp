#pragma once
// Our own declarations of the few ONNX Runtime C API calls we use (API version 22). The
// runtime exports one entry point, which hands out a table of function pointers; an entry's
// index never changes across versions. Every index here was checked against the 1.22 library.

#include <cstddef>
#include <cstdint>

extern "C" {

struct OrtEnv;
struct OrtStatus;
struct OrtSession;
struct OrtSessionOptions;
struct OrtValue;
struct OrtMemoryInfo;
struct OrtAllocator;
struct OrtRunOptions;
struct OrtTensorTypeAndShapeInfo;

using OrtLoggingFunction = void (*)(void* param, int severity, const char* category, const char* log_id,
                                    const char* code_location, const char* message);

struct OrtApiBase {
    const void* (*GetApi)(std::uint32_t version);
    const char* (*GetVersionString)();
};

const OrtApiBase* OrtGetApiBase();
}

namespace kestrin::ort {

inline constexpr std::uint32_t kApiVersion = 22;

// Enumeration values we pass or check.
inline constexpr int kLogFatal = 4;
inline constexpr int kElementFloat = 1;
inline constexpr int kArenaAllocator = 1;
inline constexpr int kMemTypeDefault = 0;
inline constexpr int kExecutionSequential = 0;

// The entries we use, by index, with their exact signatures.
struct Api {
    const char* (*GetErrorMessage)(const OrtStatus*);
    OrtStatus* (*CreateEnvWithCustomLogger)(OrtLoggingFunction, void*, int, const char*, OrtEnv**);
    OrtStatus* (*CreateSession)(const OrtEnv*, const char*, const OrtSessionOptions*, OrtSession**);
    OrtStatus* (*Run)(OrtSession*, const OrtRunOptions*, const char* const*, const OrtValue* const*, std::size_t,
                      const char* const*, std::size_t, OrtValue**);
    OrtStatus* (*CreateSessionOptions)(OrtSessionOptions**);
    OrtStatus* (*SetSessionExecutionMode)(OrtSessionOptions*, int);
    OrtStatus* (*SetSessionLogSeverityLevel)(OrtSessionOptions*, int);
    OrtStatus* (*SetIntraOpNumThreads)(OrtSessionOptions*, int);
    OrtStatus* (*SetInterOpNumThreads)(OrtSessionOptions*, int);
    OrtStatus* (*SessionGetOutputCount)(const OrtSession*, std::size_t*);
    OrtStatus* (*SessionGetOutputName)(const OrtSession*, std::size_t, OrtAllocator*, char**);
    OrtStatus* (*CreateTensorWithDataAsOrtValue)(const OrtMemoryInfo*, void*, std::size_t, const std::int64_t*, std::size_t,
                                                 int, OrtValue**);
    OrtStatus* (*IsTensor)(const OrtValue*, int*);
    OrtStatus* (*GetTensorMutableData)(OrtValue*, void**);
    OrtStatus* (*GetTensorElementType)(const OrtTensorTypeAndShapeInfo*, int*);
    OrtStatus* (*GetDimensionsCount)(const OrtTensorTypeAndShapeInfo*, std::size_t*);
    OrtStatus* (*GetDimensions)(const OrtTensorTypeAndShapeInfo*, std::int64_t*, std::size_t);
    OrtStatus* (*GetTensorTypeAndShape)(const OrtValue*, OrtTensorTypeAndShapeInfo**);
    OrtStatus* (*CreateCpuMemoryInfo)(int, int, OrtMemoryInfo**);
    OrtStatus* (*AllocatorFree)(OrtAllocator*, void*);
    OrtStatus* (*GetAllocatorWithDefaultOptions)(OrtAllocator**);
    void (*ReleaseStatus)(OrtStatus*);
    void (*ReleaseMemoryInfo)(OrtMemoryInfo*);
    void (*ReleaseSession)(OrtSession*);
    void (*ReleaseValue)(OrtValue*);
    void (*ReleaseTensorTypeAndShapeInfo)(OrtTensorTypeAndShapeInfo*);
    void (*ReleaseSessionOptions)(OrtSessionOptions*);
};

// The bound table, or nullptr with `error` set when the runtime does not offer API 22.
const Api* api(const char** error = nullptr);

}  // namespace kestrin::ort
