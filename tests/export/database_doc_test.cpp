// docs/database.md is the schema's own description: the checked-in file must be what the
// schema in the code makes, so that a new or renamed column cannot go undocumented.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "export/database_doc.h"
#include "export/schema.h"
#include "support/test_support.h"

TEST(DatabaseDoc, TheCheckedInFileIsTheSchemas)
{
    const std::string path = std::string(QUARN_TEST_DATA) + "/../../docs/database.md";
    const std::string file = ReadFileText(path);
    const std::string made = DatabaseMarkdown();
    if (file == made) return;
    // The first line that differs, to find the change.
    std::istringstream a(file), b(made);
    std::string lineA, lineB;
    int line = 0;
    while (true) {
        ++line;
        const bool moreA = static_cast<bool>(std::getline(a, lineA));
        const bool moreB = static_cast<bool>(std::getline(b, lineB));
        if (!moreA) lineA = "(the end of the file)";
        if (!moreB) lineB = "(the end of the text)";
        if (!moreA && !moreB) break;
        if (moreA != moreB || lineA != lineB) break;
    }
    ADD_FAILURE() << "docs/database.md differs from the schema in src/export/schema.cpp at line " << line
                  << ":\n  file:   " << lineA << "\n  schema: " << lineB
                  << "\nRegenerate it with: cmake --build build --target database_doc";
}

// Every column is described, and a renamed column keeps its old name in the changes.
TEST(DatabaseDoc, DescribesEveryColumnAndNamesTheRenamedOnes)
{
    const std::string made = DatabaseMarkdown();
    for (const TableSchema& t : Tables()) {
        const size_t start = made.find("### `" + std::string(t.name) + "`");
        ASSERT_NE(start, std::string::npos) << t.name;
        const std::string section = made.substr(start, made.find("\n#", start + 1) - start);
        EXPECT_NE(*t.rows, '\0') << t.name;
        for (size_t k = 0; k < t.columns.size(); ++k) {
            const Column& c = t.columns[k];
            SCOPED_TRACE(std::string(t.name) + "." + c.name);
            EXPECT_NE(*c.meaning, '\0');
            // A row of the column table, its name in bold when it is one of the keys.
            const std::string name = "`" + std::string(c.name) + "`";
            EXPECT_NE(section.find(k < t.keys ? "| **" + name + "** |" : "| " + name + " |"), std::string::npos);
            if (*c.was != '\0') {
                EXPECT_NE(made.find("`" + std::string(t.name) + "." + c.was + "` renamed `" + c.name + "`"),
                          std::string::npos);
            }
        }
    }
}
