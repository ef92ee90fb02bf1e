/*
 * Checks how permission texts become a table of allowed commands. Texts are parsed into a service
 * and a name, then resolved for a list of windows against the framework's permission table. The
 * result is a variant that holds either a map from command to the set of windows that may call it,
 * or an error text.
 */
#include <gtest/gtest.h>

#include "core/permissions.hpp"

namespace {

std::vector<PermissionId> ids(std::initializer_list<const char*> texts) {
    std::vector<PermissionId> out;
    for (const char* text : texts) {
        // value() throws on a text that does not parse, so a mistyped id fails the test instead of
        // being skipped.
        out.push_back(parse_permission_id(text).value());
    }
    return out;
}

TEST(PermissionId, ParsesServiceAndName) {
    const auto parsed = parse_permission_id("dialog:allow-open");
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->service, "dialog");
    EXPECT_EQ(parsed->name, "allow-open");
    // Each text breaks one rule: missing parts, an upper-case letter, a space, a hyphen at either
    // end of the name, or a second colon.
    for (const char* bad : {"", "dialog", ":open", "dialog:", "Dialog:allow-open",
                            "dialog:allow open", "dialog:-open", "dialog:open-", "a:b:c"}) {
        EXPECT_FALSE(parse_permission_id(bad).has_value()) << bad;
    }
}

TEST(Permissions, TheLauncherGrantAllowsEventsAndTheOpenDialogOnlyForMain) {
    const auto resolved = resolve_permissions(ids({"core:default", "dialog:allow-open"}), {"main"},
                                              framework_permission_table());
    ASSERT_TRUE(std::holds_alternative<ResolvedPermissions>(resolved));
    const auto& table = std::get<ResolvedPermissions>(resolved);
    for (const char* command :
         {"plugin:dialog|open", "plugin:event|listen", "plugin:event|unlisten", "plugin:event|emit",
          "plugin:event|emit_to"}) {
        ASSERT_TRUE(table.contains(command)) << command;
        EXPECT_EQ(table.at(command), std::set<std::string>{"main"}) << command;
    }
    // Together with the five lookups above, the size proves that no other command was granted.
    EXPECT_EQ(table.size(), 5u);
    for (const char* refused : {"plugin:dialog|save", "plugin:dialog|message",
                                "plugin:global-hotkey|register", "plugin:window|close"}) {
        EXPECT_FALSE(table.contains(refused)) << refused;
    }
}

TEST(Permissions, TheDialogDefaultAloneGrantsNothing) {
    const auto resolved =
        resolve_permissions(ids({"dialog:default"}), {"main"}, framework_permission_table());
    // A known permission may resolve to an empty table; that is a success, not an error.
    EXPECT_TRUE(std::get<ResolvedPermissions>(resolved).empty());
}

TEST(Permissions, AnUnknownPermissionFails) {
    // "core:allow-open" shows that a name is looked up within its service, since allow-open is
    // known only with dialog here.
    for (const char* unknown : {"dialog:allow-save", "core:allow-open", "fs:default"}) {
        const auto resolved =
            resolve_permissions(ids({unknown}), {"main"}, framework_permission_table());
        ASSERT_TRUE(std::holds_alternative<std::string>(resolved)) << unknown;
        EXPECT_EQ(std::get<std::string>(resolved), std::string("unknown permission ") + unknown);
    }
}

} // namespace
