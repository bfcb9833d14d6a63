// The names of alignments, anchor edges, states and focus policies: one
// table of names to values, unknown and badly spaced names included.
#include <framework/ui/uitranslator.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Four translators run through one table of names. Alignments, edges and focus policies give 0 for
// a name they don't know, while states give -1.
TEST(UiTranslator, NamesGiveTheirValuesAndAnythingElseTheNeutralOne)
{
    using Translate = std::function<int(std::string)>;
    // The wrapper turns the differing enum results into int, so that one table can hold the rows
    // of four functions.
    const Translate alignment = translateAlignment, edge = translateAnchorEdge, state = translateState,
                    focus = translateAutoFocusPolicy;
    struct Case
    {
        const char* what;
        Translate translate;
        std::string name;
        int value;
    };
    // The state values are powers of two, from 1 for active to 4096 for hidden, so several fit
    // into one mask. Blanks are treated differently: " Bottom Right " is still 10 and "horizontal
    // center" still 6, but a tab between the words gives 0. A state may have blanks around it, but
    // " hover " gives 4 where "ho ver" gives -1. Capitals make no difference in the rows that use
    // them.
    const std::vector<Case> cases{
        {"alignment", alignment, "topleft", 5},
        {"alignment", alignment, "topright", 6},
        {"alignment", alignment, "bottomleft", 9},
        {"alignment", alignment, "bottomright", 10},
        {"alignment", alignment, "left", 33},
        {"alignment", alignment, "right", 34},
        {"alignment", alignment, "top", 20},
        {"alignment", alignment, "bottom", 24},
        {"alignment", alignment, "center", 48},
        {"alignment in two words, capitals and blanks around", alignment, " Bottom Right ", 10},
        {"alignment with a tab between the words", alignment, "top\tleft", 0},
        {"unknown alignment", alignment, "middle", 0},
        {"empty alignment", alignment, "", 0},
        {"edge", edge, "left", 3},
        {"edge", edge, "right", 4},
        {"edge", edge, "top", 1},
        {"edge", edge, "bottom", 2},
        {"edge", edge, "verticalCenter", 5},
        {"edge with capitals", edge, "HorizontalCenter", 6},
        {"edge in two words", edge, "horizontal center", 6},
        {"no edge", edge, "none", 0},
        {"state", state, "active", 1},
        {"state", state, "focus", 2},
        {"state with blanks around", state, " hover ", 4},
        {"state", state, "pressed", 8},
        {"state", state, "disabled", 16},
        {"state", state, "checked", 32},
        {"state", state, "on", 64},
        {"state", state, "first", 128},
        {"state", state, "middle", 256},
        {"state", state, "last", 512},
        {"state", state, "alternate", 1024},
        {"state", state, "dragging", 2048},
        {"state in capitals", state, "HIDDEN", 4096},
        {"state with a blank inside", state, "ho ver", -1},
        {"empty state", state, "", -1},
        {"unknown state", state, "selected", -1},
        {"focus policy", focus, "first", 1},
        {"focus policy in capitals", focus, "LAST", 2},
        {"no focus policy", focus, "none", 0},
    };
    for (const Case& c : cases) {
        // Many rows share the same description, so the name is added to tell them apart; the
        // quotes make blanks at its ends and an empty name visible.
        SCOPED_TRACE(std::string(c.what) + " '" + c.name + "'");
        std::string name = c.name;
        EXPECT_EQ(c.translate(name), c.value);
        EXPECT_EQ(name, c.name);
    }
}

} // namespace
