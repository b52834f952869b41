// Which tool ends which: cut mode, the text tool and a flyout each end their group of tools, and
// the toggles switch their own tool.
#include "sheet/interaction/tool_modes.h"

#include <gtest/gtest.h>

using namespace cv;

namespace {

// Owns one controller of each kind, so a test can start tools directly, call the shared functions
// on them and read back the result with onOf. A new controller has to be added to controllers(),
// allOn() and On together, or the tests pass over it.
struct Tools {
    VoltaModeController volta;
    SectionModeController section;
    MarkerPlaceController marker;
    CutModeController cut;
    TextToolController text;
    NoteEditModeController noteEdit;

    // The pointers lead into this object, so the result must not outlive it, and their order has
    // to match the member order of ToolControllers.
    ToolControllers controllers() { return {&volta, &section, &marker, &cut, &text, &noteEdit}; }
    // Starts every tool on its own controller, past endToolsFor, so all six are on at once and
    // whatever is off afterwards was ended by the call under test.
    void allOn() {
        volta.activate();
        section.activate(QStringLiteral("A"));
        marker.activate(MarkerKind::segno);
        cut.setActive(true);
        text.activate();
        noteEdit.activate();
    }
};

struct On {
    bool volta, section, marker, cut, text, noteEdit;
    friend bool operator==(const On&, const On&) = default;
};

// The volta tool counts as on in any state but idle; section and marker count only while placing.
On onOf(const Tools& t) {
    return {t.volta.state() != VoltaModeState::idle,
            t.section.state() == SectionModeState::placing,
            t.marker.state() == MarkerPlaceState::placing,
            t.cut.active(),
            t.text.active(),
            t.noteEdit.active()};
}

std::ostream& operator<<(std::ostream& os, const On& o) {
    return os << "volta=" << o.volta << " section=" << o.section << " marker=" << o.marker << " cut=" << o.cut
              << " text=" << o.text << " noteEdit=" << o.noteEdit;
}

} // namespace

TEST(ToolExclusivity, WhatEachStartLeavesOn) {
    struct Case {
        const char* name;
        ToolStart start;
        On left;
    };
    // The flags follow the member order of On. Note edit mode, the last flag, survives the text
    // tool and a flyout but not cut mode.
    const Case cases[] = {
        {"cut mode", ToolStart::cut, {false, false, false, true, false, false}},
        {"text tool", ToolStart::text, {false, false, false, false, true, true}},
        {"a flyout", ToolStart::modal, {false, false, false, false, false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tools t;
        t.allOn();
        endToolsFor(c.start, t.controllers());
        EXPECT_EQ(onOf(t), c.left);
    }
}

TEST(ToolExclusivity, TogglingCutModeEndsTheOthersAndNotesOnce) {
    Tools t;
    t.volta.activate();
    t.noteEdit.activate();
    int cutChanges = 0;
    // Connected after the setup, so the counter sees only what the toggle causes.
    QObject::connect(&t.cut, &RequestBus::changed, [&] { ++cutChanges; });
    toggleCutMode(t.controllers());
    EXPECT_EQ(onOf(t), (On{false, false, false, true, false, false}));
    EXPECT_EQ(cutChanges, 1);
    // The volta tool starts while cut mode is still on, so the second toggle would show it if
    // turning cut mode off ended other tools.
    t.volta.activate();
    toggleCutMode(t.controllers());
    // Turning it off ends nothing else.
    EXPECT_EQ(onOf(t), (On{true, false, false, false, false, false}));
}

TEST(ToolExclusivity, TogglingTheTextToolKeepsNoteEditMode) {
    Tools t;
    t.cut.setActive(true);
    t.marker.activate(MarkerKind::coda);
    t.noteEdit.activate();
    toggleTextTool(t.controllers());
    EXPECT_EQ(onOf(t), (On{false, false, false, false, true, true}));
    toggleTextTool(t.controllers());
    EXPECT_EQ(onOf(t), (On{false, false, false, false, false, true}));
}

TEST(ToolExclusivity, MissingControllersAreLeftOut) {
    Tools t;
    t.text.activate();
    // The controllers not named here stay unset; the toggle has to pass over them and still end
    // the text tool.
    ToolControllers some{.cut = &t.cut, .text = &t.text};
    toggleCutMode(some);
    EXPECT_TRUE(t.cut.active());
    EXPECT_FALSE(t.text.active());
    toggleCutMode({});
    toggleTextTool({});
}
