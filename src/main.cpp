/*
 * Runs the program with the shell's runner where one is built in, else with a null one.
 */
#include "lib/app.hpp"

#ifdef KESTRIN_HAVE_SHELL
#include "platform/shell/shell.hpp"
#endif

int main(int argc, char** argv) {
#ifdef KESTRIN_HAVE_SHELL
    if (!kestrin::shell::set_command_line(argc, argv)) return 2;
    // Success, as another instance has taken over.
    if (kestrin::shell::hand_over_to_running_instance()) return 0;
    return kestrin::run(kestrin::shell::run_shell);
#else
    (void)argc;
    (void)argv;
    return kestrin::run(nullptr);
#endif
}
