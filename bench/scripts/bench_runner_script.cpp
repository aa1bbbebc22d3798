/*
 * Builds an update script for the runner benchmark as plain lines in three parts. First the tables
 * and generators, then committed inserts per table, and then the procedures and triggers inside a
 * SET TERM block. The script ends with an update on every table and a final COMMIT.
 */
#include "bench/scripts/bench_runner_script.h"

namespace benchrunner {

std::vector<std::string> generateScript(int tables, int insertsPerTable, int routines)
{
    std::vector<std::string> lines;
    for (int t = 0; t < tables; ++t) {
        const std::string n = std::to_string(t);
        lines.push_back("CREATE TABLE BT" + n + " (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40),");
        lines.push_back("    QTY NUMERIC(15,2), CREATED DATE);");
        lines.push_back("CREATE GENERATOR GEN_BT" + n + ";");
    }
    // The DDL is committed before any insert so the new tables exist for the statements that use
    // them.
    lines.push_back("COMMIT;");
    for (int t = 0; t < tables; ++t) {
        const std::string n = std::to_string(t);
        for (int i = 1; i <= insertsPerTable; ++i) {
            const std::string k = std::to_string(i);
            // IDs run from 1 to insertsPerTable and QTY is k.25. Each name holds a ';' inside a
            // quoted literal, so the runner has to split statements outside string literals.
            lines.push_back("INSERT INTO BT" + n + " (ID, NAME, QTY, CREATED) VALUES (" + k + ", 'Item " + k +
                            "; part', " + k + ".25, '2024-01-01');");
        }
        lines.push_back("COMMIT;");
    }
    lines.push_back("");
    // The '^' terminator lets the procedure and trigger bodies hold ';' without ending the
    // statement.
    lines.push_back("SET TERM ^ ;");
    for (int r = 0; r < routines; ++r) {
        const std::string n = std::to_string(r);
        // Routine r uses table r modulo tables, so with 3 tables routines 0 to 4 use BT0, BT1,
        // BT2, BT0 and BT1.
        const std::string table = "BT" + std::to_string(r % (tables > 0 ? tables : 1));
        lines.push_back("CREATE PROCEDURE P" + n + " (X INTEGER) RETURNS (Y INTEGER) AS");
        lines.push_back("DECLARE VARIABLE Z INTEGER;");
        lines.push_back("BEGIN");
        lines.push_back("  Z = :X * 2;");
        lines.push_back("  IF (Z > 10) THEN Z = Z - 1;");
        lines.push_back("  SELECT COUNT(*) FROM " + table + " WHERE ID < :Z INTO :Y;");
        lines.push_back("  SUSPEND;");
        lines.push_back("END^");
        // The trigger position is the routine index, so triggers on the same table have distinct
        // positions.
        lines.push_back("CREATE TRIGGER TR" + n + " FOR " + table + " ACTIVE BEFORE INSERT POSITION " + n + " AS");
        lines.push_back("BEGIN");
        lines.push_back("  IF (NEW.ID IS NULL) THEN NEW.ID = GEN_ID(GEN_" + table + ", 1);");
        lines.push_back("  NEW.NAME = UPPER(NEW.NAME);");
        lines.push_back("END^");
    }
    lines.push_back("SET TERM ; ^");
    // Only IDs up to 100 get QTY + 1. With 300 inserts, 100 of the rows change.
    for (int t = 0; t < tables; ++t)
        lines.push_back("UPDATE BT" + std::to_string(t) + " SET QTY = QTY + 1 WHERE ID <= 100;");
    lines.push_back("COMMIT;");
    return lines;
}

} // namespace benchrunner
