#include "netiocontext.h"

boost::asio::io_context g_netIoContext;
