// Saved reports checked with independent tools: qpdf, poppler (pdfinfo, pdffonts, pdftotext,
// pdftoppm), Pillow for the rendered pages and Python's cryptography for the signature.

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <sstream>

#include "reports/assembly/build_report.hpp"
#include "reports/layout/report_texts.hpp"
#include "reports/report_fixtures.hpp"

namespace kestrin {
namespace {

using reports::report_label;
using K = AttestationKind;
using test::TempDir;

// Both language loops below run over this list, so a code added here is checked for entry and
// range reports alike.
constexpr const char* kLanguages[] = {"en", "de", "fr", "it", "es"};

// The second one is later, so it is the one shown. Tests that use this list therefore expect the
// label for a correction to AI and the line that counts the declarations.
std::vector<Attestation> two_attestations() {
    const std::string key(64, 'c');
    return {test::sample_attestation(K::Confirm, 1750000100, std::nullopt, key),
            test::sample_attestation(K::CorrectToAi, 1750000200,
                                     "Generated with an image model, then retouched (by hand).", key)};
}

// Has both audio metadata and a note, so the rows for duration, segments, sample rate and note all
// appear.
AuditEntry audio_entry() {
    AuditEntry e = test::sample_entry(2, FileType::Audio, "interview.wav", true);
    e.analysis->metadata = AudioMetadata{61.5f, 30.0f, 6, 16000};
    e.analysis->note = "Only the first 30 seconds were analysed.";
    return e;
}

AuditEntry video_entry() {
    AuditEntry e = test::sample_entry(3, FileType::Video, "clip.mp4", true);
    e.analysis->metadata = VideoMetadata{12.25f, 24, 2.0f, {}};
    return e;
}

// Keeps the report next to its file, so what the tools read back from disk can be compared with
// the signature and the signed length the renderer gave.
struct Saved {
    std::filesystem::path path;
    reports::SignedReport report;
};

// Renders, signs and saves like a caller would, then leaves the judgement to outside programs.
// Tests pick the file names themselves, so two reports in one test need different names, or the
// second replaces the first.
class ReportPdf : public ::testing::Test {
protected:
    TempDir dir;
    test::TestIdentity identity;

    Saved entry(std::string_view lang, const AuditEntry& e, const std::vector<Attestation>& atts,
                const std::string& file) {
        auto r = reports::render_signed_entry_report(e, atts, "Ada Example", lang, identity.public_key_hex(), identity);
        // Braces evaluate their parts from left to right, so the bytes are written before the
        // report is moved from. A function call with the same two arguments would not promise that
        // order.
        return {test::write_pdf(dir, file, r.bytes), std::move(r)};
    }
    Saved range(std::string_view lang, const std::vector<AuditEntry>& entries, const std::string& file) {
        auto r = reports::render_signed_range_report(entries, identity.public_key_hex(), "Ada Example",
                                                     "2025-06-15 to 2025-06-16", lang, identity);
        return {test::write_pdf(dir, file, r.bytes), std::move(r)};
    }

    // Keeps a copy for looking at, when KESTRIN_REPORT_SAMPLES names a folder.
    static void keep(const Saved& s) {
        // Without the variable nothing happens. The folder has to exist already: copy_file throws
        // when it cannot write, and that fails the test. Files from an earlier run are
        // overwritten.
        if (const char* samples = std::getenv("KESTRIN_REPORT_SAMPLES"))
            std::filesystem::copy_file(s.path, std::filesystem::path(samples) / s.path.filename(),
                                       std::filesystem::copy_options::overwrite_existing);
    }
};

// The fonts pdffonts lists, by name without the subset tag.
std::vector<std::string> font_names(const std::filesystem::path& pdf) {
    // Reads the table line by line and keeps the order in which pdffonts lists the fonts, which
    // the fallback test compares as well.
    std::istringstream lines(test::pdf_fonts(pdf));
    std::vector<std::string> names;
    std::string line;
    // A subset tag is six capitals and a plus sign, so "ABCDEF+Inter-Regular" gives
    // "Inter-Regular". The heading lines have no tag and drop out by themselves.
    static const std::regex row(R"(^[A-Z]{6}\+(\S+)\s)");
    std::smatch m;
    while (std::getline(lines, line))
        if (std::regex_search(line, m, row)) names.push_back(m.str(1));
    return names;
}

// Checks the file with the tools and gives its number of pages.
std::size_t expect_tools_accept(const std::filesystem::path& pdf, std::string_view title, int font_count = 3) {
    SCOPED_TRACE(pdf.filename().string());
    const auto check = test::qpdf_check(pdf);
    // qpdf also ends with a status other than 0 when it has mere warnings, so 0 rules out both
    // errors and warnings.
    EXPECT_EQ(check.status, 0) << check.out << check.err;
    EXPECT_NE(check.out.find("No syntax or stream encoding errors found"), std::string::npos) << check.out;

    // Every font is an embedded subset of a CID TrueType font with a Unicode map.
    const std::string fonts = test::pdf_fonts(pdf);
    std::istringstream lines(fonts);
    std::string line;
    int rows = 0;
    // The columns in order are name, type, encoding, then yes for embedded, subset and Unicode
    // map, then the object number with generation 0.
    static const std::regex row(R"(^[A-Z]{6}\+\S+\s+CID TrueType\s+Identity-H\s+yes\s+yes\s+yes\s+\d+\s+0\s*$)");
    while (std::getline(lines, line)) {
        if (line.rfind("name", 0) == 0 || line.rfind("----", 0) == 0 || line.empty()) continue;
        ++rows;
        EXPECT_TRUE(std::regex_match(line, row)) << line;
    }
    // The count matters as well as the form of the rows: a fallback font embedded without need
    // would pass the pattern but not this check. The default of 3 stands for the fonts every
    // report uses.
    EXPECT_EQ(rows, font_count) << fonts;

    const std::string info = test::pdf_info(pdf);
    // The line end belongs to the match, so a title with something added after it fails. The
    // blanks are the padding pdfinfo prints.
    EXPECT_NE(info.find("Title:           " + std::string(title) + "\n"), std::string::npos) << info;
    EXPECT_NE(info.find("Page size:       595.276 x 841.89 pts (A4)"), std::string::npos) << info;
    std::smatch m;
    // The ASSERT macros return without a value and cannot be used in a function that gives a
    // number. The failure is recorded by hand, and the 0 returned fails the callers' page checks
    // too.
    if (!std::regex_search(info, m, std::regex(R"(Pages:\s+(\d+))"))) {
        ADD_FAILURE() << info;
        return 0;
    }
    const std::size_t pages = std::stoul(m.str(1));

    // Every page renders, without complaints from the renderer.
    const auto out = pdf.parent_path() / (pdf.stem().string() + "-tiny");
    // The pictures get a folder of their own, so that counting them counts the pages of this file
    // only. 10 dpi is enough to make the renderer go through each page.
    std::filesystem::create_directories(out);
    const auto r = test::run_process({"pdftoppm", "-r", "10", "-png", pdf.string(), (out / "p").string()});
    EXPECT_EQ(r.status, 0);
    // pdftoppm can report damaged content on its error stream and still end with 0, so the stream
    // has to be empty as well.
    EXPECT_EQ(r.err, "");
    std::size_t images = 0;
    for (const auto& f : std::filesystem::directory_iterator(out)) images += f.path().extension() == ".png";
    EXPECT_EQ(images, pages);
    // Leftover pictures would be counted again if the same file were checked a second time.
    std::filesystem::remove_all(out);
    return pages;
}

// Adds the labels of the signature block and the header bands, which entry and range reports
// share, to the keys of the caller. The list is taken by value, so the caller's own stays as it
// was.
void expect_labels(const std::filesystem::path& pdf, std::string_view lang, std::vector<std::string> keys) {
    const std::string text = test::squeezed_text(pdf);
    for (const char* k : {"sig_title", "sig_signed_by", "sig_signature", "sig_generated", "sig_algorithm",
                          "sig_verify_1", "sig_verify_2", "sig_verify_3", "signed_by_band", "generated_band"})
        keys.push_back(k);
    for (const auto& key : keys) {
        // The label is squeezed like the page text, otherwise a double blank or a line break on
        // either side would hide a match.
        const std::string label = test::squeeze(report_label(lang, key));
        // A language may leave a text empty, as with the third verification line where two are
        // enough.
        if (label.empty()) continue;
        EXPECT_NE(text.find(label), std::string::npos) << lang << " " << key << ": \"" << label << "\"";
    }
}

// Four kinds of entry in five languages make 20 files. Each case lists just the labels its entry
// should bring out, so a row lost in one translation is reported with its language and key.
TEST_F(ReportPdf, EntryReportsInEveryLanguagePassTheToolsAndShowTheirLabels) {
    const std::vector<std::string> base = {"title_entry", "sec_entry", "l_file", "l_sha", "l_recorded", "l_filetype",
                                           "l_chain", "l_filesize", "w_bytes", "sec_analysis", "sec_context"};
    const std::vector<std::string> analysis = {"l_verdict", "l_model", "l_ai_prob", "l_auth_prob", "l_inference"};
    const std::vector<std::string> declaration = {"sec_attestation", "l_kind",       "l_model_verdict",
                                                  "l_human_verdict", "l_signer",     "l_attested_at",
                                                  "w_attestations_on_record", "kind_correct_to_ai"};
    // The first list is a copy, so base and analysis can be joined again for the next case.
    auto join = [](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    struct Case {
        const char* name;
        AuditEntry entry;
        std::vector<Attestation> attestations;
        std::vector<std::string> keys;
    };
    // Between them the cases cover an analysis with declarations, the rows special to audio and
    // video, and an entry with no analysis.
    const std::vector<Case> cases = {
        {"image", test::sample_entry(1, FileType::Image, "holiday.jpg", true), two_attestations(),
         join(join(base, analysis), declaration)},
        {"audio", audio_entry(), {}, join(join(base, analysis), {"l_duration", "l_segments", "l_samplerate", "w_note"})},
        {"video", video_entry(), {}, join(join(base, analysis), {"l_duration", "l_frames"})},
        {"plain", test::sample_entry(4, FileType::Other, "notes.bin", false), {}, join(base, {"no_analysis"})},
    };
    for (const char* lang : kLanguages) {
        for (const auto& c : cases) {
            const Saved s = entry(lang, c.entry, c.attestations, std::string("entry-") + c.name + "-" + lang + ".pdf");
            keep(s);
            const std::size_t pages = expect_tools_accept(s.path, report_label(lang, "doc_title_entry"));
            EXPECT_TRUE(pages == 1 || pages == 2) << pages;
            expect_labels(s.path, lang, c.keys);
            // The entry's own values, as printed.
            const std::string text = test::pdf_text(s.path);
            EXPECT_NE(text.find(c.entry.file_name), std::string::npos);
            // The full fingerprint is printed in two halves of 32 digits, and the closing bracket
            // belongs to the second. Each half is looked for by itself, because a line break may
            // stand between them.
            EXPECT_NE(text.find(c.entry.sha256.substr(0, 32)), std::string::npos);
            EXPECT_NE(text.find(c.entry.sha256.substr(32) + ")"), std::string::npos);
        }
    }
}

TEST_F(ReportPdf, RangeReportsOfEverySizeAndLanguagePassTheTools) {
    const std::vector<std::string> keys = {"title_range", "l_scope", "l_total", "sec_by_media", "l_images", "l_audio",
                                           "l_video", "l_assessments", "l_stamps", "l_attestations", "sec_by_verdict",
                                           "l_not_analyzed", "l_not_applicable", "sec_creator", "l_pubkey",
                                           "sec_entries", "col_time", "col_name", "col_type", "col_verdict",
                                           "col_hash"};
    // Built once and then cut to size, so the smaller ranges are the first entries of the largest.
    const std::vector<AuditEntry> all = test::sample_entries(5000);
    // No entry, one, enough to need a second table page, and a long report. With five languages
    // that makes 20 files.
    for (std::size_t n : {0u, 1u, 40u, 5000u}) {
        const std::vector<AuditEntry> entries(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(n));
        for (const char* lang : kLanguages) {
            const Saved s = range(lang, entries, "range-" + std::to_string(n) + "-" + lang + ".pdf");
            // The reports with 5000 entries are checked but not copied to the samples folder.
            if (n <= 40) keep(s);
            const std::size_t pages = expect_tools_accept(s.path, report_label(lang, "doc_title_range"));
            // The summary page, then table pages of about 35 rows.
            EXPECT_GE(pages, 2 + n / 40) << n;
            // Whole-number division gives the limits: 0 and 1 entries must take exactly 2 pages,
            // 40 exactly 3, and 5000 between 127 and 168.
            EXPECT_LE(pages, 2 + n / 30) << n;
            expect_labels(s.path, lang, keys);
            const std::string text = test::squeezed_text(s.path);
            EXPECT_NE(text.find(test::squeeze(report_label(lang, "l_total")) + " " + std::to_string(n)), std::string::npos);
            // Looks for the first 16 digits of each fingerprint, so a row lost at a page break is
            // noticed. ASSERT stops at the first gap instead of reporting thousands.
            for (const auto& e : entries)
                ASSERT_NE(text.find(e.sha256.substr(0, 16)), std::string::npos) << e.id << " missing in " << lang;
        }
    }
}

// The signature covers the file as it was before the signature block was added. The signed length
// marks that point, and the bytes up to it are the ones to verify.
TEST_F(ReportPdf, PrintedSignatureVerifiesOverTheSignedPrefixOnly) {
    const Saved saved[] = {
        entry("en", test::sample_entry(1, FileType::Image, "holiday.jpg", true), two_attestations(), "sig-entry.pdf"),
        range("de", test::sample_entries(40), "sig-range.pdf"),
    };
    for (const auto& s : saved) {
        SCOPED_TRACE(s.path.filename().string());
        // The values are read back from the saved file and then compared with the identity and the
        // report, so a wrongly printed key or signature is found too.
        const Json check = test::check_signature(s.path);
        EXPECT_EQ(check["hex_runs"], 3) << check;
        EXPECT_EQ(check["public_key"], identity.public_key_hex());
        EXPECT_EQ(check["signature"], s.report.signature.signature_hex);
        EXPECT_EQ(check["prefix_length"], s.report.signed_bytes);
        EXPECT_EQ(check["valid"], true);
        // The block with the signature was added after signing, so a check over the whole file has
        // to fail. Anyone who verifies must cut the file at the signed length first.
        EXPECT_EQ(check["whole_file_valid"], false);
        EXPECT_EQ(check["tampered_valid"], Json::array({false, false, false}));

        // The signed prefix is a complete report of its own, with the plain rule where the
        // saved file prints the signature block.
        const std::string bytes = test::read_file(s.path);
        const auto prefix = test::write_pdf(dir, "prefix-" + s.path.filename().string(),
                                            bytes.substr(0, check["prefix_length"].get<std::size_t>()));
        EXPECT_EQ(test::qpdf_check(prefix).status, 0) << test::qpdf_check(prefix).out;
        const std::string lang = s.path.filename() == "sig-entry.pdf" ? "en" : "de";
        const std::string title(report_label(lang, "sig_title"));
        // The heading of the signature block is missing in the prefix and present in the saved
        // file, which shows that the block lies wholly behind the signed part.
        EXPECT_EQ(test::pdf_text(prefix).find(title), std::string::npos);
        EXPECT_NE(test::pdf_text(s.path).find(title), std::string::npos);
        const char* title_key = lang == "en" ? "title_entry" : "title_range";
        EXPECT_NE(test::pdf_text(prefix).find(std::string(report_label(lang, title_key))), std::string::npos)
            << "prefix lost the report";
    }
}

// The fraction may be missing or have 3, 6 or 9 digits, and the offset is written as +00:00, not
// Z. The report prints this same string, so the page and the signature data cannot differ.
TEST_F(ReportPdf, SignedAtIsRfc3339InUtc) {
    const Saved s = entry("en", test::sample_entry(1, FileType::Image, "a.jpg", true), {}, "time.pdf");
    const std::string& at = s.report.signature.signed_at;
    EXPECT_TRUE(std::regex_match(at, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{3}|\.\d{6}|\.\d{9})?\+00:00)")))
        << at;
    EXPECT_NE(test::squeezed_text(s.path).find("Generated: " + at), std::string::npos);
}

// Renders the pages at 50 dpi and reads single pixels: the footer band and white body on each
// page, and on the first also the header band and the logo.
TEST_F(ReportPdf, PagesRenderWithTheirBandsAndTheLogoOverTheBand) {
    const Saved s[] = {entry("en", test::sample_entry(1, FileType::Image, "holiday.jpg", true), two_attestations(),
                             "render-entry.pdf"),
                       range("fr", test::sample_entries(40), "render-range.pdf")};
    for (const auto& saved : s) {
        SCOPED_TRACE(saved.path.filename().string());
        const auto prefix = dir / (saved.path.stem().string() + "-page");
        auto r = test::run_process({"pdftoppm", "-r", "50", "-png", saved.path.string(), prefix.string()});
        ASSERT_EQ(r.status, 0) << r.err;
        // Pixels in mm from the lower-left corner; 50 dpi gives 414 x 585 pixels.
        const char* code = R"PY(
import sys, glob
from PIL import Image
files = sorted(glob.glob(sys.argv[1] + "-*.png"))
def px(img, x_mm, y_mm):
    w, h = img.size
    return img.getpixel((int(x_mm / 210 * w), int((297 - y_mm) / 297 * h)))[:3]
out = []
for i, f in enumerate(files):
    img = Image.open(f).convert("RGB")
    row = [img.size, px(img, 5, 5), px(img, 105, 150)]
    if i == 0:
        row += [px(img, 5, 290), px(img, 20.6, 274.6)]
        # The logo's box: teal and white marks over the navy band, no opaque backdrop.
        teal = white = 0
        for x in range(int(20 / 210 * img.size[0]), int(66 / 210 * img.size[0])):
            for y in range(int((297 - 293.7) / 297 * img.size[1]), int((297 - 274.3) / 297 * img.size[1])):
                r, g, b = img.getpixel((x, y))
                teal += abs(r - 31) < 40 and abs(g - 191) < 40 and abs(b - 184) < 40
                white += r > 230 and g > 230 and b > 230
        row += [teal, white]
    out.append(row)
print(len(files))
for row in out:
    print(row)
)PY";
        // The script prints the number of pages first and then one list per page, which the code
        // below takes apart as text.
        r = test::run_python(code, {prefix.string()});
        ASSERT_EQ(r.status, 0) << r.err;
        std::istringstream lines(r.out);
        std::size_t count = 0;
        lines >> count;
        // The tools must count as many pages as there are pictures. The French range report is
        // told from the English entry report by "Rapport" in its document information.
        EXPECT_EQ(count, expect_tools_accept(saved.path, test::pdf_info(saved.path).find("Rapport") != std::string::npos
                                                             ? report_label("fr", "doc_title_range")
                                                             : report_label("en", "doc_title_entry")))
            << r.out;
        std::string line;
        // Reading the number leaves its line end in the stream. Without this call the loop would
        // take an empty line for the first page.
        std::getline(lines, line);
        // Allows red 10 to 16, green 25 to 29 and blue 40 to 45, so small rounding differences in
        // the renderer do no harm.
        const std::regex navy(R"(\(1[0-6], 2[5-9], 4[0-5]\))");
        for (std::size_t page = 0; std::getline(lines, line); ++page) {
            SCOPED_TRACE(line);
            EXPECT_EQ(line.rfind("[(414, 585), ", 0), 0u);
            std::vector<std::string> colours;
            // Three numbers are required, so the pair with the picture size at the start of the
            // line is not taken for a colour.
            const std::regex tuple(R"(\(\d+, \d+, \d+\))");
            for (std::sregex_iterator it(line.begin(), line.end(), tuple), end; it != end; ++it)
                colours.push_back(it->str());
            ASSERT_GE(colours.size(), 2u);
            EXPECT_TRUE(std::regex_match(colours[0], navy)) << "footer band";
            EXPECT_EQ(colours[1], "(255, 255, 255)") << "page body";
            if (page == 0) {
                ASSERT_EQ(colours.size(), 4u);
                EXPECT_TRUE(std::regex_match(colours[2], navy)) << "header band";
                EXPECT_TRUE(std::regex_match(colours[3], navy)) << "logo corner shows the band through";
                std::smatch m;
                // The last two numbers of the first page's list are the counts of teal and white
                // pixels. The logo's box has about 91 × 38 = 3458 pixels at this size, so more
                // than 30 of each is a low bar that a missing logo still fails.
                ASSERT_TRUE(std::regex_search(line, m, std::regex(R"(, (\d+), (\d+)\]$)")));
                EXPECT_GT(std::stoi(m.str(1)), 30) << "teal in the logo";
                EXPECT_GT(std::stoi(m.str(2)), 30) << "white in the logo";
            }
        }
    }
}

// File name, model, note and reason hold brackets without a partner and backslashes, which have a
// meaning of their own in PDF strings. They must come back unchanged and leave file and signature
// valid.
TEST_F(ReportPdf, AwkwardTextStillGivesAValidFile) {
    AuditEntry e = test::sample_entry(9, FileType::Image, "a (b) \\c) ((.jpg", true);
    e.analysis->model_name = "model \\ (x";
    // A four-byte emoji, two CJK characters, a tab, and a lead byte followed by "(" instead of its
    // second byte, which is not valid UTF-8.
    e.analysis->note = "emoji \xF0\x9F\x98\x80 and CJK \xE6\xBC\xA2\xE5\xAD\x97, tab\there, broken \xC3(";
    std::vector<Attestation> atts = {
        test::sample_attestation(K::Annotate, 1, "reason ) ( \\ \xE2\x80\x94 ok", std::string(64, 'e'))};
    const Saved s = entry("fr", e, atts, "awkward.pdf");
    // The emoji and the stand-in for the broken byte come from DejaVu Sans, the CJK from Droid.
    expect_tools_accept(s.path, report_label("fr", "doc_title_entry"), 5);
    const std::string text = test::pdf_text(s.path);
    EXPECT_NE(text.find("a (b) \\c) ((.jpg"), std::string::npos) << text;
    EXPECT_NE(text.find("reason ) ( \\ \xE2\x80\x94 ok"), std::string::npos) << text;
    EXPECT_EQ(test::check_signature(s.path)["valid"], true);
}

// Characters that Inter lacks are drawn from DejaVu Sans, else Droid Sans Fallback, each embedded
// only when used; one that no font has is drawn as Inter's .notdef, which reads back as a blank.
TEST_F(ReportPdf, CharactersInterLacksComeFromTheFallbackFonts) {
    // The fonts each of these reports embeds, in the order pdffonts lists them. Fallback fonts are
    // added behind them, and the comparison depends on that order.
    const std::vector<std::string> kOwn = {"Inter-Regular", "Inter-SemiBold", "LiberationMono"};
    auto with = [&](std::vector<std::string> more) {
        std::vector<std::string> all = kOwn;
        all.insert(all.end(), more.begin(), more.end());
        return all;
    };
    struct Case {
        const char* name;
        std::string file_name;
        std::vector<std::string> fonts;
        std::string text;  // what pdftotext gives back of the file name
    };
    const Case cases[] = {
        {"snowman_cjk_cyrillic", "snow\u2603-\u4e2d\u6587-\u0500\u0501.png", with({"DejaVuSans", "DroidSansFallback"}),
         "snow\u2603-\u4e2d\u6587-\u0500\u0501.png"},
        {"snowman", "\u2603.png", with({"DejaVuSans"}), "\u2603.png"},
        {"korean", "\ud55c\uae00.png", with({"DroidSansFallback"}), "\ud55c\uae00.png"},
        {"in_no_font", "a\u0526b.png", kOwn, "a b.png"},
        {"inter_has_them", "\u0416\u00e9\u20ac.png", kOwn, "\u0416\u00e9\u20ac.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Saved s = entry("en", test::sample_entry(1, FileType::Image, c.file_name, true), {},
                              std::string("fallback-") + c.name + ".pdf");
        keep(s);
        expect_tools_accept(s.path, report_label("en", "doc_title_entry"), static_cast<int>(c.fonts.size()));
        // Compares the whole list, so both a missing fallback font and one embedded without need
        // fail.
        EXPECT_EQ(font_names(s.path), c.fonts) << test::pdf_fonts(s.path);
        const std::string text = test::squeezed_text(s.path);
        // The label in front ties the text to the file row, so the same characters elsewhere in
        // the report do not count.
        EXPECT_NE(text.find(test::squeeze(report_label("en", "l_file")) + " " + c.text), std::string::npos) << text;
        EXPECT_EQ(test::check_signature(s.path)["valid"], true);
    }
}

}  // namespace
}  // namespace kestrin
