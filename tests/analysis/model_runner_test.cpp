// The model runner with generated models: what the runner feeds, how slots load (and retry),
// the scores it derives from the outputs, and its errors.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>

#include "analysis/image/image_analysis.hpp"
#include "analysis/image/resize.hpp"
#include "analysis/model_loader/model_slot.hpp"
#include "base/app_error.hpp"
#include "support/test_support.hpp"

namespace kestrin {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Reads raw 32-bit floats in the machine's own byte order. The division drops up to three trailing
// bytes, so the copy never runs past the vector.
std::vector<float> read_f32(const fs::path& p) {
    const std::string s = test::read_file(p);
    std::vector<float> v(s.size() / 4);
    std::memcpy(v.data(), s.data(), v.size() * 4);
    return v;
}

// Compares bytes instead of values: 0.0 and -0.0 count as different, and NaNs with the same bits
// count as equal.
bool same_bits(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * 4) == 0;
}

// The models are generated once for the whole suite and only copied from then on. Each test has
// its own work_ folder, so it may replace or delete its copies without disturbing the next test.
class ModelRunnerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        set_inference_threads(1);
        models_ = new TempDir();
        // The name before the equals sign is the one model() looks up later: "dot_cf=11" is found
        // as dot_cf.onnx.
        auto r = test::run_python_script(
            "analysis/make_models.py",
            {models_->path().string(), "echo_cf", "echo_ruvo", "const_cf=0", "const_cf_big=1000", "const_cf_neg=-1000",
             "const_ruvo=2,0", "dot_cf=11", "dot_ruvo=12", "int64_cf", "empty_cf", "empty_ruvo", "nan_cf",
             "wrong_input_cf", "garbage", "audio_stats"});
        ASSERT_EQ(r.status, 0) << r.err;
    }
    static void TearDownTestSuite() {
        delete models_;
        models_ = nullptr;
    }
    static fs::path model(const std::string& name) { return models_->path() / (name + ".onnx"); }

    // An analyser whose two model files are copies of the given test models.
    std::unique_ptr<ImageAnalyzer> analyzer(const std::string& cf, const std::string& ruvo) {
        // The counter gives each analyser a folder of its own, so two analysers in one test never
        // share a model file.
        const fs::path dir = work_.path() / ("models" + std::to_string(++count_)) / "image-check";
        fs::create_directories(dir);
        // An empty name leaves the file out while the slot still gets its path, which is how the
        // tests set up a missing model.
        if (!cf.empty()) fs::copy_file(model(cf), dir / "cf.int8.onnx");
        if (!ruvo.empty()) fs::copy_file(model(ruvo), dir / "vav.int8.onnx");
        return std::make_unique<ImageAnalyzer>(dir / "cf.int8.onnx", dir / "vav.int8.onnx");
    }

    // Draws a PNG with the script, then loads it with the code under test. The seed is also the
    // file name, so two pictures in one test need different seeds or the second overwrites the
    // first.
    RgbImage picture(std::uint32_t w, std::uint32_t h, int seed) {
        const auto path = work_ / ("pic" + std::to_string(seed) + ".png");
        auto r = test::run_python_script("analysis/image_fixtures.py", {"picture", path.string(), std::to_string(w),
                                                                        std::to_string(h), std::to_string(seed)});
        EXPECT_EQ(r.status, 0) << r.err;
        pictures_.push_back(path);
        return load_rgb_image(path);
    }

    static TempDir* models_;
    TempDir work_;
    int count_ = 0;
    // Paths of the drawn pictures, newest last; tests pass pictures_.back() to Python so that both
    // sides read the same file.
    std::vector<fs::path> pictures_;
};
TempDir* ModelRunnerTest::models_ = nullptr;

std::string error_of(const std::function<void()>& f) { return test::error_text<AppError>(f); }

// The inputs the runner feeds are exactly Pillow's resize, crop and normalisation, and
// reach the model unchanged.
TEST_F(ModelRunnerTest, DetectorInputsEqualPillowsAndReachTheModelUnchanged) {
    auto a = analyzer("echo_cf", "echo_ruvo");
    // Wide, square, tall and smaller than both model inputs, so reducing and enlarging are both
    // covered. The width doubles as the seed and therefore differs in each pair.
    for (auto [w, h] : {std::pair{1000u, 500u}, std::pair{300u, 300u}, std::pair{333u, 1000u}, std::pair{91u, 37u}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        const RgbImage pic = picture(w, h, static_cast<int>(w));
        auto r = test::run_python_script("analysis/image_fixtures.py", {"tensors", pictures_.back().string(), work_.path().string()});
        ASSERT_EQ(r.status, 0) << r.err;
        // The script writes the same two file names for each size, so they have to be read before
        // the next round.
        const auto want_cf = read_f32(work_ / "cf.f32");
        const auto want_ruvo = read_f32(work_ / "ruvo.f32");

        const auto cf_in = preprocess_clip_crop(pic);
        EXPECT_TRUE(same_bits(cf_in, want_cf));
        // The echo model returns its input, so equal bits here mean that nothing was changed
        // between the caller's vector and the model.
        EXPECT_TRUE(same_bits(run_image_model(a->cf_slot, cf_in, 384, 384), want_cf));
        // This input is squeezed straight to 256x256 without a crop and uses other normalisation
        // constants than the first one.
        const auto ruvo_in = to_nchw_tensor(resize_rgb_bicubic(pic, 256, 256), kImageNetMean, kImageNetStd);
        EXPECT_TRUE(same_bits(run_image_model(a->ruvo_slot, ruvo_in, 256, 256), want_ruvo));
    }
}

TEST_F(ModelRunnerTest, ScoresComeFromTheFirstElementOfEachModel) {
    // Fingerprint models: cf = logistic(x . W1), ruvo = softmax([x . W2, 0])[0], with x
    // Pillow's inputs; the test computes the dot products itself.
    const RgbImage pic = picture(640, 480, 5);
    auto r = test::run_python_script("analysis/image_fixtures.py", {"tensors", pictures_.back().string(), work_.path().string()});
    ASSERT_EQ(r.status, 0) << r.err;
    auto dot = [&](const std::string& tensor, const std::string& weights) {
        const auto x = read_f32(work_ / tensor);
        const std::string npy = test::read_file(model(weights).string() + ".w.npy");
        // Data in this .npy layout starts after 10 fixed bytes and a header whose length is stored
        // low byte first: bytes 118 and 0 give 128. The unsigned casts keep a byte of 128 or more
        // from turning negative.
        const std::size_t header = 10 + (static_cast<unsigned char>(npy[8]) | static_cast<unsigned char>(npy[9]) << 8);
        std::vector<float> w((npy.size() - header) / 4);
        std::memcpy(w.data(), npy.data() + header, w.size() * 4);
        EXPECT_EQ(w.size(), x.size());
        // Summed in double so that the reference adds little rounding of its own to the 1e-5
        // tolerance.
        double s = 0;
        for (std::size_t i = 0; i < x.size(); ++i) s += double(x[i]) * w[i];
        return s;
    };
    const double a1 = dot("cf.f32", "dot_cf"), a2 = dot("ruvo.f32", "dot_ruvo");
    auto a = analyzer("dot_cf", "dot_ruvo");
    const auto [cf, ruvo] = score_image(*a, pic);
    EXPECT_NEAR(cf, 1.0 / (1.0 + std::exp(-a1)), 1e-5);
    // With the second logit fixed at 0, softmax gives e^a / (e^a + 1), which is the same logistic
    // as for the first model.
    EXPECT_NEAR(ruvo, 1.0 / (1.0 + std::exp(-a2)), 1e-5);
    EXPECT_GT(std::fabs(a1), 0.05);  // the fingerprint really depends on the picture
}

TEST_F(ModelRunnerTest, OutputsMapToScores) {
    const RgbImage pic = picture(50, 40, 7);
    struct Case {
        const char* cf;
        const char* ruvo;
        float want_cf, want_ruvo;
    };
    // The first model's single output goes through the logistic: 0 gives 0.5, 1000 gives 1 and
    // -1000 gives 0. The second's [2, 0] goes through softmax and gives about 0.88. An empty
    // output counts as the neutral 0.5 for either model.
    const Case cases[] = {
        {"const_cf", "const_ruvo", 0.5f, 1.0f / (1.0f + std::exp(-2.0f))},
        {"const_cf_big", "empty_ruvo", 1.0f, 0.5f},
        {"const_cf_neg", "empty_ruvo", 0.0f, 0.5f},
        {"empty_cf", "empty_ruvo", 0.5f, 0.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.cf) + " + " + c.ruvo);
        auto a = analyzer(c.cf, c.ruvo);
        const auto [cf, ruvo] = score_image(*a, pic);
        EXPECT_FLOAT_EQ(cf, c.want_cf);
        EXPECT_FLOAT_EQ(ruvo, c.want_ruvo);
    }
    auto a = analyzer("nan_cf", "const_ruvo");
    // NaN is passed on to the caller and not replaced by 0.5; only an empty output gets the
    // neutral score.
    EXPECT_TRUE(std::isnan(score_image(*a, pic).first));
}

TEST_F(ModelRunnerTest, MissingModelsAreNamedAndTheSecondIsNotTriedFirst) {
    const RgbImage pic = picture(20, 20, 8);
    auto no_cf = analyzer("", "const_ruvo");
    EXPECT_EQ(error_of([&] { score_image(*no_cf, pic); }), "model not found: " + no_cf->cf_slot.path.string());
    // The cf slot is loaded first, so its failure ends the call before the other slot is touched.
    EXPECT_FALSE(no_cf->ruvo_slot.session);

    auto no_ruvo = analyzer("const_cf", "");
    EXPECT_EQ(error_of([&] { score_image(*no_ruvo, pic); }), "model not found: " + no_ruvo->ruvo_slot.path.string());
    // The first model had loaded before the second one failed, and its session is kept for the
    // next call.
    EXPECT_TRUE(no_ruvo->cf_slot.session);

    // Once the file is in place the same slot works, without a restart.
    fs::copy_file(model("const_ruvo"), no_ruvo->ruvo_slot.path);
    EXPECT_NO_THROW(score_image(*no_ruvo, pic));
}

TEST_F(ModelRunnerTest, BrokenModelFailsAndTheNextCallLoadsAgain) {
    const RgbImage pic = picture(20, 20, 9);
    auto a = analyzer("garbage", "const_ruvo");
    const std::string err = error_of([&] { score_image(*a, pic); });
    // rfind with position 0 is a prefix test; the rest of the text comes from the ONNX library and
    // is left open.
    EXPECT_EQ(err.rfind("internal error: ONNX load model: ", 0), 0u) << err;
    EXPECT_FALSE(a->cf_slot.session);
    // The failed load left the slot empty, so the next call reads the path again. Without
    // overwrite_existing the copy would throw, because the garbage file is still there.
    fs::copy_file(model("const_cf"), a->cf_slot.path, fs::copy_options::overwrite_existing);
    EXPECT_FLOAT_EQ(score_image(*a, pic).first, 0.5f);

    // A loaded model stays loaded when its file goes away.
    fs::remove(a->cf_slot.path);
    fs::remove(a->ruvo_slot.path);
    EXPECT_NO_THROW(score_image(*a, pic));
}

TEST_F(ModelRunnerTest, WrongOutputTypeAndWrongInputNameAreRunErrors) {
    const RgbImage pic = picture(20, 20, 10);
    // This model loads and runs; the error comes only when its output is read as floats. The wrong
    // input name below fails one step earlier, in the run itself.
    auto int64 = analyzer("int64_cf", "const_ruvo");
    const std::string e1 = error_of([&] { score_image(*int64, pic); });
    EXPECT_EQ(e1.rfind("internal error: ONNX extract output: ", 0), 0u) << e1;
    auto wrong = analyzer("wrong_input_cf", "const_ruvo");
    const std::string e2 = error_of([&] { score_image(*wrong, pic); });
    EXPECT_EQ(e2.rfind("internal error: ONNX run: ", 0), 0u) << e2;
    // A wrong shape is refused by the model as a run error too.
    EXPECT_EQ(error_of([&] { run_image_model(wrong->ruvo_slot, std::vector<float>(3 * 10 * 10), 10, 10); })
                  .rfind("internal error: ONNX run: ", 0),
              0u);
    // The session loaded for the failing run stays in its slot.
    EXPECT_TRUE(int64->cf_slot.session);
}

TEST_F(ModelRunnerTest, ConcurrentAnalysesShareTheSlotsAndBothFinish) {
    const RgbImage pic = picture(300, 200, 11);
    auto a = analyzer("dot_cf", "dot_ruvo");
    std::pair<float, float> s1, s2;
    // Both threads may find the slots empty and ask for the load at once. Each writes only its own
    // pair, and the pairs are read after both joins.
    std::thread t1([&] { s1 = score_image(*a, pic); });
    std::thread t2([&] { s2 = score_image(*a, pic); });
    t1.join();
    t2.join();
    EXPECT_EQ(s1, s2);
}

TEST_F(ModelRunnerTest, AnalyzeImageFileDecodesThenScores) {
    auto a = analyzer("const_cf", "const_ruvo");
    // Only the file is wanted here, since analyze_image_file decodes it again by itself.
    picture(30, 30, 12);
    const auto [cf, ruvo] = analyze_image_file(*a, pictures_.back());
    EXPECT_FLOAT_EQ(cf, 0.5f);
    EXPECT_GT(ruvo, 0.8f);
    // No model is touched when the file cannot be decoded.
    test::write_file(work_ / "not-an-image.jpg", "hello");
    // A new analyser is needed because the first one already holds sessions and could not show
    // that loading was skipped.
    auto fresh = analyzer("const_cf", "const_ruvo");
    EXPECT_EQ(error_of([&] { analyze_image_file(*fresh, work_ / "not-an-image.jpg"); }).rfind("internal error: image decode: ", 0), 0u);
    EXPECT_FALSE(fresh->cf_slot.session);
}

// The audio slot feeds [1, N] under its own input name, and has its own load text.
TEST_F(ModelRunnerTest, AudioRunFeedsOneRowAndNamesItsSteps) {
    const fs::path dir = work_.path() / "audio";
    fs::create_directories(dir);
    // One analyser goes through all three states, file missing, file broken and file good, so each
    // failure must leave its slot ready for another try.
    AudioAnalyzer missing(dir / "model.onnx");
    EXPECT_EQ(error_of([&] { run_audio_model(missing, std::vector<float>(16, 0.1f)); }),
              "model not found: " + (dir / "model.onnx").string());

    fs::copy_file(model("garbage"), dir / "model.onnx");
    const std::string err = error_of([&] { run_audio_model(missing, std::vector<float>(16, 0.1f)); });
    EXPECT_EQ(err.rfind("internal error: ONNX load audio model: ", 0), 0u) << err;
    EXPECT_FALSE(missing.slot.session);

    fs::copy_file(model("audio_stats"), dir / "model.onnx", fs::copy_options::overwrite_existing);
    std::vector<float> samples(16000);
    double sum = 0, squares = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // Values run from -0.5 to 0.5. Besides each seventh sample, those with i % 251 == 125 are
        // exactly zero too (125 / 250 - 0.5), so the zeros are counted below and not worked out.
        samples[i] = i % 7 == 0 ? 0.0f : static_cast<float>(i % 251) / 250.0f - 0.5f;
        sum += samples[i];
        squares += double(samples[i]) * samples[i];
    }
    const auto zeros = static_cast<float>(std::count(samples.begin(), samples.end(), 0.0f));
    const auto out = run_audio_model(missing, samples);
    ASSERT_EQ(out.size(), 4u);
    // The model returns the sum, the sum of squares, the sample count and the number of zeros. The
    // first two get a tolerance because they are added up in floating point; the counts must be
    // exact.
    EXPECT_NEAR(out[0], sum, 1e-2);
    EXPECT_NEAR(out[1], squares, 1e-1);
    EXPECT_EQ(out[2], 16000.0f);
    EXPECT_EQ(out[3], zeros);
    // Another length goes through the same session.
    EXPECT_EQ(run_audio_model(missing, std::vector<float>(48000, 0.0f))[3], 48000.0f);
}

// The model files live where setup installs them, under the data folder.
TEST(ModelPathsTest, UnderTheDataFolderModels) {
    test::TempDir data;
    // Points the data folder at an empty temporary one, so the expected paths don't depend on the
    // user's own settings.
    test::ScopedEnv xdg("XDG_DATA_HOME", data.path().string());
    const fs::path models = data.path() / "eu.kestrin.app" / "models";
    EXPECT_EQ(cf_model_path(), models / "image-check" / "cf.int8.onnx");
    EXPECT_EQ(ruvo_model_path(), models / "image-check" / "vav.int8.onnx");
    EXPECT_EQ(audio_model_path(), models / "deepfake-audio-detection" / "model.onnx");
    EXPECT_FALSE(fs::exists(data.path() / "eu.kestrin.app"));  // nothing is created
}

}  // namespace
}  // namespace kestrin
