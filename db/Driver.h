#pragma once

// Internal: what the alias registry needs from a database driver.

#include "db/Aliases.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace db::detail {

// A whole result, rows in the order the server gave them; NULL is nullopt, blobs are text.
struct ResultTable
{
    std::vector<std::string> columns;
    std::vector<std::vector<std::optional<std::string>>> rows;
};

class Connection
{
public:
    virtual ~Connection() = default;
    virtual ResultTable query(const std::string& sql) = 0;
    virtual void execute(const std::string& sql) = 0;
    // value as an SQL string literal of this server.
    virtual std::string quote(const std::string& value) = 0;
};

// Login from the caller's Params: "USER NAME" or "USERNAME", and "PASSWORD"; the alias's own
// lines fill what the caller leaves out.
struct ConnectSettings
{
    std::vector<std::string> aliasParams;
    std::string user;
    std::string password;

    // Last value of NAME= in the alias lines (ASCII case ignored in the name); empty when absent.
    std::string param(const std::string& name) const;
    // Value of the last "SERVER NAME" or "DATABASE NAME" line, whichever comes later.
    std::string location() const;
};

std::unique_ptr<Connection> connectFirebird(const ConnectSettings& settings);
std::unique_ptr<Connection> connectMySql(const ConnectSettings& settings);
std::unique_ptr<Connection> connectSqlite(const ConnectSettings& settings);

// 'value' with embedded quotes doubled: safe for servers without backslash escapes.
std::string quoteDoubled(const std::string& value);

} // namespace db::detail
