// Stamping figures: wall time and peak memory of stamping large files, each stamp in a process
// of its own, beside the reference engine where it is installed (bench/stamping_reference.mjs):
// once as it comes (it adds thumbnails) and once like for like (no thumbnails, as ours), with
// our time and memory as a share of each.
//   stamping [--large] [--dir DIR] [--reference DIR]
// Without --large: a 20 MB JPEG and a 200 MB PNG (and a 1 MB one, to show that memory does not
// grow with the file). With --large also a 2 GB WAV and a 2 GB MP4 (about 8 GB of disk).
// --reference names the folder whose node_modules hold the reference engine (default: bench).

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "audit/hash/hash.hpp"
#include "base/time.hpp"
#include "stamping/pipeline/pipeline.hpp"

// Handed to posix_spawnp, so commands run with this process's environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// One finished child. The -1 defaults stand for a command that could not be started; time and
// memory count as figures only when status is 0.
struct Run {
    double seconds = -1;
    long peak_kib = -1;
    int status = -1;
};

// Waits for one child and collects its figures. wait4 reports the usage of that child, whereas
// getrusage with RUSAGE_CHILDREN would give the highest peak among all children so far, and a
// small case after a large one would show the wrong memory.
Run wait_child(pid_t pid, Clock::time_point start) {
    Run r;
    int status = 0;
    struct rusage ru {};
    if (wait4(pid, &status, 0, &ru) == pid) {
        r.seconds = std::chrono::duration<double>(Clock::now() - start).count();
        // Linux gives ru_maxrss in KiB.
        r.peak_kib = ru.ru_maxrss;
        // A child ended by a signal gets 128 plus its number, as in a shell: signal 9 gives 137,
        // while a plain exit(1) gives 1.
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    return r;
}

// Runs a command (no shell), its output sent to /dev/null when quiet.
Run run_command(std::vector<std::string> argv, bool quiet = true) {
    // Puts the text printed so far ahead of anything the child writes to the same output.
    std::fflush(stdout);
    // posix_spawnp wants mutable, null-terminated pointers. They point into the by-value argv,
    // which stays untouched until the spawn is done.
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // Only standard output is silenced; the command's error messages still reach the terminal.
    if (quiet) posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    // Taken before the spawn, so the time includes starting the program, such as loading node for
    // the reference engine.
    const auto start = Clock::now();
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    // An empty Run has status -1, so print reports the command as failed.
    if (rc != 0) return {};
    return wait_child(pid, start);
}

// Reads the file byte for byte; one that cannot be opened gives an empty string.
std::string read_all(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The stamp of one file in a child process, so that its peak memory is its own.
Run stamp_in_child(const fs::path& source, const std::string& seed, const std::string& cert_pem) {
    // The fingerprint is worked out in the parent before the clock starts, so this hashing pass is
    // in neither the child's time nor its memory.
    const std::string fingerprint = kestrin::hash_file(source);
    // Empties the output buffer, which the child would otherwise inherit with its text still in
    // it.
    std::fflush(stdout);
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        try {
            kestrin::StampRequest req;
            req.source_path = source;
            req.entry.id = 1;
            req.entry.file_name = source.filename().string();
            req.entry.file_path = source.string();
            req.entry.sha256 = fingerprint;
            req.entry.chain_hash = std::string(64, '0');
            req.entry.timestamp = kestrin::now_utc();
            // A fixed result, so no model runs and the figures cover the stamp alone.
            kestrin::AnalysisResult a;
            a.model_name = a.model_version = "bench";
            a.verdict = kestrin::Verdict::LikelyAuthentic;
            req.entry.analysis = a;
            req.identity.secret_key = seed;
            req.identity.certificate_pem = cert_pem;
            kestrin::run_stamp_pipeline(req);
            // _exit ends the child without the exit handlers and stdio buffers copied from the
            // parent, and keeps it from running on into the parent's code.
            _exit(0);
        } catch (const std::exception& e) {
            // stderr is unbuffered, so the message gets out although _exit flushes nothing.
            std::fprintf(stderr, "stamping failed: %s\n", e.what());
            _exit(1);
        }
    }
    return wait_child(pid, start);
}

// Prints figures only for status 0. Memory is turned from KiB into MiB: 51200 shows as 50.0.
void print(const char* who, const Run& r) {
    if (r.status != 0)
        std::printf("  %-32s failed (status %d)\n", who, r.status);
    else
        std::printf("  %-32s %8.2f s   peak %8.1f MiB\n", who, r.seconds, static_cast<double>(r.peak_kib) / 1024.0);
}

// Ours as a share of the reference's time and peak memory.
void print_ratio(const char* against, const Run& ours, const Run& ref) {
    // A ratio needs two successful runs and a reference above zero to divide by. With 2 s against
    // 4 s the line reads 0.50 x, so below 1 means ours is faster or smaller.
    if (ours.status != 0 || ref.status != 0 || ref.seconds <= 0 || ref.peak_kib <= 0) return;
    std::printf("  %-32s time %.2f x   memory %.3f x\n", against, ours.seconds / ref.seconds,
                static_cast<double>(ours.peak_kib) / static_cast<double>(ref.peak_kib));
}

// Runs the code with -c, which makes the first of args sys.argv[1]. False covers both an
// interpreter that did not start and a script that failed, for instance because numpy or PIL is
// absent.
bool python(const std::string& code, const std::vector<std::string>& args) {
    std::vector<std::string> argv{"/usr/bin/python3", "-c", code};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_command(argv).status == 0;
}

// Takes path, width and height. Random noise hardly compresses, so the picture gives a large file,
// and the fixed seed repeats the same pixels on every run.
const char* kJpegCode =
    "import sys, numpy as np\nfrom PIL import Image\n"
    "w, h = int(sys.argv[2]), int(sys.argv[3])\n"
    "Image.fromarray(np.random.default_rng(1).integers(0, 256, (h, w, 3), dtype=np.uint8)).save(sys.argv[1], quality=95)\n";
// Takes path and size in MiB. Level 0 stores the noise uncompressed, so the row count sets the
// size: a row has 4096 * 3 = 12288 bytes of pixels, hence 200 MiB gives 17066 rows and 1 MiB gives
// 85. The first byte of each row is its filter type and has to be 0. Rows are made 256 at a time,
// so the script never holds the whole picture.
const char* kPngCode =
    "import sys, zlib, numpy as np\n"
    "out, mib = sys.argv[1], int(sys.argv[2])\n"
    "w = 4096; h = max(1, mib * 1048576 // (w * 3)); rng = np.random.default_rng(3)\n"
    "def chunk(f, k, d):\n"
    "    f.write(len(d).to_bytes(4, 'big') + k + d + zlib.crc32(k + d).to_bytes(4, 'big'))\n"
    "with open(out, 'wb') as f:\n"
    "    f.write(b'\\x89PNG\\r\\n\\x1a\\n')\n"
    "    chunk(f, b'IHDR', w.to_bytes(4, 'big') + h.to_bytes(4, 'big') + bytes([8, 2, 0, 0, 0]))\n"
    "    c = zlib.compressobj(0)\n"
    "    for y in range(0, h, 256):\n"
    "        rows = rng.integers(0, 256, size=(min(256, h - y), w * 3 + 1), dtype=np.uint8); rows[:, 0] = 0\n"
    "        d = c.compress(rows.tobytes())\n"
    "        if d: chunk(f, b'IDAT', d)\n"
    "    chunk(f, b'IDAT', c.flush()); chunk(f, b'IEND', b'')\n";

// Appends the low n bytes of v, lowest first: 48000 (0xBB80) in 4 bytes becomes 80 BB 00 00.
// Higher bytes are dropped, so v has to fit in n bytes.
void put_le(std::string& s, std::uint64_t v, int n) {
    for (int i = 0; i < n; ++i) s.push_back(static_cast<char>(v >> (8 * i)));
}
// The same with the highest byte first, as MP4 wants it: 28 in 4 bytes becomes 00 00 00 1C.
void put_be(std::string& s, std::uint64_t v, int n) {
    for (int i = n - 1; i >= 0; --i) s.push_back(static_cast<char>(v >> (8 * i)));
}
// An MP4 box: a size that counts its own 8 header bytes, a type of exactly four characters, then
// the body. The size has 32 bits, so the whole box has to stay below 4 GiB.
std::string box(const std::string& type, const std::string& body) {
    std::string b;
    put_be(b, 8 + body.size(), 4);
    return b + type + body;
}

// Writes `bytes` of a repeating pseudo-random pattern.
void write_pattern(std::ofstream& out, std::uint64_t bytes) {
    // One block of 1 MiB is generated and written over and over, which keeps memory small and
    // costs little even for 2 GB.
    std::string block(1 << 20, '\0');
    std::uint32_t x = 12345;
    for (auto& c : block) {
        // The unsigned product wraps by definition, so the sequence is the same everywhere; the
        // top byte is kept because the low bits of such a generator repeat quickly.
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 24);
    }
    for (std::uint64_t done = 0; done < bytes;) {
        // The last piece may be shorter: 2.5 MiB goes out as 1, 1 and 0.5 MiB.
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(bytes - done, block.size()));
        out.write(block.data(), static_cast<std::streamsize>(n));
        done += n;
    }
}

// Writes a 44-byte header and then the samples. The sizes are 32-bit fields, so data_bytes plus 36
// has to stay below 4 GiB; the 2 GiB used here fits.
void make_wav(const fs::path& p, std::uint64_t data_bytes) {
    std::ofstream out(p, std::ios::binary);
    std::string h = "RIFF";
    // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the fmt chunk and 8 for
    // the data header make 36.
    put_le(h, 36 + data_bytes, 4);
    h += "WAVEfmt ";
    // Length of the fmt body, the six fields that follow.
    put_le(h, 16, 4);
    put_le(h, 1, 2);       // PCM
    put_le(h, 2, 2);       // channels
    put_le(h, 48000, 4);   // rate
    // 48000 frames of 2 channels with 2 bytes each make 192000 bytes a second. The next two
    // fields, 4 bytes a frame and 16 bits a sample, have to agree with it.
    put_le(h, 192000, 4);  // byte rate
    put_le(h, 4, 2);
    put_le(h, 16, 2);
    h += "data";
    put_le(h, data_bytes, 4);
    out.write(h.data(), static_cast<std::streamsize>(h.size()));
    write_pattern(out, data_bytes);
}

// ftyp, a large mdat, and a moov whose one track's chunk offsets point into it.
void make_mp4(const fs::path& p, std::uint64_t mdat_bytes) {
    std::ofstream out(p, std::ios::binary);
    // The length is given because the literal holds zero bytes and would otherwise end at the
    // first: 4 for the brand, 4 for the version, 12 for three compatible brands.
    std::string ftyp = box("ftyp", std::string("isom\0\0\2\0isomiso2mp41", 20));
    out.write(ftyp.data(), static_cast<std::streamsize>(ftyp.size()));
    std::string mdat_head;
    // The header is written by hand, since box() would need the whole body in memory.
    put_be(mdat_head, 8 + mdat_bytes, 4);
    mdat_head += "mdat";
    out.write(mdat_head.data(), 8);
    write_pattern(out, mdat_bytes);
    // Chunks of 1 MiB: 2048 MiB gives 2048 of them. A remainder below 1 MiB would get no offset.
    const std::uint64_t chunk = 1 << 20, chunks = mdat_bytes / chunk;
    // Four bytes of version and flags come before the entry count.
    std::string stco(4, '\0');
    put_be(stco, chunks, 4);
    // Offsets count from the start of the file. With ftyp at 28 bytes and the mdat header at 8,
    // the first chunk is at 36 and the second at 1048612. Putting moov last leaves them unaffected
    // by its size.
    for (std::uint64_t i = 0; i < chunks; ++i) put_be(stco, ftyp.size() + 8 + i * chunk, 4);
    // Only the boxes on the way down to stco are written, so the track has offsets to follow but
    // nothing a player could decode.
    const std::string moov = box("moov", box("trak", box("mdia", box("minf", box("stbl", box("stco", stco))))));
    out.write(moov.data(), static_cast<std::streamsize>(moov.size()));
}

}  // namespace

// Makes a key and certificate, then takes one case at a time: create the file, stamp it, run the
// reference on it where wanted, and delete it before the next.
int main(int argc, char** argv) {
    bool large = false;
    fs::path base = fs::temp_directory_path();
    fs::path reference_dir = fs::path(__FILE__).parent_path();
    // --dir and --reference take the next argument; when it is absent they fall through to the
    // usage text and exit status 2, like an unknown flag.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--large") == 0) large = true;
        else if (std::strcmp(argv[i], "--dir") == 0 && i + 1 < argc) base = argv[++i];
        else if (std::strcmp(argv[i], "--reference") == 0 && i + 1 < argc) reference_dir = fs::absolute(argv[++i]);
        else {
            std::fprintf(stderr, "usage: %s [--large] [--dir DIR] [--reference DIR]\n", argv[0]);
            return 2;
        }
    }
    char tmpl_buf[4096];
    // A base path too long for the buffer is cut off and loses the XXXXXX ending, which makes
    // mkdtemp fail.
    std::snprintf(tmpl_buf, sizeof tmpl_buf, "%s/kestrin-bench-XXXXXX", base.c_str());
    if (!mkdtemp(tmpl_buf)) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path dir = tmpl_buf;

    // An Ed25519 key and a self-signed end-entity certificate that validators accept.
    const fs::path key = dir / "key.pem", cert = dir / "cert.pem", der = dir / "key.der", cnf = dir / "cert.cnf";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // openssl reads it.
    std::ofstream(cnf) << "[req]\ndistinguished_name=dn\n[dn]\n[ext]\nkeyUsage=critical,digitalSignature\n"
                          "extendedKeyUsage=emailProtection\nauthorityKeyIdentifier=keyid:always\n"
                          "subjectKeyIdentifier=none\n";
    // The order matters, as the second and third commands read the key written by the first; ||
    // stops at the first failure.
    if (run_command({"openssl", "genpkey", "-algorithm", "ed25519", "-out", key.string()}).status != 0 ||
        run_command({"openssl", "req", "-x509", "-new", "-key", key.string(), "-subj", "/O=Kestrin/CN=bench",
                     "-days", "3650", "-config", cnf.string(), "-extensions", "ext", "-out", cert.string()})
                .status != 0 ||
        run_command({"openssl", "pkey", "-in", key.string(), "-outform", "DER", "-out", der.string()}).status != 0) {
        std::fprintf(stderr, "openssl could not make the signing key\n");
        return 1;
    }
    const std::string key_der = read_all(der);
    // The DER form of an Ed25519 private key ends with its 32-byte seed: 48 bytes in all, 16 of
    // them header.
    const std::string seed = key_der.substr(key_der.size() - 32);
    const std::string cert_pem = read_all(cert);

    // The script is taken from the source folder even when --reference points to a node_modules
    // elsewhere; that folder is passed to it as the last argument.
    const fs::path bench_dir = fs::path(__FILE__).parent_path();
    const bool have_reference = fs::exists(reference_dir / "node_modules" / "@contentauth" / "c2pa-node");

    // mime picks the generator and is also passed to the reference engine. mib sizes the PNG, WAV
    // and MP4 files, while the JPEG has fixed pixel dimensions. Cases with reference false run
    // only ours.
    struct Case {
        std::string label, name, mime;
        std::uint64_t mib;
        bool reference;
    };
    std::vector<Case> cases{{"JPEG 20 MB", "photo.jpg", "image/jpeg", 20, true},
                            {"PNG 1 MB", "small.png", "image/png", 1, true},
                            {"PNG 200 MB", "large.png", "image/png", 200, true}};
    if (large) {
        cases.push_back({"WAV 2 GB", "long.wav", "audio/wav", 2048, false});
        cases.push_back({"MP4 2 GB", "long.mp4", "video/mp4", 2048, false});
    }

    std::printf("stamping benchmark in %s\n", dir.c_str());
    for (const Case& c : cases) {
        const fs::path src = dir / c.name;
        bool made = true;
        if (c.mime == "image/jpeg") made = python(kJpegCode, {src.string(), "5200", "3600"});
        else if (c.mime == "image/png") made = python(kPngCode, {src.string(), std::to_string(c.mib)});
        else if (c.mime == "audio/wav") make_wav(src, c.mib << 20);
        else make_mp4(src, c.mib << 20);
        // make_wav and make_mp4 return nothing, so for them the existence of the file is the only
        // check.
        if (!made || !fs::exists(src)) {
            std::printf("%s: could not make the file\n", c.label.c_str());
            continue;
        }
        std::printf("%s (%.1f MiB):\n", c.label.c_str(), static_cast<double>(fs::file_size(src)) / (1 << 20));
        const Run ours = stamp_in_child(src, seed, cert_pem);
        print("ours", ours);
        // Stamped output is found by its name and removed before the reference runs, which frees
        // the space of a second large file.
        for (const auto& e : fs::directory_iterator(dir))
            if (e.path().filename().string().find(".stamped") != std::string::npos) fs::remove(e.path());
        if (c.reference) {
            if (have_reference) {
                const fs::path out = dir / ("reference-" + c.name);
                // Runs the reference once with thumbnails "on" or "off". Its output stays visible,
                // and the result file is removed so that both runs start from the same state;
                // removing one that was never written does no harm.
                auto reference = [&](const char* thumbnails) {
                    const Run r = run_command({"node", (bench_dir / "stamping_reference.mjs").string(), cert.string(),
                                               key.string(), src.string(), out.string(), c.mime, thumbnails,
                                               reference_dir.string()},
                                              false);
                    fs::remove(out);
                    return r;
                };
                const Run with_thumbnails = reference("on");
                const Run like_for_like = reference("off");
                print("reference engine (thumbnails)", with_thumbnails);
                print("reference engine (no thumbnails)", like_for_like);
                print_ratio("ours / reference (thumbnails)", ours, with_thumbnails);
                print_ratio("ours / reference, like for like", ours, like_for_like);
            } else {
                std::printf("  %-32s not installed in %s (SKIP_RUST_BUILD=1 npm install --prefix DIR)\n",
                            "reference engine", reference_dir.c_str());
            }
        }
        // Done per case, so the sources never add up on disk.
        fs::remove(src);
    }
    // Takes the key and certificate along. The exit status is 0 even if a case failed; such
    // failures show only in the printed lines.
    fs::remove_all(dir);
    return 0;
}
