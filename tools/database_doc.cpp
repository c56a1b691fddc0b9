// Prints docs/database.md as the schema in the code makes it:
//   database_doc > docs/database.md   (or: cmake --build build --target database_doc)
#include <iostream>

#include "export/database_doc.h"

int main()
{
    std::cout << DatabaseMarkdown();
    return std::cout.flush() ? 0 : 1;
}
