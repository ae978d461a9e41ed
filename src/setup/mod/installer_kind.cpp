// The installer kind recorded at build time. The packaged executable compiles this file again
// with its own KESTRIN_INSTALLER_KIND, and that copy takes the place of the one in the core
// library; so this file defines nothing else.

#include "setup/mod/update.hpp"

#ifndef KESTRIN_INSTALLER_KIND
#define KESTRIN_INSTALLER_KIND ""
#endif

namespace kestrin {

std::optional<std::string> installer_bundle_type() {
    const std::string kind = KESTRIN_INSTALLER_KIND;
    if (kind == "deb" || kind == "appimage") return kind;
    return std::nullopt;
}

}  // namespace kestrin
