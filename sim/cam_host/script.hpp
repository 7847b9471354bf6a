// Session scripts: the host's starting state and the user's side of one
// session, line by line. The syntax is described in README.md.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "definitions.hpp"
#include "zorb/host_contract.hpp"

namespace zorb::cam_host {

// One thing the user does, in the order the session asks for it.
struct Step {
    // move_file answers nothing: the user moves a file outside the CAM system
    // before the next answer.
    enum Kind { choose_file, pick, menu, input, key, dialog, event, close, move_file } kind = key;
    int line = 0;
    bool cancel = false;       // choose-file, pick, input: the user cancels
    std::string text;          // choose-file: path; dialog: name; event: typed text; move-file: from
    std::string to;            // move-file: where the file goes
    bool has_text = false;     // event ... text
    bool has_real = false;     // event ... real
    double values[3] = {};     // pick: the point; input, event real: values[0]
    std::int32_t number = 0;   // menu: choice; event: item; close: dialog result
    std::int32_t code = 0;     // event: event code
};

const char* step_name(Step::Kind kind);

// A file operation made to fail for the files it names (rename: a move
// onto the file), or one of the plug-in's own directory calls.
struct Fault {
    enum Kind {
        open, open_read, open_write, write, close, rename,
        // the plug-in's directory calls; they name no file (file is "*")
        full_path, current_directory, short_name, enter_directory
    } kind = open;
    std::string file;  // "*": every file; a bare name: that name in any directory
    int line = 0;
    int occurrence = 0;  // only the n-th such operation on the files named fails; 0: every one
    int seen = 0;        // such operations so far in the session
};

struct ScriptEntity {
    contract::line_entity line{};
    int source_line = 0;
};

struct Script {
    std::string name;       // for messages: "demo.session"
    std::string directory;  // {script}: Windows-style, with its trailing separator
    std::optional<std::uint8_t> metric;
    std::optional<std::string> nci_directory, nci_name, nci_extension;
    std::optional<std::uint8_t> level;
    std::optional<std::int16_t> view;
    struct ViewMatrix {
        int view;
        double m[9];
    };
    std::vector<ViewMatrix> view_matrices;
    std::vector<ScriptEntity> entities;
    std::vector<Fault> faults;
    std::vector<std::string> watched;  // files whose change the transcript tells at the end
    std::vector<Step> steps;
};

// Parses a script; on a bad line returns nothing and sets error to
// "name:line: what is wrong". Typed values are checked against the kinds of
// the dialog's items in definitions.
std::optional<Script> parse_script(std::string_view text, const std::string& name,
                                   const HostDefinitions& definitions, std::string& error);

// Replaces {script} and {work} in every text of the script.
void expand_placeholders(Script& script, const std::string& work_directory);

}  // namespace zorb::cam_host
