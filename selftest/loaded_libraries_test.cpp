// Self-tests of the check of what a run loaded: the file found is the library's own, not
// the program's; the file the program's run path names (else the linked file) that is the
// loaded one (also through a link), or a library the program does not load, gives no line;
// another file gives one line naming both.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>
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
    const std::string loaded_file = vexotest::resolved_path(loaded);
    char folder_template[] = "/tmp/vexotest_loaded_XXXXXX";
    ASSERT_NE(mkdtemp(folder_template), nullptr);
    const std::string folder = folder_template;
    // The loader names the file as it found it: relative to the folder the run started in
    // under a relative LD_LIBRARY_PATH entry; the link, made in another folder, names it by
    // its absolute path.
    const std::string link = folder + "/libvexo.so";
    ASSERT_EQ(symlink(loaded_file.c_str(), link.c_str()), 0);
    // A folder that holds another file of the library's name, and one that holds a link of
    // that name to the loaded file.
    ASSERT_EQ(mkdir((folder + "/other").c_str(), 0700), 0);
    std::fclose(std::fopen((folder + "/other/libvexo.so.3").c_str(), "w"));
    ASSERT_EQ(mkdir((folder + "/linked").c_str(), 0700), 0);
    ASSERT_EQ(symlink(loaded_file.c_str(), (folder + "/linked/libvexo.so.3").c_str()), 0);
    const char* saved = std::getenv("LD_LIBRARY_PATH");
    const std::string saved_value = saved != nullptr ? saved : "";
    unsetenv("LD_LIBRARY_PATH");

    // The program's own run path names its folder, which holds the library it loaded.
    EXPECT_EQ(vexotest::resolved_path(
                  vexotest::run_path_file(vexotest::program_run_path(), vexotest::program_origin(), "libvexo.so.3")),
              loaded_file);

    struct Case {
        const char* what;
        const char* name;
        std::string linked;
        std::string run_path;
        std::string said;  // what the one line holds; no line when empty
    };
    const std::string none = folder + "/none";
    const std::string another_file = "warning: this run loaded " + loaded + " for the Vexo library (libvexo.so.3), not ";
    const std::vector<Case> cases = {
        // A build folder copied or moved: the run path names the copy's own library, not
        // the file the build linked.
        {"the run path names the loaded file", "libvexo.so.3", "/nonexistent/libvexo.so.3", "$ORIGIN", {}},
        {"the run path names a link to it", "libvexo.so.3", "/nonexistent/libvexo.so.3",
         none + ":${ORIGIN}/none:" + folder + "/linked", {}},
        {"the run path names another file first", "libvexo.so.3", loaded, none + ":" + folder + "/other:$ORIGIN",
         another_file + folder + "/other/libvexo.so.3, which the build linked: it tests that file"},
        // No folder of the run path holds it: the file the build linked is what it names.
        {"the loaded file linked", "libvexo.so.3", loaded, none, {}},
        {"a link to the loaded file linked", "libvexo.so.3", link, "", {}},
        {"another file linked", "libvexo.so.3", "/nonexistent/libvexo.so.3", none,
         another_file + "/nonexistent/libvexo.so.3, which the build linked: it tests that file"},
        {"a library the program does not load", "libvexo_absent.so.9", "/nonexistent/libvexo_absent.so.9", "$ORIGIN",
         {}},
    };
    // $ORIGIN in the cases' run paths stands for the loaded library's folder: the program's
    // own folder in a build of the stand-ins, another one in installed mode.
    const std::string loaded_folder = loaded_file.substr(0, loaded_file.rfind('/'));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<std::string> lines = vexotest::loaded_library_mismatches(
            {{"the Vexo library", c.name, "vexoCreate", c.linked.c_str()}}, c.run_path, loaded_folder);
        if (c.said.empty()) {
            EXPECT_TRUE(lines.empty()) << lines.front();
            continue;
        }
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0], c.said);
    }
    // The line names the LD_LIBRARY_PATH the run was started with.
    setenv("LD_LIBRARY_PATH", "/elsewhere", 1);
    const std::vector<std::string> lines = vexotest::loaded_library_mismatches(
        {{"the Vexo library", "libvexo.so.3", "vexoCreate", "/nonexistent/x"}}, none, "");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(", which the build linked (LD_LIBRARY_PATH=/elsewhere): it tests"), std::string::npos)
        << lines[0];

    if (saved != nullptr) {
        setenv("LD_LIBRARY_PATH", saved_value.c_str(), 1);
    } else {
        unsetenv("LD_LIBRARY_PATH");
    }
    for (const std::string& file : {link, folder + "/other/libvexo.so.3", folder + "/linked/libvexo.so.3"}) {
        unlink(file.c_str());
    }
    rmdir((folder + "/other").c_str());
    rmdir((folder + "/linked").c_str());
    rmdir(folder.c_str());
}

}  // namespace
