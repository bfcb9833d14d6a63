#pragma once

#include <optional>
#include <string>

#include <sys/types.h>

// Finds another program's top-level window on the X display by its window
// class (the class half of WM_CLASS), mapped or not, and tells which local
// process owns it (_NET_WM_PID, trusted only when WM_CLIENT_MACHINE names
// this host). Each call opens its own short connection; without a display
// nothing is found.
namespace X11WindowFinder {

struct Found
{
    std::optional<pid_t> pid; // empty when the owner is unknown or on another host
};

std::optional<Found> findByClass(const std::string& windowClass);

} // namespace X11WindowFinder
