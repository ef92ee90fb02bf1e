#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// The page's permissions for the framework's own commands. A permission identifier names a
// service and a permission of it ("core:default", "dialog:allow-open"); resolving a grant gives,
// for each framework command that it allows, the windows whose page may call it.

struct PermissionId {
    std::string service; // "core" stands for all the core services together
    std::string name;    // "default" or "allow-" followed by a command with "_" written "-"
};

// "service:name", each part lower-case ASCII letters, digits and inner hyphens; none otherwise.
std::optional<PermissionId> parse_permission_id(std::string_view text);

// One framework service: its commands, reachable as "plugin:SERVICE|COMMAND", and those that its
// default permission allows.
struct ServicePermissions {
    std::string service;
    bool core = false; // part of the core set granted by "core:default"
    std::vector<std::string> commands;
    std::vector<std::string> default_commands;
};

// The services of this program's framework: the core event service and the native dialog
// service (whose only command is the open dialog).
const std::vector<ServicePermissions>& framework_permission_table();

// Framework command to the window labels allowed to call it.
using ResolvedPermissions = std::map<std::string, std::set<std::string>>;

// Resolves `permissions` granted to `windows` against `table`; the error names a permission that
// the table does not know.
std::variant<ResolvedPermissions, std::string>
resolve_permissions(const std::vector<PermissionId>& permissions,
                    const std::vector<std::string>& windows,
                    const std::vector<ServicePermissions>& table);
