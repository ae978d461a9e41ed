// Building and signing a manifest into a copy of the asset, and checking the copy.

#include "c2pa/builder.hpp"

#include <algorithm>

#include "base/random.hpp"
#include "c2pa/asset.hpp"
#include "c2pa/bmff_hash.hpp"
#include "c2pa/jumbf.hpp"

namespace kestrin::c2pa {

namespace {

constexpr const char* kActionsLabel = "c2pa.actions.v2";
constexpr const char* kIngredientLabel = "c2pa.ingredient.v3";
constexpr const char* kDataHashLabel = "c2pa.hash.data";
constexpr const char* kBmffHashLabel = "c2pa.hash.bmff.v3";
// The placeholder encodes start and length as 0, one byte each. A CBOR integer takes at most 9
// bytes, so the two can grow by 16 bytes at most, which is what the pad gives up.
constexpr std::size_t kDataHashPad = 16;

// Draws from the shared random source; its failure is a C2paError here.
template <typename F>
auto from_random_source(F draw) {
    try {
        return draw();
    } catch (const RandomSourceError&) {
        throw C2paError("the random source failed");
    }
}

Bytes salt() { return from_random_source([] { return random_bytes(16); }); }

void hashed_uri(CborWriter& w, std::string_view url, std::string_view hash) {
    w.map(2).text("url").text(url).text("hash").bytes(hash);
}

// One assertion before it becomes a JUMBF box. The label is also its address within the manifest,
// so two assertions must not share one.
struct AssertionBox {
    std::string label;
    Bytes cbor;
    Bytes salt;
    bool gathered = false;
    // Built anew on each call. The claim hashes this box and the store writes it, so label, cbor
    // and salt must not change between the two; that is why the salt is kept and not drawn here.
    Bytes box() const { return jumbf_content_superbox("cbor", label, "cbor", cbor, salt); }
    std::string url() const { return "self#jumbf=c2pa.assertions/" + label; }
};

// The data-hash assertion; pad absorbs the width of the exclusion numbers.
Bytes data_hash_cbor(std::uint64_t start, std::uint64_t length, std::string_view hash, std::size_t pad) {
    CborWriter w;
    w.map(5).text("exclusions").array(1).map(2).text("start").uint(start).text("length").uint(length);
    w.text("name").text("jumbf manifest").text("alg").text("sha256").text("hash").bytes(hash);
    w.text("pad").bytes(Bytes(pad, '\0'));
    return w.take();
}

Bytes data_hash_sized(std::uint64_t start, std::uint64_t length, std::string_view hash, std::size_t target) {
    // Measures the assertion with an empty pad, then fills up to target. A start of 2000 takes 3
    // bytes and a length of 70000 takes 5, which is 6 more than two zeros, so a reserved pad of 16
    // shrinks to 10.
    const std::size_t base = data_hash_cbor(start, length, hash, 0).size();  // pad header included
    // Below 24 bytes a CBOR byte string has a one-byte header, the same as an empty one. A longer
    // pad would need a longer header and miss the target.
    if (target < base || target - base >= 24) throw C2paError("data hash does not fit its reserved space");
    Bytes out = data_hash_cbor(start, length, hash, target - base);
    if (out.size() != target) throw C2paError("data hash does not fit its reserved space");
    return out;
}

Bytes bmff_hash_cbor(std::string_view hash) {
    CborWriter w;
    // Writes out the very exclusions that bmff_hash_file uses by default, so the assertion
    // describes the hash that was really computed.
    const auto exclusions = bmff_standard_exclusions();
    w.map(4).text("exclusions").array(exclusions.size());
    for (const auto& e : exclusions) {
        if (e.uuid.empty()) {
            w.map(1).text("xpath").text(e.xpath);
        } else {
            w.map(2).text("xpath").text(e.xpath).text("data").array(1).map(2);
            w.text("offset").uint(8).text("value").bytes(e.uuid);
        }
    }
    w.text("alg").text("sha256").text("hash").bytes(hash).text("name").text("jumbf manifest");
    return w.take();
}

// An earlier manifest store carried in through the ingredient.
struct Carried {
    std::vector<Bytes> manifests;  // whole superboxes, in store order
    std::string active_label;
    // Hashes of whole superboxes, as the ingredient refers to them. signature_hash stays empty
    // when the signature or the claim is missing.
    Bytes active_hash, signature_hash;
    Json validation;  // validationResults of the active manifest
};

Json status(std::string code, std::string url) {
    Json s = Json::object();
    s["code"] = std::move(code);
    s["url"] = std::move(url);
    return s;
}

// Checks the hard binding of a store's active manifest against the asset it came in. Gives the
// status code and the assertion's URL; nullopt when the binding is of a kind not checked here.
std::optional<std::pair<std::string, std::string>> check_binding(std::string_view store, const InputFile& asset) {
    // Three outcomes: match, mismatch, or nullopt when the store or its assertion cannot be
    // interpreted here. The first hard binding in the assertion store decides, since every path
    // past the label test returns. An IoError is not caught and reaches the caller.
    JumbfNode root;
    try {
        root = jumbf_parse(store);
    } catch (const JumbfError&) {
        return std::nullopt;
    }
    const JumbfNode* active = nullptr;
    // The loop runs to the end because the last manifest superbox in the store is the active one.
    for (const auto& m : root.children)
        if (m.type == "jumb") active = &m;
    const JumbfNode* astore = active ? active->child("c2pa.assertions") : nullptr;
    if (!astore) return std::nullopt;
    for (const auto& a : astore->children) {
        // A repeated label carries a suffix, so "c2pa.hash.data__1" counts as a data hash as well.
        const bool data = a.label == kDataHashLabel || a.label.rfind(std::string(kDataHashLabel) + "__", 0) == 0;
        const bool bmff = a.label == "c2pa.hash.bmff.v2" || a.label == kBmffHashLabel;
        if (!data && !bmff) continue;
        const JumbfNode* content = a.content("cbor");
        if (!content) return std::nullopt;
        const std::string url = "self#jumbf=/c2pa/" + active->label + "/c2pa.assertions/" + a.label;
        try {
            const CborValue v = cbor_decode(content->body);
            const CborValue* hash = v.get("hash");
            const CborValue* alg = v.get("alg");
            const CborValue* exclusions = v.get("exclusions");
            // A missing alg is taken as SHA-256; any other algorithm gives no verdict instead of a
            // mismatch.
            if (!hash || !hash->is_bytes() || (alg && (!alg->is_text() || alg->as_text() != "sha256"))) return std::nullopt;
            Bytes actual;
            if (data) {
                std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges;
                if (exclusions && exclusions->is_array())
                    for (const auto& e : exclusions->as_array()) {
                        const std::uint64_t start = e.get("start") ? e.get("start")->as_uint() : 0;
                        const std::uint64_t length = e.get("length") ? e.get("length")->as_uint() : 0;
                        // An exclusion must lie within the asset, like the store it leaves out.
                        if (start > asset.size() || length > asset.size() - start)
                            throw C2paError("a data hash exclusion lies outside the asset");
                        ranges.emplace_back(start, length);
                    }
                actual = hash_file_excluding(asset, ranges);
            } else {
                // Only the flat hash over whole boxes is computed here, so a Merkle layout gives
                // no verdict.
                if (v.get("merkle")) return std::nullopt;
                std::vector<BmffExclusion> list;
                if (exclusions && exclusions->is_array())
                    for (const auto& e : exclusions->as_array()) {
                        const CborValue* xpath = e.get("xpath");
                        // Five characters are a slash and a four-letter box type, such as "/ftyp".
                        // Nested paths and the extra qualifiers would select something that
                        // bmff_hash_file cannot express, so they give no verdict.
                        if (!xpath || !xpath->is_text() || xpath->as_text().size() != 5 ||
                            xpath->as_text().find('/', 1) != std::string::npos || e.get("length") || e.get("subset") ||
                            e.get("version") || e.get("flags"))
                            return std::nullopt;
                        BmffExclusion x{xpath->as_text(), {}};
                        if (const CborValue* d = e.get("data")) {
                            if (!d->is_array() || d->as_array().size() != 1) return std::nullopt;
                            const CborValue* off = d->as_array()[0].get("offset");
                            const CborValue* val = d->as_array()[0].get("value");
                            // bmff_hash_file compares the value at offset 8 of the box, so no
                            // other offset can be honoured.
                            if (!off || off->as_uint() != 8 || !val || !val->is_bytes()) return std::nullopt;
                            x.uuid = val->as_bytes();
                        }
                        list.push_back(std::move(x));
                    }
                actual = bmff_hash_file(asset, list);
            }
            const bool ok = actual == hash->as_bytes();
            return std::pair{std::string(data ? "assertion.dataHash." : "assertion.bmffHash.") + (ok ? "match" : "mismatch"),
                             url};
        } catch (const CborError&) {
            // CBOR that does not decode leaves the question open, while a C2paError, such as an
            // exclusion outside the asset or a damaged box, counts as a mismatch.
            return std::nullopt;
        } catch (const C2paError&) {
            return std::pair{std::string(data ? "assertion.dataHash.mismatch" : "assertion.bmffHash.mismatch"), url};
        }
    }
    return std::nullopt;
}

std::optional<Carried> carry_store(std::string_view store,
                                   const std::optional<std::pair<std::string, std::string>>& binding) {
    // Takes an ingredient's store apart for reuse and validates its active manifest. Failed checks
    // are recorded in the result and do not stop the signing; nullopt, for a store that cannot be
    // parsed or holds no manifest, makes the ingredient be written without a reference to one.
    JumbfNode root;
    try {
        root = jumbf_parse(store);
    } catch (const JumbfError&) {
        return std::nullopt;
    }
    if (root.type != "jumb" || root.type_uuid != jumbf_type_uuid("c2pa")) return std::nullopt;
    Carried c;
    const JumbfNode* active = nullptr;
    for (const auto& m : root.children) {
        if (m.type != "jumb") continue;
        // Manifests are carried over byte for byte, since their hashes and signatures cover the
        // exact bytes.
        c.manifests.emplace_back(m.whole);
        active = &m;
    }
    if (!active) return std::nullopt;
    c.active_label = active->label;
    c.active_hash = superbox_hash(active->whole);
    const std::string base = "self#jumbf=/c2pa/" + active->label;

    Json success = Json::array(), failure = Json::array();
    const JumbfNode* sig = active->child("c2pa.signature");
    // Prefers the v2 claim and falls back to the label without a version.
    const JumbfNode* claim_box = active->child("c2pa.claim.v2");
    if (!claim_box) claim_box = active->child("c2pa.claim");
    const JumbfNode* sig_content = sig ? sig->content("cbor") : nullptr;
    const JumbfNode* claim_content = claim_box ? claim_box->content("cbor") : nullptr;
    // Without both a signature and a claim there is nothing to verify, so this is the one entry
    // reported and the binding result is left out.
    if (!sig || !sig_content || !claim_content) {
        failure.push_back(status("claim.missing", base));
    } else {
        c.signature_hash = superbox_hash(sig->whole);
        // A signature that does not verify becomes a failure entry. The checks of the assertions
        // below still run, so the result can list several problems.
        try {
            verify_claim_signature(sig_content->body, claim_content->body);
            success.push_back(status("claimSignature.validated", base + "/c2pa.signature"));
        } catch (const C2paError&) {
            failure.push_back(status("claimSignature.mismatch", base + "/c2pa.signature"));
        }
        // Every hashed URI of the claim against the assertion it names.
        try {
            const CborValue claim = cbor_decode(claim_content->body);
            const JumbfNode* astore = active->child("c2pa.assertions");
            // Claims differ in which of these lists they hold; those that are absent are passed
            // over.
            for (const char* list : {"created_assertions", "gathered_assertions", "assertions"}) {
                const CborValue* l = claim.get(list);
                if (!l || !l->is_array()) continue;
                for (const auto& ref : l->as_array()) {
                    const CborValue* url = ref.get("url");
                    const CborValue* hash = ref.get("hash");
                    if (!url || !url->is_text() || !hash || !hash->is_bytes()) continue;
                    std::string u = url->as_text();
                    // The last part of the URL is the assertion's label:
                    // "self#jumbf=c2pa.assertions/c2pa.hash.data" gives "c2pa.hash.data". This
                    // works for relative and absolute URLs alike, and the result is reported under
                    // the absolute one.
                    const auto slash = u.rfind('/');
                    const std::string label = slash == std::string::npos ? u : u.substr(slash + 1);
                    const JumbfNode* a = astore ? astore->child(label) : nullptr;
                    const std::string abs = base + "/c2pa.assertions/" + label;
                    if (!a)
                        failure.push_back(status("assertion.missing", abs));
                    else if (superbox_hash(a->whole) == hash->as_bytes())
                        success.push_back(status("assertion.hashedURI.match", abs));
                    else
                        failure.push_back(status("assertion.hashedURI.mismatch", abs));
                }
            }
        } catch (const CborError&) {
            failure.push_back(status("claim.cbor.invalid", base + "/c2pa.claim"));
        }
        // The earlier manifest's hard binding, checked against the ingredient's bytes.
        if (binding) (binding->first.ends_with(".match") ? success : failure).push_back(status(binding->first, binding->second));
    }
    Json am = Json::object();
    am["success"] = std::move(success);
    am["informational"] = Json::array();
    am["failure"] = std::move(failure);
    c.validation = Json::object();
    c.validation["activeManifest"] = std::move(am);
    return c;
}

// Writes the CBOR of a JSON value, turning RFC 3339 texts under "when" into tag-0 dates.
void action_cbor(CborWriter& w, const Json& action, const std::vector<std::pair<std::string, Bytes>>& ingredient_refs) {
    if (!action.is_object()) throw C2paError("an action must be a JSON object");
    // The entry count is written ahead of the entries, so each branch below has to write exactly
    // one value for its key.
    w.map(action.size());
    for (auto it = action.begin(); it != action.end(); ++it) {
        const std::string& k = it.key();
        const Json& v = it.value();
        w.text(k);
        if (k == "when" && v.is_string()) {
            w.tag(0).text(v.get<std::string>());
        } else if (k == "softwareAgent" && v.is_string()) {
            // A plain text agent becomes a map with a name; an agent given as an object goes
            // through unchanged.
            w.map(1).text("name").text(v.get<std::string>());
        } else if (k == "parameters" && v.is_object()) {
            w.map(v.size());
            for (auto p = v.begin(); p != v.end(); ++p) {
                // ingredientIds is replaced one for one by ingredients, which keeps the map size
                // written above right. The ids are the labels from the ingredient descriptions;
                // the manifest needs hashed URIs in their place.
                if (p.key() != "ingredientIds") {
                    w.text(p.key()).json(p.value());
                    continue;
                }
                if (!p.value().is_array()) throw C2paError("ingredientIds must be a list");
                w.text("ingredients").array(p.value().size());
                for (const auto& id : p.value()) {
                    // The first ingredient with this label wins when several share it. An id that
                    // is not a string matches none and ends in the error below.
                    auto found = std::find_if(ingredient_refs.begin(), ingredient_refs.end(),
                                              [&](const auto& r) { return id.is_string() && r.first == id.get<std::string>(); });
                    if (found == ingredient_refs.end())
                        throw C2paError("an action names an unknown ingredient: " + (id.is_string() ? id.get<std::string>() : json::dump(id)));
                    // The reference is already encoded as a CBOR map, so it goes in as it is.
                    w.raw(found->second);
                }
            }
        } else {
            w.json(v);
        }
    }
}

// The manifest being built. claim hashes every assertion box and store embeds the claim, so after
// a change to an assertion the claim has to be made again, then the signature, then the store. The
// label is drawn once per object because the claim and the store both name it.
class Manifest {
public:
    std::string label = "urn:c2pa:" + from_random_source(new_uuid_v4);
    std::string instance_id = "xmp:iid:" + from_random_source(new_uuid_v4);
    std::vector<AssertionBox> assertions;
    // Position of the hard binding in assertions; sign replaces its cbor once the real values are
    // known.
    std::size_t hash_index = 0;
    // Whole manifests from the ingredients' stores, written ahead of the new one.
    std::vector<Bytes> carried;

    Bytes claim() const {
        std::vector<const AssertionBox*> created, gathered;
        // Splits the assertions into two lists and keeps their order within each.
        for (const auto& a : assertions) (a.gathered ? gathered : created).push_back(&a);
        CborWriter w;
        // The six entries are instanceID, claim_generator_info, signature, the two assertion lists
        // and alg. An added entry has to raise this count.
        w.map(6).text("instanceID").text(instance_id);
        w.text("claim_generator_info").map(2).text("name").text("Kestrin LUMET").text("version").text(KESTRIN_VERSION);
        w.text("signature").text("self#jumbf=/c2pa/" + label + "/c2pa.signature");
        for (const auto& [key, list] : {std::pair{"created_assertions", &created}, std::pair{"gathered_assertions", &gathered}}) {
            w.text(key).array(list->size());
            for (const auto* a : *list) hashed_uri(w, a->url(), superbox_hash(a->box()));
        }
        w.text("alg").text("sha256");
        return w.take();
    }

    Bytes store(std::string_view claim_cbor, std::string_view signature) const {
        // Assembles the complete store from the claim and signature it is given. It does not check
        // that they belong together, which is how sign can measure the size with a placeholder
        // signature.
        std::vector<Bytes> boxes;
        for (const auto& a : assertions) boxes.push_back(a.box());
        std::vector<Bytes> parts;
        parts.push_back(jumbf_superbox(jumbf_description(jumbf_type_uuid("c2as"), "c2pa.assertions"), boxes));
        parts.push_back(jumbf_content_superbox("c2cl", "c2pa.claim.v2", "cbor", claim_cbor));
        parts.push_back(jumbf_content_superbox("c2cs", "c2pa.signature", "cbor", signature));
        // The new manifest goes last because the last one in a store is the active one; carried
        // manifests in front of it keep their order.
        std::vector<Bytes> manifests = carried;
        manifests.push_back(jumbf_superbox(jumbf_description(jumbf_type_uuid("c2ma"), label), parts));
        return jumbf_superbox(jumbf_description(jumbf_type_uuid("c2pa"), "c2pa"), manifests);
    }
};


// Hashed URIs of the ingredient assertions, by ingredient label, for actions to name them.
using IngredientRefs = std::vector<std::pair<std::string, Bytes>>;

// The ingredient assertion; a carried store adds its active manifest and its validation.
Bytes ingredient_cbor(const Builder::Ingredient& ing, const std::optional<Carried>& carried) {
    const Json& d = ing.description;
    CborWriter w;
    // Title, format and relationship are always written; a carried store adds activeManifest,
    // claimSignature and validationResults.
    w.map(carried ? 6 : 3);
    w.text("dc:title").text(d.contains("title") && d["title"].is_string() ? d["title"].get<std::string>() : "");
    w.text("dc:format").text(ing.media_type);
    w.text("relationship").text(d.contains("relationship") && d["relationship"].is_string() ? d["relationship"].get<std::string>()
                                                                                          : "componentOf");
    if (carried) {
        w.text("activeManifest");
        hashed_uri(w, "self#jumbf=/c2pa/" + carried->active_label, carried->active_hash);
        w.text("claimSignature");
        hashed_uri(w, "self#jumbf=/c2pa/" + carried->active_label + "/c2pa.signature", carried->signature_hash);
        w.text("validationResults").json(carried->validation);
    }
    return w.take();
}

// Ingredients first, so that actions can reference them.
IngredientRefs add_ingredient_assertions(Manifest& m, const std::vector<Builder::Ingredient>& ingredients) {
    IngredientRefs refs;
    for (std::size_t i = 0; i < ingredients.size(); ++i) {
        const auto& ing = ingredients[i];
        std::optional<Carried> carried = ing.store ? carry_store(*ing.store, ing.binding) : std::nullopt;
        Bytes cbor = ingredient_cbor(ing, carried);
        if (carried)
            for (auto& mb : carried->manifests) m.carried.push_back(std::move(mb));
        // The first ingredient has the bare label and later ones a suffix: the second becomes
        // "c2pa.ingredient.v3__1".
        AssertionBox box{i == 0 ? kIngredientLabel : std::string(kIngredientLabel) + "__" + std::to_string(i),
                         std::move(cbor), salt(), false};
        // The reference holds the hash of the finished box, salt included, so the box must not be
        // altered from here on.
        CborWriter ref;
        hashed_uri(ref, box.url(), superbox_hash(box.box()));
        refs.emplace_back(ing.label, ref.take());
        m.assertions.push_back(std::move(box));
    }
    return refs;
}

// A caller's assertion: c2pa.actions with its ingredient references, others as JSON in CBOR.
// Labels outside the c2pa. namespace are gathered assertions.
AssertionBox custom_assertion(const std::string& label, const Json& value, const IngredientRefs& ingredient_refs) {
    AssertionBox box;
    box.salt = salt();
    // add_assertion has already made sure that value["actions"] is a list. Callers use the label
    // without a version, and the manifest gets the versioned one.
    if (label == "c2pa.actions") {
        box.label = kActionsLabel;
        CborWriter w;
        w.map(1).text("actions").array(value["actions"].size());
        for (const auto& act : value["actions"]) action_cbor(w, act, ingredient_refs);
        box.cbor = w.take();
    } else {
        box.label = label;
        // rfind from position 0 tests for a prefix: "c2pa.metadata" is a created assertion,
        // "org.example.note" a gathered one.
        box.gathered = label.rfind("c2pa.", 0) != 0;
        CborWriter w;
        w.json(value);
        box.cbor = w.take();
    }
    return box;
}

// The digest a hard binding holds until the copy is hashed.
Bytes zero_hash() { return Bytes(32, '\0'); }

// The hard binding with a zero hash, at the size the real one will have.
AssertionBox hash_placeholder(Binding binding) {
    AssertionBox hash_box;
    hash_box.salt = salt();
    if (binding == Binding::DataHash) {
        hash_box.label = kDataHashLabel;
        // Start and length are not known before the plan exists, so they are 0 here and the full
        // pad stands ready for their growth.
        hash_box.cbor = data_hash_cbor(0, 0, zero_hash(), kDataHashPad);
    } else {
        hash_box.label = kBmffHashLabel;
        // This assertion holds no positions, so with a digest of fixed length its size cannot
        // change.
        hash_box.cbor = bmff_hash_cbor(zero_hash());
    }
    return hash_box;
}

// Where the store lands in the copy: its offset and its wrapped length.
struct StoreSpan {
    std::uint64_t offset = 0, wrapped = 0;
};

StoreSpan locate_store(const EmbedPlan& plan) {
    // Adds up the piece lengths in output order. Pieces of 20, a store of 500 and 80 bytes give
    // offset 20 and wrapped 500.
    StoreSpan span;
    std::uint64_t at = 0;
    int stores = 0;
    for (const auto& p : plan.pieces) {
        if (p.kind == Piece::Kind::Store) {
            span.offset = at;
            span.wrapped = p.length;
            ++stores;
        }
        at += p.length;
    }
    if (stores != 1) throw C2paError("embedding plan must hold exactly one store");
    return span;
}

// The hard binding over the digest of the copy.
Bytes binding_cbor(Binding binding, StoreSpan span, std::string_view digest, std::size_t hash_size) {
    // The data hash is brought back to hash_size by its pad, so the store keeps the size that the
    // plan was made for.
    if (binding == Binding::DataHash) return data_hash_sized(span.offset, span.wrapped, digest, hash_size);
    return bmff_hash_cbor(digest);
}

// Appends one piece to the copy and feeds the binding hash along the way. Pieces have to come in
// source order, since seq cannot go back.
void copy_piece(const Piece& p, SequentialSource& seq, OutputFile& out, Sha256& binding_hash, BmffHasher& bmff,
                const Bytes& placeholder) {
    // The marker of a box is its offset in the copy, not in the source, because a later check
    // reads the finished copy.
    const std::uint64_t at = out.position();
    const bool hashed = p.hash == HashMode::Hashed;
    // The marker has to enter the hash before the first bytes of its box, the order bmff_hash_file
    // follows.
    if (p.box_start) bmff.box_start(at);
    auto emit = [&](std::string_view chunk) {
        if (hashed) binding_hash.update(chunk);
        out.write(chunk);
    };
    switch (p.kind) {
        case Piece::Kind::Source:
            // The bytes skipped here, such as an earlier store, still count towards the source's
            // fingerprint.
            seq.skip_to(p.offset);
            seq.read(p.length, emit);
            break;
        case Piece::Kind::Transform:
            seq.skip_to(p.offset);
            p.transform(seq, p.length, emit);
            break;
        case Piece::Kind::Literal: emit(p.literal); break;
        // Bypasses emit: the store contains the digest itself, so its bytes can never be part of
        // the hash.
        case Piece::Kind::Store: out.write(placeholder); break;
    }
    // A piece of another length would shift everything after it and make the planned store offset
    // and chunk offsets wrong.
    if (out.position() - at != p.length) throw C2paError("a piece of the copy has the wrong length");
}

// Copy, hashing what the binding covers; the store's place holds the placeholder store.
void write_copy(const EmbedPlan& plan, std::string_view placeholder_store, StoreSpan span, SequentialSource& seq,
                OutputFile& out, Sha256& binding_hash) {
    BmffHasher bmff(binding_hash);
    const Bytes placeholder = plan.wrap(placeholder_store);
    if (placeholder.size() != span.wrapped) throw C2paError("store wrapper does not match its plan");
    for (const auto& p : plan.pieces) copy_piece(p, seq, out, binding_hash, bmff, placeholder);
}

// Read the copy back: the store must be in place, the binding must hold, the signature verify.
void check_copy(const OutputFile& out, std::string_view media_type, const Bytes& store, Binding binding,
                StoreSpan span, const Bytes& digest, const Bytes& signature, const Bytes& claim) {
    // The file still has its temporary name, so it is read back through its open descriptor. This
    // goes through the same scan and hash code that any finished file would, independently of the
    // plan.
    InputFile copy = InputFile::duplicate(out.fd());
    auto check = asset_format_for(media_type);
    check->scan(copy);
    // Comparing the whole store also shows that the scan finds the new store and not an earlier
    // one.
    if (!check->store() || *check->store() != store) throw C2paError("the written copy does not hold the signed store");
    // Hashes the copy afresh from the file and compares it with the digest gathered while writing,
    // which catches a piece that was hashed differently from how it was written.
    const Bytes again = binding == Binding::DataHash ? hash_file_excluding(copy, {{span.offset, span.wrapped}})
                                                     : bmff_hash_file(copy);
    if (again != digest) throw C2paError("the written copy does not match its signed hash");
    verify_claim_signature(signature, claim);
}

}  // namespace

Builder::Builder() = default;

void Builder::add_assertion(std::string label, Json value) {
    if (label.empty()) throw C2paError("an assertion needs a label");
    // The label becomes part of the assertion's URL, so a second use would make references
    // ambiguous.
    for (const auto& a : assertions_)
        if (a.label == label) throw C2paError("assertion label used twice: " + label);
    // Checked on entry because custom_assertion and opens_with_opened_action later index "actions"
    // without looking again.
    if (label == "c2pa.actions" && !(value.is_object() && value.contains("actions") && value["actions"].is_array()))
        throw C2paError("c2pa.actions needs a list of actions");
    assertions_.push_back({std::move(label), std::move(value)});
}

void Builder::add_ingredient(const Json& description, std::string_view media_type, const InputFile& stream) {
    if (!description.is_object()) throw C2paError("ingredient description must be a JSON object");
    auto format = asset_format_for(media_type);
    if (!format) throw C2paError("unsupported ingredient format: " + std::string(media_type));
    // Throws for a damaged file. The ingredient is appended only at the end, so a failure leaves
    // the builder as it was.
    format->scan(stream);
    Ingredient ing;
    // Actions refer to the ingredient by this label; without one it is empty.
    ing.label = description.contains("label") && description["label"].is_string() ? description["label"].get<std::string>() : "";
    ing.description = description;
    ing.media_type = std::string(media_type);
    ing.store = format->store();
    // The binding has to be checked now, while the ingredient's bytes are at hand; sign receives
    // only the stored results.
    if (ing.store) ing.binding = check_binding(*ing.store, stream);
    ingredients_.push_back(std::move(ing));
}

// Signing has a circular dependency: the store holds the hash of the copy, and the copy holds the
// store. It is solved by fixing sizes first. A store with a zero hash and a zero signature gives
// the size for the plan; the copy is written and hashed around that gap; then the real hash, claim
// and signature are made and written into the same place. The result is an output file that still
// has to be given its name.
SignResult Builder::sign(const Signer& signer, std::string_view media_type, const std::filesystem::path& source,
                         const std::filesystem::path& folder, const SignOptions& options) const {
    auto format = asset_format_for(media_type);
    if (!format) throw C2paError("unsupported file format: " + std::string(media_type));
    if (edit_ && ingredients_.empty()) throw C2paError("an edit needs a parent ingredient");

    InputFile src = InputFile::open(source);
    format->scan(src);

    Manifest m;
    // The ingredients come first because the actions need the hashed references to them.
    const IngredientRefs ingredient_refs = add_ingredient_assertions(m, ingredients_);
    for (const auto& a : assertions_) m.assertions.push_back(custom_assertion(a.label, a.value, ingredient_refs));
    if (edit_ && !opens_with_opened_action()) throw C2paError("an edit must begin with an opened action");

    const Binding binding = format->binding();
    // The hard binding is the last assertion, and its index lets its content be replaced in place.
    m.hash_index = m.assertions.size();
    m.assertions.push_back(hash_placeholder(binding));
    const std::size_t hash_size = m.assertions[m.hash_index].cbor.size();

    // The signer has to return a signature of exactly this length, or the size check after signing
    // fails.
    const Bytes placeholder_signature(signer.signature_size(), '\0');
    const std::uint64_t store_size = m.store(m.claim(), placeholder_signature).size();
    EmbedPlan plan = format->plan(store_size);
    const StoreSpan span = locate_store(plan);
    // The plan has fixed where the store goes, so its real range replaces the zeros, with a
    // shorter pad to keep the size. The hash itself is still zero.
    if (binding == Binding::DataHash)
        m.assertions[m.hash_index].cbor = data_hash_sized(span.offset, span.wrapped, zero_hash(), hash_size);

    OutputFile out = OutputFile::create_in(folder);
    SequentialSource seq(src);
    Sha256 binding_hash;
    write_copy(plan, m.store(m.claim(), placeholder_signature), span, seq, out, binding_hash);
    // Reads what the pieces left over at the end of the source, so the fingerprint covers the
    // whole file, removed parts included.
    const std::string fingerprint = seq.finish_fingerprint();
    // Compared after the copy is written, so the check applies to the same bytes that were copied.
    // Nothing has been signed at this point, and the unplaced output is removed when the exception
    // leaves this function.
    if (options.expected_source_sha256 && *options.expected_source_sha256 != fingerprint)
        throw SourceChanged("the source file no longer has the fingerprint it was recorded with");

    const Bytes digest = finish_bytes(binding_hash);
    // From here the order is fixed: the digest goes into the assertion, the claim hashes that
    // assertion, and the signature covers the claim.
    m.assertions[m.hash_index].cbor = binding_cbor(binding, span, digest, hash_size);
    const Bytes claim = m.claim();
    const Bytes signature = signer.sign_claim(claim);
    Bytes store = m.store(claim, signature);
    // A store of another size would overwrite the media data after it or leave a gap, and the
    // chunk offsets and exclusion length already written would be wrong.
    if (store.size() != store_size) throw C2paError("signed store does not fit its reserved space");
    // Overwrites the placeholder only. The range is left out of the hash, so the digest stays
    // valid.
    out.write_at(span.offset, plan.wrap(store));
    out.sync();

    check_copy(out, media_type, store, binding, span, digest, signature, claim);
    return SignResult{std::move(store), m.label, std::move(out)};
}

bool Builder::opens_with_opened_action() const {
    // Looks at the first action of the caller's "c2pa.actions" assertion, of which there can be
    // only one. An empty list, or a first action without an action name, does not count.
    return std::any_of(assertions_.begin(), assertions_.end(), [](const Custom& c) {
        if (c.label != "c2pa.actions") return false;
        const auto& acts = c.value["actions"];
        return !acts.empty() && acts[0].is_object() && acts[0].value("action", "") == "c2pa.opened";
    });
}

}  // namespace kestrin::c2pa
