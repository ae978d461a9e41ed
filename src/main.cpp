#include "lib/app.hpp"

#ifdef KESTRIN_HAVE_SHELL
#include "platform/shell/shell.hpp"
#endif

int main() {
#ifdef KESTRIN_HAVE_SHELL
    return kestrin::run(kestrin::shell::run_shell);
#else
    return kestrin::run(nullptr);
#endif
}
