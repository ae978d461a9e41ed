#pragma once
// The command layer: the table of command names with their argument schemas, and dispatch.
//
// Each group of commands binds its bodies from its own registration function, listed in
// commands/bodies.hpp. A body reads its already-checked arguments from `args`, returns the
// success value as JSON, and throws AppError (or a subsystem error turned into one) on failure.

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/app_error.hpp"
#include "base/json.hpp"

namespace kestrin {

struct AppState;
struct SetupRuntime;

// Path is text naming a file; a NUL in it is refused, since the system would end the path there.
// Checked is a required value whose form only its command knows: the check bound with the
// body reads it.
enum class ArgType { Text, Path, OptionalText, Integer, OptionalCount, Boolean, ByteArray, Checked };

struct ArgSpec {
    const char* key;
    ArgType type;
};

struct CommandContext {
    std::shared_ptr<AppState> state;
    std::shared_ptr<SetupRuntime> setup;
};

// Success value, or error value (a JSON string).
struct Reply {
    bool ok = true;
    Json value;
};

// Thrown by a body whose error reply is a text of its own rather than an AppError's display
// text (the identity commands reply the identity error's text as it is).
class ErrorReply : public std::exception {
public:
    explicit ErrorReply(std::string text) : text_(std::move(text)) {}
    const std::string& text() const noexcept { return text_; }
    const char* what() const noexcept override { return text_.c_str(); }

private:
    std::string text_;
};

using CommandBody = std::function<Json(const CommandContext&, const Json& args)>;
// A command's own check of its Checked argument: what is wrong with it, or nullopt.
using ArgCheck = std::function<std::optional<std::string>(const Json& value)>;

struct CommandSpec {
    std::string name;
    std::vector<ArgSpec> args;
    bool synchronous = false;  // runs on the dispatching thread
    CommandBody body;          // empty until the owning subsystem binds it
    ArgCheck check;            // bound with the body when the command has Checked arguments
};

class CommandTable {
public:
    // The full table of commands, with no bodies bound.
    static CommandTable standard();
    // The standard table with every subsystem's bodies bound.
    static CommandTable with_handlers();

    void bind(std::string_view name, CommandBody body, ArgCheck check = {});
    const CommandSpec* find(std::string_view name) const;
    const std::vector<CommandSpec>& specs() const { return specs_; }

private:
    std::vector<CommandSpec> specs_;
};

// Checks the arguments against the schema; the error text names the key and the command.
std::optional<std::string> check_arguments(const CommandSpec& spec, const Json& args);

// Runs one body and turns its failure into the reply convention.
Reply run_body(const CommandSpec& spec, const CommandContext& ctx, const Json& args);

// Argument readers for bodies (the arguments were checked before the body runs).
std::string arg_text(const Json& args, const char* key);
std::optional<std::string> arg_optional_text(const Json& args, const char* key);
std::int64_t arg_integer(const Json& args, const char* key);
std::optional<std::int64_t> arg_optional_count(const Json& args, const char* key);
bool arg_bool(const Json& args, const char* key);
std::vector<unsigned char> arg_bytes(const Json& args, const char* key);

// Binds every group's bodies (commands/bodies.hpp).
void register_all_commands(CommandTable& table);

}  // namespace kestrin
