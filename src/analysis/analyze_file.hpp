#pragma once
// Runs the detector that fits a recorded file's kind.

#include <string>

#include "audit/db/entries.hpp"
#include "audit/db/records.hpp"

namespace kestrin {

struct ImageAnalyzer;
struct AudioAnalyzer;

// Analyses the file at `path` with the analyser of its kind, holding no lock, once
// the analyser has checked that the file still has the recorded SHA-256 `fingerprint`.
// Throws the analyser's error (AppError or another exception) when the analysis fails.
AnalysisResult analyze_file(ImageAnalyzer& image, AudioAnalyzer& audio, FileType kind, const std::string& path, const std::string& fingerprint);

}  // namespace kestrin
