// Received bytes moved into a pipe and taken out again, over a real loopback connection.
#include "platform/net/Socket.h"

#include <gtest/gtest.h>

#include <string>

using namespace platform::net;

namespace {

// A connected pair on 127.0.0.1: sender is the connecting side, receiver the accepted one.
struct LoopbackPair
{
    TcpSocket sender;
    TcpSocket receiver;

    // Binding port 0 lets the system pick a free port, which localEndpoint reads back. The connect
    // completes from the backlog before accept hands the accepted side to receiver. EXPECT is
    // used, not ASSERT, because a constructor cannot return early.
    LoopbackPair()
    {
        TcpSocket listener;
        EXPECT_EQ(listener.open(), 0);
        EXPECT_EQ(listener.bind("127.0.0.1", 0), 0);
        EXPECT_EQ(listener.listen(1), 0);
        EXPECT_EQ(sender.open(), 0);
        EXPECT_EQ(sender.connect("127.0.0.1", listener.localEndpoint().port), 0);
        EXPECT_EQ(listener.accept(receiver), 0);
    }

    void send(const std::string& data)
    {
        std::size_t sent = 0;
        // ASSERT works here because the method returns void; a short send fails the test instead
        // of being retried.
        ASSERT_EQ(sender.send(data.data(), data.size(), sent), 0);
        ASSERT_EQ(sent, data.size());
    }
};

TEST(SplicePipe, CarriesBytesThenThePeersClose)
{
    LoopbackPair pair;
    SplicePipe pipe;
    ASSERT_TRUE(pipe.open(1024 * 1024));
    // Only a floor of 4096 bytes is checked, so a smaller granted size than the one requested
    // still passes.
    EXPECT_GE(pipe.capacity(), 4096u);

    std::size_t moved = 0;
    using namespace std::string_literals;
    const std::string data = "RAR bytes\0\r\n and more"s; // a NUL and line ends pass unchanged
    pair.send(data);
    bool ready = false;
    ASSERT_EQ(pair.receiver.waitReadable(5000, ready), 0);
    ASSERT_TRUE(ready);
    ASSERT_EQ(pair.receiver.spliceToPipe(pipe, pipe.capacity(), moved), 0);
    ASSERT_EQ(moved, data.size());
    std::string out(moved, '\0');
    EXPECT_EQ(pipe.drain(out.data(), out.size()), 0);
    EXPECT_EQ(out, data);

    pair.sender.close();
    ASSERT_EQ(pair.receiver.waitReadable(5000, ready), 0);
    // With the peer closed and nothing buffered, the splice succeeds with zero bytes moved, which
    // marks end of stream.
    EXPECT_EQ(pair.receiver.spliceToPipe(pipe, pipe.capacity(), moved), 0);
    EXPECT_EQ(moved, 0u);
}

TEST(SplicePipe, MovedPipeKeepsItsEndsAndTheOldOneHasNone)
{
    SplicePipe first;
    ASSERT_TRUE(first.open(65536));
    const int readEnd = first.readEnd();
    SplicePipe second(std::move(first));
    EXPECT_EQ(second.readEnd(), readEnd);
    // The moved-from pipe keeps no ends and no capacity, and close on the new pipe resets its ends
    // to -1.
    EXPECT_EQ(first.readEnd(), -1);
    EXPECT_EQ(first.capacity(), 0u);
    second.close();
    EXPECT_EQ(second.writeEnd(), -1);
}

} // namespace
