/*
 * Runs the notification cycle's state machine on a fake clock and compares what it asks for, and
 * when, with tables of expected results. Loop plays the service: it merges changes, taps, timer
 * wakes and tellings of quiet into one order of time, feeds each to the matching Cycle call, and
 * records the returned actions as Frames and the phases passed. The tests read those records whole
 * or cut into windows by Windows and FromCreation. Each run begins with CycleStart, and the later
 * calls work on the same CycleState. Slides are checked against TodaysSlide, which repeats the
 * stepping without the machine.
 */
#include "core/notification_schedule.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <ostream>
#include <vector>

#include <gtest/gtest.h>

#include "core/notification_math.h"

namespace ledgerix {

// Readable failures: "8100 MoveTo 493".
inline void PrintTo(CycleActionKind kind, std::ostream* out) {
    // Indexed by the kind's value, so the names must stand in the order of the enumerators in
    // CycleActionKind; a kind added there without a name here would read past the end of the
    // array.
    static const char* const names[] = {"ShowSplash",  "CloseSplash", "CreateWindow", "ShowWarning",
                                        "HideWarning", "MoveTo",      "DestroyWindow"};
    *out << names[static_cast<int>(kind)];
}

inline void PrintTo(CyclePhase phase, std::ostream* out) {
    static const char* const names[] = {"NotStarted", "Splash",  "Idle",
                                        "Shown",      "Warning", "Sliding"};
    *out << names[static_cast<int>(phase)];
}

namespace {

using Ms = std::int64_t;
using Kind = CycleActionKind;

// One action as the window layer performed it, at the moment it did.
struct Frame {
    Ms ms;
    Kind kind;
    // Equality compares it for all kinds, so an action that carries a top where the table has 0
    // makes the frames differ, even though PrintTo shows the top for MoveTo alone.
    std::int32_t top = 0;

    bool operator==(const Frame&) const = default;
};

void PrintTo(const Frame& f, std::ostream* out) {
    *out << f.ms << " ";
    PrintTo(f.kind, out);
    if (f.kind == Kind::MoveTo) *out << " " << f.top;
}

// Stands for an event that is not coming. As the largest time it loses every std::min in Run, and
// a span of quiet that ends at it is never told to have ended, because Run stops first.
constexpr Ms kNever = std::numeric_limits<Ms>::max();

// A thin window layer and event loop over a fake clock, as the service will drive the
// machine: it performs the actions, keeps the one window's top (placed over the bottom third
// at creation), and wakes at the deadline, or later where a test makes the loop busy.
struct Loop {
    std::function<std::int32_t(Ms)> height = [](Ms) { return 640; };  // the screen by time
    bool warning = false;                                             // due at every ask
    std::vector<Ms> changes;  // when a change worth showing is read
    std::optional<Ms> tap;    // when "Закрыть" is tapped
    std::vector<Ms> strays;   // timer wakes that are not the deadline's
    // Gets the number of deadline wakes already made and gives the delay of the next. Run asks it
    // again on every pass, so it must answer the same for the same number.
    std::function<Ms(int wake)> late = [](int) { return Ms{0}; };  // the loop busy meanwhile
    // The desktop's quiet, [from, to) spans: told to the machine as each begins and ends.
    std::vector<std::pair<Ms, Ms>> quiet;
    std::vector<Ms> asks;  // the quiet told again, unchanged (the backstop's look)
    // When set, whether the payment warning is due at a moment, for the shown notification and
    // an owed one alike; else `warning`.
    std::function<bool(Ms)> due;

    CycleState state;
    std::vector<Frame> frames;
    std::vector<CyclePhase> phases;  // every phase the machine went through, in order
    std::int32_t windowTop = 0;

    // Records a step's actions in their order. The deadline a step returns must be the one left in
    // the state, as Run waits by the state's. The phase is noted after the whole step, so one that
    // begins and ends inside a single step does not appear in `phases`.
    void Perform(Ms now, const CycleStep& step) {
        EXPECT_EQ(step.deadlineMs, state.deadlineMs);
        for (const CycleAction& a : step.actions) {
            frames.push_back({now, a.kind, a.top});
            if (a.kind == Kind::CreateWindow) {
                // The same placing the slide tests start from: on a height of 640, 640 - 213 =
                // 427. It uses the height at creation, so a screen that changes later leaves the
                // window where it was.
                const std::int32_t h = height(now);
                windowTop = h - h / 3;
            }
            if (a.kind == Kind::MoveTo) windowTop = a.top;
        }
        if (phases.empty() || phases.back() != state.phase) phases.push_back(state.phase);
    }

    bool Due(Ms now) const { return due ? due(now) : warning; }
    // The start of a span counts as quiet and its end does not. With the spans 4000 to 9000 and
    // 9000 to 12000, the moment 9000 belongs to the second, so both tellings at 9000 still say
    // quiet.
    bool QuietAt(Ms now) const {
        return std::any_of(quiet.begin(), quiet.end(), [now](const auto& span) {
            return span.first <= now && now < span.second;
        });
    }
    CycleView View(Ms now) const { return {height(now), windowTop, Due(now), Due(now)}; }

    // From the start at 0 until nothing is left to wait for.
    void Run() {
        std::sort(changes.begin(), changes.end());
        std::sort(strays.begin(), strays.end());
        std::vector<Ms> tells = asks;  // the moments the quiet is told
        for (const auto& [from, to] : quiet) {
            tells.push_back(from);
            tells.push_back(to);
        }
        std::sort(tells.begin(), tells.end());
        std::size_t nextChange = 0;
        std::size_t nextStray = 0;
        std::size_t nextTell = 0;
        int wakes = 0;
        Perform(0, CycleStart(state, 0));
        for (int guard = 0; guard < 100000; ++guard) {
            const Ms change = nextChange < changes.size() ? changes[nextChange] : kNever;
            const Ms stray = nextStray < strays.size() ? strays[nextStray] : kNever;
            const Ms tell = nextTell < tells.size() ? tells[nextTell] : kNever;
            const Ms tapAt = tap.value_or(kNever);
            const Ms wake = state.deadlineMs ? *state.deadlineMs + late(wakes) : kNever;
            const Ms now = std::min({change, stray, tapAt, wake, tell});
            if (now == kNever) return;
            // Events at the same moment are handled one per pass in the order of these branches:
            // quiet, deadline, change, tap, stray wake. So a change at 9000, where the quiet ends
            // at 9000, finds the quiet already over and gets its window at once.
            if (now == tell) {
                ++nextTell;
                Perform(now, CycleQuiet(state, now, QuietAt(now), Due(now)));
            } else if (now == wake) {
                ++wakes;
                Perform(now, CycleDeadline(state, now, View(now)));
            } else if (now == change) {
                ++nextChange;
                Perform(now, CycleChange(state, now, Due(now)));
            } else if (now == tapAt) {
                tap.reset();
                Perform(now, CycleCloseTapped(state, now));
            } else {
                ++nextStray;
                // It is the same call as at a true wake: that a wake came too early, or with no
                // deadline set, the machine has to see for itself.
                Perform(now, CycleDeadline(state, now, View(now)));
            }
        }
        ADD_FAILURE() << "the cycle never came to rest";
    }

    std::vector<std::int32_t> Tops() const {
        std::vector<std::int32_t> tops;
        for (const Frame& f : frames) {
            if (f.kind == Kind::MoveTo) tops.push_back(f.top);
        }
        return tops;
    }
};

// The slide as the service's loop made it: from the window's top, the screen's height asked
// at every step, one step every 100 ms from `start`.
std::vector<std::int32_t> TodaysSlide(std::int32_t top, Ms start,
                                      const std::function<std::int32_t(Ms)>& height) {
    // The height is asked twice per step: for the loop's test at the moment of the step, and for
    // the next top one step later, when that top is taken. With a height of 640 up to 8100 and 0
    // after that, 427 is taken at 8000 and 493 at 8100; the next top is past the screen, which
    // ends the list.
    std::vector<std::int32_t> tops;
    for (Ms t = start; top < height(t); t += kSlideStepMs) {
        tops.push_back(top);
        top = NextSlideTop(top, height(t + kSlideStepMs));
    }
    return tops;
}

// The splash ends at 3000; the change that every notification test shows comes at 5000.
constexpr Ms kChange = 5000;

struct DebitCase {
    const char* what;
    bool warning;
    std::vector<Frame> frames;
    std::vector<CyclePhase> phases;
};

// The window is shown for 3000 ms from 5000. The slide begins with a move to the top the window
// already has, 427, then 493 and 570; the next top, 659, is past 640, so the window is destroyed
// at 8300 without a move there. A warning puts 3000 ms more before the slide.
TEST(NotificationSchedule, OneDebitFrameByFrame) {
    using P = CyclePhase;
    const DebitCase cases[] = {
        {"without the warning",
         false,
         {{0, Kind::ShowSplash},
          {3000, Kind::CloseSplash},
          {5000, Kind::CreateWindow},
          {8000, Kind::MoveTo, 427},
          {8100, Kind::MoveTo, 493},
          {8200, Kind::MoveTo, 570},
          {8300, Kind::DestroyWindow}},
         {P::Splash, P::Idle, P::Shown, P::Sliding, P::Idle}},
        {"with the warning",
         true,
         {{0, Kind::ShowSplash},
          {3000, Kind::CloseSplash},
          {5000, Kind::CreateWindow},
          {8000, Kind::ShowWarning},
          {11000, Kind::HideWarning},
          {11000, Kind::MoveTo, 427},
          {11100, Kind::MoveTo, 493},
          {11200, Kind::MoveTo, 570},
          {11300, Kind::DestroyWindow}},
         {P::Splash, P::Idle, P::Shown, P::Warning, P::Sliding, P::Idle}},
    };
    for (const DebitCase& c : cases) {
        SCOPED_TRACE(c.what);
        Loop loop;
        loop.warning = c.warning;
        loop.changes = {kChange};
        loop.Run();
        EXPECT_EQ(loop.frames, c.frames);
        EXPECT_EQ(loop.phases, c.phases);
        EXPECT_FALSE(loop.state.deadlineMs) << "idle waits for events only";
        EXPECT_FALSE(loop.state.owed);
    }
}

struct SlideCase {
    std::int32_t height;
    std::vector<std::int32_t> tops;  // empty: as today's loop makes them
};

// On heights 1 and 2 a third of the height is 0, so the window is placed at the bottom edge
// already: no MoveTo is expected, and DestroyWindow comes at the slide's start.
TEST(NotificationSchedule, SlideTakesTodaysTopsOneStepEvery100Ms) {
    const SlideCase cases[] = {
        {240, {160, 226}},
        {320, {214, 280}},
        {480, {320, 386, 466}},
        {640, {427, 493, 570}},
        {800, {534, 600, 675, 759}},
        {1, {}},
        {2, {}},
        {3, {}},
        {100, {}},
        {768, {}},
        {1080, {}},
        {2160, {}},
    };
    for (const bool warning : {false, true}) {
        for (const SlideCase& c : cases) {
            SCOPED_TRACE(::testing::Message() << c.height << (warning ? " warned" : ""));
            Loop loop;
            loop.height = [&](Ms) { return c.height; };
            loop.warning = warning;
            loop.changes = {kChange};
            loop.Run();

            const Ms start = kChange + kShownMs + (warning ? kWarningMs : 0);
            const auto today = TodaysSlide(c.height - c.height / 3, start, loop.height);
            // Where tops are written out they check TodaysSlide itself, so the heights without a
            // list are compared with a helper that has given the right numbers for five others.
            if (!c.tops.empty()) {
                EXPECT_EQ(today, c.tops);
            }
            EXPECT_EQ(loop.Tops(), today);
            std::vector<Frame> slide;
            for (const Frame& f : loop.frames) {
                if (f.ms >= start) slide.push_back(f);
            }
            ASSERT_FALSE(slide.empty());
            for (std::size_t i = 0; i + 1 < slide.size(); ++i) {
                // HideWarning and the first MoveTo come at the same time, 11000 for both, so the
                // gap between them is 0 and not a step.
                if (slide[i].kind == Kind::HideWarning) continue;
                EXPECT_EQ(slide[i + 1].ms - slide[i].ms, kSlideStepMs) << i;
            }
            EXPECT_EQ(slide.back().kind, Kind::DestroyWindow);
        }
    }
}

struct SplashCase {
    const char* what;
    std::optional<Ms> tap;
    std::vector<Ms> strays;
    std::vector<Ms> changes;
    std::vector<Frame> frames;
};

// After a tap at 1200 no deadline is left, so the timer's wake at 3000 arrives as a stray and must
// add no second CloseSplash. A tap at 3500 finds the splash gone and must do nothing either.
// Changes under the splash are owed, and their window comes at the moment the splash closes.
TEST(NotificationSchedule, SplashEndsByItsTimerOrByClose) {
    const SplashCase cases[] = {
        {"by its timer", {}, {}, {}, {{0, Kind::ShowSplash}, {3000, Kind::CloseSplash}}},
        {"by Закрыть", 1200, {}, {}, {{0, Kind::ShowSplash}, {1200, Kind::CloseSplash}}},
        {"by Закрыть at once", 0, {}, {}, {{0, Kind::ShowSplash}, {0, Kind::CloseSplash}}},
        {"its timer still fires after Закрыть",
         1200,
         {3000},
         {},
         {{0, Kind::ShowSplash}, {1200, Kind::CloseSplash}}},
        {"Закрыть after the timer",
         3500,
         {},
         {},
         {{0, Kind::ShowSplash}, {3000, Kind::CloseSplash}}},
        {"a wake before the timer",
         {},
         {1, 2999},
         {},
         {{0, Kind::ShowSplash}, {3000, Kind::CloseSplash}}},
        {"a change under the splash waits for the timer",
         {},
         {},
         {1000, 2000},
         {{0, Kind::ShowSplash}, {3000, Kind::CloseSplash}, {3000, Kind::CreateWindow}}},
        {"a change under the splash waits for Закрыть",
         1200,
         {},
         {1000},
         {{0, Kind::ShowSplash}, {1200, Kind::CloseSplash}, {1200, Kind::CreateWindow}}},
    };
    for (const SplashCase& c : cases) {
        SCOPED_TRACE(c.what);
        Loop loop;
        loop.tap = c.tap;
        loop.strays = c.strays;
        loop.changes = c.changes;
        loop.Run();
        // Cut to the shorter of the two, so a run with too few frames fails the comparison and
        // does not read past its end.
        const std::size_t upTo = std::min(loop.frames.size(), c.frames.size());
        EXPECT_EQ(std::vector<Frame>(loop.frames.begin(), loop.frames.begin() + upTo), c.frames);
        // Seven is the splash's two frames, CreateWindow, the three moves of a 640 screen and
        // DestroyWindow. The changes at 1000 and 2000 would give twelve if each had its own
        // window.
        EXPECT_EQ(loop.frames.size(), c.changes.empty() ? c.frames.size() : 7u)
            << "the changes under the splash give one window";
    }
}

// The splash's deadline is the schedule's like any other: set at the start, the same at every
// step under the splash, met only by a wake at or after it, and what follows the splash counts
// from the moment it went.
TEST(NotificationSchedule, TheSplashsDeadlineIsSetAtTheStartAndMetOnlyAtOrAfterIt) {
    struct Event {
        Ms at;
        enum { Wake, Change, Start } kind = Wake;
    };
    const struct {
        const char* what;
        Ms start;
        std::vector<Event> events;
        Ms closedAt;                 // when CloseSplash came
        std::optional<Ms> deadline;  // the deadline after the last event
        bool created = false;        // a window came with the close
    } cases[] = {
        {"at 0", 0, {{3000}}, 3000, std::nullopt},
        {"far along the monotonic clock", 987'654'321, {{987'657'321}}, 987'657'321, std::nullopt},
        {"a wake a millisecond early", 0, {{2999}, {3000}}, 3000, std::nullopt},
        {"a late wake", 0, {{3450}}, 3450, std::nullopt},
        {"a second start", 0, {{1000, Event::Start}, {3000}}, 3000, std::nullopt},
        {"a change under it, then a late wake",
         0,
         {{1000, Event::Change}, {3450}},
         3450,
         3450 + kShownMs,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CycleState state;
        const CycleStep started = CycleStart(state, c.start);
        EXPECT_EQ(started.deadlineMs, c.start + kSplashMs);
        std::optional<Ms> closedAt;
        bool created = false;
        for (const Event& e : c.events) {
            CycleStep step;
            if (e.kind == Event::Wake) step = CycleDeadline(state, e.at, CycleView{640, 427});
            if (e.kind == Event::Change) step = CycleChange(state, e.at);
            if (e.kind == Event::Start) step = CycleStart(state, e.at);
            for (const CycleAction& action : step.actions) {
                if (action.kind == Kind::CloseSplash) closedAt = e.at;
                if (action.kind == Kind::CreateWindow) created = true;
            }
            // Up to the close nothing may move the deadline. A second start at 1000 must leave it
            // at 3000, not set 4000, and a change must leave it too.
            if (!closedAt) {
                EXPECT_EQ(state.phase, CyclePhase::Splash) << e.at;
                EXPECT_EQ(step.deadlineMs, c.start + kSplashMs) << e.at;
            }
        }
        EXPECT_EQ(closedAt, c.closedAt);
        // After a late close at 3450 with a change owed, the window's time counts from 3450 and
        // not from 3000, so its deadline is 3450 + 3000 = 6450. With nothing owed there is no
        // deadline.
        EXPECT_EQ(state.deadlineMs, c.deadline);
        EXPECT_EQ(created, c.created);
    }
}

// The notifications of a run, each from its CreateWindow to its DestroyWindow.
std::vector<std::vector<Frame>> Windows(const std::vector<Frame>& frames) {
    // Frames before the first CreateWindow, which are the splash's, are dropped. After that a
    // frame joins the latest window, so anything that followed a DestroyWindow would show up at
    // the end of that window's list and break the comparison.
    std::vector<std::vector<Frame>> windows;
    for (const Frame& f : frames) {
        if (f.kind == Kind::CreateWindow) windows.emplace_back();
        if (!windows.empty()) windows.back().push_back(f);
    }
    return windows;
}

// A window's frames with the times counted from its creation.
std::vector<Frame> FromCreation(std::vector<Frame> window) {
    // Read before the loop, which sets the first frame's own time to 0. The check for empty is
    // needed because front() on an empty vector is undefined.
    const Ms created = window.empty() ? 0 : window.front().ms;
    for (Frame& f : window) f.ms -= created;
    return window;
}

struct OwedCase {
    const char* what;
    bool warning;
    std::vector<Ms> later;    // changes after the first at 5000
    std::vector<Ms> created;  // when each window came
};

// However many changes come under a window, one more window follows it at the moment it goes: the
// four from 6000 to 8250 give one at 8300. That window can owe another in turn: a change at 8400
// falls under it, and as it runs for 3300 ms, the third comes at 11600.
TEST(NotificationSchedule, ChangesUnderAWindowGiveOneMoreAtOnce) {
    // Without the warning the window is shown 5000..8000 and slides 8000..8300; with it, the
    // warning is 8000..11000 and the slide 11000..11300.
    const OwedCase cases[] = {
        {"none", false, {}, {5000}},
        {"while shown", false, {6000}, {5000, 8300}},
        {"just after the window came", false, {5001}, {5000, 8300}},
        {"while sliding", false, {8150}, {5000, 8300}},
        {"just before the window goes", false, {8299}, {5000, 8300}},
        {"several under one window", false, {6000, 7000, 8050, 8250}, {5000, 8300}},
        {"under the warning", true, {9000}, {5000, 11300}},
        {"under every phase", true, {6000, 9000, 11150}, {5000, 11300}},
        {"one under the owed window too", false, {6000, 8400}, {5000, 8300, 11600}},
        {"one more after all is over", false, {6000, 20000}, {5000, 8300, 20000}},
    };
    Loop reference;
    reference.changes = {kChange};
    reference.Run();
    Loop warned;
    warned.warning = true;
    warned.changes = {kChange};
    warned.Run();

    for (const OwedCase& c : cases) {
        SCOPED_TRACE(c.what);
        Loop loop;
        loop.warning = c.warning;
        loop.changes = c.later;
        loop.changes.push_back(kChange);
        loop.Run();

        const auto one = FromCreation(Windows((c.warning ? warned : reference).frames).at(0));
        const auto windows = Windows(loop.frames);
        ASSERT_EQ(windows.size(), c.created.size());
        for (std::size_t i = 0; i < windows.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(windows[i].front().ms, c.created[i]);
            EXPECT_EQ(FromCreation(windows[i]), one) << "every window keeps its full time";
        }
        EXPECT_EQ(loop.frames.back().kind, Kind::DestroyWindow);
        EXPECT_FALSE(loop.state.owed);
        EXPECT_EQ(loop.state.phase, CyclePhase::Idle);
    }
}

struct QuietCase {
    const char* what;
    std::vector<std::pair<Ms, Ms>> quiet;
    std::vector<Ms> changes;
    std::vector<Ms> created;  // when each window came
    std::vector<Ms> asks = {};
    std::function<bool(Ms)> due = [](Ms) { return false; };
};

// While the desktop is quiet a change is owed and its window waits; the end of the quiet
// brings one window for all that waited. A window already up keeps its time, and a
// notification with the payment warning due never waits.
TEST(NotificationSchedule, ChangesWhileQuietWaitForItsEndAsOne) {
    const auto always = [](Ms) { return true; };
    // With the warning due, a change shows at 5000 within the quiet, and the owed one follows when
    // the first has run its 3000 + 3000 + 300 ms, at 11300. In the last row the warning is due
    // from 25000, but nothing wakes the loop then: the ask at 20000 finds it not due, and the one
    // at 30000 brings the window.
    const QuietCase cases[] = {
        {"quiet without changes", {{4000, 9000}}, {}, {}},
        {"a change while quiet", {{4000, 9000}}, {5000}, {9000}},
        {"several while quiet give one", {{4000, 9000}}, {5000, 6000, 8999}, {9000}},
        {"a change as the quiet ends", {{4000, 9000}}, {9000}, {9000}},
        {"quiet told again changes nothing", {{4000, 9000}}, {5000}, {9000}, {6000, 7000}},
        {"quiet from the start", {{0, 9000}}, {5000}, {9000}},
        {"two spans of quiet", {{4000, 9000}, {9000, 12000}}, {5000}, {12000}},
        {"a change after the quiet", {{4000, 9000}}, {10000}, {10000}},
        {"quiet begins under a window: it keeps its time, the owed one waits",
         {{6500, 20000}},
         {5000, 6000},
         {5000, 20000}},
        {"quiet begins and ends under a window: the owed one at once after it",
         {{6000, 7000}},
         {5000, 6500},
         {5000, 8300}},
        {"the quiet ends under the window that it brought",
         {{4000, 9000}},
         {5000, 10000},
         {9000, 12300}},
        {"quiet that never ends", {{4000, kNever}}, {5000, 6000}, {}},
        {"the warning due does not wait", {{4000, kNever}}, {5000}, {5000}, {}, always},
        {"the warning due for the owed one: at once after the window",
         {{4000, kNever}},
         {5000, 6000},
         {5000, 11300},
         {},
         always},
        {"the warning coming due while waiting: at the next ask",
         {{4000, kNever}},
         {5000},
         {30000},
         {20000, 30000},
         [](Ms t) { return t >= 25000; }},
    };
    for (const QuietCase& c : cases) {
        SCOPED_TRACE(c.what);
        Loop loop;
        loop.quiet = c.quiet;
        loop.changes = c.changes;
        loop.asks = c.asks;
        loop.due = c.due;
        loop.Run();
        std::vector<Ms> created;
        for (const auto& window : Windows(loop.frames)) created.push_back(window.front().ms);
        EXPECT_EQ(created, c.created);
        // True just for the row whose quiet never ends and whose warning is not due: the end at
        // kNever is not told, no deadline is left, and Run returns with the changes of 5000 and
        // 6000 still owed. A row without changes owes nothing.
        EXPECT_EQ(loop.state.owed, c.created.empty() && !c.changes.empty())
            << "a notification still owed only while the quiet lasts";
        if (!loop.frames.empty() && !created.empty()) {
            EXPECT_EQ(loop.frames.back().kind, Kind::DestroyWindow) << "every window runs out";
        }
    }
}

struct LateCase {
    const char* what;
    std::map<int, Ms> late;  // by the number of the wake, counted from 0 (the splash's)
    std::vector<Ms> strays;
    std::vector<Frame> frames;  // after the window's creation at 5000
};

// Wake 1 ends the shown time, 2 the warning, and from 3 on each is a slide step. Each deadline
// counts from the moment the step before it was really done: with wake 4 late by 250, 570 comes at
// 11200 + 250 = 11450 and the end at 11550, and no top is skipped to catch up.
TEST(NotificationSchedule, ALateWakeDelaysWhatFollowsAndShortensNothing) {
    const LateCase cases[] = {
        {"on time",
         {},
         {},
         {{8000, Kind::ShowWarning},
          {11000, Kind::HideWarning},
          {11000, Kind::MoveTo, 427},
          {11100, Kind::MoveTo, 493},
          {11200, Kind::MoveTo, 570},
          {11300, Kind::DestroyWindow}}},
        {"the end of the first 3 s",
         {{1, 40}},
         {},
         {{8040, Kind::ShowWarning},
          {11040, Kind::HideWarning},
          {11040, Kind::MoveTo, 427},
          {11140, Kind::MoveTo, 493},
          {11240, Kind::MoveTo, 570},
          {11340, Kind::DestroyWindow}}},
        {"the end of the warning",
         {{2, 1000}},
         {},
         {{8000, Kind::ShowWarning},
          {12000, Kind::HideWarning},
          {12000, Kind::MoveTo, 427},
          {12100, Kind::MoveTo, 493},
          {12200, Kind::MoveTo, 570},
          {12300, Kind::DestroyWindow}}},
        {"one slide step by more than a step",
         {{4, 250}},
         {},
         {{8000, Kind::ShowWarning},
          {11000, Kind::HideWarning},
          {11000, Kind::MoveTo, 427},
          {11100, Kind::MoveTo, 493},
          {11450, Kind::MoveTo, 570},
          {11550, Kind::DestroyWindow}}},
        {"every wake",
         {{1, 30}, {2, 30}, {3, 30}, {4, 30}, {5, 30}},
         {},
         {{8030, Kind::ShowWarning},
          {11060, Kind::HideWarning},
          {11060, Kind::MoveTo, 427},
          {11190, Kind::MoveTo, 493},
          {11320, Kind::MoveTo, 570},
          {11450, Kind::DestroyWindow}}},
        {"wakes before the deadline",
         {},
         {7999, 10999, 11050, 11199, 11299},
         {{8000, Kind::ShowWarning},
          {11000, Kind::HideWarning},
          {11000, Kind::MoveTo, 427},
          {11100, Kind::MoveTo, 493},
          {11200, Kind::MoveTo, 570},
          {11300, Kind::DestroyWindow}}},
    };
    for (const LateCase& c : cases) {
        SCOPED_TRACE(c.what);
        Loop loop;
        loop.warning = true;
        loop.changes = {kChange};
        loop.strays = c.strays;
        loop.late = [&](int wake) {
            const auto it = c.late.find(wake);
            return it == c.late.end() ? Ms{0} : it->second;
        };
        loop.Run();
        const auto windows = Windows(loop.frames);
        ASSERT_EQ(windows.size(), 1u);
        EXPECT_EQ(windows[0].front(), (Frame{kChange, Kind::CreateWindow}));
        EXPECT_EQ(std::vector<Frame>(windows[0].begin() + 1, windows[0].end()), c.frames);
    }
}

struct HeightCase {
    const char* what;
    std::function<std::int32_t(Ms)> height;  // by time; the slide starts at 8000
    std::vector<std::int32_t> tops;          // empty: as today's loop makes them
    // 0 in a row means it is worked out from the number of tops.
    Ms gone;                                 // when the window goes
};

// The height is asked afresh at each step, so a window can be past the edge before it moves. On a
// screen cut to 400 at 6000, a window placed at 427 goes at 8000 without a move; cut to 300 after
// 8000, it makes its first move and goes at 8100. On a screen that grows, the slide runs on to the
// new height.
TEST(NotificationSchedule, ScreenHeightChangingMidSlide) {
    const HeightCase cases[] = {
        {"shrinks below the window", [](Ms t) { return t <= 8000 ? 640 : 300; }, {427}, 8100},
        {"shrinks under the shown window", [](Ms t) { return t < 6000 ? 640 : 400; }, {}, 8000},
        {"falls to zero", [](Ms t) { return t <= 8100 ? 640 : 0; }, {427, 493}, 8200},
        {"grows after the first step",
         [](Ms t) { return t <= 8000 ? 640 : 1200; },
         {427, 462, 500, 541, 586, 634, 686, 743, 804, 871, 943, 1021, 1106, 1198},
         8000 + 14 * kSlideStepMs},
        {"grows as it slides",
         [](Ms t) { return static_cast<std::int32_t>(t < 8000 ? 640 : 640 + (t - 8000) / 10); },
         {},
         0},
        {"window placed at the very top", [](Ms t) { return t < 8000 ? 2 : 2000; }, {}, 0},
    };
    for (const HeightCase& c : cases) {
        SCOPED_TRACE(c.what);
        Loop loop;
        loop.height = c.height;
        loop.changes = {kChange};
        loop.Run();

        const std::int32_t placed = c.height(kChange) - c.height(kChange) / 3;
        const auto today = TodaysSlide(placed, kChange + kShownMs, c.height);
        if (!c.tops.empty()) {
            EXPECT_EQ(today, c.tops);
        }
        EXPECT_EQ(loop.Tops(), today);
        // Each top takes one step of time and DestroyWindow comes a step after the last, so no
        // tops gives 8000 and two give 8200.
        const Ms gone = c.gone != 0
                            ? c.gone
                            : kChange + kShownMs + static_cast<Ms>(today.size()) * kSlideStepMs;
        EXPECT_EQ(loop.frames.back(), (Frame{gone, Kind::DestroyWindow}));
        EXPECT_EQ(loop.state.phase, CyclePhase::Idle);
    }
}

}  // namespace
}  // namespace ledgerix
