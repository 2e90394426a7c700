// The XML or JSON report file GoogleTest writes at the end of every iteration of a run, as
// --gtest_output (or GTEST_OUTPUT, or XML_OUTPUT_FILE) asks for it, over its whole life in
// the run:
// - its path, as GoogleTest names it (report_file_path);
// - before any case runs, what an earlier run left there goes, and a path the report cannot
//   be written to stops the run (prepare_report_file);
// - only the run's last iteration writes the report, so that a run stopped before its end
//   leaves no report that reads as a pass;
// - under a GoogleTest that ends the message of every failure and skip with a line feed of
//   its own (1.16 and later), the report is written again without those line feeds once
//   GoogleTest has written it, so that it reads as under every release; one that cannot be
//   says why on standard error;
// - a fatal signal that ends the run before its last iteration has written its report
//   removes the report, and the new file a rewrite writes beside it
//   (remove_unfinished_report, which the crash notice's handler calls).
// install_report_file puts all of it in place.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <system_error>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "framework/gtest_compat.hpp"
#include "framework/stop_signals.hpp"

namespace vexotest {

namespace report_file_detail {

// `path` with each run of slashes made one, as GoogleTest writes paths.
inline std::string collapse_slashes(const std::string& path) {
    std::string out;
    for (const char c : path) {
        if (c != '/' || out.empty() || out.back() != '/') out += c;
    }
    return out;
}

// `name` in `folder` (no folder: `name` alone).
inline std::string in_folder(const std::string& folder, const std::string& name) {
    if (folder.empty()) return collapse_slashes(name);
    std::string dir = collapse_slashes(folder);
    if (dir.back() == '/') dir.pop_back();
    return collapse_slashes(dir + "/" + name);
}

// The program's name as GoogleTest takes it for a report in a folder: argv[0] without its
// folders.
inline std::string program_name() {
    const std::vector<std::string>& args = original_arguments();
    if (args.empty()) return "";
    const std::string self = collapse_slashes(args[0]);
    return self.substr(self.rfind('/') + 1);
}

inline std::string errno_text(int error) { return std::strerror(error); }

// Writes all of [text, text + length) to fd, in one write where the descriptor takes it;
// false, with errno set, when it cannot. Async-signal-safe.
inline bool write_whole(int fd, const char* text, std::size_t length) {
    while (length > 0) {
        const ssize_t n = ::write(fd, text, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        text += n;
        length -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace report_file_detail

// ---- the path --------------------------------------------------------------------------

// The format of the report file --gtest_output (or GTEST_OUTPUT) asks for: "xml", "json",
// or another word GoogleTest warns about and writes no report for.
inline std::string report_format() {
    const std::string output = VEXOTEST_GTEST_FLAG(output);
    return output.substr(0, output.find(':'));
}

// The report file, as GoogleTest names it from --gtest_output=FORMAT[:PATH] (or
// GTEST_OUTPUT): no PATH is test_detail.FORMAT, a relative PATH is relative to the folder
// the program started in, and a PATH ending in "/" is a folder, in which it writes a new file
// named after the program (PROGRAM.FORMAT, else PROGRAM_1.FORMAT, ...); empty when the run
// writes none.
inline std::string report_file_path() {
    using namespace report_file_detail;
    const std::string output = VEXOTEST_GTEST_FLAG(output);
    const std::size_t colon = output.find(':');
    const std::string format = report_format();
    if (format != "xml" && format != "json") return "";
    const std::string start = testing::UnitTest::GetInstance()->original_working_dir();
    if (colon == std::string::npos) return in_folder(start, "test_detail." + format);
    std::string path = output.substr(colon + 1);
    path = !path.empty() && path[0] == '/' ? collapse_slashes(path) : in_folder(start, path);
    if (path.empty() || path.back() != '/') return path;
    for (int number = 0;; ++number) {
        const std::string file =
            in_folder(path, program_name() + (number == 0 ? "" : "_" + std::to_string(number)) + "." + format);
        struct stat st;
        if (stat(file.c_str(), &st) != 0) return file;
    }
}

// The setting that named the report, as the user gave it (flag_setting): the flag, a flag
// file's line, or the environment variable GoogleTest took it from when no flag was given
// (GTEST_OUTPUT, else XML_OUTPUT_FILE, a path that GoogleTest reads as "xml:PATH").
inline std::string report_setting() {
    return flag_setting("output", VEXOTEST_GTEST_FLAG(output), {{"GTEST_OUTPUT", ""}, {"XML_OUTPUT_FILE", "xml:"}});
}

// ---- before the run --------------------------------------------------------------------

namespace report_file_detail {

// Creates the folders above `path` that do not exist, as GoogleTest does before it writes the
// report; the reason when one cannot be made, empty otherwise.
inline std::string make_parent_folders(const std::string& path) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(path).parent_path();
    std::error_code error;
    if (folder.empty() || fs::create_directories(folder, error) || !error) return "";
    // The deepest of the folders that is there, which the reason may be about.
    fs::path there = folder;
    std::error_code ignored;
    while (there.has_relative_path() && !fs::exists(there, ignored)) there = there.parent_path();
    if (fs::exists(there, ignored) && !fs::is_directory(there, ignored)) return there.string() + " is not a folder";
    return "cannot create the folder " + folder.string() + ": " + error.message();
}

// The report file of this run, which the handler of a fatal signal removes (empty: none):
// the one this run writes, from before it clears the report's path until its last iteration
// has written it; and the new file a rewrite of the report writes beside it, while it is
// there. Each is set before the name is read, so that the handler reads it as it stands.
constexpr std::size_t kPathCapacity = 4096;
inline char unfinishedReport[kPathCapacity];
inline volatile std::sig_atomic_t unfinishedReportSet = 0;
inline char replacementFile[kPathCapacity];
inline volatile std::sig_atomic_t replacementFileSet = 0;

// Removes the report file at `path` (empties it where it cannot be removed); through a link,
// empties the file it names, as the report is written through the link. Anything else there
// (a pipe, a device) stays. Async-signal-safe.
inline void remove_report(const char* path) {
    struct stat st;
    if (::lstat(path, &st) != 0) return;
    if (S_ISREG(st.st_mode)) {
        if (::unlink(path) == 0) return;
    } else if (!S_ISLNK(st.st_mode) || ::stat(path, &st) != 0 || !S_ISREG(st.st_mode)) {
        return;
    }
    const int fd = ::open(path, O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd >= 0) ::close(fd);
}

}  // namespace report_file_detail

// Why no file can be written at `path` (through a link, at the file it names), empty when one
// can. A file there stays as it is (a device or a pipe, such as /dev/stdout, is only checked
// for writing), and one made for the check is removed again; through a link that names no
// file, the file it names is made, as a writer through the link makes it.
inline std::string file_write_problem(const std::string& path) {
    using report_file_detail::errno_text;
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode) ? "it is a link to a folder" : "it is a folder";
        }
        if (!S_ISREG(st.st_mode)) return ::access(path.c_str(), W_OK) == 0 ? "" : errno_text(errno);
        const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) return errno_text(errno);
        ::close(fd);
        return "";
    }
    if (errno != ENOENT) return errno_text(errno);
    const bool link = ::lstat(path.c_str(), &st) == 0;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (link ? 0 : O_EXCL), 0666);
    if (fd < 0) return errno_text(errno);
    ::close(fd);
    if (!link) ::unlink(path.c_str());
    return "";
}

// Before any case runs: no earlier report stays at the path this run writes its report to,
// and a path the report cannot be written to stops the run (GoogleTest would find out only
// when the run is over, and abort). From here on, a fatal signal removes the report
// (remove_unfinished_report), so that a run stopped at any moment, this check's own file
// included, leaves none. False, with the message written, when it stops.
inline bool prepare_report_file() {
    using namespace report_file_detail;
    const std::string path = report_file_path();
    if (path.empty()) return true;
    unfinishedReportSet = 0;
    if (path.size() < kPathCapacity) {
        std::memcpy(unfinishedReport, path.c_str(), path.size() + 1);
        std::atomic_signal_fence(std::memory_order_seq_cst);
        unfinishedReportSet = 1;
    }
    std::string reason = make_parent_folders(path);
    if (reason.empty()) {
        remove_report(path.c_str());
        reason = file_write_problem(path);
    }
    if (reason.empty()) return true;
    unfinishedReportSet = 0;
    std::fprintf(stderr, "error: cannot write the report file %s (%s): %s\n", path.c_str(),
                 report_setting().c_str(), reason.c_str());
    return false;
}

// Called by the handler of a fatal signal: removes the report file of a run whose last
// iteration has not written its report yet (an earlier iteration's, in a repeated run), so
// that a run the signal ends leaves none that reads as a pass, and the new file a rewrite of
// the report was writing beside it. Async-signal-safe.
inline void remove_unfinished_report() {
    using namespace report_file_detail;
    if (unfinishedReportSet != 0) remove_report(unfinishedReport);
    if (replacementFileSet != 0) ::unlink(replacementFile);
}

// ---- the report's text -------------------------------------------------------------------

// A failure or a skip as GoogleTest's XML and JSON report writers write it, for one whose
// message ends with the line feed this GoogleTest adds: the part's place ("file:line", "file"
// for a part without a line, "unknown file" for one without a file), a line feed, then its
// message. The XML element's message attribute holds `summary`: the same text, the place and
// the part's summary (which is its whole message, unless the message holds "\nStack trace:\n"
// of its own, where GoogleTest's summary ends).
struct ReportedPart {
    bool skip = false;
    std::string text;
    std::string summary;
};

// The failures and skips of the iteration `unit` holds, its cases' and the suites' and the
// program's own (a failed SetUpTestSuite, a failed environment), in the order GoogleTest
// writes them, whose message ends with the line feed this GoogleTest added; none under a
// release that adds none. Under a GoogleTest that writes stack traces, a part whose message
// a stack trace may end got no line feed.
inline std::vector<ReportedPart> parts_with_added_line_feed(const testing::UnitTest& unit) {
    std::vector<ReportedPart> parts;
    if (!gtest_ends_parts_with_line_feed()) return parts;
    const auto add = [&parts](const testing::TestResult& result) {
        for (int i = 0; i < result.total_part_count(); ++i) {
            const testing::TestPartResult& part = result.GetTestPartResult(i);
            if (!part.failed() && !part.skipped()) continue;
            const std::string message = part.message();
            const std::string summary = part.summary();
            if (message.empty() || message.back() != '\n') continue;
            if (message != summary && gtest_writes_stack_traces()) continue;
            std::string place = part.file_name() != nullptr ? part.file_name() : "unknown file";
            if (part.line_number() >= 0) place += ":" + std::to_string(part.line_number());
            parts.push_back({part.skipped(), place + "\n" + message, place + "\n" + summary});
        }
    };
    for (int s = 0; s < unit.total_test_suite_count(); ++s) {
        const testing::TestSuite& suite = *unit.GetTestSuite(s);
        for (int t = 0; t < suite.total_test_count(); ++t) add(*suite.GetTestInfo(t)->result());
        add(suite.ad_hoc_test_result());
    }
    add(unit.ad_hoc_test_result());
    return parts;
}


namespace report_file_detail {

constexpr std::size_t kNone = std::string::npos;

// A stretch of the report read as the text it stands for, with where the written form of
// its last character lies in the report ([last, lastEnd)).
struct ReadText {
    std::string text;
    std::size_t last = kNone;
    std::size_t lastEnd = kNone;
};

inline bool starts_at(const std::string& s, std::size_t at, const std::string& prefix) {
    return at <= s.size() && s.compare(at, prefix.size(), prefix) == 0;
}

// The number `digits` writes in `base`, when it is one byte's value.
inline bool byte_value(const std::string& digits, int base, unsigned& value) {
    if (digits.empty() || digits.size() > 3) return false;
    value = 0;
    for (const char c : digits) {
        int d = -1;
        if (c >= '0' && c <= '9') d = c - '0';
        if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
        if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
        if (d < 0 || d >= base) return false;
        value = value * static_cast<unsigned>(base) + static_cast<unsigned>(d);
    }
    return value <= 0xFF;
}

// XML character data or an attribute's value, report[begin, end): the five named entities
// and character references of one byte, as GoogleTest writes them. False for anything else.
inline bool read_xml(const std::string& r, std::size_t begin, std::size_t end, ReadText& out) {
    for (std::size_t i = begin; i < end;) {
        out.last = i;
        if (r[i] != '&') {
            out.text += r[i++];
            out.lastEnd = i;
            continue;
        }
        const std::size_t semicolon = r.find(';', i);
        if (semicolon == kNone || semicolon >= end) return false;
        const std::string name = r.substr(i + 1, semicolon - i - 1);
        unsigned value = 0;
        if (name == "lt") {
            out.text += '<';
        } else if (name == "gt") {
            out.text += '>';
        } else if (name == "amp") {
            out.text += '&';
        } else if (name == "apos") {
            out.text += '\'';
        } else if (name == "quot") {
            out.text += '"';
        } else if (starts_at(name, 0, "#x") && byte_value(name.substr(2), 16, value)) {
            out.text += static_cast<char>(value);
        } else if (starts_at(name, 0, "#") && byte_value(name.substr(1), 10, value)) {
            out.text += static_cast<char>(value);
        } else {
            return false;
        }
        i = semicolon + 1;
        out.lastEnd = i;
    }
    return true;
}

// Finds, in the order GoogleTest writes them, the parts whose text a report holds: each kind
// (failures, skips) in its own order, as the JSON report lists a case's failures before its
// skips.
class PartFinder {
public:
    explicit PartFinder(const std::vector<ReportedPart>& parts) : parts_(parts) {}

    // The part of that kind, after the last one found, whose text is `text` (and whose
    // summary or text is `*summary`, where one is given); null when there is none.
    const ReportedPart* found(bool skip, const std::string& text, const std::string* summary = nullptr) {
        std::size_t& next = next_[skip ? 1 : 0];
        for (std::size_t i = next; i < parts_.size(); ++i) {
            const ReportedPart& part = parts_[i];
            if (part.skip == skip && part.text == text &&
                (summary == nullptr || *summary == part.text || *summary == part.summary)) {
                next = i + 1;
                return &part;
            }
        }
        return nullptr;
    }

private:
    const std::vector<ReportedPart>& parts_;
    std::size_t next_[2] = {0, 0};
};

using Cuts = std::vector<std::pair<std::size_t, std::size_t>>;

// Reads GoogleTest's XML report: its markup, attribute values and CDATA sections, so that a
// failure's text is never taken for markup. For each <failure> and <skipped> element whose
// message attribute and text both read as a found part, cuts the last character of each
// (the line feed). False when the report is not XML as GoogleTest writes it.
inline bool xml_cuts(const std::string& r, PartFinder& finder, Cuts& cuts) {
    static const std::string kCData = "<![CDATA[";
    static const std::string kBlank = " \t\r\n";
    std::size_t pos = 0;
    while (true) {
        const std::size_t lt = r.find('<', pos);
        if (lt == kNone) return true;
        const char* close = starts_at(r, lt, kCData) ? "]]>"
                            : starts_at(r, lt, "<?")  ? "?>"
                            : starts_at(r, lt, "<!--") ? "-->"
                            : starts_at(r, lt, "</")   ? ">"
                                                       : nullptr;
        if (close != nullptr) {
            const std::size_t end = r.find(close, lt + 2);
            if (end == kNone) return false;
            pos = end + std::strlen(close);
            continue;
        }
        // A start tag: its name, then its attributes up to ">" or "/>".
        std::size_t i = r.find_first_of(kBlank + "/>", lt + 1);
        if (i == kNone) return false;
        const std::string name = r.substr(lt + 1, i - lt - 1);
        std::size_t messageBegin = kNone;
        std::size_t messageEnd = kNone;
        bool empty = false;
        while (true) {
            i = r.find_first_not_of(kBlank, i);
            if (i == kNone) return false;
            if (r[i] == '>') {
                ++i;
                break;
            }
            if (starts_at(r, i, "/>")) {
                i += 2;
                empty = true;
                break;
            }
            const std::size_t equals = r.find('=', i);
            if (equals == kNone || equals + 1 >= r.size() || (r[equals + 1] != '"' && r[equals + 1] != '\'')) return false;
            const std::size_t valueEnd = r.find(r[equals + 1], equals + 2);
            if (valueEnd == kNone) return false;
            if (r.compare(i, equals - i, "message") == 0) {
                messageBegin = equals + 2;
                messageEnd = valueEnd;
            }
            i = valueEnd + 1;
        }
        pos = i;
        if (empty || (name != "failure" && name != "skipped")) continue;
        // The element's text: CDATA sections and character data up to its end tag.
        const std::string endTag = "</" + name + ">";
        ReadText text;
        while (!starts_at(r, pos, endTag)) {
            if (starts_at(r, pos, kCData)) {
                const std::size_t end = r.find("]]>", pos + kCData.size());
                if (end == kNone) return false;
                if (end > pos + kCData.size()) {
                    text.text.append(r, pos + kCData.size(), end - pos - kCData.size());
                    text.last = end - 1;
                    text.lastEnd = end;
                }
                pos = end + 3;
                continue;
            }
            const std::size_t next = r.find('<', pos);
            if (next == kNone || next == pos || !read_xml(r, pos, next, text)) return false;
            pos = next;
        }
        pos += endTag.size();
        ReadText message;
        if (messageBegin == kNone || !read_xml(r, messageBegin, messageEnd, message)) continue;
        if (!text.text.empty() && text.text.back() == '\n' && finder.found(name == "skipped", text.text, &message.text)) {
            // The attribute ends with the line feed where it is the whole text, not where it
            // is a summary cut short.
            if (message.text == text.text) cuts.emplace_back(message.last, message.lastEnd);
            cuts.emplace_back(text.last, text.lastEnd);
        }
    }
}

// Reads GoogleTest's JSON report as JSON, so that a property (a case's key of its own, such
// as "message" or "failure") is never taken for a failure or a skip: the text of each entry
// of a "failures" array ("failure") and of a "skipped" array ("message") that reads as a
// found part loses its last character (the line feed).
class JsonCuts {
public:
    JsonCuts(const std::string& r, PartFinder& finder, Cuts& cuts) : r_(r), finder_(finder), cuts_(cuts) {}

    // False when the report is not JSON.
    bool read() {
        if (!value(Entries::None)) return false;
        blanks();
        return pos_ == r_.size();
    }

private:
    // What the objects of an array are: failures, skips, or other values.
    enum class Entries { None, Failures, Skips };

    void blanks() {
        while (pos_ < r_.size() && (r_[pos_] == ' ' || r_[pos_] == '\n' || r_[pos_] == '\r' || r_[pos_] == '\t')) ++pos_;
    }

    bool at(char c) {
        blanks();
        return pos_ < r_.size() && r_[pos_] == c;
    }

    bool value(Entries in) {
        blanks();
        if (pos_ >= r_.size()) return false;
        if (r_[pos_] == '{') return object(in);
        if (r_[pos_] == '[') return array(Entries::None);
        if (r_[pos_] == '"') {
            ReadText ignored;
            return string(ignored);
        }
        const std::size_t start = pos_;
        while (pos_ < r_.size() && std::strchr("+-.0123456789eEaflnrstu", r_[pos_]) != nullptr) ++pos_;
        return pos_ > start;
    }

    bool object(Entries in) {
        ++pos_;
        if (at('}')) {
            ++pos_;
            return true;
        }
        while (true) {
            ReadText key;
            if (!at('"') || !string(key) || !at(':')) return false;
            ++pos_;
            const bool entry = (in == Entries::Failures && key.text == "failure") ||
                               (in == Entries::Skips && key.text == "message");
            if (entry && at('"')) {
                ReadText text;
                if (!string(text)) return false;
                if (!text.text.empty() && text.text.back() == '\n' &&
                    finder_.found(in == Entries::Skips, text.text) != nullptr) {
                    cuts_.emplace_back(text.last, text.lastEnd);
                }
            } else if ((key.text == "failures" || key.text == "skipped") && at('[')) {
                if (!array(key.text == "failures" ? Entries::Failures : Entries::Skips)) return false;
            } else if (!value(Entries::None)) {
                return false;
            }
            if (at('}')) {
                ++pos_;
                return true;
            }
            if (!at(',')) return false;
            ++pos_;
        }
    }

    bool array(Entries elements) {
        ++pos_;
        if (at(']')) {
            ++pos_;
            return true;
        }
        while (true) {
            if (!value(elements)) return false;
            if (at(']')) {
                ++pos_;
                return true;
            }
            if (!at(',')) return false;
            ++pos_;
        }
    }

    // A string at pos_, its escapes read (\u00XX, as GoogleTest writes a byte, as that byte).
    bool string(ReadText& out) {
        ++pos_;
        while (pos_ < r_.size() && r_[pos_] != '"') {
            out.last = pos_;
            if (r_[pos_] != '\\') {
                out.text += r_[pos_++];
            } else {
                if (pos_ + 1 >= r_.size()) return false;
                const char e = r_[pos_ + 1];
                const char* const from = "\"\\/bfnrt";
                const char* const to = "\"\\/\b\f\n\r\t";
                const char* const found = std::strchr(from, e);
                unsigned byte = 0;
                if (e != '\0' && found != nullptr) {
                    out.text += to[found - from];
                    pos_ += 2;
                } else if (e == 'u' && pos_ + 6 <= r_.size() && r_.compare(pos_ + 2, 2, "00") == 0 &&
                           byte_value(r_.substr(pos_ + 4, 2), 16, byte)) {
                    out.text += static_cast<char>(byte);
                    pos_ += 6;
                } else if (e == 'u' && pos_ + 6 <= r_.size()) {
                    out.text += '?';  // beyond one byte: no text GoogleTest writes
                    pos_ += 6;
                } else {
                    return false;
                }
            }
            out.lastEnd = pos_;
        }
        if (pos_ >= r_.size()) return false;
        ++pos_;
        return true;
    }

    const std::string& r_;
    PartFinder& finder_;
    Cuts& cuts_;
    std::size_t pos_ = 0;
};

}  // namespace report_file_detail

// The XML or JSON report (`format`) GoogleTest wrote, without the line feed it added at the
// end of each of `parts` (parts_with_added_line_feed), as a release that adds none writes
// it: in the message attribute and the text of a <failure> or <skipped> element, in the
// "failure" or "message" text of an entry of a "failures" or "skipped" list. Nothing else
// changes: a failure's own text, a property, a part whose text GoogleTest did not write as
// expected. A report that cannot be read as GoogleTest writes it stays as it is.
inline std::string report_without_added_line_feeds(const std::string& report, const std::string& format,
                                                   const std::vector<ReportedPart>& parts) {
    using namespace report_file_detail;
    if (parts.empty()) return report;
    std::vector<ReportedPart> written = parts;
    Cuts cuts;
    bool read = false;
    if (format == "xml") {
        // GoogleTest leaves out the bytes XML 1.0 does not allow.
        for (ReportedPart& part : written) {
            for (std::string* text : {&part.text, &part.summary}) {
                std::string kept;
                for (const char c : *text) {
                    const unsigned char u = static_cast<unsigned char>(c);
                    if (u >= 0x20 || c == '\t' || c == '\n' || c == '\r') kept += c;
                }
                *text = kept;
            }
        }
        PartFinder finder(written);
        read = xml_cuts(report, finder, cuts);
    } else if (format == "json") {
        PartFinder finder(written);
        read = JsonCuts(report, finder, cuts).read();
    }
    if (!read || cuts.empty()) return report;
    std::sort(cuts.begin(), cuts.end());
    std::string out;
    out.reserve(report.size());
    std::size_t from = 0;
    for (const auto& cut : cuts) {
        out.append(report, from, cut.first - from);
        from = cut.second;
    }
    out.append(report, from, kNone);
    return out;
}

// ---- the rewrite -------------------------------------------------------------------------

// Called in a rewrite of the report (rewrite_without_added_line_feeds) once the new text is
// written, before it takes the report's place; set only by the self-tests' programs, which
// stop a run there.
inline void (*before_report_rename)() = nullptr;

namespace report_file_detail {

inline bool read_whole_file(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream read;
    read << in.rdbuf();
    text = read.str();
    return !in.bad();
}


}  // namespace report_file_detail

// Writes the report GoogleTest wrote at `path` again without the line feeds it added to
// `parts` (report_without_added_line_feeds). Through a link, the file the link finally names
// is rewritten and the link stays. The new text goes to a new file beside the report, with
// the report's permissions, which then takes the report's place by a rename: a run stopped
// at any moment leaves either the whole report GoogleTest wrote or the whole new one. Nothing
// is left beside the report: a stop signal sent while the new file is written and renamed
// (StopSignalsHeld) arrives once the rename is done, and a fault meanwhile removes the new
// file (remove_unfinished_report); only SIGKILL, which can be neither held nor handled,
// leaves it. A report that is no regular file (a pipe, /dev/stdout), or one
// whose folder takes no new file or no rename over it, stays as GoogleTest wrote it: then
// the reason, empty otherwise.
inline std::string rewrite_without_added_line_feeds(const std::string& path, const std::string& format,
                                                     const std::vector<ReportedPart>& parts) {
    using namespace report_file_detail;
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return "cannot find it: " + errno_text(errno);
    if (!S_ISREG(st.st_mode)) return "it is not a regular file";
    char* const resolved = realpath(path.c_str(), nullptr);
    if (resolved == nullptr) return "cannot find the file it names: " + errno_text(errno);
    const std::string report = resolved;
    std::free(resolved);
    std::string text;
    if (!read_whole_file(report, text)) return "cannot read it";
    const std::string mended = report_without_added_line_feeds(text, format, parts);
    if (mended == text) return "";
    const std::size_t slash = report.rfind('/');
    const std::string folder = slash == 0 ? "/" : report.substr(0, slash);
    const std::string replacement = report + ".XXXXXX";
    if (replacement.size() >= kPathCapacity) return "cannot write beside it in " + folder + ": " + errno_text(ENAMETOOLONG);
    const StopSignalsHeld held;
    std::memcpy(replacementFile, replacement.c_str(), replacement.size() + 1);
    const int fd = mkostemp(replacementFile, O_CLOEXEC);
    if (fd < 0) return "cannot write beside it in " + folder + ": " + errno_text(errno);
    // Ends, whatever the outcome, with no new file left beside the report.
    struct Forget {
        ~Forget() { replacementFileSet = 0; }
    } forget;
    replacementFileSet = 1;
    bool written = write_whole(fd, mended.data(), mended.size()) && fchmod(fd, st.st_mode & 07777) == 0;
    int error = errno;
    if (close(fd) != 0 && written) {
        written = false;
        error = errno;
    }
    if (!written) {
        unlink(replacementFile);
        return "cannot write beside it in " + folder + ": " + errno_text(error);
    }
    if (before_report_rename != nullptr) before_report_rename();
    if (rename(replacementFile, report.c_str()) != 0) {
        error = errno;
        unlink(replacementFile);
        return "cannot rename a new file over it in " + folder + ": " + errno_text(error);
    }
    return "";
}

// ---- over the run ------------------------------------------------------------------------

// The report file over the run, in place of GoogleTest's writer of it, which only it tells
// of an iteration's end (the one event the writer hears of), at the place in GoogleTest's
// list the writer had. Only the run's last iteration writes a report: the writer hears of
// no other iteration's end (of none, when the run repeats for ever), so that nothing,
// SIGKILL included, leaves an earlier iteration's report to read as the pass of a run that
// did not end.
class ReportFileListener : public testing::EmptyTestEventListener {
public:
    ReportFileListener(std::string path, std::string format, testing::TestEventListener* writer)
        : path_(std::move(path)), format_(std::move(format)), writer_(writer) {}
    void OnTestIterationEnd(const testing::UnitTest& unit, int iteration) override {
        const int repeat = VEXOTEST_GTEST_FLAG(repeat);
        if (repeat <= 0 || iteration != repeat - 1 || writer_ == nullptr) return;
        writer_->OnTestIterationEnd(unit, iteration);
        report_file_detail::unfinishedReportSet = 0;
        const std::vector<ReportedPart> parts = parts_with_added_line_feed(unit);
        if (parts.empty()) return;
        const std::string reason = rewrite_without_added_line_feeds(path_, format_, parts);
        if (reason.empty() || warned_) return;
        warned_ = true;
        std::fprintf(stderr,
                     "warning: the report file %s keeps the line feeds GoogleTest 1.16 and later add to failure "
                     "and skip messages: %s\n",
                     path_.c_str(), reason.c_str());
    }

private:
    std::string path_;
    std::string format_;
    std::unique_ptr<testing::TestEventListener> writer_;
    bool warned_ = false;  // one warning per run, not one per iteration
};

// Puts the report file's listener in GoogleTest's list in place of GoogleTest's writer of
// the report. Nothing when the run writes no report.
inline void install_report_file() {
    const std::string path = report_file_path();
    if (path.empty()) return;
    gtest_ends_parts_with_line_feed();  // found before any case runs
    testing::TestEventListeners& listeners = testing::UnitTest::GetInstance()->listeners();
    testing::TestEventListener* const writer = listeners.default_xml_generator();
    if (writer != nullptr) listeners.Release(writer);
    listeners.Append(new ReportFileListener(path, report_format(), writer));
}

}  // namespace vexotest
