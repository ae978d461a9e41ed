#pragma once
// The manifest builder: assertions, a parent ingredient and the edit intent, signed into a
// claim v2 manifest and embedded into a new copy of a media file.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"
#include "c2pa/asset_io.hpp"
#include "c2pa/cose.hpp"
#include "c2pa/error.hpp"

namespace kestrin::c2pa {

// The source's bytes no longer have the fingerprint the caller expected.
class SourceChanged : public C2paError {
public:
    using C2paError::C2paError;
};

struct SignOptions {
    // SHA-256 (lower-case hex) the source must have; checked over the very bytes copied.
    std::optional<std::string> expected_source_sha256;
};

struct SignResult {
    Bytes store;                 // the manifest store embedded in the copy
    std::string manifest_label;  // "urn:c2pa:..."
    OutputFile copy;             // complete and synced, still under its temporary name
};

class Builder {
public:
    // An empty manifest definition.
    Builder();

    // A JSON assertion, stored as CBOR. "c2pa.actions" takes {"actions": [...]} with actions
    // whose "when" is RFC 3339 text, "softwareAgent" a name, and "parameters.ingredientIds"
    // naming ingredients by their labels.
    void add_assertion(std::string label, Json value);
    // The manifest describes an edit of an existing asset: a parent ingredient is required.
    void set_intent_edit() { edit_ = true; }
    // An ingredient from its JSON description ("relationship", "label", "title"), its media
    // type and its bytes. A manifest store inside it is carried into the new store.
    void add_ingredient(const Json& description, std::string_view media_type, const InputFile& stream);

    // Writes source, of the given media type, with the signed store embedded into a new file in
    // `folder` under a temporary name, syncs it, re-reads and checks it; the caller gives it its
    // name (SignResult::copy). Throws C2paError, SourceChanged, or IoError.
    SignResult sign(const Signer& signer, std::string_view media_type, const std::filesystem::path& source,
                    const std::filesystem::path& folder, const SignOptions& options = {}) const;

    struct Ingredient {
        std::string label;
        Json description;
        std::string media_type;
        std::optional<Bytes> store;  // the ingredient's own manifest store
        // Its active manifest's hard binding checked against the ingredient: status code and URL.
        std::optional<std::pair<std::string, std::string>> binding;
    };

private:
    struct Custom {
        std::string label;
        Json value;
    };
    // Whether the c2pa.actions assertion begins with c2pa.opened, as an edit must.
    bool opens_with_opened_action() const;

    std::vector<Custom> assertions_;
    std::vector<Ingredient> ingredients_;
    bool edit_ = false;
};

}  // namespace kestrin::c2pa
