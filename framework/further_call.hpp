// The one further-call step and what it is made of. A further call is a call
// beyond the one the case's name describes, made to tell a wrong library
// from a right one; every further call whose result is compared goes
// through further_call() below (a call the library must refuse is checked
// by its status alone, where the suite makes it), which
// - asks the skip list about the registered cases the call resembles and
//   leaves it out while one is listed (the question fails the case when it
//   names no registered case, or the running case itself);
// - hands the library fresh copies of the case's own descriptors and
//   regions (CallArguments); the reference and the comparison read the
//   case's own;
// - starts the destination apart from the expected output, so a library
//   that writes nothing fails, and fails the case when that start would
//   pass the comparison;
// - waits for the handle's stream and compares;
// - takes a refusal, with the destination left as it was, of a call that
//   hands the library a memory layout none of the suite's cases hands it
//   (layout_beyond_cases), or parameter values beyond those of its cases and
//   of the operation's contract (values_beyond_cases); every other refusal
//   fails the case.
// Images of one batch may get values and regions of their own, each image's
// expected block from the suite's reference run with that image's values
// (per_image_expected). The image case owner the effect, dropout and
// window-filter drivers build on (ImageCase) is here too.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <vexo.h>

#include "framework/backend_memory.hpp"
#include "framework/compare.hpp"
#include "framework/config_param.hpp"
#include "framework/dtype.hpp"
#include "framework/entry_points.hpp"
#include "framework/intensity.hpp"
#include "framework/skip_list.hpp"
#include "framework/status_param.hpp"
#include "framework/tensor_setup.hpp"

namespace vexotest {

// ---- the skip list ----------------------------------------------------------

// The full name of the case of the running suite and test whose case name is
// `caseName` ("<prefix>/<Fixture>.<Test>/<caseName>"); "" outside a case.
inline std::string sibling_case_full_name(const std::string& caseName) {
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    if (info == nullptr) return "";
    const std::string test = info->name();
    return std::string(info->test_suite_name()) + "." + test.substr(0, test.find('/')) + "/" + caseName;
}

// True when the running suite registers a test named `testName`
// ("<Test>/<caseName>"), whether or not the filter selected it.
inline bool registered_in_running_suite(const std::string& testName) {
    const testing::UnitTest* unit = testing::UnitTest::GetInstance();
    const testing::TestInfo* info = unit->current_test_info();
    if (info == nullptr) return false;
    static std::map<std::string, std::set<std::string>> names;
    const std::string suite = info->test_suite_name();
    auto it = names.find(suite);
    if (it == names.end()) {
        std::set<std::string>& own = names[suite];
        for (int i = 0; i < unit->total_test_suite_count(); ++i) {
            const testing::TestSuite* s = unit->GetTestSuite(i);
            if (suite != s->name()) continue;
            for (int j = 0; j < s->total_test_count(); ++j) own.insert(s->GetTestInfo(j)->name());
        }
        it = names.find(suite);
    }
    return it->second.count(testName) != 0;
}

// True when the skip list is on and lists the case of the running suite named
// `caseName`: a further call that exercises what that case exercises (the
// same configuration with the parameter token of that behaviour) is then left
// out, so the default run does not fail a library for a fault the list
// already names. With VEXO_TEST_NO_SKIP_LIST set nothing is listed.
// The question must name another registered case of the running suite: one
// the suite does not register is never listed, and the running case never is
// while it runs, so either would leave the call in where the list skips what
// it exercises. Such a question fails the running case, list on or off.
inline bool behaviour_listed(const std::string& caseName) {
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    if (info == nullptr) return false;
    const std::string full = sibling_case_full_name(caseName);
    const std::string test = info->name();
    const std::string testName = test.substr(0, test.find('/')) + "/" + caseName;
    if (testName == test) {
        ADD_FAILURE() << "the skip list is asked about the running case itself: " << full;
        return false;
    }
    if (!registered_in_running_suite(testName)) {
        ADD_FAILURE() << "the skip list is asked about a case the suite does not register: " << full;
        return false;
    }
    return skip_list_enabled() && skip_pattern_for(full) != nullptr;
}

// The case name of configuration cfg with the parameter record op, as
// op_config_name builds it.
template <typename P>
std::string case_name_of(const TestConfig& cfg, const P& op) {
    const std::string suffix = op.name();
    return suffix.empty() ? config_name(cfg) : config_name(cfg) + "_" + suffix;
}

// True when the skip list lists any of the cases named: a further call that
// exercises what several cases exercise (one per value it hands the images)
// is left out when one of them is listed. Every name is asked about, so that
// each is checked to be a registered case.
inline bool any_behaviour_listed(const std::vector<std::string>& caseNames) {
    bool listed = false;
    for (const std::string& name : caseNames) listed = behaviour_listed(name) || listed;
    return listed;
}

// ---- what a call is handed --------------------------------------------------

// What a case hands the library through pointers (descriptors, regions,
// sizes, per-image arrays), beside the case's own copies of it. The library
// may write to what it is handed; the references and comparisons read the
// case's copies, and restore() hands the library the case's values again.
// The further-call step calls it before the expected output is computed and
// again right before the call: every case owner hands its arguments afresh
// this one way.
class Handed {
public:
    virtual void restore() = 0;

protected:
    Handed() = default;
    Handed(const Handed&) = default;
    Handed& operator=(const Handed&) = default;
    ~Handed() = default;
};

// The descriptors and the region array of an image call, beside the case's
// own copies of them.
struct CallArguments : Handed {
    CallArguments(VexoBackend backend, const VexotDesc& src, const VexotDesc& dst, std::vector<VexotROI> regions)
        : srcDesc(src), dstDesc(dst), roi(backend, regions.size()), inputDesc(src), goldenDesc(dst),
          roiVec(std::move(regions)) {
        restore();
    }
    // The case's padded descriptors and its regions (make_roi).
    explicit CallArguments(const TestConfig& cfg)
        : CallArguments(cfg.backend, make_src_descriptor(cfg, true), make_dst_descriptor(cfg, true),
                        make_roi(make_src_descriptor(cfg, true), cfg.roi)) {}

    // The case's descriptors and regions into what the library is handed. A
    // case owner that hands more overrides it and restores these first.
    void restore() override {
        srcDesc = inputDesc;
        dstDesc = goldenDesc;
        for (std::size_t i = 0; i < roiVec.size(); ++i) roi[i] = roiVec[i];
    }

    // New regions of the case (one per image), handed at once.
    void set_regions(const std::vector<VexotROI>& regions) {
        roiVec = regions;
        restore();
    }

    VexotDesc srcDesc;                   // handed to the library
    VexotDesc dstDesc;                   // handed to the library
    PinnedArray<VexotROI> roi;           // handed to the library
    VexotDesc inputDesc;                 // the case's own source descriptor
    VexotDesc goldenDesc;                // the case's own destination descriptor
    std::vector<VexotROI> roiVec;        // the case's own regions
};

// ---- the names of the case's own comparison -----------------------------------

// What the case's own comparison reads, under the names it is written with:
// the output read back, the expected output, and the case's own copies of
// the destination descriptor and the regions:
// const auto [actual, golden, dstDesc, roi] = own_copies(c), for any case
// owner with those buffers beside its CallArguments.
template <typename T>
struct OwnCopies {
    const std::vector<T>& actual;
    const std::vector<T>& golden;
    const VexotDesc& dstDesc;
    const std::vector<VexotROI>& roi;
};
template <typename Case>
auto own_copies(const Case& c) {
    using T = typename decltype(c.actual)::value_type;
    return OwnCopies<T>{c.actual, c.golden, c.goldenDesc, c.roiVec};
}
// The same for a case that keeps its output and expected output beside its
// CallArguments, under their own names: the case's own copies of the
// destination descriptor and the regions, const auto [dstDesc, roi] =
// own_copies(args).
struct OwnArgumentCopies {
    const VexotDesc& dstDesc;
    const std::vector<VexotROI>& roi;
};
inline OwnArgumentCopies own_copies(const CallArguments& args) {
    return OwnArgumentCopies{args.goldenDesc, args.roiVec};
}

// ---- a destination that cannot pass by itself -------------------------------

// A value far from v in the type: the top bit flipped for the 8- and 16-bit
// integers (half the type's range away); for the floats v + 0.5 (v - 0.5
// above 0.5) while |v| is at most 1, -v beyond that (so a large value moves
// by twice itself, which no rounding of the type absorbs), and 0.5 for an
// infinity or a value that is not a number. The step checks that the start
// fails the call's own comparison, so a tolerance wide enough to take it
// fails the case rather than letting a library that writes nothing pass.
template <typename T>
T value_apart_from(T v, DType dt) {
    switch (dt) {
        case DType::U8: return static_cast<T>(static_cast<unsigned char>(to_double(v)) ^ 0x80u);
        case DType::I8:
            return static_cast<T>(static_cast<signed char>(static_cast<unsigned char>(
                static_cast<unsigned char>(static_cast<signed char>(to_double(v))) ^ 0x80u)));
        case DType::I16:
            return static_cast<T>(static_cast<short>(static_cast<unsigned short>(
                static_cast<unsigned short>(static_cast<short>(to_double(v))) ^ 0x8000u)));
        default: {
            const double d = to_double(v);
            if (!std::isfinite(d)) return from_double<T>(0.5);
            if (std::fabs(d) > 1.0) return from_double<T>(-d);
            return from_double<T>(d > 0.5 ? d - 0.5 : d + 0.5);
        }
    }
}

// The destination start of a further call: `expected` with every element of
// each image's compared block (the region-sized block at the top-left corner
// of the destination image, regions from the case's own copy) moved far from
// its expected value. A library that leaves the destination as it is fails.
template <typename T>
std::vector<T> start_apart_from(const std::vector<T>& expected, const VexotDesc& d, const VexotROI* roi,
                                VexotRoiType type, DType dt) {
    std::vector<T> start = expected;
    for_each_roi_io(d, roi, type, [&](Vexo32u, Vexo32u, Vexo32u, Vexo32u, std::size_t, std::size_t dstIdx) {
        start[dstIdx] = value_apart_from(expected[dstIdx], dt);
    });
    return start;
}

// ---- images with values and regions of their own -----------------------------

// The regions of a further call in which the images' regions differ: whole
// images stay whole; a partial region ({w/4, h/4, w/2, h/2}, make_roi) keeps
// its place in even images and moves in odd ones to another origin and size
// inside the image, {w/3, h/8, w/2 + w/12, h/2 - h/9}.
inline std::vector<VexotROI> varied_roi(const VexotDesc& d, Roi mode) {
    std::vector<VexotROI> rois = make_roi(d, mode);
    if (mode == Roi::Full) return rois;
    for (Vexo32u i = 1; i < d.n; i += 2) {
        VexotRoiXywh& r = rois[i].xywhROI;
        r.xy.x = static_cast<int>(d.w / 3u);
        r.xy.y = static_cast<int>(d.h / 8u);
        r.roiWidth = static_cast<int>(d.w / 2u + d.w / 12u);
        r.roiHeight = static_cast<int>(d.h / 2u - d.h / 9u);
    }
    return rois;
}

// The regions of a further call whose regions lie farther from the top than
// from the left edge: every image's region at column 0 and row h/4, of the
// size of varied_roi's odd images, {0, h/4, w/2 + w/12, h/2 - h/9}. The cases'
// regions (and varied_roi's) all start as far from the left edge as from the
// top or farther, so a library that tests or clamps a column against the
// region's top row instead of its left column passes them; here it takes the
// region's first h/4 columns for outside, or samples them from column h/4.
inline std::vector<VexotROI> left_edge_roi(const VexotDesc& d) {
    std::vector<VexotROI> rois = make_roi(d, Roi::Partial);
    for (VexotROI& roi : rois) {
        VexotRoiXywh& r = roi.xywhROI;
        r.xy.x = 0;
        r.xy.y = static_cast<int>(d.h / 4u);
        r.roiWidth = static_cast<int>(d.w / 2u + d.w / 12u);
        r.roiHeight = static_cast<int>(d.h / 2u - d.h / 9u);
    }
    return rois;
}

// Every image given image i's region: what a reference that reads one region
// per image is handed to compute image i's block with image i's region.
inline std::vector<VexotROI> regions_of_image(const std::vector<VexotROI>& rois, std::size_t i) {
    return std::vector<VexotROI>(rois.size(), rois[i]);
}

// The per-image values of a further call: image 0 keeps the case's own value,
// every odd image takes `other` and every further even image the case's own,
// so neighbours always differ.
template <typename V>
std::vector<V> alternating(Vexo32u n, const V& own, const V& other) {
    std::vector<V> v(n, own);
    for (Vexo32u i = 1; i < n; i += 2) v[i] = other;
    return v;
}

// A case whose batch holds two or more images (a voxel case: samples) makes
// the calls in which the images get values and regions of their own.
template <typename Config>
bool has_image_pairs(const Config& cfg) {
    return cfg.size.n >= 2;
}

// The image (or sample) a call that must be refused gives an out-of-contract
// value alone, every other one a valid value: the last, then the first, so
// that a library that checks one end of the batch only fails; `where` names
// it in the failure ("in the last image alone").
struct AloneAt {
    Vexo32u index;
    const char* where;
};
inline std::vector<AloneAt> either_end_alone(Vexo32u n) { return {{n - 1, "last"}, {0, "first"}}; }

// The regions of the reference run (or the comparison) that covers image i's
// block alone: image i's own region, and an empty one (its origin, no width
// or height) for every other image, which a reference writes nothing for and
// a comparison does not visit.
inline std::vector<VexotROI> region_of_image_alone(const std::vector<VexotROI>& rois, std::size_t i) {
    std::vector<VexotROI> alone = rois;
    for (std::size_t j = 0; j < alone.size(); ++j) {
        if (j == i) continue;
        alone[j].xywhROI.roiWidth = 0;
        alone[j].xywhROI.roiHeight = 0;
    }
    return alone;
}

// The expected output of a call in which the images have values (and
// regions) of their own, from a reference that gives every image the same:
// for each image i, reference(i, out) runs the suite's reference into out (a
// copy of `start`) with image i's values and region given to every image, and
// image i's elements of that run (elements i*nStride up to (i+1)*nStride,
// the last image up to the end) are kept. Like every reference and
// comparison, it counts elements from the host buffer's first element and
// never adds the descriptor's byte offset. No reference changes its
// interface for it.
template <typename T, typename Reference>
std::vector<T> per_image_expected(const std::vector<T>& start, const VexotDesc& dd, Reference reference) {
    std::vector<T> golden = start;
    std::vector<T> run;
    for (Vexo32u i = 0; i < dd.n; ++i) {
        run = start;
        reference(i, run.data());
        const std::size_t from = std::min(run.size(), static_cast<std::size_t>(i) * dd.strides.nStride);
        const std::size_t to =
            i + 1 == dd.n ? run.size() : std::min(run.size(), static_cast<std::size_t>(i + 1) * dd.strides.nStride);
        std::copy(run.begin() + static_cast<std::ptrdiff_t>(from), run.begin() + static_cast<std::ptrdiff_t>(to),
                  golden.begin() + static_cast<std::ptrdiff_t>(from));
    }
    return golden;
}

// The same for a reference that reads one region per image: for each image
// i, reference(i, rois, out) runs the suite's reference with image i's
// values and the regions rois, image i's own region and an empty one for
// every other image (region_of_image_alone), so that each run writes image
// i's block alone.
template <typename T, typename Reference>
std::vector<T> per_image_alone_expected(const std::vector<T>& start, const VexotDesc& dd,
                                        const std::vector<VexotROI>& rois, Reference reference) {
    return per_image_expected(start, dd, [&](Vexo32u i, T* out) {
        const std::vector<VexotROI> alone = region_of_image_alone(rois, i);
        reference(i, alone.data(), out);
    });
}

// ---- the step -----------------------------------------------------------------

// The registered cases of the running suite whose behaviour a further call
// exercises (the same configuration with that behaviour's parameter token),
// or none. The step asks the skip list about every one of them, and leaves
// the call out while one is listed.
class Resembled {
public:
    static Resembled cases(std::vector<std::string> caseNames) { return Resembled(std::move(caseNames)); }
    static Resembled no_case() { return Resembled({}); }
    const std::vector<std::string>& case_names() const { return caseNames_; }

private:
    explicit Resembled(std::vector<std::string> caseNames) : caseNames_(std::move(caseNames)) {}
    std::vector<std::string> caseNames_;
};

// The registered cases of configuration cfg with each of `records`, the
// suite's parameter records (or their case-name tokens, "shift_NN",
// "Barrel", ...) that a further call hands the images, but the running
// case's own (cfg with `own`) and repeats: the cases the call resembles. The
// running case exercises its own behaviour and is never listed while it
// runs, so its name is left out. Every suite names the cases its further
// calls resemble here, from the records it has chosen.
template <typename P>
Resembled resembled_cases(const TestConfig& cfg, const P& own, const std::vector<std::string>& tokens) {
    const std::string ownName = case_name_of(cfg, own);
    std::vector<std::string> names;
    for (const std::string& t : tokens) {
        const std::string name = t.empty() ? config_name(cfg) : config_name(cfg) + "_" + t;
        if (name != ownName && std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    }
    return Resembled::cases(names);
}
template <typename P>
Resembled resembled_cases(const TestConfig& cfg, const P& own, const std::vector<P>& records) {
    std::vector<std::string> tokens;
    for (const P& r : records) tokens.push_back(r.name());
    return resembled_cases(cfg, own, tokens);
}

// Where a further call's result lands: a device operand, or a pinned host
// array the library writes its results into (the statistics results).
template <typename T>
class CallDestination {
public:
    CallDestination(DeviceTensor& d)  // NOLINT: a device operand is a destination
        : write_([&d](const std::vector<T>& v) {
              d.write(v.data(), v.size() * sizeof(T));
              return true;
          }),
          read_([&d](std::vector<T>& v) {
              d.read(v.data(), v.size() * sizeof(T));
              return true;
          }) {}
    // A pinned result array takes and gives back exactly its own number of
    // results: another count fails the case and copies nothing.
    CallDestination(PinnedArray<T>& a)  // NOLINT: so is a pinned result array
        : write_([&a](const std::vector<T>& v) {
              if (!same_count(a, v)) return false;
              std::copy(v.begin(), v.end(), a.data());
              return true;
          }),
          read_([&a](std::vector<T>& v) {
              if (!same_count(a, v)) return false;
              std::copy(a.data(), a.data() + v.size(), v.begin());
              return true;
          }) {}

    // False, with the case failed, where nothing could be copied.
    bool write(const std::vector<T>& v) const { return write_(v); }
    bool read(std::vector<T>& v) const { return read_(v); }

private:
    static bool same_count(const PinnedArray<T>& a, const std::vector<T>& v) {
        if (v.size() == a.size()) return true;
        ADD_FAILURE() << "a result array of " << a.size() << " values is handed " << v.size();
        return false;
    }

    std::function<bool(const std::vector<T>&)> write_;
    std::function<bool(std::vector<T>&)> read_;
};

// The suite's line that makes a further call: a default argument here takes
// the file and line of the call it is an argument of, so a helper that takes
// a CallSite (or a CallName) last learns the line of the suite that calls it.
class CallSite {
public:
    CallSite(const char* file = __builtin_FILE(), int line = __builtin_LINE()) : file_(file), line_(line) {}
    const char* file() const { return file_; }
    int line() const { return line_; }

private:
    const char* file_;
    int line_;
};

// A further call's name, as its failures give it ("images with values and
// regions of their own"), and the suite's line that makes it. A name written
// as a helper's argument converts in place, so the line is the suite's
// wherever the helper hands the name on; a helper that names the call
// itself builds it with the CallSite it was given.
// A call named through layout_beyond_cases or values_beyond_cases (below)
// hands the library a memory layout, or parameter values, that none of the
// suite's cases hands it; the name carries that mark through every helper to
// the step.
class CallName {
public:
    CallName(std::string name, CallSite site = CallSite()) : name_(std::move(name)), site_(site) {}
    CallName(const char* name, CallSite site = CallSite()) : name_(name), site_(site) {}
    const std::string& name() const { return name_; }
    const char* file() const { return site_.file(); }
    int line() const { return site_.line(); }
    bool may_be_refused() const { return mayBeRefused_; }

protected:
    CallName(std::string name, CallSite site, bool mayBeRefused)
        : name_(std::move(name)), site_(site), mayBeRefused_(mayBeRefused) {}

private:
    std::string name_;
    CallSite site_;
    bool mayBeRefused_ = false;
};

// The name of a further call whose refusal the step takes, as long as the
// destination is left as it was, making none of the call's other checks; a
// success is compared as every call's is. A call site names it by what it
// hands the library that no case of the suite hands it:
// - layout_beyond_cases: a memory layout (element, row or image strides,
//   padding, a descriptor's channel count or byte offset that no case gives).
//   A library may take only the layouts its cases give. The values a call
//   gives inside the layouts the cases give (positions, sizes, parameters)
//   are not marked so: a refusal of those fails, unless they are
//   values_beyond_cases.
// - values_beyond_cases: parameter values that the operation's contract does
//   not name as valid either (a rain percentage above 0, a noise deviation
//   above 0), which a library may refuse. Values the contract defines (an
//   edge of a documented range, a value documented to act as another) are
//   never marked so, even where no case gives them: a refusal of those fails.
struct RefusableCallName : CallName {
    explicit RefusableCallName(std::string name, CallSite site = CallSite()) : CallName(std::move(name), site, true) {}
};
using layout_beyond_cases = RefusableCallName;
using values_beyond_cases = RefusableCallName;

// What the step needs of a case owner (T the destination's element type, E
// the expected output: the destination's own values, or the doubles of the
// statistics):
// - arguments: what the library is handed (Handed), given the case's own
//   values before the expected output is computed and again right before
//   the call (nullptr where the call hands nothing through pointers that a
//   case keeps, as the statistics calls' results);
// - dst and handle: the destination, written with the start and read back,
//   and the handle whose stream the step waits for;
// - apart(expected): the destination start, apart from the expected output in
//   every compared element, so that a library that writes nothing fails;
// - compare(actual, expected): the comparison, from the case's own copies.
template <typename T, typename E = std::vector<T>>
struct CallTarget {
    Handed* arguments;
    CallDestination<T> dst;
    VexoHandle& handle;
    std::function<std::vector<T>(const E&)> apart;
    std::function<testing::AssertionResult(const std::vector<T>&, const E&)> compare;
};

// The target of the image suites: the region-sized block at the top-left
// corner of every destination image, through the case's own descriptor and
// the regions `compared`, within `bound` (one bound, or one per image); the
// destination starts apart in the blocks of `apart` (the compared ones unless
// a suite compares more than the library writes). The target keeps its own
// copies of the descriptor and the regions: build it for the call it serves,
// after the case's regions are set.
template <typename T>
CallTarget<T> image_blocks(Handed* arguments, DeviceTensor& dst, VexoHandle& handle, DType dt,
                           VexotDesc desc, std::vector<VexotROI> compared, std::vector<VexotROI> apart,
                           VexotRoiType type, std::vector<Bound> bounds) {
    return CallTarget<T>{
        arguments, dst, handle,
        [desc, apart, type, dt](const std::vector<T>& expected) {
            return start_apart_from(expected, desc, apart.data(), type, dt);
        },
        [desc, compared, type, bounds](const std::vector<T>& actual, const std::vector<T>& expected) {
            if (bounds.size() == 1)
                return compare_roi<T>(actual.data(), expected.data(), desc, compared.data(), type, bounds[0]);
            for (std::size_t i = 0; i < bounds.size(); ++i) {
                const std::vector<VexotROI> alone = region_of_image_alone(compared, i);
                testing::AssertionResult r =
                    compare_roi<T>(actual.data(), expected.data(), desc, alone.data(), type, bounds[i]);
                if (!r) return r << " (image " << i << ")";
            }
            return testing::AssertionSuccess();
        }};
}
template <typename T>
CallTarget<T> image_blocks(CallArguments& arguments, DeviceTensor& dst, VexoHandle& handle, DType dt, Bound bound) {
    return image_blocks<T>(&arguments, dst, handle, dt, arguments.goldenDesc, arguments.roiVec, arguments.roiVec,
                           VexotRoiType::XYWH, {bound});
}

// Fatal failures the running test has recorded so far.
inline int fatal_failures_so_far() {
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    if (info == nullptr) return 0;
    const testing::TestResult& result = *info->result();
    int fatal = 0;
    for (int i = 0; i < result.total_part_count(); ++i)
        if (result.GetTestPartResult(i).fatally_failed()) ++fatal;
    return fatal;
}

// A library run that a further call's expected output is made of (an
// effect with no CPU reference) and that the library refuses: the step
// reports it as it reports a refusal of the call itself, at the suite's line,
// naming the call and the entry point, and ends. `run` says which run it was.
struct ExpectedRunRefusal {
    VexoStatus status = VEXO_SUCCESS;
    std::string run;
};
namespace further_call_detail {
inline std::optional<ExpectedRunRefusal>* expectedRunRefusal = nullptr;

// Points expected_run_refused at `slot` for as long as it lives, also when
// expected() ends in an exception; the slot of an enclosing step comes back.
class ExpectedRunRefusalSlot {
public:
    explicit ExpectedRunRefusalSlot(std::optional<ExpectedRunRefusal>* slot) : outer_(expectedRunRefusal) {
        expectedRunRefusal = slot;
    }
    ~ExpectedRunRefusalSlot() { expectedRunRefusal = outer_; }
    ExpectedRunRefusalSlot(const ExpectedRunRefusalSlot&) = delete;
    ExpectedRunRefusalSlot& operator=(const ExpectedRunRefusalSlot&) = delete;

private:
    std::optional<ExpectedRunRefusal>* outer_;
};

// The fatal failure of a further call that the library refused, at the
// suite's line (`where` says which run, when it was not the call itself). The
// lambda keeps the macro's own return (it returns void in newer GoogleTests)
// out of the step.
inline void fail_refused(const CallName& what, VexoStatus status, const std::string& where) {
    [&] {
        GTEST_FAIL_AT(what.file(), what.line())
            << "further call \"" << what.name() << "\": " << running_entry_point() << " returned "
            << testing::PrintToString(status) << ", not VEXO_SUCCESS" << where;
    }();
}

// The check of a refused call named through layout_beyond_cases or
// values_beyond_cases: after the wait for the handle's stream, the
// destination must hold the start the step wrote, element for element (bit
// for bit); a changed one fails the case at the suite's line, counting the
// changed elements and naming the first.
template <typename T, typename E>
void refused_destination_kept(const CallTarget<T, E>& target, const std::vector<T>& start, const CallName& what,
                              VexoStatus status) {
    target.handle.sync();
    std::vector<T> after(start.size());
    if (!target.dst.read(after)) return;
    std::size_t changed = 0, first = 0;
    for (std::size_t i = 0; i < start.size(); ++i)
        if (std::memcmp(&after[i], &start[i], sizeof(T)) != 0 && changed++ == 0) first = i;
    if (changed == 0) return;
    ADD_FAILURE_AT(what.file(), what.line())
        << "further call \"" << what.name() << "\": " << running_entry_point() << " returned "
        << testing::PrintToString(status) << " but changed " << changed << " of " << start.size()
        << " destination values (the first at element " << first << "); a refused call leaves its destination as it was";
}
}  // namespace further_call_detail

// Records the refusal of a run of the expected output of the running further
// call (the first one only); outside a further call it fails the case here.
inline void expected_run_refused(VexoStatus status, const std::string& run) {
    std::optional<ExpectedRunRefusal>* slot = further_call_detail::expectedRunRefusal;
    if (slot == nullptr) {
        ADD_FAILURE() << run << ": " << running_entry_point() << " returned " << testing::PrintToString(status)
                      << ", not VEXO_SUCCESS";
        return;
    }
    if (!slot->has_value()) *slot = ExpectedRunRefusal{status, run};
}

// The further-call step, on the case's own copies:
// 1. left out (nothing is called, nothing compared) while the skip list lists
//    a case it resembles;
// 2. the case's arguments handed afresh, then expected() (which may itself
//    call the library: an expected output made of the library's own runs);
//    a fatal failure that expected() records ends the step, and so does a
//    library run of the expected output that the library refuses
//    (expected_run_refused), reported as in 5;
// 3. the destination start, apart from the expected output: a start that
//    already passes the comparison fails the case and ends the step (the
//    call could not fail it);
// 4. the start written into the destination (a pinned result array of
//    another count fails the case and ends the step), and the arguments
//    handed afresh a second time, right before the call: expected() may
//    have run the library, which may write what it is handed;
// 5. call(): a status other than VEXO_SUCCESS is a fatal failure that names
//    the entry point and ends the step; for a call named through
//    layout_beyond_cases or values_beyond_cases the step then instead waits
//    for the handle's stream and reads the destination back: left as the
//    start wrote it, the refusal passes, changed, it fails the case
//    (refused_destination_kept); either way the step ends;
// 6. the wait for the handle's stream, the read-back (ending the step when
//    the count differs) and the comparison.
// Every failure the step reports itself is placed at the suite's line that
// makes the call (what.file(), what.line()) and begins with the call's name,
// so that a clipped report keeps both; failures recorded inside expected()
// or the copies carry the name as their trace. A fatal signal while the step
// runs names the call (CallNotice::further_call). Returns what the destination
// held after the call, or nothing where the step ended before reading it.
template <typename T, typename E, typename Expected, typename Call>
std::optional<std::vector<T>> further_call(const Resembled& resembled, const CallTarget<T, E>& target,
                                           Expected expected, Call call, const CallName& what) {
    if (any_behaviour_listed(resembled.case_names())) return std::nullopt;
    const CallNotice notice = CallNotice::further_call(what.name(), what.file(), what.line());
    std::optional<testing::ScopedTrace> trace(std::in_place, what.file(), what.line(), what.name());
    if (target.arguments != nullptr) target.arguments->restore();
    const int fatalBefore = fatal_failures_so_far();
    std::optional<ExpectedRunRefusal> refusal;
    const E golden = [&] {
        const further_call_detail::ExpectedRunRefusalSlot slot(&refusal);
        return expected();
    }();
    if (refusal) {
        trace.reset();
        further_call_detail::fail_refused(what, refusal->status, ", in " + refusal->run);
        return std::nullopt;
    }
    if (fatal_failures_so_far() != fatalBefore) return std::nullopt;
    const std::vector<T> start = target.apart(golden);
    bool startPasses = false;
    {
        // Only the verdict on the start is used: its mismatches are not described.
        const VerdictOnly verdictOnly;
        startPasses = static_cast<bool>(target.compare(start, golden));
    }
    if (startPasses) {
        trace.reset();
        ADD_FAILURE_AT(what.file(), what.line())
            << "further call \"" << what.name() << "\": the destination start already passes its comparison";
        return std::nullopt;
    }
    if (!target.dst.write(start)) return std::nullopt;
    if (target.arguments != nullptr) target.arguments->restore();
    const VexoStatus status = call();
    if (status != VEXO_SUCCESS) {
        trace.reset();
        if (what.may_be_refused())
            further_call_detail::refused_destination_kept(target, start, what, status);
        else
            further_call_detail::fail_refused(what, status, "");
        return std::nullopt;
    }
    target.handle.sync();
    std::vector<T> actual(start.size());
    if (!target.dst.read(actual)) return std::nullopt;
    trace.reset();
    const testing::AssertionResult compared = target.compare(actual, golden);
    if (!compared)
        ADD_FAILURE_AT(what.file(), what.line()) << "further call \"" << what.name() << "\": " << compared.message();
    return actual;
}

// ---- the image case owner ------------------------------------------------------

// How the expected output and the destination operand start.
enum class DstStart {
    CopyOfSource,  // the source images themselves
    Salt1,         // a separate flat fill with salt 1
};

// desc with its byte offset set.
inline VexotDesc with_offset(VexotDesc desc, std::size_t offsetBytes) {
    desc.offsetInBytes = static_cast<Vexo32u>(offsetBytes);
    return desc;
}

// The buffers of one image case of the effect, dropout and window-filter
// suites: the source batch filled flat (row padding included) behind an
// optional byte offset, the expected output and the uploaded destination
// started either as a copy of the source images or from a separate salt-1
// fill, the region array in a pinned copy for the library and a host copy
// for the comparison, the device operands and the handle.
// Steps of one case: the constructor builds the descriptors (the source one
// with offsetInBytes = offsetBytes), the regions, the host buffers with their
// fills, the golden start, the device operands (the whole source buffer,
// leading and trailing elements included, and the destination start) and the
// handle. The suite then runs its reference into golden, calls the library
// (the names call_operands(c) gives, below) and calls finish(), which waits
// for the handle's stream and reads the destination back into actual; its
// comparison reads own_copies(c). Every buffer is sized by the source
// descriptor: the case lists pair only layouts of equal element counts.
template <typename T>
struct ImageCase : CallArguments {
    ImageCase(const TestConfig& cfg, std::size_t offsetBytes, DstStart start)
        : CallArguments(cfg.backend, with_offset(make_src_descriptor(cfg, true), offsetBytes),
                        make_dst_descriptor(cfg, true), make_roi(make_src_descriptor(cfg, true), cfg.roi)),
          offsetElems(offsetBytes / dtype_size(cfg.dtype)),
          count(element_count(srcDesc)),
          imageBytes(count * dtype_size(cfg.dtype)),
          src(count + 2 * offsetElems),
          dstInit(count),
          actual(count),
          srcDev(cfg.backend, src.size() * sizeof(T)),
          dst(cfg.backend, imageBytes),
          handle(cfg.backend, cfg.size.n) {
        fill_input<T>(src.data(), src.size(), cfg.dtype, 0);
        image = src.data() + offsetElems;
        if (start == DstStart::Salt1) {
            fill_input<T>(dstInit.data(), count, cfg.dtype, 1);
        } else {
            dstInit.assign(image, image + count);
        }
        golden = dstInit;
        srcDev.write(src.data(), src.size() * sizeof(T));
        dst.write(dstInit.data(), imageBytes);
    }

    // Waits for the library's work and reads the destination back.
    void finish() {
        handle.sync();
        dst.read(actual.data(), imageBytes);
    }

    std::size_t offsetElems;
    std::size_t count;
    std::size_t imageBytes;
    std::vector<T> src;                  // leading elements, the batch, trailing elements
    const T* image = nullptr;            // first element of the batch inside src
    std::vector<T> dstInit;
    std::vector<T> golden;
    std::vector<T> actual;
    DeviceTensor srcDev;
    DeviceTensor dst;
    VexoHandle handle;
    // srcDesc, dstDesc and roi (handed to the library) and inputDesc,
    // goldenDesc and roiVec (the case's own, the source descriptor with its
    // byte offset) come from CallArguments.
};

// What an image case's own call is handed, under the names it is written
// with: auto [src, srcDesc, dst, dstDesc, roi, handle] = call_operands(c).
// The point-operation owner hands the same.
struct ImageOperands {
    DeviceTensor& src;
    VexotDesc& srcDesc;
    DeviceTensor& dst;
    VexotDesc& dstDesc;
    PinnedArray<VexotROI>& roi;
    VexoHandle& handle;
};
template <typename T>
ImageOperands call_operands(ImageCase<T>& c) {
    return ImageOperands{c.srcDev, c.srcDesc, c.dst, c.dstDesc, c.roi, c.handle};
}

// The buffers of a negative case: a U8 batch filled flat with salt 0,
// uploaded as the source and as the destination start, whole-image or
// partial regions in a pinned array, and the handle. Nothing is read back.
struct NegativeImageCase {
    explicit NegativeImageCase(const TestConfig& cfg)
        : srcDesc(make_src_descriptor(cfg, true)),
          dstDesc(srcDesc),
          bytes(byte_size(srcDesc, cfg.dtype)),
          roi(cfg.backend, cfg.size.n),
          src(cfg.backend, bytes),
          dst(cfg.backend, bytes),
          handle(cfg.backend, cfg.size.n) {
        const std::vector<VexotROI> roiVec = make_roi(srcDesc, cfg.roi);
        for (Vexo32u i = 0; i < cfg.size.n; ++i) roi[i] = roiVec[i];
        std::vector<unsigned char> input(element_count(srcDesc));
        fill_input(input.data(), input.size(), cfg.dtype, 0);
        src.write(input.data(), bytes);
        dst.write(input.data(), bytes);
    }

    VexotDesc srcDesc;
    VexotDesc dstDesc;  // the source descriptor unless the case replaces it
    std::size_t bytes;
    PinnedArray<VexotROI> roi;
    DeviceTensor src;
    DeviceTensor dst;
    VexoHandle handle;
};

// The per-image parameter array of a case: value in every entry.
template <typename V>
void fill_per_image(PinnedArray<V>& a, Vexo32u n, V value) {
    for (Vexo32u i = 0; i < n; ++i) a[i] = value;
}

}  // namespace vexotest
