/*
 * Makes the network classes and the proxy manager available to Lua. One function registers them
 * class by class, pairing the name a script uses with the C++ member that runs. Message, protocol
 * and server classes also get a static create, through which scripts obtain their objects, while
 * the proxy manager is bound as one existing global object. The names are strings, so the compiler
 * does not notice when a script and this table disagree.
 */
#include "netbindings.h"
#include "connection.h"
#include "inputmessage.h"
#include "outputmessage.h"
#include "protocol.h"
#include "protocolhttp.h"
#include "server.h"

#include <framework/luaengine/luabindings.h>
#include <framework/proxy/proxymanager.h>

// Must run before a script uses these names. A new method of a bound class stays unknown to
// scripts until it gets an entry here.
void registerNetBindings()
{
    // Has no create: a script gets a connection from elsewhere, such as getConnection of Protocol.
    // The result is 0 both on failure and for a peer without an IPv4 address.
    LuaClass<Connection>().method("getIp", &Connection::getIp);

    // getByte and getU8 are two names for one method. setReadPos takes an offset into the whole
    // buffer, so the first body byte is at 8, not 0. skipBytes may pass the end: after setBuffer
    // with 3 bytes, skipping 5 gives getUnreadSize -2 and eof true, and the next read throws. The
    // methods that the framing uses, such as appendBytes, are left out.
    LuaClass<InputMessage>()
        .staticFunction("create", [] { return stdext::make_shared_object<InputMessage>(); })
        .method("setBuffer", &InputMessage::setBuffer)
        .method("getBuffer", &InputMessage::getBuffer)
        .method("setReadPos", &InputMessage::setReadPos)
        .method("skipBytes", &InputMessage::skipBytes)
        .method("getU8", &InputMessage::getU8)
        .method("getByte", &InputMessage::getU8)
        .method("getU16", &InputMessage::getU16)
        .method("getU32", &InputMessage::getU32)
        .method("getU64", &InputMessage::getU64)
        .method("getI8", &InputMessage::getI8)
        .method("getI16", &InputMessage::getI16)
        .method("getI32", &InputMessage::getI32)
        .method("getI64", &InputMessage::getI64)
        .method("getDouble", &InputMessage::getDouble)
        .method("getString", &InputMessage::getString)
        .method("peekU8", &InputMessage::peekU8)
        .method("peekU16", &InputMessage::peekU16)
        .method("peekU32", &InputMessage::peekU32)
        .method("peekU64", &InputMessage::peekU64)
        .method("peekI8", &InputMessage::peekI8)
        .method("peekI16", &InputMessage::peekI16)
        .method("peekI32", &InputMessage::peekI32)
        .method("peekI64", &InputMessage::peekI64)
        .method("decryptRsa", &InputMessage::decryptRsa)
        .method("getReadSize", &InputMessage::getReadSize)
        .method("getUnreadSize", &InputMessage::getUnreadSize)
        .method("getMessageSize", &InputMessage::getMessageSize)
        .method("eof", &InputMessage::eof);

    // The write position and the message size are bound as separate pairs of getter and setter.
    LuaClass<OutputMessage>()
        .staticFunction("create", [] { return stdext::make_shared_object<OutputMessage>(); })
        .method("getBuffer", &OutputMessage::getBuffer)
        .method("reset", &OutputMessage::reset)
        .method("addU8", &OutputMessage::addU8)
        .method("addU16", &OutputMessage::addU16)
        .method("addU32", &OutputMessage::addU32)
        .method("addU64", &OutputMessage::addU64)
        .method("addString", &OutputMessage::addString)
        .method("addPaddingBytes", &OutputMessage::addPaddingBytes)
        .method("encryptRsa", &OutputMessage::encryptRsa)
        .method("getMessageSize", &OutputMessage::getMessageSize)
        .method("setMessageSize", &OutputMessage::setMessageSize)
        .method("getWritePos", &OutputMessage::getWritePos)
        .method("setWritePos", &OutputMessage::setWritePos);

    // create makes a plain Protocol.
    LuaClass<Protocol>()
        .staticFunction("create", [] { return stdext::make_shared_object<Protocol>(); })
        .method("connect", &Protocol::connect)
        .method("disconnect", &Protocol::disconnect)
        .method("isConnected", &Protocol::isConnected)
        .method("isConnecting", &Protocol::isConnecting)
        .method("getConnection", &Protocol::getConnection)
        .method("setConnection", &Protocol::setConnection)
        .method("send", &Protocol::send)
        .method("recv", &Protocol::recv)
        .method("setXteaKey", &Protocol::setXteaKey)
        .method("getXteaKey", &Protocol::getXteaKey)
        .method("generateXteaKey", &Protocol::generateXteaKey)
        .method("enableXteaEncryption", &Protocol::enableXteaEncryption)
        .method("enableChecksum", &Protocol::enableChecksum);

    // Uses the class's own create function instead of a lambda that makes the object here, so its
    // parameters are those of Server::create.
    LuaClass<Server>()
        .staticFunction("create", &Server::create)
        .method("close", &Server::close)
        .method("isOpen", &Server::isOpen)
        .method("acceptNext", &Server::acceptNext);

    LuaClass<ProtocolHttp>()
        .staticFunction("create", [] { return stdext::make_shared_object<ProtocolHttp>(); })
        .method("connect", &ProtocolHttp::connect)
        .method("disconnect", &ProtocolHttp::disconnect)
        .method("send", &ProtocolHttp::send)
        .method("recv", &ProtocolHttp::recv);

    // Bound by address: script calls act on the same g_proxy object that C++ code uses, so clear
    // or setMaxActiveProxies changes it for both.
    LuaSingleton("g_proxy", &g_proxy)
        .function("addProxy", &ProxyManager::addProxy)
        .function("addExtendedProxy", &ProxyManager::addExtendedProxy)
        .function("removeProxy", &ProxyManager::removeProxy)
        .function("removeExtendedProxy", &ProxyManager::removeExtendedProxy)
        .function("clear", &ProxyManager::clear)
        .function("setMaxActiveProxies", &ProxyManager::setMaxActiveProxies)
        .function("getProxies", &ProxyManager::getProxies)
        .function("getProxiesDebugInfo", &ProxyManager::getProxiesDebugInfo)
        .function("getPing", &ProxyManager::getPing);
}
