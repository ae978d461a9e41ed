// Verdicts and analysis results, and their JSON forms.

#include "audit/db/records.hpp"

#include <cmath>
#include <limits>

namespace kestrin {

// Turns scores into verdicts and converts analysis results to and from JSON. Writing goes from
// analysis_result_to_json through metadata_to_json; reading goes from parse_analysis_result
// through analysis_result_from_json to metadata_from_json and the checked number readers. Reading
// is all or nothing: a missing required key, a wrong type or an unknown name gives nullopt instead
// of a partly filled result. The two directions share key names and verdict names, so a change to
// one needs the same change in the other.
const char* verdict_wire_name(Verdict v) {
    switch (v) {
        case Verdict::LikelyAi: return "likelyai";
        case Verdict::LikelyAuthentic: return "likelyauthentic";
        case Verdict::Inconclusive: return "inconclusive";
        case Verdict::LeansAi: return "leansai";
        case Verdict::LeansAuthentic: return "leansauthentic";
        case Verdict::PartialAi: return "partialai";
    }
    return "inconclusive";
}

// These names differ from the wire names in case, and verdict_from_wire does not accept them.
const char* verdict_display_name(Verdict v) {
    switch (v) {
        case Verdict::LikelyAi: return "LikelyAi";
        case Verdict::LikelyAuthentic: return "LikelyAuthentic";
        case Verdict::Inconclusive: return "Inconclusive";
        case Verdict::LeansAi: return "LeansAi";
        case Verdict::LeansAuthentic: return "LeansAuthentic";
        case Verdict::PartialAi: return "PartialAi";
    }
    return "Inconclusive";
}

// The match is exact and case-sensitive. A new verdict must be added to this list too, or results
// stored with it would no longer parse.
std::optional<Verdict> verdict_from_wire(std::string_view s) {
    for (auto v : {Verdict::LikelyAi, Verdict::LikelyAuthentic, Verdict::Inconclusive, Verdict::LeansAi,
                   Verdict::LeansAuthentic, Verdict::PartialAi})
        if (s == verdict_wire_name(v)) return v;
    return std::nullopt;
}

// Tested from the top down, so each bound is the inclusive lower edge of its band: 0.75 is
// LikelyAi, 0.6 LeansAi, 0.5 Inconclusive, 0.25 LeansAuthentic and 0.1 LikelyAuthentic. PartialAi
// never comes from a score; it has to be set elsewhere.
Verdict verdict_from_score(float score) {
    if (score >= 0.75f) return Verdict::LikelyAi;
    if (score >= 0.6f) return Verdict::LeansAi;
    if (score >= 0.4f) return Verdict::Inconclusive;
    if (score >= 0.25f) return Verdict::LeansAuthentic;
    return Verdict::LikelyAuthentic;
}

// A score of 0.75 gives an authentic probability of 0.25 and LikelyAi. Fields not set here keep
// their defaults.
AnalysisResult scored_analysis_result(std::string model_name, std::string model_version, float ai_score) {
    AnalysisResult r;
    r.model_name = std::move(model_name);
    r.model_version = std::move(model_version);
    r.ai_probability = ai_score;
    r.authentic_probability = 1.0f - ai_score;
    r.verdict = verdict_from_score(ai_score);
    return r;
}

namespace {

// The kind key selects the alternative on reading. A new alternative needs a branch here and in
// metadata_from_json; without one the object has no kind and is rejected when read back.
Json metadata_to_json(const MediaMetadata& m) {
    Json j = Json::object();
    if (std::holds_alternative<ImageMetadata>(m)) {
        j["kind"] = "image";
    } else if (const auto* a = std::get_if<AudioMetadata>(&m)) {
        j["kind"] = "audio";
        j["durationSeconds"] = json::f32(a->duration_seconds);
        j["analyzedSeconds"] = json::f32(a->analyzed_seconds);
        j["windowsAnalyzed"] = a->windows_analyzed;
        j["sampleRate"] = a->sample_rate;
    } else if (const auto* v = std::get_if<VideoMetadata>(&m)) {
        j["kind"] = "video";
        j["durationSeconds"] = json::f32(v->duration_seconds);
        j["framesAnalyzed"] = v->frames_analyzed;
        j["framesPerSecondExtracted"] = json::f32(v->frames_per_second_extracted);
        Json scores = Json::array();
        for (float s : v->frame_scores) scores.push_back(json::f32(s));
        j["frameScores"] = std::move(scores);
    }
    return j;
}

bool read_f32(const Json& v, float& out) {
    if (!v.is_number()) return false;
    out = static_cast<float>(v.get<double>());
    // Integers are accepted, so 1 reads like 1.0. Converting them straight to float rounds once
    // instead of twice. The unsigned test comes last because unsigned values also count as
    // integers, and those above the signed range need the unsigned read.
    if (v.is_number_integer()) out = static_cast<float>(v.get<std::int64_t>());
    if (v.is_number_unsigned()) out = static_cast<float>(v.get<std::uint64_t>());
    return true;
}

bool read_u64(const Json& v, std::uint64_t& out) {
    if (v.is_number_unsigned()) {
        out = v.get<std::uint64_t>();
        return true;
    }
    // A non-negative number can also be held as signed, for instance when the Json was built from
    // an int. Negative numbers and floats such as 5.0 are refused.
    if (v.is_number_integer() && v.get<std::int64_t>() >= 0) {
        out = static_cast<std::uint64_t>(v.get<std::int64_t>());
        return true;
    }
    return false;
}

bool read_u32(const Json& v, std::uint32_t& out) {
    std::uint64_t x = 0;
    // The range test comes before the cast, which would otherwise wrap 4294967296 to 0.
    if (!read_u64(v, x) || x > std::numeric_limits<std::uint32_t>::max()) return false;
    out = static_cast<std::uint32_t>(x);
    return true;
}

std::optional<MediaMetadata> metadata_from_json(const Json& j) {
    if (!j.is_object()) return std::nullopt;
    auto kind = j.find("kind");
    if (kind == j.end() || !kind->is_string()) return std::nullopt;
    const auto& k = kind->get_ref<const std::string&>();
    if (k == "image") return ImageMetadata{};
    if (k == "audio") {
        AudioMetadata a;
        auto d = j.find("durationSeconds"), s = j.find("analyzedSeconds"), w = j.find("windowsAnalyzed"),
             r = j.find("sampleRate");
        // find returns end() for an absent key, so this test must come before the iterators are
        // dereferenced.
        if (d == j.end() || s == j.end() || w == j.end() || r == j.end()) return std::nullopt;
        if (!read_f32(*d, a.duration_seconds) || !read_f32(*s, a.analyzed_seconds) ||
            !read_u32(*w, a.windows_analyzed) || !read_u32(*r, a.sample_rate))
            return std::nullopt;
        return a;
    }
    if (k == "video") {
        VideoMetadata v;
        auto d = j.find("durationSeconds"), n = j.find("framesAnalyzed"), f = j.find("framesPerSecondExtracted"),
             s = j.find("frameScores");
        if (d == j.end() || n == j.end() || f == j.end() || s == j.end()) return std::nullopt;
        if (!read_f32(*d, v.duration_seconds) || !read_u32(*n, v.frames_analyzed) ||
            !read_f32(*f, v.frames_per_second_extracted) || !s->is_array())
            return std::nullopt;
        // One non-numeric score rejects the whole metadata. An empty array is accepted, and the
        // length is not compared with framesAnalyzed.
        for (const auto& x : *s) {
            float score = 0;
            if (!read_f32(x, score)) return std::nullopt;
            v.frame_scores.push_back(score);
        }
        return v;
    }
    return std::nullopt;
}

}  // namespace

Json analysis_result_to_json(const AnalysisResult& r) {
    Json j = Json::object();
    j["modelName"] = r.model_name;
    j["modelVersion"] = r.model_version;
    j["aiProbability"] = json::f32(r.ai_probability);
    j["authenticProbability"] = json::f32(r.authentic_probability);
    j["verdict"] = verdict_wire_name(r.verdict);
    j["inferenceMs"] = r.inference_ms;
    j["note"] = r.note ? Json(*r.note) : Json(nullptr);
    j["metadata"] = metadata_to_json(r.metadata);
    return j;
}

std::string serialize_analysis_result(const AnalysisResult& r) { return json::dump(analysis_result_to_json(r)); }

// The six keys looked up first are required, and unknown keys are ignored.
std::optional<AnalysisResult> analysis_result_from_json(const Json& j) {
    if (!j.is_object()) return std::nullopt;
    AnalysisResult r;
    auto get = [&](const char* key) { return j.find(key); };
    auto name = get("modelName"), version = get("modelVersion"), ai = get("aiProbability"),
         auth = get("authenticProbability"), verdict = get("verdict"), ms = get("inferenceMs");
    if (name == j.end() || version == j.end() || ai == j.end() || auth == j.end() || verdict == j.end() ||
        ms == j.end())
        return std::nullopt;
    if (!name->is_string() || !version->is_string() || !verdict->is_string()) return std::nullopt;
    r.model_name = name->get<std::string>();
    r.model_version = version->get<std::string>();
    if (!read_f32(*ai, r.ai_probability) || !read_f32(*auth, r.authentic_probability)) return std::nullopt;
    auto v = verdict_from_wire(verdict->get_ref<const std::string&>());
    if (!v) return std::nullopt;
    // The stored verdict is taken as it stands, not derived again from the probability, so new
    // thresholds in verdict_from_score leave stored results unchanged.
    r.verdict = *v;
    if (!read_u64(*ms, r.inference_ms)) return std::nullopt;
    // An absent note and a null one both mean no note.
    if (auto note = get("note"); note != j.end() && !note->is_null()) {
        if (!note->is_string()) return std::nullopt;
        r.note = note->get<std::string>();
    }
    // Absent metadata keeps the default, but a null is not an object and rejects the result,
    // unlike a null note.
    if (auto meta = get("metadata"); meta != j.end()) {
        auto m = metadata_from_json(*meta);
        if (!m) return std::nullopt;
        r.metadata = std::move(*m);
    }
    return r;
}

// Malformed JSON and well-formed JSON of another shape both give nullopt; the caller cannot tell
// them apart.
std::optional<AnalysisResult> parse_analysis_result(std::string_view text) {
    auto j = json::parse_strict(text);
    if (!j) return std::nullopt;
    return analysis_result_from_json(*j);
}

}  // namespace kestrin
