// Which files a run loaded for the Vexo library and the Tavu runtime, against the files the
// build linked. The loader takes a file of the name the program asks for from
// LD_LIBRARY_PATH (or from a folder that now holds another file under that name) in place of
// the one linked, and nothing in the report would say which library the run tested.
#pragma once

#include <dlfcn.h>
#include <link.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace vexotest {

struct LinkedLibrary {
    const char* what;         // "the Vexo library"
    const char* name;         // what the program asks the loader for: the SONAME, or the path
    const char* entry_point;  // a function the library defines
    const char* linked;       // the file the build linked
};

// The file that holds `library.entry_point` in the object the loader took for
// `library.name` (that object's own file when it lacks the entry point); empty when the
// program loaded no such object.
inline std::string loaded_library_file(const LinkedLibrary& library) {
    void* handle = dlopen(library.name, RTLD_LAZY | RTLD_NOLOAD);
    if (handle == nullptr) return "";
    std::string file;
    Dl_info info{};
    void* address = dlsym(handle, library.entry_point);
    if (address != nullptr && dladdr(address, &info) != 0 && info.dli_fname != nullptr) {
        file = info.dli_fname;
    } else {
        link_map* map = nullptr;
        if (dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map != nullptr && map->l_name != nullptr) file = map->l_name;
    }
    dlclose(handle);
    return file;
}

// The path with links resolved; the path as it stands when it cannot be resolved.
inline std::string resolved_path(const std::string& path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : path;
}

// One line for each library the run loaded from another file than the build linked; none
// when every one agrees. A library the program does not load (a program that calls
// nothing in it) has nothing to compare.
inline std::vector<std::string> loaded_library_mismatches(const std::vector<LinkedLibrary>& libraries) {
    std::vector<std::string> lines;
    const char* search_path = std::getenv("LD_LIBRARY_PATH");
    const std::string shown_search_path =
        search_path != nullptr && search_path[0] != '\0' ? std::string(" (LD_LIBRARY_PATH=") + search_path + ")"
                                                         : std::string();
    for (const LinkedLibrary& library : libraries) {
        const std::string loaded = loaded_library_file(library);
        if (!loaded.empty() && resolved_path(loaded) != resolved_path(library.linked)) {
            lines.push_back(std::string("warning: this run loaded ") + loaded + " for " + library.what + " (" +
                            library.name + "), not " + library.linked + ", which the build linked" +
                            shown_search_path + ": it tests that file");
        }
    }
    return lines;
}

// Writes those lines on standard error, before any case runs.
inline void warn_about_loaded_libraries(const std::vector<LinkedLibrary>& libraries) {
    for (const std::string& line : loaded_library_mismatches(libraries)) {
        std::fprintf(stderr, "%s\n", line.c_str());
    }
    std::fflush(stderr);
}

#ifdef VEXOTEST_VEXO_LIBRARY_FILE
// The two files the build linked, as the build names them to the files it compiles with them.
inline std::vector<LinkedLibrary> linked_libraries() {
    return {{"the Vexo library", VEXOTEST_VEXO_LIBRARY_NAME, "vexoCreate", VEXOTEST_VEXO_LIBRARY_FILE},
            {"the Tavu runtime", VEXOTEST_TAVU_RUNTIME_NAME, "tavuMalloc", VEXOTEST_TAVU_RUNTIME_FILE}};
}
#endif

}  // namespace vexotest
