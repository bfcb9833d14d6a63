/*
 * Drives the scripted network classes against real programs: nc and curl connect to a Lua server,
 * and ProtocolHttp talks to Python's HTTP server or to a plain local socket. Scripts record what
 * their callbacks receive in global tables, and the tests read those back with evalLua. The
 * outside programs block until they are answered, so they run on other threads or in other
 * processes while the test thread polls for the result. What a script has recorded can be checked
 * only once pollUntil has seen it arrive.
 */
#include "support/net/nettesting.h"

#include "support/capture.h"
#include "support/tempdir.h"

#include <framework/luaengine/luainterface.h>
#include <framework/net/netiocontext.h>

#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <boost/format.hpp>

#include <fstream>
#include <future>

// Each acceptNext serves one client, and the script calls it once, so a test that expects more
// clients has to call it again.
class ServerTest : public NetTest
{
protected:
    // A server script that hands each accepted connection to a protocol,
    // which echoes every frame back with "re:" in front.
    void startEchoServer(uint16 port)
    {
        // An accept is recorded before its code is looked at, so failed ones are counted as well.
        // The protocol is kept in the same entry, where a test can reach it to disconnect it. Each
        // connection gets one answer: the protocol disconnects right after sending its reply.
        runLua((boost::format(R"(
            accepts = {}
            server = Server.create(%d)
            server.onAccept = function(self, connection, message, code)
                table.insert(accepts, { connection = connection, message = message, code = code })
                if code ~= 0 then return end
                local protocol = Protocol.create()
                accepts[#accepts].protocol = protocol
                protocol:setConnection(connection)
                protocol.onRecv = function(self, input)
                    local reply = OutputMessage.create()
                    reply:addString('re:' .. input:getString())
                    self:send(reply)
                    self:disconnect()
                end
                protocol:recv()
            end
            server:acceptNext())") %
                port)
                   .str());
    }
    int accepts() { return evalLua<int>("#accepts"); }
};

TEST_F(ServerTest, AcceptsNcAndAnswersItsFrame)
{
    const uint16 port = unusedPort();
    startEchoServer(port);
    ASSERT_TRUE(evalLua<bool>("server:isOpen()"));

    // nc sends a frame holding the string "ping" and prints what comes back.
    auto reply = std::async(std::launch::async, [port] {
        // The first two bytes give the frame's size, 6: a string length of 4 in two bytes, then
        // "ping". With -N, nc shuts down its sending side once the input ends.
        return commandOutput(
            (boost::format("printf '\\006\\000\\004\\000ping' | nc -N 127.0.0.1 %d | od -An -c") % port).str());
    });
    ASSERT_TRUE(pollUntil([&] { return reply.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    std::string text = reply.get();
    std::erase(text, ' ');
    std::erase(text, '\n');
    // od shows 9 as \t and 7 as \a: a frame of 9 bytes holding the 7 characters of "re:ping"
    // behind their 2-byte length.
    EXPECT_EQ(text, "\\t\\0\\a\\0re:ping");
    EXPECT_EQ(accepts(), 1);
    EXPECT_EQ(evalLua<int>("accepts[1].code"), 0);
    EXPECT_EQ(evalLua<int>("accepts[1].connection:getIp() % 256"), 0);
    runLua("server:close(); server = nil; accepts = nil");
}

TEST_F(ServerTest, AcceptsCurlOnePerCallAndReportsTheAbortedAccept)
{
    const uint16 port = unusedPort();
    startEchoServer(port);
    // Two accepts pending: each client gets a connection of its own.
    runLua("server:acceptNext()");
    // The doubled %% reaches curl as a single % after formatting, and "; true" hides curl's
    // failing exit status. Taken as a frame size, the "GE" of its request is 0x4547 = 17735, far
    // more than curl sends.
    auto curl = [port] {
        return std::async(std::launch::async, [port] {
            return commandOutput((boost::format("curl -s -m 5 -o /dev/null -w '%%{http_code}' http://127.0.0.1:%d/ "
                                                "; true") %
                                  port)
                                     .str());
        });
    };
    auto first = curl();
    auto second = curl();
    ASSERT_TRUE(pollUntil([&] { return accepts() == 2; }));
    // rawequal compares the objects themselves and bypasses any __eq metamethod.
    EXPECT_FALSE(evalLua<bool>("rawequal(accepts[1].connection, accepts[2].connection)"));
    EXPECT_EQ(evalLua<int>("accepts[1].connection:getIp()"), 0x0100007F);
    // curl's request is no frame the protocol can use; closing answers it with nothing.
    runLua("for _, accept in ipairs(accepts) do accept.protocol:disconnect() end");
    ASSERT_TRUE(pollUntil([&] {
        return first.wait_for(std::chrono::seconds(0)) == std::future_status::ready &&
               second.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    }));
    // curl prints 000 when no HTTP response came at all.
    EXPECT_EQ(first.get(), "000");
    EXPECT_EQ(second.get(), "000");

    // A pending accept ends with the close, and still reaches the script.
    runLua("server:acceptNext(); server:close()");
    ASSERT_TRUE(pollUntil([&] { return accepts() == 3; }));
    // The script returns early on this code, so the third entry has a connection result but no
    // protocol.
    EXPECT_EQ(evalLua<int>("accepts[3].code"),
              boost::system::error_code(boost::asio::error::operation_aborted).value());
    EXPECT_FALSE(evalLua<bool>("server:isOpen()"));
    runLua("server = nil; accepts = nil");
}

TEST_F(ServerTest, APortThatCannotBeBoundGivesNil)
{
    // Must stay in scope while the server is created, since it is what keeps the port taken.
    LocalPeer taken;
    // LocalPeer listens on 127.0.0.1; the server wants every interface of the same port.
    runLua((boost::format("server = Server.create(%d)") % taken.port()).str());
    EXPECT_TRUE(evalLua<bool>("server == nil"));
    ASSERT_TRUE(pollUntil([&] { return logged("Failed to initialize server: bind"); }));
}

class ProtocolHttpTest : public NetTest
{
};

// The file holds one delimiter in its middle, so the response splits into the headers, "first" and
// a rest that has no delimiter. Python is given port 0 to get a free one and prints it flushed, as
// piped output would otherwise sit in its buffer.
TEST_F(ProtocolHttpTest, DeliversOneHeaderBlockPerRecvFromHttpServer)
{
    TempDir dir;
    std::ofstream(dir.file("page.txt"), std::ios::binary) << "first\r\n\r\nsecond";
    // Python's own HTTP server, serving that one request.
    PeerProcess server("python3 -c \"import functools, http.server, sys; "
                       "handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=sys.argv[1]); "
                       "s = http.server.HTTPServer(('127.0.0.1', 0), handler); "
                       "print('port', s.server_address[1], flush=True); s.handle_request()\" " +
                       dir.path().string() + " 2>/dev/null");

    // Were this text sent after all, it would stand in front of the request line and the 200 below
    // would not come.
    runLua("http = ProtocolHttp.create(); http:send('ignored before connect')");
    runLua((boost::format(R"(
        texts = {}; errors = {}
        http.onConnect = function(self)
            self:send('GET /page.txt HTTP/1.0\r\n')
            self:send('Host: 127.0.0.1\r\n\r\n')
            self:recv()
        end
        http.onRecv = function(self, text) table.insert(texts, text) end
        http.onError = function(self, message, code) table.insert(errors, code) end
        http:connect('127.0.0.1', %d))") %
            server.port())
               .str());
    ASSERT_TRUE(pollUntil([&] { return evalLua<int>("#texts") == 1; }));
    const std::string head = evalLua<std::string>("texts[1]");
    EXPECT_EQ(head.rfind("HTTP/1.0 200 OK\r\n", 0), 0u) << head;
    // The first blank line is also the end of the text, so nothing of the body was delivered along
    // with the headers.
    EXPECT_EQ(head.find("\r\n\r\n"), head.size() - 4) << head;

    // The body stayed buffered: the next block is its first part.
    runLua("http:recv()");
    ASSERT_TRUE(pollUntil([&] { return evalLua<int>("#texts") == 2; }));
    EXPECT_EQ(evalLua<std::string>("texts[2]"), "first\r\n\r\n");

    // The server closes before another delimiter: one error, then nothing.
    runLua("http:recv()");
    // "second" is still buffered at this point, but without a delimiter it is not handed to
    // onRecv; the script gets the end-of-file error instead.
    ASSERT_TRUE(pollUntil([&] { return evalLua<int>("#errors") == 1; }));
    EXPECT_EQ(evalLua<int>("errors[1]"), boost::system::error_code(boost::asio::error::eof).value());
    runLua("http:send('nowhere'); http:recv()");
    // Without a connection neither starts anything: a marker posted after
    // them is all that runs.
    bool marker = false;
    boost::asio::post(g_netIoContext, [&] { marker = true; });
    ASSERT_TRUE(pollUntil([&] { return marker; }));
    EXPECT_EQ(evalLua<int>("#errors"), 1);
    EXPECT_EQ(evalLua<int>("#texts"), 2);
    runLua("http = nil");
}

TEST_F(ProtocolHttpTest, ASecondRecvWhileOneIsPendingIsRefused)
{
    LocalPeer peer;
    runLua((boost::format(R"(
        texts = {}
        http = ProtocolHttp.create()
        http.onConnect = function(self) self:recv(); self:recv() end
        http.onRecv = function(self, text) table.insert(texts, text) end
        http:connect('127.0.0.1', %d))") %
            peer.port())
               .str());
    // Nothing is written until the refusal is logged, so the first read is certain to be still
    // waiting when the second is asked for.
    ASSERT_TRUE(pollUntil([&] { return peer.accepted() && logged("a read is already pending"); }));
    // Both blocks go out in one write, yet the refused recv was not queued: "two" is delivered
    // only after the recv below.
    boost::asio::write(peer.socket(), boost::asio::buffer(std::string("one\r\n\r\ntwo\r\n\r\n")));
    ASSERT_TRUE(pollUntil([&] { return evalLua<int>("#texts") == 1; }));
    runLua("http:recv()");
    ASSERT_TRUE(pollUntil([&] { return evalLua<int>("#texts") == 2; }));
    EXPECT_EQ(evalLua<std::string>("texts[1]"), "one\r\n\r\n");
    EXPECT_EQ(evalLua<std::string>("texts[2]"), "two\r\n\r\n");
    // Still one line, so the later recv was accepted once the first read had finished.
    EXPECT_EQ(countLogged("a read is already pending"), 1);
    runLua("http:disconnect(); http = nil");
}
