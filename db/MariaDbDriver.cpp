/*
 * Implements Connection over the MySQL C client. The constructor reads host, port, database and
 * timeouts from the alias settings, sets client options and connects. query copies a stored result
 * into a ResultTable, and execute runs a statement and discards any result. Every statement goes
 * through run, which turns client failures into EDatabaseError and rewords those that took as long
 * as the read timeout.
 */
#include "db/Driver.h"

#include <mysql.h>

#include <charconv>
#include <chrono>

namespace db::detail {
namespace {

// Deleters that let unique_ptr release the connection and result sets with the client's own calls.
struct MysqlCloser
{
    void operator()(MYSQL* connection) const { mysql_close(connection); }
};
struct ResultFreer
{
    void operator()(MYSQL_RES* result) const { mysql_free_result(result); }
};
using MysqlPtr = std::unique_ptr<MYSQL, MysqlCloser>;
using ResultPtr = std::unique_ptr<MYSQL_RES, ResultFreer>;

constexpr unsigned int kDefaultConnectTimeout = 10;
constexpr unsigned int kDefaultReadTimeout = 120;

// A whole number of seconds from the alias, or the default when the alias gives none.
unsigned int seconds(const ConnectSettings& settings, const std::string& name, unsigned int fallback)
{
    const std::string text = settings.param(name);
    if (text.empty())
        return fallback;
    unsigned int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value == 0 || value > 86400)
        throw EDatabaseError("MySQL alias: " + name + " is not a number of seconds (1 to 86400): " + text);
    return value;
}

class MySqlConnection : public Connection
{
public:
    explicit MySqlConnection(const ConnectSettings& settings) : m_mysql(mysql_init(nullptr))
    {
        if (!m_mysql)
            throw EDatabaseError("MySQL client: out of memory");
        std::string host = settings.param("SERVER NAME");
        if (host.empty())
            host = "127.0.0.1";
        // Port 0 lets the client use its default port.
        unsigned int port = 0;
        const std::string portText = settings.param("PORT");
        if (!portText.empty()) {
            auto [end, ec] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
            if (ec != std::errc() || end != portText.data() + portText.size() || port > 65535)
                throw EDatabaseError("MySQL alias: PORT is not a port number: " + portText);
        }
        const std::string database = settings.param("DATABASE NAME");
        // Every wait on the server has an end, so a catalogue server that stops answering cannot
        // freeze the screens for good.
        unsigned int connectTimeout = seconds(settings, "CONNECT TIMEOUT", kDefaultConnectTimeout);
        // Kept so that run can tell a timed-out read from other failures.
        unsigned int readTimeout = seconds(settings, "READ TIMEOUT", kDefaultReadTimeout);
        m_readTimeout = readTimeout;
        mysql_optionsv(m_mysql.get(), MYSQL_OPT_CONNECT_TIMEOUT, &connectTimeout);
        mysql_optionsv(m_mysql.get(), MYSQL_OPT_READ_TIMEOUT, &readTimeout);
        // Writes get the same limit as reads.
        mysql_optionsv(m_mysql.get(), MYSQL_OPT_WRITE_TIMEOUT, &readTimeout);
        mysql_optionsv(m_mysql.get(), MYSQL_SET_CHARSET_NAME, "utf8mb4");
        // The catalogue connection stays open through a whole update run, longer than many
        // servers keep an idle session; every use is a single statement, so reconnecting is safe.
        my_bool reconnect = 1;
        mysql_optionsv(m_mysql.get(), MYSQL_OPT_RECONNECT, &reconnect);
        // An empty database name connects with no default database selected.
        if (!mysql_real_connect(m_mysql.get(), host.c_str(), settings.user.c_str(), settings.password.c_str(),
                                database.empty() ? nullptr : database.c_str(), port, nullptr, 0))
            throw EDatabaseError(mysql_error(m_mysql.get()));
    }

    ResultTable query(const std::string& sql) override
    {
        run(sql);
        ResultPtr result(mysql_store_result(m_mysql.get()));
        ResultTable table;
        // A null result with a nonzero field count means the rows could not be read; with zero
        // fields the statement simply had no result set.
        if (!result) {
            if (mysql_field_count(m_mysql.get()) != 0)
                throw EDatabaseError(mysql_error(m_mysql.get()));
            // The server only tells after running it; still no empty result passes for rows read.
            throw EDatabaseError("The statement does not return a result set");
        }
        const unsigned int columns = mysql_num_fields(result.get());
        const MYSQL_FIELD* fields = mysql_fetch_fields(result.get());
        for (unsigned int i = 0; i < columns; ++i)
            table.columns.emplace_back(fields[i].name);
        while (MYSQL_ROW row = mysql_fetch_row(result.get())) {
            const unsigned long* lengths = mysql_fetch_lengths(result.get());
            auto& out = table.rows.emplace_back();
            for (unsigned int i = 0; i < columns; ++i) {
                // NULL columns become empty optionals, and values take their length from
                // mysql_fetch_lengths so embedded zero bytes survive.
                if (!row[i])
                    out.emplace_back();
                else
                    out.emplace_back(std::string(row[i], lengths[i]));
            }
        }
        return table;
    }

    void execute(const std::string& sql) override
    {
        run(sql);
        // Any result is stored and freed at once, so the connection is ready for the next
        // statement.
        ResultPtr result(mysql_store_result(m_mysql.get()));
    }

    std::string quote(const std::string& value) override
    {
        // The escape call needs room for twice the input plus a terminator; the string is then cut
        // to the length it reports.
        std::string escaped(value.size() * 2 + 1, '\0');
        const unsigned long length = mysql_real_escape_string(m_mysql.get(), escaped.data(), value.data(),
                                                              static_cast<unsigned long>(value.size()));
        escaped.resize(length);
        return "'" + escaped + "'";
    }

private:
    MysqlPtr m_mysql;
    unsigned int m_readTimeout = kDefaultReadTimeout;

    void run(const std::string& sql)
    {
        const auto start = std::chrono::steady_clock::now();
        if (mysql_real_query(m_mysql.get(), sql.data(), static_cast<unsigned long>(sql.size())) == 0)
            return;
        const std::string error = mysql_error(m_mysql.get());
        // The client words a timed-out read as a lost connection; say what really happened.
        if (std::chrono::steady_clock::now() - start >= std::chrono::seconds(m_readTimeout))
            throw EDatabaseError("The MySQL server did not answer within " + std::to_string(m_readTimeout) + " s.\n" +
                                 error);
        throw EDatabaseError(error);
    }
};

} // namespace

std::unique_ptr<Connection> connectMySql(const ConnectSettings& settings)
{
    return std::make_unique<MySqlConnection>(settings);
}

} // namespace db::detail
