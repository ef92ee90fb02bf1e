/*
 * Turns permission identifiers into a map from framework command to the windows that may call it.
 * An identifier is first parsed into service and name; resolving then matches it against the
 * services of a table, and each match adds the windows to the commands it allows. The table is
 * passed in, so resolving depends on nothing but its arguments.
 */
#include "core/permissions.hpp"

#include <algorithm>

namespace {

bool valid_part(std::string_view part) {
    if (part.empty() || part.front() == '-' || part.back() == '-') {
        return false;
    }
    return std::all_of(part.begin(), part.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
    });
}

std::string command_id(const ServicePermissions& service, const std::string& command) {
    return "plugin:" + service.service + "|" + command;
}

// Commands are converted towards the permission spelling and compared there, because "-" could not
// be turned back with certainty: "emit_to" becomes "allow-emit-to".
std::string allow_name(std::string command) {
    std::replace(command.begin(), command.end(), '_', '-');
    return "allow-" + command;
}

// The commands of `service` that `name` allows, or none when it names no permission there.
std::optional<std::vector<std::string>> allowed_by(const ServicePermissions& service,
                                                   std::string_view name) {
    // An empty default list is still a known permission: "dialog:default" resolves without an
    // error and grants nothing.
    if (name == "default") {
        return service.default_commands;
    }
    for (const std::string& command : service.commands) {
        if (allow_name(command) == name) {
            return std::vector<std::string>{command};
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<PermissionId> parse_permission_id(std::string_view text) {
    // The split is at the first colon; a second one ends up in the name, where the character test
    // refuses it.
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view service = text.substr(0, colon);
    const std::string_view name = text.substr(colon + 1);
    if (!valid_part(service) || !valid_part(name)) {
        return std::nullopt;
    }
    return PermissionId{std::string(service), std::string(name)};
}

const std::vector<ServicePermissions>& framework_permission_table() {
    static const std::vector<ServicePermissions> table = {
        {"event",
         true,
         {"emit", "emit_to", "listen", "unlisten"},
         {"emit", "emit_to", "listen", "unlisten"}},
        {"dialog", false, {"open"}, {}},
    };
    return table;
}

std::variant<ResolvedPermissions, std::string>
resolve_permissions(const std::vector<PermissionId>& permissions,
                    const std::vector<std::string>& windows,
                    const std::vector<ServicePermissions>& table) {
    ResolvedPermissions resolved;
    const auto grant = [&](const ServicePermissions& service,
                           const std::vector<std::string>& commands) {
        for (const std::string& command : commands) {
            // Grants of the same command merge their windows, and the set absorbs repeats.
            resolved[command_id(service, command)].insert(windows.begin(), windows.end());
        }
    };
    for (const PermissionId& permission : permissions) {
        bool known = false;
        for (const ServicePermissions& service : table) {
            const bool in_scope =
                permission.service == "core" ? service.core : permission.service == service.service;
            if (!in_scope) {
                continue;
            }
            // The group name carries only its default: "core:allow-emit" matches nothing and is
            // reported as unknown, while "event:allow-emit" works.
            if (permission.service == "core" && permission.name != "default") {
                continue;
            }
            if (const auto commands = allowed_by(service, permission.name)) {
                grant(service, *commands);
                known = true;
            }
        }
        // One unknown permission discards everything resolved so far, so the caller gets a full
        // result or an error.
        if (!known) {
            return "unknown permission " + permission.service + ":" + permission.name;
        }
    }
    return resolved;
}
