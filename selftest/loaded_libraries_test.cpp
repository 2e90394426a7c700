// Self-tests of the check of what a run loaded: the file found is the library's own, not
// the program's; a linked file that is the loaded one (also through a link), or a library
// the program does not load, gives no line; another file gives one line naming both.
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "framework/loaded_libraries.hpp"

namespace {

using vexotest::LinkedLibrary;

// What this program loaded for libvexo.so.3, asked through the entry point every build has.
std::string loaded_vexo() {
    return vexotest::loaded_library_file({"the Vexo library", "libvexo.so.3", "vexoCreate", ""});
}

TEST(LoadedLibraries, FindsTheLibraryThatHoldsTheEntryPoint) {
    const std::string loaded = loaded_vexo();
    ASSERT_FALSE(loaded.empty());
    EXPECT_NE(vexotest::resolved_path(loaded), vexotest::resolved_path("/proc/self/exe"));
    EXPECT_NE(loaded.find("libvexo"), std::string::npos) << loaded;
}

TEST(LoadedLibraries, OneLineOnlyForAFileThatDiffers) {
    const std::string loaded = loaded_vexo();
    ASSERT_FALSE(loaded.empty());
    char folder_template[] = "/tmp/vexotest_loaded_XXXXXX";
    ASSERT_NE(mkdtemp(folder_template), nullptr);
    // The loader names the file as it found it: relative to the folder the run started in
    // under a relative LD_LIBRARY_PATH entry; the link, made in another folder, names it by
    // its absolute path.
    const std::string link = std::string(folder_template) + "/libvexo.so";
    ASSERT_EQ(symlink(vexotest::resolved_path(loaded).c_str(), link.c_str()), 0);
    const char* saved = std::getenv("LD_LIBRARY_PATH");
    const std::string saved_value = saved != nullptr ? saved : "";
    unsetenv("LD_LIBRARY_PATH");

    struct Case {
        const char* what;
        const char* name;
        std::string linked;
        std::vector<std::string> said;  // what the one line holds; no line when empty
    };
    const std::vector<Case> cases = {
        {"the loaded file itself", "libvexo.so.3", loaded, {}},
        {"a link to the loaded file", "libvexo.so.3", link, {}},
        {"another file", "libvexo.so.3", "/nonexistent/libvexo.so.3",
         {"warning: this run loaded " + loaded + " for the Vexo library (libvexo.so.3), not "
          "/nonexistent/libvexo.so.3, which the build linked: it tests that file"}},
        {"a library the program does not load", "libvexo_absent.so.9", "/nonexistent/libvexo_absent.so.9", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<std::string> lines =
            vexotest::loaded_library_mismatches({{"the Vexo library", c.name, "vexoCreate", c.linked.c_str()}});
        if (c.said.empty()) {
            EXPECT_TRUE(lines.empty()) << lines.front();
            continue;
        }
        ASSERT_EQ(lines.size(), 1u);
        for (const std::string& text : c.said) EXPECT_NE(lines[0].find(text), std::string::npos) << lines[0];
    }
    // The line names the LD_LIBRARY_PATH the run was started with.
    setenv("LD_LIBRARY_PATH", "/elsewhere", 1);
    const std::vector<std::string> lines =
        vexotest::loaded_library_mismatches({{"the Vexo library", "libvexo.so.3", "vexoCreate", "/nonexistent/x"}});
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(", which the build linked (LD_LIBRARY_PATH=/elsewhere): it tests"), std::string::npos)
        << lines[0];

    if (saved != nullptr) {
        setenv("LD_LIBRARY_PATH", saved_value.c_str(), 1);
    } else {
        unsetenv("LD_LIBRARY_PATH");
    }
    unlink(link.c_str());
    rmdir(folder_template);
}

}  // namespace
