/*
 * Turns the words that user-interface files use for alignments, anchor edges, widget states and
 * focus policies into Fw enumeration values. Each public function takes its name by value,
 * normalises that copy and hands it to lookUp with the table for its kind and the value to return
 * when nothing matches. The tables hold lowercase names only, so normalising has to come before
 * the search.
 */
#include "uitranslator.h"

#include <framework/stdext/fwenums.h>
#include <framework/stdext/string.h>

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

namespace {

using Entry = std::pair<std::string_view, int>;

// Keys are single words because withoutBlanks has already joined "Top Left" into "topleft"; a key
// with a blank or a capital in it would never match.
constexpr std::array AlignmentNames{
    Entry{"topleft", Fw::AlignTopLeft},       Entry{"topright", Fw::AlignTopRight},
    Entry{"bottomleft", Fw::AlignBottomLeft}, Entry{"bottomright", Fw::AlignBottomRight},
    Entry{"left", Fw::AlignLeftCenter},       Entry{"right", Fw::AlignRightCenter},
    Entry{"top", Fw::AlignTopCenter},         Entry{"bottom", Fw::AlignBottomCenter},
    Entry{"center", Fw::AlignCenter},
};

constexpr std::array AnchorEdgeNames{
    Entry{"left", Fw::AnchorLeft},
    Entry{"right", Fw::AnchorRight},
    Entry{"top", Fw::AnchorTop},
    Entry{"bottom", Fw::AnchorBottom},
    Entry{"horizontalcenter", Fw::AnchorHorizontalCenter},
    Entry{"verticalcenter", Fw::AnchorVerticalCenter},
};

constexpr std::array StateNames{
    Entry{"active", Fw::ActiveState},   Entry{"focus", Fw::FocusState},         Entry{"hover", Fw::HoverState},
    Entry{"pressed", Fw::PressedState}, Entry{"checked", Fw::CheckedState},     Entry{"disabled", Fw::DisabledState},
    Entry{"on", Fw::OnState},           Entry{"first", Fw::FirstState},         Entry{"middle", Fw::MiddleState},
    Entry{"last", Fw::LastState},       Entry{"alternate", Fw::AlternateState}, Entry{"dragging", Fw::DraggingState},
    Entry{"hidden", Fw::HiddenState},
};

// AutoFocusNone has no word of its own: a name other than these two, "none" included, comes out as
// it.
constexpr std::array AutoFocusNames{
    Entry{"first", Fw::AutoFocusFirst},
    Entry{"last", Fw::AutoFocusLast},
};

template<std::size_t N> int lookUp(const std::array<Entry, N>& table, const std::string& name, int otherwise)
{
    for (const Entry& entry : table) {
        if (entry.first == name)
            return entry.second;
    }
    return otherwise;
}

// Alignments and edges are written in one word or two ("Top Left",
// "horizontal center"): only blanks go, so a tab still spoils the name.
std::string withoutBlanks(std::string name)
{
    stdext::tolower(name);
    std::erase(name, ' ');
    return name;
}

// Only the ends are cleaned here, so " Hover " becomes "hover" while "ho ver" keeps its blank and
// matches nothing.
std::string trimmed(std::string name)
{
    stdext::tolower(name);
    stdext::trim(name);
    return name;
}

} // namespace

int translateAlignment(std::string alignment)
{
    return lookUp(AlignmentNames, withoutBlanks(std::move(alignment)), Fw::AlignNone);
}

int translateAnchorEdge(std::string anchorEdge)
{
    return lookUp(AnchorEdgeNames, withoutBlanks(std::move(anchorEdge)), Fw::AnchorNone);
}

int translateState(std::string state)
{
    return lookUp(StateNames, trimmed(std::move(state)), Fw::InvalidState);
}

int translateAutoFocusPolicy(std::string policy)
{
    return lookUp(AutoFocusNames, trimmed(std::move(policy)), Fw::AutoFocusNone);
}
