/*
 * Implements an FTP client on top of the buffered TCP connection. Connect reads the 220 greeting
 * and can log in and set the transfer type. Every command goes through SendCmd, whose
 * beforeCommand hook first reads any closing reply still owed by an earlier transfer. transfer
 * opens a passive or active data connection, sends an optional REST and then the command, streams
 * the data and reads the final reply. List and Get build on it: List collects text into a
 * size-bounded stream, and Get picks how the local file is written. m_closingReplyOwed is shared
 * by transfer, beforeCommand, Connect and Disconnect, and m_transferRunning stops SetTransferType
 * from sending TYPE during a transfer.
 */
#include "ftp/FtpClient.h"

#include "ftp/FtpErrors.h"

#include <algorithm>
#include <chrono>
#include <filesystem>

namespace ftp {

namespace {

// The preliminary replies accepted for a transfer command; the final reply is read only after the
// data has arrived.
const std::vector<int> kTransferStarted{125, 150, 154};

// The listing text as it arrives, refused as soon as it passes the client's limits, so an
// endless listing costs no more memory than the limit.
class ListingStream : public TMemoryStream
{
public:
    ListingStream(std::size_t maxBytes, std::size_t maxLines) : m_maxBytes(maxBytes), m_maxLines(maxLines) {}

    void Write(const char* data, std::size_t size) override
    {
        // The limit is checked against the room left rather than Position()+size, so a huge size
        // cannot overflow the sum. Example: with 16 MiB less 10 bytes already held, an 11-byte
        // block is refused.
        if (size > m_maxBytes - static_cast<std::size_t>(Position()))
            throw listingTooLarge(m_maxBytes, "bytes");
        // Lines ended by a lone CR are only counted once the text is split.
        m_lineFeeds += static_cast<std::size_t>(std::count(data, data + size, '\n'));
        // The count runs across all writes, so the limit holds for the whole listing and not for
        // one block.
        if (m_lineFeeds > m_maxLines)
            throw listingTooLarge(m_maxLines, "lines");
        TMemoryStream::Write(data, size);
    }

private:
    std::size_t m_maxBytes;
    std::size_t m_maxLines;
    std::size_t m_lineFeeds = 0;
};

} // namespace

void TFtpClient::Connect(bool autoLogin, int timeoutMs)
{
    if (Connected())
        throw EAlreadyConnected();
    try {
        TTcpClient::Connect(timeoutMs);
        // A fresh connection owes no closing reply from a transfer of an earlier session.
        m_closingReplyOwed = false;
        GetResponse({220});
        Greeting = LastReply;
        if (autoLogin) {
            Login();
            if (OnAfterClientLogin)
                OnAfterClientLogin(this);
            // Sends TYPE to match m_transferType, because SetTransferType sends TYPE only while
            // connected.
            SendCmd(m_transferType == ftBinary ? "TYPE I" : "TYPE A", 200);
            // A 500 reply means the server did not take SYST; any other accepted reply gives its
            // first text line as the description.
            if (SendCmd("SYST", {200, 215, 500}) == 500)
                SystemDescription = "Unknown";
            else
                SystemDescription = LastReply.Text.empty() ? std::string() : LastReply.Text[0];
            status(this, ftpReady, "Connection established");
        }
    } catch (...) {
        // Any failure, a refused login included, closes the connection before it is rethrown, so
        // the client is left unconnected.
        Disconnect();
        throw;
    }
}

void TFtpClient::Login()
{
    // A 230 reply to USER means the login is already done; only a 331 asks for PASS.
    if (SendCmd("USER " + Username, {230, 331}) == 331)
        SendCmd("PASS " + Password, 230);
    LoginReply = LastReply;
}

void TFtpClient::Disconnect()
{
    m_closingReplyOwed = false;
    TTcpClient::Disconnect();
}

void TFtpClient::beforeCommand()
{
    // A transfer that failed after the server accepted its command still gets a closing
    // reply from the server; read it here so that it is not taken for this command's.
    if (m_closingReplyOwed) {
        // Cleared before reading, so a failing read does not leave the reply owed and get retried
        // before every later command.
        m_closingReplyOwed = false;
        GetResponse({});
    }
}

void TFtpClient::SetTransferType(TFtpTransferType value)
{
    // While a transfer runs, a change is ignored without error; the stored type keeps its old
    // value.
    if (value == m_transferType || m_transferRunning)
        return;
    m_transferType = value;
    if (Connected())
        SendCmd(value == ftBinary ? "TYPE I" : "TYPE A", 200);
}

void TFtpClient::ChangeDir(const std::string& directory)
{
    SendCmd("CWD " + directory, {200, 250});
}

void TFtpClient::ChangeDirUp()
{
    SendCmd("CDUP", {200, 250});
}

std::int32_t TFtpClient::Size(const std::string& fileName)
{
    // The -1 becomes an empty accepted list, so the reply code is left for parseSizeReply to
    // judge.
    SendCmd("SIZE " + fileName, -1);
    return parseSizeReply(LastReply);
}

void TFtpClient::List(std::vector<std::string>* destination, const std::string& specifier, bool details)
{
    // The cached parse and ListLines are cleared first, so a failed listing leaves neither showing
    // the previous directory.
    m_listing.discard();
    ListLines.clear();
    {
        ListingStream text(MaxListingBytes, MaxListingLines);
        transfer(trimText((details ? "LIST " : "NLST ") + specifier), text, false);
        // ListingStream counts only LF, so text whose lines end with a lone CR is checked again
        // once it is split; 250,000 CR-ended lines pass the first check and are refused here.
        if (countTextLines(text.Text()) > MaxListingLines)
            throw listingTooLarge(MaxListingLines, "lines");
        ListLines = splitTextLines(text.Text());
    }
    if (destination)
        *destination = ListLines;
}

const TFtpListItems& TFtpClient::DirectoryListing()
{
    return m_listing.get(ListLines, ListHooks);
}

bool TFtpClient::canResume()
{
    // REST is probed once for each client object; shown code never clears m_resumeTested, not even
    // when it connects again.
    if (!m_resumeTested) {
        m_canResume = SendCmd("REST 1", -1) == 350;
        // Sets the restart offset back to 0 so the next transfer is not started at byte 1.
        SendCmd("REST 0", -1);
        m_resumeTested = true;
    }
    return m_canResume;
}

void TFtpClient::Get(const std::string& remoteName, const std::string& localPath, bool canOverwrite, bool resume)
{
    std::error_code ec;
    TFileStream::Mode mode = TFileStream::Create;
    // With the error_code overload, a path whose existence cannot be checked counts as absent and
    // is downloaded anew.
    if (std::filesystem::exists(localPath, ec)) {
        // Example: with canOverwrite and resume both true, a server that refuses REST turns resume
        // off and the file is replaced; a server that accepts it makes the call raise
        // EFtpFileAlreadyExists.
        if (resume)
            resume = canResume();
        if (canOverwrite && !resume)
            mode = TFileStream::Create;
        else if (!canOverwrite && resume)
            mode = TFileStream::Append;
        else
            throw EFtpFileAlreadyExists();
    } else {
        // Nothing to resume from.
        resume = false;
    }
    if (mode == TFileStream::Append) {
        TFileStream file(localPath, mode);
        // transfer sends REST with the file's current size, so the download continues where the
        // local file ends.
        transfer("RETR " + remoteName, file, resume);
        file.Close();
        if (OnAfterGet)
            OnAfterGet(this, file);
        return;
    }
    TReplacingFileStream file(localPath);
    // An exception from transfer skips Commit, so the existing file stays as it was.
    transfer("RETR " + remoteName, file, false);
    file.Commit();
    if (OnAfterGet)
        OnAfterGet(this, file);
}

void TFtpClient::Get(const std::string& remoteName, TStream& destination, bool resume)
{
    // With resume, the REST offset is the destination's current size.
    transfer("RETR " + remoteName, destination, resume);
    if (OnAfterGet)
        OnAfterGet(this, destination);
}

// The data connection takes the client's buffer sizes, read timeout and progress handlers, so
// progress reports of the data reach the same handlers.
void TFtpClient::prepareDataConnection(TTcpConnection& data) const
{
    data.RecvBufferSize = RecvBufferSize;
    data.SendBufferSize = SendBufferSize;
    data.ReadTimeout = ReadTimeout;
    data.OnWorkBegin = OnWorkBegin;
    data.OnWork = OnWork;
    data.OnWorkEnd = OnWorkEnd;
}

void TFtpClient::transfer(const std::string& command, TStream& destination, bool resume)
{
    status(this, ftpTransfer, "Starting FTP transfer");
    // Set before any command, so SetTransferType cannot send TYPE between PASV or PORT and the
    // data.
    m_transferRunning = true;
    try {
        if (Passive) {
            SendCmd("PASV", 227);
            // The address comes from the first line of the 227 reply; an empty reply is parsed as
            // an empty string.
            PassiveAddress address = parsePassiveReply(LastReply.Text.empty() ? std::string() : LastReply.Text[0]);
            TTcpClient data;
            prepareDataConnection(data);
            // Data goes to the server we logged in to: a reply naming another host (a
            // hostile server, or one behind NAT giving its private address) is not followed.
            data.Host = PeerAddress().ip.empty() ? address.host : PeerAddress().ip;
            data.Port = address.port;
            data.ConnectData(DataConnectTimeout);
            if (resume)
                SendCmd("REST " + std::to_string(destination.Size()), 350);
            SendCmd(command, kTransferStarted);
            // From here the server owes a final reply; if reading the data fails, beforeCommand
            // reads that reply before the next command.
            m_closingReplyOwed = true;
            data.ReadStream(destination);
        } else {
            TDataListener data;
            prepareDataConnection(data);
            data.AcceptTimeout = DataConnectTimeout;
            data.ExpectedPeer = PeerAddress().ip;
            // Listens on the control connection's local address, the one the server already
            // reaches.
            const std::string ip = Binding().ip;
            std::uint16_t port = data.Listen(ip);
            std::string line = "PORT " + ip;
            for (char& c : line)
                if (c == '.')
                    c = ',';
            SendCmd(line + "," + std::to_string(port / 256) + "," + std::to_string(port % 256), 200);
            if (resume)
                SendCmd("REST " + std::to_string(destination.Size()), 350);
            SendCmd(command, kTransferStarted);
            m_closingReplyOwed = true;
            try {
                // The connection is only taken after the command, because the server connects in
                // answer to it.
                data.AcceptFrom(*this);
            } catch (const EProtocolReplyError&) {
                m_closingReplyOwed = false; // the refusal was that reply
                throw;
            }
            data.ReadStream(destination);
        }
    } catch (...) {
        m_transferRunning = false;
        status(this, ftpReady, "Transfer complete");
        throw;
    }
    m_transferRunning = false;
    status(this, ftpReady, "Transfer complete");
    m_closingReplyOwed = false;
    // The owed flag is cleared first, so a failure while reading this reply is not read again by
    // beforeCommand.
    int code = GetResponse({225, 226, 250, 426, 450});
    if (code == 426 || code == 450) {
        // After 426 or 450 the server sends one more reply, 226 or 225; it is read here so that it
        // is not taken for the next command's reply.
        GetResponse({226, 225});
        status(this, ftpAborted, "Transfer aborted");
    }
}

std::uint16_t TDataListener::Listen(const std::string& ip, int backlog)
{
    if (int err = m_listener.open())
        throw ESocketError(err);
    if (int err = m_listener.bind(ip, 0))
        throw ESocketError(err);
    if (int err = m_listener.listen(backlog))
        throw ESocketError(err);
    // The port was bound as 0, so this is the port the system chose.
    return m_listener.localEndpoint().port;
}

void TDataListener::AcceptFrom(TTcpConnection& control)
{
    using Clock = std::chrono::steady_clock;
    TSocketHandler* controlSocket = control.Socket();
    if (!controlSocket || !controlSocket->Socket.isOpen())
        throw ENotConnected();
    // With AcceptTimeout 0 the deadline is not used, because limit stays -1.
    const auto deadline = Clock::now() + std::chrono::milliseconds(AcceptTimeout);
    for (;;) {
        int limit = -1;
        if (AcceptTimeout > 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            // A deadline already passed gives 0, so the wait becomes one poll that reports a
            // timeout.
            limit = static_cast<int>(std::max<decltype(left)>(left, 0));
        }
        int which = -1;
        if (control.HasBufferedInput()) {
            // Replies already read: a server that connected before sending them is queued by now.
            bool ready = false;
            if (int err = m_listener.waitReadable(0, ready))
                throw ESocketError(err);
            // Buffered replies would not wake a socket wait, so the listener is polled without
            // waiting, and a listener that is not ready means the buffered reply comes first.
            which = ready ? 0 : 1;
        } else if (int err = platform::net::TcpSocket::waitEither(m_listener, controlSocket->Socket, limit, which)) {
            throw ESocketError(err);
        }
        // Going by this check, a negative which is how waitEither reports that nothing became
        // ready in time.
        if (which < 0)
            throw dataConnectTimedOut(AcceptTimeout);
        if (which == 1) {
            // The server answered on the control connection before connecting; that reply is
            // raised, and transfer catches it to clear the owed closing reply.
            control.GetResponse({});
            throw EProtocolReplyError(control.LastReply.NumericCode, replyMessage(control.LastReply));
        }
        platform::net::TcpSocket accepted;
        if (int err = m_listener.accept(accepted))
            throw ESocketError(err);
        // A connection from another host does not end the wait; the loop keeps waiting for the
        // server until the deadline.
        if (!ExpectedPeer.empty() && accepted.peerEndpoint().ip != ExpectedPeer)
            continue; // closed unread as it goes out of scope; the server may still connect
        // Once the server's connection is taken, the listener is closed so that no further
        // connection is accepted, and the accepted socket becomes this connection's socket.
        m_listener.close();
        adoptSocket(std::move(accepted));
        return;
    }
}

} // namespace ftp
