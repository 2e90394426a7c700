// What differs between the GoogleTest releases the suite builds with (1.11 to 1.18), read
// through their documented interface: the flags' values, and the text of a recorded part.
#ifndef VEXOTEST_FRAMEWORK_GTEST_COMPAT_HPP
#define VEXOTEST_FRAMEWORK_GTEST_COMPAT_HPP

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <utility>

#include <sys/stat.h>

// The value of --gtest_NAME, or of GTEST_NAME in the environment when no flag gave it:
// GTEST_FLAG_GET since GoogleTest 1.12 (also when it keeps its flags with Abseil's),
// ::testing::GTEST_FLAG before.
#ifdef GTEST_FLAG_GET
#define VEXOTEST_GTEST_FLAG(name) GTEST_FLAG_GET(name)
#else
#define VEXOTEST_GTEST_FLAG(name) ::testing::GTEST_FLAG(name)
#endif

namespace vexotest {

// Whether this GoogleTest ends the message of every part it records with a line feed of its
// own (newer releases do, older ones end it with the case's text). Found once by recording
// a success through a reporter of the test's own, which neither fails nor stops anything.
inline bool gtest_ends_parts_with_line_feed() {
    static const bool ends = [] {
        testing::TestPartResultArray parts;
        {
            testing::ScopedFakeTestPartResultReporter recorder(
                testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &parts);
            SUCCEED();
        }
        if (parts.size() != 1) return false;
        const std::string text = parts.GetTestPartResult(0).message();
        return !text.empty() && text.back() == '\n';
    }();
    return ends;
}

// A part's message or summary as the case wrote it, under every GoogleTest release: without
// the line feed a newer one adds at its end.
inline std::string part_text(const char* text) {
    if (text == nullptr) return "";
    std::string s(text);
    if (gtest_ends_parts_with_line_feed() && !s.empty() && s.back() == '\n') s.pop_back();
    return s;
}

namespace gtest_compat_detail {

// `text` with `tail` removed from the end of every stretch that runs from `open` up to the
// next `close` and ends with `tail` + `close`.
inline std::string drop_before_close(const std::string& text, const std::string& open, const std::string& tail,
                                     const std::string& close) {
    std::string out;
    std::size_t pos = 0;
    while (true) {
        const std::size_t start = text.find(open, pos);
        if (start == std::string::npos) break;
        const std::size_t end = text.find(close, start + open.size());
        if (end == std::string::npos) break;
        out.append(text, pos, end - pos);
        if (end - start >= open.size() + tail.size() &&
            out.compare(out.size() - tail.size(), tail.size(), tail) == 0) {
            out.erase(out.size() - tail.size());
        }
        out.append(close);
        pos = end + close.size();
    }
    out.append(text, pos, std::string::npos);
    return out;
}

// The XML or JSON report without the line feed a newer GoogleTest adds at the end of every
// failure's and skip's message, as an older one writes it.
inline std::string report_without_added_line_feeds(const std::string& text, const std::string& format) {
    using gtest_compat_detail::drop_before_close;
    std::string t = text;
    if (format == "xml") {
        for (const char* element : {"failure", "skipped"}) {
            // The message attribute (on the element's first line) and the CDATA text.
            t = drop_before_close(t, std::string("<") + element + " message=\"", "&#x0A;", "\"");
            t = drop_before_close(t, std::string("<") + element + " message=\"", "\n", std::string("]]></") + element + ">");
        }
    } else if (format == "json") {
        t = drop_before_close(t, "\"failure\": \"", "\\n", "\",\n");
        t = drop_before_close(t, "\"message\": \"", "\\n", "\"\n");
    }
    return t;
}

}  // namespace gtest_compat_detail

// Wraps GoogleTest's XML or JSON report writer: after it wrote the report at the end of an
// iteration, the report's failure and skip messages lose the line feed this GoogleTest
// added (gtest_ends_parts_with_line_feed), so that the file reads as under every release.
// A report that is no regular file (a pipe, /dev/stdout) stays as GoogleTest wrote it.
class ReportFileMessages : public testing::EmptyTestEventListener {
public:
    ReportFileMessages(testing::TestEventListener* writer, std::string path, std::string format)
        : writer_(writer), path_(std::move(path)), format_(std::move(format)) {}
    ~ReportFileMessages() override { delete writer_; }

    void OnTestProgramStart(const testing::UnitTest& u) override { writer_->OnTestProgramStart(u); }
    void OnTestIterationStart(const testing::UnitTest& u, int i) override { writer_->OnTestIterationStart(u, i); }
    void OnEnvironmentsSetUpStart(const testing::UnitTest& u) override { writer_->OnEnvironmentsSetUpStart(u); }
    void OnEnvironmentsSetUpEnd(const testing::UnitTest& u) override { writer_->OnEnvironmentsSetUpEnd(u); }
    void OnTestSuiteStart(const testing::TestSuite& s) override { writer_->OnTestSuiteStart(s); }
    void OnTestStart(const testing::TestInfo& t) override { writer_->OnTestStart(t); }
    void OnTestDisabled(const testing::TestInfo& t) override { writer_->OnTestDisabled(t); }
    void OnTestPartResult(const testing::TestPartResult& r) override { writer_->OnTestPartResult(r); }
    void OnTestEnd(const testing::TestInfo& t) override { writer_->OnTestEnd(t); }
    void OnTestSuiteEnd(const testing::TestSuite& s) override { writer_->OnTestSuiteEnd(s); }
    void OnEnvironmentsTearDownStart(const testing::UnitTest& u) override { writer_->OnEnvironmentsTearDownStart(u); }
    void OnEnvironmentsTearDownEnd(const testing::UnitTest& u) override { writer_->OnEnvironmentsTearDownEnd(u); }
    void OnTestIterationEnd(const testing::UnitTest& u, int i) override {
        writer_->OnTestIterationEnd(u, i);
        mend();
    }
    void OnTestProgramEnd(const testing::UnitTest& u) override { writer_->OnTestProgramEnd(u); }

private:
    void mend() const {
        struct stat st;
        if (stat(path_.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
        std::string text;
        {
            std::ifstream in(path_, std::ios::binary);
            if (!in) return;
            std::ostringstream read;
            read << in.rdbuf();
            text = read.str();
        }
        const std::string mended = gtest_compat_detail::report_without_added_line_feeds(text, format_);
        if (mended == text) return;
        std::ofstream out(path_, std::ios::binary | std::ios::trunc);
        out << mended;
    }

    testing::TestEventListener* writer_;
    std::string path_;
    std::string format_;
};

// Under a GoogleTest that ends messages with a line feed of its own, puts a
// ReportFileMessages around its report writer (when the run writes a report, at `path` in
// `format`).
inline void mend_report_file_messages(const std::string& path, const std::string& format) {
    if (path.empty() || !gtest_ends_parts_with_line_feed()) return;
    testing::TestEventListeners& listeners = testing::UnitTest::GetInstance()->listeners();
    testing::TestEventListener* writer = listeners.default_xml_generator();
    if (writer == nullptr) return;
    listeners.Release(writer);
    listeners.Append(new ReportFileMessages(writer, path, format));
}

}  // namespace vexotest

#endif  // VEXOTEST_FRAMEWORK_GTEST_COMPAT_HPP
