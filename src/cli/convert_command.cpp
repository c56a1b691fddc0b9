// `quarn convert`: an intervention file written as the equivalent management file.
#include <fstream>
#include <ostream>

#include "cli/command_line.h"
#include "cli/input_text.h"
#include "management/convert_interventions.h"
#include "state/input_error.h"

int ConvertCommand(const ConvertOptions& options, std::ostream& out, std::ostream& err)
{
    std::string reason;
    const std::optional<std::string> text = ReadInputText(options.input, &reason);
    if (!text) {
        err << "quarn convert: cannot read the intervention file " << options.input << ": " << reason << "\n";
        return 1;
    }
    std::string toml;
    try {
        toml = ManagementFromInterventions(options.input, *text, options.lang);
    } catch (const RunFailure& e) {
        err << e.message.substr(e.message.find_first_not_of("\n ")) << "\n";
        return 1;
    }
    std::ofstream file(options.output, std::ios::binary | std::ios::trunc);
    file << toml;
    file.close();
    if (!file) {
        err << "quarn convert: cannot write " << options.output << "\n";
        return 1;
    }
    out << "quarn convert: " << options.output << " written\n";
    return 0;
}
