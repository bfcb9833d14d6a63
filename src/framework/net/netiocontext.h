#pragma once

#include <boost/asio/io_context.hpp>

// The main thread's network I/O service: the application polls it twice per
// loop turn, so every completion handler runs on the main thread. Other
// threads hand work to the main thread by posting into it.
extern boost::asio::io_context g_netIoContext;
