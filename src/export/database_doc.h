// docs/database.md, made from the schema: every table and column with its unit and meaning,
// the keys, references and versions, with the options and example queries around them.
#pragma once

#include <string>

std::string DatabaseMarkdown();
