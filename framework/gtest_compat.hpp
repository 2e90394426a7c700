// What differs between the GoogleTest releases the suite builds with (1.11 to 1.18), read
// through their documented interface: the flags' values, the text of a recorded part, and
// that text in the XML or JSON report.
#ifndef VEXOTEST_FRAMEWORK_GTEST_COMPAT_HPP
#define VEXOTEST_FRAMEWORK_GTEST_COMPAT_HPP

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <utility>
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

// A failure or a skip as GoogleTest's XML and JSON report writers write it, for one whose
// message ends with the line feed this GoogleTest adds: the part's place ("file:line", "file"
// for a part without a line, "unknown file" for one without a file), a line feed, then its
// message. The XML element's message attribute holds the same text (the part's summary,
// which is its whole message when no stack trace follows it).
struct ReportedPart {
    bool skip = false;
    std::string text;
};

// The failures and skips of the iteration `unit` holds, its cases' and the suites' and the
// program's own (a failed SetUpTestSuite, a failed environment), in the order GoogleTest
// writes them, whose message ends with the line feed this GoogleTest added; none under a
// release that adds none. A part whose message a stack trace ends got no line feed.
inline std::vector<ReportedPart> parts_with_added_line_feed(const testing::UnitTest& unit) {
    std::vector<ReportedPart> parts;
    if (!gtest_ends_parts_with_line_feed()) return parts;
    const auto add = [&parts](const testing::TestResult& result) {
        for (int i = 0; i < result.total_part_count(); ++i) {
            const testing::TestPartResult& part = result.GetTestPartResult(i);
            if (!part.failed() && !part.skipped()) continue;
            const std::string message = part.message();
            if (message.empty() || message.back() != '\n' || message != part.summary()) continue;
            std::string place = part.file_name() != nullptr ? part.file_name() : "unknown file";
            if (part.line_number() >= 0) place += ":" + std::to_string(part.line_number());
            parts.push_back({part.skipped(), place + "\n" + message});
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

namespace gtest_compat_detail {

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

    // Whether `text` is a part of that kind that comes after the last one found.
    bool found(bool skip, const std::string& text) {
        std::size_t& next = next_[skip ? 1 : 0];
        for (std::size_t i = next; i < parts_.size(); ++i) {
            if (parts_[i].skip == skip && parts_[i].text == text) {
                next = i + 1;
                return true;
            }
        }
        return false;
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
        if (message.text == text.text && !text.text.empty() && text.text.back() == '\n' &&
            finder.found(name == "skipped", text.text)) {
            cuts.emplace_back(message.last, message.lastEnd);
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
                if (!text.text.empty() && text.text.back() == '\n' && finder_.found(in == Entries::Skips, text.text)) {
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

}  // namespace gtest_compat_detail

// The XML or JSON report (`format`) GoogleTest wrote, without the line feed it added at the
// end of each of `parts` (parts_with_added_line_feed), as a release that adds none writes
// it: in the message attribute and the text of a <failure> or <skipped> element, in the
// "failure" or "message" text of an entry of a "failures" or "skipped" list. Nothing else
// changes: a failure's own text, a property, a part whose text GoogleTest did not write as
// expected. A report that cannot be read as GoogleTest writes it stays as it is.
inline std::string report_without_added_line_feeds(const std::string& report, const std::string& format,
                                                   const std::vector<ReportedPart>& parts) {
    using namespace gtest_compat_detail;
    if (parts.empty()) return report;
    std::vector<ReportedPart> written = parts;
    Cuts cuts;
    bool read = false;
    if (format == "xml") {
        // GoogleTest leaves out the bytes XML 1.0 does not allow.
        for (ReportedPart& part : written) {
            std::string kept;
            for (const char c : part.text) {
                const unsigned char u = static_cast<unsigned char>(c);
                if (u >= 0x20 || c == '\t' || c == '\n' || c == '\r') kept += c;
            }
            part.text = kept;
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

}  // namespace vexotest

#endif  // VEXOTEST_FRAMEWORK_GTEST_COMPAT_HPP
