#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

// A scripted FTP server on 127.0.0.1 for the cases real servers never produce. It runs its
// script on a thread of its own for one client and records every line the client sends.
// Every wait has a time limit, so a client fault fails the test instead of hanging it.
class FakeFtpServer
{
public:
    class Session;
    using Script = std::function<void(Session&)>;

    explicit FakeFtpServer(Script script);
    ~FakeFtpServer();
    FakeFtpServer(const FakeFtpServer&) = delete;
    FakeFtpServer& operator=(const FakeFtpServer&) = delete;

    std::uint16_t port() const { return m_port; }
    // Waits for the script to end and gives the lines received, without CR LF.
    std::vector<std::string> received();
    std::string failure(); // what went wrong inside the script, if anything

    class Session
    {
    public:
        void send(const std::string& text);                               // raw bytes on the control connection
        std::string readLine();                                           // next command; empty when the client closed
        void expect(const std::string& prefix, const std::string& reply); // read a command, send reply
        void closeControl();
        // Passive data connection: listens, answers PASV with its address, accepts later.
        // host: the address the reply names, in the reply's comma form.
        void answerPasv(bool parentheses = true, const std::string& host = "127,0,0,1");
        // Active data connection: connects to the address of the last PORT command.
        void connectToPort();
        void acceptData();
        void sendData(const std::string& bytes);
        void closeData();
        void resetData(); // closes with RST
        void resetControl();
        // Hostile servers. Each stops quietly when the client goes away.
        // Sends chunk again and again, up to total bytes, on the control or data connection.
        void flood(const std::string& chunk, std::size_t total, bool onData = false);
        // Sends the bytes one at a time, a pause between them.
        void trickle(const std::string& bytes, int pauseMs);
        // Answers PASV with a port of the caller's choosing, where nothing of this server listens.
        void answerPasvWith(std::uint16_t port);
        // Waits until the client closes the control connection.
        void waitForClose();

    private:
        friend class FakeFtpServer;
        int m_control = -1;
        int m_dataListener = -1;
        int m_data = -1;
        std::string m_pending;
        std::string m_lastPort;
        FakeFtpServer* m_server = nullptr;
    };

private:
    void run();

    Script m_script;
    int m_listener = -1;
    std::uint16_t m_port = 0;
    std::thread m_thread;
    std::mutex m_mutex;
    std::vector<std::string> m_received;
    std::string m_failure;
};

// Data of a given size whose bytes depend on their position, so shifts and losses show.
std::string patternBytes(std::size_t size);

} // namespace testsupport
