// What the host holds for the plug-in: the dialog "zorb" with its items, the
// texts shown by number and the move menu. The host reads them from the
// definitions file that ships with the plug-in (docs/host-definitions.txt,
// whose header gives the format), never from its own code, so that what the
// package tells the CAM administrator is what every test shows.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace zorb::cam_host {

enum class ItemKind { text, number, choice, button, label };

struct DialogItem {
    ItemKind kind = ItemKind::button;
    std::string label;
};

struct HostDefinitions {
    std::string dialog;                  // the dialog's name
    std::map<int, DialogItem> items;     // by item number
    std::map<std::int32_t, std::string> texts;  // by text number; %s: the argument
    std::map<std::int32_t, std::int32_t> menus;  // menu number -> entries (texts number..)

    const DialogItem* item(int number) const;
    const std::string* text(std::int32_t number) const;
};

// Parses the definitions; on a bad line returns false and sets error to
// "name:line: what is wrong". A menu's entries must all be there.
bool parse_definitions(std::string_view text, const std::string& name, HostDefinitions& out, std::string& error);

// Reads and parses a definitions file (a native path).
bool read_definitions(const std::string& path, HostDefinitions& out, std::string& error);

// The definitions file of the tree this host was built from, which the host
// reads unless told otherwise.
const char* default_definitions_path();

}  // namespace zorb::cam_host
