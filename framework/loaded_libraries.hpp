// Which files a run loaded for the Vexo library and the Tavu runtime, against the files the
// program's own run path names (those the build linked, in the build folder or wherever it
// was copied or moved to). The loader takes a file of the name the program asks for from
// LD_LIBRARY_PATH (or from a folder that now holds another file under that name) in place of
// that one, and nothing in the report would say which library the run tested.
#pragma once

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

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

// The program's own run path (DT_RUNPATH, else DT_RPATH) as its dynamic section records it;
// empty when it records none.
inline std::string program_run_path() {
    std::string run_path;
    // The first object dl_iterate_phdr reports is the program.
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) -> int {
            const ElfW(Dyn)* dynamic = nullptr;
            for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
                if (info->dlpi_phdr[i].p_type == PT_DYNAMIC) {
                    dynamic = reinterpret_cast<const ElfW(Dyn)*>(info->dlpi_addr + info->dlpi_phdr[i].p_vaddr);
                }
            }
            ElfW(Addr) strings = 0;
            const ElfW(Dyn)* run_path = nullptr;
            const ElfW(Dyn)* old_run_path = nullptr;
            for (const ElfW(Dyn)* entry = dynamic; entry != nullptr && entry->d_tag != DT_NULL; ++entry) {
                if (entry->d_tag == DT_STRTAB) strings = entry->d_un.d_ptr;
                if (entry->d_tag == DT_RUNPATH) run_path = entry;
                if (entry->d_tag == DT_RPATH) old_run_path = entry;
            }
            if (run_path == nullptr) run_path = old_run_path;
            if (run_path == nullptr || strings == 0) return 1;
            // The loader relocates the string table's address in place where the dynamic
            // section is writable: an address still inside a segment's recorded range is
            // not relocated yet.
            for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
                const ElfW(Phdr)& segment = info->dlpi_phdr[i];
                if (segment.p_type == PT_LOAD && strings >= segment.p_vaddr &&
                    strings < segment.p_vaddr + segment.p_memsz) {
                    strings += info->dlpi_addr;
                    break;
                }
            }
            *static_cast<std::string*>(data) = reinterpret_cast<const char*>(strings + run_path->d_un.d_val);
            return 1;
        },
        &run_path);
    return run_path;
}

// The folder the loader reads as $ORIGIN in the program's run path: that of the program's
// file, as the kernel names it.
inline std::string program_origin() {
    const std::string program = resolved_path("/proc/self/exe");
    return program.substr(0, program.rfind('/'));
}

// The first file called `name` in the folders of `run_path` (separated by ':', $ORIGIN and
// ${ORIGIN} standing for `origin`, an empty folder for the one the run started in), where
// the loader looks for a library asked for by name; empty when none holds one.
inline std::string run_path_file(const std::string& run_path, const std::string& origin, const std::string& name) {
    std::string::size_type start = 0;
    while (start <= run_path.size()) {
        std::string::size_type end = run_path.find(':', start);
        if (end == std::string::npos) end = run_path.size();
        std::string folder = run_path.substr(start, end - start);
        for (const char* token : {"${ORIGIN}", "$ORIGIN"}) {
            for (std::string::size_type at = folder.find(token); at != std::string::npos; at = folder.find(token)) {
                folder.replace(at, std::string(token).size(), origin);
            }
        }
        const std::string file = folder.empty() ? name : folder + "/" + name;
        if (access(file.c_str(), F_OK) == 0) return file;
        start = end + 1;
    }
    return "";
}

// One line for each library the run loaded from another file than the program's run path
// names (the file the build linked when the library is asked for by its path, or when no
// folder of the run path holds it); none when every one agrees. A library the program does
// not load (a program that calls nothing in it) has nothing to compare.
inline std::vector<std::string> loaded_library_mismatches(const std::vector<LinkedLibrary>& libraries,
                                                          const std::string& run_path = program_run_path(),
                                                          const std::string& origin = program_origin()) {
    std::vector<std::string> lines;
    const char* search_path = std::getenv("LD_LIBRARY_PATH");
    const std::string shown_search_path =
        search_path != nullptr && search_path[0] != '\0' ? std::string(" (LD_LIBRARY_PATH=") + search_path + ")"
                                                         : std::string();
    for (const LinkedLibrary& library : libraries) {
        const std::string loaded = loaded_library_file(library);
        if (loaded.empty()) continue;
        std::string named = std::string(library.name).find('/') == std::string::npos
                                ? run_path_file(run_path, origin, library.name)
                                : std::string();
        // Named as the build linked it where that is the same file.
        if (named.empty() || resolved_path(named) == resolved_path(library.linked)) named = library.linked;
        if (resolved_path(loaded) != resolved_path(named)) {
            lines.push_back(std::string("warning: this run loaded ") + loaded + " for " + library.what + " (" +
                            library.name + "), not " + named + ", which the build linked" +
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
