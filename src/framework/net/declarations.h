/*
 * Forward declares the network classes and names a counted pointer type for each, so that headers
 * can refer to them without including their definitions.
 */
#pragma once

#include <framework/stdext/shared_object.h>

class Connection;
class InputMessage;
class OutputMessage;
class Protocol;
class Server;
class ProtocolHttp;

typedef stdext::shared_object_ptr<Connection> ConnectionPtr;
typedef stdext::shared_object_ptr<InputMessage> InputMessagePtr;
typedef stdext::shared_object_ptr<OutputMessage> OutputMessagePtr;
typedef stdext::shared_object_ptr<Protocol> ProtocolPtr;
typedef stdext::shared_object_ptr<Server> ServerPtr;
typedef stdext::shared_object_ptr<ProtocolHttp> ProtocolHttpPtr;
