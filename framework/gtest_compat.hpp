// What differs between the GoogleTest releases the suite builds with (1.11 to 1.18), read
// through their documented interface: the flags' values (and the setting that gave one), and
// the text of a recorded part.
#ifndef VEXOTEST_FRAMEWORK_GTEST_COMPAT_HPP
#define VEXOTEST_FRAMEWORK_GTEST_COMPAT_HPP

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

// The value of --gtest_NAME, or of GTEST_NAME in the environment when no flag gave it:
// GTEST_FLAG_GET since GoogleTest 1.12 (also when it keeps its flags with Abseil's),
// ::testing::GTEST_FLAG before.
#ifdef GTEST_FLAG_GET
#define VEXOTEST_GTEST_FLAG(name) GTEST_FLAG_GET(name)
#else
#define VEXOTEST_GTEST_FLAG(name) ::testing::GTEST_FLAG(name)
#endif

namespace vexotest {

namespace gtest_compat_detail {

// The message of a success recorded through a reporter of the test's own, which neither
// fails nor stops anything: how this GoogleTest ends the message of a part. Found once.
inline const std::string& recorded_success() {
    static const std::string text = [] {
        testing::TestPartResultArray parts;
        {
            testing::ScopedFakeTestPartResultReporter recorder(
                testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &parts);
            SUCCEED();
        }
        return parts.size() == 1 ? std::string(parts.GetTestPartResult(0).message()) : std::string();
    }();
    return text;
}

}  // namespace gtest_compat_detail

// Whether this GoogleTest ends the message of every part it records with a line feed of its
// own (newer releases do, older ones end it with the case's text).
inline bool gtest_ends_parts_with_line_feed() {
    const std::string& text = gtest_compat_detail::recorded_success();
    return !text.empty() && text.back() == '\n';
}

// Whether this GoogleTest ends the message of a part with a stack trace (one built with
// Abseil may), after "\nStack trace:\n", in place of the line feed of its own.
inline bool gtest_writes_stack_traces() {
    return gtest_compat_detail::recorded_success().find("\nStack trace:\n") != std::string::npos;
}

// A part's message or summary as the case wrote it, under every GoogleTest release: without
// the line feed a newer one adds at its end.
inline std::string part_text(const char* text) {
    if (text == nullptr) return "";
    std::string s(text);
    if (gtest_ends_parts_with_line_feed() && !s.empty() && s.back() == '\n') s.pop_back();
    return s;
}

// The program's command line as it was given, before GoogleTest removed its own flags (main
// keeps it here).
inline std::vector<std::string>& original_arguments() {
    static std::vector<std::string> args;
    return args;
}

// An environment variable a GoogleTest flag takes its value from when no flag gives one,
// with what GoogleTest puts before the variable's value ("xml:" for XML_OUTPUT_FILE).
struct FlagVariable {
    const char* name;
    const char* valuePrefix;
};

// The setting that gave GoogleTest's flag --gtest_NAME its `value`, as the user gave it:
// "--gtest_NAME=VALUE" on the command line, "--gtest_NAME=VALUE in the flag file F" for a
// line of a --gtest_flagfile, whichever of the two came last, else the first of `variables`
// that is set, as "VARIABLE=ITS VALUE". A setting whose value is not `value` is not the one
// GoogleTest took: then, and when nothing gave it, "--gtest_NAME=VALUE".
inline std::string flag_setting(const std::string& name, const std::string& value,
                                std::initializer_list<FlagVariable> variables) {
    const std::string flag = "--gtest_" + name + "=";
    const std::string fileFlag = "--gtest_flagfile=";
    std::string setting, given;
    bool found = false;
    const std::vector<std::string>& args = original_arguments();
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i].compare(0, flag.size(), flag) == 0) {
            given = args[i].substr(flag.size());
            setting = args[i];
            found = true;
        } else if (args[i].compare(0, fileFlag.size(), fileFlag) == 0) {
            const std::string file = args[i].substr(fileFlag.size());
            std::ifstream in(file);
            std::string line;
            while (std::getline(in, line)) {
                if (line.compare(0, flag.size(), flag) != 0) continue;
                given = line.substr(flag.size());
                setting = line + " in the flag file " + file;
                found = true;
            }
        }
    }
    for (const FlagVariable& variable : variables) {
        if (found) break;
        const char* text = std::getenv(variable.name);
        if (text == nullptr) continue;
        given = std::string(variable.valuePrefix) + text;
        setting = std::string(variable.name) + "=" + text;
        found = true;
    }
    return found && given == value ? setting : flag + value;
}

}  // namespace vexotest

#endif  // VEXOTEST_FRAMEWORK_GTEST_COMPAT_HPP
