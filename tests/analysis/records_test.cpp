// Analysis records: the JSON writer's number forms, key order and the strict reader.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "audit/db/records.hpp"

namespace kestrin {
namespace {

// A float is written with the fewest digits that read back to the same float. Widened to double
// first, 0.1f would come out as 0.10000000149011612.
TEST(Json, Float32ShortestForms) {
    struct Case {
        float value;
        const char* text;
    };
    // Whole numbers keep ".0". Small values stay in plain decimals down to 1e-6 and have an
    // exponent at 1.5e-7; large ones are plain at 16777216 and have an exponent with a plus sign
    // at 1e13.
    const Case cases[] = {
        {0.1f, "0.1"},       {0.0f, "0.0"},        {12.0f, "12.0"},    {1.0f, "1.0"},
        {0.75f, "0.75"},     {1.5e-7f, "1.5e-7"},  {1e-6f, "0.000001"}, {2.5e-6f, "0.0000025"},
        {1e13f, "1e+13"},    {1.25e13f, "1.25e+13"}, {9999999.0f, "9999999.0"}, {123456.79f, "123456.79"},
        {-0.3f, "-0.3"},     {16777216.0f, "16777216.0"}, {3.4028235e38f, "3.4028235e+38"},
    };
    for (const auto& c : cases) EXPECT_EQ(json::dump(json::f32(c.value)), c.text) << c.value;
    // JSON has no form for NaN or infinity, so both become null.
    EXPECT_EQ(json::dump(json::f32(std::numeric_limits<float>::quiet_NaN())), "null");
    EXPECT_EQ(json::dump(json::f32(std::numeric_limits<float>::infinity())), "null");
    EXPECT_EQ(json::dump(Json(0.1)), "0.1");  // a 64-bit value keeps its own shortest form
}

TEST(Json, StrictReaderRefusesDuplicatesDepthAndTrailingText) {
    EXPECT_TRUE(json::parse_strict(" {\"a\":1} "));
    EXPECT_FALSE(json::parse_strict("{\"a\":1,\"a\":2}"));
    EXPECT_FALSE(json::parse_strict("{\"a\":1} x"));
    EXPECT_FALSE(json::parse_strict(""));
    // Nesting 100 levels deep is accepted and 100000 is refused without exhausting the stack; the
    // exact limit between them is not fixed here.
    EXPECT_FALSE(json::parse_strict(std::string(100000, '[') + std::string(100000, ']')));
    EXPECT_TRUE(json::parse_strict(std::string(100, '[') + std::string(100, ']')));
}

// A result with all members but the note filled in. The quotes in the name make the writer escape,
// and 1.0f - 0.1f rounds to the float nearest 0.9, so the record shows 0.9.
AnalysisResult video_result() {
    AnalysisResult r;
    r.model_name = "name \"q\"";
    r.model_version = "v1";
    r.ai_probability = 0.1f;
    r.authentic_probability = 1.0f - 0.1f;
    r.verdict = Verdict::LikelyAuthentic;
    r.inference_ms = 1234;
    VideoMetadata v;
    v.duration_seconds = 10.0f;
    v.frames_analyzed = 2;
    v.frames_per_second_extracted = 0.5f;
    v.frame_scores = {0.1f, 0.2f};
    r.metadata = v;
    return r;
}

TEST(AnalysisRecord, WritesAllMembersInOrder) {
    // Compared as whole text, so the order of the members is part of the format, with "kind" first
    // inside the metadata.
    EXPECT_EQ(serialize_analysis_result(video_result()),
              "{\"modelName\":\"name \\\"q\\\"\",\"modelVersion\":\"v1\",\"aiProbability\":0.1,"
              "\"authenticProbability\":0.9,\"verdict\":\"likelyauthentic\",\"inferenceMs\":1234,\"note\":null,"
              "\"metadata\":{\"kind\":\"video\",\"durationSeconds\":10.0,\"framesAnalyzed\":2,"
              "\"framesPerSecondExtracted\":0.5,\"frameScores\":[0.1,0.2]}}");
    // Members left alone show the defaults: empty names, zero numbers, an inconclusive verdict and
    // image metadata, which has nothing but its kind.
    AnalysisResult img;
    img.ai_probability = std::numeric_limits<float>::quiet_NaN();
    img.note = "n";
    EXPECT_EQ(serialize_analysis_result(img),
              "{\"modelName\":\"\",\"modelVersion\":\"\",\"aiProbability\":null,\"authenticProbability\":0.0,"
              "\"verdict\":\"inconclusive\",\"inferenceMs\":0,\"note\":\"n\",\"metadata\":{\"kind\":\"image\"}}");
    auto pretty = json::dump_pretty(analysis_result_to_json(video_result()));
    EXPECT_NE(pretty.find("\n  \"metadata\": {\n    \"kind\": \"video\""), std::string::npos) << pretty;
    AnalysisResult empty_scores = video_result();
    std::get<VideoMetadata>(empty_scores.metadata).frame_scores.clear();
    // An empty list stays on one line even in the indented form.
    EXPECT_NE(json::dump_pretty(analysis_result_to_json(empty_scores)).find("\"frameScores\": []"), std::string::npos);
}

TEST(AnalysisRecord, ReadsBackWhatItWrote) {
    auto back = parse_analysis_result(serialize_analysis_result(video_result()));
    ASSERT_TRUE(back);
    // The two results are compared through their text, which covers each member that is written,
    // including the floats.
    EXPECT_EQ(serialize_analysis_result(*back), serialize_analysis_result(video_result()));
}

TEST(AnalysisRecord, ReaderAcceptsAndRefuses) {
    // The verdict is left out so that each case can add its own ending. The probabilities are
    // whole numbers on purpose: 1 is accepted where a float is expected.
    const std::string base =
        R"("modelName":"m","modelVersion":"v","aiProbability":1,"authenticProbability":0,"inferenceMs":5)";
    struct Case {
        std::string text;
        bool readable;
    };
    // Unknown members are skipped, but a repeated or missing one refuses the whole record. Integer
    // fields take neither 5.0 nor -5, and names must match in case. Metadata may be absent but not
    // null, while a null note is fine. A null probability, the form the writer gives NaN, is not
    // read back.
    const Case cases[] = {
        {"{" + base + R"(,"verdict":"likelyai"})", true},
        {"{" + base + R"(,"verdict":"likelyai","note":null,"extra":[1,{"x":2}]})", true},
        {"{" + base + R"(,"verdict":"LikelyAi"})", false},
        {"{" + base + R"(,"verdict":"LIKELYAI"})", false},
        {"{" + base + R"(,"verdict":"likelyai","metadata":{"kind":"Audio"}})", false},
        {"{" + base + R"(,"verdict":"likelyai","metadata":{"kind":"audio","durationSeconds":1,"analyzedSeconds":1,"sampleRate":16000}})", false},
        {"{" + base + R"(,"verdict":"likelyai","metadata":{"kind":"audio","durationSeconds":1,"analyzedSeconds":1,"windowsAnalyzed":1,"sampleRate":16000.0}})", false},
        {"{" + base + R"(,"verdict":"likelyai","metadata":{"kind":"audio","durationSeconds":1,"analyzedSeconds":1,"windowsAnalyzed":1,"sampleRate":16000}})", true},
        {"{" + base + R"(,"verdict":"likelyai","metadata":{"kind":"image","anything":1}})", true},
        {"{" + base + R"(,"verdict":"likelyai","metadata":{"kind":"video","durationSeconds":1,"framesAnalyzed":0,"framesPerSecondExtracted":1,"frameScores":[]}})", true},
        {"{" + base + R"(,"verdict":"likelyai","metadata":null})", false},
        {"{" + base + R"(,"verdict":"likelyai","note":3})", false},
        {"{" + base + R"(,"verdict":"likelyai","modelName":"again"})", false},
        {"{" + base + R"(,"verdict":"likelyai"} trailing)", false},
        {R"({"kind":"attestation","linked_entry_id":1})", false},
        {"{" + std::string(R"("modelName":"m","modelVersion":"v","aiProbability":1,"authenticProbability":0,"inferenceMs":-5,"verdict":"likelyai"})"), false},
        {"{" + std::string(R"("modelName":"m","modelVersion":"v","aiProbability":1,"authenticProbability":0,"inferenceMs":5.0,"verdict":"likelyai"})"), false},
        {"{" + std::string(R"("modelName":"m","modelVersion":"v","aiProbability":null,"authenticProbability":0,"inferenceMs":5,"verdict":"likelyai"})"), false},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_analysis_result(c.text).has_value(), c.readable) << c.text;
    auto r = parse_analysis_result("{" + base + R"(,"verdict":"likelyai"})");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->ai_probability, 1.0f);
    // Without a metadata member the record is taken as an image result.
    EXPECT_TRUE(std::holds_alternative<ImageMetadata>(r->metadata));
    EXPECT_FALSE(r->note);
}

TEST(Verdicts, ScoreThresholdsAndNames) {
    struct Case {
        float score;
        Verdict verdict;
    };
    // Each bound is tested with a value just under it: 0.6 is LeansAi and 0.5999 is Inconclusive.
    const Case cases[] = {
        {0.75f, Verdict::LikelyAi},      {0.7499f, Verdict::LeansAi},       {0.6f, Verdict::LeansAi},
        {0.5999f, Verdict::Inconclusive}, {0.4f, Verdict::Inconclusive},    {0.3999f, Verdict::LeansAuthentic},
        {0.25f, Verdict::LeansAuthentic}, {0.2499f, Verdict::LikelyAuthentic},
        {std::numeric_limits<float>::quiet_NaN(), Verdict::LikelyAuthentic},
    };
    for (const auto& c : cases) EXPECT_EQ(verdict_from_score(c.score), c.verdict) << c.score;
    // The list is kept by hand, so a new verdict must be added to be covered. PartialAi is here
    // although no score in the table above leads to it.
    for (auto v : {Verdict::LikelyAi, Verdict::LikelyAuthentic, Verdict::Inconclusive, Verdict::LeansAi,
                   Verdict::LeansAuthentic, Verdict::PartialAi}) {
        std::string lower = verdict_display_name(v);
        // tolower is undefined for negative values other than EOF, hence the cast to unsigned char
        // first.
        for (auto& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        EXPECT_EQ(lower, verdict_wire_name(v));
        EXPECT_EQ(verdict_from_wire(verdict_wire_name(v)), v);
    }
}

}  // namespace
}  // namespace kestrin
