/*
 * Checks how the arguments of a command are read from JSON, with the exact rejection texts, and
 * which commands exist with their context and thread. Many of the tests are driven by one
 * description, command_args: it yields valid arguments, a test spoils some of them, and readers()
 * runs the command's reader and returns its rejection text or none. The expected texts are built
 * by helpers here and not by the code under test. That map drops the values read, so the record
 * and count tests call the readers directly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/command_args.hpp"
#include "core/command_table.hpp"
#include "core/json_writer.hpp"

namespace {

using nlohmann::json;

// The rejection text of reading `arguments` for `command`, or none when they were read.
template <typename T>
std::optional<std::string> rejection_of(const ArgRead<T>& read) {
    // Works on a reader's result whatever its record type, because get_if looks only for the
    // Rejection alternative.
    if (const auto* rejected = std::get_if<Rejection>(&read)) {
        return rejected->text;
    }
    return std::nullopt;
}

// The rejection text of one command's reader, taking the arguments and the bytes-payload flag.
template <auto read>
std::optional<std::string> rejection_from(const json& arguments, bool bytes_payload) {
    // Each reader returns its own record type; reduced to the text here, they share one signature
    // and fit in one map.
    return rejection_of(read(arguments, bytes_payload));
}

using Reader = std::optional<std::string> (*)(const json&, bool);

// The name in a row must be the command that the reader writes into its texts, as the tests
// compare both. `at` throws for a name missing here, so a command added to command_args needs a
// row here too.
const std::map<std::string, Reader>& readers() {
    static const std::map<std::string, Reader> table = {
        {"icon", rejection_from<read_icon_args>},
        {"ready", rejection_from<read_ready_args>},
        {"launch", rejection_from<read_launch_args>},
        {"recording", rejection_from<read_recording_args>},
        {"update_tray", rejection_from<read_update_tray_args>},
        {"reset_layout", rejection_from<read_reset_layout_args>},
        {"open_windows", rejection_from<read_open_windows_args>},
        {"apply_settings", rejection_from<read_apply_settings_args>},
    };
    return table;
}

// The shape an argument must have. The two `optional_` kinds accept the same values as the plain
// ones and also null or absence; `counts` is a pair of numbers.
enum class Kind { string, boolean, optional_string, optional_boolean, strings, counts };

struct ArgSpec {
    std::string key;
    Kind kind;
};

// Every command with arguments, its arguments in reading order.
const std::vector<std::pair<std::string, std::vector<ArgSpec>>>& command_args() {
    // The order within a row matters: tests take the first entry as the argument that is reported
    // first.
    static const std::vector<std::pair<std::string, std::vector<ArgSpec>>> table = {
        {"icon", {{"path", Kind::string}}},
        {"ready",
         {{"hotkey", Kind::string}, {"imported", Kind::counts}, {"firstRun", Kind::boolean}}},
        {"launch",
         {{"path", Kind::string},
          {"reuse", Kind::boolean},
          {"selected", Kind::optional_string},
          {"newWindow", Kind::boolean}}},
        {"recording", {{"enabled", Kind::boolean}}},
        {"update_tray",
         {{"show", Kind::string}, {"quit", Kind::string}, {"tooltip", Kind::string}}},
        {"reset_layout", {{"saved", Kind::optional_string}}},
        {"open_windows", {{"paths", Kind::strings}}},
        {"apply_settings", {{"hotkey", Kind::string}, {"startup", Kind::optional_boolean}}},
    };
    return table;
}

// One value per kind that its reader accepts, so that a test can spoil a single argument and know
// that the rest are good.
json valid_value(Kind kind) {
    switch (kind) {
    case Kind::string:
    case Kind::optional_string:
        return "x";
    case Kind::boolean:
    case Kind::optional_boolean:
        return true;
    case Kind::strings:
        return json::array({"a", "b"});
    case Kind::counts:
        return json::array({3, 2});
    }
    return nullptr;
}

json valid_arguments(const std::vector<ArgSpec>& specs) {
    json arguments = json::object();
    for (const ArgSpec& spec : specs) {
        arguments[spec.key] = valid_value(spec.kind);
    }
    return arguments;
}

// The words after "expected" in an "invalid type" text. An optional argument is described like a
// required one: a wrong value for `startup` still says "a boolean".
std::string wanted_text(Kind kind) {
    switch (kind) {
    case Kind::string:
    case Kind::optional_string:
        return "a string";
    case Kind::boolean:
    case Kind::optional_boolean:
        return "a boolean";
    case Kind::strings:
        return "a sequence";
    case Kind::counts:
        return "a tuple of size 2";
    }
    return "";
}

// Counts belong here although the name of the kind does not say so: `imported` may be null or
// absent and then reads as none.
bool is_optional(Kind kind) {
    return kind == Kind::optional_string || kind == Kind::optional_boolean || kind == Kind::counts;
}

// For key path, command icon and reason R this gives: invalid args `path` for command `icon`: R.
std::string invalid_args(const std::string& key, const std::string& command,
                         const std::string& reason) {
    return "invalid args `" + key + "` for command `" + command + "`: " + reason;
}

// Values of every JSON type with the description that a rejection gives them.
const std::vector<std::pair<json, std::string>>& found_values() {
    // Parsed from text, so that numbers have the types the JSON parser gives: 7 becomes unsigned,
    // -3 signed, 1.5 floating point. Null has its own test, because optional arguments accept it.
    static const std::vector<std::pair<json, std::string>> table = {
        {json::parse("true"), "boolean `true`"},
        {json::parse("false"), "boolean `false`"},
        {json::parse("7"), "integer `7`"},
        {json::parse("-3"), "integer `-3`"},
        {json::parse("0"), "integer `0`"},
        {json::parse("1.5"), "floating point `1.5`"},
        {json::parse("\"true\""), "string \"true\""},
        {json::parse("\"\""), "string \"\""},
        {json::parse("[]"), "sequence"},
        {json::parse("[\"a\"]"), "sequence"},
        {json::parse("{}"), "map"},
        {json::parse("{\"a\":1}"), "map"},
    };
    return table;
}

// Says which of the found values a reader must take. The test that uses it keeps the other
// arguments valid, so an accepted value means no rejection at all.
bool accepts(Kind kind, const json& value) {
    switch (kind) {
    case Kind::string:
    case Kind::optional_string:
        return value.is_string();
    case Kind::boolean:
    case Kind::optional_boolean:
        return value.is_boolean();
    case Kind::strings:
        // An empty array passes, as all_of holds when there is nothing to test; both [] and ["a"]
        // are valid lists.
        return value.is_array() &&
               std::all_of(value.begin(), value.end(), [](const json& e) { return e.is_string(); });
    case Kind::counts:
        return false; // its own table below
    }
    return false;
}

TEST(CommandTable, HoldsTheThirteenNamesWithTheirContextAndThread) {
    const std::vector<std::string> sync = {"ready",          "launch",          "dismiss",
                                           "recording",      "update_tray",     "reset_layout",
                                           "apply_settings", "startup_enabled", "windows_language"};
    const std::vector<std::string> async = {"icon", "defaults", "open_windows", "running_programs"};
    // Nine and four names: together with the lookups below, the equal size leaves no room for an
    // entry not listed here.
    EXPECT_EQ(COMMAND_TABLE.size(), sync.size() + async.size());
    for (const auto& name : sync) {
        const CommandEntry* entry = find_command(name);
        ASSERT_NE(entry, nullptr) << name;
        EXPECT_EQ(entry->name, name);
        EXPECT_EQ(entry->runs, CommandRuns::sync) << name;
    }
    for (const auto& name : async) {
        const CommandEntry* entry = find_command(name);
        ASSERT_NE(entry, nullptr) << name;
        EXPECT_EQ(entry->runs, CommandRuns::async) << name;
        // Async commands carry no window or application context.
        EXPECT_EQ(entry->context, CommandContext::none) << name;
    }
    for (const char* name : {"ready", "launch", "dismiss"}) {
        // The pointer is used unchecked because the loops above end the test when a name is
        // missing.
        EXPECT_EQ(find_command(name)->context, CommandContext::calling_window) << name;
    }
    for (const char* name : {"update_tray", "reset_layout", "apply_settings"}) {
        EXPECT_EQ(find_command(name)->context, CommandContext::application) << name;
    }
    for (const char* name : {"recording", "startup_enabled", "windows_language"}) {
        EXPECT_EQ(find_command(name)->context, CommandContext::none) << name;
    }
}

// A name matches only as a whole and in its own letter case; blanks, prefixes and other separators
// are not forgiven.
TEST(CommandTable, MatchesNamesExactly) {
    for (const char* name :
         {"Launch", "LAUNCH", "launch ", " launch", "launchx", "launc", "", "open-windows",
          "openWindows", "update_Tray", "windows_language\n", "plugin:dialog|open"}) {
        EXPECT_EQ(find_command(name), nullptr) << name;
    }
    // The explicit length keeps the NUL in the name; as a plain C string it would end early and
    // read as ready, which exists.
    EXPECT_EQ(find_command(std::string_view("ready\0", 6)), nullptr);
    EXPECT_EQ(command_not_found_text("Launch"), "Command Launch not found");
    // The name is put in as it stands, so an empty one leaves two blanks.
    EXPECT_EQ(command_not_found_text(""), "Command  not found");
}

// Gives the other tests their ground: the unspoiled arguments yield no rejection, so a rejection
// there comes from the change made.
TEST(CommandArgs, ValidArgumentsAreRead) {
    for (const auto& [command, specs] : command_args()) {
        EXPECT_EQ(readers().at(command)(valid_arguments(specs), false), std::nullopt) << command;
    }
}

TEST(CommandArgs, AbsentArgument) {
    for (const auto& [command, specs] : command_args()) {
        for (const ArgSpec& spec : specs) {
            // A fresh set for each argument, so exactly one key is missing at a time.
            json arguments = valid_arguments(specs);
            arguments.erase(spec.key);
            const auto rejection = readers().at(command)(arguments, false);
            if (is_optional(spec.kind)) {
                EXPECT_EQ(rejection, std::nullopt) << command << " " << spec.key;
            } else {
                EXPECT_EQ(rejection,
                          invalid_args(spec.key, command,
                                       "command " + command + " missing required key " + spec.key));
            }
        }
    }
}

// Null counts as absence for an optional argument, but for a required one it is a wrong type and
// not a missing key.
TEST(CommandArgs, NullArgument) {
    for (const auto& [command, specs] : command_args()) {
        for (const ArgSpec& spec : specs) {
            json arguments = valid_arguments(specs);
            arguments[spec.key] = nullptr;
            const auto rejection = readers().at(command)(arguments, false);
            if (is_optional(spec.kind)) {
                EXPECT_EQ(rejection, std::nullopt) << command << " " << spec.key;
            } else {
                EXPECT_EQ(rejection,
                          invalid_args(spec.key, command,
                                       "invalid type: null, expected " + wanted_text(spec.kind)));
            }
        }
    }
}

// For `enabled` of recording, the value 7 must give the reason: invalid type: integer `7`,
// expected a boolean.
TEST(CommandArgs, EachWrongJsonTypeIsRejectedWithItsDescription) {
    for (const auto& [command, specs] : command_args()) {
        for (const ArgSpec& spec : specs) {
            // An array may be read as counts or fail by its length or an element, which the text
            // built below does not cover.
            if (spec.kind == Kind::counts) {
                continue;
            }
            for (const auto& [value, description] : found_values()) {
                json arguments = valid_arguments(specs);
                arguments[spec.key] = value;
                const auto rejection = readers().at(command)(arguments, false);
                if (accepts(spec.kind, value)) {
                    EXPECT_EQ(rejection, std::nullopt) << command << " " << value.dump();
                } else {
                    EXPECT_EQ(rejection, invalid_args(spec.key, command,
                                                      "invalid type: " + description +
                                                          ", expected " + wanted_text(spec.kind)));
                }
            }
        }
    }
}

TEST(CommandArgs, AStringListRejectsAnElementOfAnotherType) {
    for (const auto& [element, description] : found_values()) {
        // A string is a valid element and would leave the 5 to be reported.
        if (element.is_string()) {
            continue;
        }
        // The bad element stands between a good one and the number 5. The text must describe that
        // element and not the 5, so reading stops at the first bad one; the key stays `paths` and
        // no position is given.
        const json arguments = {{"paths", json::array({"C:\\a", element, 5})}};
        EXPECT_EQ(readers().at("open_windows")(arguments, false),
                  invalid_args("paths", "open_windows",
                               "invalid type: " + description + ", expected a string"));
    }
    // Null is not among the found values and is checked alone: a list element is not optional.
    EXPECT_EQ(readers().at("open_windows")(json{{"paths", json::array({nullptr})}}, false),
              invalid_args("paths", "open_windows", "invalid type: null, expected a string"));
}

TEST(CommandArgs, TheFirstUnreadableArgumentInReadingOrderIsReported) {
    for (const auto& [command, specs] : command_args()) {
        // Order shows only where there are two arguments or more.
        if (specs.size() < 2) {
            continue;
        }
        json arguments = json::object(); // everything absent: only the first required one counts
        // Optional arguments are skipped, as their absence is not reported. The search finds an
        // entry, since each command with several arguments has a required one.
        const auto first_required = std::find_if(
            specs.begin(), specs.end(), [](const ArgSpec& s) { return !is_optional(s.kind); });
        EXPECT_EQ(
            readers().at(command)(arguments, false),
            invalid_args(first_required->key, command,
                         "command " + command + " missing required key " + first_required->key));
        // The last argument wrong and an earlier one wrong: the earlier one is reported.
        arguments = valid_arguments(specs);
        // The number 1 is wrong for the kinds in first and last place here, so each of the two
        // would be rejected on its own.
        arguments[specs.front().key] = 1;
        arguments[specs.back().key] = 1;
        const auto rejection = readers().at(command)(arguments, false);
        ASSERT_TRUE(rejection.has_value()) << command;
        // Only the key matters here, so the reason is left out of the comparison.
        EXPECT_TRUE(rejection->starts_with("invalid args `" + specs.front().key + "`"))
            << *rejection;
    }
}

TEST(CommandArgs, ExtraKeysAndOtherLetterCaseKeysAreIgnored) {
    for (const auto& [command, specs] : command_args()) {
        json arguments = valid_arguments(specs);
        arguments["extra"] = json::array({1, 2});
        // For icon and launch this differs from the wanted key only in letter case; matched
        // loosely, the 3 could be rejected as not a string.
        arguments["PATH"] = 3;
        EXPECT_EQ(readers().at(command)(arguments, false), std::nullopt) << command;
    }
    // A key in another letter case is a different key: the real one is still missing.
    EXPECT_EQ(readers().at("launch")(json{{"path", "C:\\x"}, {"Reuse", true}, {"newWindow", true}},
                                     false),
              invalid_args("reuse", "launch", "command launch missing required key reuse"));
    // The same holds for another spelling: first_run does not stand for firstRun. `imported` is
    // absent too and comes earlier, but being optional it is passed over.
    EXPECT_EQ(readers().at("ready")(json{{"hotkey", "F2"}, {"first_run", false}}, false),
              invalid_args("firstRun", "ready", "command ready missing required key firstRun"));
}

// Anything but an object is read as if the key were absent, so the result depends on the argument:
// the required `path` is reported missing, the optional `saved` reads as none.
TEST(CommandArgs, AnArgumentValueThatIsNotAnObjectHasNoKeys) {
    for (const json& arguments : {json(nullptr), json::array({"x"}), json("x"), json(1)}) {
        EXPECT_EQ(readers().at("icon")(arguments, false),
                  invalid_args("path", "icon", "command icon missing required key path"));
        EXPECT_EQ(readers().at("reset_layout")(arguments, false), std::nullopt);
    }
}

// The flag wins over the arguments, which are valid here. It also rejects reset_layout, whose one
// argument is optional, so an optional argument is no way around it.
TEST(CommandArgs, ABytesPayloadIsRejectedAtTheFirstKey) {
    for (const auto& [command, specs] : command_args()) {
        EXPECT_EQ(readers().at(command)(valid_arguments(specs), true),
                  invalid_args(specs.front().key, command,
                               "command " + command + " expected a value for key " +
                                   specs.front().key + " but the IPC call used a bytes payload"));
    }
}

TEST(CommandArgs, RecordsCarryTheValuesUnchanged) {
    const auto launch = read_launch_args(
        json{{"path", ""}, {"reuse", false}, {"selected", "12-34"}, {"newWindow", true}});
    ASSERT_TRUE(std::holds_alternative<LaunchArgs>(launch));
    const auto& l = std::get<LaunchArgs>(launch);
    // An empty path is accepted: the reader checks the type and not the content.
    EXPECT_EQ(l.path, "");
    EXPECT_FALSE(l.reuse);
    EXPECT_EQ(l.selected, "12-34");
    EXPECT_TRUE(l.new_window);

    const auto no_selection =
        read_launch_args(json{{"path", "C:\\"}, {"reuse", true}, {"newWindow", false}});
    // Leaving `selected` out gives none, not an empty string.
    EXPECT_EQ(std::get<LaunchArgs>(no_selection).selected, std::nullopt);

    // std::get throws if the reader gave a Rejection, which fails the test without a separate
    // check.
    const auto ready = std::get<ReadyArgs>(read_ready_args(
        json{{"hotkey", "tap:Alt:2::300"}, {"imported", {4, 0}}, {"firstRun", true}}));
    EXPECT_EQ(ready.hotkey, "tap:Alt:2::300");
    EXPECT_EQ(ready.imported, (CountsPair{4, 0}));
    EXPECT_TRUE(ready.first_run);

    // Text outside ASCII must come through unchanged, and an empty tooltip stays an empty string.
    const auto tray = std::get<UpdateTrayArgs>(
        read_update_tray_args(json{{"show", "Открыть"}, {"quit", "終了"}, {"tooltip", ""}}));
    EXPECT_EQ(tray.show, "Открыть");
    EXPECT_EQ(tray.quit, "終了");
    EXPECT_EQ(tray.tooltip, "");

    const auto settings = std::get<ApplySettingsArgs>(
        read_apply_settings_args(json{{"hotkey", "F9"}, {"startup", false}}));
    // False and none differ: the optional holds false when the key was sent so, and is empty when
    // the key was left out.
    EXPECT_EQ(settings.startup, false);
    EXPECT_EQ(std::get<ApplySettingsArgs>(read_apply_settings_args(json{{"hotkey", "F9"}})).startup,
              std::nullopt);

    EXPECT_EQ(std::get<OpenWindowsArgs>(read_open_windows_args(json{{"paths", json::array()}}))
                  .paths.size(),
              0u);
    // An empty `saved` is a value, not an absence.
    EXPECT_EQ(std::get<ResetLayoutArgs>(read_reset_layout_args(json{{"saved", ""}})).saved, "");
    EXPECT_EQ(std::get<RecordingArgs>(read_recording_args(json{{"enabled", false}})).enabled,
              false);
}

// `imported` is JSON text. With a null `reason`, `counts` is the expected result, and none is then
// a success too; with a reason, `counts` is not looked at.
struct CountsCase {
    const char* imported;
    std::optional<CountsPair> counts;
    const char* reason; // null when accepted
};

TEST(ImportedCounts, ReadsAPairOfUnsignedIntegersOrGivesTheReason) {
    // The first two elements are checked before the length: [-1] is blamed for its value and not
    // for being short, and [1,-2,3] for -2 and not for a length of 3. Elements past the second are
    // only counted, so [1,2,"x",4] gives length 4 and no word of the string. 18446744073709551615
    // is the largest unsigned 64-bit number; 2.0 is refused although it is whole.
    const CountsCase cases[] = {
        {"[3,2]", CountsPair{3, 2}, nullptr},
        {"[0,0]", CountsPair{0, 0}, nullptr},
        {"[18446744073709551615,1]", CountsPair{18446744073709551615u, 1}, nullptr},
        {"null", std::nullopt, nullptr},
        {"[]", std::nullopt, "invalid length 0, expected a tuple of size 2"},
        {"[1]", std::nullopt, "invalid length 1, expected a tuple of size 2"},
        {"[-1]", std::nullopt, "invalid value: integer `-1`, expected u64"},
        {"[1,2,3]", std::nullopt, "invalid length 3, expected fewer elements in array"},
        {"[1,2,\"x\",4]", std::nullopt, "invalid length 4, expected fewer elements in array"},
        {"[1,-2,3]", std::nullopt, "invalid value: integer `-2`, expected u64"},
        {"[-1,2]", std::nullopt, "invalid value: integer `-1`, expected u64"},
        {"[1.5,2]", std::nullopt, "invalid type: floating point `1.5`, expected u64"},
        {"[1,2.0]", std::nullopt, "invalid type: floating point `2.0`, expected u64"},
        {"[\"1\",2]", std::nullopt, "invalid type: string \"1\", expected u64"},
        {"[null,2]", std::nullopt, "invalid type: null, expected u64"},
        {"[true,2]", std::nullopt, "invalid type: boolean `true`, expected u64"},
        {"[[1],2]", std::nullopt, "invalid type: sequence, expected u64"},
        {"[1,{}]", std::nullopt, "invalid type: map, expected u64"},
        {"\"1,2\"", std::nullopt, "invalid type: string \"1,2\", expected a tuple of size 2"},
        {"3", std::nullopt, "invalid type: integer `3`, expected a tuple of size 2"},
        {"true", std::nullopt, "invalid type: boolean `true`, expected a tuple of size 2"},
        {"{\"0\":1,\"1\":2}", std::nullopt, "invalid type: map, expected a tuple of size 2"},
    };
    for (const CountsCase& c : cases) {
        const json arguments = {{"imported", json::parse(c.imported)}};
        // Calls the reader of this one argument directly, so the other arguments of ready need not
        // be given.
        const auto read = imported_counts_arg(ArgSource{"ready", arguments});
        if (c.reason == nullptr) {
            // Tells a successful read that holds no counts from a rejection, before the value is
            // taken out.
            ASSERT_TRUE(std::holds_alternative<std::optional<CountsPair>>(read)) << c.imported;
            EXPECT_EQ(std::get<std::optional<CountsPair>>(read), c.counts) << c.imported;
        } else {
            EXPECT_EQ(rejection_of(read), invalid_args("imported", "ready", c.reason))
                << c.imported;
        }
    }
    // A missing key reads like null: no counts and no rejection.
    const auto absent = imported_counts_arg(ArgSource{"ready", json::object()});
    EXPECT_EQ(std::get<std::optional<CountsPair>>(absent), std::nullopt);
}

TEST(ImportedCounts, JsonFormIsNullOrThePair) {
    EXPECT_EQ(write_json(imported_counts_json(std::nullopt)), "null");
    EXPECT_EQ(write_json(imported_counts_json(CountsPair{3, 2})), "[3,2]");
    // The largest value must be written in full; passing through a signed 64-bit or a double type
    // would change it.
    EXPECT_EQ(write_json(imported_counts_json(CountsPair{18446744073709551615u, 0})),
              "[18446744073709551615,0]");
}

// The description follows the type that the parser gave and not the value: 1e3 is whole but
// floating point, and is written 1000.0.
TEST(ValueDescription, FollowsTheReaderForNumbers) {
    EXPECT_EQ(describe_json_value(json::parse("1e3")), "floating point `1000.0`");
    EXPECT_EQ(describe_json_value(json::parse("-0.25")), "floating point `-0.25`");
    EXPECT_EQ(describe_json_value(json::parse("18446744073709551615")),
              "integer `18446744073709551615`");
    // The parsed string holds a quote and a line feed; the description escapes them again.
    EXPECT_EQ(describe_json_value(json::parse("\"a\\\"b\\n\"")), "string \"a\\\"b\\n\"");
}

} // namespace
