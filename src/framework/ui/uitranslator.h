#pragma once

#include <string>

// The names user-interface files give alignments, anchor edges, widget states
// and focus policies, turned into the Fw enumerations. None fails: a name that
// matches nothing gives the neutral value (no alignment, no edge,
// Fw::InvalidState, no automatic focus) and the caller decides what it means.
int translateAlignment(std::string alignment);
int translateAnchorEdge(std::string anchorEdge);
int translateState(std::string state);
int translateAutoFocusPolicy(std::string policy);
