/*
 * Builds repeatable input for report tests and inspects the resulting PDF files with outside
 * programs. The signing identity and the sample entries are derived from fixed seeds and ids, so
 * equal arguments give equal data on every run. The checkers need a file on disk, so bytes held in
 * memory go through write_pdf first. Text checks run pdftotext and squeeze its output, while
 * position checks parse its word boxes and then filter them by text. qpdf, the pdftotext family of
 * tools and Python must therefore be available to the tests.
 */
#pragma once
// Fixtures of the report tests: a signing key, sample entries, and the PDF checkers.

#include <cstring>
#include <optional>
#include <filesystem>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/json.hpp"

#include "base/encoding.hpp"
#include "base/sha256.hpp"
#include "crypto/identity/identity.hpp"
#include "reports/signing/signed_report.hpp"
#include "support/test_support.hpp"

namespace kestrin::test {

// An Ed25519 key from a fixed seed, signing the SHA-256 digest of the bytes.
class TestIdentity : public reports::ReportIdentity {
public:
    explicit TestIdentity(unsigned char seed_byte = 7) {
        unsigned char seed[32];
        // The seed is 32 consecutive byte values, 7 to 38 by default. The cast wraps past 255, so
        // a start of 240 runs to 255 and goes on from 0 to 15.
        for (int i = 0; i < 32; ++i) seed[i] = static_cast<unsigned char>(seed_byte + i);
        seed_hex_ = hex_encode(seed, sizeof seed);
        public_hex_ = hex_encode(ed25519_public_key(seed).data(), 32);
    }

    std::string public_key_hex() override { return public_hex_; }
    std::string sign(std::string_view bytes) override {
        // Counted before signing, so an attempt that throws is included.
        ++signatures;
        return sign_message(seed_hex_, bytes);
    }
    int signatures = 0;

private:
    std::string seed_hex_, public_hex_;
};

// A declaration as the report reads it; only the fields the report shows are set.
inline Attestation sample_attestation(AttestationKind kind, std::int64_t created_at,
                                      std::optional<std::string> reason = std::nullopt,
                                      std::string signer_public_key_hex = std::string(64, 'a')) {
    Attestation a;
    a.kind = kind;
    a.reason = std::move(reason);
    a.signer_public_key_hex = std::move(signer_public_key_hex);
    a.created_at = created_at;
    return a;
}

inline AuditEntry sample_entry(std::int64_t id, FileType type, std::string name, bool analyzed) {
    AuditEntry e;
    e.id = id;
    e.file_name = std::move(name);
    // Reads the member and not the parameter, which has been moved from by now.
    e.file_path = "/media/" + e.file_name;
    e.file_size = 123456 + id;
    e.file_type = type;
    e.sha256 = sha256_hex("entry " + std::to_string(id));
    // Steps of 61 seconds change both the minute and the second from one id to the next: id 1
    // gives 1750000061.
    e.timestamp = Instant{1750000000 + id * 61, 0};
    // Hashed from the id alone and not from the preceding entry, so a row of samples does not form
    // a linked chain.
    e.chain_hash = sha256_hex("chain " + std::to_string(id));
    if (analyzed) {
        AnalysisResult a;
        a.model_name = "community-forensics-vit";
        a.model_version = "int8-1.0";
        // 0.8125 is exact in binary, so the complement is exactly 0.1875 and the two sum to 1.
        a.ai_probability = 0.8125f;
        a.authentic_probability = 1.0f - a.ai_probability;
        // Cycles through the values 0 to 4: id 4 gives 4, while ids 5 and 6 both give 0 and id 7
        // gives 1.
        a.verdict = static_cast<Verdict>(id % 6 == 5 ? 0 : id % 6);
        a.inference_ms = 412;
        e.analysis = a;
    }
    return e;
}

// A mix of every type, some analysed.
inline std::vector<AuditEntry> sample_entries(std::size_t n) {
    static const FileType kTypes[] = {FileType::Image,      FileType::Audio, FileType::Video,      FileType::Image,
                                      FileType::Assessment, FileType::Stamp, FileType::Attestation};
    std::vector<AuditEntry> out;
    for (std::size_t i = 0; i < n; ++i) {
        const FileType t = kTypes[i % 7];
        const bool media = t == FileType::Image || t == FileType::Audio || t == FileType::Video;
        // Ids start at 1 while the type and the analysis follow the index from 0. Index 0 is an
        // image without analysis, index 1 an analysed audio file, index 3 again an image without
        // one.
        out.push_back(sample_entry(static_cast<std::int64_t>(i + 1), t,
                                   "holiday-photo-" + std::to_string(i + 1) + (t == FileType::Audio ? ".wav" : ".jpg"),
                                   media && i % 3 != 0));
    }
    return out;
}

inline std::filesystem::path write_pdf(const TempDir& dir, const std::string& name, const std::string& bytes) {
    const auto path = dir / name;
    write_file(path, bytes);
    return path;
}

inline ProcessResult qpdf_check(const std::filesystem::path& pdf) { return run_process({"qpdf", "--check", pdf.string()}); }
inline std::string pdf_text(const std::filesystem::path& pdf) {
    return run_process({"pdftotext", "-layout", pdf.string(), "-"}).out;
}
// Runs of blanks count once, so texts compare as pdftotext lays them out.
inline std::string squeeze(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\f') {
            // Blanks at the very start are dropped, but one may remain at the end. The form feed
            // between pages counts as a blank, so a phrase can match across a page break.
            if (!out.empty() && out.back() != ' ') out.push_back(' ');
        } else {
            out.push_back(c);
        }
    }
    return out;
}
inline std::string squeezed_text(const std::filesystem::path& pdf) { return squeeze(pdf_text(pdf)); }
inline std::string pdf_fonts(const std::filesystem::path& pdf) { return run_process({"pdffonts", pdf.string()}).out; }
inline std::string pdf_info(const std::filesystem::path& pdf) { return run_process({"pdfinfo", pdf.string()}).out; }

// One word of `pdftotext -bbox`: page number (from 1) and its box in points from the top-left.
struct PdfWord {
    int page = 0;
    double x_min = 0, y_min = 0, x_max = 0, y_max = 0;
    std::string text;
};

inline std::vector<PdfWord> pdf_words(const std::filesystem::path& pdf) {
    const std::string xml = run_process({"pdftotext", "-bbox", pdf.string(), "-"}).out;
    std::vector<PdfWord> words;
    int page = 0;
    // Matches either the start of a page or a whole word. Both come in document order, so counting
    // the page starts gives each word its page.
    static const std::regex token(
        R"re(<page |<word xMin="([-0-9.]+)" yMin="([-0-9.]+)" xMax="([-0-9.]+)" yMax="([-0-9.]+)">([^<]*)</word>)re");
    for (std::sregex_iterator it(xml.begin(), xml.end(), token), end; it != end; ++it) {
        const std::smatch& m = *it;
        if (m.str(0) == "<page ") {
            ++page;
            continue;
        }
        std::string text = m.str(5);
        // The ampersand is decoded last; done earlier, the text "&amp;lt;" would become "&lt;" and
        // then wrongly "<".
        for (auto [from, to] : {std::pair<const char*, const char*>{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""},
                                {"&apos;", "'"}, {"&amp;", "&"}}) {
            for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + 1))
                text.replace(at, std::strlen(from), to);
        }
        words.push_back({page, std::stod(m.str(1)), std::stod(m.str(2)), std::stod(m.str(3)), std::stod(m.str(4)),
                         std::move(text)});
    }
    return words;
}

// The words equal to `text`, in reading order.
inline std::vector<PdfWord> find_words(const std::vector<PdfWord>& words, const std::string& text) {
    std::vector<PdfWord> out;
    for (const auto& w : words)
        if (w.text == text) out.push_back(w);
    return out;
}

// 72 points per inch divided by 25.4 millimetres per inch.
inline constexpr double kPt = 2.834646;  // points per millimetre

// The independent check of a saved report's printed signature (check_report_signature.py).
inline Json check_signature(const std::filesystem::path& pdf) {
    ProcessResult r = run_python_script("reports/check_report_signature.py", {pdf.string()});
    // A script that fails to run throws, so it is not mistaken for a report whose signature was
    // found invalid.
    if (r.status != 0) throw std::runtime_error("signature check failed to run: " + r.err);
    return Json::parse(r.out);
}

}  // namespace kestrin::test
