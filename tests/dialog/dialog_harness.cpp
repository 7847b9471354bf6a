/*
 * Sets up the job dialog's test work directory by copying its two NCI fixtures, and reads the host
 * drawing: box_lines keeps only entities tagged as stock box lines, and line_text formats one
 * line's endpoints for failure messages.
 */
#include "dialog/dialog_harness.hpp"

#include <cstdio>

#include "dialog/stock_drawing.hpp"

namespace dialog_test {

dialog_work::dialog_work() {
    for (const char* name : {"dialog/PART1.NCI", "dialog/OTHER.NCI"}) copy_fixture(name);
}

std::vector<zorb::cam_host::Entity> box_lines(const zorb::cam_host::Host& host) {
    std::vector<zorb::cam_host::Entity> lines;
    for (const auto& e : host.entities())
        if (e.line.tag == zorb::stock_box_tag) lines.push_back(e);
    return lines;
}

std::string line_text(const zorb::cam_host::Entity& entity) {
    const auto& l = entity.line;
    char text[200];
    // snprintf cuts the text at 200 bytes rather than overrunning the buffer.
    std::snprintf(text, sizeof text, "(%g, %g, %g)-(%g, %g, %g)", l.start[0], l.start[1], l.start[2],
                  l.end[0], l.end[1], l.end[2]);
    return text;
}

}  // namespace dialog_test
