#pragma once
// What the front end may ask of the shell beyond the program's own commands: a fixed list of
// plug-in commands, the opener's address scope and its report-file scope.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrin::webview {

enum class PluginCommand { AppVersion, EventListen, EventUnlisten, DialogOpen, OpenerOpenUrl, OpenerOpenPath };

// Names of the form "plugin:" + plug-in + "|" + operation.
bool is_plugin_command(std::string_view name);
// The granted command of that name; nullopt for every other name.
std::optional<PluginCommand> granted_plugin_command(std::string_view name);
std::string acl_refusal_text(std::string_view name);  // "Command NAME not allowed by ACL"

// Addresses with the scheme mailto:, tel:, http:// or https:// (scheme in any case).
bool url_in_opener_scope(std::string_view url);
std::string url_refusal_text(std::string_view url);  // "Not allowed to open url URL"

// "kestrin-report-" ("entry" | "range") "-" integer "-" integer [" (" n ")"] ".pdf", n from 2
// written without leading zeros
bool is_report_file_name(std::string_view name);
// An absolute path with no "." or ".." parts, whose folder is one of report_dirs and whose
// name is a report name, naming a regular file (not a link).
bool path_in_report_scope(const std::string& path, const std::vector<std::filesystem::path>& report_dirs);
// The folders the report command writes to: Downloads, Documents (those that exist).
std::vector<std::filesystem::path> report_dirs();
std::string path_refusal_text(std::string_view path);  // "Not allowed to open path PATH"

}  // namespace kestrin::webview
