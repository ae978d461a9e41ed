// Processes killed with SIGKILL at random points while they write: stamps of a large WAV and
// runs of inserts, each through kestrin-call. Afterwards no file under a final name is partial,
// no temporary file survives the next stamp, and the log's chain holds every entry whose reply
// was printed before the kill.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <future>
#include <map>
#include <random>
#include <set>
#include <thread>

#include "audit/db/entries.hpp"
#include "base/json.hpp"
#include "stamping/stamp_fixture.hpp"
#include "support/background_process.hpp"
#include "support/keyring_session.hpp"
#include "support/test_support.hpp"

namespace kestrin {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kSeed = 7351;
constexpr int kRuns = 20;
constexpr int kInsertsPerRun = 20000;

// The replies of complete lines; a line cut by the kill was never acknowledged.
std::vector<Json> acknowledged(const std::string& out) {
    std::vector<Json> replies;
    std::size_t begin = 0;
    for (std::size_t nl; (nl = out.find('\n', begin)) != std::string::npos; begin = nl + 1) {
        auto reply = json::parse_strict(out.substr(begin, nl - begin));
        EXPECT_TRUE(reply.has_value()) << "a torn reply line: " << out.substr(begin, nl - begin);
        if (reply) replies.push_back(std::move(*reply));
    }
    return replies;
}

// The log checked by Python: every chain hash recomputed from its row, every entry linked to
// the one before, and every acknowledged entry present (with its chain hash when one is given).
// "ok <rows>" or what is wrong.
std::string python_chain_check(const fs::path& db, const std::map<std::int64_t, std::string>& acked) {
    test::TempDir tmp;
    std::string list;
    for (const auto& [id, chain] : acked) list += std::to_string(id) + " " + (chain.empty() ? "-" : chain) + "\n";
    test::write_file(tmp / "acked", list);
    const char* code = R"PY(
import sqlite3, hashlib, struct, sys, datetime
con = sqlite3.connect(sys.argv[1])
rows, prev, problems = {}, None, []
for (i, name, path, size, sha, ts, prev_hash, chain) in con.execute(
        "SELECT id, file_name, file_path, file_size, sha256, timestamp, prev_hash, chain_hash FROM audit_entries ORDER BY id"):
    base, _, frac = ts[:-6].partition('.')
    dt = datetime.datetime.strptime(base, '%Y-%m-%dT%H:%M:%S').replace(tzinfo=datetime.timezone.utc)
    ns = int(dt.timestamp()) * 10**9 + (int(frac.ljust(9, '0')) if frac else 0)
    h = hashlib.sha256()
    h.update(struct.pack('<q', i)); h.update(name.encode()); h.update(path.encode())
    h.update(struct.pack('<q', size)); h.update(sha.encode()); h.update(struct.pack('<q', ns))
    if prev_hash is not None: h.update(prev_hash.encode())
    if h.hexdigest() != chain: problems.append('hash of %d' % i)
    if prev_hash != prev: problems.append('link of %d' % i)
    rows[i], prev = chain, chain
for line in open(sys.argv[2]):
    i, chain = line.split()
    if int(i) not in rows: problems.append('acknowledged %s missing' % i)
    elif chain != '-' and rows[int(i)] != chain: problems.append('acknowledged %s changed' % i)
print('ok %d' % len(rows) if not problems else 'bad ' + ' '.join(problems[:20]))
)PY";
    auto r = test::run_python(code, {db.string(), (tmp / "acked").string()});
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
}

bool is_temporary(const std::string& name) { return name.starts_with(".kestrin-") && name.ends_with(".tmp"); }

class KilledWriter : public ::testing::Test {
protected:
    void SetUp() override {
        test::KeyringSession::instance();
        std::printf("random seed: %u\n", kSeed);
    }

    std::unique_ptr<test::BackgroundProcess> session(const std::vector<std::string>& argv = {}) {
        const fs::path out = logs / std::to_string(++sessions);
        fs::create_directories(out);
        return std::make_unique<test::BackgroundProcess>(
            argv.empty() ? std::vector<std::string>{test::kestrin_call_path(), "--session"} : argv,
            std::vector<std::string>{"XDG_DATA_HOME=" + data.path().string()}, out);
    }
    // Waits for `count` complete reply lines.
    static std::vector<Json> wait_for(const test::BackgroundProcess& p, std::size_t count) {
        std::vector<Json> replies;
        EXPECT_TRUE(test::wait_until([&] { return (replies = acknowledged(p.out())).size() >= count; },
                                     std::chrono::seconds(60)))
            << p.err();
        return replies;
    }
    // Runs calls to the end in one session (at once); their values in the order of the lines.
    std::vector<Json> calls(const std::vector<std::string>& lines) {
        auto p = session();
        std::string text;
        for (const auto& l : lines) text += l + "\n";
        EXPECT_TRUE(p->write_stdin(text));
        p->close_stdin();
        EXPECT_EQ(p->wait(), 0) << p->err();
        EXPECT_EQ(p->err().find("WARNING"), std::string::npos) << p->err();
        std::vector<Json> values(lines.size());
        const auto replies = acknowledged(p->out());
        EXPECT_EQ(replies.size(), lines.size());
        for (const auto& r : replies) {
            EXPECT_EQ(r["ok"], true) << json::dump(r);
            const auto seq = r["seq"].get<std::size_t>();
            if (seq >= 1 && seq <= lines.size()) values[seq - 1] = r["value"];
        }
        return values;
    }
    fs::path db_file() const { return data / "eu.kestrin.app" / "audit.db"; }

    std::mt19937 random{kSeed};
    test::TempDir data, media, logs;
    int sessions = 0;
};

TEST_F(KilledWriter, StampsOfALargeWavLeaveOnlyCompleteCopiesUnderTheirNames) {
    const fs::path wav = media / "take.wav";
    auto made = test::run_python(
        "import os, sys, wave\nw = wave.open(sys.argv[1], 'wb')\n"
        "w.setnchannels(2); w.setsampwidth(2); w.setframerate(48000)\n"
        "for _ in range(48): w.writeframes(os.urandom(1 << 20))\nw.close()\n",
        {wav.string()});
    ASSERT_EQ(made.status, 0) << made.err;
    const auto setup = calls({"generate_identity {}", "scan_file " + json::dump(Json{{"filePath", wav.string()}})});
    ASSERT_EQ(setup.size(), 2u);
    const std::int64_t entry = setup[1]["id"].get<std::int64_t>();
    {
        // An analysis result, as a detector would store it, so that the entry can be stamped.
        AnalysisResult r;
        r.model_name = "test-model";
        r.model_version = "test-model-1.0";
        r.ai_probability = 0.25f;
        r.authentic_probability = 0.75f;
        r.verdict = Verdict::LikelyAuthentic;
        auto db = open_audit_db_in(db_file().parent_path());
        save_analysis(*db, entry, r);
    }
    const std::string stamp_line = "stamp_audit_entry " + json::dump(Json{{"entryId", entry}}) + "\n";

    std::map<std::int64_t, std::string> acked;
    std::set<fs::path> checked;
    // Every copy under a stamped name is read by the independent reader, four at a time.
    const auto check_new_copies = [&] {
        std::vector<fs::path> fresh;
        for (const auto& e : fs::directory_iterator(media.path()))
            if (e.path().filename().string().starts_with("take.stamped") && checked.insert(e.path()).second)
                fresh.push_back(e.path());
        for (std::size_t i = 0; i < fresh.size(); i += 4) {
            std::vector<std::future<test::C2paRead>> reads;
            for (std::size_t j = i; j < std::min(fresh.size(), i + 4); ++j)
                reads.push_back(std::async(std::launch::async, [p = fresh[j]] { return test::read_c2pa(p); }));
            for (std::size_t j = 0; j < reads.size(); ++j) {
                const test::C2paRead read = reads[j].get();
                EXPECT_EQ(read.state, "Valid") << fresh[i + j] << " " << json::dump(read.full);
            }
        }
    };
    // One stamp in a session that has started; its reply once it is done, or after `kill_after`
    // the process is killed.
    const auto stamp_run = [&](std::optional<Clock::duration> kill_after) {
        auto p = session();
        EXPECT_TRUE(p->write_stdin("get_audit_count {}\n"));
        wait_for(*p, 1);
        EXPECT_EQ(p->err().find("WARNING"), std::string::npos) << p->err();
        const auto start = Clock::now();
        EXPECT_TRUE(p->write_stdin(stamp_line));
        if (kill_after) {
            std::this_thread::sleep_for(*kill_after);
            p->stop(SIGKILL);
        } else {
            wait_for(*p, 2);
            p->close_stdin();
            EXPECT_EQ(p->wait(), 0);
        }
        const auto elapsed = Clock::now() - start;
        const auto replies = acknowledged(p->out());
        if (replies.size() == 2) {
            EXPECT_EQ(replies[1]["ok"], true) << json::dump(replies[1]);
            if (replies[1]["ok"] != true) return std::pair(false, elapsed);
            const Json& v = replies[1]["value"];
            EXPECT_TRUE(fs::is_regular_file(v["outputPath"].get<std::string>()));
            acked[v["auditEventId"].get<std::int64_t>()] = "";
        }
        return std::pair(replies.size() == 2, elapsed);
    };

    // A whole stamp gives the span the kills are drawn from, with some room after its end.
    const auto [done, whole] = stamp_run(std::nullopt);
    ASSERT_TRUE(done);
    std::uniform_int_distribution<std::int64_t> at(
        0, std::chrono::duration_cast<std::chrono::microseconds>(whole).count() * 3 / 2);
    int completed = 0;
    std::set<std::string> left;  // temporary files of stamps killed while writing
    for (int run = 0; run < kRuns; ++run) {
        const auto kill_after = std::chrono::microseconds(at(random));
        completed += stamp_run(kill_after).first ? 1 : 0;
        for (const auto& e : fs::directory_iterator(media.path()))
            if (is_temporary(e.path().filename().string())) left.insert(e.path().filename().string());
        check_new_copies();
    }
    const auto mid_write = left.size();
    std::printf("stamp of %.1f MB: %lld ms; %d of %d killed stamps completed, %zu killed while writing\n",
                static_cast<double>(fs::file_size(wav)) / 1e6,
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(whole).count()),
                completed, kRuns, mid_write);
    EXPECT_GT(mid_write, 0u) << "no kill landed while a copy was written";

    // The next stamp into the folder removes what killed ones left, and takes a free name.
    ASSERT_TRUE(stamp_run(std::nullopt).first);
    check_new_copies();
    for (const auto& e : fs::directory_iterator(media.path()))
        EXPECT_FALSE(is_temporary(e.path().filename().string())) << e.path();
    const std::string chain = python_chain_check(db_file(), acked);
    EXPECT_TRUE(chain.starts_with("ok ")) << chain;
}

TEST_F(KilledWriter, RunsOfInsertsLoseNoAcknowledgedEntry) {
    const fs::path file = media / "a.png";
    test::write_file(file, "png bytes of no importance");
    std::string input;
    const std::string line = "scan_file " + json::dump(Json{{"filePath", file.string()}}) + "\n";
    for (int i = 0; i < kInsertsPerRun; ++i) input += line;
    test::write_file(logs / "inserts", input);
    // Each run reads all its calls from a file; the kill lands a random time after its first
    // reply, within about the first half of what a whole run takes here.
    std::uniform_int_distribution<int> at_ms(0, 1500);
    std::map<std::int64_t, std::string> acked;
    std::size_t fewest = kInsertsPerRun, most = 0;
    for (int run = 0; run < kRuns; ++run) {
        auto p = session({"/bin/sh", "-c", "exec \"$0\" --session < \"$1\"", test::kestrin_call_path(),
                          (logs / "inserts").string()});
        ASSERT_TRUE(test::wait_until([&] { return p->out().find('\n') != std::string::npos; },
                                     std::chrono::seconds(60)))
            << p->err();
        std::this_thread::sleep_for(std::chrono::milliseconds(at_ms(random)));
        p->stop(SIGKILL);
        EXPECT_EQ(p->err().find("WARNING"), std::string::npos) << p->err();
        const auto replies = acknowledged(p->out());
        for (const auto& r : replies) {
            ASSERT_EQ(r["ok"], true) << json::dump(r);
            acked[r["value"]["id"].get<std::int64_t>()] = r["value"]["chainHash"].get<std::string>();
        }
        fewest = std::min(fewest, replies.size());
        most = std::max(most, replies.size());
    }
    std::printf("%d runs of %d inserts: %zu to %zu acknowledged before the kill, %zu in all\n", kRuns, kInsertsPerRun,
                fewest, most, acked.size());
    EXPECT_LT(fewest, static_cast<std::size_t>(kInsertsPerRun)) << "no run was killed before its end";

    // The next start finds the chain intact, and the log goes on from it.
    const Json next = calls({line.substr(0, line.size() - 1)})[0];
    acked[next["id"].get<std::int64_t>()] = next["chainHash"].get<std::string>();
    const std::int64_t rows = calls({"get_audit_count {}"})[0].get<std::int64_t>();
    EXPECT_GE(rows, static_cast<std::int64_t>(acked.size()));
    EXPECT_EQ(python_chain_check(db_file(), acked), "ok " + std::to_string(rows) + "\n");
}

}  // namespace
}  // namespace kestrin
