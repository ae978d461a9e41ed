/*
 * Makes certificates for the stored identity and has two independent readers, the openssl program
 * and Python's cryptography, say what is in them. Tests on the command fixture follow the order
 * the commands need: an identity first, then a certificate, then its PEM text, all kept in the
 * fixture's database. The CertificateContent tests call make_certificate_pem directly with a
 * secret key and a time, which lets them fix the dates and pass malformed keys. Exact texts are
 * compared, so a change in field order, extensions or error wording shows up here.
 */
#include <gtest/gtest.h>

#include <regex>

#include "base/encoding.hpp"
#include "crypto/certificate/certificate.hpp"
#include "crypto/identity/identity.hpp"
#include "support/command_fixture.hpp"
#include "support/test_support.hpp"

namespace kestrin {
namespace {

using Certificates = test::CommandFixture;

// The dash is written as its three UTF-8 bytes, which makes the message 43 bytes long for 41
// characters.
constexpr const char* kNoCertificate = "no certificate found \xe2\x80\x94 generate one first";

// Needs the openssl program. A failed run is recorded but does not stop the caller, which then
// searches whatever was printed.
std::string openssl_text(const test::TempDir& dir, const std::string& pem) {
    test::write_file(dir / "cert.pem", pem);
    auto r = test::run_process({"openssl", "x509", "-noout", "-text", "-in", (dir / "cert.pem").string()});
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
}

// Facts of a PEM certificate read with Python's cryptography, one "key=value" per line.
std::string python_facts(const std::string& pem) {
    // The script checks the signature with the certificate's own key, and a mismatch raises and
    // ends in a non-zero status. It works out the expected serial itself: the first 20 bytes of
    // the SHA-256 of the raw public key, with the top bit cleared so that the number stays
    // positive. The key identifier is the first 20 bytes of a SHA-256 too, but over the DER form
    // of the public key. A "!" marks a critical extension, and "|" separates the parts of the
    // name.
    auto r = test::run_python(
        "import sys, hashlib\n"
        "from cryptography import x509\n"
        "from cryptography.x509.oid import NameOID\n"
        "from cryptography.hazmat.primitives import serialization as s\n"
        "c = x509.load_pem_x509_certificate(sys.argv[1].encode())\n"
        "pk = c.public_key()\n"
        "pk.verify(c.signature, c.tbs_certificate_bytes)\n"
        "raw = pk.public_bytes(s.Encoding.Raw, s.PublicFormat.Raw)\n"
        "spki = pk.public_bytes(s.Encoding.DER, s.PublicFormat.SubjectPublicKeyInfo)\n"
        "serial = bytearray(hashlib.sha256(raw).digest()[:20]); serial[0] &= 0x7f\n"
        "print('version=' + c.version.name)\n"
        "print('signature=' + c.signature_algorithm_oid.dotted_string)\n"
        "print('public=' + raw.hex())\n"
        "print('serial_ok=' + str(c.serial_number == int.from_bytes(serial, 'big')))\n"
        "print('rdns=' + '|'.join(','.join(a.oid.dotted_string + ':' + a._type.name + ':' + a.value for a in rdn)\n"
        "                         for rdn in c.subject.rdns))\n"
        "print('issuer_is_subject=' + str(c.issuer == c.subject))\n"
        "print('days=' + str((c.not_valid_after - c.not_valid_before).total_seconds() / 86400))\n"
        "print('exts=' + ','.join(e.oid.dotted_string + ('!' if e.critical else '') for e in c.extensions))\n"
        "aki = c.extensions.get_extension_for_class(x509.AuthorityKeyIdentifier).value\n"
        "print('aki_ok=' + str(aki.key_identifier == hashlib.sha256(spki).digest()[:20] and\n"
        "                       aki.authority_cert_issuer is None and aki.authority_cert_serial_number is None))\n"
        "ku = c.extensions.get_extension_for_class(x509.KeyUsage).value\n"
        "print('ku=' + ','.join(n for n in ['digital_signature', 'content_commitment', 'key_encipherment',\n"
        "    'data_encipherment', 'key_agreement', 'key_cert_sign', 'crl_sign'] if getattr(ku, n)))\n"
        "print('eku=' + ','.join(o.dotted_string for o in c.extensions.get_extension_for_class(\n"
        "    x509.ExtendedKeyUsage).value))\n",
        {pem});
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
}

TEST_F(Certificates, WithoutIdentityOrCertificate) {
    EXPECT_EQ(ok("certificate_exists"), false);
    // The two commands differ here: making a certificate reports the missing identity, reading one
    // reports the missing certificate, with or without an identity.
    EXPECT_EQ(error("generate_certificate"), "no cryptographic identity found");
    EXPECT_EQ(error("get_certificate_pem"), kNoCertificate);
    EXPECT_EQ(std::string(kNoCertificate).size(), 43u);
    ok("generate_identity");
    EXPECT_EQ(ok("certificate_exists"), false);
    EXPECT_EQ(error("get_certificate_pem"), kNoCertificate);
}

TEST_F(Certificates, GeneratedCertificateHasTheFieldsInOrder) {
    const std::string pub = ok("generate_identity")["publicKeyHex"];
    // The clock is read on both sides of the command, so the start of validity must fall between
    // the two readings, ends included.
    const auto before = std::time(nullptr);
    EXPECT_EQ(ok("generate_certificate"), nullptr);
    const auto after = std::time(nullptr);
    EXPECT_EQ(ok("certificate_exists"), true);
    const std::string pem = ok("get_certificate_pem");

    const std::string text = openssl_text(dir, pem);
    // The common name ends in the first eight hex digits of the public key, which are its first
    // four bytes.
    const std::string name = "O = Kestrin, CN = Kestrin Signing Key " + pub.substr(0, 8);
    EXPECT_NE(text.find("Version: 3 (0x2)"), std::string::npos) << text;
    EXPECT_NE(text.find("Signature Algorithm: ED25519"), std::string::npos);
    EXPECT_NE(text.find("Issuer: " + name + "\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Subject: " + name + "\n"), std::string::npos) << text;
    // The extensions, in this order and nothing else.
    const std::regex exts(
        "X509v3 extensions:\n"
        " +X509v3 Authority Key Identifier: *\n +[0-9A-F:]{59}\n"
        " +X509v3 Key Usage: critical\n +Digital Signature\n"
        " +X509v3 Extended Key Usage: *\n +E-mail Protection\n"
        " +Signature Algorithm: ED25519");
    // The 59 characters of the key identifier are 20 bytes: 40 hex digits and 19 colons. The
    // signature line closing the pattern must follow the third extension directly, so a fourth one
    // would break the match.
    EXPECT_TRUE(std::regex_search(text, exts)) << text;
    // "CRL" rules out both a distribution point and the CRL signing key usage.
    for (const char* absent : {"Basic Constraints", "Subject Key Identifier", "Alternative Name", "CRL"})
        EXPECT_EQ(text.find(absent), std::string::npos) << absent;
    // Validity to the second, 7300 days apart.
    std::smatch m;
    // The dot does not match a line break, so each group stays on its own line. The check is fatal
    // because the groups are used right below.
    ASSERT_TRUE(std::regex_search(text, m, std::regex("Not Before: (.*) GMT\n +Not After : (.*) GMT")));
    auto date = test::run_process({"date", "-u", "-d", m[1].str(), "+%s"});
    auto date2 = test::run_process({"date", "-u", "-d", m[2].str(), "+%s"});
    // If date printed nothing, stoll throws and the test fails here.
    const long long nb = std::stoll(date.out), na = std::stoll(date2.out);
    EXPECT_GE(nb, before);
    EXPECT_LE(nb, after);
    // Validity is counted in days, not calendar years: 20 times 365, or 630720000 seconds, with
    // leap days left out.
    EXPECT_EQ(na - nb, 7300LL * 86400);

    const std::string facts = python_facts(pem);
    EXPECT_EQ(facts,
              "version=v3\n"
              "signature=1.3.101.112\n"
              "public=" + pub + "\n"
              "serial_ok=True\n"
              "rdns=2.5.4.10:UTF8String:Kestrin|2.5.4.3:UTF8String:Kestrin Signing Key " + pub.substr(0, 8) + "\n"
              "issuer_is_subject=True\n"
              "days=7300.0\n"
              "exts=2.5.29.35,2.5.29.15!,2.5.29.37\n"
              "aki_ok=True\n"
              "ku=digital_signature\n"
              "eku=1.3.6.1.5.5.7.3.4\n");
}

TEST_F(Certificates, PemLinesEndInCrLf) {
    ok("generate_identity");
    ok("generate_certificate");
    const std::string pem = ok("get_certificate_pem");
    ASSERT_GE(pem.size(), 2u);
    EXPECT_EQ(pem.substr(pem.size() - 2), "\r\n");
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < pem.size()) {
        const std::size_t end = pem.find("\r\n", start);
        // The check has to stop the test: npos + 2 wraps to 1, and the loop would begin again near
        // the start of the text.
        ASSERT_NE(end, std::string::npos);
        const std::string line = pem.substr(start, end - start);
        // Finds a line feed that has no carriage return before it.
        EXPECT_EQ(line.find('\n'), std::string::npos);
        lines.push_back(line);
        start = end + 2;
    }
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines.front(), "-----BEGIN CERTIFICATE-----");
    EXPECT_EQ(lines.back(), "-----END CERTIFICATE-----");
    // Leaves out the first line, the last body line and the end line. Only the last body line may
    // be shorter than 64 characters.
    for (std::size_t i = 1; i + 2 < lines.size(); ++i) EXPECT_EQ(lines[i].size(), 64u) << i;
    EXPECT_LE(lines[lines.size() - 2].size(), 64u);
}

TEST_F(Certificates, NewCertificateReplacesTheStoredOne) {
    ok("generate_identity");
    ok("generate_certificate");
    // The marker makes the replacement visible. Two certificates made within one second could be
    // the same text, and comparing them would prove nothing.
    with_db([](AuditDb& db) { db.exec("UPDATE crypto_identity SET certificate_pem = 'old'"); });
    EXPECT_EQ(ok("get_certificate_pem"), "old");
    ok("generate_certificate");
    const std::string pem = ok("get_certificate_pem");
    EXPECT_EQ(pem.rfind("-----BEGIN CERTIFICATE-----\r\n", 0), 0u);
}

// Two certificates of one key made at different times: same serial and subject, new validity;
// the encoding of the times switches to GeneralizedTime from 2050.
TEST(CertificateContent, ValidityFollowsTheTimeOfMaking) {
    IdentityKeys k = keys_from_mnemonic(
        "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about");
    // Only the first 32 bytes of the secret key go in, as 64 hex digits.
    const std::string sk = hex_encode(k.secret_key.data(), 32);
    const std::int64_t early = 1893456000;  // 2030-01-01: not after lands in 2049
    const std::int64_t late = 1924992000;   // 2031-01-01: not after lands in 2050
    // 7300 days is five days short of twenty years here, for the leap days of 2032 to 2048. The
    // ends therefore fall on 27 December 2049 and 27 December 2050. UTCTime has two-digit years
    // and reads 50 as 1950, so the second end needs the four-digit form.
    const std::string a = make_certificate_pem(sk, early), b = make_certificate_pem(sk, late);
    EXPECT_NE(a, b);
    test::TempDir dir;
    // Both calls write the same file, which works because each openssl run has finished before the
    // next write.
    auto parse = [&](const std::string& pem) {
        test::write_file(dir / "c.pem", pem);
        return test::run_process({"openssl", "asn1parse", "-in", (dir / "c.pem").string()}).out;
    };
    const std::string pa = parse(a), pb = parse(b);
    EXPECT_TRUE(std::regex_search(pa, std::regex("prim: UTCTIME +:300101000000Z"))) << pa;
    EXPECT_TRUE(std::regex_search(pa, std::regex("prim: UTCTIME +:491227000000Z"))) << pa;
    EXPECT_TRUE(std::regex_search(pb, std::regex("prim: UTCTIME +:310101000000Z"))) << pb;
    EXPECT_TRUE(std::regex_search(pb, std::regex("prim: GENERALIZEDTIME +:20501227000000Z"))) << pb;
    // Keeps the facts printed before the validity: version, algorithm, public key, serial check
    // and names. The lines of the Python script must stay in that order for this cut to work.
    auto serial_and_subject = [](const std::string& facts) {
        return facts.substr(0, facts.find("days="));
    };
    EXPECT_EQ(serial_and_subject(python_facts(a)), serial_and_subject(python_facts(b)));
}

TEST(CertificateContent, MalformedSecretKeysAreGenerationErrors) {
    struct Case {
        std::string secret, display;
    };
    // The text after the first colon names the step that failed. 62 digits are good hex but decode
    // to 31 bytes, so they pass decoding and fail at loading the key.
    const std::vector<Case> cases = {
        {"abc", "certificate generation failed: hex decode: odd number of digits"},
        {"zz", "certificate generation failed: hex decode: invalid character 'z' at position 0"},
        {std::string(62, 'a'), "certificate generation failed: key load: the secret key must be 32 bytes, got 31"},
    };
    for (const auto& c : cases) {
        try {
            make_certificate_pem(c.secret, 0);
            // Reached only when no exception was thrown.
            ADD_FAILURE() << c.secret;
        } catch (const IdentityError& e) {
            EXPECT_EQ(e.display(), c.display);
        }
    }
}

}  // namespace
}  // namespace kestrin
